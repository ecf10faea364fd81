#include "VZHeadlessMainWindow.h"

#include "VZChattingMsg.h"
#include "VZClerkFiles.h"
#include "VZHeadlessDataRecvWindow.h"
#include "VZHeadlessRecorder.h"

#include <QCoreApplication>
#include <QString>

#include <cstdarg>
#include <cstring>
#include <string_view>

const char* const CVZHeadlessMainWindow::kLostConnectionText =
    "连接超时，请检查您所在网络环境是否正常，请您重新登录！";
const char* const CVZHeadlessMainWindow::kSignedInElsewhereText = "您的账号在其他地方登录(1001)-";

namespace {

const char* const kWindow = "main";

// The texts of a tip's variable arguments, up to the end mark "end".
// id, name and, for an offered file, the address it is fetched from.
std::string describeTransfer(const TVZFileTransmiterRefer& transfer)
{
    std::string out = "transfer:" + std::to_string(transfer->id()) + " " + quoted(transfer->fileName());
    if (const auto* offer = dynamic_cast<const CVZClerkFileReceiver*>(transfer.get()))
        out += " " + quoted(offer->downloadAddress());
    return out;
}

std::string tipTexts(va_list args)
{
    std::string out;
    for (;;) {
        const char* text = va_arg(args, const char*);
        if (text != nullptr && std::strcmp(text, "end") == 0)
            break;
        if (!out.empty())
            out += ", ";
        out += quoted(text != nullptr ? text : "NULL");
    }
    return out;
}

// The fields a clerk sees of a visitor in the list, after its key.
void appendVisitorFields(std::string& out, const TVZVisitorRefer& visitor)
{
    using namespace std::string_view_literals;
    appendKey(out, visitor->key());
    out += ", name="sv;
    appendQuoted(out, visitor->name());
    out += ", site="sv;
    appendNumber(out, visitor->websiteId());
    out += ", state="sv;
    appendNumber(out, visitor->state());
    out += ", identity="sv;
    appendNumber(out, visitor->identity());
    out += ", mini="sv;
    appendNumber(out, visitor->checkedFlag());
    out += ", chat="sv;
    appendNumber(out, visitor->chatMark());
    out += ", member="sv;
    appendQuoted(out, visitor->memberName());
    out += ", tel="sv;
    appendQuoted(out, visitor->telephone());
}

// A colleague as the list shows it: key, name, state and group.
std::string clerkFields(const TVZClerkRefer& clerk)
{
    return describeKey(clerk->key()) + ", name=" + quoted(clerk->nickName()) +
           ", status=" + std::to_string(clerk->status()) + ", group=" + std::to_string(clerk->groupId());
}

} // namespace

CVZHeadlessMainWindow::CVZHeadlessMainWindow() : m_control(kWindow, this)
{
    m_control.setOnShow([this]() {
        if (IVZOnlineClerkMainDialogHandler* target = mainHandler())
            target->windowShown();
    });
}

CVZHeadlessMainWindow::~CVZHeadlessMainWindow() = default;

void CVZHeadlessMainWindow::record(const char* operation, std::string_view arguments)
{
    CVZHeadlessRecorder::instance().record(kWindow, operation, arguments);
}

IVZOnlineClerkMainDialogHandler* CVZHeadlessMainWindow::mainHandler() const
{
    return dynamic_cast<IVZOnlineClerkMainDialogHandler*>(handler());
}

TVZFileTransmiterRefer CVZHeadlessMainWindow::transfer(int id) const
{
    auto it = m_transfers.find(id);
    return it != m_transfers.end() ? it->second : TVZFileTransmiterRefer();
}

int CVZHeadlessMainWindow::clickClose()
{
    record("closeButton", std::string());
    IVZOnlineClerkMainDialogHandler* target = mainHandler();
    return target != nullptr ? target->hideIfIdle() : 1;
}

void CVZHeadlessMainWindow::setClerkHeadInfo(std::wstring headImagePath, int32_t state, std::string nickName)
{
    record("setClerkHeadInfo", quoted(QString::fromStdWString(headImagePath).toStdString()) + ", " +
                                   std::to_string(state) + ", " + quoted(nickName));
}

int CVZHeadlessMainWindow::showTipInfo(int32_t type, int32_t time, std::string format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string texts = tipTexts(args);
    va_end(args);
    record("showTipInfo", std::to_string(type) + ", " + std::to_string(time) + ", " + quoted(format) +
                              (texts.empty() ? "" : ", " + texts));
    return 0;
}

int CVZHeadlessMainWindow::showTipInfoCurrent(const SVZContactKey& key, int32_t time, std::string format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string texts = tipTexts(args);
    va_end(args);
    record("showTipInfoCurrent", describeKey(key) + ", " + std::to_string(time) + ", " + quoted(format) +
                                     (texts.empty() ? "" : ", " + texts));
    return 0;
}

int CVZHeadlessMainWindow::showLoginError(SVZLoginResult result)
{
    record("showLoginError", "step=" + std::to_string(result.step) + ", code=" +
                                 std::to_string(result.errorCode) + ", message=" + quoted(result.message));
    return 0;
}

bool CVZHeadlessMainWindow::isWindowActive()
{
    return m_control.isControlVisible() && !m_minimized;
}

int CVZHeadlessMainWindow::isWindowShown()
{
    return m_control.isControlVisible() && !m_minimized ? 1 : 0;
}

int CVZHeadlessMainWindow::showWindow()
{
    record("showWindow", std::string());
    m_minimized = false;
    m_control.showControl();
    return 0;
}

int CVZHeadlessMainWindow::reloadSendKeySetting()
{
    record("reloadSendKeySetting", std::string());
    return 1;
}

int CVZHeadlessMainWindow::onConnectionLost()
{
    record("onConnectionLost", std::string());
    record("messageBox", quoted(kLostConnectionText));
    return 0;
}

void CVZHeadlessMainWindow::onLoggedInElsewhere(std::string host)
{
    record("onLoggedInElsewhere", quoted(host));
    IVZOnlineClerkMainDialogHandler* target = mainHandler();
    const std::string name = target != nullptr ? target->signedInUserName() : std::string();
    if (target != nullptr)
        target->exitSignedInElsewhere();
    // This window is closed now; it is deleted from the event loop, after this call.
    record("messageBox", quoted(std::string(kSignedInElsewhereText) + name));
    QCoreApplication::quit();
}

int CVZHeadlessMainWindow::createDataRecvDialog(const wchar_t* title)
{
    const std::string name = title != nullptr ? QString::fromWCharArray(title).toStdString() : std::string();
    record("createDataRecvDialog", quoted(name));
    if (m_dataRecv)
        return 0; // made once; later calls do nothing
    m_dataRecv = std::make_unique<CVZHeadlessDataRecvWindow>([this](const char* bytes, int length) {
        IVZOnlineClerkMainDialogHandler* target = mainHandler();
        const int result = target != nullptr ? target->onBoundProcessData(bytes, length) : -1;
        record("boundProcessData", std::to_string(length) + ", " + std::to_string(result));
    });
    if (!m_dataRecv->create(name))
        record("dataRecvWindowFailed", quoted(name));
    return 0;
}

int CVZHeadlessMainWindow::clearWebsiteFilter()
{
    record("clearWebsiteFilter", std::string());
    return 0;
}

int CVZHeadlessMainWindow::addVisitor(TVZVisitorRefer visitor)
{
    CVZHeadlessRecorder::instance().recordWith(
        kWindow, "addVisitor", [&visitor](std::string& out) { appendVisitorFields(out, visitor); });
    // A key already stored is left alone.
    return m_visitors.insert(visitor->key()).second ? 0 : -1;
}

int CVZHeadlessMainWindow::deleteVisitor(TVZVisitorRefer visitor)
{
    record("deleteVisitor", describeKey(visitor->key()));
    return m_visitors.erase(visitor->key()) > 0 ? 0 : -1;
}

int CVZHeadlessMainWindow::updateVisitor(TVZVisitorRefer visitor)
{
    CVZHeadlessRecorder::instance().recordWith(
        kWindow, "updateVisitor", [&visitor](std::string& out) { appendVisitorFields(out, visitor); });
    const auto it = m_visitors.find(visitor->key());
    if (it == m_visitors.end())
        return -1;
    // An update to the offline state takes the visitor out of the store.
    if (visitor->state() == 0)
        m_visitors.erase(it);
    return 0;
}

int CVZHeadlessMainWindow::setVisitorAccessTrack(TVZVisitorRefer visitor,
                                                 const std::vector<SVZVisitorPageRecord>&)
{
    record("setVisitorAccessTrack", describeKey(visitor->key()));
    return 0;
}

int CVZHeadlessMainWindow::reservedVisitorValue(TVZVisitorRefer visitor, int32_t value)
{
    record("reservedVisitorValue", describeKey(visitor->key()) + ", " + std::to_string(value));
    return 0;
}

int CVZHeadlessMainWindow::addClerkGroup(TVZClerkGroupRefer group)
{
    record("addClerkGroup", "group:" + std::to_string(group->id()) + ", name=" + quoted(group->name()) +
                                ", site=" + std::to_string(group->websiteId()));
    return m_clerkGroups.insert(group->id()).second ? 0 : -1;
}

int CVZHeadlessMainWindow::deleteClerkGroup(TVZClerkGroupRefer group)
{
    record("deleteClerkGroup", "group:" + std::to_string(group->id()));
    return m_clerkGroups.erase(group->id()) > 0 ? 0 : 1;
}

int CVZHeadlessMainWindow::updateClerkGroup(TVZClerkGroupRefer group)
{
    record("updateClerkGroup", "group:" + std::to_string(group->id()));
    return m_clerkGroups.count(group->id()) > 0 ? 0 : -1;
}

int CVZHeadlessMainWindow::addClerk(TVZClerkRefer clerk)
{
    record("addClerk", clerkFields(clerk));
    return m_clerks.insert(clerk->key()).second ? 0 : -1;
}

int CVZHeadlessMainWindow::deleteClerk(TVZClerkRefer clerk)
{
    record("deleteClerk", describeKey(clerk->key()));
    return m_clerks.erase(clerk->key()) > 0 ? 0 : -1;
}

int CVZHeadlessMainWindow::updateClerk(TVZClerkRefer clerk)
{
    record("updateClerk", clerkFields(clerk));
    return m_clerks.count(clerk->key()) > 0 ? 0 : -1;
}

int CVZHeadlessMainWindow::updateClerkStatus(TVZClerkRefer clerk, int32_t previousStatus)
{
    record("updateClerkStatus", clerkFields(clerk) + ", previous=" + std::to_string(previousStatus));
    // An unchanged status changes nothing at all.
    if (clerk->status() == previousStatus)
        return -1;
    return m_clerks.count(clerk->key()) > 0 ? 0 : -1;
}

int CVZHeadlessMainWindow::addWebsite(TVZWebsiteRefer website)
{
    record("addWebsite", "site:" + std::to_string(website->id()) + ", name=" + quoted(website->name()));
    // The window answers -1 whatever it did.
    return -1;
}

int CVZHeadlessMainWindow::deleteWebsite(TVZWebsiteRefer website)
{
    record("deleteWebsite", "site:" + std::to_string(website->id()));
    return -1;
}

int CVZHeadlessMainWindow::updateWebsite(TVZWebsiteRefer website)
{
    record("updateWebsite", "site:" + std::to_string(website->id()));
    return -1;
}

int CVZHeadlessMainWindow::showChatRecord(TVZContactRefer sender, TVZChattingMsgRefer message)
{
    record("showChatRecord", describeKey(sender->key()) + ", " + quoted(message->text));
    return 0;
}

int CVZHeadlessMainWindow::addUnreadMsgVisitor(TVZVisitorRefer visitor, int32_t count)
{
    record("addUnreadMsgVisitor", describeKey(visitor->key()) + ", " + std::to_string(count));
    return 0;
}

int CVZHeadlessMainWindow::deleteUnreadMsgVisitor(TVZVisitorRefer visitor)
{
    record("deleteUnreadMsgVisitor", describeKey(visitor->key()));
    return 0;
}

int CVZHeadlessMainWindow::updateUnreadMsgVisitor(TVZVisitorRefer visitor, int32_t count)
{
    record("updateUnreadMsgVisitor", describeKey(visitor->key()) + ", " + std::to_string(count));
    return 0;
}

int CVZHeadlessMainWindow::addUnreadMsgClerk(TVZClerkRefer clerk, int32_t count)
{
    record("addUnreadMsgClerk", describeKey(clerk->key()) + ", " + std::to_string(count));
    return 0;
}

int CVZHeadlessMainWindow::deleteUnreadMsgClerk(TVZClerkRefer clerk)
{
    record("deleteUnreadMsgClerk", describeKey(clerk->key()));
    return 0;
}

int CVZHeadlessMainWindow::updateUnreadMsgClerk(TVZClerkRefer clerk, int32_t count)
{
    record("updateUnreadMsgClerk", describeKey(clerk->key()) + ", " + std::to_string(count));
    return 0;
}

void CVZHeadlessMainWindow::setVisitorCard(int32_t value, TVZVisitorRefer visitor)
{
    record("setVisitorCard", std::to_string(value) + ", " + describeKey(visitor->key()));
}

int CVZHeadlessMainWindow::onVisitCountChecked(TVZVisitorRefer visitor, TVZClerkRefer clerk)
{
    record("onVisitCountChecked", describeKey(visitor->key()) + ", " + describeKey(clerk->key()));
    return 0;
}

int CVZHeadlessMainWindow::onVisitorStateChecked(TVZVisitorRefer visitor, TVZClerkRefer clerk)
{
    CVZHeadlessRecorder::instance().recordWith(kWindow, "onVisitorStateChecked",
                                               [&visitor, &clerk](std::string& out) {
                                                   appendKey(out, visitor->key());
                                                   out += ", ";
                                                   appendKey(out, clerk->key());
                                               });
    return 0;
}

int CVZHeadlessMainWindow::openChat(TVZContactRefer contact, const std::list<TVZChattingMsgRefer>& queued)
{
    std::string texts;
    for (const TVZChattingMsgRefer& message : queued)
        texts += ", " + quoted(message->text);
    record("openChat", describeKey(contact->key()) + ", " + "n=" + std::to_string(queued.size()) + texts);
    return 0;
}

int CVZHeadlessMainWindow::disableChat(TVZContactRefer contact, int32_t value)
{
    record("disableChat", describeKey(contact->key()) + ", " + std::to_string(value));
    return 0;
}

int CVZHeadlessMainWindow::reservedQuery()
{
    record("reservedQuery", std::string());
    return 0;
}

int CVZHeadlessMainWindow::showChatNotice(int32_t kind, int32_t id, int32_t noticeType, std::string text,
                                          std::string extraText)
{
    record("showChatNotice", std::to_string(kind) + ", " + std::to_string(id) + ", " +
                                 std::to_string(noticeType) + ", " + quoted(text) + ", " + quoted(extraText));
    return 0;
}

void CVZHeadlessMainWindow::showConversationHandle(int32_t value)
{
    record("showConversationHandle", std::to_string(value));
    if (m_handlingHold) {
        // A copy: the hold may be replaced while the dialog is open.
        const std::function<void()> hold = m_handlingHold;
        hold();
        record("closeConversationHandle", std::to_string(value));
    }
    IVZOnlineClerkMainDialogHandler* core = mainHandler();
    if (!m_handling || core == nullptr)
        return;
    const SVZContactKey visitor = core->conversationBeingHandled();
    record("submitHandling", describeKey(visitor) + ", " + std::to_string(m_handling->chatTypeId) + ", " +
                                 std::to_string(m_handling->dealStatus) + ", " + quoted(m_handling->remark));
    core->saveChatDeal(visitor, m_handling->chatTypeId, m_handling->dealStatus, m_handling->remark);
}

void CVZHeadlessMainWindow::onPictureUploaded(int32_t status, std::string pictureUrl, std::string localPath,
                                              TVZContactRefer contact)
{
    record("onPictureUploaded", std::to_string(status) + ", " + quoted(pictureUrl) + ", " +
                                    quoted(localPath) + ", " + describeKey(contact->key()));
}

void CVZHeadlessMainWindow::refreshVisitorState(const SVZContactKey& key)
{
    record("refreshVisitorState", describeKey(key));
}

int CVZHeadlessMainWindow::onIntiveChatting(const SVZContactKey& key)
{
    record("onIntiveChatting", describeKey(key));
    if (IVZOnlineClerkMainDialogHandler* handler = mainHandler())
        handler->inviteVisitor(key);
    showWindow();
    return 0;
}

int CVZHeadlessMainWindow::onActiveChatting(const SVZContactKey& key)
{
    record("onActiveChatting", describeKey(key));
    if (IVZOnlineClerkMainDialogHandler* handler = mainHandler())
        handler->directChatVisitor(key);
    showWindow();
    return 0;
}

int CVZHeadlessMainWindow::setFileTransmitState(TVZFileTransmiterRefer transfer, int32_t state)
{
    record("setFileTransmitState",
           "transfer:" + std::to_string(transfer->id()) + ", " + std::to_string(state));
    return 0;
}

bool CVZHeadlessMainWindow::onFileTransmitFinished(TVZFileTransmiterRefer transfer, int32_t value)
{
    record("onFileTransmitFinished", "transfer:" + std::to_string(transfer->id()) + " " +
                                         quoted(transfer->path()) + ", " + std::to_string(value));
    return false;
}

int CVZHeadlessMainWindow::onFileSendDone(int32_t transferId)
{
    record("onFileSendDone", std::to_string(transferId));
    return 0;
}

int CVZHeadlessMainWindow::reservedChatValueA(int32_t a, int32_t b)
{
    record("reservedChatValueA", std::to_string(a) + ", " + std::to_string(b));
    return 0;
}

int CVZHeadlessMainWindow::reservedChatValueB(int32_t a, int32_t b)
{
    record("reservedChatValueB", std::to_string(a) + ", " + std::to_string(b));
    return 0;
}

int CVZHeadlessMainWindow::reservedChatValueC(int32_t a, int32_t b)
{
    record("reservedChatValueC", std::to_string(a) + ", " + std::to_string(b));
    return 0;
}

int CVZHeadlessMainWindow::onFileSendStart(const TVZContactRefer& contact, TVZFileTransmiterRefer transfer,
                                           std::string fileName)
{
    record("onFileSendStart",
           describeKey(contact->key()) + ", " + describeTransfer(transfer) + ", " + quoted(fileName));
    m_transfers[transfer->id()] = transfer;
    return 0;
}

int CVZHeadlessMainWindow::reservedPair(int32_t a, int32_t b)
{
    record("reservedPair", std::to_string(a) + ", " + std::to_string(b));
    return 0;
}

int CVZHeadlessMainWindow::reservedChatPair(int32_t a, int32_t b)
{
    record("reservedChatPair", std::to_string(a) + ", " + std::to_string(b));
    return 0;
}

int CVZHeadlessMainWindow::onFileHandlerEvent(const SVZContactKey& key, int32_t a, int32_t b, int32_t c)
{
    record("onFileHandlerEvent",
           describeKey(key) + ", " + std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c));
    return 0;
}

int CVZHeadlessMainWindow::reservedChatQuad(int32_t a, int32_t b, int32_t c, int32_t d)
{
    record("reservedChatQuad", std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) +
                                   ", " + std::to_string(d));
    return -1;
}

int CVZHeadlessMainWindow::onFileTransmitEvent(int32_t event, TVZFileTransmiterRefer)
{
    record("onFileTransmitEvent", std::to_string(event) + ", " + "-");
    return 0;
}

int CVZHeadlessMainWindow::showVisitorInputting(const SVZContactKey& key, std::string text)
{
    record("showVisitorInputting", describeKey(key) + ", " + quoted(text));
    return 0;
}

int CVZHeadlessMainWindow::switchChatVisitor(const TVZContactRefer& contact)
{
    record("switchChatVisitor", describeKey(contact->key()));
    // A contact of no kind is refused.
    return contact->key().kind == CVZContact::KindNone ? 1 : 0;
}

int CVZHeadlessMainWindow::flashWindow()
{
    record("flashWindow", std::string());
    return 0;
}

int CVZHeadlessMainWindow::reservedSettingFlag(int32_t value)
{
    record("reservedSettingFlag", std::to_string(value));
    return 0;
}

int CVZHeadlessMainWindow::onInviteReply(const SVZContactKey& key, std::string reply)
{
    record("onInviteReply", describeKey(key) + ", " + quoted(reply));
    return 0;
}

int CVZHeadlessMainWindow::onVisitorTalkingWithMe(const SVZContactKey& key)
{
    record("onVisitorTalkingWithMe", describeKey(key));
    return 0;
}

int CVZHeadlessMainWindow::updateVisitorInfo(const SVZContactKey& key)
{
    record("updateVisitorInfo", describeKey(key));
    return 1;
}

int CVZHeadlessMainWindow::addTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status)
{
    record("addTalkingVisitor", describeKey(visitor->key()) + ", " + std::to_string(status));
    return 0;
}

int CVZHeadlessMainWindow::updateTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status)
{
    record("updateTalkingVisitor", describeKey(visitor->key()) + ", " + std::to_string(status));
    return 0;
}

int CVZHeadlessMainWindow::deleteTalkingVisitorByKey(const SVZContactKey& key)
{
    record("deleteTalkingVisitorByKey", describeKey(key));
    return 0;
}

int CVZHeadlessMainWindow::deleteTalkingVisitor(TVZVisitorRefer visitor)
{
    record("deleteTalkingVisitor", describeKey(visitor->key()));
    return 0;
}

int CVZHeadlessMainWindow::onVisitorTransferred(const SVZContactKey& key)
{
    record("onVisitorTransferred", describeKey(key));
    return 0;
}

int CVZHeadlessMainWindow::refreshVisitorStateSpare(const SVZContactKey& key)
{
    record("refreshVisitorStateSpare", describeKey(key));
    return 0;
}

int CVZHeadlessMainWindow::appendHistoryMessage(SVZChatHistoryRecord history)
{
    record("appendHistoryMessage", "type=" + std::to_string(history.type));
    // Types 1 to 3 are shown.
    if (history.type == 0)
        return -1;
    return history.type < 0 || history.type > 3 ? -2 : 0;
}

int CVZHeadlessMainWindow::showLastChatTip(std::string clerkName)
{
    record("showLastChatTip", quoted(clerkName));
    return 0;
}

int CVZHeadlessMainWindow::onCloseVisitorSession(const SVZContactKey& key)
{
    record("onCloseVisitorSession", describeKey(key));
    return 0;
}

int CVZHeadlessMainWindow::onVisitorStateRefreshed(const SVZContactKey& key)
{
    record("onVisitorStateRefreshed", describeKey(key));
    return 0;
}

int CVZHeadlessMainWindow::refreshVisitorStateExtra(const SVZContactKey& key)
{
    record("refreshVisitorStateExtra", describeKey(key));
    return 0;
}

int CVZHeadlessMainWindow::onVisitorSessionClosed(const SVZContactKey& key)
{
    record("onVisitorSessionClosed", describeKey(key));
    return 0;
}

int CVZHeadlessMainWindow::onFileSent(std::string fileName)
{
    record("onFileSent", quoted(fileName));
    return 0;
}

int CVZHeadlessMainWindow::onFrequentSentencesLoaded(int32_t websiteId)
{
    record("onFrequentSentencesLoaded", std::to_string(websiteId));
    return 0;
}

int CVZHeadlessMainWindow::onPublicSentenceError(int32_t websiteId, int32_t errorCode)
{
    record("onPublicSentenceError", std::to_string(websiteId) + ", " + std::to_string(errorCode));
    return 0;
}

int CVZHeadlessMainWindow::closeChat(const SVZContactKey& key)
{
    record("closeChat", describeKey(key));
    return 0;
}

// The history comes back as plain lines, so that what the core appends to a
// chat is visible in the record of appendMessageHtml.
std::string CVZHeadlessMainWindow::formatHistoryMessage(SVZChatHistoryRecord history)
{
    record("formatHistoryMessage", "name=" + quoted(history.name) + ", time=" + std::to_string(history.time) +
                                       ", type=" + std::to_string(history.type) +
                                       ", content=" + quoted(history.content));
    return history.name + ": " + history.content + "\n";
}

std::string CVZHeadlessMainWindow::formatLastChatTip(std::string clerkName)
{
    record("formatLastChatTip", quoted(clerkName));
    return "[" + clerkName + "]\n";
}

int CVZHeadlessMainWindow::appendMessageHtml(const SVZContactKey& key, std::string html, int32_t flag)
{
    record("appendMessageHtml", describeKey(key) + ", " + quoted(html) + ", " + std::to_string(flag));
    return 0;
}

int CVZHeadlessMainWindow::clearAllData()
{
    record("clearAllData", std::string());
    m_visitors.clear();
    m_clerks.clear();
    m_clerkGroups.clear();
    return 0;
}

int CVZHeadlessMainWindow::onModifyVisitorCardFailed(const SVZContactKey& key, int32_t errorCode)
{
    record("onModifyVisitorCardFailed", describeKey(key) + ", " + std::to_string(errorCode));
    return 1;
}

void CVZHeadlessMainWindow::applyFontSetting()
{
    record("applyFontSetting", std::string());
}

int CVZHeadlessMainWindow::setAdvertInfo(const SVZAdvertInfo&)
{
    record("setAdvertInfo", "-");
    return 0;
}

int CVZHeadlessMainWindow::showNewsWindow(const SVZSpreadInfo&)
{
    record("showNewsWindow", "-");
    return 0;
}

void CVZHeadlessMainWindow::onFrequentSentenceError(int32_t operation, int32_t errorCode,
                                                    const std::string& message)
{
    record("onFrequentSentenceError",
           std::to_string(operation) + ", " + std::to_string(errorCode) + ", " + quoted(message));
}

void CVZHeadlessMainWindow::onFrequentSentenceAdded(int32_t groupId, int32_t sentenceId,
                                                    const std::string& title, const std::string& content)
{
    record("onFrequentSentenceAdded", std::to_string(groupId) + ", " + std::to_string(sentenceId) + ", " +
                                          quoted(title) + ", " + quoted(content));
}

void CVZHeadlessMainWindow::onFrequentSentenceModified(int32_t groupId, int32_t sentenceId,
                                                       const std::string& title, const std::string& content)
{
    record("onFrequentSentenceModified", std::to_string(groupId) + ", " + std::to_string(sentenceId) + ", " +
                                             quoted(title) + ", " + quoted(content));
}

void CVZHeadlessMainWindow::onFrequentSentenceDeleted(int32_t groupId, int32_t sentenceId)
{
    record("onFrequentSentenceDeleted", std::to_string(groupId) + ", " + std::to_string(sentenceId));
}

void CVZHeadlessMainWindow::onFrequentSentenceGroupAdded(int32_t groupId, const std::string& name)
{
    record("onFrequentSentenceGroupAdded", std::to_string(groupId) + ", " + quoted(name));
}

void CVZHeadlessMainWindow::onFrequentSentenceGroupModified(int32_t groupId, const std::string& name)
{
    record("onFrequentSentenceGroupModified", std::to_string(groupId) + ", " + quoted(name));
}

void CVZHeadlessMainWindow::onFrequentSentenceGroupDeleted(int32_t groupId)
{
    record("onFrequentSentenceGroupDeleted", std::to_string(groupId));
}

void CVZHeadlessMainWindow::askSynchronizeSentences()
{
    record("askSynchronizeSentences", std::string());
}

int CVZHeadlessMainWindow::reloadFrequentSentences()
{
    record("reloadFrequentSentences", std::string());
    return -1;
}

vzuibase::CVZDialogBase* createHeadlessMainWindow()
{
    return new CVZHeadlessMainWindow;
}
