#include "VZOnlineClerkMainDialogHandler.h"

#include "VZClerkCodes.h"
#include "VZClerkCommands.h"
#include "VZClerkFiles.h"
#include "VZFileSender.h"
#include "VZMessageWindow.h"
#include "VZMyClerkInfo.h"
#include "VZOnlineClerkChattingManagement.h"
#include "VZOnlineClerkClient.h"
#include "VZOnlineClerkModule.h"
#include "VZProductDataManagement.h"
#include "VZSystemSetting.h"
#include "VZVisitorBlockList.h"
#include "VZVisitorDataManagement.h"
#include "clerks/VZBaseVisitorInfo.h"
#include "sites/VZBaseProducts.h"

#include <fstream>
#include <iterator>

using namespace vzclerk;

namespace {

constexpr int kNoticeFailure = 2;
constexpr int kOfferSent = 1;
constexpr int kSenderDone = 5;
constexpr int kReceiverDone = 6;
constexpr int kCancelled = 7;
constexpr int kCardVisitorGone = -1000;

// A transfer as the chat lines know it: by its id.
TVZFileTransmiterRefer transferWithId(int transferId, int state)
{
    TVZFileTransmiterRefer transfer;
    transfer->setId(transferId);
    transfer->setState(state);
    return transfer;
}

} // namespace

const char* const CVZOnlineClerkMainDialogHandler::kVisitorBusyNotice = "访客正在通话中，不能再邀请通话！";
const char* const CVZOnlineClerkMainDialogHandler::kOpenFileFailed = "打开文件失败。";
const char* const CVZOnlineClerkMainDialogHandler::kFileSendFailed = "抱歉，文件发送失败";
const char* const CVZOnlineClerkMainDialogHandler::kFileReceiveFailed = "抱歉，文件接收失败";
const char* const CVZOnlineClerkMainDialogHandler::kNotSentNotice = "连接已断开，消息未发送，请稍后重发。";

CVZOnlineClerkMainDialogHandler::~CVZOnlineClerkMainDialogHandler()
{
    if (CVZOnlineClerkClient* client = CVZOnlineClerkClient::instance())
        client->forgetWindow(dialog());
}

CVZOnlineClerkMainDialogBase* CVZOnlineClerkMainDialogHandler::mainDialog() const
{
    return m_module != nullptr ? m_module->mainDialog() : nullptr;
}

int CVZOnlineClerkMainDialogHandler::closeMainWindow()
{
    return m_client != nullptr ? m_client->close(CVZOnlineClerkClient::CloseMain) : -1;
}

int CVZOnlineClerkMainDialogHandler::inviteVisitor(SVZContactKey visitor)
{
    if (m_module == nullptr)
        return -1;
    TVZVisitorRefer record = m_module->findVisitor(visitor);
    if (record->state() == kStateTalking) {
        // Served already, by this clerk or another: nothing is sent.
        if (CVZOnlineClerkMainDialogBase* window = mainDialog())
            window->showChatNotice(visitor.kind, visitor.id, kNoticeFailure, kVisitorBusyNotice,
                                   std::string());
        return 0;
    }
    if (CVZVisitorDataManagement* visitors = m_module->workManagers().visitorManagement())
        visitors->inviteVisitor(visitor);
    return 0;
}

int CVZOnlineClerkMainDialogHandler::directChatVisitor(SVZContactKey visitor)
{
    if (m_module == nullptr)
        return -1;
    if (CVZVisitorDataManagement* visitors = m_module->workManagers().visitorManagement())
        visitors->directChatVisitor(visitor);
    return 0;
}

int CVZOnlineClerkMainDialogHandler::openChat(SVZContactKey contact, int flag)
{
    return m_module != nullptr ? m_module->openVisitorChat(contact, flag) : -1;
}

int CVZOnlineClerkMainDialogHandler::selectContact(SVZContactKey contact, int flag)
{
    return m_module != nullptr ? m_module->selectContact(contact, flag) : -1;
}

int CVZOnlineClerkMainDialogHandler::endChat(const SVZContactKey& visitor)
{
    if (m_module == nullptr)
        return -1;
    const int result = m_module->closeVisitorDialog(visitor);
    if (result == 0) {
        if (CVZTransferredVisitorList* transferred = m_module->workManagers().transferredVisitors())
            transferred->remove(visitor);
    }
    return result;
}

int CVZOnlineClerkMainDialogHandler::onBoundProcessData(const char* bytes, int length)
{
    return m_client != nullptr ? m_client->onBoundProcessData(bytes, length) : -1;
}

int CVZOnlineClerkMainDialogHandler::sendTextMessage(SVZContactKey visitor, const char* chatXml)
{
    if (m_module == nullptr)
        return -1;
    if (m_client == nullptr)
        return -2;
    if (m_client->loginState() != CVZOnlineClerkClient::SignedIn)
        return 1;
    IVZClerkWorkManagers& managers = m_module->workManagers();
    TVZVisitorRefer record = m_module->findVisitor(visitor);
    const bool wechat = record->chatMark() == CVZOnlineClerkModule::kWechatChannel;
    if (!wechat && m_module->sessionState() != CVZOnlineClerkModule::kSignedIn) {
        // The session would drop the line without a word: the clerk is told
        // it did not go, and it is not kept for the chat record either.
        if (CVZOnlineClerkMainDialogBase* window = mainDialog())
            window->showChatNotice(visitor.kind, visitor.id, kNoticeFailure, kNotSentNotice, std::string());
        return 1;
    }
    CVZCMDSendTextMessage command(chatXml != nullptr ? chatXml : "");
    command.setFrom(m_module->userInfo().key());
    command.setTime(m_module->serverTime());
    command.setTo(visitor);
    if (wechat) {
        // The visitor reads the service's WeChat account: the line goes as
        // the signed post, not over the message server.
        m_module->sendWechatMessage(record, command.text().c_str());
    } else {
        const std::vector<uint8_t> bytes = command.encoded();
        m_module->dispatchClient().sendMessageTo(visitor, 1, true, bytes.data(),
                                                 static_cast<int>(bytes.size()));
    }
    if (record->key().kind != CVZContact::KindNone && record->key().id != -1)
        managers.queueChatMessage(record, command);
    if (CVZOnlineClerkChattingManagement* chatting = managers.chattingManagement()) {
        if (!(chatting->lastActiveKey() == record->key()))
            chatting->setLastActiveKey(record->key());
    }
    return 0;
}

int CVZOnlineClerkMainDialogHandler::downloadFile(std::string url, std::string localPath)
{
    if (m_client == nullptr)
        return -1;
    m_client->downloadFile(std::move(url), std::move(localPath));
    return 0;
}

int CVZOnlineClerkMainDialogHandler::uploadPicture(std::string path, TVZContactRefer contact)
{
    return m_client != nullptr ? m_client->uploadFile(std::move(path), std::move(contact)) : -1;
}

int CVZOnlineClerkMainDialogHandler::visitorRecords(SVZContactKey visitor,
                                                    std::vector<SVZVisitorPageRecord>& out)
{
    if (m_module == nullptr)
        return -1;
    return m_module->visitorRecords(visitor, out);
}

int CVZOnlineClerkMainDialogHandler::modifyVisitorCard(const SVZContactKey& visitor, std::string name,
                                                       std::string telephone, std::string mobilePhone,
                                                       std::string fax, std::string qq, std::string msn,
                                                       std::string email, std::string address,
                                                       std::string company, std::string remarks)
{
    if (m_module == nullptr)
        return -1;
    if (CVZVisitorDataManagement* visitors = m_module->workManagers().visitorManagement())
        visitors->modifyVisitorCard(visitor, std::move(name), std::move(telephone), std::move(mobilePhone),
                                    std::move(fax), std::move(qq), std::move(msn), std::move(email),
                                    std::move(address), std::move(company), std::move(remarks));
    return 0;
}

int CVZOnlineClerkMainDialogHandler::refreshProducts(const SVZContactKey& visitor)
{
    if (m_module == nullptr)
        return -1;
    auto* record = new vzrpc::CVZBaseVisitorInfo; // the reply slot deletes it
    record->visitorid = visitor.id;
    record->signal_checkout.connect(m_guard.to(&CVZOnlineClerkMainDialogHandler::onVisitorCard));
    if (!record->checkout(m_module->tokenKey())) {
        delete record;
        return -1;
    }
    if (CVZProductDataManagement* products = m_module->workManagers().productManagement())
        products->checkoutProduct(m_module->companyId());
    return 0;
}

CVZOnlineClerkMainDialogBase* CVZOnlineClerkMainDialogHandler::cardWindow(int err) const
{
    CVZOnlineClerkMainDialogBase* window = mainDialog();
    if (m_module == nullptr || window == nullptr)
        return nullptr;
    if (err != 0 && err != 2) {
        window->setVisitorCard(err, TVZVisitorRefer());
        return nullptr;
    }
    return window;
}

void CVZOnlineClerkMainDialogHandler::onVisitorCard(vzrpc::CVZBaseVisitorInfo& entity, int& err)
{
    std::unique_ptr<vzrpc::CVZBaseVisitorInfo> record(&entity);
    if (cardWindow(err) == nullptr)
        return;
    TVZVisitorRefer visitor =
        m_module->findVisitor(SVZContactKey(CVZContact::KindVisitor, record->visitorid));
    visitor->setWebsiteId(record->websiteid);
    visitor->setMemberName(record->membername);
    visitor->setIdentity(record->identity);
    CVZVisitorDataManagement::copyCard(*visitor, *record);
    record.reset();

    auto* products = new vzrpc::CVZBaseVisitorInfo; // the reply slot deletes it
    products->visitorid = visitor->key().id;
    products->signal_checkoutProductList.connect(
        m_guard.to(&CVZOnlineClerkMainDialogHandler::onVisitorProducts));
    if (!products->checkoutProductList(m_module->tokenKey()))
        delete products;
}

void CVZOnlineClerkMainDialogHandler::onVisitorProducts(vzrpc::CVZBaseVisitorInfo& entity, int& err,
                                                        std::vector<vzrpc::CVZBaseProducts>& list)
{
    std::unique_ptr<vzrpc::CVZBaseVisitorInfo> record(&entity);
    CVZOnlineClerkMainDialogBase* window = cardWindow(err);
    if (window == nullptr)
        return;
    TVZVisitorRefer visitor =
        m_module->findVisitor(SVZContactKey(CVZContact::KindVisitor, record->visitorid));
    if (visitor->key().id <= 0) {
        window->setVisitorCard(kCardVisitorGone, visitor);
        return;
    }
    if (CVZProductDataManagement* products = m_module->workManagers().productManagement()) {
        int code = 0; // the product store takes only a successful list
        products->onCheckoutVisitorProduct(*record.release(), code, list);
    }
    window->setVisitorCard(err, visitor);
}

int CVZOnlineClerkMainDialogHandler::setClerkState(int state)
{
    return m_client != nullptr ? m_client->setClerkState(state) : -1;
}

std::map<int, TVZFrequentFileRefer> CVZOnlineClerkMainDialogHandler::frequentFiles(int websiteId)
{
    return m_client != nullptr ? m_client->frequentFiles(websiteId) : std::map<int, TVZFrequentFileRefer>();
}

std::map<int, TVZFrequentFileGroupRefer> CVZOnlineClerkMainDialogHandler::frequentFileGroups(int websiteId)
{
    return m_client != nullptr ? m_client->frequentFileGroups(websiteId)
                               : std::map<int, TVZFrequentFileGroupRefer>();
}

std::list<TVZFrequentSentenceGroupRefer> CVZOnlineClerkMainDialogHandler::frequentSentencesById(int id)
{
    return m_client != nullptr ? m_client->websiteSentenceGroups(id)
                               : std::list<TVZFrequentSentenceGroupRefer>();
}

std::list<TVZFrequentSentenceRefer> CVZOnlineClerkMainDialogHandler::frequentSentencesByKey(int key)
{
    return m_client != nullptr ? m_client->websiteSentences(key) : std::list<TVZFrequentSentenceRefer>();
}

std::list<TVZFrequentSentenceGroupRefer> CVZOnlineClerkMainDialogHandler::frequentSentenceGroups()
{
    return m_client != nullptr ? m_client->personalSentenceGroups()
                               : std::list<TVZFrequentSentenceGroupRefer>();
}

std::list<TVZFrequentSentenceRefer> CVZOnlineClerkMainDialogHandler::frequentSentencesOfGroup(int key)
{
    return m_client != nullptr ? m_client->personalSentences(key) : std::list<TVZFrequentSentenceRefer>();
}

int CVZOnlineClerkMainDialogHandler::closeVisitorChat(const SVZContactKey& visitor)
{
    return m_client != nullptr ? m_client->closeVisitorChat(visitor) : -1;
}

int CVZOnlineClerkMainDialogHandler::transferVisitor(const SVZContactKey& clerk, const SVZContactKey& visitor,
                                                     std::string reason)
{
    return m_client != nullptr ? m_client->transferVisitor(clerk, visitor, std::move(reason), std::string())
                               : -1;
}

int CVZOnlineClerkMainDialogHandler::sendFileNotice(const SVZContactKey& visitor, TVZFrequentFileRefer file)
{
    return m_client != nullptr ? m_client->sendFileNotice(visitor, std::move(file)) : -1;
}

int CVZOnlineClerkMainDialogHandler::sendFile(const TVZContactRefer& visitor, std::string path)
{
    if (m_client == nullptr || m_module == nullptr)
        return -1;
    TVZRefer<CVZFileSender> sender;
    sender->setSelf(m_client->myClerkInfo()->clerk().key());
    sender->setPeer(visitor->key());
    sender->open(path);
    sender->setPath(path);
    sender->setState(kOfferSent);
    sender->setKind(0);

    std::ifstream file(path, std::ios::binary);
    CVZOnlineClerkMainDialogBase* window = mainDialog();
    if (!file) {
        if (window != nullptr)
            window->showChatNotice(visitor->key().kind, visitor->key().id, kNoticeFailure, kOpenFileFailed,
                                   std::string());
        return 1;
    }
    if (window != nullptr)
        window->onFileSendStart(visitor, TVZFileTransmiterRefer(sender), std::string());
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    CVZUserManagementClient& userCentre = m_client->userCenter().client();
    auto* request = new CVZClerkUploadFileRequest; // deletes itself after its report
    request->setTransferId(sender->id());
    request->setUserCentreClient(&userCentre);
    request->setFileHandler(this); // held as a reference: the upload may outlive the window
    request->setUrl(m_client->getUserCenterUrl());
    request->setContact(visitor.get());
    if (!request->buildForm(m_client->getTokenKey(), m_client->getRequestKey(), path, bytes.data(),
                            static_cast<int>(bytes.size()), 1)) {
        delete request; // an incomplete form must not go out
        onSendResult(6, path, std::string(), visitor.get(), sender->id());
        return 0;
    }
    userCentre.submitRequest(request);
    return 0;
}

int CVZOnlineClerkMainDialogHandler::setCurrentChat(const SVZContactKey& visitor)
{
    CVZOnlineClerkChattingManagement* chatting =
        m_module != nullptr ? m_module->workManagers().chattingManagement() : nullptr;
    return chatting != nullptr ? chatting->setCurrentChat(visitor) : -1;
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

bool CVZOnlineClerkMainDialogHandler::ctrlEnterSends()
{
    return m_client != nullptr && m_client->systemSetting().ctrlEnter() != 0;
}

int CVZOnlineClerkMainDialogHandler::setCtrlEnterSends(bool ctrlEnter)
{
    if (m_client == nullptr)
        return -1;
    CVZSystemSetting setting = m_client->systemSetting();
    setting.setCtrlEnter(ctrlEnter ? 1 : 0);
    m_client->applySystemSetting(setting);
    return 0;
}

std::string CVZOnlineClerkMainDialogHandler::screenShotHotKey()
{
    if (m_client == nullptr)
        return std::string();
    const CVZSystemSetting setting = m_client->systemSetting();
    return setting.customCatchScreenHotKey() != 0 ? setting.catchScreenHotKeyString() : std::string();
}

bool CVZOnlineClerkMainDialogHandler::isVisitorBlocked(int visitorId)
{
    return m_client != nullptr && m_client->isVisitorBlocked(visitorId) != 0;
}

int CVZOnlineClerkMainDialogHandler::writeClerkLog(const std::string& text)
{
    return m_client != nullptr ? m_client->log(text.c_str()) : -1;
}

int CVZOnlineClerkMainDialogHandler::ownClerkState()
{
    return m_module != nullptr ? m_module->myClerkInfo().currentState() : 0;
}

int CVZOnlineClerkMainDialogHandler::ownClerkId()
{
    return m_module != nullptr ? m_module->myClerkInfo().clerk().clerkId() : -1;
}

TVZVisitorRefer CVZOnlineClerkMainDialogHandler::findVisitor(const SVZContactKey& visitor)
{
    // A fresh record's key is (-1, -1): none listed.
    return m_module != nullptr ? m_module->findVisitor(visitor) : TVZVisitorRefer();
}

std::string CVZOnlineClerkMainDialogHandler::managementPageUrl()
{
    return m_client != nullptr ? m_client->moduleLoginUrlWithFlag() : std::string();
}

std::string CVZOnlineClerkMainDialogHandler::enterpriseUrl()
{
    return m_client != nullptr ? m_client->enterpriseUrl() : std::string();
}

std::string CVZOnlineClerkMainDialogHandler::userCenterPageUrl()
{
    return m_client != nullptr ? m_client->userCenterPageUrl() : std::string();
}

int CVZOnlineClerkMainDialogHandler::openSettingsWindow()
{
    return m_client != nullptr ? m_client->openSettingsWindow() : -1;
}

SVZChatFont CVZOnlineClerkMainDialogHandler::chatFont()
{
    return m_client != nullptr ? *m_client->chatFont() : SVZChatFont();
}

int CVZOnlineClerkMainDialogHandler::setChatFont(const SVZChatFont& font)
{
    if (m_client == nullptr)
        return -1;
    m_client->setChatFont(font);
    return 0;
}

TVZContactRefer CVZOnlineClerkMainDialogHandler::ownClerkContact()
{
    if (m_module == nullptr)
        return TVZContactRefer();
    return TVZRefer<CVZClerkInfo>(m_module->myClerkInfo().clerk());
}

int CVZOnlineClerkMainDialogHandler::listAndOpenChat(const SVZContactKey& visitor)
{
    if (m_client == nullptr || m_module == nullptr)
        return -1;
    TVZVisitorRefer record = m_module->findVisitor(visitor);
    if (!record->key().isValid())
        return -1;
    return m_client->openChat(std::move(record));
}

TVZClerkRefer CVZOnlineClerkMainDialogHandler::findClerk(const SVZContactKey& clerk)
{
    // A fresh record's key is (-1, -1): unknown.
    return m_module != nullptr ? m_module->findClerk(clerk) : TVZClerkRefer();
}

int CVZOnlineClerkMainDialogHandler::serverTime()
{
    return m_module != nullptr ? m_module->serverTime() : static_cast<int>(vzplat::utcMilliseconds() / 1000);
}

int CVZOnlineClerkMainDialogHandler::acceptFile(SVZContactKey visitor, TVZFrequentFileRefer offer,
                                                std::string path)
{
    return m_client != nullptr ? m_client->acceptFile(visitor, std::move(offer), std::move(path)) : -1;
}

int CVZOnlineClerkMainDialogHandler::acceptOffer(TVZFileTransmiterRefer offer, std::string path)
{
    if (auto* receiver = dynamic_cast<CVZClerkFileReceiver*>(offer.get())) {
        // However often the clerk presses, one download per offer.
        if (receiver->isReceiving())
            return OfferAlreadyComing;
        if (!receiver->start(path))
            return OfferCannotWrite;
        return receiver->isWaitingForWorker() ? OfferWaiting : OfferArriving;
    }
    // A file sent peer to peer.
    auto* receiver = dynamic_cast<CVZFileReceiver*>(offer.get());
    if (receiver == nullptr)
        return OfferCannotWrite;
    if (receiver->state() == CVZFileTransmiter::kReceiving)
        return OfferAlreadyComing;
    return receiver->start(path) ? OfferArriving : OfferCannotWrite;
}

int CVZOnlineClerkMainDialogHandler::windowShown()
{
    return m_client != nullptr ? m_client->showNextChat() : -1;
}

std::string CVZOnlineClerkMainDialogHandler::signedInUserName()
{
    return m_client != nullptr ? m_client->userInfo()->userName() : std::string();
}

int CVZOnlineClerkMainDialogHandler::setVisitorBlocked(int visitorId, int state)
{
    return m_client != nullptr ? m_client->setVisitorBlocked(visitorId, state) : 1;
}

int CVZOnlineClerkMainDialogHandler::visitorCardProducts(int visitorId, std::vector<CVZProduct>& company,
                                                         std::vector<CVZProduct>& visitor)
{
    if (m_client == nullptr)
        return -1;
    company = m_client->companyProducts();
    if (!company.empty())
        visitor = m_client->visitorProducts(visitorId);
    return 0;
}

int CVZOnlineClerkMainDialogHandler::saveVisitorCard(const SVZContactKey& visitor, std::string name,
                                                     std::string telephone, std::string mobilePhone,
                                                     std::string fax, std::string qq, std::string msn,
                                                     std::string email, std::string address,
                                                     std::string company, std::string remarks,
                                                     const std::vector<CVZProduct>& products)
{
    if (m_client == nullptr)
        return -1;
    return m_client->saveVisitorCard(visitor, std::move(name), std::move(telephone), std::move(mobilePhone),
                                     std::move(fax), std::move(qq), std::move(msn), std::move(email),
                                     std::move(address), std::move(company), std::move(remarks), products);
}

std::string CVZOnlineClerkMainDialogHandler::visitorPageUrl(const SVZContactKey& visitor)
{
    return m_client != nullptr ? m_client->visitorPageUrl(visitor) : std::string();
}

std::map<int, std::string> CVZOnlineClerkMainDialogHandler::chatTypeNames(int websiteId)
{
    std::map<int, std::string> names;
    if (m_client != nullptr)
        m_client->chatTypeNames(websiteId, names);
    return names;
}

int CVZOnlineClerkMainDialogHandler::saveChatDeal(const SVZContactKey& visitor, int chatTypeId, int state,
                                                  std::string remark)
{
    return m_client != nullptr ? m_client->saveChatDeal(visitor, chatTypeId, state, std::move(remark)) : -1;
}

bool CVZOnlineClerkMainDialogHandler::remindClassification()
{
    return m_client != nullptr && m_client->systemSetting().remindClassification() != 0;
}

int CVZOnlineClerkMainDialogHandler::setRemindClassification(bool on)
{
    if (m_client == nullptr)
        return -1;
    CVZSystemSetting setting = m_client->systemSetting();
    setting.setRemindClassification(on ? 1 : 0);
    m_client->applySystemSetting(setting);
    return 0;
}

SVZContactKey CVZOnlineClerkMainDialogHandler::conversationBeingHandled()
{
    return m_client != nullptr ? m_client->conversationBeingHandled() : SVZContactKey();
}

int CVZOnlineClerkMainDialogHandler::addFrequentSentence(int groupId, std::string title, std::string content)
{
    return m_client != nullptr ? m_client->addFrequentSentence(groupId, std::move(title), std::move(content))
                               : -1;
}

int CVZOnlineClerkMainDialogHandler::addFrequentSentenceGroup(std::string name)
{
    return m_client != nullptr ? m_client->addFrequentSentenceGroup(std::move(name)) : -1;
}

bool CVZOnlineClerkMainDialogHandler::updateFrequentSentenceGroup(int groupId, std::string name)
{
    return m_client != nullptr && m_client->updateFrequentSentenceGroup(groupId, std::move(name));
}

bool CVZOnlineClerkMainDialogHandler::deleteFrequentSentenceGroup(int groupId)
{
    return m_client != nullptr && m_client->deleteFrequentSentenceGroup(groupId);
}

bool CVZOnlineClerkMainDialogHandler::updateFrequentSentence(int oldGroupId, int newGroupId, int sentenceId,
                                                             std::string title, std::string content)
{
    return m_client != nullptr && m_client->updateFrequentSentence(oldGroupId, newGroupId, sentenceId,
                                                                   std::move(title), std::move(content));
}

bool CVZOnlineClerkMainDialogHandler::deleteFrequentSentence(int groupId, int sentenceId)
{
    return m_client != nullptr && m_client->deleteFrequentSentence(groupId, sentenceId);
}

int CVZOnlineClerkMainDialogHandler::checkoutWebsiteSentences(int websiteId)
{
    return m_client != nullptr ? m_client->checkoutWebsiteSentences(websiteId) : -1;
}

int CVZOnlineClerkMainDialogHandler::checkoutMySentences()
{
    return m_client != nullptr ? m_client->checkoutPersonalSentences() : -1;
}

int CVZOnlineClerkMainDialogHandler::uploadLocalSentences()
{
    return m_client != nullptr ? m_client->synchronizeSentences() : -1;
}

int CVZOnlineClerkMainDialogHandler::exitSignedInElsewhere()
{
    CVZOnlineClerkClient* client = m_client;
    if (client == nullptr)
        return -1;
    client->uploadAllChatMessages();
    // Closes the main window, which owns this handler: nothing of it is used after.
    return client->close(CVZOnlineClerkClient::CloseExit);
}

std::string CVZOnlineClerkMainDialogHandler::clerkListUrl()
{
    return m_client != nullptr ? m_client->clerkListUrl() : std::string();
}

int CVZOnlineClerkMainDialogHandler::addOrUpdateClerk(TVZClerkRefer clerk)
{
    if (m_client == nullptr)
        return -1;
    m_client->openChatWithClerk(std::move(clerk));
    return 0;
}

SVZContactKey CVZOnlineClerkMainDialogHandler::signedInUserKey()
{
    return m_client != nullptr ? m_client->userInfo()->key() : SVZContactKey();
}

void CVZOnlineClerkMainDialogHandler::onSendResult(int code, std::string localPath, std::string url,
                                                   CVZContact* visitor, int transferId)
{
    if (visitor == nullptr || visitor->key().kind == CVZContact::KindNone || m_module == nullptr)
        return;
    CVZOnlineClerkMainDialogBase* window = mainDialog();
    const SVZContactKey key = visitor->key();
    if (code != 0) {
        if (window == nullptr)
            return;
        const std::string text = withCode(kFileSendFailed, code);
        window->showTipInfo(kTipFailure, m_module->serverTime(), text, "end");
        window->onPictureUploaded(1, std::string(), localPath, TVZContactRefer(*visitor));
        window->setFileTransmitState(transferWithId(transferId, kCancelled), kCancelled);
        window->onFileSendDone(transferId);
        return;
    }
    CVZClerkFileTransmitNotifyCommand notice;
    notice.setFrom(m_module->userInfo().key());
    notice.setTo(key);
    notice.setTime(m_module->serverTime());
    notice.setFileUrl(url);
    // The visitor learns the file's name, never the clerk's folders.
    notice.setFileName(CVZFileTransmiter::bareFileName(localPath));
    const std::vector<uint8_t> bytes = notice.encoded();
    // Uploaded is not sent: while the session is down the offer would be
    // dropped without a word, so the chat must not show the file as sent.
    const bool offered =
        m_module->sessionState() == CVZOnlineClerkModule::kSignedIn &&
        m_module->dispatchClient().sendMessageTo(key, 1, false, bytes.data(), static_cast<int>(bytes.size()));
    if (window == nullptr)
        return;
    if (!offered) {
        window->showChatNotice(key.kind, key.id, kNoticeFailure, kNotSentNotice, std::string());
        window->onPictureUploaded(1, std::string(), localPath, TVZContactRefer(*visitor));
        window->setFileTransmitState(transferWithId(transferId, kCancelled), kCancelled);
        window->onFileSendDone(transferId);
        return;
    }
    window->setFileTransmitState(transferWithId(transferId, kSenderDone), kSenderDone);
    window->onFileTransmitFinished(transferWithId(transferId, kSenderDone), transferId);
}

void CVZOnlineClerkMainDialogHandler::onReceiveResult(int code, std::string localPath, std::string,
                                                      CVZContact* visitor, int transferId)
{
    if (visitor == nullptr || visitor->key().kind == CVZContact::KindNone || m_module == nullptr)
        return;
    CVZOnlineClerkMainDialogBase* window = mainDialog();
    if (window == nullptr)
        return;
    if (code != 0) {
        const std::string text = withCode(kFileReceiveFailed, code);
        window->showTipInfo(kTipFailure, m_module->serverTime(), text, "end");
        window->onPictureUploaded(1, std::string(), localPath, TVZContactRefer(*visitor));
        // The offer is open again: the clerk may take it once more.
        window->setFileTransmitState(transferWithId(transferId, CVZFileTransmiter::kOfferReceived),
                                     CVZFileTransmiter::kOfferReceived);
        return;
    }
    TVZFileTransmiterRefer transfer = transferWithId(transferId, kReceiverDone);
    transfer->setPath(localPath);
    window->setFileTransmitState(transfer, kReceiverDone);
    window->onFileTransmitFinished(transfer, transferId);
}

void CVZOnlineClerkMainDialogHandler::onReceiveStarted(int transferId, CVZContact* visitor)
{
    if (visitor == nullptr || m_module == nullptr)
        return;
    // The offer's line stops saying that it waits.
    if (CVZOnlineClerkMainDialogBase* window = mainDialog())
        window->setFileTransmitState(transferWithId(transferId, CVZFileTransmiter::kReceiving),
                                     CVZFileTransmiter::kReceiving);
}

void CVZOnlineClerkMainDialogHandler::onReceiveProgress(int transferId, int done, int, CVZContact* visitor)
{
    if (visitor == nullptr || m_module == nullptr)
        return;
    if (CVZOnlineClerkMainDialogBase* window = mainDialog())
        window->onFileHandlerEvent(visitor->key(), transferId, done, 0);
}
