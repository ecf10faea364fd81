// A management page's export link answers with a file: the client does not
// take it, the page stays as it was, no failure is claimed, and the bar says
// that the file was not downloaded. An answer without content (204) leaves
// the page as well, silently.
#include "VZManagementContent.h"
#include "VZWebControlBar.h"
#include "VZWebPage.h"
#include "pages_fixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QWebView>

#include <memory>

using pagestest::PageServer;

// Named: the test programs are unity builds.
namespace pages_files {

TEST(ManagementFiles, AFileTheClerkAsksForLeavesThePageAsItWasAndTheBarSaysItWasNotTaken)
{
    PageServer server;
    ASSERT_TRUE(server.start());
    const struct
    {
        const char* what;
        QString link; // the anchor's attributes
        bool file;
        bool loads; // the engine starts a load and stops it
    } cases[] = {
        {"an attachment", QStringLiteral("href='/text?disposition=attachment%3B%20filename%3Dlist.csv'"),
         true, true},
        {"a spreadsheet type", QStringLiteral("href='/text?ctype=application/vnd.ms-excel'"), true, true},
        {"a link with download", QStringLiteral("download='list.txt' href='/text?body=rows'"), true, false},
        {"no content", QStringLiteral("href='/text?status=204&body='"), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pagestest::LogCatcher log;
        auto content = pagestest::showManagementContent(server.page(
            QStringLiteral("<p id='desk'>工作台</p><a id='export' style='display:block;height:30px' "
                           "%1>导出</a>")
                .arg(c.link)));
        ASSERT_NE(content, nullptr);
        CVZWebPage* page = content->page();
        const QUrl shown = page->mainFrame()->url();
        QSignalSpy notTaken(page, &CVZWebPage::fileNotTaken);
        QSignalSpy finished(page, &QWebPage::loadFinished);
        pagestest::clickElement(content->view(), QStringLiteral("#export"));
        // The stopped load has ended (a failure page would be loaded before).
        ASSERT_TRUE(vztest::pumpUntil(
            [&] { return (!c.file || notTaken.count() > 0) && (!c.loads || finished.count() > 0); },
            pagestest::kLoadTimeoutMs));
        EXPECT_EQ(page->mainFrame()->url(), shown);
        EXPECT_FALSE(page->mainFrame()->findFirstElement(QStringLiteral("#desk")).isNull());
        EXPECT_FALSE(page->mainFrame()->toPlainText().contains(QStringLiteral("页面没有打开")));
        EXPECT_EQ(log.count(QStringLiteral("load failed")), 0) << log.lines().join('\n').toStdString();
        const QString told = content->controlBar()->messageLabel()->text();
        if (c.file) {
            EXPECT_EQ(notTaken.count(), 1);
            EXPECT_EQ(notTaken.first().first().toUrl().path(), QStringLiteral("/text"));
            EXPECT_TRUE(told.contains(QStringLiteral("文件没有下载"))) << told.toStdString();
        } else {
            EXPECT_EQ(notTaken.count(), 0);
            EXPECT_TRUE(told.isEmpty()) << told.toStdString();
        }
    }
}

// The message goes with the next page the top shows.
TEST(ManagementFiles, TheMessageGoesWithTheNextPage)
{
    PageServer server;
    ASSERT_TRUE(server.start());
    auto content = pagestest::showManagementContent(server.page(QStringLiteral(
        "<a id='export' style='display:block;height:30px' href='/text?disposition=attachment'>导出</a>"
        "<a id='next' style='display:block;height:30px' href='/text?body=next'>下一页</a>")));
    ASSERT_NE(content, nullptr);
    QSignalSpy notTaken(content->page(), &CVZWebPage::fileNotTaken);
    pagestest::clickElement(content->view(), QStringLiteral("#export"));
    ASSERT_TRUE(vztest::pumpUntil([&] { return notTaken.count() > 0; }, pagestest::kLoadTimeoutMs));
    ASSERT_FALSE(content->controlBar()->messageLabel()->text().isEmpty());
    ASSERT_TRUE(pagestest::loadAndWait(
        *content->page(), [&] { pagestest::clickElement(content->view(), QStringLiteral("#next")); }));
    EXPECT_TRUE(content->controlBar()->messageLabel()->text().isEmpty());
}

} // namespace pages_files
