#include "VZMessageReceiveClient.h"

#include "VZClerkCommands.h"
#include "VZDialogInterfaces.h"
#include "VZOnlineClerkModule.h"
#include "VZUIBase.h"
#include "VZUserCommand.h"
#include "VZUserConfig.h"
#include "common/VZVisitorSignInTexts.h"

#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr int kVisitorKind = 1;
constexpr int kClerkKind = 0;
constexpr int kStateBrowsing = 1;
constexpr int kStateTalking = 2;
constexpr int kTalkSeen = 0;
constexpr int kTalkDialogueRequest = 1;
constexpr int kTrayBlinking = 7;
constexpr unsigned kSoundDialogue = 8;
constexpr int kRemindDialogue = 2;

// The tags handled here, in the order they are tried. The conversation tags
// ("SDTXTMSG", "INPUTCLE", "TRANCLER", "INVIREPY", "CLEFILET") join this
// table with their handlers; until then they are ignored like any unknown tag.
struct SVZCommandRoute
{
    const char* tag;
    const char* logText;
    void (CVZMessageReceiveClient::*handler)(const uint8_t*, int);
};

const SVZCommandRoute kRoutes[] = {
    {"CLESIGN", ">>RecvVisitorSignInNotifyCommand", &CVZMessageReceiveClient::RecvVisitorSignInNotifyCommand},
    {"CLESTATU", ">>RecvStatusNotifyCommand", &CVZMessageReceiveClient::RecvStatusNotifyCommand},
    {"SESSCLOS", ">>RecvVisitorSessionCloseNotifyCommand",
     &CVZMessageReceiveClient::RecvVisitorSessionCloseNotifyCommand},
    {"SESSOPEN", ">>RecvVisitorSessionReOpenCommand",
     &CVZMessageReceiveClient::RecvVisitorSessionReOpenCommand},
};

// A sign-in text that reads as a struct of some other visitor than the
// notice's: the sender may speak for its own visitor only.
template <class Entity> bool namesAnotherVisitor(const std::string& text, int visitorId)
{
    std::optional<Entity> entity;
    return vzrpc::decodeSignInText(text, entity) && entity && entity->visitorid != visitorId;
}

} // namespace

void CVZMessageReceiveClient::onMessage(const VZContactKey&, bool, int, bool, const uint8_t* bytes,
                                        int length)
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
    for (const SVZCommandRoute& route : kRoutes) {
        if (std::strncmp(command.tag(), route.tag, CVZUserCommand::kTagSize) == 0) {
            m_module->writeLog(0, route.logText);
            (this->*route.handler)(bytes, length);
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
        m_module->onMessageRemind(visitor, kRemindDialogue, "访客" + visitor->name() + "请求对话!");
    }
}
