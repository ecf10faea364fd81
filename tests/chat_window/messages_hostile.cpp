// Hostile texts through every kind of line the panel builds: a visitor's name
// and chat line, a history line's sender, a tip's arguments, a notice, the
// last conversation's clerk, a line that is not chat-message XML. Each is
// shown, kept for a visitor who is not shown, brought back by switching and
// shown again; no script runs from them and nothing reaches the page's
// script object or the shell.
#include "messages_fixture.h"

#include "VZChattingMsg.h"
#include "VZUserConfig.h"
#include "vztest_hostile_visitors.h"

#include <QSignalSpy>

namespace {

using namespace messagestest;

constexpr int kHostileShownId = 61;
constexpr int kHostileOtherId = 62;

// Texts aimed at the page's script and markup in particular; each must show
// as written.
const std::vector<vztest::SHostileText>& messagesHostileScriptTexts()
{
    static const std::vector<vztest::SHostileText> texts = {
        {"a script string's end", "');vzSentinel.trip();//"},
        {"an escaped string end", "\\');vzSentinel.trip();//"},
        {"a double-quoted end", "\");vzSentinel.trip();//"},
        {"a closing script tag", "</script><script>vzSentinel.trip()</script>"},
        {"an image handler", "<img src=x onerror=vzSentinel.trip()>"},
        {"a bridge call", "<a onclick=\"objectPreview.openCurrentFile('/etc/passwd')\">x</a>"},
        {"a marker and placeholders", "@@ %1 %2 100%%"},
        {"one backslash and the line separators", "C:\\temp one\u2028two\u2029three"},
    };
    return texts;
}

// Those and the visitor texts every view is tried with.
std::vector<vztest::SHostileText> messagesHostileLineTexts()
{
    std::vector<vztest::SHostileText> all = messagesHostileScriptTexts();
    for (const vztest::SHostileText& t : vztest::hostileTexts())
        all.push_back(t);
    return all;
}

class MessagesHostile : public MessagesLogTest
{
protected:
    void SetUp() override
    {
        MessagesLogTest::SetUp();
        if (HasFatalFailure())
            return;
        openTwoConversations(kHostileShownId, "shown", kHostileOtherId, "other");
    }

    // Every kind of line with text in it, for the shown visitor.
    void showAllKinds(const std::string& text)
    {
        const QString qtext = QString::fromStdString(text);
        shown->setName(text);
        CVZChattingMsg message;
        message.text = CVZChatMessageFormat().toXmlText(qtext, SVZChatFont());
        message.time = handler->serverNow;
        panel->showChatRecord(TVZContactRefer(shown), TVZChattingMsgRefer(message));
        message.text = text; // not a chat message
        panel->showChatRecord(TVZContactRefer(shown), TVZChattingMsgRefer(message));

        SVZChatHistoryRecord history;
        history.name = text;
        history.content = CVZChatMessageFormat().toXmlText(qtext, SVZChatFont());
        history.time = handler->serverNow - 60;
        history.type = 2;
        panel->appendHistoryMessage(history);
        panel->appendMessageHtml(shown->key(), panel->formatHistoryMessage(history), 1);

        panel->showTipInfo(0, 0, qtext + QStringLiteral("@@ and @@"), {qtext, qtext});
        panel->showTipInfo(2, 0, qtext, {});
        panel->showLastChatTip(qtext);
        panel->onInviteReply(shown->key(), qtext);
    }

    // The same kinds kept for the visitor who is not shown.
    void keepForOther(const std::string& text)
    {
        const QString qtext = QString::fromStdString(text);
        panel->showTipInfoCurrent(other->key(), 0, QStringLiteral("@@"), {qtext});
        SVZChatHistoryRecord history;
        history.name = text;
        history.content = CVZChatMessageFormat().toXmlText(qtext, SVZChatFont());
        history.time = handler->serverNow - 60;
        history.type = 1;
        panel->appendMessageHtml(other->key(), panel->formatHistoryMessage(history), 0);
        panel->appendMessageHtml(other->key(), panel->formatLastChatTip(qtext), 0);
    }

    QString visibleText() const
    {
        QString all;
        for (const SLogEntry& e : entries())
            all += e.text;
        return all.replace(QChar(0x00A0), QLatin1Char(' '));
    }
};

TEST_F(MessagesHostile, TextsShowAsWrittenAndRunNothingThroughCacheAndSwitches)
{
    QSignalSpy previews(panel->chatLog(), &CVZChatingLogWidget::signalPreviewImg);
    QSignalSpy files(panel->chatLog(), &CVZChatingLogWidget::signalOpenFile);
    QSignalSpy folders(panel->chatLog(), &CVZChatingLogWidget::signalOpenFolder);
    QSignalSpy accepts(panel->chatLog(), &CVZChatingLogWidget::signalAcceptFileTransmit);

    for (const vztest::SHostileText& t : messagesHostileLineTexts()) {
        SCOPED_TRACE(t.what);
        showAllKinds(t.text);
        keepForOther(t.text);
    }
    ASSERT_TRUE(settle());
    const std::vector<SLogEntry> firstShown = entries();

    for (int round = 0; round < 2; ++round) {
        panel->switchChatVisitor(other->key());
        ASSERT_TRUE(logReady());
        ASSERT_TRUE(settle());
        panel->switchChatVisitor(shown->key());
        ASSERT_TRUE(logReady());
        ASSERT_TRUE(settle());
    }
    EXPECT_EQ(entries().size(), firstShown.size()) << "the shown log came back whole";
    const QString text = visibleText();
    for (const vztest::SHostileText& t : messagesHostileScriptTexts()) {
        SCOPED_TRACE(t.what);
        EXPECT_TRUE(text.contains(QString::fromStdString(t.text))) << "not shown as written";
    }

    panel->switchChatVisitor(other->key());
    ASSERT_TRUE(logReady());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(visibleText().contains(QStringLiteral("');vzSentinel.trip();//")));

    EXPECT_EQ(sentinel.trips, 0);
    EXPECT_EQ(previews.count() + files.count() + folders.count() + accepts.count(), 0);
    EXPECT_TRUE(shell.calls.empty());
}

} // namespace
