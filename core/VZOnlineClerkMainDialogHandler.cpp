#include "VZOnlineClerkMainDialogHandler.h"

#include "VZOnlineClerkClient.h"
#include "VZOnlineClerkModule.h"

namespace {

// Answer of the operations that come with the conversation managers.
constexpr int kNotYet = -1;

} // namespace

CVZOnlineClerkMainDialogHandler::~CVZOnlineClerkMainDialogHandler()
{
    if (CVZOnlineClerkClient* client = CVZOnlineClerkClient::instance())
        client->forgetWindow(dialog());
}

int CVZOnlineClerkMainDialogHandler::closeMainWindow()
{
    return m_client != nullptr ? m_client->close(1) : -1;
}

int CVZOnlineClerkMainDialogHandler::inviteVisitor(SVZContactKey)
{
    return kNotYet;
}

int CVZOnlineClerkMainDialogHandler::directChatVisitor(SVZContactKey)
{
    return kNotYet;
}

int CVZOnlineClerkMainDialogHandler::openChat(SVZContactKey, int)
{
    return kNotYet;
}

int CVZOnlineClerkMainDialogHandler::selectContact(SVZContactKey, int)
{
    return kNotYet;
}

int CVZOnlineClerkMainDialogHandler::endChat(const SVZContactKey&)
{
    return kNotYet;
}

int CVZOnlineClerkMainDialogHandler::onBoundProcessData(const char* bytes, int length)
{
    return m_client != nullptr ? m_client->onBoundProcessData(bytes, length) : -1;
}

int CVZOnlineClerkMainDialogHandler::sendTextMessage(SVZContactKey, const char*)
{
    return kNotYet;
}

int CVZOnlineClerkMainDialogHandler::downloadFile(std::string url, std::string localPath)
{
    if (m_client == nullptr)
        return -1;
    m_client->downloadFile(std::move(url), std::move(localPath));
    return 0;
}

int CVZOnlineClerkMainDialogHandler::uploadPicture(std::string, TVZContactRefer)
{
    return kNotYet;
}

int CVZOnlineClerkMainDialogHandler::visitorRecords(SVZContactKey visitor,
                                                    std::vector<SVZVisitorPageRecord>& out)
{
    if (m_module == nullptr)
        return -1;
    return m_module->visitorRecords(visitor, out);
}

int CVZOnlineClerkMainDialogHandler::modifyVisitorCard(const SVZContactKey&, std::string, std::string,
                                                       std::string, std::string, std::string, std::string,
                                                       std::string, std::string, std::string, std::string)
{
    return kNotYet;
}

int CVZOnlineClerkMainDialogHandler::refreshProducts(const SVZContactKey&)
{
    return kNotYet;
}

int CVZOnlineClerkMainDialogHandler::setClerkState(int state)
{
    return m_client != nullptr ? m_client->setClerkState(state) : -1;
}

std::map<int, TVZFrequentFileRefer> CVZOnlineClerkMainDialogHandler::frequentFiles(int)
{
    return {};
}

std::map<int, TVZFrequentFileGroupRefer> CVZOnlineClerkMainDialogHandler::frequentFileGroups(int)
{
    return {};
}

std::list<TVZFrequentSentenceGroupRefer> CVZOnlineClerkMainDialogHandler::frequentSentencesById(int)
{
    return {};
}

std::list<TVZFrequentSentenceRefer> CVZOnlineClerkMainDialogHandler::frequentSentencesByKey(int)
{
    return {};
}

std::list<TVZFrequentSentenceGroupRefer> CVZOnlineClerkMainDialogHandler::frequentSentenceGroups()
{
    return {};
}

std::list<TVZFrequentSentenceRefer> CVZOnlineClerkMainDialogHandler::frequentSentencesOfGroup(int)
{
    return {};
}

int CVZOnlineClerkMainDialogHandler::closeVisitorChat(const SVZContactKey&)
{
    return kNotYet;
}

int CVZOnlineClerkMainDialogHandler::transferVisitor(const SVZContactKey&, const SVZContactKey&, std::string)
{
    return kNotYet;
}

int CVZOnlineClerkMainDialogHandler::sendFileNotice(const SVZContactKey&, TVZFrequentFileRefer)
{
    return kNotYet;
}

int CVZOnlineClerkMainDialogHandler::sendFile(const TVZContactRefer&, std::string)
{
    return kNotYet;
}

int CVZOnlineClerkMainDialogHandler::setCurrentChat(const SVZContactKey&)
{
    return kNotYet;
}

int CVZOnlineClerkMainDialogHandler::hideIfIdle()
{
    if (m_module == nullptr)
        return 1;
    CVZOnlineClerkMainDialogBase* main = m_module->mainDialog();
    if (main == nullptr || main->isWindowShown() == 0)
        return 1;
    if (vzuibase::IVZUIControlBase* control = main->getUIControl())
        control->hideControl();
    return 0;
}

int CVZOnlineClerkMainDialogHandler::acceptFile(SVZContactKey, TVZFrequentFileRefer, std::string)
{
    return kNotYet;
}
