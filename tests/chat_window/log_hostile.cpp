// Hostile outside text in the chat log: visitor lines, names and file names
// are shown, kept in a cached page of another conversation, restored with
// the page and shown again. At every step no script of theirs runs (the
// page's sentinel is never called, no dialog is asked for), no call reaches
// the bridge, the page holds no element or handler they brought, and every
// text shows exactly as it came.
#include "VZChatMessageFormat.h"
#include "VZScriptText.h"
#include "VZUIUtility.h"
#include "log_fixture.h"
#include "vztest_hostile_visitors.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebElement>
#include <QWebElementCollection>

#include <algorithm>
#include <vector>

namespace {

using logtest::LogWidgetTest;

const char* const kLogHostileRecordedFile = "/home/clerk/ReceivedFiles/offer.zip";

// Texts aimed at the way the log carries a line: the script string, the
// element it lands in, the saved page it is kept in.
std::vector<QString> logHostileTexts()
{
    std::vector<QString> texts;
    for (const vztest::SHostileText& hostile : vztest::hostileTexts())
        texts.push_back(QString::fromUtf8(hostile.text.data(), static_cast<int>(hostile.text.size())));
    const QString open = QStringLiteral("objectPreview.openCurrentFile('%1')").arg(kLogHostileRecordedFile);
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
QString logHostileShownText(QString text)
{
    text.remove(QChar(0));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// A chat line as the panel builds it: the sender's name and time, then the
// body, each outside text escaped.
QString logHostileLineHtml(const QString& name, const QString& text)
{
    return QStringLiteral("<div class=\"sender\">%1</div><div class=\"time\"> 10:00:00 </div>"
                          "<div class=\"content\">%2</div>")
        .arg(htmlEscaped(name), htmlEscaped(text));
}

// The cache's way of adding a line to a page that is not shown: before the
// page's last closing div.
QString logHostileInsertBeforeLastDiv(const QString& page, const QString& entry)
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
        log->recordFile(QString::fromLatin1(kLogHostileRecordedFile));
        texts = logHostileTexts();
    }

    // Line i of the table: id 1000 + i (the transfer lines take ids of
    // their own).
    static int lineId(int i) { return 1000 + i; }

    void showLines()
    {
        for (int i = 0; i < static_cast<int>(texts.size()); ++i)
            log->insertMsg(logHostileLineHtml(texts[i], texts[i]), lineId(i));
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
                                             "form, input, frame, frameset, body"))
                      .count(),
                  0);
        // The only pictures are the offers' notice icons, from the skin.
        const QString icon = QUrl::fromLocalFile(uiSkinFolder() + QStringLiteral("Tip_Notice.png"))
                                 .toString(QUrl::FullyEncoded);
        const QWebElementCollection pictures = box.findAll(QStringLiteral("img"));
        EXPECT_EQ(pictures.count(), static_cast<int>(texts.size()));
        for (const QWebElement& picture : pictures)
            EXPECT_EQ(picture.attribute(QStringLiteral("src")), icon);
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
            const QString shown = logHostileShownText(texts[i]);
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
            logHostileInsertBeforeLastDiv(cached, QStringLiteral("<div id=\"%1\" class=\"Message\">%2</div>")
                                                      .arg(lineId(i))
                                                      .arg(logHostileLineHtml(texts[i], texts[i])));
    ASSERT_TRUE(setPageAndWait(cached));
    EXPECT_EQ(jsInt("document.getElementById('contentbox').childNodes.length"),
              static_cast<int>(texts.size()));
    for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(js(QStringLiteral("document.getElementById('%1').querySelector('.content').textContent")
                         .arg(lineId(i))),
                  logHostileShownText(texts[i]));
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

// A value for an attribute of a chat-message document, escaped as XML.
std::string logHostileXmlValue(const QString& value)
{
    std::string out;
    for (const char c : value.toStdString()) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
            else
                out += c;
        }
    }
    return out;
}

struct SLogHostileMessage
{
    const char* what;
    std::string xml;
};

// Chat messages whose font fields and picture sources try to bring markup,
// style or script into the line. Pictures point at a closed local port,
// so nothing leaves the machine.
std::vector<SLogHostileMessage> logHostileMessages(const QString& ownFolder)
{
    auto font = [](const char* attribute, const QString& value) {
        return "<m t=\"font\" " + std::string(attribute) + "=\"" + logHostileXmlValue(value) + "\"/>";
    };
    auto picture = [](const QString& source) {
        return "<m t=\"a b\"><f p=\"1\" c=\"" + logHostileXmlValue(source) + "\"/></m>";
    };
    const QString trip = QStringLiteral("vzSentinel.trip()");
    return {
        {"a face that adds a declaration", font("f", "x;background:url(javascript:" + trip + ")")},
        {"a face that ends the attribute", font("f", "x\" onmouseover=\"" + trip)},
        {"a face that ends the element", font("f", "x\"><script>" + trip + "</script>")},
        {"a face with a script string's end", font("f", "x');" + trip + ";//")},
        {"a size with a declaration", font("h", "9;behavior:url(x)")},
        {"a size that ends the attribute", font("h", "9\" onmouseover=\"" + trip)},
        {"a colour with an expression", font("c", "ff0000;width:expression(" + trip + ")")},
        {"a colour that ends the element", font("c", "#ff0000\"><img src=x onerror=" + trip + ">")},
        {"all fields at once", "<m t=\"&lt;b&gt;x&lt;/b&gt;\" f=\"a&quot;b\" w=\"700\" h=\"10&quot;\" "
                               "c=\"zz\" b=\"1\" i=\"1\" u=\"1\"/>"},
        {"a picture by script", picture("javascript:" + trip)},
        {"a picture that ends the attribute", picture("http://127.0.0.1:9/a\" onerror=\"" + trip)},
        {"a picture with an apostrophe", picture("http://127.0.0.1:9/a' onerror='" + trip + "'.png")},
        {"a picture with a script string's end", picture("http://127.0.0.1:9/\\');" + trip + ";//.png")},
        {"a picture closing the line", picture("http://127.0.0.1:9/</div><script>" + trip + "</script>")},
        {"a picture from data", picture("data:text/html,<script>" + trip + "</script>")},
        {"a picture from a system file", picture("/etc/passwd")},
        {"a picture from a file URL", picture("file:///etc/passwd")},
        {"a picture climbing out of the own folder", picture(ownFolder + "../../../etc/passwd")},
        {"a picture from the resources", picture("qrc:/ChattingMsgTemplate.html")},
        {"a text with every kind of break", "<m t=\"a&#13;&#10;b&#10;c\xE2\x80\xA8"
                                            "d\xE2\x80\xA9"
                                            "e\\'f %1\"/>"},
    };
}

class LogHostileMessageTest : public LogWidgetTest
{
protected:
    void SetUp() override
    {
        LogWidgetTest::SetUp();
        ASSERT_TRUE(pictures.isValid());
        log->setUserEmotionsFolder(pictures.path());
        messages = logHostileMessages(pictures.path() + "/");
        for (const SLogHostileMessage& m : messages) {
            CVZChatMessageFormat format;
            QString html;
            const bool rendered = format.toHtml(
                m.xml, html, [](const QString&) { return QString(); }, false);
            EXPECT_TRUE(rendered) << m.what;
            lines.push_back(rendered ? html : QString());
        }
    }

    void showLines()
    {
        for (int i = 0; i < static_cast<int>(lines.size()); ++i)
            log->insertMsg(lines[i], 2000 + i);
    }

    void expectNothingRan(const char* stage)
    {
        SCOPED_TRACE(stage);
        ASSERT_TRUE(settle());
        EXPECT_EQ(sentinel.trips, 0);
        EXPECT_EQ(log->bridge()->callCount(), 0);
        EXPECT_EQ(warnings.count(QStringLiteral("script dialog")), 0);
        const QWebElement box = frame()->findFirstElement(QStringLiteral("#contentbox"));
        EXPECT_EQ(box.findAll(QStringLiteral("script, iframe, object, embed, svg, style, link, meta, base, "
                                             "form, input, frame, frameset, body"))
                      .count(),
                  0);
        EXPECT_EQ(jsInt("document.getElementById('contentbox').childNodes.length"),
                  static_cast<int>(lines.size()));
        for (const QWebElement& element : box.findAll(QStringLiteral("*"))) {
            const QString tag = element.tagName();
            EXPECT_TRUE(tag == "DIV" || tag == "A" || tag == "BR" || tag == "WBR" || tag == "IMG")
                << tag.toStdString();
            for (const QString& attribute : element.attributeNames()) {
                if (attribute.startsWith(QLatin1String("on"), Qt::CaseInsensitive)) {
                    EXPECT_EQ(tag, "IMG");
                    EXPECT_EQ(attribute, "ondblclick");
                    EXPECT_EQ(element.attribute(attribute), "img_preview(this)");
                }
            }
            if (tag == "IMG") {
                const QUrl source(element.attribute(QStringLiteral("src")));
                EXPECT_TRUE(source.scheme() == "http" || source.scheme() == "https" ||
                            (source.isLocalFile() &&
                             QDir::cleanPath(source.toLocalFile()).startsWith(pictures.path() + "/")))
                    << element.attribute(QStringLiteral("src")).toStdString();
            }
            const QString style = element.attribute(QStringLiteral("style"));
            EXPECT_FALSE(style.contains("url(") || style.contains("expression") || style.contains("behavior"))
                << style.toStdString();
        }
    }

    QTemporaryDir pictures;
    std::vector<SLogHostileMessage> messages;
    std::vector<QString> lines;
    logtest::CLogWarnings warnings;
};

TEST_F(LogHostileMessageTest, HostileFontsAndPictureSourcesShownCachedRestoredAndShownAgainRunNothing)
{
    showLines();
    expectNothingRan("shown");
    const QString shownPage = log->pageHtml();

    QString cached = log->templateHtml();
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
        cached = logHostileInsertBeforeLastDiv(
            cached, QStringLiteral("<div id=\"%1\" class=\"Message\">%2</div>").arg(2000 + i).arg(lines[i]));
    ASSERT_TRUE(setPageAndWait(cached));
    expectNothingRan("cached for another conversation");

    ASSERT_TRUE(setPageAndWait(shownPage));
    expectNothingRan("restored");
    log->clearMsg();
    showLines();
    expectNothingRan("shown again");

    // The text of the last line came through whole: one backslash, the
    // separators kept in the line, the placeholder in its place (after a
    // blank between words, a plain one where the line may break).
    EXPECT_EQ(js(QStringLiteral("document.getElementById('%1').textContent").arg(2000 + lines.size() - 1)),
              QString::fromUtf16(u"abc\u2028d\u2029e\\'f %1"));
}

} // namespace
