// A script of an embedded page speaks to the clerk only when the clerk asked:
// its alert and confirm come from the page's own top frame, in the client's
// box naming the site, while or shortly after the clerk's click; prompt never
// shows; a frame of another origin raises nothing; a page that keeps raising
// boxes is silenced until the client opens an address in it again.
#include "VZManagementContent.h"
#include "VZModalRunner.h"
#include "VZWebPage.h"
#include "pages_fixture.h"

#include <QWebView>

#include <memory>

using pagestest::PageServer;

namespace {

class ScriptBoxes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // The same server under another host name is another origin.
        const QString frameHtml = QStringLiteral(
            "<html><body style='margin:0'><div id='in' style='width:300px;height:80px'>frame</div><script>"
            "document.onclick = function() {"
            "  alert('frame alert'); var c = confirm('frame confirm'); var p = prompt('密码');"
            "  parent.postMessage('frame:' + c + ':' + p, '*'); };"
            "setTimeout(function() { alert('frame timer'); }, 0);"
            "</script></body></html>");
        const QString html =
            QStringLiteral(
                "<html><head><style>button{display:block;margin:2px}</style></head><body>"
                "<button id='say' onclick=\"alert('<b>已保存</b>')\">a</button>"
                "<button id='ask' onclick=\"document.title = 'ask:' + confirm('删除？')\">c</button>"
                "<button id='both' onclick=\"if (confirm('删除？')) alert('已删除')\">b</button>"
                "<button id='later' onclick=\"setTimeout(function(){ alert('稍后'); "
                "document.title = 'later'; }, 0)\">l</button>"
                "<button id='prompt' onclick=\"document.title = 'prompt:' + prompt('密码', 'x')\">p</button>"
                "<button id='flood' onclick=\"for (var i = 0; i < 6; ++i) alert('again ' + i); "
                "document.title = 'flooded'\">f</button>"
                "<iframe id='other' style='width:320px;height:100px' src='%1'></iframe>"
                "<script>window.onmessage = function(e) { document.title = e.data; };"
                "alert('on load'); confirm('on load');</script>"
                "</body></html>")
                .arg(QString::fromLatin1(server.page(frameHtml, QStringLiteral("localhost")).toEncoded()));
        home = server.page(html);
        content = pagestest::showManagementContent(home);
        ASSERT_NE(content, nullptr) << "the page did not load";
    }

    QWebFrame* frame() { return content->page()->mainFrame(); }
    QString title() { return pagestest::evaluate(frame(), QStringLiteral("document.title")); }
    void click(const QString& id) { pagestest::clickElement(content->view(), QStringLiteral("#") + id); }
    bool titleBecomes(const QString& wanted)
    {
        return vztest::pumpUntil([&] { return title() == wanted; }, pagestest::kLoadTimeoutMs);
    }

    pagestest::LogCatcher log;
    CVZScriptedModalRunner runner;
    CVZModalRunnerScope scope{runner};
    PageServer server;
    QUrl home;
    std::unique_ptr<CVZManagementContent> content;
};

TEST_F(ScriptBoxes, NothingShowsWithoutTheClerksClick)
{
    // The page's own boxes at its load and its frame's timer were refused.
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return log.count(QStringLiteral("alert was refused, from localhost")) > 0; },
                          pagestest::kLoadTimeoutMs))
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("no click or key of the clerk")), 2)
        << log.lines().join('\n').toStdString();
    // A script alone, also a scripted click of a button.
    EXPECT_EQ(pagestest::evaluate(frame(), QStringLiteral("alert('x'); String(confirm('y'))")),
              QStringLiteral("false"));
    pagestest::evaluate(frame(), QStringLiteral("document.getElementById('say').click()"));
    EXPECT_TRUE(runner.records.empty()) << runner.records.front().texts.join('|').toStdString();
}

TEST_F(ScriptBoxes, TheClerksClickShowsThePagesBoxNamingItsSiteAsPlainText)
{
    runner.answer(1);
    click(QStringLiteral("say"));
    ASSERT_EQ(runner.records.size(), 1u);
    const CVZScriptedModalRunner::Record& box = runner.records[0];
    EXPECT_EQ(box.className, QStringLiteral("CVZMessageBox"));
    // The title bar's, then the site first and the page's markup as it was written.
    ASSERT_EQ(box.texts.size(), 2) << box.texts.join('|').toStdString();
    EXPECT_TRUE(box.texts[0].contains(QString::fromUtf8(CVZWebPage::kScriptBoxTitle)));
    EXPECT_EQ(box.texts[1], QStringLiteral("来自 127.0.0.1:%1 的网页：\n<b>已保存</b>").arg(server.port()));

    // confirm answers what the clerk chose; a confirm then an alert of one click both show.
    runner.answer(0);
    click(QStringLiteral("ask"));
    EXPECT_EQ(title(), QStringLiteral("ask:false"));
    runner.answer(1);
    runner.answer(1);
    click(QStringLiteral("both"));
    ASSERT_EQ(runner.records.size(), 4u);
    EXPECT_TRUE(runner.records[3].texts.join('|').endsWith(QStringLiteral("已删除")));
}

TEST_F(ScriptBoxes, ABoxShortlyAfterTheClickIsAsked)
{
    click(QStringLiteral("later"));
    ASSERT_TRUE(titleBecomes(QStringLiteral("later")));
    ASSERT_EQ(runner.records.size(), 1u);
    EXPECT_TRUE(runner.records[0].texts.join('|').endsWith(QStringLiteral("稍后")));
}

TEST_F(ScriptBoxes, PromptNeverShowsAndAnswersAsCancelled)
{
    click(QStringLiteral("prompt"));
    EXPECT_EQ(title(), QStringLiteral("prompt:null"));
    EXPECT_TRUE(runner.records.empty());
    EXPECT_EQ(log.count(QStringLiteral("prompt was refused")), 1);
}

TEST_F(ScriptBoxes, AFrameOfAnotherOriginRaisesNothingEvenOnTheClerksClick)
{
    const QWebElement other = frame()->findFirstElement(QStringLiteral("#other"));
    ASSERT_FALSE(other.isNull());
    QTest::mouseClick(content->view(), Qt::LeftButton, Qt::NoModifier,
                      other.geometry().topLeft() + QPoint(20, 20) - frame()->scrollPosition());
    ASSERT_TRUE(titleBecomes(QStringLiteral("frame:false:null")));
    EXPECT_TRUE(runner.records.empty());
    EXPECT_GE(log.count(QStringLiteral("not the page's own top frame")), 2);
}

TEST_F(ScriptBoxes, APageThatKeepsRaisingBoxesIsSilencedUntilAnAddressIsOpenedInIt)
{
    runner.defaultAnswer = 1;
    click(QStringLiteral("flood"));
    EXPECT_EQ(title(), QStringLiteral("flooded"));
    // The clerk answers at once: two in a row show, the rest do not.
    EXPECT_EQ(runner.records.size(), static_cast<size_t>(CVZWebPage::kBoxesInARow));
    EXPECT_TRUE(content->page()->scriptBoxesSilenced());
    click(QStringLiteral("say"));
    EXPECT_EQ(runner.records.size(), static_cast<size_t>(CVZWebPage::kBoxesInARow));

    // A new document of the page: its own say again.
    bool ok = false;
    const QUrl next = server.page(QStringLiteral("<button id='say' onclick=\"alert('again')\">a</button>"));
    ASSERT_TRUE(pagestest::loadAndWait(
        *content->page(), [&] { content->setHomeUrl(QString::fromLatin1(next.toEncoded())); }, &ok));
    EXPECT_FALSE(content->page()->scriptBoxesSilenced());
    click(QStringLiteral("say"));
    ASSERT_EQ(runner.records.size(), static_cast<size_t>(CVZWebPage::kBoxesInARow) + 1);
    EXPECT_TRUE(runner.records.back().texts.join('|').endsWith(QStringLiteral("again")));
}

TEST(ScriptBoxSite, NamesTheHostInItsAsciiFormAndAPortOnlyWhenItIsNotTheSchemes)
{
    const struct
    {
        const char* url;
        const char* site;
    } cases[] = {
        {"https://desk.example.com/kf/", "desk.example.com"},
        {"https://desk.example.com:443/kf/", "desk.example.com"},
        {"http://desk.example.com:8080/", "desk.example.com:8080"},
        {"https://desk.example.com:80/", "desk.example.com:80"},
        {"https://бaнк.example/", "xn--a-9sb2al.example"},
        {"about:blank", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CVZWebPage::siteOf(QUrl(QString::fromUtf8(c.url))), QString::fromUtf8(c.site)) << c.url;
}

} // namespace
