// The chat log's HTML of a chat line: text escaped exactly once, links,
// the font as a checked inline style, pictures and emoticons in their
// places, and hostile or broken documents giving a plain line or nothing,
// never markup or script of a peer's making.

#include "VZChatMessageFormat.h"
#include "VZPictureTwin.h"
#include "VZScriptText.h"
#include "chat_message_malformed.h"
#include "config_test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

const char* const kChatHtmlEmoticonPicture = "/opt/kwzkf/Emotions/1.gif";

QString chatHtmlEmoticons(const QString& symbol)
{
    return symbol.compare(QLatin1String("/wx"), Qt::CaseInsensitive) == 0
               ? QString::fromLatin1(kChatHtmlEmoticonPicture)
               : QString();
}

QString chatHtmlOf(const std::string& xml, bool plain = false)
{
    CVZChatMessageFormat message;
    QString html = QStringLiteral("untouched");
    EXPECT_TRUE(message.toHtml(xml, html, chatHtmlEmoticons, plain)) << xml;
    return html;
}

// Failures print the texts, not their code units.
#define EXPECT_SAME_HTML(a, b) EXPECT_EQ((a).toStdString(), (b).toStdString())

QString chatHtmlDiv(const QString& body)
{
    return QStringLiteral("<div class=\"content\">") + body + QStringLiteral("</div>");
}

QString chatHtmlStyled(const QString& style, const QString& body)
{
    return QStringLiteral("<div class=\"content\" style=\"") + style + QStringLiteral("\">") + body +
           QStringLiteral("</div>");
}

const QString kChatHtmlEmoticonTag =
    QStringLiteral("<img src=\"file:///opt/kwzkf/Emotions/1.gif\" class=\"emotion\" alt=\"\" />");

QString chatHtmlPictureTag(const QString& src)
{
    return QStringLiteral("<img src=\"") + src +
           QStringLiteral("\" class=\"emotion\" alt=\"\" ondblclick=\"img_preview(this)\" />");
}

TEST(ChatMessageHtml, TextIsEscapedLinkedAndBrokenIntoLines)
{
    struct Case
    {
        const char* what;
        std::string xml; // plain rendering of <m t="..."/>
        QString body;
    };
    const Case cases[] = {
        {"markup", "<m t=\"a&lt;b&gt;&amp;c\"/>", QStringLiteral("a&lt;b&gt;&amp;c")},
        {"quotes", "<m t=\"&apos;&quot;\"/>", QStringLiteral("&#039;&quot;")},
        {"one backslash shows as one", "<m t=\"C:\\dir\\\"/>", QStringLiteral("C:\\dir\\")},
        {"a backslash before a quote", "<m t=\"\\&apos;\"/>", QStringLiteral("\\&#039;")},
        {"a blank between words breaks the line there", "<m t=\"a b\"/>", QStringLiteral("a b")},
        {"two blanks", "<m t=\"a  b\"/>", QStringLiteral("a&nbsp; b")},
        {"three blanks", "<m t=\"a   b\"/>", QStringLiteral("a&nbsp;&nbsp; b")},
        {"blanks at the ends, beside a link or a picture, are followed by a break", "<m t=\" a \"/>",
         QStringLiteral("&nbsp;<wbr>a&nbsp;<wbr>")},
        {"blanks at a line's end and start stay", "<m t=\"a &#10; b\"/>",
         QStringLiteral("a&nbsp;<br/>&nbsp;b")},
        {"placeholders stay in place", "<m t=\"%1 %2 %L1\"/>", QStringLiteral("%1 %2 %L1")},
        {"a line feed", "<m t=\"a&#10;b\"/>", QStringLiteral("a<br/>b")},
        {"a carriage return and line feed", "<m t=\"a&#13;&#10;b\"/>", QStringLiteral("a<br/>b")},
        {"a lone carriage return", "<m t=\"a&#13;b\"/>", QStringLiteral("ab")},
        {"line and paragraph separators break no line",
         "<m t=\"a\xE2\x80\xA8"
         "b\xE2\x80\xA9"
         "c\"/>",
         QString::fromUtf16(u"a\u2028b\u2029c")},
        {"two addresses", "<m t=\"http://a.cn/x https://b.cn/y?q=1&amp;r=2\"/>",
         QStringLiteral(
             "<a href=\"http://a.cn/x\" >http://a.cn/x</a>&nbsp;<wbr><a href=\"https://b.cn/y?q=1&amp;r=2\" "
             ">https://b.cn/y?q=1&amp;r=2</a>")},
        {"an address before an ideograph", "<m t=\"ftp://a.cn/x\xE8\xAE\xBF\"/>",
         QString::fromUtf16(u"<a href=\"ftp://a.cn/x\" >ftp://a.cn/x</a>\u8BBF")},
        {"an address before a double quote", "<m t=\"see http://a.cn/x&quot;y\"/>",
         QStringLiteral("see&nbsp;<wbr><a href=\"http://a.cn/x\" >http://a.cn/x</a>&quot;y")},
        {"an address with an apostrophe and a backslash", "<m t=\"http://a.cn/&apos;\\x\"/>",
         QStringLiteral("<a href=\"http://a.cn/&#039;\\x\" >http://a.cn/&#039;\\x</a>")},
        {"an address in capitals", "<m t=\"HTTP://A.CN\"/>", QStringLiteral("HTTP://A.CN")},
        {"an address through a Mongolian vowel separator", "<m t=\"http://a.cn/x\xE1\xA0\x8Ey z\"/>",
         QString::fromUtf16(u"<a href=\"http://a.cn/x\u180Ey\" >http://a.cn/x\u180Ey</a>&nbsp;<wbr>z")},
        {"an address up to an ideographic space", "<m t=\"http://a.cn/x\xE3\x80\x80y\"/>",
         QString::fromUtf16(u"<a href=\"http://a.cn/x\" >http://a.cn/x</a>\u3000y")},
        {"an address beginning with a bar", "<m t=\"|t|://a\"/>",
         QStringLiteral("<a href=\"|t|://a\" >|t|://a</a>")},
        {"a script address", "<m t=\"javascript://%0Aalert(1)\"/>",
         QStringLiteral("javascript://%0Aalert(1)")},
        // The one thing a line loses, for safety: its direction controls. A
        // visitor's override would reverse the rest of the line and make one
        // file type read as another.
        {"a right-to-left override",
         "<m t=\"invoice\xE2\x80\xAE"
         "fdp.exe please open\"/>",
         QStringLiteral("invoicefdp.exe please open")},
        {"isolates, embeddings and marks",
         "<m t=\"a\xE2\x81\xA7"
         "b\xE2\x81\xA9"
         "c\xE2\x80\xAB"
         "d\xE2\x80\xAC"
         "e\xE2\x80\x8F"
         "f\xD8\x9C"
         "g\"/>",
         QStringLiteral("abcdefg")},
        {"right-to-left letters stay", "<m t=\"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\"/>",
         QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD")},
        {"an override inside an address",
         "<m t=\"http://a.cn/\xE2\x80\xAE"
         "gpj.exe\"/>",
         QStringLiteral("<a href=\"http://a.cn/gpj.exe\" >http://a.cn/gpj.exe</a>")},
        {"no text", "<m t=\"\"/>", QString()},
        {"no text attribute", "<m type=\"0\"/>", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_SAME_HTML(chatHtmlOf(c.xml, true), chatHtmlDiv(c.body));
    }
}

TEST(ChatMessageHtml, AnAddressEndsAtEveryBlankOfQCharAndAtNoOtherCharacter)
{
    // Besides the blanks, the characters the pattern names end an address.
    const auto ends = [](char16_t u) {
        return QChar(u).isSpace() || u == '<' || u == '>' || u == '"' || u == 0x201C || u == 0x201D ||
               (u >= 0x4E00 && u <= 0x9FA5);
    };
    for (char32_t u = 1; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) {
            continue;
        }
        char xml[40];
        std::snprintf(xml, sizeof xml, "<m t=\"http://a&#x%X;b\"/>", static_cast<unsigned>(u));
        const bool ended =
            chatHtmlOf(xml, true).startsWith(QStringLiteral("<div class=\"content\"><a href=\"http://a\" >"));
        EXPECT_EQ(ended, ends(static_cast<char16_t>(u))) << "U+" << std::hex << static_cast<unsigned>(u);
    }
}

TEST(ChatMessageHtml, FontBecomesACheckedInlineStyle)
{
    struct Case
    {
        const char* what;
        std::string attributes;
        QString style;
    };
    const Case cases[] = {
        {"every rule, bold twice",
         "f=\"Tahoma\" w=\"700\" h=\"9\" c=\"ff8000\" cs=\"134\" b=\"1\" i=\"1\" u=\"1\" s=\"1\"",
         QStringLiteral("font-family:Tahoma;font-weight: bold;font-size:9pt;color:#FF8000;font-weight: bold;"
                        "font-style: italic;text-decoration: underline;")},
        {"normal weight", "f=\"Microsoft YaHei\" w=\"400\" h=\"10.5\" c=\"000000\"",
         QStringLiteral("font-family:Microsoft YaHei;font-size:10.5pt;color:#000000;")},
        {"a CJK face", "f=\"\xE5\xAE\x8B\xE4\xBD\x93\"", QString::fromUtf16(u"font-family:\u5B8B\u4F53;")},
        {"a face with a period", "f=\"A.B\"", QStringLiteral("font-family:A.B;")},
        {"a long face", "f=\"Noto Sans CJK SC Regular Bold Italic\"",
         QStringLiteral("font-family:Noto Sans CJK SC Regular Bold Italic;")},
        {"an empty face", "f=\"\"", QStringLiteral("font-family:;")},
        {"a face that adds a declaration", "f=\"x;background:url(http://e.cn/t)\"", QString()},
        {"a face that ends the attribute", "f=\"x&quot; onmouseover=&quot;alert(1)\"", QString()},
        {"a face that ends the script string", "f=\"x&apos;);alert(1)//\"", QString()},
        {"a face with an escape", "f=\"x\\3b color:red\"", QString()},
        {"a face with a comment", "f=\"x/**/y\"", QString()},
        {"a face on two lines", "f=\"x&#10;y\"", QString()},
        {"a size with a declaration", "h=\"9;position:fixed\"", QString()},
        {"a negative size", "h=\"-10\"", QStringLiteral("font-size:-10pt;")},
        {"a size of four digits", "h=\"1234\"", QStringLiteral("font-size:1234pt;")},
        {"a size after a blank", "h=\" 9\"", QStringLiteral("font-size: 9pt;")},
        {"a size that ends the attribute", "h=\"9&quot;onclick=&quot;x\"", QString()},
        {"a colour in capitals", "c=\"FF8000\"", QStringLiteral("color:#FF8000;")},
        {"a short colour", "c=\"f80\"", QStringLiteral("color:#F80000;")},
        {"a colour with a hash", "c=\"#ff8000\"", QStringLiteral("color:#0FF800;")},
        {"a colour with a declaration", "c=\"ff8000;x:y\"", QStringLiteral("color:#FF8000;")},
        {"a colour of no digits", "c=\"zz&quot;;x\"", QStringLiteral("color:#000000;")},
        {"an empty colour", "c=\"\"", QStringLiteral("color:#000000;")},
        {"a weight near bold", "w=\"701\"", QString()},
        {"no font", "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_SAME_HTML(chatHtmlOf("<m t=\"x\" " + c.attributes + "/>"),
                         chatHtmlStyled(c.style, QStringLiteral("x")));
    }
    // Plain leaves the font out; a root without text keeps an empty style.
    EXPECT_SAME_HTML(chatHtmlOf("<m t=\"x\" b=\"1\" c=\"ff0000\"/>", true), chatHtmlDiv(QStringLiteral("x")));
    EXPECT_SAME_HTML(chatHtmlOf("<m b=\"1\"/>"), chatHtmlStyled(QString(), QString()));
    EXPECT_SAME_HTML(chatHtmlOf("<savefile type=\"7\"/>", true), chatHtmlDiv(QString()));
}

TEST(ChatMessageHtml, EmoticonsAndPicturesStandInTheirPlaces)
{
    struct Case
    {
        const char* what;
        std::string xml;
        QString body;
    };
    const QString http = chatHtmlPictureTag(QStringLiteral("http://pic.example.cn/a.png"));
    const Case cases[] = {
        {"an emoticon alone", "<m t=\" \"><f p=\"0\" c=\"/wx\" b=\"1\"/></m>", kChatHtmlEmoticonTag},
        {"an emoticon between words, symbol case ignored",
         "<M t=\"Hi  ok\"><F p=\"2\" c=\"/WX\" b=\"\"/></M>",
         QStringLiteral("Hi") + kChatHtmlEmoticonTag + QStringLiteral("&nbsp;<wbr>ok")},
        {"an unknown emoticon", "<m t=\"a b\"><f p=\"1\" c=\"/nope\" b=\"1\"/></m>", QStringLiteral("ab")},
        {"items out of order",
         "<m t=\"1 2 3\"><f p=\"3\" c=\"http://pic.example.cn/a.png\"/><f p=\"1\" c=\"/wx\" b=\"1\"/></m>",
         QStringLiteral("1") + kChatHtmlEmoticonTag + QStringLiteral("2") + http + QStringLiteral("3")},
        {"two items at one place",
         "<m t=\"a b\"><f p=\"1\" c=\"/wx\" b=\"1\"/><f p=\"1\" c=\"http://pic.example.cn/a.png\"/></m>",
         QStringLiteral("a") + kChatHtmlEmoticonTag + QStringLiteral("b")},
        {"a link beside a picture",
         "<m t=\"http://a.cn  \"><f p=\"12\" c=\"http://pic.example.cn/a.png\"/></m>",
         QStringLiteral("<a href=\"http://a.cn\" >http://a.cn</a>&nbsp;<wbr>") + http},
        {"an override before an item: positions count it, the line leaves it out",
         "<m t=\"a\xE2\x80\xAE"
         "b c\"><f p=\"3\" c=\"/wx\" b=\"1\"/></m>",
         QStringLiteral("ab") + kChatHtmlEmoticonTag + QStringLiteral("c")},
        {"an item without a position", "<m t=\"ab\"><f c=\"/wx\" b=\"1\"/></m>", QStringLiteral("ab")},
        {"an item past the text",
         "<m t=\"ab\"><f p=\"2\" c=\"/wx\" b=\"1\"/><f p=\"99999999999\" c=\"/wx\" b=\"1\"/></m>",
         QStringLiteral("ab")},
        {"an item before the text", "<m t=\"ab\"><f p=\"-1\" c=\"/wx\" b=\"1\"/></m>", QStringLiteral("ab")},
        {"items but no text", "<m t=\"\"><f p=\"0\" c=\"/wx\" b=\"1\"/></m>", QString()},
        {"a picture address with a quote",
         "<m t=\"a b\"><f p=\"1\" c=\"http://pic.example.cn/a&quot;onerror=&quot;x.png\"/></m>",
         QStringLiteral("ab")},
        {"a picture address with an apostrophe and an ampersand",
         "<m t=\" \"><f p=\"0\" c=\"http://pic.example.cn/a.png?x=1&amp;y=&apos;2&apos;\"/></m>",
         chatHtmlPictureTag(QStringLiteral("http://pic.example.cn/a.png?x=1&amp;y=&#039;2&#039;"))},
        {"a picture by script", "<m t=\"a b\"><f p=\"1\" c=\"javascript:alert(1)\"/></m>",
         QStringLiteral("ab")},
        {"a picture from data", "<m t=\"a b\"><f p=\"1\" c=\"data:image/png;base64,AAAA\"/></m>",
         QStringLiteral("ab")},
        {"a path is read on the service, never on this computer",
         "<m t=\"a b\"><f p=\"1\" c=\"/etc/passwd\"/></m>",
         QStringLiteral("a") + chatHtmlPictureTag(QStringLiteral("http://api.kwzkf.example.com/etc/passwd")) +
             QStringLiteral("b")},
        {"a picture from a file URL", "<m t=\"a b\"><f p=\"1\" c=\"file:///etc/passwd\"/></m>",
         QStringLiteral("ab")},
        {"a link after the other half of a split pair",
         "<m t=\"&#x1F600;http://a.cn\"><f p=\"0\" c=\"/wx\" b=\"1\"/></m>",
         kChatHtmlEmoticonTag + QChar(0xDE00) + QStringLiteral("<a href=\"http://a.cn\" >http://a.cn</a>")},
        {"a link ending in the first half of a split pair",
         "<m t=\"http://a.cn&#x1F600;\"><f p=\"12\" c=\"/wx\" b=\"1\"/></m>",
         QStringLiteral("<a href=\"http://a.cn") + QChar(0xD83D) + QStringLiteral("\" >http://a.cn") +
             QChar(0xD83D) + QStringLiteral("</a>") + kChatHtmlEmoticonTag},
        {"a picture by a bare name not on this computer",
         "<m t=\"a b\"><f p=\"1\" c=\"3_1700000000.png\"/></m>", QStringLiteral("ab")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_SAME_HTML(chatHtmlOf(c.xml, true), chatHtmlDiv(c.body));
    }
}

class ChatMessageHtmlOwnPictures : public vztest::ConfigTestEnv
{
protected:
    void SetUp() override
    {
        vztest::ConfigTestEnv::SetUp();
        userFolders("clerk");
        folder = QString::fromStdString(userEmotionFolder());
        ASSERT_FALSE(folder.isEmpty());
    }

    void touch(const QString& name)
    {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString fileUrl(const QString& name) const
    {
        return QUrl::fromLocalFile(folder + name).toString(QUrl::FullyEncoded);
    }

    QString folder;
};

TEST_F(ChatMessageHtmlOwnPictures, TheClerksOwnPictureShowsItsLocalCopyThumbnailFirst)
{
    touch(QStringLiteral("7_1700000000.png"));
    touch(QStringLiteral("8_1700000000.png"));
    touch(QStringLiteral("mini_8_1700000000.png"));
    struct Case
    {
        const char* what;
        std::string content;
        QString src;
    };
    const Case cases[] = {
        {"the composed name, full copy only", "7_1700000000.png",
         fileUrl(QStringLiteral("7_1700000000.png"))},
        {"the uploaded address, with a thumbnail", "http://up.example.cn/p/8_1700000000.png",
         fileUrl(QStringLiteral("mini_8_1700000000.png"))},
        {"a name behind backslashes", "C:\\pics\\8_1700000000.png",
         fileUrl(QStringLiteral("mini_8_1700000000.png"))},
        {"no local copy", "http://up.example.cn/p/9_1700000000.png",
         QStringLiteral("http://up.example.cn/p/9_1700000000.png")},
        {"a path into the folder", (folder + QStringLiteral("7_1700000000.png")).toStdString(),
         fileUrl(QStringLiteral("7_1700000000.png"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string xml = std::string("<m t=\" \"><f p=\"0\" c=\"") + c.content + "\"/></m>";
        EXPECT_SAME_HTML(chatHtmlOf(xml, true), chatHtmlDiv(chatHtmlPictureTag(c.src)));
    }
    // ".." names the folder's parent, not a picture in it.
    EXPECT_SAME_HTML(chatHtmlOf("<m t=\" \"><f p=\"0\" c=\"http://e.cn/..\"/></m>", true),
                     chatHtmlDiv(chatHtmlPictureTag(QStringLiteral("http://e.cn/.."))));
    EXPECT_SAME_HTML(chatHtmlOf("<m t=\"a b\"><f p=\"1\" c=\"..\"/></m>", true),
                     chatHtmlDiv(QStringLiteral("ab")));
}

TEST(ChatMessageHtml, AnEmoticonDrawnAlsoAtTwiceItsSizeOffersTheTwinToThePage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString once = dir.path() + QStringLiteral("/e 01.gif");
    for (const QString& file : {once, dir.path() + QStringLiteral("/e 01@2x.gif")}) {
        QFile touched(file);
        ASSERT_TRUE(touched.open(QIODevice::WriteOnly));
    }
    const auto emotions = [&](const QString&) { return once; };
    CVZChatMessageFormat message;
    QString html;
    ASSERT_TRUE(
        message.toHtml(std::string("<m t=\" \"><f p=\"0\" c=\"/wx\" b=\"1\"/></m>"), html, emotions, true));
    // The tag keeps the picture's own path; the page picks by its ratio.
    const QString url = QUrl::fromLocalFile(once).toString(QUrl::FullyEncoded);
    const QString twin =
        QUrl::fromLocalFile(dir.path() + QStringLiteral("/e 01@2x.gif")).toString(QUrl::FullyEncoded);
    EXPECT_SAME_HTML(
        html, chatHtmlDiv(QStringLiteral("<img src=\"") + url +
                          QStringLiteral("\" class=\"emotion\" alt=\"\" style=\"content:-webkit-image-set("
                                         "url(&quot;") +
                          url + QStringLiteral("&quot;) 1x, url(&quot;") + twin +
                          QStringLiteral("&quot;) 2x)\" />")));

    // Without the twin the tag is the plain one.
    ASSERT_TRUE(QFile::remove(dir.path() + QStringLiteral("/e 01@2x.gif")));
    ASSERT_TRUE(
        message.toHtml(std::string("<m t=\" \"><f p=\"0\" c=\"/wx\" b=\"1\"/></m>"), html, emotions, true));
    EXPECT_SAME_HTML(html, chatHtmlDiv(QStringLiteral("<img src=\"") + url +
                                       QStringLiteral("\" class=\"emotion\" alt=\"\" />")));
}

TEST(ChatMessageHtml, ATwinIsNamedBesideItsPicture)
{
    const struct
    {
        const char* path;
        const char* twin;
    } cases[] = {
        {"/opt/kwzkf/Emotions/e01.gif", "/opt/kwzkf/Emotions/e01@2x.gif"},
        {"C:\\kwzkf\\Skins\\Tip_Notice.png", "C:\\kwzkf\\Skins\\Tip_Notice@2x.png"},
        {"e.tar.gz", "e.tar@2x.gz"},
        {"/opt/kw.zkf/Emotions", ""},
        {"/opt/kwzkf/.hidden", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(vztwin::twinPath(QString::fromLatin1(c.path)), QString::fromLatin1(c.twin));
    }
}

TEST(ChatMessageHtml, FileMessagesAndStateNoticesLeaveTheHtmlToTheCaller)
{
    struct Case
    {
        const char* what;
        std::string xml;
        int type;
        std::string path;
        int size;
    };
    const Case cases[] = {
        {"a file message", "<m type=\"1\" path=\"a.txt\" size=\"12\" t=\"ignored\"/>", 1, "a.txt", 12},
        {"the other file message", "<M type=\"2\" path=\"b.txt\" size=\"3\"/>", 2, "b.txt", 3},
        {"a file notice", "<savefile type=\"2\" path=\"c.txt\" size=\"5\"/>", 2, "c.txt", 5},
        {"a state notice", "<m type=\"5\" st=\"3\" time=\"1700000000\" t=\"left\"/>", 5, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVZChatMessageFormat message;
        QString html = QStringLiteral("untouched");
        EXPECT_TRUE(message.toHtml(c.xml, html, chatHtmlEmoticons, false));
        EXPECT_EQ(html, QStringLiteral("untouched"));
        EXPECT_EQ(message.type(), c.type);
        EXPECT_EQ(message.path(), c.path);
        EXPECT_EQ(message.size(), c.size);
    }
    CVZChatMessageFormat state;
    QString html;
    ASSERT_TRUE(state.toHtml(std::string("<m type=\"5\" st=\"3\" time=\"1700000000\" t=\"left\"/>"), html,
                             chatHtmlEmoticons, false));
    EXPECT_EQ(state.state(), 3);
    EXPECT_EQ(state.time(), 1700000000);
    EXPECT_EQ(state.stateText(), "left");
    // Phone messages are text messages.
    CVZChatMessageFormat phone;
    ASSERT_TRUE(phone.toHtml(std::string("<m type=\"3\" t=\"hi\"/>"), html, chatHtmlEmoticons, true));
    EXPECT_EQ(phone.type(), 3);
    EXPECT_EQ(html, chatHtmlDiv(QStringLiteral("hi")));
}

TEST(ChatMessageHtml, DocumentsThatDoNotParseWholeGiveNoHtml)
{
    for (const vztest::SMalformedChatMessage& c : vztest::malformedChatMessages()) {
        SCOPED_TRACE(c.what);
        CVZChatMessageFormat message;
        QString html = QStringLiteral("untouched");
        EXPECT_FALSE(message.toHtml(c.xml, html, chatHtmlEmoticons, false));
        EXPECT_EQ(html, QStringLiteral("untouched"));
        EXPECT_TRUE(message.items().isEmpty());
        EXPECT_EQ(message.type(), 0);
    }
    // White space around a document is no text after it.
    EXPECT_SAME_HTML(chatHtmlOf(" \r\n<m t=\"x\"/>\r\n\t ", true), chatHtmlDiv(QStringLiteral("x")));
}

TEST(ChatMessageHtml, ALineCarriedInAScriptStringShowsEveryCharacterAsTyped)
{
    // What the page receives is the HTML inside one script string: decoding
    // the string gives the HTML back unchanged, backslashes single.
    CVZChatMessageFormat writer;
    SVZChatFont font;
    font.faceName = "Tahoma";
    font.height = 180;
    const QString typed = QString::fromUtf16(u"C:\\new\\table '%1' \u2028 </script>");
    const std::string xml = writer.toXmlText(typed, font);
    const QString html = chatHtmlOf(xml);
    EXPECT_TRUE(html.contains(QStringLiteral("C:\\new\\table &#039;%1&#039; ")));
    EXPECT_TRUE(html.contains(QChar(0x2028)));
    EXPECT_FALSE(html.contains(QStringLiteral("<br/>")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;/script&gt;")));
    const QString literal = vzscript::jsString(html);
    EXPECT_FALSE(literal.contains(QChar(0x2028)));
    EXPECT_TRUE(literal.contains(QStringLiteral("C:\\\\new\\\\table")));
}

} // namespace
