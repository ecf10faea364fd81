// TinyXML on text from outside: inputs that made it read past the end of the
// text (a UTF-8 lead byte or an entity cut short at the very end) parse
// without touching memory beyond the text, and files load as LoadFile would.
#include "VZXmlDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

const std::string kCutElementName(
    "\x3c\x44\x41\x75\x6c\x65\x75\x64\x20\x2f\x3e\x3c\x65\x77\x72\x6f\x72\x49\x81\x2f\x3e\x3c\x64\x6c"
    "\x49\x81\x2f\x3e\x3c\x65\x72\x6f\x62\x80\x64\x3e\x2f\x20\x49\x65\x3c\x65\x77\x72\x6d\x72\x41\x81"
    "\x2f\x3e\xdf\x3c\x65\x72\x72\x6f\x61\x74\x64\x6b\x72\x72\x61\x74\xe8",
    65);

const std::string kCutAfterStruct(
    "\x3c\x76\x61\x6c\x75\x65\x3e\x3c\x73\x74\x72\x75\x63\x74\x3e\x0a\x3c\x6d\x65\x6d\x62\x65\x72\x3e"
    "\x0a\x3c\x6e\x61\x6d\x65\x3e\x69\x64\x3c\x2f\x6e\x61\x6d\x65\x3e\x0a\x3c\x76\x61\x6c\x75\x65\x3e"
    "\x3c\x69\x6e\x74\x3e\x31\x3c\x2f\x69\x6e\x74\x3e\x3c\x2f\x76\x61\x6c\x75\x65\x3e\x0a\x3c\x2f\x6d"
    "\x65\x6d\x62\x65\x72\x3e\x0a\x3c\x6d\x65\x6d\x62\x65\x72\x3e\x0a\x3c\x6e\x61\x6d\x65\x3e\x74\x79"
    "\x70\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
    "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
    "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
    "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x65\x3c\x2f\x6e\x61\x6d\x65\x3e\x0a\x3c\x76\x61\x6c\x75"
    "\x65\x3e\x3c\x73\x74\x72\x69\x6e\x67\x3e\x3c\x2f\x73\x74\x72\x69\x6e\x67\x3e\x3c\x2f\x76\x61\x6c"
    "\x75\x65\x3e\x0a\x3c\x2f\x6d\x65\x6d\x62\x65\x72\x3e\x0a\x3c\x6d\x65\x6d\x62\x65\x72\x3e\x0a\x3c"
    "\x6e\x61\x6d\x65\x3e\x6e\x61\x6d\x65\x3c\x2f\x6e\x61\x6d\x65\x3e\x0a\x3c\x76\x61\x6c\x75\x65\x3e"
    "\x3c\x73\x74\x72\x69\x6e\x67\x3e\xe7\x8e\x8b\xe5\xb0\x8f\xe6\x98\x8e\x3c\x2f\x73\x74\x72\x69\x6e"
    "\x67\x3e\x3c\x2f\x76\x61\x6c\x75\x65\x3e\x0a\x3c\x2f\x6d\x65\x6d\x62\x65\x72\x3e\x0a\x3c\x6d\x65"
    "\x6d\x62\x65\x72\x3e\x0a\x3c\x6e\x61\x6d\x65\x3e\x6d\x65\x6d\x62\x65\x72\x6e\x61\x6d\x65\x3c\x2f"
    "\x6e\x61\x6d\x65\x3e\x0a\x3c\x76\x61\x6c\x75\x65\x3e\x3c\x73\x74\x72\x69\x6e\x67\x3e\x78\x6d\x3c"
    "\x2f\x73\x74\x72\x69\x6e\x67\x3e\x3c\x2f\x76\x61\x6c\x75\x65\x3e\x0a\x3c\x2f\x6d\x65\x6d\x62\x65"
    "\x72\x3e\x0a\x3c\x6d\x65\x6d\x62\x65\x72\x3e\x0a\x3c\x6e\x61\x6d\x65\x3e\x74\x65\x6c\x65\x70\x68"
    "\x63\x6f\x6e\x65\x6e\x75\x6d\x62\x65\x72\x3c\x2f\x6e\x61\x6d\x65\x3e\x0a\x3c\x76\x61\x6c\x75\x65"
    "\x3e\x3c\x73\x74\x72\x69\x6e\x67\x3e\x30\x31\x30\x2d\x31\x32\x33\x34\x3c\x2f\x73\x74\x72\x69\x6e"
    "\x67\x3e\x3c\x2f\x76\x61\x6c\x75\x65\x3e\x0a\x3c\x2f\x6d\x65\x6d\x62\x65\x72\x3e\x0a\x3c\x6d\x65"
    "\x6d\x62\x65\x72\x3e\x0a\x3c\x6e\x61\x6d\x65\x3e\x76\x69\x73\x69\x74\x6f\x72\x69\x64\x3c\x2f\x6e"
    "\x61\x6d\x65\x3e\x0a\x3c\x76\x61\x6c\x75\x65\x3e\x3c\x69\x6e\x74\x3e\x34\x32\x34\x32\x3c\x2f\x69"
    "\x6e\x74\x3e\x3c\x2f\x76\x61\x6c\x75\x65\x3e\x0a\x3c\x2f\x6d\x65\x6d\x62\x65\x72\x3e\x0a\x3c\x6d"
    "\x65\x6d\x62\x65\x72\x3e\x0a\x3c\x6e\x61\x6d\x65\x3e\x77\x65\x62\x73\x69\x74\x65\x69\x64\x3c\x2f"
    "\x6e\x61\x6d\x65\x3e\x0a\x3c\x76\x61\x6c\x75\x65\x3e\x3c\x69\x6e\x74\x3e\x37\x37\x3c\x2f\x69\x6e"
    "\x74\x3e\x3c\x2f\x76\x61\x6c\x75\x65\x3e\x0a\x3c\x2f\x6d\x65\x6d\x62\x65\x72\x3e\x0a\x3c\x6d\x65"
    "\x6d\x62\x65\x72\x3e\x0a\x3c\x6e\x61\x6d\x65\x3e\x69\x64\x65\xff\xff\xff\xf9\x79\x3c\x2f\x6e\x61"
    "\x6d\x65\x3e\x0a\x3c\x76\x61\x6c\x75\x65\x3e\x3c\x69\x6e\x74\x3e\x32\x3c\x2f\x69\x6e\x74\x3e\x3c"
    "\x2f\x76\x61\x6c\x75\x65\x3e\x0a\x3c\x2f\x6d\x65\x6d\x62\x65\x72\x3e\x0a\x3c\x6d\x65\x6d\x62\x65"
    "\x72\x3e\x0a\x3c\x6e\x61\x6d\x65\x3e\x6d\x6f\x62\x69\x6c\x65\x70\x68\x6f\x6e\x65\x3c\x2f\x6e\x61"
    "\x6d\x65\x3e\x0a\x3c\x76\x61\x6c\x75\x65\x3e\x3c\x73\x74\x72\x69\x6e\x67\x3e\x31\x33\x38\x3c\x2f"
    "\x73\x74\x72\x69\x6e\x67\x3e\x3c\x2f\x76\x61\x6c\x75\x65\x3e\x0a\x3c\x2f\x6d\x65\x6d\x62\x65\x72"
    "\x3e\x0a\x3c\x6d\x65\x6d\x62\x65\x72\x3e\x0a\x3c\x6e\x61\x6d\x65\x3e\x66\x61\x78\x67\x3c\x2f\x6e"
    "\x61\x6d\x65\x3e\x0a\x3c\x76\x61\x6c\x75\x65\x3e\x3c\x73\x74\x72\x69\x6e\x67\x3e\x77\x77\x3c\x2f"
    "\x73\x74\x72\x69\x6e\x67\x3e\x3c\x2f\x76\x61\x6c\x75\x65\x3e\x0a\x3c\x2f\x6d\x65\x6d\x62\x65\x72"
    "\x3e\x0a\x3c\x6d\x65\x6d\x62\x65\x72\x3e\x0a\x3c\x6e\x61\x6d\x65\x3e\x75\x70\x64\x61\x74\x65\x74"
    "\x69\x6d\x65\x3c\x2f\x6e\x61\x6d\x65\x3e\x0a\x3c\x76\x61\x6c\x75\x65\x3e\x3c\x69\x6e\x74\x3e\x34"
    "\x3c\x2f\x69\x6e\x74\x3e\x3c\x2f\x76\x61\x6c\x75\x65\x3e\x0a\x3c\x2f\x6d\x65\x6d\x62\x65\x72\x3e"
    "\x0a\x3c\x6d\x65\x6d\x62\x65\x72\x3e\x0a\x3c\x6e\x61\x6d\x65\x3e\x61\x72\x65\x61\x31\x63\x72\x65"
    "\x61\x74\x65\x74\x69\x6d\x65\x3c\x2f\x6e\x61\x6d\x65\x3e\x0a\x3c\x76\x61\x6c\x75\x65\x3e\x3c\x69"
    "\x6e\x74\x3e\x36\x3c\x2f\x69\x6e\x74\x3e\x3c\x2f\x76\x61\x6c\x75\x65\x3e\x0a\x3c\x2f\x6d\x65\x6d"
    "\x62\x65\x72\x3e\x0a\x3c\x2f\x73\x74\x72\x75\x63\x74\x3e\xc4\xd0\x89\x9e\x93\x8a\x9a\xca",
    1006);

} // namespace

TEST(XmlDocument, TextCutInsideAMultiByteCharacterStaysInsideTheText)
{
    // Under AddressSanitizer a read past either text fails this test.
    for (const std::string* text : {&kCutElementName, &kCutAfterStruct}) {
        TiXmlDocument document;
        parseXmlText(document, *text, TIXML_ENCODING_UTF8);
        TiXmlDocument again;
        parseXmlText(again, *text);
    }
    for (const char* tail : {"<a>&#x", "<a>&am", "<\xf0", "<a \xf4", "<a>\xe8"}) {
        TiXmlDocument document;
        EXPECT_FALSE(parseXmlText(document, tail, TIXML_ENCODING_UTF8)) << tail;
    }
}

TEST(XmlDocument, ParsesUpToTheFirstNulAndReportsErrors)
{
    TiXmlDocument document;
    ASSERT_TRUE(parseXmlText(document, std::string("<data a=\"1\"/>\0<junk", 19)));
    EXPECT_STREQ("1", document.RootElement()->Attribute("a"));
    TiXmlDocument empty;
    EXPECT_FALSE(parseXmlText(empty, ""));
}

TEST(XmlDocument, FilesLoadWithLineEndsNormalised)
{
    const std::string path = testing::TempDir() + "xml_document_test.xml";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fputs("<vzkt>\r\n<AppName>a\rb\r\nc</AppName></vzkt>", f);
    std::fclose(f);
    TiXmlDocument document;
    ASSERT_TRUE(loadXmlFile(document, path));
    // Line ends become "\n", which TinyXML then condenses like any white space.
    EXPECT_STREQ("a b c", document.RootElement()->FirstChildElement("AppName")->GetText());
    std::remove(path.c_str());
    TiXmlDocument missing;
    EXPECT_FALSE(loadXmlFile(missing, path));
}

namespace {

std::string nested(int depth, const std::string& inner = "")
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

std::string attributes(int count)
{
    std::string text = "<r";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
    return text + "><c/></r>";
}

// The deepest element nesting in what TinyXML built, a failed parse included
// (TinyXML keeps every element it entered).
int treeDepth(const TiXmlNode* node)
{
    int deepest = 0;
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
        deepest = std::max(deepest, treeDepth(child));
    return deepest + (node->ToElement() ? 1 : 0);
}

} // namespace

TEST(XmlDocument, HostileDocumentsAreRefusedBeforeParsing)
{
    struct Case
    {
        const char* name;
        std::string text;
        TiXmlEncoding encoding;
        EVZXmlFault expected;
    };
    const std::string shallowMarkup =
        "<r>" + std::string(5000, '<') + "</r>"; // text '<' runs are not elements
    const Case cases[] = {
        {"deepest allowed", nested(kVZXmlMaxDepth), TIXML_DEFAULT_ENCODING, EVZXmlFault::None},
        {"one level too deep", nested(kVZXmlMaxDepth + 1), TIXML_DEFAULT_ENCODING, EVZXmlFault::TooDeep},
        {"40000 levels", nested(40000), TIXML_DEFAULT_ENCODING, EVZXmlFault::TooDeep},
        {"40000 open, never closed", nested(40000).substr(0, 120000), TIXML_DEFAULT_ENCODING,
         EVZXmlFault::TooDeep},
        {"deep nesting inside a comment", "<r><!--" + nested(5000) + "--></r>", TIXML_DEFAULT_ENCODING,
         EVZXmlFault::None},
        {"deep nesting inside CDATA", "<r><![CDATA[" + nested(5000) + "]]></r>", TIXML_ENCODING_UTF8,
         EVZXmlFault::None},
        {"deep nesting inside an attribute", "<r a=\"" + nested(5000) + "\"/>", TIXML_DEFAULT_ENCODING,
         EVZXmlFault::None},
        {"deep nesting inside a single-quoted attribute", "<r a='" + nested(5000) + "'></r>",
         TIXML_DEFAULT_ENCODING, EVZXmlFault::None},
        {"deep nesting in a processing instruction", "<r><?pi " + std::string(5000, '<') + "?></r>",
         TIXML_DEFAULT_ENCODING, EVZXmlFault::None},
        {"siblings are not nesting",
         [] {
             std::string t = "<r>";
             for (int i = 0; i < 20000; ++i)
                 t += "<a/><b>x</b>";
             return t + "</r>";
         }(),
         TIXML_DEFAULT_ENCODING, EVZXmlFault::None},
        // A cut-short UTF-8 lead byte swallows "<!" in TinyXML's UTF-8 mode, so
        // what follows is no comment there: its elements count.
        {"lead byte hides a comment opener", "<r>\xe8<!--" + nested(kVZXmlMaxDepth) + "--></r>",
         TIXML_ENCODING_UTF8, EVZXmlFault::TooDeep},
        {"same bytes read one by one", "<r>\xe8<!--" + nested(kVZXmlMaxDepth) + "--></r>",
         TIXML_ENCODING_LEGACY, EVZXmlFault::None},
        // TinyXML reads "&#x" up to the next ';' and skips what lies before
        // the last 'x': here the comment opener.
        {"hex entity hides a comment opener", "<r>&#x<!--x;" + nested(kVZXmlMaxDepth) + "--></r>",
         TIXML_DEFAULT_ENCODING, EVZXmlFault::TooDeep},
        // A declaration's quoted value may hold '>'.
        {"declaration value holds a comment opener",
         "<?xml version=\"a> <!--\" ?><r>" + nested(kVZXmlMaxDepth) + "</r><!-- -->", TIXML_DEFAULT_ENCODING,
         EVZXmlFault::TooDeep},
        {"declared UTF-8 switches to UTF-8 stepping",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><r>\xe8<!--" + nested(kVZXmlMaxDepth) + "--></r>",
         TIXML_DEFAULT_ENCODING, EVZXmlFault::TooDeep},
        {"declared GBK steps byte by byte",
         "<?xml version=\"1.0\" encoding=\"GBK\"?><r>\xe8<!--" + nested(kVZXmlMaxDepth) + "--></r>",
         TIXML_DEFAULT_ENCODING, EVZXmlFault::None},
        {"text with many '<' after a lead byte", shallowMarkup, TIXML_ENCODING_UTF8, EVZXmlFault::Malformed},
        {"most attributes allowed", attributes(kVZXmlMaxAttributes), TIXML_DEFAULT_ENCODING,
         EVZXmlFault::None},
        {"one attribute too many", attributes(kVZXmlMaxAttributes + 1), TIXML_DEFAULT_ENCODING,
         EVZXmlFault::TooManyAttributes},
        {"larger than the cap", "<r>" + std::string(kVZXmlSignInTextMaxBytes, 'x') + "</r>",
         TIXML_ENCODING_UTF8, EVZXmlFault::TooLarge},
    };
    for (const Case& c : cases) {
        TiXmlDocument document;
        EVZXmlFault fault = EVZXmlFault::Malformed;
        const bool parsed = parseXmlText(document, c.text, c.encoding, kVZXmlServiceReplyMaxBytes, &fault);
        if (c.expected == EVZXmlFault::TooLarge) {
            EXPECT_FALSE(parseXmlText(document, c.text, c.encoding, kVZXmlSignInTextMaxBytes, &fault))
                << c.name;
        }
        EXPECT_EQ(c.expected, fault) << c.name << ": " << xmlFaultText(fault);
        if (c.expected == EVZXmlFault::None) {
            EXPECT_TRUE(parsed) << c.name << ": " << document.ErrorDesc();
        }
        if (c.expected != EVZXmlFault::None && c.expected != EVZXmlFault::Malformed) {
            EXPECT_TRUE(document.Error()) << c.name;
            EXPECT_EQ(nullptr, document.FirstChild()) << c.name;
        }
    }
}

TEST(XmlDocument, StreamsAreReadNoFurtherThanTheCap)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(nullptr, f);
    const std::string text = "<vzkt><version>1</version></vzkt>";
    std::fputs(text.c_str(), f);
    for (size_t cap : {text.size(), text.size() - 1}) {
        std::rewind(f);
        TiXmlDocument document;
        EVZXmlFault fault = EVZXmlFault::None;
        const bool loaded = loadXmlStream(document, f, TIXML_ENCODING_UNKNOWN, cap, &fault);
        EXPECT_EQ(cap == text.size(), loaded) << cap;
        EXPECT_EQ(cap == text.size() ? EVZXmlFault::None : EVZXmlFault::TooLarge, fault) << cap;
        // A refused stream was read to one byte past the cap, not to its end.
        if (!loaded) {
            EXPECT_EQ(long(cap + 1), std::ftell(f));
        }
    }
    std::fclose(f);
    TiXmlDocument missing;
    EVZXmlFault fault = EVZXmlFault::None;
    EXPECT_FALSE(loadXmlFile(missing, "/nonexistent/x.xml", TIXML_ENCODING_UNKNOWN, 1024, &fault));
    EXPECT_EQ(EVZXmlFault::Unreadable, fault);
}

// The depth check must follow TinyXML through any text: on random soups of
// the tokens where their readings could part, it counts exactly the nesting
// TinyXML reaches, a failed parse included.
TEST(XmlDocument, DepthCheckFollowsTinyXmlThroughTokenSoup)
{
    const char* tokens[] = {
        "<a>",  "</a>",         "<b x='1'>", "</b>", "<c/>",      "<!--",  "-->", "<![CDATA[",
        "]]>",  "<?xml ",       "?>",        "<!",   ">",         "'",     "\"",  "=",
        " ",    "&#x",          "x",         ";",    "&amp;",     "&#",    "1",   "\xe8",
        "\xf0", "\xc3\xa9",     "<",         "/",    "encoding=", "UTF-8", "GBK", "<_d ",
        "y=\"", "\xef\xbb\xbf", "</",        "<a",   "\n",        "z"};
    const size_t count = sizeof tokens / sizeof tokens[0];
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    int parsedCount = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = 1 + int(next() % 40);
        for (int i = 0; i < length; ++i)
            text += tokens[next() % count];
        for (TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY}) {
            TiXmlDocument document;
            std::string padded = text;
            padded.append(16, '\0');
            document.Parse(padded.c_str(), nullptr, encoding);
            parsedCount += document.Error() ? 0 : 1;
            ASSERT_EQ(treeDepth(&document), xmlNestingDepth(text, encoding, 1000))
                << "encoding " << encoding << ": " << text;
        }
    }
    EXPECT_GT(parsedCount, 1000); // the soup is not all errors
}

TEST(XmlDocument, DepthCheckTakesLinearTime)
{
    // 40,000 levels in TinyXML took seconds; the check stops at the limit, and
    // a flat document of the same size passes in one pass. Under sanitizers
    // either takes milliseconds, so a quadratic scan would stand out in the log.
    const std::string deep = nested(100000);
    EXPECT_EQ(kVZXmlMaxDepth + 1, xmlNestingDepth(deep));
    std::string flat = "<r>";
    for (int i = 0; i < 100000; ++i)
        flat += "<a><b/></a>";
    flat += "</r>";
    EXPECT_EQ(3, xmlNestingDepth(flat));
}
