// The per-visitor log cache: switching between visitors brings each log back
// as it was, lines for a visitor who is not shown go into that visitor's
// kept page, an empty page never replaces a kept one, and a conversation's
// page goes when the conversation goes.
#include "VZChatingLogWidget.h"
#include "chat_fixture.h"
#include "vztest_pump.h"

#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <gtest/gtest.h>

namespace panel_log_cache_test {

constexpr int kPanelCacheLoadTimeoutMs = 60000; // QtWebKit loads take long on a loaded machine

class PanelLogCacheTest : public vztest::ChatPanelTest
{
protected:
    void SetUp() override
    {
        ChatPanelTest::SetUp();
        window->resize(1000, 700);
        panel->show();
        ASSERT_TRUE(logReady()) << "the template did not load";
    }

    // The texts of the log's lines, in order, once the page shows `count`.
    QStringList lines(int count)
    {
        const QString script = "Array.prototype.map.call(document.getElementById('contentbox').children,"
                               "function(d){return d.textContent}).join('|')";
        QString shown;
        vztest::pumpUntil(
            [&] {
                shown = frame()->evaluateJavaScript(script).toString();
                return (shown.isEmpty() ? 0 : shown.split('|').size()) == count;
            },
            kPanelCacheLoadTimeoutMs);
        return shown.isEmpty() ? QStringList() : shown.split('|');
    }
    void showVisitor(int id)
    {
        ASSERT_EQ(panel->switchChatVisitor(visitorKey(id)), 0);
        ASSERT_TRUE(logReady());
    }
};

TEST_F(PanelLogCacheTest, SwitchingBackShowsTheLogAsItWasWithLinesThatCameMeanwhile)
{
    addVisitor(1, VisitorChatting);
    addVisitor(2, VisitorChatting);
    showVisitor(1);
    panel->chatLog()->insertMsg("<p>A one</p>", 2);
    panel->chatLog()->insertMsg("<p>A two</p>", 3);
    ASSERT_EQ(lines(2), (QStringList{"A one", "A two"}));

    showVisitor(2);
    EXPECT_EQ(lines(0), QStringList()) << "a visitor without a log shows the empty template";
    panel->chatLog()->insertMsg("<p>B one</p>", 4);
    EXPECT_EQ(panel->appendToVisitorLog(visitorKey(1), "<div class=\"TipInfo\">A three</div>"), 0);

    showVisitor(1);
    EXPECT_EQ(lines(3), (QStringList{"A one", "A two", "A three"}));
    showVisitor(2);
    EXPECT_EQ(lines(1), QStringList{"B one"});
}

TEST_F(PanelLogCacheTest, ALineRightAfterTheSwitchJoinsTheRestoredLog)
{
    addVisitor(1, VisitorChatting);
    addVisitor(2, VisitorChatting);
    showVisitor(1);
    panel->chatLog()->insertMsg("<p>A one</p>", 2);
    showVisitor(2);
    // The core shows the waiting lines at once after the switch.
    ASSERT_EQ(panel->switchChatVisitor(visitorKey(1)), 0);
    panel->chatLog()->insertMsg("<p>A two</p>", 3);
    EXPECT_EQ(lines(2), (QStringList{"A one", "A two"}));
}

TEST_F(PanelLogCacheTest, LinesForAVisitorNeverShownStartFromTheTemplate)
{
    addVisitor(1, VisitorChatting);
    addVisitor(3, VisitorChatting);
    showVisitor(1);
    panel->appendToVisitorLog(visitorKey(3), "<div>first</div>");
    panel->appendToVisitorLog(visitorKey(3), "<div>second</div>");
    const QString kept = panel->cachedVisitorLog(visitorKey(3));
    EXPECT_TRUE(kept.contains("id=\"contentbox\"")) << kept.toStdString();

    showVisitor(3);
    EXPECT_EQ(lines(2), (QStringList{"first", "second"}));
}

TEST_F(PanelLogCacheTest, AnEmptyPageNeverReplacesAKeptOne)
{
    EXPECT_EQ(panel->storeVisitorLog(visitorKey(5), "<html><body><div>kept</div></body></html>"), 0);
    EXPECT_EQ(panel->storeVisitorLog(visitorKey(5), QString()), 1);
    EXPECT_EQ(panel->cachedVisitorLog(visitorKey(5)), "<html><body><div>kept</div></body></html>");
    EXPECT_EQ(panel->cachedVisitorLog(visitorKey(6)), QString());
}

TEST(ChatPanelInsertBeforeLastDiv, EntryGoesBeforeTheLastClosingDiv)
{
    struct Case
    {
        const char* what;
        const char* page;
        const char* expected;
    };
    const Case cases[] = {
        {"nested", "<div id=\"c\"><div>a</div></div></body>", "<div id=\"c\"><div>a</div>E</div></body>"},
        {"no div", "<body>plain</body>", "<body>plain</body>"},
        {"upper case is not a div here", "<div>a</DIV>", "<div>a</DIV>"},
        {"empty page", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CVZChattingContent::insertBeforeLastDiv(c.page, "E"), QString(c.expected));
    }
}

TEST_F(PanelLogCacheTest, AConversationsPageGoesWithTheConversation)
{
    addVisitor(1, VisitorChatting);
    addVisitor(2, VisitorChatting);
    showVisitor(1);
    panel->chatLog()->insertMsg("<p>A one</p>", 2);
    showVisitor(2);
    ASSERT_FALSE(panel->cachedVisitorLog(visitorKey(1)).isEmpty());

    // The visitor leaves the conversation list: the core tells the window.
    window->deleteTalkingVisitorByKey(visitorKey(1));
    EXPECT_TRUE(panel->cachedVisitorLog(visitorKey(1)).isEmpty());
    showVisitor(1);
    EXPECT_EQ(lines(0), QStringList()) << "nothing of the ended conversation comes back";

    // The last conversation ends: the panel closes and keeps nothing of it.
    panel->chatLog()->insertMsg("<p>A again</p>", 3);
    EXPECT_EQ(panel->closeChat(visitorKey(1)), 0);
    EXPECT_TRUE(panel->cachedVisitorLog(visitorKey(1)).isEmpty());
    EXPECT_EQ(lines(0), QStringList()) << "the log is cleared";
    EXPECT_EQ(panel->closeChat(SVZContactKey()), 0) << "with no visitor at all";
}

} // namespace panel_log_cache_test
