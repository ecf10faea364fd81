// Reading XML-RPC value text: the scanner's tolerances, what it refuses, and
// its behaviour on hostile input (offsets, depth, long unterminated text).
#include "XmlRpc.h"
#include "xmlrpc_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using XmlRpc::XmlRpcUtil;
using XmlRpc::XmlRpcValue;

using xmlrpctest::bytesValue;
using xmlrpctest::dateTime;

namespace {

XmlRpcValue array(std::vector<XmlRpcValue> items)
{
    XmlRpcValue v;
    v.setSize(0);
    for (size_t i = 0; i < items.size(); ++i)
        v[static_cast<int>(i)] = items[i];
    return v;
}

XmlRpcValue parse(const std::string& text, bool* ok = nullptr, int* end = nullptr)
{
    int offset = 0;
    XmlRpcValue v;
    const bool parsed = v.fromXml(text, &offset);
    if (ok)
        *ok = parsed;
    if (end)
        *end = offset;
    return v;
}

} // namespace

TEST(XmlRpcParse, TolerantReadingTable)
{
    struct Case
    {
        std::string text;
        XmlRpcValue expected;
    };
    XmlRpcValue member;
    member["a&amp;b"] = 1;
    XmlRpcValue firstWins;
    firstWins["k"] = 1;
    XmlRpcValue unnamed;
    unnamed[""] = std::string("v");
    const std::vector<Case> cases = {
        {"<value>x</value>", XmlRpcValue("x")},
        {"<value>  x  </value>", XmlRpcValue("  x  ")},
        {"  \r\n<value>x</value>", XmlRpcValue("x")},
        {"<value></value>", XmlRpcValue("")},
        {"<value>\n</value>", XmlRpcValue("\n")},
        {"<value>  </value>", XmlRpcValue("  ")},
        {"<value><string></string></value>", XmlRpcValue("")},
        {"<value><string/></value>", XmlRpcValue("")},
        {"<value> <string> s </string> </value>", XmlRpcValue(" s ")},
        {"<value>a&#39;b&amp;c</value>", XmlRpcValue("a'b&c")},
        {"<value>&lt;&gt;&amp;&apos;&quot;</value>", XmlRpcValue("<>&'\"")},
        {"<value>&unknown; & &amp</value>", XmlRpcValue("&unknown; & &amp")},
        {"<value>x&</value>", XmlRpcValue("x&")},
        {"<value>\xe4\xbd\xa0</value>", XmlRpcValue("\xe4\xbd\xa0")},
        {"<value><i4>42</i4></value>", XmlRpcValue(42)},
        {"<value><i4> 5</i4></value>", XmlRpcValue(5)},
        {"<value><int>-7</int></value>", XmlRpcValue(-7)},
        {"<value><i4>+3x</i4></value>", XmlRpcValue(3)},
        {"<value><i4>99999999999</i4></value>", XmlRpcValue(2147483647)},
        {"<value><i4>-99999999999</i4></value>", XmlRpcValue(-2147483647 - 1)},
        {"<value><boolean>1</boolean></value>", XmlRpcValue(true)},
        {"<value><boolean>0</boolean></value>", XmlRpcValue(false)},
        {"<value><double>1.5</double></value>", XmlRpcValue(1.5)},
        {"<value><double> -2e3</double></value>", XmlRpcValue(-2000.0)},
        {"<value><dateTime.iso8601>20240102T03:04:05</dateTime.iso8601></value>",
         XmlRpcValue(dateTime(2024, 1, 2, 3, 4, 5))},
        {"<value><dateTime.iso8601>19991399T99:98:97</dateTime.iso8601></value>",
         XmlRpcValue(dateTime(1999, 13, 99, 99, 98, 97))},
        {"<value><base64>TWFu</base64></value>", bytesValue("Man")},
        {"<value><base64>\nTW\r\nF u\tTW E=</base64></value>", bytesValue("ManMa")},
        {"<value><base64>TQ==TWFu</base64></value>", bytesValue("M")},
        {"<value><base64>TWF</base64></value>", bytesValue("")},
        {"<value><base64>=TWFu</base64></value>", bytesValue("")},
        {"<value><base64></base64></value>", bytesValue("")},
        {"<value><array><data></data></array></value>", array({})},
        {"<value><array><data><value>1</value><value><i4>2</i4></value><value/></data></array></value>",
         array({XmlRpcValue("1"), XmlRpcValue(2)})},
        {"<value><array><data><value>a</value></array></value>", array({XmlRpcValue("a")})},
        {"<value><struct><member><name>a&amp;b</name><value><i4>1</i4></value></member></struct></value>",
         member},
        {"<value><struct><member><name>k</name><value><i4>1</i4></value></member>"
         "<member><name>k</name><value><i4>2</i4></value></member></struct></value>",
         firstWins},
        {"<value><struct><member><value>v</value></member></struct></value>", unnamed},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const XmlRpcValue v = parse(c.text, &ok);
        EXPECT_TRUE(ok) << c.text;
        EXPECT_TRUE(v == c.expected) << c.text << " read as " << v;
    }
}

TEST(XmlRpcParse, NumericReferencesAboveAsciiBecomeUtf8)
{
    struct Case
    {
        const char* text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"&#65;", "A"},
        {"&#20320;&#22909;", "\xe4\xbd\xa0\xe5\xa5\xbd"},
        {"&#233;", "\xc3\xa9"},
        {"&#128512;", "\xf0\x9f\x98\x80"},
        {"&#1114111;", "\xf4\x8f\xbf\xbf"},
        {"&#1114112;", "\xef\xbf\xbd"},
        {"&#55296;", "\xef\xbf\xbd"},
        {"&#99999999999999;", "\xef\xbf\xbd"},
        {"&#x41;", std::string(1, '\0')},
        {"&#;", std::string(1, '\0')},
        {"&#66 tail;after", "Bafter"},
        {"&#66", "&#66"},
        {"a&#;b&#", std::string("a\0b&#", 5)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlRpcUtil::xmlDecode(c.text), c.expected) << c.text;
    EXPECT_TRUE(parse("<value>&#20320;</value>") == XmlRpcValue("\xe4\xbd\xa0"));
}

TEST(XmlRpcParse, RefusedInputLeavesValueInvalidAndOffsetAlone)
{
    const std::vector<std::string> refused = {
        "",
        "x",
        "<value/>",
        "<value>abc",
        "<value><nil/></value>",
        "<value><boolean>2</boolean></value>",
        "<value><boolean>x</boolean></value>",
        "<value><i4></i4></value>",
        "<value><i4>-</i4></value>",
        "<value><double>abc</double></value>",
        "<value><dateTime.iso8601>20240102T03:04</dateTime.iso8601></value>",
        "<value><dateTime.iso8601>20240102T03:04:05",
        "<value><base64>TWFu",
        "<value><array></array></value>",
        "<value><struct><member><name>a</name><value/></member></struct></value>",
        "<value><struct><member><name>a</name></member></struct></value>",
        "<value><i4 >1</i4></value>",
        "<value><string",
        "<value>   <",
    };
    for (const std::string& text : refused) {
        XmlRpcValue v(5);
        int offset = 0;
        EXPECT_FALSE(v.fromXml(text, &offset)) << text;
        EXPECT_EQ(offset, 0) << text;
        EXPECT_FALSE(v.valid()) << text;
        XmlRpcValue constructed(text, &offset);
        EXPECT_FALSE(constructed.valid()) << text;
    }
}

TEST(XmlRpcParse, OffsetMovesPastTheValueEndTag)
{
    const std::string text = "<params><value><i4>1</i4></value><value>two</value> trailing";
    int offset = 8;
    XmlRpcValue first(text, &offset);
    EXPECT_EQ(int(first), 1);
    EXPECT_EQ(text.substr(offset, 7), "<value>");
    XmlRpcValue second(text, &offset);
    EXPECT_EQ(static_cast<std::string&>(second), "two");
    EXPECT_EQ(text.substr(offset), " trailing");
    // A value without its end tag still reads; the offset stays after its content.
    const std::string open = "<value><i4>9</i4>";
    offset = 0;
    EXPECT_TRUE(XmlRpcValue().fromXml(open, &offset));
    EXPECT_EQ(offset, 12);

    for (int bad : {-1, static_cast<int>(text.size()) + 1}) {
        offset = bad;
        XmlRpcValue v;
        EXPECT_FALSE(v.fromXml(text, &offset));
        EXPECT_EQ(offset, bad);
    }
    EXPECT_FALSE(XmlRpcValue().fromXml(text, nullptr));
}

TEST(XmlRpcParse, ArrayElementFailureEndsArrayButMemberFailureFailsStruct)
{
    bool ok = false;
    XmlRpcValue v = parse("<value><array><data><value><i4>1</i4></value><value>b</value><value><nil/></value>"
                          "<value><i4>4</i4></value></data></array></value>",
                          &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(int(v[0]), 1);

    parse("<value><struct><member><name>a</name><value><i4>1</i4></value></member>"
          "<member><name>b</name><value><nil/></value></member></struct></value>",
          &ok);
    EXPECT_FALSE(ok);
}

TEST(XmlRpcParse, NestingDeeperThanTheLimitFailsTheWholeValue)
{
    auto nested = [](int depth, const char* open, const char* close) {
        std::string text;
        for (int i = 1; i < depth; ++i)
            text += open;
        text += "<value><i4>1</i4></value>";
        for (int i = 1; i < depth; ++i)
            text += close;
        return text;
    };
    const int limit = XmlRpcValue::kMaxParseDepth;
    const char* arrayOpen = "<value><array><data>";
    const char* arrayClose = "</data></array></value>";
    const char* structOpen = "<value><struct><member><name>m</name>";
    const char* structClose = "</member></struct></value>";

    bool ok = false;
    XmlRpcValue v = parse(nested(limit, arrayOpen, arrayClose), &ok);
    EXPECT_TRUE(ok);
    parse(nested(limit + 1, arrayOpen, arrayClose), &ok);
    EXPECT_FALSE(ok) << "an over-deep array element must not silently truncate";
    parse(nested(limit, structOpen, structClose), &ok);
    EXPECT_TRUE(ok);
    parse(nested(limit + 1, structOpen, structClose), &ok);
    EXPECT_FALSE(ok);
    // Far too deep: refused without exhausting the stack.
    parse(nested(200000, arrayOpen, arrayClose), &ok);
    EXPECT_FALSE(ok);
}

TEST(XmlRpcParse, LongHostileTextsParseInOnePass)
{
    // Each of these would be rescanned per element by a naive search and take
    // minutes; they must parse (or fail) promptly with the right result.
    const int n = 200000;
    std::string noValueEnd = "<value><array><data>";
    for (int i = 0; i < n; ++i)
        noValueEnd += "<value><i4>1";
    bool ok = false;
    XmlRpcValue v = parse(noValueEnd, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(v.size(), n);

    std::string noNames = "<value><struct>";
    for (int i = 0; i < n; ++i)
        noNames += "<member><value>v</value></member>";
    noNames += "</struct></value>";
    v = parse(noNames, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(v.size(), 1);

    std::string references = "<value>";
    for (int i = 0; i < n; ++i)
        references += "&#1";
    references += "</value>";
    v = parse(references, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(v.size(), 3 * n);

    // Every inner array stops at the same unreadable element, found once.
    std::string arrays = "<value><array><data>";
    for (int i = 0; i < n / 4; ++i)
        arrays += "<value><array><data><value><zz";
    arrays += ">";
    v = parse(arrays, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(v.size(), 1);

    std::string untyped = "<value><array><data>";
    for (int i = 0; i < n; ++i)
        untyped += "<value>text ";
    v = parse(untyped, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(v.size(), n - 1) << "the last text has no '<' after it";

    std::string digits = "<value><double>1" + std::string(1000000, '0') + "</double></value>";
    v = parse(digits, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(double(v), HUGE_VAL);
}

TEST(XmlRpcParse, EncodedValuesReadBackEqual)
{
    XmlRpcValue v;
    v["bool"] = true;
    v["int"] = -12345;
    v["double"] = 0.5;
    v["text"] = std::string("<tag attr=\"x\">it's & more</tag>\n\t\xe4\xbd\xa0");
    v["empty"] = std::string();
    v["blanks"] = std::string("  ");
    v["when"] = XmlRpcValue(dateTime(2023, 12, 31, 23, 59, 58));
    std::string bytes;
    for (int i = 0; i < 300; ++i)
        bytes.push_back(static_cast<char>(i * 7));
    v["bytes"] = bytesValue(bytes);
    v["list"][0] = 1;
    v["list"][1]["nested"][0] = std::string("deep");
    v["list"][2].setSize(0);
    v["emptyStruct"].assertStruct();
    const std::string xml = v.toXml();
    bool ok = false;
    int end = 0;
    const XmlRpcValue back = parse(xml, &ok, &end);
    ASSERT_TRUE(ok);
    EXPECT_EQ(end, static_cast<int>(xml.size()));
    EXPECT_TRUE(back == v) << back;
}

TEST(XmlRpcUtilTest, ScannerFunctions)
{
    const std::string text = "  <a>x</a><b> y </b>";
    int offset = 0;
    EXPECT_TRUE(XmlRpcUtil::nextTagIs("<a>", text, &offset));
    EXPECT_EQ(offset, 5);
    EXPECT_FALSE(XmlRpcUtil::nextTagIs("<b>", text, &offset));
    EXPECT_EQ(offset, 5);
    EXPECT_EQ(XmlRpcUtil::parseTag("<b>", text, &offset), " y ");
    EXPECT_EQ(offset, static_cast<int>(text.size()));
    EXPECT_FALSE(XmlRpcUtil::findTag("<a>", text, &offset)) << "offset at the end finds nothing";

    offset = 0;
    EXPECT_EQ(XmlRpcUtil::getNextTag(text, &offset), "<a>");
    EXPECT_EQ(offset, 5);
    EXPECT_EQ(XmlRpcUtil::getNextTag(text, &offset), "");
    EXPECT_EQ(offset, 5);
    EXPECT_TRUE(XmlRpcUtil::findTag("</a>", text, &offset));
    EXPECT_EQ(offset, 10);

    offset = 0;
    EXPECT_EQ(XmlRpcUtil::parseTag("<c>", text, &offset), "");
    EXPECT_EQ(offset, 0);
    const std::string unclosed = "<a>x";
    EXPECT_EQ(XmlRpcUtil::parseTag("<a>", unclosed, &offset), "");
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(XmlRpcUtil::getNextTag("<a", &offset), "");

    for (int bad : {-5, 1000}) {
        offset = bad;
        EXPECT_FALSE(XmlRpcUtil::findTag("<a>", text, &offset));
        EXPECT_FALSE(XmlRpcUtil::nextTagIs("<a>", text, &offset));
        EXPECT_EQ(XmlRpcUtil::getNextTag(text, &offset), "");
        EXPECT_EQ(XmlRpcUtil::parseTag("<a>", text, &offset), "");
        EXPECT_EQ(offset, bad);
    }
}

TEST(XmlRpcParse, BadElementsAreNotReadAgainAtEveryLevel)
{
    // Nested structs in arrays whose elements fail deep down: each array stops,
    // its ancestors resume inside the failed text. Read naively this reply
    // took minutes; every failed element must be given up once.
    std::ifstream in(std::string(KWZKF_SOURCE_DIR) + "/tests/http/fixtures/xmlrpc_cascade.xml",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ASSERT_GT(text.str().size(), 4000u);
    const std::string body = text.str();
    const size_t start = body.find("<value>");
    ASSERT_NE(start, std::string::npos);
    int offset = static_cast<int>(start);
    XmlRpcValue v;
    EXPECT_FALSE(v.fromXml(body, &offset));
    EXPECT_EQ(offset, static_cast<int>(start));
}
