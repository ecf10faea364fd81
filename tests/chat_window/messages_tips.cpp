// Tips, notices and the numbering of the log's entries: tip lines fill their
// markers with the arguments as text, notices carry the icon of their type,
// entries of a visitor who is not shown go into that visitor's cached log,
// and the refused invitation and the failed visitor-card change.
#include "messages_fixture.h"

#include "VZAppFolders.h"
#include "VZButton.h"
#include "VZChattingMsg.h"
#include "VZScriptText.h"
#include "VZSkinnedMessageBox.h"
#include "VZUIUtility.h"

#include <functional>

namespace {

using namespace messagestest;

constexpr int kTipsShownId = 41;
constexpr int kTipsOtherId = 42;

class MessagesTips : public MessagesLogTest
{
protected:
    void SetUp() override
    {
        MessagesLogTest::SetUp();
        if (HasFatalFailure())
            return;
        openTwoConversations(kTipsShownId, "Tom", kTipsOtherId, "Ann");
    }

    QString serverTimeText() const { return formatTime(handler->serverNow, false); }
};

TEST_F(MessagesTips, TipMarkersTakeTheArgumentsInTurnAsText)
{
    struct Case
    {
        const char* what;
        QString format;
        QStringList args;
        QString text;
    };
    const Case cases[] = {
        {"two markers, two arguments",
         "客服@@将该访客@@转交给您。",
         {"Li", "Tom"},
         "客服<span class=\"F1\">Li</span>将该访客<span class=\"F1\">Tom</span>转交给您。"},
        {"a surplus marker stays", "a@@b@@c", {"X"}, "a<span class=\"F1\">X</span>b@@c"},
        {"a surplus argument is dropped", "a@@b", {"X", "Y"}, "a<span class=\"F1\">X</span>b"},
        {"an argument holding the marker takes nothing of the next",
         "a@@b@@c",
         {"x@@y", "Z"},
         "a<span class=\"F1\">x@@y</span>b<span class=\"F1\">Z</span>c"},
        {"markup in format and arguments is text",
         "<b>@@</b>",
         {"<i>%1</i>"},
         "&lt;b&gt;<span class=\"F1\">&lt;i&gt;%1&lt;/i&gt;</span>&lt;/b&gt;"},
        {"an argument's override reverses nothing",
         "@@已接收",
         {QString::fromUtf16(u"\u202Efdp.exe")},
         "<span class=\"F1\">fdp.exe</span>已接收"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(panel->showTipInfo(0, 0, c.format, c.args), 0);
        const SLogEntry entry = lastEntry();
        EXPECT_EQ(entry.markup, "<div class=\"TipInfo\"><span class=\"TipInfoTime\">" + serverTimeText() +
                                    "</span>" + c.text + "</div>");
    }
}

TEST_F(MessagesTips, TipTimeIsTheServersWithoutDateOrTheGivenTimeRelativeToIt)
{
    const int now = handler->serverNow;
    struct Case
    {
        const char* what;
        int time;
        QString shown;
    };
    const Case cases[] = {
        {"no time: the server's, without date", 0, formatTime(now, false)},
        {"the same day: without date", now - 60, formatTime(now - 60, false)},
        {"another day: with date", now - 3 * 86400, formatTime(now - 3 * 86400, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel->showTipInfo(0, c.time, QStringLiteral("tip"), {});
        EXPECT_EQ(lastEntry().markup,
                  "<div class=\"TipInfo\"><span class=\"TipInfoTime\">" + c.shown + "</span>tip</div>");
    }
}

TEST_F(MessagesTips, NoticesShowTheIconOfTheirTypeAndTheirTextAsText)
{
    struct Case
    {
        int type;
        const char* icon;
    };
    const Case cases[] = {
        {1, "Tip_Succeed.png"}, {2, "Tip_False.png"}, {3, "Tip_Remind.png"}, {4, "Tip_Notice.png"}};
    const QString text = QStringLiteral("<img src=x onerror=vzSentinel.trip()> 'a' \"b\" \\ %1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(panel->showTipInfo(c.type, 0, text, {QStringLiteral("unused")}), 0);
        const SLogEntry entry = lastEntry();
        EXPECT_EQ(entry.text, text);
        EXPECT_TRUE(entry.markup.startsWith("<div class=\"FriendTip\"><table><tbody><tr><td align=\"left\" "
                                            "valign=\"top\"><img src=\"" +
                                            QUrl::fromLocalFile(uiSkinFolder() + c.icon).toString() + "\">"))
            << entry.markup.toStdString();
    }
    const size_t before = entries().size();
    EXPECT_EQ(panel->showTipInfo(7, 0, text, {}), 1);
    EXPECT_EQ(entries().size(), before) << "an unknown notice type shows nothing";
    ASSERT_TRUE(settle());
    EXPECT_EQ(sentinel.trips, 0);
}

TEST_F(MessagesTips, EntriesAreNumberedAsEachOperationUsesTheCounter)
{
    SVZChatHistoryRecord history;
    history.name = "Tom";
    history.content = "<m t=\"old\" />";
    history.time = handler->serverNow - 3600;
    history.type = 1;
    CVZChattingMsg message;
    message.text = "<m t=\"new\" />";
    message.time = handler->serverNow;
    const int start = panel->messageCounter();

    struct Step
    {
        const char* what;
        std::function<int()> run;
        int id;      // of the entry shown, relative to the counter at the start
        int counter; // afterwards, relative likewise
    };
    const Step steps[] = {
        {"a history line: the next number", [&] { return panel->appendHistoryMessage(history); }, 1, 1},
        {"a tip line: the same number", [&] { return panel->showTipInfo(0, 0, "tip", {}); }, 1, 1},
        {"another tip line: the same again", [&] { return panel->showTipInfo(0, 0, "tip", {}); }, 1, 1},
        {"the last conversation: the next", [&] { return panel->showLastChatTip("Li"); }, 2, 2},
        {"HTML shown now: the next", [&] { return panel->appendMessageHtml(shown->key(), "<p>x</p>", 1); }, 3,
         3},
        {"a chat record: the current, then counted",
         [&] { return panel->showChatRecord(TVZContactRefer(shown), TVZChattingMsgRefer(message)); }, 3, 4},
        {"a notice: the current", [&] { return panel->showFriendTip(2, "no", 0); }, 4, 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.run(), 0);
        EXPECT_EQ(lastEntry().id, QString::number(start + s.id));
        EXPECT_EQ(lastEntry().className, "Message");
        EXPECT_EQ(panel->messageCounter(), start + s.counter);
    }

    const size_t before = entries().size();
    history.type = 0;
    EXPECT_EQ(panel->appendHistoryMessage(history), -1);
    history.type = 4;
    EXPECT_EQ(panel->appendHistoryMessage(history), -2);
    EXPECT_EQ(entries().size(), before);
    EXPECT_EQ(panel->messageCounter(), start + 4);
}

TEST_F(MessagesTips, ChatRecordMakesItsSenderTheCurrentContact)
{
    CVZChattingMsg message;
    message.text = "<m t=\"fromAnn\" />";
    message.time = handler->serverNow;
    EXPECT_EQ(panel->showChatRecord(TVZContactRefer(other), TVZChattingMsgRefer(message)), 0);
    EXPECT_EQ(panel->currentContact()->key(), other->key());
    EXPECT_TRUE(lastEntry().text.endsWith("fromAnn")) << lastEntry().markup.toStdString();
}

TEST_F(MessagesTips, EntriesForAVisitorNotShownGoIntoItsCachedLogOnly)
{
    const size_t before = entries().size();
    EXPECT_EQ(
        panel->showTipInfoCurrent(other->key(), 0, QStringLiteral("客服@@转交"), {QStringLiteral("Li")}), 0);
    EXPECT_EQ(panel->appendMessageHtml(other->key(), QStringLiteral("<div class=\"content\">kept</div>"), 0),
              0);
    EXPECT_EQ(entries().size(), before);
    const QString cached = panel->cachedVisitorLog(other->key());
    EXPECT_TRUE(cached.contains("<div class=\"TipInfo\"><span class=\"TipInfoTime\">" + serverTimeText() +
                                "</span>客服<span class=\"F1\">Li</span>转交</div>"))
        << cached.toStdString();
    EXPECT_TRUE(cached.contains("<div class=\"content\">kept</div>"));

    panel->switchChatVisitor(other->key());
    ASSERT_TRUE(logReady());
    const std::vector<SLogEntry> shownNow = entries();
    ASSERT_EQ(shownNow.size(), 2U);
    EXPECT_EQ(shownNow[0].text, serverTimeText() + "客服Li转交");
    EXPECT_EQ(shownNow[1].text, "kept");
}

TEST_F(MessagesTips, EntriesForTheShownVisitorAreShownAndOutliveASwitch)
{
    // The cache entry of the shown visitor is replaced by its page when the
    // clerk leaves it: a line put there would be lost.
    EXPECT_EQ(panel->showTipInfoCurrent(shown->key(), 0, QStringLiteral("tip for Tom"), {}), 0);
    EXPECT_EQ(panel->appendMessageHtml(shown->key(), QStringLiteral("<div class=\"content\">line</div>"), 0),
              0);
    ASSERT_EQ(entries().size(), 2U);

    panel->switchChatVisitor(other->key());
    ASSERT_TRUE(logReady());
    panel->switchChatVisitor(shown->key());
    ASSERT_TRUE(logReady());
    const std::vector<SLogEntry> back = entries();
    ASSERT_EQ(back.size(), 2U);
    EXPECT_EQ(back[0].text, serverTimeText() + "tip for Tom");
    EXPECT_EQ(back[1].text, "line");
}

TEST_F(MessagesTips, RefusedInvitationIsAFailureNoticeForTheShownVisitorOnly)
{
    const size_t before = entries().size();
    EXPECT_EQ(panel->onInviteReply(other->key(), QStringLiteral("no")), 1);
    EXPECT_EQ(entries().size(), before);

    EXPECT_EQ(panel->onInviteReply(shown->key(), QString()), 0);
    EXPECT_EQ(lastEntry().text, "对方拒绝了您的会话邀请!");
    EXPECT_TRUE(lastEntry().markup.contains("Tip_False.png"));

    const QString reply = QStringLiteral("</td><script>vzSentinel.trip()</script> busy");
    EXPECT_EQ(panel->onInviteReply(shown->key(), reply), 0);
    EXPECT_EQ(lastEntry().text, reply);
    ASSERT_TRUE(settle());
    EXPECT_EQ(sentinel.trips, 0);
}

TEST_F(MessagesTips, FailedVisitorCardChangeIsToldInABoxWithOkAlone)
{
    bool okShown = false;
    bool cancelShown = true;
    boxes.answer([&](QDialog& dialog) {
        auto* box = qobject_cast<CVZMessageBox*>(&dialog);
        if (box != nullptr) {
            okShown = box->okButton()->isVisibleTo(box);
            cancelShown = box->cancelButton()->isVisibleTo(box);
        }
        return 1;
    });
    EXPECT_EQ(panel->onModifyVisitorCardFailed(shown->key(), 7), 0);
    ASSERT_EQ(boxes.records.size(), 1U);
    EXPECT_EQ(boxes.records[0].className, "CVZMessageBox");
    const QString texts = boxes.records[0].texts.join("|");
    EXPECT_TRUE(texts.contains("提示")) << texts.toStdString();
    EXPECT_TRUE(boxes.records[0].texts.last().contains("修改访客名片失败(7)。")) << texts.toStdString();
    EXPECT_TRUE(okShown);
    EXPECT_FALSE(cancelShown);
}

} // namespace

namespace {

class MessagesIconLoads : public MessagesTips
{
protected:
    void SetUp() override
    {
        setProgramFolderOverride(KWZKF_ARTWORK_DIR "/program");
        MessagesTips::SetUp();
    }
    void TearDown() override
    {
        MessagesTips::TearDown();
        setProgramFolderOverride(std::string());
    }
    int lastIconWidth() const
    {
        return frame()
            ->evaluateJavaScript(
                QStringLiteral("(function(){var i=document.querySelectorAll('#contentbox img');"
                               "return i.length?i[i.length-1].naturalWidth:-1})()"))
            .toInt();
    }
};

TEST_F(MessagesIconLoads, NoticeIconsLoadFromTheProgramsSkinFolderAlsoInAPageBroughtBack)
{
    panel->showFriendTip(1, QStringLiteral("done"), 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(lastIconWidth(), 16);

    panel->switchChatVisitor(other->key());
    ASSERT_TRUE(logReady());
    panel->switchChatVisitor(shown->key());
    ASSERT_TRUE(logReady());
    ASSERT_TRUE(settle());
    EXPECT_EQ(lastIconWidth(), 16);
}

} // namespace
