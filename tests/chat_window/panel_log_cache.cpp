// The per-visitor log cache: switching between visitors brings each log back
// as it was, lines for a visitor who is not shown go into that visitor's
// kept page, an empty page never replaces a kept one, and a conversation's
// page stays after the conversation ended, whichever way it is shown again.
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

TEST_F(PanelLogCacheTest, AConversationsPageStaysAfterItLeftTheListAndAfterThePanelClosed)
{
    addVisitor(1, VisitorChatting);
    addVisitor(2, VisitorChatting);
    showVisitor(1);
    panel->chatLog()->insertMsg("<p>A one</p>", 2);
    showVisitor(2);
    ASSERT_FALSE(panel->cachedVisitorLog(visitorKey(1)).isEmpty());

    // The visitor leaves the conversation list: the core tells the window.
    window->deleteTalkingVisitorByKey(visitorKey(1));
    EXPECT_FALSE(panel->cachedVisitorLog(visitorKey(1)).isEmpty());
    showVisitor(1);
    EXPECT_EQ(lines(1), QStringList{"A one"}) << "the ended conversation shows what was said";

    // The last conversation ends: the panel closes and keeps its page.
    panel->chatLog()->insertMsg("<p>A again</p>", 3);
    EXPECT_EQ(panel->closeChat(visitorKey(1)), 0);
    EXPECT_EQ(lines(0), QStringList()) << "the log is cleared";
    EXPECT_EQ(panel->closeChat(SVZContactKey()), 0) << "with no visitor at all";
    showVisitor(1);
    EXPECT_EQ(lines(2), (QStringList{"A one", "A again"}));
}

TEST_F(PanelLogCacheTest, ClosingForAVisitorNotShownKeepsThatVisitorsOwnPage)
{
    addVisitor(1, VisitorChatting);
    addVisitor(2, VisitorBrowsing);
    showVisitor(1);
    panel->chatLog()->insertMsg("<p>A one</p>", 2);
    showVisitor(2);
    panel->chatLog()->insertMsg("<p>B one</p>", 3);
    EXPECT_EQ(panel->closeChat(visitorKey(1)), 0);
    showVisitor(1);
    EXPECT_EQ(lines(1), QStringList{"A one"}) << "the page on screen was another visitor's";
}

TEST_F(PanelLogCacheTest, OpeningAChatShowsEveryEarlierLineOnceWhicheverWasShown)
{
    const TVZVisitorRefer first = addVisitor(1, VisitorChatting);
    const TVZVisitorRefer second = addVisitor(2, VisitorChatting);
    openChatWith(first);
    panel->chatLog()->insertMsg("<p>A one</p>", 2);
    ASSERT_EQ(lines(1), QStringList{"A one"});

    // Opened again while shown: nothing goes, the waiting lines join.
    openChatWith(first);
    panel->chatLog()->insertMsg("<p>A two</p>", 3);
    EXPECT_EQ(lines(2), (QStringList{"A one", "A two"}));

    // Another visitor opened, then this one again, by each way the core has.
    openChatWith(second);
    EXPECT_EQ(lines(0), QStringList());
    panel->chatLog()->insertMsg("<p>B one</p>", 4);
    openChatWith(first);
    EXPECT_EQ(lines(2), (QStringList{"A one", "A two"}));
    showVisitor(2);
    EXPECT_EQ(lines(1), QStringList{"B one"});
    openChatWith(first);
    EXPECT_EQ(lines(2), (QStringList{"A one", "A two"}));
    openChatWith(second);
    EXPECT_EQ(lines(1), QStringList{"B one"});
}

} // namespace panel_log_cache_test
