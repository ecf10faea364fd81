#include "VZMessageReceiveClient.h"

#include "VZClerkCodes.h"
#include "VZClerkCommands.h"
#include "VZClerkFiles.h"
#include "VZDialogInterfaces.h"
#include "VZFileCommands.h"
#include "VZOnlineClerkChattingManagement.h"
#include "VZOnlineClerkModule.h"
#include "VZScriptText.h"
#include "VZUIBase.h"
#include "VZUserCommand.h"
#include "VZUserConfig.h"
#include "VZVisitorDataManagement.h"
#include "common/VZVisitorSignInTexts.h"

#include <cstring>
#include <optional>
#include <string>

using namespace vzclerk;

namespace {

constexpr int kTalkFile = 4;
constexpr int kStateRefused = 3;
constexpr int kTrayBlinking = 7;
constexpr unsigned kSoundMessage = 5;
constexpr unsigned kSoundFile = 7;
constexpr unsigned kSoundDialogue = 8;
constexpr unsigned kSoundTransfer = 9;
constexpr int kRemindMessage = 1;
constexpr int kRemindDialogue = 2;
constexpr int kRemindFile = 3;
constexpr int kRemindTransfer = 4;
// The visitor kind some visitors' lines carry; taken as a visitor.
constexpr int kAlternateVisitorKind = 6;
// The offer of a visitor's file: offer read.
constexpr int kOfferRead = 3;

bool isVisitorKind(int kind)
{
    return kind == kVisitorKind || kind == kAlternateVisitorKind;
}

// The visitor a command's body names, besides its header's sender; none when
// the body names no visitor or does not parse (its handler drops it then).
using TVZBodyVisitor = std::optional<SVZContactKey> (*)(const uint8_t*, int);

template <class Command> std::optional<SVZContactKey> visitorIdOf(const uint8_t* bytes, int length)
{
    const Command command(bytes, length);
    if (!command.isParsed()) {
        return std::nullopt;
    }
    return SVZContactKey(kVisitorKind, command.visitorId());
}

std::optional<SVZContactKey> statusContactOf(const uint8_t* bytes, int length)
{
    const CVZStatusNotifyCommand command(bytes, length);
    if (!command.isParsed() || !isVisitorKind(command.contact().kind)) {
        return std::nullopt;
    }
    return command.contact();
}

// The tags handled here, in the order they are tried; the text message alone
// also takes the second message flag.
struct SVZCommandRoute
{
    const char* tag;
    const char* logText;
    void (CVZMessageReceiveClient::*handler)(const uint8_t*, int);
    void (CVZMessageReceiveClient::*flaggedHandler)(const uint8_t*, int, bool);
    TVZBodyVisitor bodyVisitor;
};

const SVZCommandRoute kRoutes[] = {
    {"SDTXTMSG", ">>RecvTextMessage", nullptr, &CVZMessageReceiveClient::RecvTextMessage, nullptr},
    {"INPUTCLE", ">>RecvInputContentNotifyCommand", &CVZMessageReceiveClient::RecvInputContentNotifyCommand,
     nullptr, nullptr},
    {"CLESIGN", ">>RecvVisitorSignInNotifyCommand", &CVZMessageReceiveClient::RecvVisitorSignInNotifyCommand,
     nullptr, &visitorIdOf<CVZVisitorSignInNotifyCommand>},
    {"CLESTATU", ">>RecvStatusNotifyCommand", &CVZMessageReceiveClient::RecvStatusNotifyCommand, nullptr,
     &statusContactOf},
    {"TRANCLER", ">>RecvTransferClerkNotifyCommand", &CVZMessageReceiveClient::RecvTransferClerkNotifyCommand,
     nullptr, nullptr},
    {"INVIREPY", ">>RecvInviteReplyNotifyCommand", &CVZMessageReceiveClient::RecvInviteReplyNotifyCommand,
     nullptr, nullptr},
    {"CLEFILET", ">>RecvFileTransmitNotifyCommand", &CVZMessageReceiveClient::RecvFileTransmitNotifyCommand,
     nullptr, nullptr},
    {"SESSCLOS", ">>RecvVisitorSessionCloseNotifyCommand",
     &CVZMessageReceiveClient::RecvVisitorSessionCloseNotifyCommand, nullptr,
     &visitorIdOf<CVZVisitorSessionCloseNotifyCommand>},
    {"SESSOPEN", ">>RecvVisitorSessionReOpenCommand",
     &CVZMessageReceiveClient::RecvVisitorSessionReOpenCommand, nullptr,
     &visitorIdOf<CVZVisitorSessionReOpenNotifyCommand>},
};

// True when a visitor that the message server names as the sender speaks
// for another visitor: in the header's sender or in the body. The service's
// own notices come under other senders and are not judged here.
bool speaksForAnotherVisitor(const SVZContactKey& sender, const CVZUserCommand& command,
                             const SVZCommandRoute& route, const uint8_t* bytes, int length)
{
    if (!isVisitorKind(sender.kind)) {
        return false;
    }
    const SVZContactKey& from = command.from();
    if (isVisitorKind(from.kind) && from.id != sender.id) {
        return true;
    }
    if (!route.bodyVisitor) {
        return false;
    }
    const std::optional<SVZContactKey> named = route.bodyVisitor(bytes, length);
    return named && named->id != sender.id;
}

// A sign-in text that reads as a struct of some other visitor than the
// notice's: the sender may speak for its own visitor only.
template <class Entity> bool namesAnotherVisitor(const std::string& text, int visitorId)
{
    std::optional<Entity> entity;
    return vzrpc::decodeSignInText(text, entity) && entity && entity->visitorid != visitorId;
}

} // namespace

const char* const CVZMessageReceiveClient::kTransferWithReasonTip = "客服@@因@@事由已将该访客@@转交给您。";
const char* const CVZMessageReceiveClient::kTransferTip = "客服@@将该访客@@转交给您。";
const char* const CVZMessageReceiveClient::kTransferBackTip = "员工@@已结束对话，并将该访客@@转回给您。";
const char* const CVZMessageReceiveClient::kInviteLimitText = "手动邀请次数已满,不能继续邀请访客通话。";

void CVZMessageReceiveClient::onMessage(const VZContactKey& sender, bool, int, bool flag,
                                        const uint8_t* bytes, int length)
{
    if (!m_module || !bytes || length <= 0) {
        return;
    }
    const CVZUserCommand command(bytes, length);
    if (!command.isParsed()) {
        return;
    }
    const SVZContactKey own = m_module->userKey();
    const SVZContactKey& receiver = command.to();
    if (!(receiver == own || receiver.id == -1 || receiver.kind == kBroadcastReceiverKind)) {
        return;
    }
    // Only a clerk hands a visitor over. The service names the session that
    // sent a message beside it (the body is enciphered under that id too): a
    // transfer whose header claims someone else, or that a visitor sent, is
    // forged and would take a colleague's visitor and its history.
    if (std::strncmp(command.tag(), "TRANCLER", CVZUserCommand::kTagSize) == 0 &&
        !(sender.kind == kClerkKind && sender == command.from())) {
        m_module->writeLog(-1, "transfer not sent by the clerk it names dropped");
        return;
    }
    for (const SVZCommandRoute& route : kRoutes) {
        if (std::strncmp(command.tag(), route.tag, CVZUserCommand::kTagSize) == 0) {
            // The body is enciphered under the sender's id, so the server's
            // sender is the one a visitor cannot choose.
            if (speaksForAnotherVisitor(sender, command, route, bytes, length)) {
                m_module->writeLog(-1, std::string(route.tag) + " of visitor " + std::to_string(sender.id) +
                                           " naming another visitor dropped");
                return;
            }
            m_module->writeLog(0, route.logText);
            if (route.flaggedHandler) {
                (this->*route.flaggedHandler)(bytes, length, flag);
            } else {
                (this->*route.handler)(bytes, length);
            }
            return;
        }
    }
}

bool CVZMessageReceiveClient::isBlocked(int visitorId)
{
    return m_module->workManagers().getBlockState(visitorId) != 0;
}

void CVZMessageReceiveClient::blinkAndFlash()
{
    if (CVZSystemTrayIconBase* tray = m_module->trayIcon()) {
        tray->startBlink(kTrayBlinking);
    }
    if (CVZOnlineClerkMainDialogBase* window = m_module->mainDialog()) {
        window->flashWindow();
    }
}

void CVZMessageReceiveClient::markTalking(const VZContactKey& key, int eventStatus)
{
    IVZClerkWorkManagers& managers = m_module->workManagers();
    CVZOnlineClerkMainDialogBase* window = m_module->mainDialog();
    const bool shown = window && window->isWindowShown();
    managers.addTalkingVisitor(key, managers.isCurrentChat(key) && shown ? kTalkSeen : eventStatus);
}

void CVZMessageReceiveClient::RecvTextMessage(const uint8_t* bytes, int length, bool flag)
{
    CVZCMDSendTextMessage command(bytes, length);
    if (!command.isParsed()) {
        return;
    }
    SVZContactKey sender = command.from();
    if (sender.kind == kAlternateVisitorKind) {
        sender.kind = kVisitorKind;
        command.setFrom(sender);
    }
    if (sender.kind != kVisitorKind || sender.id < 1) {
        // Only visitors write here; a line naming no visitor has no chat to go to.
        m_module->writeLog(-1, "chat line without a visitor dropped");
        return;
    }
    IVZClerkWorkManagers& managers = m_module->workManagers();
    CVZVisitorDataManagement* visitors = managers.visitorManagement();
    TVZVisitorRefer visitor = managers.findVisitor(sender);
    if (!visitor->key().isValid() && visitors) {
        visitor = visitors->addVisitorByKey(sender);
    }
    if (visitors) {
        visitors->alterVisitorPurposeIdentity(sender);
    }
    if (isBlocked(sender.id)) {
        return;
    }
    if (g_userConfig.messageRemind().soundEnabled) {
        vzuibase::fireEvent(kSoundMessage, 1);
    }
    if (!flag) {
        managers.setVisitorTalkingWithMe(sender);
    }
    if (visitor->key().isValid()) {
        managers.queueChatMessage(visitor, command);
    }
    m_module->onChatMessage(command);
    CVZOnlineClerkMainDialogBase* window = m_module->mainDialog();
    if (managers.isCurrentChat(sender)) {
        markTalking(sender, kTalkMessage);
        if (window) {
            window->showVisitorInputting(sender, std::string());
        }
    } else {
        managers.addTalkingVisitor(sender, kTalkMessage);
    }
    blinkAndFlash();
    if (g_userConfig.messageRemind().remindWindow) {
        m_module->onMessageRemind(visitor, kRemindMessage, command.text());
    }
}

void CVZMessageReceiveClient::RecvInputContentNotifyCommand(const uint8_t* bytes, int length)
{
    const CVZInputContentNotifyCommand command(bytes, length);
    if (!command.isParsed()) {
        return;
    }
    const SVZContactKey& sender = command.from();
    if (isBlocked(sender.id)) {
        return;
    }
    IVZClerkWorkManagers& managers = m_module->workManagers();
    CVZVisitorDataManagement* visitors = managers.visitorManagement();
    if (!visitors || visitors->getVisitorState(sender) == 0) {
        return;
    }
    managers.setVisitorTalkingWithMe(sender);
    if (CVZOnlineClerkMainDialogBase* window = m_module->mainDialog()) {
        window->showVisitorInputting(sender, command.content());
    }
}

void CVZMessageReceiveClient::RecvTransferClerkNotifyCommand(const uint8_t* bytes, int length)
{
    const CVZTransferClerkNotifyCommand command(bytes, length);
    if (!command.isParsed()) {
        return;
    }
    const SVZContactKey& key = command.visitor();
    if (key.id < 1) {
        m_module->writeLog(-1, "transfer without a visitor id dropped");
        return;
    }
    if (isBlocked(key.id)) {
        return;
    }
    IVZClerkWorkManagers& managers = m_module->workManagers();
    // The own clerk record's key is (0, user id); the user key holds it even
    // before that record has arrived.
    const SVZContactKey own = m_module->userKey();
    TVZVisitorRefer visitor = managers.findVisitor(key);
    if (!visitor->key().isValid()) {
        if (CVZVisitorDataManagement* visitors = managers.visitorManagement()) {
            visitor = visitors->addVisitorByKey(key);
        }
    }
    CVZOnlineClerkMainDialogBase* window = m_module->mainDialog();
    if (!(command.receivingClerk() == own)) {
        // The visitor goes to a colleague: only the clerk ids change here.
        visitor->setLastClerkId(m_module->myClerkInfo().clerk().clerkId());
        visitor->setReceptionClerkId(managers.findClerk(command.receivingClerk())->clerkId());
        if (window) {
            window->updateVisitor(visitor);
        }
        return;
    }

    const TVZClerkRefer from = managers.findClerk(command.from());
    const std::string& reason = command.reason();
    const std::string visitorName = visitor->name();
    std::string clerkName;
    const char* tip;
    if (from->key().id >= 1) {
        visitor->setLastClerkId(from->clerkId());
        tip = reason.empty() ? kTransferTip : kTransferWithReasonTip;
        clerkName = from->nickName();
    } else {
        // A colleague this clerk does not list hands the visitor back.
        tip = kTransferBackTip;
        from->setKey(command.from());
        clerkName = from->name();
    }
    // The name is isolated in the reminder: a right-to-left one would
    // reorder the words around it.
    const std::string notice = "收到访客" + isolatedText(visitorName) + "转入!";
    managers.setVisitorTalkingWithMe(key);
    const bool withReason = tip == kTransferWithReasonTip;
    if (managers.isCurrentChat(key)) {
        markTalking(key, kTalkTransfer);
        if (window) {
            if (withReason) {
                window->showTipInfo(0, m_module->serverTime(), tip, clerkName.c_str(), reason.c_str(),
                                    visitorName.c_str(), "end");
            } else {
                window->showTipInfo(0, m_module->serverTime(), tip, clerkName.c_str(), visitorName.c_str(),
                                    "end");
            }
            window->refreshVisitorStateExtra(key);
        }
    } else {
        managers.addTalkingVisitor(key, kTalkTransfer);
        if (window) {
            if (withReason) {
                window->showTipInfoCurrent(key, m_module->serverTime(), tip, clerkName.c_str(),
                                           reason.c_str(), visitorName.c_str(), "end");
            } else {
                window->showTipInfoCurrent(key, m_module->serverTime(), tip, clerkName.c_str(),
                                           visitorName.c_str(), "end");
            }
        }
    }
    managers.downloadChatMessage(visitor);
    blinkAndFlash();
    if (g_userConfig.transferRemind().soundEnabled) {
        vzuibase::fireEvent(kSoundTransfer, 1);
    }
    if (g_userConfig.transferRemind().remindWindow) {
        m_module->onMessageRemind(visitor, kRemindTransfer, notice);
    }
}

void CVZMessageReceiveClient::RecvInviteReplyNotifyCommand(const uint8_t* bytes, int length)
{
    const CVZInviteReplyNotifyCommand command(bytes, length);
    if (!command.isParsed()) {
        return;
    }
    const SVZContactKey& key = command.from();
    IVZClerkWorkManagers& managers = m_module->workManagers();
    if (!managers.findVisitor(key)->key().isValid()) {
        return;
    }
    CVZOnlineClerkMainDialogBase* window = managers.isCurrentChat(key) ? m_module->mainDialog() : nullptr;
    switch (command.reply()) {
    case 0:
        managers.changeVisitorState(key, kStateRefused);
        m_module->clerkTimers().startChangeVisitorStatus(key, kStateBrowsing);
        if (window) {
            window->onInviteReply(key, std::string());
        }
        break;
    case 1:
        managers.setVisitorTalkingWithMe(key);
        m_module->myClerkInfo().onInviteReply();
        if (window) {
            window->refreshVisitorState(key);
        }
        break;
    case 2:
        managers.changeVisitorState(key, kStateRefused);
        if (window) {
            window->onInviteReply(key, kInviteLimitText);
        }
        break;
    default:
        break;
    }
}

void CVZMessageReceiveClient::RecvFileTransmitNotifyCommand(const uint8_t* bytes, int length)
{
    const CVZClerkFileTransmitNotifyCommand command(bytes, length);
    if (!command.isParsed()) {
        return;
    }
    const SVZContactKey& sender = command.from();
    IVZClerkWorkManagers& managers = m_module->workManagers();
    TVZVisitorRefer visitor = managers.findVisitor(sender);
    if (isBlocked(sender.id) || !visitor->key().isValid()) {
        return;
    }
    managers.setVisitorTalkingWithMe(sender);

    // Names stay UTF-8 inside; the receiver keeps only a bare name of it and
    // fetches nothing but http and https.
    TVZRefer<CVZClerkFileReceiver> receiver;
    CVZCMDSendFile offer;
    offer.setFrom(sender);
    offer.setTo(command.to());
    offer.setFileName(command.fileName());
    receiver->initFromSendFile(offer);
    receiver->setState(kOfferRead);
    receiver->setProgressRecord(visitor.get());
    receiver->setContact(sender);
    receiver->setFileName(command.fileName());
    receiver->setDownloadAddress(command.fileUrl());
    receiver->setKind(0);
    receiver->setFileHandler(m_module->fileHandler());
    const TVZFileTransmiterRefer transfer(receiver);

    CVZOnlineClerkMainDialogBase* window = m_module->mainDialog();
    if (managers.isCurrentChat(sender)) {
        markTalking(sender, kTalkFile);
        if (window) {
            window->onFileSendStart(TVZContactRefer(visitor), transfer, std::string());
        }
    } else {
        if (CVZOnlineClerkChattingManagement* chatting = managers.chattingManagement()) {
            chatting->addFileTransmitNotice(sender, transfer);
        }
        managers.addTalkingVisitor(sender, kTalkFile);
    }
    blinkAndFlash();
    if (g_userConfig.receiveFileRemind().soundEnabled) {
        vzuibase::fireEvent(kSoundFile, 1);
    }
    if (g_userConfig.receiveFileRemind().remindWindow) {
        m_module->onMessageRemind(visitor, kRemindFile,
                                  "访客" + isolatedText(visitor->name()) + "发起文件\"" +
                                      isolatedText(command.fileName()) + "\"传输请求!");
    }
}

void CVZMessageReceiveClient::RecvVisitorSignInNotifyCommand(const uint8_t* bytes, int length)
{
    CVZVisitorSignInNotifyCommand command(bytes, length);
    if (!command.isParsed()) {
        return;
    }
    const int id = command.visitorId();
    if (id < 1) {
        m_module->writeLog(-1, "visitor sign-in without a visitor id dropped");
        return;
    }
    const SVZContactKey key(kVisitorKind, id);
    command.setFrom(key);
    IVZClerkWorkManagers& managers = m_module->workManagers();
    TVZVisitorRefer visitor = managers.findVisitor(key);
    const int websiteId = static_cast<int>(command.webSiteId());
    if (!visitor->key().isValid()) {
        visitor->setKey(key);
        visitor->setReferrer(command.referrer());
        visitor->setName(std::to_string(id));
        visitor->setState(kStateBrowsing);
    }
    visitor->setHasVisitRecord(true);
    visitor->setSignInValue(static_cast<int>(command.signInValue()));
    visitor->setWebsiteId(websiteId);

    // Each text must describe the notice's own visitor; one naming another
    // visitor would overwrite that visitor's record, so it is left out.
    auto own = [&](bool other, const char* what) {
        if (other) {
            m_module->writeLog(-1, std::string("sign-in ") + what + " of another visitor ignored");
        }
        return !other;
    };
    const bool infoOwn =
        own(namesAnotherVisitor<vzrpc::CVZBaseVisitorInfo>(command.visitorInfoText(), id), "visitor card");
    const bool countOwn =
        own(namesAnotherVisitor<vzrpc::CVZBaseVisitCount>(command.visitCountText(), id), "visit count");
    const bool stateOwn =
        own(namesAnotherVisitor<vzrpc::CVZBaseVisitorState>(command.visitorStateText(), id), "visitor state");
    const bool pageOwn =
        own(namesAnotherVisitor<vzrpc::CVZBaseWebRecord>(command.webRecordText(), id), "visited page");

    managers.applySignInNotify(visitor);
    if (infoOwn) {
        managers.applySignInVisitorInfo(command.visitorInfoText());
    }
    if (countOwn) {
        managers.applySignInVisitCount(command.visitCountText());
    }
    if (stateOwn) {
        managers.applySignInVisitorState(command.visitorStateText());
    }
    if (pageOwn) {
        managers.applySignInWebRecord(command.webRecordText());
    }
    visitor->setVisitRecordLoaded(true);

    if (!isBlocked(id)) {
        m_module->onVisitorSignedIn(visitor);
    }
    // Kept for a blocked visitor too: the access track stays complete.
    if (pageOwn) {
        m_module->visitorPageRecords().onSignInWebRecord(command.webRecordText());
    }
}

void CVZMessageReceiveClient::RecvStatusNotifyCommand(const uint8_t* bytes, int length)
{
    const CVZStatusNotifyCommand command(bytes, length);
    if (!command.isParsed()) {
        return;
    }
    // The state itself is not taken from the notice: the contact is fetched
    // again from the service.
    const SVZContactKey& contact = command.contact();
    IVZClerkWorkManagers& managers = m_module->workManagers();
    if (contact.kind == kClerkKind) {
        if (managers.findClerk(contact)->key().isValid()) {
            managers.checkoutClerkInfo(contact);
        }
    } else if (contact.kind == kVisitorKind) {
        if (managers.findVisitor(contact)->key().isValid()) {
            managers.checkoutVisitorInfo(contact);
        }
    }
}

void CVZMessageReceiveClient::RecvVisitorSessionCloseNotifyCommand(const uint8_t* bytes, int length)
{
    const CVZVisitorSessionCloseNotifyCommand command(bytes, length);
    if (!command.isParsed()) {
        return;
    }
    const SVZContactKey key(kVisitorKind, command.visitorId());
    IVZClerkWorkManagers& managers = m_module->workManagers();
    TVZVisitorRefer visitor = managers.findVisitor(key);
    if (!visitor->key().isValid() || visitor->state() != kStateTalking) {
        return;
    }
    // Kept by the server while the clerk was away: the visitor has gone since,
    // and the conversation ends as when the service reports a visitor gone
    // live. Taking it back to browsing would hold it open, and tell the
    // service a visitor who left is still there.
    CVZVisitorDataManagement* visitors = managers.visitorManagement();
    if (m_module->dispatchClient().deliversStoredMessages() && visitors) {
        visitors->applyVisitorLeft(key);
        return;
    }
    managers.changeVisitorState(key, kStateBrowsing);
    if (managers.isCurrentChat(key) && m_module->mainDialog()) {
        m_module->mainDialog()->onVisitorSessionClosed(key);
    }
}

void CVZMessageReceiveClient::RecvVisitorSessionReOpenCommand(const uint8_t* bytes, int length)
{
    const CVZVisitorSessionReOpenNotifyCommand command(bytes, length);
    if (!command.isParsed()) {
        return;
    }
    const int id = command.visitorId();
    if (id < 1) {
        m_module->writeLog(-1, "dialogue request without a visitor id dropped");
        return;
    }
    const SVZContactKey key(kVisitorKind, id);
    if (isBlocked(id)) {
        return;
    }
    IVZClerkWorkManagers& managers = m_module->workManagers();
    TVZVisitorRefer visitor = managers.findVisitor(key);
    if (!visitor->key().isValid()) {
        visitor->setKey(key);
        managers.addVisitor(visitor);
    }
    managers.setVisitorTalkingWithMe(key);
    CVZOnlineClerkMainDialogBase* window = m_module->mainDialog();
    if (managers.isCurrentChat(key)) {
        const bool shown = window && window->isWindowShown();
        managers.addTalkingVisitor(key, shown ? kTalkSeen : kTalkDialogueRequest);
        if (window) {
            window->refreshVisitorState(key);
        }
    } else {
        managers.addTalkingVisitor(key, kTalkDialogueRequest);
    }
    blinkAndFlash();
    if (g_userConfig.dialogueRemind().soundEnabled) {
        vzuibase::fireEvent(kSoundDialogue, 1);
    }
    if (g_userConfig.dialogueRemind().remindWindow) {
        m_module->onMessageRemind(visitor, kRemindDialogue,
                                  "访客" + isolatedText(visitor->name()) + "请求对话!");
    }
}
