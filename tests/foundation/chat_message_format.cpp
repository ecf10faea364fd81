// Chat-message XML: the document a chat line travels as, written from the
// text, the chat font and the pictures, and read back the same way; hostile
// documents from visitors read as nothing or as plain values, never crash.

#include "VZChatMessageFormat.h"
#include "chat_message_malformed.h"
#include "vztest_xml_conformance.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

SVZChatFont tahoma9()
{
    SVZChatFont font;
    font.size = SVZChatFont::kSize;
    font.faceName = "Tahoma";
    font.height = 180;
    font.weight = 400;
    font.charSet = 1;
    return font;
}

SVZChatImageItem item(int position, const char* content, bool emotion)
{
    SVZChatImageItem it;
    it.setPosition(position);
    it.setContent(QString::fromUtf8(content));
    it.setIsEmotion(emotion);
    return it;
}

TEST(ChatMessageFormat, TextWithAnEmoticonIsWrittenWithFontAndOneItem)
{
    CVZChatMessageFormat message;
    message.setType(0);
    message.addItem(item(2, "/wx", true));
    EXPECT_FALSE(message.hasPicture());
    const std::string xml = message.toXmlText(QStringLiteral("Hi  ok"), tahoma9());
    EXPECT_EQ(xml, "<m type=\"0\" t=\"Hi  ok\" f=\"Tahoma\" w=\"400\" h=\"9\" c=\"000000\" cs=\"1\">\n"
                   "    <f p=\"2\" c=\"/wx\" b=\"1\" />\n"
                   "</m>\n");
    EXPECT_TRUE(message.items().isEmpty()); // consumed by the writer
}

TEST(ChatMessageFormat, EffectFlagsFollowMaskAndWeight)
{
    struct Case
    {
        const char* what;
        uint32_t mask;
        uint32_t effects;
        uint16_t weight;
        const char* expected; // the flags after cs="1"
    };
    const Case cases[] = {
        {"bold by weight though the mask lacks it", 0, SVZChatFont::kBold, 700, " b=\"1\""},
        {"bold effect without mask or weight", 0, SVZChatFont::kBold, 400, ""},
        {"italic needs mask and effect", SVZChatFont::kItalic, SVZChatFont::kItalic, 400, " i=\"1\""},
        {"italic effect alone", 0, SVZChatFont::kItalic, 400, ""},
        {"all four", 0xF, 0xF, 400, " b=\"1\" i=\"1\" u=\"1\" s=\"1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SVZChatFont font = tahoma9();
        font.mask = c.mask;
        font.effects = c.effects;
        font.weight = c.weight;
        CVZChatMessageFormat message;
        const std::string xml = message.toXmlText(QString(), font);
        const std::string head = "<m type=\"0\" t=\"\" f=\"Tahoma\" w=\"" + std::to_string(c.weight) +
                                 "\" h=\"9\" c=\"000000\" cs=\"1\"";
        EXPECT_EQ(xml, head + c.expected + " />\n");
    }
}

TEST(ChatMessageFormat, HeightColourAndSpecialCharactersRoundTrip)
{
    SVZChatFont font = tahoma9();
    font.height = 210; // 10.5 points: written as 10
    font.textColor = 0x000080FF;
    font.faceName = "宋体";
    CVZChatMessageFormat writer;
    writer.addItem(item(0, "pic<1>.png", false));
    const QString text = QStringLiteral(" <b>&\"'\n第二行");
    const std::string xml = writer.toXmlText(text, font);
    EXPECT_NE(xml.find("h=\"10\""), std::string::npos);
    EXPECT_NE(xml.find("c=\"ff8000\""), std::string::npos);

    CVZChatMessageFormat reader;
    QString readText;
    SVZChatFont readFont;
    EXPECT_FALSE(reader.parseXml(xml, readText, readFont));
    EXPECT_EQ(readText, text);
    EXPECT_EQ(readFont.height, 200);
    EXPECT_EQ(readFont.textColor, 0x000080FFu);
    EXPECT_EQ(readFont.faceName, "宋体");
    EXPECT_EQ(readFont.charSet, 1);
    EXPECT_EQ(readFont.size, SVZChatFont::kSize);
    ASSERT_EQ(reader.items().size(), 1);
    EXPECT_EQ(reader.items().first().content(), QStringLiteral("pic<1>.png"));
    EXPECT_FALSE(reader.items().first().isEmotion());
    EXPECT_TRUE(reader.hasPicture());
}

TEST(ChatMessageFormat, MessagesAreWrittenAndReadBackByteForByte)
{
    struct Case
    {
        const char* what;
        int type;
        QString text;
        SVZChatFont font;
        std::vector<SVZChatImageItem> items;
        std::string xml;
        std::string rewritten; // the document written from what was read; "" when it is xml again
    };
    SVZChatFont songBold = tahoma9();
    songBold.faceName = "宋体";
    songBold.height = 210;
    songBold.textColor = 0x000080FF;
    songBold.weight = 700;
    songBold.charSet = 134;
    songBold.effects = SVZChatFont::kBold;
    SVZChatFont effects = tahoma9();
    effects.mask = effects.effects = SVZChatFont::kItalic | SVZChatFont::kUnderline | SVZChatFont::kStrikeOut;
    SVZChatFont maskedBold = tahoma9();
    maskedBold.mask = maskedBold.effects = SVZChatFont::kBold;
    const Case cases[] = {
        {"an emoticon between words",
         0,
         QStringLiteral("Hi  ok"),
         tahoma9(),
         {item(2, "/wx", true)},
         "<m type=\"0\" t=\"Hi  ok\" f=\"Tahoma\" w=\"400\" h=\"9\" c=\"000000\" cs=\"1\">\n"
         "    <f p=\"2\" c=\"/wx\" b=\"1\" />\n"
         "</m>\n",
         ""},
        {"an emoticon and a picture in CJK text, bold by weight",
         0,
         QStringLiteral("你好 看 "),
         songBold,
         {item(2, "/wx", true), item(4, "3_1700000000.png", false)},
         "<m type=\"0\" t=\"你好 看 \" f=\"宋体\" w=\"700\" h=\"10\" c=\"ff8000\" cs=\"134\" b=\"1\">\n"
         "    <f p=\"2\" c=\"/wx\" b=\"1\" />\n"
         "    <f p=\"4\" c=\"3_1700000000.png\" />\n"
         "</m>\n",
         ""},
        {"italic, underline and strike-out",
         0,
         QStringLiteral("x"),
         effects,
         {},
         "<m type=\"0\" t=\"x\" f=\"Tahoma\" w=\"400\" h=\"9\" c=\"000000\" cs=\"1\" i=\"1\" u=\"1\" s=\"1\" "
         "/>\n",
         ""},
        {"bold in the mask at normal weight reads back at weight 700",
         0,
         QStringLiteral("x"),
         maskedBold,
         {},
         "<m type=\"0\" t=\"x\" f=\"Tahoma\" w=\"400\" h=\"9\" c=\"000000\" cs=\"1\" b=\"1\" />\n",
         "<m type=\"0\" t=\"x\" f=\"Tahoma\" w=\"700\" h=\"9\" c=\"000000\" cs=\"1\" b=\"1\" />\n"},
        {"the escapes",
         0,
         QString::fromUtf16(u"<b>&'\\ %1\t\n\u2028"),
         tahoma9(),
         {},
         "<m type=\"0\" t=\"&lt;b&gt;&amp;&apos;\\ %1&#x09;&#x0A;\u2028\" f=\"Tahoma\" w=\"400\" "
         "h=\"9\" c=\"000000\" cs=\"1\" />\n",
         ""},
        {"a double quote puts the value in single quotes",
         0,
         QStringLiteral("say \"hi\""),
         tahoma9(),
         {},
         "<m type=\"0\" t='say &quot;hi&quot;' f=\"Tahoma\" w=\"400\" h=\"9\" c=\"000000\" cs=\"1\" />\n",
         ""},
        {"an uploaded picture's address",
         3,
         QStringLiteral(" "),
         tahoma9(),
         {item(0, "http://up.example.cn/p/3_1700000000.png?a=1&b=2", false)},
         "<m type=\"3\" t=\" \" f=\"Tahoma\" w=\"400\" h=\"9\" c=\"000000\" cs=\"1\">\n"
         "    <f p=\"0\" c=\"http://up.example.cn/p/3_1700000000.png?a=1&amp;b=2\" />\n"
         "</m>\n",
         ""},
        {"an empty text",
         0,
         QString(),
         tahoma9(),
         {},
         "<m type=\"0\" t=\"\" f=\"Tahoma\" w=\"400\" h=\"9\" c=\"000000\" cs=\"1\" />\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVZChatMessageFormat writer;
        writer.setType(c.type);
        for (const SVZChatImageItem& it : c.items)
            writer.addItem(it);
        EXPECT_EQ(writer.toXmlText(c.text, c.font), c.xml);

        CVZChatMessageFormat reader;
        QString text;
        SVZChatFont font;
        EXPECT_FALSE(reader.parseXml(c.xml, text, font));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(reader.type(), c.type);
        ASSERT_EQ(reader.items().size(), static_cast<int>(c.items.size()));
        for (int i = 0; i < reader.items().size(); ++i) {
            EXPECT_EQ(reader.items().at(i).position(), c.items[size_t(i)].position());
            EXPECT_EQ(reader.items().at(i).content(), c.items[size_t(i)].content());
            EXPECT_EQ(reader.items().at(i).isEmotion(), c.items[size_t(i)].isEmotion());
        }
        const std::string again = reader.toXmlText(text, font);
        EXPECT_EQ(again, c.rewritten.empty() ? c.xml : c.rewritten);
    }
}

// A clerk's line is XML a conforming peer reads: what XML cannot hold (a
// control character, U+FFFE/U+FFFF, a lone surrogate) becomes U+FFFD.
TEST(ChatMessageFormat, CharactersXmlForbidsAreWrittenAsReplacementCharacters)
{
    CVZChatMessageFormat writer;
    const QString text = QString::fromUtf16(u"a\x01\x1f\uffff\ufffeb") + QChar(0xd800) + "c";
    // Qt's own conversion gives a lone surrogate as "?".
    const std::string xml = writer.toXmlText(text, tahoma9());
    EXPECT_EQ(xml, "<m type=\"0\" t=\"a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
                   "b?c\" f=\"Tahoma\" w=\"400\" h=\"9\" c=\"000000\" cs=\"1\" />\n");
    EXPECT_EQ(vztest::notWellFormed({xml}), "");
}

TEST(ChatMessageFormat, BrokenValuesAreReadAsTheyStandAndWrittenBackInForm)
{
    // A short colour counts its missing digits as 0; positions outside the
    // text are kept for the renderer, which draws nothing for them.
    CVZChatMessageFormat reader;
    QString text;
    SVZChatFont font;
    EXPECT_FALSE(
        reader.parseXml(std::string("<m t=\"ab\" c=\"f8\" h=\"x\"><f p=\"-1\" c=\"/wx\" b=\"1\"/><f p=\"7\" "
                                    "c=\"/wx\" b=\"1\"/></m>"),
                        text, font));
    EXPECT_EQ(font.textColor, 0x0000F8u);
    EXPECT_EQ(font.height, 0);
    ASSERT_EQ(reader.items().size(), 2);
    EXPECT_EQ(reader.items().at(0).position(), -1);
    EXPECT_EQ(reader.items().at(1).position(), 7);
    EXPECT_EQ(reader.toXmlText(text, font),
              "<m type=\"0\" t=\"ab\" f=\"\" w=\"0\" h=\"0\" c=\"f80000\" cs=\"1\">\n"
              "    <f p=\"-1\" c=\"/wx\" b=\"1\" />\n"
              "    <f p=\"7\" c=\"/wx\" b=\"1\" />\n"
              "</m>\n");
}

TEST(ChatMessageFormat, ReaderTakesCaseFreeNamesBothColourCasesAndFileNotices)
{
    CVZChatMessageFormat::setEmotionLookup([](const QString& symbol) {
        return symbol == QLatin1String("/wx") ? QStringLiteral("[微笑]") : QString();
    });
    {
        CVZChatMessageFormat message;
        QString text;
        SVZChatFont font;
        EXPECT_FALSE(
            message.parseXml(std::string("<M t=\"x\" c=\"FF8000\" b=\"yes\" u=\"\"><F p=\"0\" c=\"/wx\" "
                                         "b=\"0\"/><f c=\"no position\"/></M>"),
                             text, font));
        EXPECT_EQ(text, QStringLiteral("x"));
        EXPECT_EQ(font.textColor, 0x000080FFu);
        EXPECT_EQ(font.weight, 700);
        EXPECT_TRUE(font.effects & SVZChatFont::kBold);
        EXPECT_EQ(font.underlineType, 1);
        ASSERT_EQ(message.items().size(), 1);
        EXPECT_TRUE(message.items().first().isEmotion());
        EXPECT_EQ(message.items().first().textSymbol(), QStringLiteral("[微笑]"));
    }
    {
        CVZChatMessageFormat message;
        QString text = QStringLiteral("untouched");
        SVZChatFont font;
        EXPECT_TRUE(message.parseXml(std::string("<savefile type=\"2\" path=\"C:\\a.txt\" size=\"12\"/>"),
                                     text, font));
        EXPECT_EQ(message.type(), 2);
        EXPECT_EQ(message.path(), "C:\\a.txt");
        EXPECT_EQ(message.size(), 12);
        EXPECT_EQ(text, QStringLiteral("untouched"));
    }
    CVZChatMessageFormat::setEmotionLookup(nullptr);
}

TEST(ChatMessageFormat, HostileDocumentsReadAsNothingOrAsClampedValues)
{
    struct Case
    {
        const char* what;
        std::string xml;
    };
    const Case cases[] = {
        {"not a document", "hello <"},
        {"no root", "<!-- only a comment -->"},
        {"nested beyond the limit", std::string(5000, '<') + "m"},
        {"deep but well formed",
         [] {
             std::string s;
             for (int i = 0; i < 2000; ++i)
                 s += "<m t=\"x\">";
             for (int i = 0; i < 2000; ++i)
                 s += "</m>";
             return s;
         }()},
        {"larger than a chat line", "<m t=\"" + std::string(200 * 1024, 'a') + "\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVZChatMessageFormat message;
        QString text = QStringLiteral("kept");
        SVZChatFont font;
        EXPECT_FALSE(message.parseXml(c.xml, text, font));
        EXPECT_EQ(text, QStringLiteral("kept"));
        EXPECT_EQ(font.size, SVZChatFont::kSize);
    }
    CVZChatMessageFormat message;
    QString text;
    SVZChatFont font;
    message.parseXml(std::string("<m t=\"\" h=\"99999999999\" w=\"-5\" c=\"zz\"><f p=\"-99999999999\"/></m>"),
                     text, font);
    EXPECT_EQ(font.textColor, 0u);
    ASSERT_EQ(message.items().size(), 1);
    EXPECT_EQ(message.items().first().position(), INT_MIN);
}

TEST(ChatMessageFormat, DocumentsThatDoNotParseWholeAreNoMessage)
{
    for (const vztest::SMalformedChatMessage& c : vztest::malformedChatMessages()) {
        SCOPED_TRACE(c.what);
        CVZChatMessageFormat message;
        QString text = QStringLiteral("untouched");
        SVZChatFont font;
        font.faceName = "Tahoma";
        EXPECT_FALSE(message.parseXml(c.xml, text, font));
        EXPECT_EQ(text, QStringLiteral("untouched"));
        EXPECT_EQ(message.type(), 0);
        EXPECT_TRUE(message.items().isEmpty());
        EXPECT_TRUE(message.path().empty());
        EXPECT_EQ(font.faceName, "");
        EXPECT_EQ(font.size, SVZChatFont::kSize);
    }
    // The same through the text overload, whose NUL must not hide the tail.
    CVZChatMessageFormat message;
    QString text = QStringLiteral("untouched");
    SVZChatFont font;
    EXPECT_FALSE(
        message.parseXml(QStringLiteral("<m t=\"x\"/>") + QChar(0) + QStringLiteral("tail"), text, font));
    EXPECT_EQ(text, QStringLiteral("untouched"));
    // White space around a document is no text after it.
    EXPECT_FALSE(message.parseXml(std::string(" \r\n<m t=\"x\"/>\r\n\t "), text, font));
    EXPECT_EQ(text, QStringLiteral("x"));
}

TEST(ChatMessageFormat, SortingKeepsTheFirstItemOfAPosition)
{
    CVZChatMessageFormat message;
    message.addItem(item(5, "first", false));
    message.addItem(item(2, "two", true));
    message.addItem(item(5, "second", false));
    message.sortItems();
    ASSERT_EQ(message.items().size(), 2);
    EXPECT_EQ(message.items().at(0).position(), 2);
    EXPECT_EQ(message.items().at(1).content(), QStringLiteral("first"));
    SVZChatImageItem taken;
    EXPECT_TRUE(message.takeFirstItem(taken));
    EXPECT_EQ(taken.content(), QStringLiteral("two"));
    EXPECT_TRUE(message.takeFirstItem(taken));
    EXPECT_FALSE(message.takeFirstItem(taken));
}

TEST(ChatMessageFormat, FileMessagesCarryOnlyPathAndSize)
{
    CVZChatMessageFormat message;
    message.setType(1);
    message.setPath("report.pdf");
    message.setSize(1024);
    message.addItem(item(0, "ignored", false));
    EXPECT_EQ(message.toXmlText(QStringLiteral("ignored"), tahoma9()),
              "<m type=\"1\" path=\"report.pdf\" size=\"1024\" />\n");
}

} // namespace
