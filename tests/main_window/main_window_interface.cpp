// The main window's side of the core's interface: every operation answers
// the value the core expects when the work area (or, inside it, the chat or
// frequent panel) is not there, and leaves the handles it was given with the
// reference counts they had; with the panels the operations reach them.
#include "VZChattingMsg.h"
#include "VZClerkTreeModel.h"
#include "VZFileTransmiter.h"
#include "VZOnlineClerkMainWindow.h"
#include "VZPlatformContent.h"
#include "VZServiceRequests.h"
#include "VZVisitorPageRecord.h"
#include "main_window_fakes.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace mwinterface {

// The handles every operation is given, and their counts before.
struct Handles
{
    TVZVisitorRefer visitor = vztest::makeVisitor(801, VisitorBrowsing, 7);
    TVZClerkRefer clerk = vztest::makeClerk(9001, 51, "华华");
    TVZClerkGroupRefer group = vztest::makeGroup(61, 7, "售前");
    TVZWebsiteRefer website = vztest::makeWebsite(7, "示例商城");
    TVZContactRefer contact = TVZContactRefer(visitor);
    TVZChattingMsgRefer message;
    TVZFileTransmiterRefer transfer;
    SVZContactKey key{CVZContact::KindVisitor, 801};

    std::vector<int> counts() const
    {
        return {visitor.refCount(), clerk.refCount(),   group.refCount(),
                website.refCount(), message.refCount(), transfer.refCount()};
    }
};

constexpr int kStoreDecides = 1000; // the column's value is the store's, not fixed

struct Op
{
    const char* name;
    int withoutWorkArea;
    int withoutPanels;
    std::function<int(CVZOnlineClerkMainDialogBase&, Handles&)> call;
};

using W = CVZOnlineClerkMainDialogBase;
using H = Handles;

const std::vector<Op>& operations()
{
    static const std::vector<Op> ops = {
        {"createDataRecvDialog", 0, 0, [](W& w, H&) { return w.createDataRecvDialog(L"数据接收"); }},
        {"clearWebsiteFilter", -1, 0, [](W& w, H&) { return w.clearWebsiteFilter(); }},
        {"setClerkHeadInfo", 0, 0,
         [](W& w, H&) {
             w.setClerkHeadInfo(L"", 1, "小演");
             return 0;
         }},
        {"addVisitor", -1, kStoreDecides, [](W& w, H& h) { return w.addVisitor(h.visitor); }},
        {"deleteVisitor", -1, kStoreDecides, [](W& w, H& h) { return w.deleteVisitor(h.visitor); }},
        {"updateVisitor", 1, kStoreDecides, [](W& w, H& h) { return w.updateVisitor(h.visitor); }},
        {"setVisitorAccessTrack", -1, -1,
         [](W& w, H& h) {
             return w.setVisitorAccessTrack(h.visitor, std::vector<SVZVisitorPageRecord>(2));
         }},
        {"reservedVisitorValue", 0, 0, [](W& w, H& h) { return w.reservedVisitorValue(h.visitor, 3); }},
        {"addClerkGroup", -1, kStoreDecides, [](W& w, H& h) { return w.addClerkGroup(h.group); }},
        {"deleteClerkGroup", -1, kStoreDecides, [](W& w, H& h) { return w.deleteClerkGroup(h.group); }},
        {"updateClerkGroup", 0, kStoreDecides, [](W& w, H& h) { return w.updateClerkGroup(h.group); }},
        {"addClerk", -1, kStoreDecides, [](W& w, H& h) { return w.addClerk(h.clerk); }},
        {"deleteClerk", -1, kStoreDecides, [](W& w, H& h) { return w.deleteClerk(h.clerk); }},
        {"updateClerk", -1, kStoreDecides, [](W& w, H& h) { return w.updateClerk(h.clerk); }},
        {"updateClerkStatus", -1, kStoreDecides, [](W& w, H& h) { return w.updateClerkStatus(h.clerk, 2); }},
        {"addWebsite", -1, -1, [](W& w, H& h) { return w.addWebsite(h.website); }},
        {"deleteWebsite", -1, -1, [](W& w, H& h) { return w.deleteWebsite(h.website); }},
        {"updateWebsite", -1, -1, [](W& w, H& h) { return w.updateWebsite(h.website); }},
        {"showChatRecord", -1, -1, [](W& w, H& h) { return w.showChatRecord(h.contact, h.message); }},
        {"addUnreadMsgVisitor", -1, -1, [](W& w, H& h) { return w.addUnreadMsgVisitor(h.visitor, 2); }},
        {"deleteUnreadMsgVisitor", -1, -1, [](W& w, H& h) { return w.deleteUnreadMsgVisitor(h.visitor); }},
        {"updateUnreadMsgVisitor", -1, -1, [](W& w, H& h) { return w.updateUnreadMsgVisitor(h.visitor, 1); }},
        {"addUnreadMsgClerk", 0, 0, [](W& w, H& h) { return w.addUnreadMsgClerk(h.clerk, 2); }},
        {"deleteUnreadMsgClerk", 0, 0, [](W& w, H& h) { return w.deleteUnreadMsgClerk(h.clerk); }},
        {"updateUnreadMsgClerk", 0, 0, [](W& w, H& h) { return w.updateUnreadMsgClerk(h.clerk, 1); }},
        {"setVisitorCard", 0, 0,
         [](W& w, H& h) {
             w.setVisitorCard(1, h.visitor);
             return 0;
         }},
        {"onVisitCountChecked", 0, 0, [](W& w, H& h) { return w.onVisitCountChecked(h.visitor, h.clerk); }},
        {"onVisitorStateChecked", 0, 0, [](W& w, H& h) { return w.onVisitorStateChecked(h.visitor, h.clerk); }},
        {"openChat", -1, -1, [](W& w, H& h) { return w.openChat(h.contact, {h.message}); }},
        {"disableChat", -1, -1, [](W& w, H& h) { return w.disableChat(h.contact, 1); }},
        {"reservedQuery", 0, 0, [](W& w, H&) { return w.reservedQuery(); }},
        {"showChatNotice", -1, -1, [](W& w, H&) { return w.showChatNotice(1, 801, 2, "通知", ""); }},
        {"showTipInfo", -1, -1, [](W& w, H&) { return w.showTipInfo(0, 0, "@@", "a", "end"); }},
        {"showConversationHandle", 0, 0,
         [](W& w, H&) {
             w.showConversationHandle(1);
             return 0;
         }},
        {"onPictureUploaded", 0, 0,
         [](W& w, H& h) {
             w.onPictureUploaded(0, "http://x/p.png", "/tmp/p.png", h.contact);
             return 0;
         }},
        {"refreshVisitorState", 0, 0,
         [](W& w, H& h) {
             w.refreshVisitorState(h.key);
             return 0;
         }},
        {"setFileTransmitState", 1, 1, [](W& w, H& h) { return w.setFileTransmitState(h.transfer, 3); }},
        {"onFileTransmitFinished", 0, 0,
         [](W& w, H& h) { return w.onFileTransmitFinished(h.transfer, 1) ? 1 : 0; }},
        {"onFileSendDone", 0, 0, [](W& w, H&) { return w.onFileSendDone(4); }},
        {"reservedChatValueA", 1, 0, [](W& w, H&) { return w.reservedChatValueA(1, 2); }},
        {"reservedChatValueB", 1, 0, [](W& w, H&) { return w.reservedChatValueB(1, 2); }},
        {"reservedChatValueC", 1, 0, [](W& w, H&) { return w.reservedChatValueC(1, 2); }},
        {"onFileSendStart", 1, 1, [](W& w, H& h) { return w.onFileSendStart(h.contact, h.transfer, ""); }},
        {"reservedPair", 0, 0, [](W& w, H&) { return w.reservedPair(1, 2); }},
        {"reservedChatPair", 1, 0, [](W& w, H&) { return w.reservedChatPair(1, 2); }},
        {"onFileHandlerEvent", 0, 0, [](W& w, H& h) { return w.onFileHandlerEvent(h.key, 1, 2, 3); }},
        {"reservedChatQuad", 1, -1, [](W& w, H&) { return w.reservedChatQuad(1, 2, 3, 4); }},
        {"onFileTransmitEvent", 1, 1, [](W& w, H& h) { return w.onFileTransmitEvent(2, h.transfer); }},
        {"showVisitorInputting", 1, 1, [](W& w, H& h) { return w.showVisitorInputting(h.key, "你好"); }},
        {"switchChatVisitor", 1, 0, [](W& w, H& h) { return w.switchChatVisitor(h.contact); }},
        {"flashWindow", 0, 0, [](W& w, H&) { return w.flashWindow(); }},
        {"reservedSettingFlag", 0, 0, [](W& w, H&) { return w.reservedSettingFlag(1); }},
        {"reloadSendKeySetting", 1, 1, [](W& w, H&) { return w.reloadSendKeySetting(); }},
        {"onInviteReply", 1, 1, [](W& w, H& h) { return w.onInviteReply(h.key, "不用了"); }},
        {"onVisitorTalkingWithMe", 1, 1, [](W& w, H& h) { return w.onVisitorTalkingWithMe(h.key); }},
        {"updateVisitorInfo", 1, 1, [](W& w, H& h) { return w.updateVisitorInfo(h.key); }},
        {"addTalkingVisitor", 1, kStoreDecides, [](W& w, H& h) { return w.addTalkingVisitor(h.visitor, 1); }},
        {"updateTalkingVisitor", 1, kStoreDecides,
         [](W& w, H& h) { return w.updateTalkingVisitor(h.visitor, 2); }},
        {"deleteTalkingVisitorByKey", 1, kStoreDecides, [](W& w, H& h) { return w.deleteTalkingVisitorByKey(h.key); }},
        {"deleteTalkingVisitor", 1, kStoreDecides, [](W& w, H& h) { return w.deleteTalkingVisitor(h.visitor); }},
        {"onVisitorTransferred", 1, 1, [](W& w, H& h) { return w.onVisitorTransferred(h.key); }},
        {"refreshVisitorStateSpare", 1, 1, [](W& w, H& h) { return w.refreshVisitorStateSpare(h.key); }},
        {"appendHistoryMessage", 1, 1,
         [](W& w, H&) {
             SVZChatHistoryRecord record;
             record.type = 1;
             return w.appendHistoryMessage(record);
         }},
        {"showLastChatTip", 1, 1, [](W& w, H&) { return w.showLastChatTip("华华"); }},
        {"onCloseVisitorSession", 1, 1, [](W& w, H& h) { return w.onCloseVisitorSession(h.key); }},
        {"onVisitorStateRefreshed", 1, 1, [](W& w, H& h) { return w.onVisitorStateRefreshed(h.key); }},
        {"refreshVisitorStateExtra", 1, 1, [](W& w, H& h) { return w.refreshVisitorStateExtra(h.key); }},
        {"onVisitorSessionClosed", 1, 1, [](W& w, H& h) { return w.onVisitorSessionClosed(h.key); }},
        {"onFileSent", 1, 1, [](W& w, H&) { return w.onFileSent("报价.pdf"); }},
        {"onFrequentSentencesLoaded", 1, 1, [](W& w, H&) { return w.onFrequentSentencesLoaded(7); }},
        {"onPublicSentenceError", 1, 1, [](W& w, H&) { return w.onPublicSentenceError(7, 500); }},
        {"closeChat", 1, 0, [](W& w, H& h) { return w.closeChat(h.key); }},
        {"showTipInfoCurrent", 1, 1, [](W& w, H& h) { return w.showTipInfoCurrent(h.key, 0, "@@", "a", "end"); }},
        {"formatHistoryMessage", 0, 0,
         [](W& w, H&) { return w.formatHistoryMessage(SVZChatHistoryRecord()).empty() ? 0 : 1; }},
        {"formatLastChatTip", 0, 0, [](W& w, H&) { return w.formatLastChatTip("华华").empty() ? 0 : 1; }},
        {"appendMessageHtml", 1, 1, [](W& w, H& h) { return w.appendMessageHtml(h.key, "<p>x</p>", 0); }},
        {"onModifyVisitorCardFailed", 1, 1, [](W& w, H& h) { return w.onModifyVisitorCardFailed(h.key, 5); }},
        {"applyFontSetting", 0, 0,
         [](W& w, H&) {
             w.applyFontSetting();
             return 0;
         }},
        {"setAdvertInfo", 1, 1, [](W& w, H&) { return w.setAdvertInfo(SVZAdvertInfo()); }},
        {"showNewsWindow", -1, kStoreDecides, [](W& w, H&) { return w.showNewsWindow(SVZSpreadInfo()); }},
        {"frequent sentence notices", 0, 0,
         [](W& w, H&) {
             w.onFrequentSentenceError(1, 2, "失败");
             w.onFrequentSentenceAdded(1, 2, "t", "c");
             w.onFrequentSentenceModified(1, 2, "t", "c");
             w.onFrequentSentenceDeleted(1, 2);
             w.onFrequentSentenceGroupAdded(1, "g");
             w.onFrequentSentenceGroupModified(1, "g");
             w.onFrequentSentenceGroupDeleted(1);
             w.askSynchronizeSentences();
             return 0;
         }},
        {"reloadFrequentSentences", -1, -1, [](W& w, H&) { return w.reloadFrequentSentences(); }},
        // The store's answers with the work area: its clear-all is last.
        {"clearAllData", 1, 0, [](W& w, H&) { return w.clearAllData(); }},
    };
    return ops;
}

class MainWindowInterface : public vztest::StoreTest
{
protected:
    void SetUp() override
    {
        vztest::StoreTest::SetUp();
        window = std::make_unique<CVZOnlineClerkMainWindow>();
        window->setHandler(new vztest::RecordingMainHandler(log));
    }
    void TearDown() override
    {
        window.reset();
        // The conversation panel made the process-wide colleague model.
        CVZClerkTreeModel::releaseInstance();
        vztest::StoreTest::TearDown();
    }

    void runTable(bool withWorkArea)
    {
        Handles handles;
        const std::vector<int> before = handles.counts();
        for (const Op& op : operations()) {
            SCOPED_TRACE(op.name);
            const int expected = withWorkArea ? op.withoutPanels : op.withoutWorkArea;
            const int result = op.call(*window, handles);
            if (expected != kStoreDecides) {
                EXPECT_EQ(result, expected);
            }
            // The store and the lists keep what they were given.
            if (!withWorkArea) {
                EXPECT_EQ(handles.counts(), before) << "a handle kept or lost a reference";
            }
        }
        window.reset();
        store->clear();
        EXPECT_EQ(handles.counts(), before) << "a reference outlived the window";
    }

    vztest::HandlerLog log;
    std::unique_ptr<CVZOnlineClerkMainWindow> window;
};

TEST_F(MainWindowInterface, WithoutTheWorkAreaEveryOperationAnswersItsValueAndKeepsNoHandle)
{
    delete window->workArea();
    ASSERT_EQ(window->workArea(), nullptr);
    runTable(false);
    EXPECT_EQ(store->visitorCount(), 0) << "nothing reached the store";
}

TEST_F(MainWindowInterface, WithoutChatAndFrequentPanelsTheirOperationsAnswerTheirValues)
{
    ASSERT_NE(window->workArea(), nullptr);
    ASSERT_EQ(window->workArea()->chatPanel(), nullptr);
    ASSERT_EQ(window->workArea()->frequentPanel(), nullptr);
    runTable(true);
}

TEST_F(MainWindowInterface, WithThePanelsTheirOperationsReachThemAndKeepNoHandle)
{
    window.reset();
    vztest::RecordingPanelsScope panels;
    window = std::make_unique<CVZOnlineClerkMainWindow>();
    window->setHandler(new vztest::RecordingMainHandler(log));
    ASSERT_NE(panels.chat, nullptr);
    Handles handles;
    const std::vector<int> before = handles.counts();
    for (const Op& op : operations()) {
        SCOPED_TRACE(op.name);
        op.call(*window, handles);
    }
    const auto has = [&](const std::string& call) {
        return std::find(panels.chat->calls.begin(), panels.chat->calls.end(), call) !=
               panels.chat->calls.end();
    };
    for (const char* call : {"showChatRecord",
                             "openChat 801",
                             "disableChat",
                             "showChatNotice",
                             "showTipInfo 0 @@",
                             "setFileTransmitState",
                             "onFileSendStart",
                             "onFileTransmitEvent",
                             "showVisitorInputting",
                             "switchChatVisitor 801",
                             "reloadSendKeySetting",
                             "onInviteReply",
                             "closeChat 801",
                             "showTipInfoCurrent 801",
                             "appendHistoryMessage",
                             "showLastChatTip",
                             "onFileSent",
                             "appendMessageHtml",
                             "onModifyVisitorCardFailed",
                             "applyFontSetting",
                             "setAdvertInfo",
                             "formatHistoryMessage",
                             "formatLastChatTip",
                             "showConversationHandle",
                             "onPictureUploaded",
                             "setVisitorCard",
                             "onFileTransmitFinished"})
        EXPECT_TRUE(has(call)) << call;
    // The state notices of the core all end in the chat's state refresh.
    EXPECT_EQ(std::count(panels.chat->calls.begin(), panels.chat->calls.end(), "refreshVisitorState 801"), 8);
    EXPECT_EQ(panels.frequent->calls.back(), "reloadFrequentSentences");
    window.reset();
    store->clear();
    EXPECT_EQ(handles.counts(), before) << "a reference outlived the window";
}

// The chat answers its own results; the window passes them on, and the
// history check answers before the chat sees a record it must not show.
TEST_F(MainWindowInterface, ChatResultsComeBackAndRefusedHistoryRecordsStayOut)
{
    window.reset();
    vztest::RecordingPanelsScope panels;
    window = std::make_unique<CVZOnlineClerkMainWindow>();
    panels.chat->result = 42;
    Handles h;
    EXPECT_EQ(window->showChatRecord(h.contact, h.message), 42);
    EXPECT_EQ(window->onInviteReply(h.key, ""), 42);
    EXPECT_EQ(window->updateVisitorInfo(h.key), 1) << "always 1";
    EXPECT_EQ(window->reloadSendKeySetting(), 1) << "always 1";
    EXPECT_EQ(window->onModifyVisitorCardFailed(h.key, 3), 1) << "always 1";

    struct Case
    {
        int type;
        int result;
    };
    for (const Case c : {Case{0, -1}, Case{1, 42}, Case{3, 42}, Case{4, -2}, Case{-5, -2}, Case{-1, -2}}) {
        SCOPED_TRACE(c.type);
        panels.chat->calls.clear();
        SVZChatHistoryRecord record;
        record.type = c.type;
        EXPECT_EQ(window->appendHistoryMessage(record), c.result);
        EXPECT_EQ(panels.chat->calls.size(), c.result == 42 ? 1u : 0u);
    }
}

TEST_F(MainWindowInterface, TipTextsEndAtEndAndANullReadsNull)
{
    window.reset();
    vztest::RecordingPanelsScope panels;
    window = std::make_unique<CVZOnlineClerkMainWindow>();
    const char* none = nullptr;
    panels.chat->calls.clear();
    EXPECT_EQ(window->showTipInfo(0, 0, "@@ @@", "a", none, "end", "never"), 7);
    EXPECT_EQ(window->showTipInfo(2, 0, "@@ stays", "end"), 7);
    EXPECT_EQ(window->showTipInfoCurrent(SVZContactKey(1, 5), 0, "@@", "访客", "end"), 7);
    ASSERT_EQ(panels.chat->tipTexts.size(), 3u);
    EXPECT_EQ(panels.chat->tipTexts[0], (QStringList{"a", "NULL"}));
    EXPECT_TRUE(panels.chat->tipTexts[1].isEmpty());
    EXPECT_EQ(panels.chat->tipTexts[2], QStringList{"访客"});
    EXPECT_EQ(panels.chat->calls.at(1), "showTipInfo 2 @@ stays") << "the format is passed as it came";
}

} // namespace mwinterface
