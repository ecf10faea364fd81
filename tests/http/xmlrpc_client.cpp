// Method calls written by the XML-RPC client and method responses read by it,
// against hand-written texts and against Python's xmlrpc.client both ways.
#include "XmlRpc.h"
#include "vztest_files.h"
#include "xmlrpc_test_util.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using XmlRpc::XmlRpcClient;
using XmlRpc::XmlRpcValue;

using xmlrpctest::dateTime;

using vztest::readFile;

namespace {

// The client as the remote API uses it: no header, the body alone.
class CBodyOnlyClient : public XmlRpcClient
{
public:
    CBodyOnlyClient() : XmlRpcClient("", 0) {}
    std::string generateHeader(const std::string&) override { return std::string(); }
};

class CErrorCapture : public XmlRpc::XmlRpcErrorHandler
{
public:
    CErrorCapture() { setErrorHandler(this); }
    ~CErrorCapture() override { setErrorHandler(nullptr); }
    void error(const char* message) override { messages.emplace_back(message); }
    std::vector<std::string> messages;
};

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Runs a Python script with the given directory as its only argument; the
// script talks through files in that directory. Returns the exit status.
int runPython(const QTemporaryDir& dir, const std::string& script)
{
    const std::string path = dir.path().toStdString();
    writeFile(path + "/script.py", script);
    const std::string command = "python3 '" + path + "/script.py' '" + path + "'";
    return std::system(command.c_str());
}

bool parseReply(const std::string& text, XmlRpcValue& result, bool* fault = nullptr)
{
    CBodyOnlyClient client;
    client.setResponse(text);
    const bool ok = client.parseResponse(result);
    if (fault)
        *fault = client.isFault();
    return ok;
}

} // namespace

TEST(XmlRpcRequest, RemoteCallBodyIsByteExact)
{
    XmlRpcValue params;
    XmlRpcValue& site = params["this"];
    site["id"] = 12;
    site["type"] = std::string();
    site["address"] = std::string();
    site["name"] = std::string("Shop");
    site["companyid"] = 3;
    site["addtime"] = 0;
    site["lantype"] = std::string();
    CBodyOnlyClient client;
    EXPECT_TRUE(client.generateRequest("CVZBaseWebSite__checkwithouttokenkey", params));
    const std::string expected =
        "<?xml "
        "version=\"1.0\"?>\r\n<methodCall><methodName>CVZBaseWebSite__checkwithouttokenkey</methodName>\r\n"
        "<params><param><value><struct><member><name>this</name><value><struct><member><name>address</"
        "name><value>"
        "</value></member><member><name>addtime</name><value><i4>0</i4></value></"
        "member><member><name>companyid"
        "</name><value><i4>3</i4></value></member><member><name>id</name><value><i4>12</i4></value></member>"
        "<member><name>lantype</name><value></value></member><member><name>name</name><value>Shop</value></"
        "member>"
        "<member><name>type</name><value></value></member></struct></value></member></struct></value></param>"
        "</params></methodCall>\r\n";
    EXPECT_EQ(client.getRequest(), expected);
    EXPECT_EQ(client.getRequest().size(), 633u);
}

TEST(XmlRpcRequest, ParamsShapesAndDefaultHeader)
{
    CBodyOnlyClient client;
    client.generateRequest("m", XmlRpcValue());
    EXPECT_EQ(client.getRequest(), "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>m</methodName>\r\n"
                                   "</methodCall>\r\n");

    XmlRpcValue list;
    list[0] = 1;
    list[1] = "a&b";
    client.generateRequest("a<b", list);
    EXPECT_EQ(client.getRequest(), "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>a<b</methodName>\r\n"
                                   "<params><param><value><i4>1</i4></value></param>"
                                   "<param><value>a&amp;b</value></param></params></methodCall>\r\n");

    XmlRpcClient plain("example.org", 8080);
    EXPECT_EQ(plain.getUri(), "/RPC2");
    plain.generateRequest("m", XmlRpcValue(7));
    const std::string body = "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>m</methodName>\r\n"
                             "<params><param><value><i4>7</i4></value></param></params></methodCall>\r\n";
    EXPECT_EQ(plain.getRequest(), "POST /RPC2 HTTP/1.1\r\nUser-Agent: XmlRpc\r\nHost: example.org:8080\r\n"
                                  "Content-Type: text/xml\r\nContent-length: " +
                                      std::to_string(body.size()) + "\r\n\r\n" + body);
}

TEST(XmlRpcRequest, LargeCallsAreTheSameTextAndLeaveOtherMemoryAlone)
{
    // Calls from about a megabyte up have their pages made huge, which also
    // rewrites the page tables of memory around the body: what lives there
    // must read the same afterwards. Sizes span the thresholds and several
    // 2 MiB blocks.
    const std::string record(1000, 'r');
    const std::string escaped = "<&>'\"";
    for (size_t records : {900, 1020, 1100, 2100, 4300}) {
        SCOPED_TRACE(records);
        std::vector<std::string> before(64, std::string(200, 'b'));
        XmlRpcValue list;
        for (size_t i = 0; i < records; ++i)
            list[static_cast<int>(i)] = (i % 97 == 0 ? escaped : std::string()) + record;
        std::vector<std::string> after(64, std::string(200, 'a'));
        CBodyOnlyClient client;
        client.generateRequest("m", list);
        std::string expected =
            "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>m</methodName>\r\n<params>";
        for (size_t i = 0; i < records; ++i)
            expected += "<param>" + list[static_cast<int>(i)].toXml() + "</param>";
        expected += "</params></methodCall>\r\n";
        EXPECT_EQ(client.getRequest(), expected);
        for (const std::string& text : before)
            ASSERT_EQ(text, std::string(200, 'b'));
        for (const std::string& text : after)
            ASSERT_EQ(text, std::string(200, 'a'));
    }
}

TEST(XmlRpcRequest, LargeCallsOfUnlikeRecordsAreWrittenWhole)
{
    // A call is sized from a few records of each long list; lists whose
    // records differ widely make the room short, and it grows as it is
    // written. Each record's text is checked on its own.
    struct Case
    {
        const char* what;
        std::function<size_t(int)> length; // of record i's text, of 1000
    };
    const std::vector<Case> cases = {
        {"growing with the index", [](int i) { return size_t(i) * 5; }},
        {"every other one long", [](int i) { return i % 2 ? size_t(4000) : size_t(3); }},
        {"one of 4 MiB amid short ones", [](int i) { return i == 500 ? size_t(4) << 20 : size_t(10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> before(64, std::string(200, 'b'));
        XmlRpcValue params;
        params["token"] = std::string(32, 'a');
        XmlRpcValue& list = params["list"];
        for (int i = 0; i < 1000; ++i) {
            list[i]["id"] = i;
            list[i]["text"] = std::string(c.length(i), static_cast<char>('a' + i % 26)) + "<&>";
        }
        std::vector<std::string> after(64, std::string(200, 'a'));
        CBodyOnlyClient client;
        client.generateRequest("m", params);
        std::string expected = "<?xml version=\"1.0\"?>\r\n<methodCall><methodName>m</methodName>\r\n<params>"
                               "<param><value><struct><member><name>list</name><value><array><data>";
        for (int i = 0; i < 1000; ++i)
            expected += list[i].toXml();
        expected += "</data></array></value></member><member><name>token</name>" + params["token"].toXml() +
                    "</member></struct></value></param></params></methodCall>\r\n";
        EXPECT_TRUE(client.getRequest() == expected)
            << client.getRequest().size() << " bytes, expected " << expected.size();
        for (const std::string& text : before)
            ASSERT_EQ(text, std::string(200, 'b'));
        for (const std::string& text : after)
            ASSERT_EQ(text, std::string(200, 'a'));
    }
}

TEST(XmlRpcResponse, ReplyTable)
{
    struct Case
    {
        std::string text;
        bool ok;
        bool fault;
        const char* error; // start of the message handed to the error handler, or null
    };
    const std::string value = "<value><struct><member><name>err</name><value><i4>0</i4></value></member>"
                              "</struct></value>";
    const std::vector<Case> cases = {
        {"<?xml version=\"1.0\"?>\r\n<methodResponse><params><param>" + value +
             "</param></params></methodResponse>",
         true, false, nullptr},
        {"junk before <methodResponse>\n <params>\n <param>\n" + value, true, false, nullptr},
        {"<methodResponse><fault>" + value + "</fault></methodResponse>", true, true, nullptr},
        {"<methodResponse><params><fault>" + value + "</fault></params></methodResponse>", true, true,
         nullptr},
        {"", false, false, "Error in XmlRpcClient::parseResponse: Invalid response - no methodResponse."},
        {"<html>500</html>", false, false,
         "Error in XmlRpcClient::parseResponse: Invalid response - no methodResponse."},
        {"<methodResponse>" + value, false, false,
         "Error in XmlRpcClient::parseResponse: Invalid response - no param or fault tag."},
        {"<methodResponse><params><param><value/></param></params></methodResponse>", false, false,
         "Error in XmlRpcClient::parseResponse: Invalid response value."},
        {"<methodResponse><params><param></param></params></methodResponse>", false, false,
         "Error in XmlRpcClient::parseResponse: Invalid response value."},
    };
    for (const Case& c : cases) {
        CErrorCapture errors;
        CBodyOnlyClient client;
        client.setResponse(c.text);
        XmlRpcValue result(99);
        EXPECT_EQ(client.parseResponse(result), c.ok) << c.text;
        EXPECT_EQ(client.isFault(), c.fault) << c.text;
        const bool noMethodResponse = c.text.find("<methodResponse>") == std::string::npos;
        // The text is kept only when it was no method response at all.
        EXPECT_EQ(client.getResponse().empty(), !noMethodResponse || c.text.empty()) << c.text;
        if (c.ok) {
            EXPECT_EQ(int(result["err"]), 0);
            EXPECT_TRUE(errors.messages.empty());
        } else {
            if (!noMethodResponse && c.text.find("<param>") != std::string::npos) {
                EXPECT_FALSE(result.valid()) << c.text;
            }
            ASSERT_EQ(errors.messages.size(), 1u) << c.text;
            EXPECT_EQ(errors.messages[0].rfind(c.error, 0), 0u) << errors.messages[0];
        }
    }
}

TEST(XmlRpcResponse, LongErrorTextIsCut)
{
    CErrorCapture errors;
    XmlRpcValue result;
    EXPECT_FALSE(parseReply(std::string(100000, 'x'), result));
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_EQ(errors.messages[0].size(), 1023u);
}

TEST(XmlRpcResponse, FaultReplyReadsAsItsStruct)
{
    XmlRpcValue result;
    bool fault = false;
    ASSERT_TRUE(parseReply("<methodResponse><fault><value><struct><member><name>faultCode</name><value><int>4"
                           "</int></value></member><member><name>faultString</name><value><string>no"
                           "</string></value></member></struct></value></fault></methodResponse>",
                           result, &fault));
    EXPECT_TRUE(fault);
    EXPECT_EQ(int(result["faultCode"]), 4);
    EXPECT_FALSE(result.hasMember("err"));
}

TEST(XmlRpcPython, RepliesWrittenByPythonAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string script = R"PY(
import datetime, os, sys, xmlrpc.client as x
out = sys.argv[1]
def save(name, text):
    with open(os.path.join(out, name), 'w', encoding='utf-8', newline='') as f:
        f.write(text)
visitors = [{'id': i, 'name': '访客%d' % i, 'email': 'v%d@example.com' % i, 'identity': i % 4,
             'remarks': '', 'qq': '1234%d' % i} for i in range(3)]
save('mixed', x.dumps(({'err': 0, 'text': 'a<b>&c\'"', 'utf8': '你好', 'empty': '', 'flag': True,
                        'ratio': 0.25, 'neg': -2147483648,
                        'when': x.DateTime(datetime.datetime(2024, 1, 2, 3, 4, 5)),
                        'bytes': x.Binary(bytes(range(256)) * 2), 'list': [1, 'two', [3]],
                        'none': [], 'nothing': {}, 'VisitorList': visitors},), methodresponse=True))
save('fault', x.dumps(x.Fault(4, 'bad <thing>'), methodresponse=True))
save('scalar', x.dumps(('just text',), methodresponse=True))
)PY";
    ASSERT_EQ(runPython(dir, script), 0);
    const std::string path = dir.path().toStdString();

    XmlRpcValue expected;
    expected["err"] = 0;
    expected["text"] = std::string("a<b>&c'\"");
    expected["utf8"] = std::string("\xe4\xbd\xa0\xe5\xa5\xbd");
    expected["empty"] = std::string();
    expected["flag"] = true;
    expected["ratio"] = 0.25;
    expected["neg"] = -2147483647 - 1;
    expected["when"] = XmlRpcValue(dateTime(2024, 1, 2, 3, 4, 5));
    std::string bytes;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 256; ++i)
            bytes.push_back(static_cast<char>(i));
    expected["bytes"] = XmlRpcValue(bytes.data(), static_cast<int>(bytes.size()));
    expected["list"][0] = 1;
    expected["list"][1] = std::string("two");
    expected["list"][2][0] = 3;
    expected["none"].setSize(0);
    expected["nothing"].assertStruct();
    XmlRpcValue& visitors = expected["VisitorList"];
    for (int i = 0; i < 3; ++i) {
        visitors[i]["id"] = i;
        visitors[i]["name"] = "\xe8\xae\xbf\xe5\xae\xa2" + std::to_string(i);
        visitors[i]["email"] = "v" + std::to_string(i) + "@example.com";
        visitors[i]["identity"] = i % 4;
        visitors[i]["remarks"] = std::string();
        visitors[i]["qq"] = "1234" + std::to_string(i);
    }
    XmlRpcValue result;
    bool fault = true;
    ASSERT_TRUE(parseReply(readFile(path + "/mixed"), result, &fault));
    EXPECT_FALSE(fault);
    EXPECT_TRUE(result == expected) << result;

    ASSERT_TRUE(parseReply(readFile(path + "/fault"), result, &fault));
    EXPECT_TRUE(fault);
    EXPECT_EQ(int(result["faultCode"]), 4);
    EXPECT_EQ(static_cast<std::string&>(result["faultString"]), "bad <thing>");

    ASSERT_TRUE(parseReply(readFile(path + "/scalar"), result, &fault));
    EXPECT_EQ(static_cast<std::string&>(result), "just text");
}

TEST(XmlRpcPython, CallsWeWriteAreReadByPython)
{
    XmlRpcValue params;
    params["this"]["id"] = 12;
    params["this"]["name"] = std::string("Shop & <Co> \"quoted\" it's \xe4\xbd\xa0");
    params["this"]["address"] = std::string();
    params["tokenkey"] = std::string("t0k");
    params["DataNum"] = -5;
    params["flag"] = false;
    params["ratio"] = 0.5;
    params["when"] = XmlRpcValue(dateTime(2023, 12, 31, 23, 59, 58));
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes.push_back(static_cast<char>(255 - i));
    params["bytes"] = XmlRpcValue(bytes.data(), static_cast<int>(bytes.size()));
    params["ClerkList"].setSize(0);
    params["NoticeClerkList"][0]["id"] = 1;
    params["NoticeClerkList"][1]["id"] = 2;
    CBodyOnlyClient client;
    client.generateRequest("CVZBaseWebSite__reName", params);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.path().toStdString();
    writeFile(path + "/call", client.getRequest());
    // Python checks the types it sees, then sends the parameter back as a reply.
    const std::string script = R"PY(
import os, sys, xmlrpc.client as x
d = sys.argv[1]
params, method = x.loads(open(os.path.join(d, 'call'), 'rb').read())
assert method == 'CVZBaseWebSite__reName', method
(p,) = params
assert p['this']['name'] == 'Shop & <Co> "quoted" it\'s 你', p['this']['name']
assert p['this']['address'] == '' and p['tokenkey'] == 't0k'
assert p['DataNum'] == -5 and p['flag'] is False and p['ratio'] == 0.5
assert str(p['when']) == '20231231T23:59:58', str(p['when'])
assert p['bytes'].data == bytes(255 - i for i in range(200))
assert p['ClerkList'] == [] and [m['id'] for m in p['NoticeClerkList']] == [1, 2]
with open(os.path.join(d, 'reply'), 'w', encoding='utf-8') as f:
    f.write(x.dumps((p,), methodresponse=True))
)PY";
    ASSERT_EQ(runPython(dir, script), 0);
    XmlRpcValue back;
    ASSERT_TRUE(parseReply(readFile(path + "/reply"), back));
    EXPECT_TRUE(back == params) << back;
}

// The default handlers write to the client's own log (its standard streams):
// a reply quoted in an error cannot forge a line there or reach a terminal.
TEST(XmlRpcResponse, ReplyQuotedInTheDefaultErrorCannotForgeALogLine)
{
    XmlRpcValue result;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(parseReply("<methodResponse><params><param>\x1b[2J\nforged line</param></params>"
                            "</methodResponse>",
                            result));
    const std::string written = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.find('\x1b'), std::string::npos) << written;
    EXPECT_EQ(written.find('\n'), written.size() - 1) << written;
    EXPECT_NE(written.find("\\x1b[2J\\nforged line"), std::string::npos) << written;
}
