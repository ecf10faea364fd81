// Text form written by the XML-RPC value type, and the value type's own rules
// (typed access, arrays, structs, copies).
#include "XmlRpc.h"
#include "XmlRpcScan.h"
#include "vztest_xml_conformance.h"
#include "xmlrpc_test_util.h"

#include <QTemporaryDir>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <locale.h>
#include <string>
#include <vector>

using XmlRpc::XmlRpcException;
using XmlRpc::XmlRpcValue;

using xmlrpctest::bytesValue;
using xmlrpctest::dateTime;

namespace {

std::string expectThrow(const std::function<void()>& action)
{
    try {
        action();
    } catch (const XmlRpcException& e) {
        EXPECT_EQ(e.getCode(), -1);
        EXPECT_STREQ(e.what(), e.getMessage().c_str());
        return e.getMessage();
    }
    return "(nothing thrown)";
}

} // namespace

TEST(XmlRpcEncode, ScalarsAreWrittenByteExact)
{
    struct Case
    {
        XmlRpcValue value;
        std::string xml;
    };
    const std::string utf8AndBlanks = "\xe4\xbd\xa0 \t\r\n";
    const std::vector<Case> cases = {
        {XmlRpcValue(true), "<value><boolean>1</boolean></value>"},
        {XmlRpcValue(false), "<value><boolean>0</boolean></value>"},
        {XmlRpcValue(0), "<value><i4>0</i4></value>"},
        {XmlRpcValue(-2147483647 - 1), "<value><i4>-2147483648</i4></value>"},
        {XmlRpcValue(2147483647), "<value><i4>2147483647</i4></value>"},
        {XmlRpcValue(1.5), "<value><double>1.500000</double></value>"},
        {XmlRpcValue(-0.125), "<value><double>-0.125000</double></value>"},
        {XmlRpcValue(1e20), "<value><double>100000000000000000000.000000</double></value>"},
        {XmlRpcValue(""), "<value></value>"},
        {XmlRpcValue("Shop"), "<value>Shop</value>"},
        {XmlRpcValue("a<b&c"), "<value>a&lt;b&amp;c</value>"},
        {XmlRpcValue("<>&'\""), "<value>&lt;&gt;&amp;&apos;&quot;</value>"},
        {XmlRpcValue(utf8AndBlanks), "<value>" + utf8AndBlanks + "</value>"},
        {XmlRpcValue(dateTime(2024, 1, 2, 3, 4, 5)),
         "<value><dateTime.iso8601>20240102T03:04:05</dateTime.iso8601></value>"},
        {XmlRpcValue(dateTime(5, 11, 30, 23, 59, 0)),
         "<value><dateTime.iso8601>   51130T23:59:00</dateTime.iso8601></value>"},
        {XmlRpcValue(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.toXml(), c.xml);
}

// A conforming service refuses a whole call for one character XML forbids or
// one byte that is not UTF-8: each becomes U+FFFD, the rest of the text stays,
// in values and in member names alike.
TEST(XmlRpcEncode, TextsAreWrittenAsXmlCanHoldThem)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string written;
    };
    const std::string r = "\xef\xbf\xbd";
    const Case cases[] = {
        {"U+FFFF",
         "a\xef\xbf\xbf"
         "b",
         "a" + r + "b"},
        {"U+FFFE",
         "a\xef\xbf\xbe"
         "b",
         "a" + r + "b"},
        {"U+0000", std::string("a\0b", 3), "a" + r + "b"},
        {"U+0001 and U+001F", "\x01x\x1f", r + "x" + r},
        {"escape and backspace", "\x1b[2J\x08", r + "[2J" + r},
        {"TAB, LF and CR stay", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"DEL and C1 controls stay", "\x7f\xc2\x85", "\x7f\xc2\x85"},
        {"a lone high surrogate",
         "a\xed\xa0\x80"
         "b",
         "a" + r + r + r + "b"},
        {"a lone low surrogate", "\xed\xbf\xbf", r + r + r},
        {"a byte that is not UTF-8",
         "a\xff"
         "b\xfe",
         "a" + r + "b" + r},
        {"a continuation byte alone", "\x80", r},
        {"a sequence cut short",
         "\xe4\xbd"
         "b",
         r + "b"},
        {"a sequence cut short at the end", "a\xf0\x9f\x98", "a" + r},
        {"an overlong form", "\xc0\xaf\xe0\x80\xaf", r + r + r + r + r},
        {"past U+10FFFF", "\xf4\x90\x80\x80", r + r + r + r},
        {"valid text of every length", "\xc3\xa9\xe4\xbd\xa0\xf0\x9f\x98\x80\xef\xbf\xbd",
         "\xc3\xa9\xe4\xbd\xa0\xf0\x9f\x98\x80\xef\xbf\xbd"},
        {"with markup", "<\x01&\xff>", "&lt;" + r + "&amp;" + r + "&gt;"},
    };
    std::vector<std::string> calls;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const XmlRpcValue value(c.text);
        EXPECT_EQ(value.toXml(), "<value>" + c.written + "</value>");
        EXPECT_EQ(value.xmlLength(), value.toXml().size());
        EXPECT_EQ(XmlRpc::XmlRpcUtil::xmlEncode(c.text), c.written);
        XmlRpcValue member;
        member[c.text] = 1;
        EXPECT_EQ(member.toXml(), "<value><struct><member><name>" + c.written +
                                      "</name><value><i4>1</i4></value></member></struct></value>");
        EXPECT_EQ(member.xmlLength(), member.toXml().size());
        // Through the writer that large calls use, a long text included.
        const std::string longText = std::string(5000, 'x') + c.text;
        std::string out;
        {
            XmlRpc::XmlRpcWriter writer(out, 3);
            writer.putEncoded(longText.data(), longText.size());
        }
        EXPECT_EQ(out, std::string(5000, 'x') + c.written);
        calls.push_back("<?xml version=\"1.0\"?><methodCall><methodName>m</methodName><params><param>" +
                        member.toXml() + "</param><param>" + value.toXml() +
                        "</param></params></methodCall>");
    }
    EXPECT_EQ(vztest::notWellFormed(calls), "");
}

TEST(XmlRpcEncode, Base64IsCutIntoLinesOf72)
{
    struct Case
    {
        std::string bytes;
        std::string text;
    };
    const std::string line(72, 'A'); // 54 zero bytes
    const std::vector<Case> cases = {
        {"", ""},
        {"M", "TQ=="},
        {"Ma", "TWE="},
        {"Man", "TWFu"},
        {std::string(54, '\0'), line + "\n"},
        {std::string(55, '\0'), line + "\nAA=="},
        {std::string(56, '\0'), line + "\nAAA="},
        {std::string(108, '\0'), line + "\n" + line + "\n"},
        {std::string(57, '\0'), line + "\nAAAA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bytesValue(c.bytes).toXml(), "<value><base64>" + c.text + "</base64></value>")
            << c.bytes.size();
}

TEST(XmlRpcEncode, StructMembersComeOutInByteOrder)
{
    XmlRpcValue params;
    params["tokenkey"] = std::string("tok");
    params["this"]["id"] = 12;
    params["id"] = 1;
    EXPECT_EQ(params.toXml(),
              "<value><struct>"
              "<member><name>id</name><value><i4>1</i4></value></member>"
              "<member><name>this</name><value><struct><member><name>id</name><value><i4>12</i4>"
              "</value></member></struct></value></member>"
              "<member><name>tokenkey</name><value>tok</value></member>"
              "</struct></value>");

    XmlRpcValue order;
    for (const char* name :
         {"tokenkey", "this", "Page", "website", "DataNum", "visitCount", "sendtype", "ClerkList"})
        order[name] = 0;
    std::string names;
    const std::string xml = order.toXml();
    for (size_t at = xml.find("<name>"); at != std::string::npos; at = xml.find("<name>", at + 1))
        names += xml.substr(at + 6, xml.find("</name>", at) - at - 6) + " ";
    EXPECT_EQ(names, "ClerkList DataNum Page sendtype this tokenkey visitCount website ");
}

TEST(XmlRpcEncode, NestedArraysAndStructs)
{
    XmlRpcValue v;
    v[0] = 1;
    v[1][0] = "x";
    v[1][1]["k&"] = true;
    v[2].setSize(0);
    v[3]["empty"].setSize(0);
    v[4]["s"]["t"] = std::string();
    EXPECT_EQ(v.toXml(),
              "<value><array><data>"
              "<value><i4>1</i4></value>"
              "<value><array><data><value>x</value>"
              "<value><struct><member><name>k&amp;</name><value><boolean>1</boolean></value></member>"
              "</struct></value></data></array></value>"
              "<value><array><data></data></array></value>"
              "<value><struct><member><name>empty</name><value><array><data></data></array></value>"
              "</member></struct></value>"
              "<value><struct><member><name>s</name><value><struct><member><name>t</name><value>"
              "</value></member></struct></value></member></struct></value>"
              "</data></array></value>");
    XmlRpcValue emptyStruct;
    emptyStruct.assertStruct();
    EXPECT_EQ(emptyStruct.toXml(), "<value><struct></struct></value>");
    // An invalid element or member contributes nothing.
    XmlRpcValue holes;
    holes.setSize(2);
    EXPECT_EQ(holes.toXml(), "<value><array><data></data></array></value>");
}

// A locale whose decimal separator is a comma: an installed one, or one
// compiled for the test from a four-line definition.
static locale_t commaLocale(const QTemporaryDir& dir)
{
    locale_t locale = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (locale)
        return locale;
    const std::string source = dir.path().toStdString() + "/comma.def";
    FILE* file = std::fopen(source.c_str(), "w");
    if (!file)
        return nullptr;
    std::fputs("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n", file);
    std::fclose(file);
    const std::string command =
        "localedef -c -i '" + source + "' '" + dir.path().toStdString() + "/comma' >/dev/null 2>&1";
    if (std::system(command.c_str()) == -1)
        return nullptr;
    setenv("LOCPATH", dir.path().toStdString().c_str(), 1);
#ifdef __SANITIZE_ADDRESS__
    // glibc drops its copy of LOCPATH; not ours to report.
    __lsan_disable();
#endif
    locale = newlocale(LC_NUMERIC_MASK, "comma", static_cast<locale_t>(nullptr));
#ifdef __SANITIZE_ADDRESS__
    __lsan_enable();
#endif
    unsetenv("LOCPATH");
    return locale;
}

TEST(XmlRpcEncode, TheSizeComputedBeforehandIsTheSizeWritten)
{
    // generateRequest reserves xmlLength() once: an estimate too small would
    // bring back the growth copies, one too large would waste memory.
    XmlRpc::XmlRpcValue record;
    record["plain"] = std::string("abc");
    record["escaped <&>'\""] = std::string("<tag> & 'quote' \"dq\" \xe7\x8e\x8b");
    record["empty"] = std::string();
    record["int"] = -2147483647 - 1;
    record["zero"] = 0;
    record["flag"] = true;
    record["real"] = 3.25;
    struct tm when = {};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 1;
    when.tm_mday = 29;
    record["when"] = when;
    record["nothing"] = XmlRpc::XmlRpcValue();
    XmlRpc::XmlRpcValue list;
    for (int i = 0; i < 5; ++i)
        list[i] = record;
    XmlRpc::XmlRpcValue top;
    top["list"] = list;
    top["record"] = record;
    for (const XmlRpc::XmlRpcValue* v : {&record, &list, &top}) {
        EXPECT_EQ(v->xmlLength(), v->toXml().size());
        // No list or text here is long enough to be estimated.
        EXPECT_EQ(v->xmlLengthEstimate(), v->xmlLength());
    }
    for (size_t n : {0, 1, 2, 3, 53, 54, 55, 107, 108, 109, 200}) {
        const XmlRpc::XmlRpcValue bytes = bytesValue(std::string(n, 'x'));
        EXPECT_EQ(bytes.xmlLength(), bytes.toXml().size()) << n;
    }
    struct CBodyOnly : XmlRpc::XmlRpcClient
    {
        CBodyOnly() : XmlRpc::XmlRpcClient("", 0) {}
        std::string generateHeader(const std::string&) override { return std::string(); }
    } client;
    client.generateRequest("m", top);
    // One allocation, sized within the few bytes of the fixed tags' NULs.
    EXPECT_LE(client.getRequest().capacity() - client.getRequest().size(), 16u);
}

TEST(XmlRpcEncode, EstimateOfALongListOfAlikeRecordsCoversItWithoutWaste)
{
    // A call is sized once by the estimate: below the text it costs a copy of
    // what was written, far above it memory.
    XmlRpc::XmlRpcValue list;
    for (int i = 0; i < 1000; ++i) {
        XmlRpc::XmlRpcValue& record = list[i];
        record["id"] = 100000 + i * 37;
        record["name"] = "visitor " + std::to_string(i);
        record["address"] = std::string(20 + i % 13, 'a') + (i % 5 == 0 ? "<&>" : "");
        record["ischat"] = i % 2 == 0;
    }
    const size_t exact = list.xmlLength();
    EXPECT_GE(list.xmlLengthEstimate(), exact);
    EXPECT_LE(list.xmlLengthEstimate(), exact + exact / 4);
}

TEST(XmlRpcEncode, WriterGrowsWhenItsRoomWasSizedShort)
{
    // The room comes from xmlLength(); were that ever short, the text must
    // still come out whole, never be written past the string's end.
    const std::string raw = "a<b & 'c' \"d\">";
    for (size_t room : {0, 1, 7, 40, 1000}) {
        std::string out = "head";
        {
            XmlRpc::XmlRpcWriter writer(out, room);
            writer.put("<value>");
            writer.putEncoded(raw.data(), raw.size());
            writer.put(std::string(300, 'x').c_str(), 300);
            writer.put("</value>");
        }
        EXPECT_EQ(out, "head<value>a&lt;b &amp; &apos;c&apos; &quot;d&quot;&gt;" + std::string(300, 'x') +
                           "</value>")
            << room;
    }
    // Past the size from which the room is backed by huge pages, growing from
    // room in small pages and from room in huge pages that already holds text:
    // what was written before a growth survives it.
    std::string piece;
    for (int i = 0; i < 4096; ++i)
        piece.push_back(static_cast<char>('a' + i % 26));
    for (size_t room : {0, 100000, 1500000}) {
        std::string out = "head";
        std::string expected = out;
        {
            XmlRpc::XmlRpcWriter writer(out, room);
            for (int i = 0; i < 1500; ++i) {
                const std::string numbered = std::to_string(i) + piece;
                writer.put(numbered.data(), numbered.size());
                writer.putEncoded(raw.data(), raw.size());
                expected += numbered + "a&lt;b &amp; &apos;c&apos; &quot;d&quot;&gt;";
            }
        }
        EXPECT_TRUE(out == expected) << room << ": " << out.size() << " bytes, expected " << expected.size();
    }
}

TEST(XmlRpcEncode, DoublesUseAPointWhateverTheLocale)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const locale_t comma = commaLocale(dir);
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma available";
    const locale_t previous = uselocale(comma);
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    const std::string xml = XmlRpcValue(2.5).toXml();
    const std::string text = "<value><double>0.75</double></value>";
    int offset = 0;
    XmlRpcValue parsed;
    const bool ok = parsed.fromXml(text, &offset);
    uselocale(previous);
    freelocale(comma);
    ASSERT_STREQ(probe, "0,5") << "the locale under test must write a comma";
    EXPECT_EQ(xml, "<value><double>2.500000</double></value>");
    ASSERT_TRUE(ok);
    EXPECT_EQ(double(parsed), 0.75);
}

TEST(XmlRpcValueTest, TypedAccessConvertsInvalidAndRefusesOtherTypes)
{
    XmlRpcValue v;
    EXPECT_EQ(int(v), 0);
    EXPECT_EQ(v.getType(), XmlRpcValue::TypeInt);
    int& i = v;
    i = 7;
    EXPECT_EQ(v.toXml(), "<value><i4>7</i4></value>");
    EXPECT_EQ(expectThrow([&] {
                  std::string& s = v;
                  (void)s;
              }),
              "type error");
    EXPECT_EQ(expectThrow([&] { (void)double(v); }), "type error");
    EXPECT_EQ(expectThrow([&] { (void)bool(v); }), "type error");
    EXPECT_EQ(expectThrow([&] { v.size(); }), "type error");
    EXPECT_EQ(expectThrow([&] { v[0]; }), "type error: expected an array");
    EXPECT_EQ(expectThrow([&] { v["x"]; }), "type error: expected a struct");

    const std::vector<std::pair<XmlRpcValue::Type, std::string>> fresh = {
        {XmlRpcValue::TypeBoolean, "<value><boolean>0</boolean></value>"},
        {XmlRpcValue::TypeDouble, "<value><double>0.000000</double></value>"},
        {XmlRpcValue::TypeString, "<value></value>"},
        {XmlRpcValue::TypeDateTime, "<value><dateTime.iso8601>   00000T00:00:00</dateTime.iso8601></value>"},
        {XmlRpcValue::TypeBase64, "<value><base64></base64></value>"},
        {XmlRpcValue::TypeArray, "<value><array><data></data></array></value>"},
        {XmlRpcValue::TypeStruct, "<value><struct></struct></value>"},
    };
    for (const auto& f : fresh) {
        XmlRpcValue w;
        w.assertTypeOrInvalid(f.first);
        EXPECT_EQ(w.getType(), f.first);
        EXPECT_EQ(w.toXml(), f.second);
    }
}

TEST(XmlRpcValueTest, ReadOnlyAccess)
{
    const XmlRpcValue none;
    EXPECT_EQ(static_cast<const int&>(none), 0);
    EXPECT_EQ(static_cast<const std::string&>(none), "");
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(expectThrow([&] { (void)none[0]; }), "type error: expected an array");

    XmlRpcValue a;
    a[1] = "b";
    const XmlRpcValue& ca = a;
    EXPECT_EQ(static_cast<const std::string&>(ca[1]), "b");
    EXPECT_FALSE(ca[0].valid());
    EXPECT_EQ(expectThrow([&] { (void)ca[2]; }), "range error: array index too large");
    EXPECT_EQ(expectThrow([&] { (void)ca[-1]; }), "range error: array index too large");
    EXPECT_EQ(expectThrow([&] { a[-1]; }), "range error: negative array index");
    EXPECT_EQ(expectThrow([&] { a.setSize(-3); }), "range error: negative array index");
    EXPECT_EQ(expectThrow([&] { (void)static_cast<const int&>(ca[1]); }), "type error");
}

TEST(XmlRpcValueTest, ArraysGrowAndStructsInsert)
{
    XmlRpcValue a;
    a[2] = 5;
    EXPECT_EQ(a.size(), 3);
    EXPECT_FALSE(a[0].valid());
    a.setSize(1);
    EXPECT_EQ(a.size(), 3) << "setSize never shrinks";
    a.setSize(4);
    EXPECT_EQ(a.size(), 4);

    XmlRpcValue s;
    EXPECT_FALSE(s.hasMember("x"));
    XmlRpcValue& member = s["x"];
    EXPECT_FALSE(member.valid());
    EXPECT_TRUE(s.hasMember("x"));
    EXPECT_EQ(s.size(), 1);
    EXPECT_FALSE(a.hasMember("x"));

    // The reading lookup finds what is there and adds nothing.
    s["y"] = 7;
    const XmlRpcValue& readOnly = s;
    ASSERT_NE(readOnly.findMember("y"), nullptr);
    EXPECT_EQ(static_cast<const int&>(*readOnly.findMember("y")), 7);
    EXPECT_EQ(readOnly.findMember("x"), &s["x"]);
    EXPECT_EQ(readOnly.findMember("z"), nullptr);
    EXPECT_EQ(readOnly.findMember(nullptr), nullptr);
    EXPECT_EQ(s.size(), 2);
    EXPECT_EQ(a.findMember("x"), nullptr);
    EXPECT_EQ(XmlRpcValue().findMember("x"), nullptr);

    EXPECT_EQ(XmlRpcValue("abc").size(), 3);
    EXPECT_EQ(bytesValue("ab").size(), 2);
}

TEST(XmlRpcValueTest, CopiesAreDeepAndAliasingAssignmentsWork)
{
    XmlRpcValue original;
    original["list"][0]["name"] = std::string("first");
    original["bytes"] = bytesValue("xyz");
    original["when"] = XmlRpcValue(dateTime(2020, 2, 29, 1, 2, 3));

    XmlRpcValue copy(original);
    EXPECT_TRUE(copy == original);
    std::string& name = copy["list"][0]["name"];
    name = "changed";
    EXPECT_EQ(std::string(static_cast<std::string&>(original["list"][0]["name"])), "first");
    EXPECT_TRUE(copy != original);

    XmlRpcValue self(original);
    self = self;
    EXPECT_TRUE(self == original);

    // Assigning a part of a value to the value itself.
    XmlRpcValue nested(original);
    nested = nested["list"];
    EXPECT_EQ(nested.getType(), XmlRpcValue::TypeArray);
    EXPECT_EQ(nested.size(), 1);
    nested = std::move(nested[0]);
    EXPECT_EQ(nested.getType(), XmlRpcValue::TypeStruct);
    EXPECT_TRUE(nested.hasMember("name"));

    XmlRpcValue moved(std::move(copy));
    EXPECT_FALSE(copy.valid());
    EXPECT_TRUE(moved.valid());
    moved.invalidate();
    EXPECT_FALSE(moved.valid());
    EXPECT_EQ(moved.toXml(), "");
}

TEST(XmlRpcValueTest, EqualityLooksAtTypeAndContent)
{
    EXPECT_TRUE(XmlRpcValue(1) == XmlRpcValue(1));
    EXPECT_FALSE(XmlRpcValue(1) == XmlRpcValue(true));
    EXPECT_FALSE(XmlRpcValue("1") == XmlRpcValue(1));
    EXPECT_TRUE(XmlRpcValue() == XmlRpcValue());
    EXPECT_FALSE(XmlRpcValue(dateTime(1, 2, 3, 4, 5, 6)) == XmlRpcValue(dateTime(1, 2, 3, 4, 5, 7)));
}

TEST(XmlRpcUtilTest, XmlEncodeAndDecodeAreInverse)
{
    std::string all = "\t\n\r";
    for (int c = 0x20; c < 0x80; ++c)
        all.push_back(static_cast<char>(c));
    all += "\xc2\x80\xdf\xbf\xe4\xbd\xa0\xef\xbf\xbd\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf";
    EXPECT_EQ(XmlRpc::XmlRpcUtil::xmlDecode(XmlRpc::XmlRpcUtil::xmlEncode(all)), all);
    EXPECT_EQ(XmlRpc::XmlRpcUtil::xmlEncode("plain"), "plain");
}
