// The value texts of a visitor sign-in notice, as the service writes them
// (samples made by tests/service/sign_in_samples.py with xmlrpc.client),
// decoded into the remote entities; unusable texts drop the notice.

#include "VZClerkCommands.h"
#include "VZLogFile.h"
#include "VZXmlDocument.h"
#include "common/VZVisitorSignInTexts.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

std::map<std::string, QByteArray> loadSamples()
{
    QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable("python3");
    QProcess process;
    process.setWorkingDirectory(QString(KWZKF_SOURCE_DIR) + "/tests");
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(python, {"-m", "service.sign_in_samples"});
    std::map<std::string, QByteArray> samples;
    if (!process.waitForStarted(60000) || !process.waitForFinished(60000)) { // generous: CI is loaded
        process.kill();
        process.waitForFinished(3000);
        return samples;
    }
    const QJsonObject all = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    for (auto it = all.begin(); it != all.end(); ++it)
        samples[it.key().toStdString()] = QByteArray::fromHex(it.value().toString().toLatin1());
    return samples;
}

class SignInTexts : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_samples = new std::map<std::string, QByteArray>(loadSamples()); }
    static void TearDownTestSuite()
    {
        delete s_samples;
        s_samples = nullptr;
    }

    // The sample's command frame, read by the client's own command class.
    static CVZVisitorSignInNotifyCommand notice(const std::string& name)
    {
        const QByteArray& bytes = s_samples->at(name);
        CVZVisitorSignInNotifyCommand command(bytes.constData(), bytes.size());
        EXPECT_TRUE(command.isParsed()) << name;
        return command;
    }

    static std::map<std::string, QByteArray>* s_samples;
};

std::map<std::string, QByteArray>* SignInTexts::s_samples = nullptr;

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(SignInTexts, PythonWrittenTextsDecodeIntoTheFourEntities)
{
    ASSERT_EQ(s_samples->size(), 9u) << "the Python side gave no samples";
    const auto decoded = vzrpc::decodeVisitorSignIn(notice("full"));
    ASSERT_TRUE(decoded.visitorInfo && decoded.visitorState && decoded.webRecord && decoded.visitCount);

    const vzrpc::CVZBaseVisitorInfo& card = *decoded.visitorInfo;
    EXPECT_EQ(card.visitorid, 4242);
    EXPECT_EQ(card.websiteid, 77);
    EXPECT_EQ(card.name, "王小明");
    EXPECT_EQ(card.address, "北京 & <路>");
    EXPECT_EQ(card.identity, 2);
    EXPECT_EQ(card.wangwang, "ww");
    EXPECT_EQ(card.createtime, 6);

    EXPECT_EQ(decoded.visitorState->state, 1);
    EXPECT_EQ(decoded.visitorState->visitorid, 4242);

    const vzrpc::CVZBaseWebRecord& page = *decoded.webRecord;
    EXPECT_EQ(page.webname, "首页");
    EXPECT_EQ(page.weburl, "http://shop.test/?a=1&b=2");
    EXPECT_EQ(page.inserttime, 1700000000);
    EXPECT_EQ(page.keywordusercount, 9);
    EXPECT_EQ(page.referece, "http://search.test/");

    // The service sent only two members of the visit count.
    const vzrpc::CVZBaseVisitCount& count = *decoded.visitCount;
    EXPECT_EQ(count.visitorid, 4242);
    EXPECT_EQ(count.visitpage, "http://shop.test/p");
    EXPECT_EQ(count.comtimes, 0);
    EXPECT_EQ(count.pagename, "");
}

// The simulated service's scripted visitor: all four texts read whole and
// describe the same visit.
TEST_F(SignInTexts, TheSimulatedServicesVisitorDecodesWhole)
{
    const CVZVisitorSignInNotifyCommand command = notice("world");
    const auto decoded = vzrpc::decodeVisitorSignIn(command);
    ASSERT_TRUE(decoded.visitorInfo && decoded.visitorState && decoded.webRecord && decoded.visitCount);
    EXPECT_EQ(command.visitorId(), 70101);
    EXPECT_EQ(decoded.visitorInfo->visitorid, 70101);
    EXPECT_EQ(decoded.visitorInfo->websiteid, int(command.webSiteId()));
    EXPECT_EQ(decoded.visitorInfo->name, "刘女士");
    EXPECT_EQ(decoded.visitorState->state, 1);
    EXPECT_EQ(decoded.webRecord->webname, "首页");
    EXPECT_EQ(uint32_t(decoded.webRecord->keywordusercount), command.signInValue());
    EXPECT_EQ(decoded.visitCount->visitorid, 70101);
    EXPECT_EQ(decoded.visitCount->visitpage, decoded.webRecord->weburl);
    EXPECT_EQ(decoded.visitCount->pagename, "首页");
}

TEST_F(SignInTexts, AbsentMembersKeepDefaultsAndTextsWithoutAVisitorGiveNoEntity)
{
    const auto sparse = vzrpc::decodeVisitorSignIn(notice("sparse"));
    ASSERT_TRUE(sparse.visitorInfo.has_value());
    EXPECT_EQ(sparse.visitorInfo->visitorid, 9);
    EXPECT_EQ(sparse.visitorInfo->name, "");
    EXPECT_EQ(sparse.visitorInfo->identity, 0);
    ASSERT_TRUE(sparse.visitorState.has_value());
    EXPECT_EQ(sparse.visitorState->state, 0);
    EXPECT_FALSE(sparse.webRecord.has_value()) << "an empty text names no visitor";
    EXPECT_TRUE(sparse.visitCount.has_value());

    for (const char* name : {"no_visitor", "empty"}) {
        SCOPED_TRACE(name);
        const auto none = vzrpc::decodeVisitorSignIn(notice(name));
        EXPECT_FALSE(none.visitorInfo || none.visitorState || none.webRecord || none.visitCount);
    }
}

TEST_F(SignInTexts, AnUnusableTextIsLeftOutAloneWithOneLogLine)
{
    using Present = std::array<bool, 4>; // card, state, page, count
    const struct
    {
        const char* sample;
        const char* expected;
        Present present;
    } cases[] = {
        {"card_id_as_string",
         "its visitor card text has a member of the wrong type",
         {false, true, true, true}},
        {"state_not_a_struct", "its visitor state text holds no struct", {true, false, true, true}},
        {"record_wrong_string",
         "its visited page text has a member of the wrong type",
         {true, true, false, true}},
        {"count_not_xml", "its visit count text is no XML-RPC value", {true, true, true, false}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        const std::string path = (dir.path() + "/" + c.sample + ".log").toStdString();
        CVZLogFile log;
        ASSERT_TRUE(log.open(path));
        const vzrpc::SVZVisitorSignIn decoded = vzrpc::decodeVisitorSignIn(notice(c.sample), &log);
        log.close();
        EXPECT_EQ(c.present, (Present{decoded.visitorInfo.has_value(), decoded.visitorState.has_value(),
                                      decoded.webRecord.has_value(), decoded.visitCount.has_value()}));
        const std::string text = readFile(path);
        EXPECT_NE(text.find("visitor sign-in notice of visitor 4242: "), std::string::npos) << text;
        EXPECT_NE(text.find(std::string(c.expected) + ", left out"), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        // Without a log the text is left out all the same.
        EXPECT_EQ(c.present[0], vzrpc::decodeVisitorSignIn(notice(c.sample)).visitorInfo.has_value());
    }
}

TEST(SignInText, ForeignOrCutShortCharactersInStringsSpoilNothing)
{
    // The service cuts long texts by bytes and some sites send GBK: the codec
    // takes string bytes as they come, so the card is read whole, whatever the
    // bytes inside its strings.
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8 cut after a lead byte", "\xe7\x8e\x8b\xe5"},
        {"UTF-8 cut inside a character", "\xe7\x8e\x8b\xe5\xb0"},
        {"UTF-8 four-byte character cut", "ab\xf0\x9f\x98"},
        {"lone continuation bytes", "\x80\xbf"},
        {"GBK", "\xcd\xf5\xd0\xa1\xc3\xf7"},
        {"GBK cut after a lead byte", "\xcd\xf5\xd0"},
        {"GBK second byte that looks like markup", "\x81\x40\x81\x5c"},
        {"NUL-free binary junk", "\xff\xfe\x01\x7f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vzrpc::CVZBaseVisitorInfo card;
        card.visitorid = 4242;
        card.name = "NAME";
        card.company = "Co";
        std::string text = card.toXml().toXml();
        text.replace(text.find("NAME"), 4, c.bytes);
        std::optional<vzrpc::CVZBaseVisitorInfo> out;
        std::string why;
        ASSERT_TRUE(vzrpc::decodeSignInText(text, out, &why)) << why;
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(out->visitorid, 4242);
        EXPECT_EQ(out->name, c.bytes);
        EXPECT_EQ(out->company, "Co"); // the member after the odd bytes is read too
        // The same text cut anywhere is still refused.
        for (std::size_t n = 1; n < text.size(); ++n) {
            std::optional<vzrpc::CVZBaseVisitorInfo> cut;
            EXPECT_FALSE(vzrpc::decodeSignInText(text.substr(0, n), cut)) << n;
        }
    }
}

TEST(SignInText, TextsThatAreNoWholeValueAreRefused)
{
    vzrpc::CVZBaseVisitorState state;
    state.visitorid = 7;
    const std::string good = state.toXml().toXml();
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<value>";
    for (int i = 0; i < 300; ++i)
        deep += "</value>";
    const struct
    {
        const char* name;
        std::string text;
        const char* why;
    } cases[] = {
        {"two values", good + good, "is no XML-RPC value"},
        {"junk after the value", good + "x", "is no XML-RPC value"},
        {"another element", "<struct></struct>", "is no XML-RPC value"},
        {"end tags crossed",
         "<value><struct><member><name>visitorid</name><value><i4>7</i4></member></value>"
         "</struct></value>",
         "is no XML-RPC value"},
        {"an unclosed struct the codec would take",
         "<value><struct><member><name>visitorid</name><value><i4>7</i4></value></member></value>",
         "is no XML-RPC value"},
        {"a declaration", "<?xml version=\"1.0\"?>" + good, "is no XML-RPC value"},
        {"nested too deeply", deep, "is no XML-RPC value"},
        {"larger than a notice text may be",
         "<value><struct><member><name>name</name><value>" + std::string(kVZXmlSignInTextMaxBytes, 'n') +
             "</value></member></struct></value>",
         "is too large"},
    };
    for (const auto& c : cases) {
        std::optional<vzrpc::CVZBaseVisitorState> out;
        std::string why;
        EXPECT_FALSE(vzrpc::decodeSignInText(c.text, out, &why)) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
        EXPECT_FALSE(out.has_value()) << c.name;
    }
}

TEST(SignInText, EveryCutOfAValidTextIsReadOrRefusedInsideItsBytes)
{
    vzrpc::CVZBaseWebRecord source;
    source.visitorid = 31;
    source.webname = "页面 <&>";
    source.inserttime = -5;
    const std::string text = source.toXml().toXml();
    std::optional<vzrpc::CVZBaseWebRecord> whole;
    ASSERT_TRUE(vzrpc::decodeSignInText(text, whole));
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->webname, source.webname);
    EXPECT_EQ(whole->inserttime, -5);
    // The codec alone would read some of these cuts (a struct or a number cut
    // short) and name another visitor; every one must be refused.
    for (std::size_t n = 1; n < text.size(); ++n) {
        std::optional<vzrpc::CVZBaseWebRecord> cut;
        std::string why;
        EXPECT_FALSE(vzrpc::decodeSignInText(text.substr(0, n), cut, &why)) << n;
        EXPECT_EQ(why, "is no XML-RPC value");
        EXPECT_FALSE(cut.has_value());
    }
    // Whitespace around the element is no fault.
    std::optional<vzrpc::CVZBaseWebRecord> padded;
    EXPECT_TRUE(vzrpc::decodeSignInText("\r\n " + text + "\n", padded));
    EXPECT_TRUE(padded.has_value());
    std::optional<vzrpc::CVZBaseWebRecord> twice;
    EXPECT_FALSE(vzrpc::decodeSignInText(text + text, twice));
}

TEST(SignInText, NegativeOrZeroVisitorIdsAreNoVisitor)
{
    for (int id : {0, -1, -2147483647 - 1}) {
        vzrpc::CVZBaseVisitorState state;
        state.visitorid = id;
        state.state = 2;
        std::optional<vzrpc::CVZBaseVisitorState> out;
        EXPECT_TRUE(vzrpc::decodeSignInText(state.toXml().toXml(), out));
        EXPECT_FALSE(out.has_value()) << id;
    }
}

} // namespace
