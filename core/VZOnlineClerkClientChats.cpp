// The controller's conversation operations: records looked up for the
// windows, pictures uploaded for the chat panel, chats opened, switched,
// closed and handed to colleagues, files offered and accepted, the visitor
// card saved with its products. Each one coordinates the clerk module, its
// work managers and the main window; GUI thread only.

#include "VZOnlineClerkClient.h"

#include "VZAppFolders.h"
#include "VZClerkCodes.h"
#include "VZClerkCommands.h"
#include "VZClerkDataManagement.h"
#include "VZClerkFiles.h"
#include "VZFileCommands.h"
#include "VZOnlineClerkChattingManagement.h"
#include "VZOnlineClerkMainDialogHandler.h"
#include "VZOnlineClerkModule.h"
#include "VZProductDataManagement.h"
#include "VZVisitorBlockList.h"
#include "VZVisitorDataManagement.h"

#include <algorithm>
#include <set>

using namespace vzclerk;

namespace {

constexpr int kOfferRead = 3;

} // namespace

const char* const CVZOnlineClerkClient::kTransferRefusedTip = "您没有和该访客通话不能转接给其他客服！";
const char* const CVZOnlineClerkClient::kTransferredToClerkTip =
    "您已经把访客@@转交给客服@@，不能再继续给该访客发送信息。";
const char* const CVZOnlineClerkClient::kTransferredToOtherTip =
    "您已经把访客@@转交给员工@@，不能再继续给该访客发送信息。";
const char* const CVZOnlineClerkClient::kPictureFailedText = "抱歉，图片发送失败";

TVZClerkRefer CVZOnlineClerkClient::findClerk(const SVZContactKey& clerk)
{
    return m_clerkModule->findClerk(clerk);
}

int CVZOnlineClerkClient::uploadFile(std::string path, TVZContactRefer contact)
{
    return m_userCenter.uploadImage(std::move(path), std::move(contact));
}

int CVZOnlineClerkClient::onUploadDone(int, std::string localName, std::string filePath,
                                       TVZContactRefer contact)
{
    if (m_mainDialog == nullptr)
        return 0;
    m_mainDialog->onPictureUploaded(1, std::move(filePath), std::move(localName), TVZContactRefer(*contact));
    return 0;
}

int CVZOnlineClerkClient::onUploadFailed(int code, std::string localName, std::string,
                                         TVZContactRefer contact)
{
    if (m_mainDialog == nullptr)
        return code;
    const std::string text = withCode(kPictureFailedText, code);
    m_mainDialog->showTipInfo(kTipFailure, serverTime(), text, "end");
    // An empty address tells the chat panel that this picture failed.
    m_mainDialog->onPictureUploaded(1, std::string(), std::move(localName), std::move(contact));
    return code;
}

int CVZOnlineClerkClient::closeVisitorChat(const SVZContactKey& visitor)
{
    IVZClerkWorkManagers& managers = m_clerkModule->workManagers();
    TVZVisitorRefer record = findVisitor(visitor);
    if (record->key().isValid())
        managers.commitVisitorChat(record);
    if (CVZOnlineClerkChattingManagement* chatting = managers.chattingManagement())
        chatting->removeTalkingVisitor(visitor);
    return 0;
}

int CVZOnlineClerkClient::transferVisitor(const SVZContactKey& toClerk, const SVZContactKey& visitor,
                                          std::string reason, std::string clerkName)
{
    IVZClerkWorkManagers& managers = m_clerkModule->workManagers();
    TVZVisitorRefer record = findVisitor(visitor);
    const CVZClerkInfo& own = m_clerkModule->myClerkInfo().clerk();
    if (record->receptionClerkId() != own.clerkId() || record->state() != kStateTalking) {
        if (m_mainDialog != nullptr)
            m_mainDialog->showTipInfo(kTipFailure, serverTime(), kTransferRefusedTip, "end");
        return -1;
    }
    const SVZContactKey ownUser = m_clerkModule->userKey();
    CVZTransferClerkNotifyCommand command;
    command.setFrom(ownUser);
    command.setTo(toClerk);
    command.setTime(serverTime());
    command.setReason(reason);
    command.setHandingClerk(ownUser);
    command.setReceivingClerk(toClerk);
    command.setVisitor(visitor);
    command.setTransferKind(record->websiteId());
    record->setLastClerkId(own.clerkId());
    // Sent once the visitor's chat record is on the service, so the colleague
    // finds the conversation so far.
    managers.storeTransferCommand(command);

    const TVZClerkRefer target = findClerk(toClerk);
    const char* text;
    std::string name;
    if (target->key().id < 0) {
        text = kTransferredToOtherTip;
        name = clerkName;
        record->setReceptionClerkId(0);
    } else {
        text = kTransferredToClerkTip;
        name = target->nickName().empty() ? target->name() : target->nickName();
        record->setReceptionClerkId(target->clerkId());
    }
    if (managers.isCurrentChat(visitor) && m_mainDialog != nullptr) {
        const std::string visitorName = record->name();
        m_mainDialog->showTipInfo(kTipNotice, serverTime(), text, visitorName.c_str(), name.c_str(), "end");
        m_mainDialog->onVisitorTransferred(visitor);
    }
    managers.commitVisitorChat(record);
    managers.forgetRememberedChat(visitor);
    if (CVZTransferredVisitorList* transferred = managers.transferredVisitors())
        transferred->setTarget(visitor, toClerk);
    return 0;
}

std::map<int, TVZFrequentFileRefer> CVZOnlineClerkClient::frequentFiles(int websiteId)
{
    return m_clerkModule->workManagers().frequentFilesOf(websiteId);
}

std::map<int, TVZFrequentFileGroupRefer> CVZOnlineClerkClient::frequentFileGroups(int websiteId)
{
    return m_clerkModule->workManagers().frequentFileGroupsOf(websiteId);
}

int CVZOnlineClerkClient::saveChatDeal(const SVZContactKey& visitor, int chatTypeId, int dealStatus,
                                       std::string remark)
{
    SVZChatDealInfo deal;
    deal.chatTypeId = chatTypeId;
    deal.dealStatus = dealStatus;
    deal.remark = std::move(remark);
    deal.clerkId = m_clerkModule->myClerkInfo().clerk().clerkId();
    m_clerkModule->workManagers().setDealInfo(visitor, deal);
    return 0;
}

SVZContactKey CVZOnlineClerkClient::conversationBeingHandled()
{
    return m_clerkModule->workManagers().conversationBeingHandled();
}

int CVZOnlineClerkClient::sendFileNotice(const SVZContactKey& to, TVZFrequentFileRefer file)
{
    if (to.kind == CVZContact::KindNone || to.id == -1)
        return -1;
    CVZClerkFileTransmitNotifyCommand command;
    command.setFrom(m_clerkModule->userKey());
    command.setTime(serverTime());
    command.setTo(to);
    command.setFileUrl(file->fileUrl());
    command.setFileName(file->fileName());
    const std::vector<uint8_t> bytes = command.encoded();
    if (!m_clerkModule->dispatchClient().sendMessageTo(to, 1, false, bytes.data(),
                                                       static_cast<int>(bytes.size()))) {
        // Signed out the offer goes nowhere: the chat must not show it as sent.
        if (m_mainDialog != nullptr)
            m_mainDialog->showChatNotice(to.kind, to.id, vzclerk::kTipFailure,
                                         CVZOnlineClerkMainDialogHandler::kNotSentNotice, std::string());
        return 1;
    }
    if (m_mainDialog != nullptr)
        m_mainDialog->onFileSent(file->fileName());
    return 0;
}

int CVZOnlineClerkClient::acceptFile(SVZContactKey visitor, TVZFrequentFileRefer file, std::string localPath)
{
    // The offer names the file, never the folder: only its bare name is used,
    // in the received-files folder unless the clerk chose a folder.
    const std::string bare = CVZFileTransmiter::bareFileName(file->fileName());
    std::string folder = receivedFilesFolder();
    if (!localPath.empty()) {
        const std::size_t slash = localPath.find_last_of('/');
        if (slash != std::string::npos)
            folder = localPath.substr(0, slash + 1);
    }
    const std::string target = folder + (bare.empty() ? std::string("file") : bare);

    CVZCMDSendFile description;
    const SVZContactKey ownUser = m_clerkModule->userKey();
    description.setFrom(ownUser);
    description.setTo(ownUser);
    description.setFileName(file->fileName());
    CVZClerkFileReceiver receiver;
    receiver.setFileHandler(m_clerkModule->fileHandler());
    receiver.setKind(0);
    receiver.initFromSendFile(description);
    TVZVisitorRefer record = findVisitor(visitor);
    if (record->key().isValid())
        receiver.setProgressRecord(record.get());
    receiver.setState(kOfferRead);
    receiver.setContact(visitor);
    receiver.setFileName(file->fileName());
    receiver.setDownloadAddress(file->fileUrl());
    // The download goes on by itself and reports to the main window's handler.
    return receiver.start(target) ? 0 : -1;
}

int CVZOnlineClerkClient::openChat(TVZVisitorRefer visitor)
{
    CVZOnlineClerkChattingManagement* chatting = m_clerkModule->workManagers().chattingManagement();
    if (chatting == nullptr)
        return -1;
    const int result = chatting->addTalkingVisitor(visitor->key(), kTalkSeen);
    if (result == 0)
        chatting->setCurrentChat(visitor->key());
    return result;
}

int CVZOnlineClerkClient::openChatFromRemindBox(TVZContactRefer contact)
{
    int result = -1;
    if (CVZOnlineClerkChattingManagement* chatting = m_clerkModule->workManagers().chattingManagement()) {
        if (chatting->isTalking(contact->key()))
            chatting->addTalkingVisitor(contact->key(), kTalkSeen);
        result = chatting->setCurrentChat(contact->key());
    }
    if (m_trayIcon != nullptr)
        m_trayIcon->stopBlink();
    if (m_mainDialog != nullptr && !isLeaving())
        m_mainDialog->showWindow();
    return result;
}

int CVZOnlineClerkClient::inviteFromArrivalBox(TVZVisitorRefer visitor)
{
    if (m_mainDialog == nullptr)
        return 1;
    return m_mainDialog->onIntiveChatting(visitor->key());
}

int CVZOnlineClerkClient::directChatFromArrivalBox(TVZVisitorRefer visitor)
{
    if (m_mainDialog == nullptr)
        return 1;
    return m_mainDialog->onActiveChatting(visitor->key());
}

int CVZOnlineClerkClient::showNextChat()
{
    if (CVZOnlineClerkChattingManagement* chatting = m_clerkModule->workManagers().chattingManagement()) {
        const SVZContactKey pending = chatting->lastActiveKey();
        if (pending.kind != CVZContact::KindNone)
            chatting->setCurrentChat(pending);
        const SVZContactKey current = chatting->currentContact()->key();
        if (current.isValid())
            chatting->addTalkingVisitor(current, kTalkSeen);
    }
    // Blinking stops while the main window is shown.
    if (m_trayIcon != nullptr && isMainWindowShown())
        m_trayIcon->stopBlink();
    return 0;
}

void CVZOnlineClerkClient::openChatWithClerk(TVZClerkRefer clerk)
{
    if (CVZClerkDataManagement* clerks = m_clerkModule->workManagers().clerkManagement())
        clerks->addOrUpdateClerk(clerk);
}

int CVZOnlineClerkClient::notifyVisitorListener(TVZContactRefer)
{
    return 1;
}

std::vector<CVZProduct> CVZOnlineClerkClient::companyProducts()
{
    CVZProductDataManagement* products = m_clerkModule->workManagers().productManagement();
    return products ? products->companyProducts() : std::vector<CVZProduct>();
}

std::vector<CVZProduct> CVZOnlineClerkClient::visitorProducts(int visitorId)
{
    CVZProductDataManagement* products = m_clerkModule->workManagers().productManagement();
    return products ? products->getVisitorProductsById(visitorId) : std::vector<CVZProduct>();
}

void CVZOnlineClerkClient::chatTypeNames(int websiteId, std::map<int, std::string>& out)
{
    for (const SVZChatTypeItem& type : m_clerkModule->workManagers().getChatTypes(websiteId))
        out[type.id] = type.name;
}

int CVZOnlineClerkClient::saveVisitorCard(const SVZContactKey& visitor, std::string name,
                                          std::string telephone, std::string mobilePhone, std::string fax,
                                          std::string qq, std::string msn, std::string email,
                                          std::string address, std::string company, std::string remarks,
                                          const std::vector<CVZProduct>& products)
{
    IVZClerkWorkManagers& managers = m_clerkModule->workManagers();
    if (CVZProductDataManagement* productData = managers.productManagement()) {
        std::set<int> oldIds;
        for (const CVZProduct& product : productData->getVisitorProducts(visitor))
            oldIds.insert(product.id());
        std::set<int> newIds;
        for (const CVZProduct& product : products)
            newIds.insert(product.id());
        for (int id : oldIds) {
            if (newIds.count(id) == 0)
                productData->removeVisitorProduct(visitor, id);
        }
        for (int id : newIds) {
            if (oldIds.count(id) == 0)
                productData->addVisitorProduct(visitor, id);
        }
    }
    if (CVZVisitorDataManagement* visitors = managers.visitorManagement())
        visitors->modifyVisitorCard(visitor, std::move(name), std::move(telephone), std::move(mobilePhone),
                                    std::move(fax), std::move(qq), std::move(msn), std::move(email),
                                    std::move(address), std::move(company), std::move(remarks));
    return 0;
}
