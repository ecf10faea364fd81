// The history page: every call loads the service's page again, also the same
// address twice; an address that is not http or https is never loaded.
#include "VZChattingHistoryWidget.h"

#include "vztest_pump.h"

#include <QSignalSpy>
#include <QWebView>

#include <gtest/gtest.h>

namespace {

// Nothing listens there: each load starts and fails at once, without a
// network.
const char* const kHistoryPage = "http://127.0.0.1:1/chatlog?visitor=7001&token=x";

TEST(ChatHistoryPage, LoadsTheSameAddressAgainAndRefusesOtherSchemes)
{
    CVZChattingHistoryWidget page;
    EXPECT_EQ(page.webView()->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(page.frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(page.historyUrl().isEmpty());

    QSignalSpy started(page.webView(), &QWebView::loadStarted);
    QSignalSpy finished(page.webView(), &QWebView::loadFinished);
    for (int round = 1; round <= 2; ++round) {
        page.setHistoryUrl(QString::fromLatin1(kHistoryPage));
        ASSERT_TRUE(vztest::pumpUntil([&] { return finished.count() == round; }));
        EXPECT_EQ(started.count(), round);
    }
    EXPECT_EQ(page.webView()->url(), QUrl(QString::fromLatin1(kHistoryPage)));

    // Refused addresses are kept but not loaded: the next good one is the
    // only further load.
    for (const char* refused : {"file:///etc/passwd", "javascript:document.title='x'", "qrc:/x.html", ""}) {
        page.setHistoryUrl(QString::fromLatin1(refused));
        EXPECT_EQ(page.historyUrl(), QString::fromLatin1(refused));
    }
    const QString other = QStringLiteral("https://127.0.0.1:1/other");
    page.setHistoryUrl(other);
    ASSERT_TRUE(vztest::pumpUntil([&] { return finished.count() == 3; }));
    EXPECT_EQ(started.count(), 3);
    EXPECT_EQ(page.webView()->url(), QUrl(other));
    EXPECT_NE(page.webView()->title(), QStringLiteral("x"));
}

} // namespace
