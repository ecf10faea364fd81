// Hostile outside text in the chat log: visitor lines, names and file names
// are shown, kept in a cached page of another conversation, restored with
// the page and shown again. At every step no script of theirs runs (the
// page's sentinel is never called, no dialog is asked for), no call reaches
// the bridge, the page holds no element or handler they brought, and every
// text shows exactly as it came.
#include "VZScriptText.h"
#include "log_fixture.h"
#include "vztest_hostile_visitors.h"

#include <QRegularExpression>
#include <QWebElement>
#include <QWebElementCollection>

#include <algorithm>
#include <vector>

namespace {

using logtest::LogWidgetTest;

const char* const kHostileRecordedFile = "/home/clerk/ReceivedFiles/offer.zip";

// Texts aimed at the way the log carries a line: the script string, the
// element it lands in, the saved page it is kept in.
std::vector<QString> hostileLogTexts()
{
    std::vector<QString> texts;
    for (const vztest::SHostileText& hostile : vztest::hostileTexts())
        texts.push_back(QString::fromUtf8(hostile.text.data(), static_cast<int>(hostile.text.size())));
    const QString open = QStringLiteral("objectPreview.openCurrentFile('%1')").arg(kHostileRecordedFile);
    texts.push_back(QStringLiteral("');vzSentinel.trip();//"));
    texts.push_back(QStringLiteral("\\');vzSentinel.trip();//"));
    texts.push_back(QStringLiteral("\\\\');vzSentinel.trip();//"));
    texts.push_back(QStringLiteral("\",vzSentinel.trip(),\""));
    texts.push_back(QStringLiteral("\"><img src=x onerror=vzSentinel.trip()>"));
    texts.push_back(QStringLiteral("<img src=x onerror=\"%1\">").arg(open));
    texts.push_back(QStringLiteral("</div><script>vzSentinel.trip()</script><div>"));
    texts.push_back(QStringLiteral("</script><script>vzSentinel.trip()</script>"));
    texts.push_back(QStringLiteral("<svg/onload=vzSentinel.trip()>"));
    texts.push_back(QStringLiteral("<iframe src=\"javascript:vzSentinel.trip()\"></iframe>"));
    texts.push_back(QStringLiteral("<object data=\"javascript:vzSentinel.trip()\"></object>"));
    texts.push_back(QStringLiteral("<body onload=vzSentinel.trip()>"));
    texts.push_back(QStringLiteral("<style>*{display:none}</style><base href=\"javascript:\">"));
    texts.push_back(QStringLiteral("\u2028vzSentinel.trip()\u2029'+vzSentinel.trip()+'"));
    texts.push_back(QStringLiteral("${vzSentinel.trip()}`+vzSentinel.trip()+`"));
    texts.push_back(QStringLiteral("&#x3C;script&#x3E;vzSentinel.trip()&#x3C;/script&#x3E; &lt;b&gt;"));
    texts.push_back(QStringLiteral("<!-- --><![CDATA[ ]]> -->"));
    texts.push_back(QStringLiteral("%1 %2 %L1 name"));
    return texts;
}

// What the page makes of a text it was given as HTML text: the parser drops
// NUL and turns carriage returns into line feeds.
QString hostileShownText(QString text)
{
    text.remove(QChar(0));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// A chat line as the panel builds it: the sender's name and time, then the
// body, each piece of outside text escaped.
QString hostileLineHtml(const QString& name, const QString& text)
{
    return QStringLiteral("<div class=\"sender\">%1</div><div class=\"time\"> 10:00:00 </div>"
                          "<div class=\"content\">%2</div>")
        .arg(htmlEscaped(name), htmlEscaped(text));
}

// The cache's way of adding a line to a page that is not shown: before the
// page's last closing div.
QString hostileInsertBeforeLastDiv(const QString& page, const QString& entry)
{
    const int at = page.lastIndexOf(QStringLiteral("</div>"));
    return at < 0 ? page : page.left(at) + entry + page.mid(at);
}

class LogHostileTest : public LogWidgetTest
{
protected:
    void SetUp() override
    {
        LogWidgetTest::SetUp();
        log->recordFile(QString::fromLatin1(kHostileRecordedFile));
        texts = hostileLogTexts();
    }

    // Line i of the table: id 1000 + i (the transfer lines take ids of
    // their own).
    static int lineId(int i) { return 1000 + i; }

    void showLines()
    {
        for (int i = 0; i < static_cast<int>(texts.size()); ++i)
            log->insertMsg(hostileLineHtml(texts[i], texts[i]), lineId(i));
        for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
            log->showFileRequest(i, texts[i]);
            log->createProgress(5000 + i, QStringLiteral("正在发送<font color=\"#0488C5\">%1</font>文件中...")
                                              .arg(htmlEscaped(texts[i])));
            log->showFileLinks(lineId(i) + 10000, QStringLiteral("/tmp/kwzkf-received/") + texts[i]);
        }
    }

    void expectNothingRan(const char* stage)
    {
        SCOPED_TRACE(stage);
        ASSERT_TRUE(settle());
        EXPECT_EQ(sentinel.trips, 0);
        EXPECT_EQ(log->bridge()->callCount(), 0);
        EXPECT_EQ(warnings.count(QStringLiteral("script dialog")), 0);
        EXPECT_EQ(shell.calls.size(), 0u);

        const QWebElement box = frame()->findFirstElement(QStringLiteral("#contentbox"));
        EXPECT_EQ(box.findAll(QStringLiteral("script, iframe, object, embed, svg, style, link, meta, base, "
                                             "form, input, frame, frameset, body, img"))
                      .count(),
                  0);
        // The only handlers in the page are the transfer links' own.
        const QRegularExpression ownHandler(
            QStringLiteral("^(objectPreview\\.(receiveFile|saveFileAs|cancelFileTransmit)\\(\\d+\\)|"
                           "opencurrentfile\\(this\\)|opencurrentfolder\\(this\\))$"));
        int handlers = 0;
        for (const QWebElement& element : box.findAll(QStringLiteral("*"))) {
            for (const QString& attribute : element.attributeNames()) {
                if (!attribute.startsWith(QLatin1String("on"), Qt::CaseInsensitive))
                    continue;
                ++handlers;
                EXPECT_EQ(attribute, QStringLiteral("onclick"));
                EXPECT_TRUE(ownHandler.match(element.attribute(attribute)).hasMatch())
                    << element.attribute(attribute).toStdString();
                EXPECT_EQ(element.tagName(), QStringLiteral("LABEL"));
            }
        }
        EXPECT_EQ(handlers, 5 * static_cast<int>(texts.size()));
    }

    // Every line, offer, progress box and link shows its text as given.
    void expectTextsAsGiven(const char* stage)
    {
        SCOPED_TRACE(stage);
        for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
            SCOPED_TRACE(i);
            const QString shown = hostileShownText(texts[i]);
            EXPECT_EQ(js(QStringLiteral("document.getElementById('%1').querySelector('.sender').textContent")
                             .arg(lineId(i))),
                      shown);
            EXPECT_EQ(js(QStringLiteral("document.getElementById('%1').querySelector('.content').textContent")
                             .arg(lineId(i))),
                      shown);
            EXPECT_EQ(js(QStringLiteral("document.getElementById('file%1').querySelector('span').textContent")
                             .arg(i)),
                      shown);
            EXPECT_EQ(
                js(QStringLiteral("document.getElementById('file%1').querySelector('.Msg font').textContent")
                       .arg(5000 + i)),
                shown);
            // An attribute's control characters are the parser's to rewrite
            // (NUL at once, a carriage return at the page's next load).
            if (std::any_of(texts[i].begin(), texts[i].end(), [](QChar c) { return c.unicode() < 0x20; }))
                continue;
            EXPECT_EQ(
                js(QStringLiteral("document.getElementById('%1').querySelector('label').getAttribute('rel')")
                       .arg(lineId(i) + 10000)),
                QStringLiteral("/tmp/kwzkf-received/") + texts[i]);
        }
    }

    std::vector<QString> texts;
    logtest::CLogWarnings warnings;
};

TEST_F(LogHostileTest, HostileTextsShownCachedRestoredAndShownAgainRunNothingAndShowAsGiven)
{
    // Shown in the conversation on screen.
    showLines();
    expectNothingRan("shown");
    expectTextsAsGiven("shown");
    const QString shownPage = log->pageHtml();

    // Kept for a conversation that is not shown, line by line into its page.
    QString cached = log->templateHtml();
    for (int i = 0; i < static_cast<int>(texts.size()); ++i)
        cached =
            hostileInsertBeforeLastDiv(cached, QStringLiteral("<div id=\"%1\" class=\"Message\">%2</div>")
                                                   .arg(lineId(i))
                                                   .arg(hostileLineHtml(texts[i], texts[i])));
    ASSERT_TRUE(setPageAndWait(cached));
    EXPECT_EQ(jsInt("document.getElementById('contentbox').childNodes.length"),
              static_cast<int>(texts.size()));
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(js(QStringLiteral("document.getElementById('%1').querySelector('.content').textContent")
                         .arg(lineId(i))),
                  hostileShownText(texts[i]));
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(sentinel.trips, 0);
    EXPECT_EQ(log->bridge()->callCount(), 0);

    // The first conversation restored, then its lines shown once more.
    ASSERT_TRUE(setPageAndWait(shownPage));
    expectNothingRan("restored");
    expectTextsAsGiven("restored");
    log->clearMsg();
    showLines();
    expectNothingRan("shown again");
    expectTextsAsGiven("shown again");
    EXPECT_EQ(log->pageHtml().count(QStringLiteral("class=\"Message\"")), static_cast<int>(texts.size()));
}

TEST_F(LogHostileTest, TheEncoderCarriesEveryTextIntoThePageUnchanged)
{
    // What reaches the page through a script string, before any HTML: the
    // literal ends where the encoder ended it, whatever the text holds.
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        EXPECT_EQ(frame()->evaluateJavaScript(vzscript::jsString(text)).toString(), text);
    }
    EXPECT_EQ(sentinel.trips, 0);
}

} // namespace
