// Chat records: a conversation goes up as one "messagelist" record exactly as
// written here; failed uploads are resent at once twice and then on every
// 60 s tick (all of them, not only the first); a held transfer waits for the
// upload's reply; a stored record gets its state and a handling, the
// unclassified one when the clerk submitted none; the conversations of visitors no longer listed are
// uploaded too; a record or handling not uploaded is kept in VZ2Data.db and
// goes up at the next sign-in, the handling after its record;
// the history of a transferred visitor is asked for on the visitor's own site.

#include "managers_env.h"

#include "VZChatRecordXml.h"
#include "vztest_xml_conformance.h"

#include <QTemporaryDir>

#include <functional>

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

using managertest::FakeModule;
using managertest::RecordingMainWindow;

namespace {

constexpr const char* kUpload = "CVZBaseChatRecord__Add";
constexpr const char* kDownload = "CVZBaseChatRecord__checkout";
constexpr const char* kState = "CVZBaseRecordState__Add";
constexpr const char* kDeal = "CVZBaseDealRecord__Add";

CVZCMDSendTextMessage line(SVZContactKey from, SVZContactKey to, int time, const std::string& text,
                           uint32_t type = 1)
{
    CVZCMDSendTextMessage message(text);
    message.setFrom(from);
    message.setTo(to);
    message.setTime(time);
    message.setTextType(type);
    return message;
}

const SVZContactKey kClerk(0, 900);

// ---- the document ----

TEST(ChatRecordXml, AConversationIsWrittenExactlyInItsOrder)
{
    // TinyXML quotes a value that holds a double quote with single quotes.
    const SVZContactKey visitor(1, 4711);
    std::deque<CVZCMDSendTextMessage> messages;
    messages.push_back(
        line(visitor, kClerk, 1700000001, "<m type=\"0\" t=\"a &lt; b &amp; &quot;c&quot;\"/>"));
    messages.push_back(line(kClerk, visitor, 1700000002, "<m type=\"0\" t=\"ok\" f=\"宋体\"/>", 3));
    const std::string xml = vzchatrecord::writeChatRecord(messages, "Ann <\"&'>", "Bob");
    EXPECT_EQ(xml,
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
              "<messagelist>\n"
              "    <message from=\"4711\" fromtype=\"1\" fromname='Ann &lt;&quot;&amp;&apos;&gt;' to=\"900\" "
              "totype=\"0\" toname=\"Bob\" sendtime=\"1700000001\" messagetype=\"1\">\n"
              "        <m type=\"0\" t='a &lt; b &amp; &quot;c&quot;' />\n"
              "    </message>\n"
              "    <message from=\"900\" fromtype=\"0\" fromname=\"Bob\" to=\"4711\" totype=\"1\" "
              "toname='Ann &lt;&quot;&amp;&apos;&gt;' sendtime=\"1700000002\" messagetype=\"3\">\n"
              "        <m type=\"0\" t=\"ok\" f=\"宋体\" />\n"
              "    </message>\n"
              "</messagelist>\n");
}

// The child each text becomes, byte for byte, as TinyXML prints it inside a
// message element.
TEST(ChatRecordXml, ATextThatIsOneElementIsInsertedAsItIsAndAnyOtherIsAPlainMessage)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string child;
    };
    const Case cases[] = {
        {"a file notice", "<savefile type=\"1\" path=\"/tmp/报价 a&amp;b.pdf\" size=\"12\" />",
         "        <savefile type=\"1\" path=\"/tmp/报价 a&amp;b.pdf\" size=\"12\" />\n"},
        {"a chat message with a picture", "<m type=\"0\" t=\"a b\"><f p=\"1\" c=\"x.gif\"/></m>",
         "        <m type=\"0\" t=\"a b\">\n"
         "            <f p=\"1\" c=\"x.gif\" />\n"
         "        </m>\n"},
        {"an element of another name with text", "<b>hi &lt;you&gt;</b>", "        <b>hi &lt;you&gt;</b>\n"},
        {"upper-case name", "<M T=\"x\"/>", "        <M T=\"x\" />\n"},
        {"a double quote in a value", "<savefile path='a\"b' size=\"1\"/>",
         "        <savefile path='a&quot;b' size=\"1\" />\n"},
        {"blanks and line ends around it", "\r\n  <m t=\"x\"/>\n\t", "        <m t=\"x\" />\n"},
        {"plain text", "hello & <bye>", "        <m type=\"0\" t=\"hello &amp; &lt;bye&gt;\" />\n"},
        {"text after the element", "<b>hi</b> there",
         "        <m type=\"0\" t=\"&lt;b&gt;hi&lt;/b&gt; there\" />\n"},
        {"text before the element", "say <m t=\"x\"/>",
         "        <m type=\"0\" t='say &lt;m t=&quot;x&quot;/&gt;' />\n"},
        {"a declaration before it", "<?xml version=\"1.0\"?><m t=\"x\"/>",
         "        <m type=\"0\" t='&lt;?xml version=&quot;1.0&quot;?&gt;&lt;m t=&quot;x&quot;/&gt;' />\n"},
        {"a comment after it", "<m t=\"x\"/><!--c-->",
         "        <m type=\"0\" t='&lt;m t=&quot;x&quot;/&gt;&lt;!--c--&gt;' />\n"},
        {"two elements", "<a/><b/>", "        <m type=\"0\" t=\"&lt;a/&gt;&lt;b/&gt;\" />\n"},
        {"an element not closed", "<m t=\"x\">", "        <m type=\"0\" t='&lt;m t=&quot;x&quot;&gt;' />\n"},
        {"empty", "", "        <m type=\"0\" t=\"\" />\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::deque<CVZCMDSendTextMessage> messages;
        messages.push_back(line(SVZContactKey(1, 5), kClerk, 10, c.text, 2));
        EXPECT_EQ(
            vzchatrecord::writeChatRecord(messages, "v", "c"),
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
            "<messagelist>\n"
            "    <message from=\"5\" fromtype=\"1\" fromname=\"v\" to=\"900\" totype=\"0\" toname=\"c\" "
            "sendtime=\"10\" messagetype=\"2\">\n" +
                c.child +
                "    </message>\n"
                "</messagelist>\n");
    }
}

TEST(ChatRecordXml, TextsThatAreNoChatMessageAreKeptAsPlainText)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string expectedT; // the t attribute read back
    };
    const Case cases[] = {
        {"plain text", "hello & <bye>", "hello & <bye>"},
        {"an element with text after it", "<b>hi</b> there", "<b>hi</b> there"},
        {"two elements", "<m t=\"1\"/><m t=\"2\"/>", "<m t=\"1\"/><m t=\"2\"/>"},
        {"closing the record", "</m></message></messagelist><x>", "</m></message></messagelist><x>"},
        {"invalid UTF-8",
         std::string("a\xff\xfe"
                     "b"),
         "a\xef\xbf\xbd\xef\xbf\xbd"
         "b"},
        {"nested too deep", std::string(400, '<'), std::string(400, '<')},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SVZContactKey visitor(1, 5);
        std::deque<CVZCMDSendTextMessage> messages;
        messages.push_back(line(visitor, kClerk, 10, c.text));
        messages.push_back(line(kClerk, visitor, 11, "<m t=\"after\"/>"));
        const std::string xml = vzchatrecord::writeChatRecord(messages, "v", "c");
        std::vector<vzchatrecord::SVZChatRecordLine> lines;
        ASSERT_TRUE(vzchatrecord::readChatRecord(xml, lines));
        ASSERT_EQ(lines.size(), 2u);
        TiXmlDocument body;
        body.Parse(lines[0].content.c_str(), nullptr, TIXML_ENCODING_UTF8);
        ASSERT_NE(body.RootElement(), nullptr);
        EXPECT_EQ(std::string(body.RootElement()->Attribute("t")), c.expectedT);
        EXPECT_EQ(lines[1].sendTime, 11);
    }
}

// Whatever a visitor or the clerk wrote, the record is a document a
// conforming parser reads (the service refuses the whole upload otherwise):
// what XML cannot hold becomes U+FFFD, the rest of each text is kept.
TEST(ChatRecordXml, EveryRecordIsWellFormedXmlWhateverTheLinesHold)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string expectedT; // the line's t attribute read back
    };
    const std::string r = "\xef\xbf\xbd";
    const Case cases[] = {
        {"U+FFFF in plain text",
         "a\xef\xbf\xbf"
         "b",
         "a" + r + "b"},
        {"U+FFFE in a chat message",
         "<m type=\"0\" t=\"a\xef\xbf\xbe"
         "b\"/>",
         "a" + r + "b"},
        {"U+0000 in plain text", std::string("a\0b", 3), "a" + r + "b"},
        {"control characters",
         "\x01\x08\x1b\x1f"
         "x",
         r + r + r + r + "x"},
        {"TAB, LF and CR", "<m t=\"a&#x09;b&#x0A;c&#x0D;d\"/>", "a\tb\nc\rd"},
        {"a lone surrogate",
         "<m t=\"a\xed\xa0\x80"
         "b\"/>",
         "a" + r + r + r + "b"},
        {"a byte that is not UTF-8",
         "<m t=\"a\xff"
         "b\"/>",
         "a" + r + "b"},
        {"not UTF-8 in plain text", "a\xc3(b\xe4\xbd", "a" + r + "(b" + r},
        {"references to what XML forbids", "<m t=\"&#1;&#xFFFF;&#xfffe;&#0;x\"/>", r + r + r + r + "x"},
        {"a reference written as text", "<m t=\"&amp;#x1; &amp;#x41;\"/>", "&#x1; &#x41;"},
        {"an unfinished reference as text", "<m t=\"&amp;#x&lt;b&gt; &amp;#x\"/>", "&#x<b> &#x"},
        {"a plain text that looks like a reference", "&#x1;&#xZ<", "&#x1;&#xZ<"},
        {"an element name XML does not take", "<m\xef\xbf\xbf t=\"x\"/>", "<m" + r + " t=\"x\"/>"},
        {"an element name of other letters", "<m\xc3\x97 t=\"x\"/>", "<m\xc3\x97 t=\"x\"/>"},
        {"markup TinyXML keeps as it stands", "<m t=\"x\"><!x></m>", "<m t=\"x\"><!x></m>"},
        {"a comment inside", "<m t=\"x\"><!-- a -- b --></m>", "<m t=\"x\"><!-- a -- b --></m>"},
    };
    std::vector<std::string> documents;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SVZContactKey visitor(1, 5);
        for (bool fromVisitor : {true, false}) {
            std::deque<CVZCMDSendTextMessage> messages;
            messages.push_back(fromVisitor ? line(visitor, kClerk, 10, c.text)
                                           : line(kClerk, visitor, 10, c.text));
            messages.push_back(line(kClerk, visitor, 11, "<m t=\"after\"/>"));
            const std::string xml =
                vzchatrecord::writeChatRecord(messages, "Vi\x01\xef\xbf\xbf&#x1;", "Cl\xff");
            documents.push_back(xml);
            std::vector<vzchatrecord::SVZChatRecordLine> lines;
            ASSERT_TRUE(vzchatrecord::readChatRecord(xml, lines));
            ASSERT_EQ(lines.size(), 2u);
            TiXmlDocument body;
            body.Parse(lines[0].content.c_str(), nullptr, TIXML_ENCODING_UTF8);
            ASSERT_NE(body.RootElement(), nullptr);
            ASSERT_NE(body.RootElement()->Attribute("t"), nullptr);
            EXPECT_EQ(std::string(body.RootElement()->Attribute("t")), c.expectedT);
            EXPECT_EQ(fromVisitor ? lines[0].fromName : lines[0].toName, "Vi" + r + r + "&#x1;");
            EXPECT_EQ(fromVisitor ? lines[0].toName : lines[0].fromName, "Cl" + r);
        }
    }
    // A CDATA section keeps its line ends and loses only what XML forbids.
    std::deque<CVZCMDSendTextMessage> cdata;
    cdata.push_back(line(SVZContactKey(1, 5), kClerk, 10, "<m><![CDATA[a\r\nb\x01\xef\xbf\xbf]]></m>"));
    const std::string cdataXml = vzchatrecord::writeChatRecord(cdata, "v", "c");
    EXPECT_NE(cdataXml.find("<![CDATA[a\r\nb" + r + r + "]]>"), std::string::npos) << cdataXml;
    documents.push_back(cdataXml);
    EXPECT_EQ(vztest::notWellFormed(documents), "");
}

class HistoryWindow : public RecordingMainWindow
{
public:
    std::string formatHistoryMessage(SVZChatHistoryRecord record) override
    {
        note("formatHistoryMessage");
        return "[" + record.name + "@" + std::to_string(record.time) + "#" + std::to_string(record.type) +
               ":" + record.content + "]";
    }
    std::string formatLastChatTip(std::string clerk) override
    {
        note("formatLastChatTip");
        return "{last " + clerk + "}";
    }
    int appendMessageHtml(const SVZContactKey& key, std::string html, int32_t flag) override
    {
        note("appendMessageHtml");
        appended.push_back({key, html, flag});
        return 0;
    }
    struct Appended
    {
        SVZContactKey key;
        std::string html;
        int flag;
    };
    std::vector<Appended> appended;
};

TEST(ChatRecordXml, HistoryShowsOnlyAnotherClerksConversation)
{
    const SVZContactKey visitor(1, 7);
    const SVZContactKey other(0, 300);
    const auto record = [&](std::deque<CVZCMDSendTextMessage> messages) {
        return vzchatrecord::writeChatRecord(messages, "Vic", "Olga");
    };
    HistoryWindow window;
    EXPECT_EQ(vzchatrecord::historyHtml(record({line(visitor, other, 5, "<m t=\"hi\"/>"),
                                                line(other, visitor, 6, "<m t=\"yo\"/>", 2)}),
                                        kClerk, window),
              "{last Olga}[Vic@5#1:<m t=\"hi\" />\n][Olga@6#2:<m t=\"yo\" />\n]");
    // Any line of this clerk, also the last one, hides the whole record.
    EXPECT_EQ(vzchatrecord::historyHtml(record({line(visitor, other, 5, "<m t=\"hi\"/>"),
                                                line(kClerk, visitor, 6, "<m t=\"mine\"/>")}),
                                        kClerk, window),
              "");
    EXPECT_EQ(
        vzchatrecord::historyHtml(record({line(other, visitor, 6, "<m t=\"first\"/>")}), kClerk, window),
        "{last Olga}[Olga@6#1:<m t=\"first\" />\n]");
    // A file notice is a line of the history like any other.
    EXPECT_EQ(vzchatrecord::historyHtml(
                  record({line(visitor, other, 5, "<savefile type=\"1\" path=\"/f.txt\" size=\"12\" />", 3),
                          line(other, visitor, 6, "<m t=\"got it\"/>")}),
                  kClerk, window),
              "{last Olga}[Vic@5#3:<savefile type=\"1\" path=\"/f.txt\" size=\"12\" />\n]"
              "[Olga@6#1:<m t=\"got it\" />\n]");

    const char* unreadable[] = {
        "",
        "not xml",
        "<messagelist><message from=\"1\" fromtype=\"1\" fromname=\"a\" to=\"2\" totype=\"0\" toname=\"b\" "
        "sendtime=\"x\" messagetype=\"1\"><m t=\"\"/></message></messagelist>",
        "<messagelist><message from=\"1\" fromtype=\"1\" to=\"2\" totype=\"0\" toname=\"b\" "
        "sendtime=\"3\" messagetype=\"1\"><m t=\"\"/></message></messagelist>",
        "<messagelist><message from=\"1\" fromtype=\"1\" fromname=\"a\" to=\"2\" totype=\"0\" toname=\"b\" "
        "sendtime=\"3\" messagetype=\"1\">no element</message></messagelist>",
        "<messagelist><message from=\"99999999999\" fromtype=\"1\" fromname=\"a\" to=\"2\" totype=\"0\" "
        "toname=\"b\" sendtime=\"3\" messagetype=\"1\"><m/></message></messagelist>",
        "<messagelist/>",
    };
    for (const char* text : unreadable) {
        SCOPED_TRACE(text);
        EXPECT_EQ(vzchatrecord::historyHtml(text, kClerk, window), "");
    }
    // Numbers are read as a stream reads them: blanks, sign, digits, the rest ignored.
    std::vector<vzchatrecord::SVZChatRecordLine> lines;
    ASSERT_TRUE(vzchatrecord::readChatRecord(
        "<messagelist><message from=\" 12abc\" fromtype=\"+1\" fromname=\"a\" to=\"2\" totype=\"0\" "
        "toname=\"b\" sendtime=\"-3\" messagetype=\"1\"><M t=\"\"/></message></messagelist>",
        lines));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].from, SVZContactKey(1, 12));
    EXPECT_EQ(lines[0].sendTime, -3);
}

// ---- the manager against the simulated remote API ----

class RecordModule : public FakeModule
{
public:
    int serverTime() const override { return now; }
    SVZContactKey userKey() const override { return SVZContactKey(0, userId); }
    int userId = 900;
    int now = 1700000000;
    int timerStarts = 0;
    bool timerRunning = false;
    bool startUploadChatLog() override
    {
        ++timerStarts;
        timerRunning = true;
        return true;
    }
    void stopUploadChatLog() override { timerRunning = false; }
    bool clockRunning = false; // the working clock's beat
    void startWorkingClock() override { clockRunning = true; }
    void stopWorkingClock() override { clockRunning = false; }
    void writeLog(int code, std::string_view text) override
    {
        FakeModule::writeLog(code, text);
        if (onLog)
            onLog(text);
    }
    std::function<void(std::string_view)> onLog; // what the test looks at as each line is written
};

class ChatRecordsTest : public managertest::ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        module.dialog = &window;
        managers = std::make_unique<CVZClerkWorkManagers>(&module);
    }
    void TearDown() override
    {
        ServiceTest::TearDown();
        managers.reset();
    }

    CVZChatRecordManagement& records() { return managers->chatRecords(); }

    TVZVisitorRefer listVisitor(int id, int site, const std::string& name)
    {
        TVZVisitorRefer visitor;
        visitor->setKey(1, id);
        visitor->setWebsiteId(site);
        visitor->setName(name);
        // The card the visitor management fetches for a new visitor.
        service().script(
            "CVZBaseVisitorInfo__checkout",
            {reply({{"this", QJsonObject{{"visitorid", id}, {"websiteid", site}, {"name", name.c_str()}}},
                    {"err", 0}})});
        managers->visitors().addVisitor(visitor);
        return managers->findVisitor(visitor->key());
    }

    std::vector<QJsonObject> callsOf(const std::string& method)
    {
        std::vector<QJsonObject> found;
        for (const auto& call : service().calls()) {
            const QJsonObject object = call.toObject();
            if (object.value("method").toString().toStdString() == method)
                found.push_back(object.value("params").toArray().at(0).toObject().value("this").toObject());
        }
        return found;
    }
    bool waitForCalls(const std::string& method, size_t count)
    {
        return vztest::pumpUntil([&] { return callsOf(method).size() >= count; }, managertest::kWaitMs);
    }
    static QJsonObject stored(int id) { return reply({{"this", QJsonObject{{"id", id}}}, {"err", 0}}); }

    RecordModule module;
    HistoryWindow window;
    std::unique_ptr<CVZClerkWorkManagers> managers;
};

TEST_F(ChatRecordsTest, AConversationGoesUpAsOneRecordThenItsStateAndTheUnclassifiedHandling)
{
    service().script(kUpload, {stored(8801)});
    TVZVisitorRefer visitor = listVisitor(4711, 12, "Ann");
    const std::vector<CVZCMDSendTextMessage> lines = {
        line(visitor->key(), kClerk, 1700000100, "<m t=\"hello\"/>"),
        line(kClerk, visitor->key(), 1700000105, "<m t=\"hi, how can I help?\"/>"),
        line(visitor->key(), kClerk, 1700000110, "<m t=\"&lt;price&gt;\"/>"),
    };
    for (const auto& message : lines)
        managers->queueChatMessage(visitor, message);
    EXPECT_TRUE(managers->hasPendingMessages(visitor->key()));
    managers->commitVisitorChat(visitor);
    EXPECT_FALSE(managers->hasPendingMessages(visitor->key()));

    ASSERT_TRUE(waitForCalls(kState, 1));
    ASSERT_TRUE(vztest::pumpUntil([&] { return records().unsentDealCount() == 0; }, managertest::kWaitMs));
    const QJsonObject upload = callsOf(kUpload).at(0);
    const std::deque<CVZCMDSendTextMessage> expected(lines.begin(), lines.end());
    EXPECT_EQ(upload.value("contentstr").toString().toStdString(),
              vzchatrecord::writeChatRecord(expected, "Ann", "User900"));
    EXPECT_EQ(upload.value("starttime").toInt(), 1700000100);
    EXPECT_EQ(upload.value("endtime").toInt(), 1700000000);
    EXPECT_EQ(upload.value("websiteid").toInt(), 12);
    EXPECT_EQ(upload.value("clerkid").toInt(), 90);
    EXPECT_EQ(upload.value("visitorid").toInt(), 4711);

    EXPECT_EQ(callsOf(kState).at(0).value("recordid").toInt(), 8801);
    EXPECT_EQ(callsOf(kState).at(0).value("state").toInt(), 2);
    // Nobody classified it: the handling says so, under no clerk.
    ASSERT_EQ(callsOf(kDeal).size(), 1u);
    const QJsonObject deal = callsOf(kDeal).at(0);
    EXPECT_EQ(deal.value("recordid").toInt(), 8801);
    EXPECT_EQ(deal.value("clerkid").toInt(), -1);
    EXPECT_EQ(deal.value("dealstatus").toInt(), 2);
    EXPECT_EQ(deal.value("chattypename").toString(), QStringLiteral("未分类"));
    EXPECT_EQ(deal.value("remark").toString(), QString());
    EXPECT_EQ(records().unsentCount(), 0);
    EXPECT_FALSE(module.timerRunning);
}

// A clerk's line that finally did not go is shown as not sent; the record
// then says only what the visitor could read.
TEST_F(ChatRecordsTest, AClerksLineThatDidNotGoLeavesTheRecord)
{
    service().script(kUpload, {stored(8802)});
    TVZVisitorRefer visitor = listVisitor(4712, 12, "Bo");
    const CVZCMDSendTextMessage asked = line(visitor->key(), kClerk, 1700000100, "<m t=\"price?\"/>");
    const CVZCMDSendTextMessage lost = line(kClerk, visitor->key(), 1700000105, "<m t=\"lost\"/>");
    const CVZCMDSendTextMessage answered = line(kClerk, visitor->key(), 1700000110, "<m t=\"10 EUR\"/>");
    for (const auto& message : {asked, lost, answered})
        managers->queueChatMessage(visitor, message);

    // Parsed back from the bytes that failed, as the session reports them;
    // a line of another sender with the same sequence stays.
    const std::vector<uint8_t> bytes = lost.encoded();
    const CVZCMDSendTextMessage reported(bytes.data(), static_cast<int>(bytes.size()));
    CVZCMDSendTextMessage otherSender(reported);
    otherSender.setFrom(visitor->key());
    managers->unqueueChatMessage(visitor->key(), otherSender);
    managers->unqueueChatMessage(visitor->key(), reported);
    managers->unqueueChatMessage(visitor->key(), reported); // once only
    managers->commitVisitorChat(visitor);

    ASSERT_TRUE(waitForCalls(kUpload, 1));
    const std::deque<CVZCMDSendTextMessage> expected = {asked, answered};
    EXPECT_EQ(callsOf(kUpload).at(0).value("contentstr").toString().toStdString(),
              vzchatrecord::writeChatRecord(expected, "Bo", "User900"));
}

TEST_F(ChatRecordsTest, AConversationWhoseOnlyLineDidNotGoHasNoRecord)
{
    TVZVisitorRefer visitor = listVisitor(4713, 12, "Cy");
    const CVZCMDSendTextMessage lost = line(kClerk, visitor->key(), 1700000105, "<m t=\"lost\"/>");
    managers->queueChatMessage(visitor, lost);
    managers->unqueueChatMessage(visitor->key(), lost);
    EXPECT_FALSE(managers->hasPendingMessages(visitor->key()));
}

TEST_F(ChatRecordsTest, AFailingUploadIsTriedThreeTimesThenEveryFailedRecordOnEachTick)
{
    service().script(kUpload, QJsonArray{http500(), http500(), http500(), http500(), http500(), http500()});
    TVZVisitorRefer first = listVisitor(1, 12, "one");
    managers->queueChatMessage(first, line(first->key(), kClerk, 5, "<m t=\"a\"/>"));
    managers->commitVisitorChat(first);
    ASSERT_TRUE(vztest::pumpUntil([&] { return records().attemptsOf(1) == 4; }, managertest::kWaitMs));
    EXPECT_EQ(callsOf(kUpload).size(), 3u);
    EXPECT_EQ(module.countLog("onUploadChatMessage"), 3);
    EXPECT_TRUE(module.timerRunning);

    TVZVisitorRefer second = listVisitor(2, 12, "two");
    managers->queueChatMessage(second, line(second->key(), kClerk, 6, "<m t=\"b\"/>"));
    managers->commitVisitorChat(second);
    ASSERT_TRUE(vztest::pumpUntil([&] { return records().attemptsOf(2) == 4; }, managertest::kWaitMs));
    ASSERT_EQ(callsOf(kUpload).size(), 6u);

    // One tick resends both records; this time the service stores them.
    service().script(kUpload, {stored(11), stored(12)});
    managers->resendFailedChatRecord();
    ASSERT_TRUE(waitForCalls(kState, 2));
    const std::vector<QJsonObject> uploads = callsOf(kUpload);
    ASSERT_EQ(uploads.size(), 8u);
    std::set<int> resent = {uploads[6].value("visitorid").toInt(), uploads[7].value("visitorid").toInt()};
    EXPECT_EQ(resent, (std::set<int>{1, 2}));
    EXPECT_EQ(records().unsentCount(), 0);
    EXPECT_FALSE(module.timerRunning);
}

TEST_F(ChatRecordsTest, AHeldTransferGoesOutOnlyAfterTheUploadWasAnswered)
{
    TVZClerkRefer colleague;
    colleague->setKey(0, 333);
    colleague->setClerkId(33);
    managers->clerks().addOrUpdateClerk(colleague);
    struct Case
    {
        const char* what;
        int target;
        bool withMessages;
        QJsonObject answer;
        std::vector<SVZContactKey> receivers;
    };
    const Case cases[] = {
        {"colleague, stored", 333, true, stored(5), {SVZContactKey(0, 333), SVZContactKey(1, 40)}},
        {"colleague, failed", 333, true, http500(), {SVZContactKey(0, 333), SVZContactKey(1, 40)}},
        {"not a colleague", 444, true, stored(6), {SVZContactKey(1, 40)}},
        {"no conversation", 333, false, stored(7), {SVZContactKey(0, 333), SVZContactKey(1, 40)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service().reset();
        module.dispatch.sent.clear();
        QJsonObject held = c.answer;
        held.insert("gate", true);
        service().script(kUpload, {held});
        service().script(kUpload, {http500(), http500()});
        TVZVisitorRefer visitor = listVisitor(40, 12, "Tom");
        CVZTransferClerkNotifyCommand transfer;
        transfer.setVisitor(visitor->key());
        transfer.setHandingClerk(kClerk);
        transfer.setReceivingClerk(SVZContactKey(0, c.target));
        transfer.setTo(SVZContactKey(0, c.target));
        if (c.withMessages)
            managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 5, "<m t=\"x\"/>"));
        managers->storeTransferCommand(transfer);
        managers->commitVisitorChat(visitor);
        if (c.withMessages) {
            ASSERT_TRUE(waitForCalls(kUpload, 1));
            vztest::pumpFor(50);
            EXPECT_TRUE(module.dispatch.sent.empty());
            service().command({{"cmd", "release_all"}});
            ASSERT_TRUE(
                vztest::pumpUntil([&] { return !module.dispatch.sent.empty(); }, managertest::kWaitMs));
        }
        std::vector<SVZContactKey> receivers;
        for (const auto& sent : module.dispatch.sent)
            receivers.push_back(sent.to);
        EXPECT_EQ(receivers, c.receivers);
        EXPECT_EQ(visitor->lastClerkId(), 90);
        EXPECT_EQ(visitor->receptionClerkId(), c.target == 333 ? 33 : 444);
        const CVZTransferClerkNotifyCommand toVisitor(
            module.dispatch.sent.back().bytes.data(),
            static_cast<int>(module.dispatch.sent.back().bytes.size()));
        EXPECT_EQ(toVisitor.to(), visitor->key());
        EXPECT_FALSE(records().hasHeldTransfer(visitor->key()));
        service().command({{"cmd", "release_all"}});
        ASSERT_TRUE(vztest::pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; },
                                      managertest::kWaitMs));
        records().clear();
    }
}

TEST_F(ChatRecordsTest, UploadingEverythingKeepsVisitorsNoLongerListedAndReportsWhenSettled)
{
    service().script(kUpload, {stored(1), stored(2)});
    TVZVisitorRefer listed = listVisitor(10, 12, "listed");
    TVZVisitorRefer gone;
    gone->setKey(1, 20);
    gone->setWebsiteId(7);
    gone->setName("gone");
    managers->queueChatMessage(listed, line(listed->key(), kClerk, 5, "<m t=\"a\"/>"));
    managers->queueChatMessage(gone, line(gone->key(), kClerk, 6, "<m t=\"b\"/>"));
    int settledWith = -1;
    managers->uploadAllChatMessages([&](int unsent) { settledWith = unsent; });
    EXPECT_EQ(settledWith, -1);
    EXPECT_EQ(managers->unsentChatRecordCount(), 2);
    ASSERT_TRUE(vztest::pumpUntil([&] { return settledWith != -1; }, managertest::kWaitMs));
    EXPECT_EQ(settledWith, 0);
    std::vector<QJsonObject> uploads = callsOf(kUpload);
    ASSERT_EQ(uploads.size(), 2u);
    if (uploads[0].value("visitorid").toInt() == 20)
        std::swap(uploads[0], uploads[1]);
    EXPECT_EQ(uploads[0].value("visitorid").toInt(), 10);
    EXPECT_EQ(uploads[1].value("visitorid").toInt(), 20);
    EXPECT_EQ(uploads[1].value("websiteid").toInt(), 7); // the site it was last seen on
    EXPECT_NE(uploads[1].value("contentstr").toString().indexOf("fromname=\"gone\""), -1);
    EXPECT_FALSE(managers->hasPendingMessages(gone->key()));

    // Nothing in flight: settled at once.
    int again = -1;
    managers->uploadAllChatMessages([&](int unsent) { again = unsent; });
    EXPECT_EQ(again, 0);
}

TEST_F(ChatRecordsTest, ARecordNotUploadedIsKeptInTheUserDatabaseAndGoesUpAtTheNextSignIn)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open((folder.path() + "/VZ2Data.db").toUtf8().constData(), &database), SQLITE_OK);
    managers->startSession(database);

    service().script(kUpload, QJsonArray{http500(), http500(), http500()});
    TVZVisitorRefer visitor = listVisitor(55, 12, "Kay");
    managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 5, "<m t=\"don't lose me\"/>"));
    int settledWith = -1;
    managers->uploadAllChatMessages([&](int unsent) { settledWith = unsent; });
    ASSERT_TRUE(vztest::pumpUntil([&] { return settledWith != -1; }, managertest::kWaitMs));
    EXPECT_EQ(settledWith, 1);
    const std::string content = callsOf(kUpload).at(0).value("contentstr").toString().toStdString();

    // A conversation nobody uploaded before the clear is kept as well.
    TVZVisitorRefer late = listVisitor(56, 12, "Lou");
    managers->queueChatMessage(late, line(late->key(), kClerk, 9, "<m t=\"late\"/>"));

    // The clerk leaves; the next sign-in of the user sends both.
    managers->clear();
    managers.reset();
    service().reset();
    service().script(kUpload, {stored(77), stored(78)});
    managers = std::make_unique<CVZClerkWorkManagers>(&module);
    managers->startSession(database);
    ASSERT_TRUE(waitForCalls(kState, 2));
    std::map<int, QJsonObject> uploads;
    for (const QJsonObject& upload : callsOf(kUpload))
        uploads[upload.value("visitorid").toInt()] = upload;
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[55].value("contentstr").toString().toStdString(), content);
    EXPECT_EQ(uploads[55].value("websiteid").toInt(), 12);
    EXPECT_NE(uploads[56].value("contentstr").toString().indexOf("t=\"late\""), -1);
    EXPECT_EQ(uploads[56].value("starttime").toInt(), 9);
    EXPECT_EQ(managers->unsentChatRecordCount(), 0);

    // Stored: a third sign-in sends nothing.
    managers.reset();
    service().reset();
    managers = std::make_unique<CVZClerkWorkManagers>(&module);
    managers->startSession(database);
    vztest::pumpFor(100);
    EXPECT_TRUE(callsOf(kUpload).empty());
    managers.reset();
    sqlite3_close(database);
}

// Lines still on their way when the clerk logs out (the socket held them past
// the last upload of the way out) are kept by the clear that follows the
// emptying of the clerk's own record: they go up at the next sign-in as the
// clerk's, not as nobody's, which the service refuses for ever.
TEST_F(ChatRecordsTest, LinesKeptAfterTheClerksRecordWasEmptiedGoUpAsTheClerks)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open((folder.path() + "/VZ2Data.db").toUtf8().constData(), &database), SQLITE_OK);
    managers->startSession(database);
    TVZVisitorRefer visitor = listVisitor(57, 12, "Mo");
    managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 5, "<m t=\"first\"/>"));
    managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 6, "<m t=\"second\"/>"));
    const std::string name = module.own.name();

    // The logout empties the clerk's record before the managers are cleared.
    module.own.reset();
    module.own.setName(std::string());
    managers->clear();
    managers.reset();
    service().reset();
    module.own.setKey(0, 900);
    module.own.setClerkId(90);
    module.own.setName(name);
    service().script(kUpload, {stored(79)});
    managers = std::make_unique<CVZClerkWorkManagers>(&module);
    managers->startSession(database);
    ASSERT_TRUE(waitForCalls(kState, 1));
    const std::vector<QJsonObject> uploads = callsOf(kUpload);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].value("clerkid").toInt(), 90);
    EXPECT_EQ(uploads[0].value("visitorid").toInt(), 57);
    const QString content = uploads[0].value("contentstr").toString();
    EXPECT_NE(content.indexOf("t=\"first\""), -1);
    EXPECT_NE(content.indexOf("t=\"second\""), -1);
    EXPECT_EQ(managers->unsentChatRecordCount(), 0);
    managers.reset();
    sqlite3_close(database);
}

TEST_F(ChatRecordsTest, TheHistoryIsAskedForOnTheVisitorsSiteAndShown)
{
    const SVZContactKey other(0, 300);
    TVZVisitorRefer visitor = listVisitor(61, 12, "Sue");
    std::deque<CVZCMDSendTextMessage> before = {line(visitor->key(), other, 5, "<m t=\"hi\"/>")};
    service().script(
        kDownload,
        {reply({{"this", QJsonObject{{"visitorid", 61},
                                     {"contentstr", QString::fromStdString(vzchatrecord::writeChatRecord(
                                                        before, "Sue", "Olga"))}}},
                {"err", 0}})});
    EXPECT_TRUE(managers->downloadChatMessage(visitor));
    ASSERT_TRUE(vztest::pumpUntil([&] { return !window.appended.empty(); }, managertest::kWaitMs));
    EXPECT_EQ(callsOf(kDownload).at(0).value("websiteid").toInt(), 12);
    EXPECT_EQ(window.appended[0].key, visitor->key());
    EXPECT_EQ(window.appended[0].html, "{last Olga}[Sue@5#1:<m t=\"hi\" />\n]");
}

TEST_F(ChatRecordsTest, ChatTypesComeFromTheDataQueueAfterTheFrequentFiles)
{
    service().script(
        "CVZBaseChatType__checkoutList",
        {reply({{"this", QJsonObject{{"websiteid", 12}}},
                {"chatTypeList", QJsonArray{QJsonObject{{"id", 3}, {"name", "售前"}, {"websiteid", 12}},
                                            QJsonObject{{"id", 4}, {"name", "售后"}, {"websiteid", 12}}}},
                {"err", 0}})});
    managers->dataQueue().add(12, 6);
    managers->dataQueue().add(12, 4);
    managers->dataQueue().runNext();
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return managers->getChatTypes(12).size() == 2; }, managertest::kWaitMs));
    const std::vector<std::string> order = methods();
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "CVZBaseWebSite__checkoutFreFileList");
    EXPECT_EQ(order[1], "CVZBaseChatType__checkoutList");
    EXPECT_EQ(managers->getChatTypes(12)[1].name, "售后");
    EXPECT_TRUE(managers->dataQueue().empty());

    // A classified deal names its type.
    service().script(kUpload, {stored(9)});
    TVZVisitorRefer visitor = listVisitor(70, 12, "Lee");
    SVZChatDealInfo info;
    info.chatTypeId = 4;
    info.clerkId = 90;
    info.dealStatus = 1;
    info.remark = "refund";
    managers->setDealInfo(visitor->key(), info);
    managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 5, "<m t=\"a\"/>"));
    managers->commitVisitorChat(visitor);
    ASSERT_TRUE(waitForCalls(kDeal, 1));
    EXPECT_EQ(callsOf(kDeal).at(0).value("chattypename").toString(), QStringLiteral("售后"));
    EXPECT_EQ(callsOf(kDeal).at(0).value("remark").toString(), QStringLiteral("refund"));
    EXPECT_EQ(callsOf(kState).at(0).value("state").toInt(), 1);
}

// The data queue hears of a chat-type load before its list is applied, for
// a success and for a failure alike.
TEST_F(ChatRecordsTest, ChatTypesAreReportedToTheQueueBeforeTheListIsApplied)
{
    const auto types = [](std::initializer_list<const char*> names) {
        QJsonArray list;
        int id = 1;
        for (const char* name : names)
            list.append(QJsonObject{{"id", id++}, {"name", name}, {"websiteid", 12}});
        return reply({{"this", QJsonObject{{"websiteid", 12}}}, {"chatTypeList", list}, {"err", 0}});
    };
    struct Report
    {
        int site;
        int kind;
        int code;
        size_t typesAtReport;
        bool logged;
    };
    std::vector<Report> reports;
    records().setQueueReport([&](int site, int kind, int code) {
        reports.push_back(
            {site, kind, code, records().getChatTypes(12).size(),
             module.countLog("onCheckoutChatTypeList") == static_cast<int>(reports.size()) + 1});
    });
    service().script("CVZBaseChatType__checkoutList",
                     {types({"a", "b", "c"}), types({"d"}),
                      reply({{"this", QJsonObject{{"websiteid", 12}}}, {"err", 7}})});
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const size_t before = records().getChatTypes(12).size();
        ASSERT_TRUE(records().checkoutChatTypeList(12));
        ASSERT_TRUE(vztest::pumpUntil([&] { return reports.size() == static_cast<size_t>(round); },
                                      managertest::kWaitMs));
        EXPECT_EQ(reports.back().site, 12);
        EXPECT_EQ(reports.back().kind, 6);
        EXPECT_EQ(reports.back().typesAtReport, before) << "applied before the queue heard of it";
        EXPECT_TRUE(reports.back().logged) << "the completion's log line comes first";
    }
    EXPECT_EQ(reports[2].code, 7);
    ASSERT_EQ(records().getChatTypes(12).size(), 1u) << "a failure keeps the previous list";
    EXPECT_EQ(records().getChatTypes(12)[0].name, "d");
}

// The handling dialog opens modally while a conversation ends; it is told
// whose, also when that one is not the shown one, and nobody's after it closed.
class HandlingAskingWindow : public HistoryWindow
{
public:
    void showConversationHandle(int32_t value) override
    {
        HistoryWindow::showConversationHandle(value);
        asked.push_back(managers->conversationBeingHandled());
    }
    CVZClerkWorkManagers* managers = nullptr;
    std::vector<SVZContactKey> asked;
};

TEST_F(ChatRecordsTest, TheHandlingDialogIsToldWhoseConversationEnds)
{
    HandlingAskingWindow asking;
    asking.managers = managers.get();
    module.dialog = &asking;
    const bool wasReminding = g_userConfig.remindClassification();
    g_userConfig.setRemindClassification(true);
    service().script(kUpload, {stored(8811), stored(8812)});
    TVZVisitorRefer first = listVisitor(4721, 12, "Di");
    TVZVisitorRefer second = listVisitor(4722, 12, "Ed");
    managers->queueChatMessage(first, line(first->key(), kClerk, 1700000100, "<m t=\"a\"/>"));
    managers->queueChatMessage(second, line(second->key(), kClerk, 1700000101, "<m t=\"b\"/>"));

    managers->commitVisitorChat(second);
    managers->commitVisitorChat(first);
    g_userConfig.setRemindClassification(wasReminding);
    module.dialog = &window;

    EXPECT_EQ(asking.asked, (std::vector<SVZContactKey>{second->key(), first->key()}));
    EXPECT_EQ(managers->conversationBeingHandled().kind, CVZContact::KindNone);
    ASSERT_TRUE(waitForCalls(kUpload, 2));
}

// The clerk submits a handling in the dialog, as the controller hands it on.
class HandlingSubmittingWindow : public HistoryWindow
{
public:
    void showConversationHandle(int32_t value) override
    {
        HistoryWindow::showConversationHandle(value);
        if (whileOpen)
            whileOpen();
        if (cancel)
            return;
        SVZChatDealInfo deal;
        deal.chatTypeId = -1;
        deal.dealStatus = 1;
        deal.remark = remark;
        deal.clerkId = 90;
        managers->setDealInfo(managers->conversationBeingHandled(), deal);
    }
    CVZClerkWorkManagers* managers = nullptr;
    std::string remark = "refunded";
    bool cancel = false;             // the clerk cancels the dialog
    std::function<void()> whileOpen; // what happens meanwhile
};

class HandlingTest : public ChatRecordsTest
{
protected:
    void SetUp() override
    {
        ChatRecordsTest::SetUp();
        submitting.managers = managers.get();
        module.dialog = &submitting;
        wasReminding = g_userConfig.remindClassification();
        g_userConfig.setRemindClassification(true);
    }
    void TearDown() override
    {
        g_userConfig.setRemindClassification(wasReminding);
        module.dialog = &window;
        ChatRecordsTest::TearDown();
    }
    // The one number a query of VZ2Data.db answers.
    static int countRows(sqlite3* database, const char* sql)
    {
        sqlite3_stmt* rows = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(database, sql, -1, &rows, nullptr), SQLITE_OK) << sql;
        EXPECT_EQ(sqlite3_step(rows), SQLITE_ROW) << sql;
        const int n = sqlite3_column_int(rows, 0);
        sqlite3_finalize(rows);
        return n;
    }
    HandlingSubmittingWindow submitting;
    bool wasReminding = false;
};

// A handling the service does not take is sent again as a failed record is:
// at once twice, then on the minute's tick, until the service has it.
TEST_F(HandlingTest, AHandlingTheServiceRefusesIsSentAgainUntilItIsStored)
{
    service().script(kUpload, {stored(8831)});
    service().script(kDeal, QJsonArray{http500(), http500(), http500()});
    TVZVisitorRefer visitor = listVisitor(4731, 12, "Fay");
    managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 1700000100, "<m t=\"a\"/>"));
    managers->commitVisitorChat(visitor);

    ASSERT_TRUE(waitForCalls(kDeal, 3));
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return module.countLog("onUploadChatDeal") == 3; }, managertest::kWaitMs));
    EXPECT_EQ(callsOf(kDeal).size(), 3u) << "more than three in a row";
    EXPECT_EQ(records().unsentDealCount(), 1);
    EXPECT_TRUE(module.timerRunning);

    managers->resendFailedChatRecord(); // the tick: stored now
    ASSERT_TRUE(vztest::pumpUntil([&] { return records().unsentDealCount() == 0; }, managertest::kWaitMs));
    const std::vector<QJsonObject> deals = callsOf(kDeal);
    ASSERT_EQ(deals.size(), 4u);
    for (const QJsonObject& deal : deals) {
        EXPECT_EQ(deal.value("recordid").toInt(), 8831);
        EXPECT_EQ(deal.value("remark").toString(), QStringLiteral("refunded"));
    }
    EXPECT_FALSE(module.timerRunning);
}

// The session is lost while the clerk enters the handling: the lists let the
// visitor go, but the conversation waits for the handling and goes up once,
// with it (not without it, and not as a second, empty record).
TEST_F(HandlingTest, ASessionLostWhileTheHandlingIsEnteredLeavesTheConversationToIt)
{
    // The service numbers the records in the order they arrive.
    service().script(kUpload, {stored(8841), stored(8842)});
    TVZVisitorRefer visitor = listVisitor(4741, 12, "Gus");
    TVZVisitorRefer other = listVisitor(4742, 12, "Hal");
    managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 1700000100, "<m t=\"mine\"/>"));
    managers->queueChatMessage(other, line(other->key(), kClerk, 1700000101, "<m t=\"other\"/>"));
    submitting.whileOpen = [&] { managers->stopSession(); };
    managers->commitVisitorChat(visitor);

    ASSERT_TRUE(waitForCalls(kDeal, 2));
    ASSERT_TRUE(waitForCalls(kUpload, 2));
    vztest::pumpFor(200);
    std::vector<QJsonObject> mine;
    int mineId = 0;
    const std::vector<QJsonObject> uploads = callsOf(kUpload);
    for (size_t i = 0; i < uploads.size(); ++i) {
        if (uploads[i].value("visitorid").toInt() == 4741) {
            mine.push_back(uploads[i]);
            mineId = 8841 + static_cast<int>(i);
        }
    }
    ASSERT_EQ(mine.size(), 1u) << "the conversation went up more than once";
    EXPECT_TRUE(mine[0].value("contentstr").toString().contains(QStringLiteral("mine")));
    // Its handling, and the unclassified one of the other conversation.
    std::map<int, QString> remarks;
    for (const QJsonObject& deal : callsOf(kDeal))
        remarks[deal.value("recordid").toInt()] = deal.value("remark").toString();
    EXPECT_EQ(remarks, (std::map<int, QString>{{8841, mineId == 8841 ? "refunded" : ""},
                                               {8842, mineId == 8842 ? "refunded" : ""}}));
}

} // namespace

namespace {

// The clerk leaves while the service is down: one handling waits for its
// record, another for its own upload. Both are kept in VZ2Data.db and go up
// at the next sign-in, each after its record and for its record's id, and
// only once.
TEST_F(HandlingTest, AHandlingNotUploadedWhenTheClerkLeavesGoesUpAtTheNextSignInAfterItsRecord)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open((folder.path() + "/VZ2Data.db").toUtf8().constData(), &database), SQLITE_OK);
    managers->startSession(database);

    // Its record is on the service; the handling is not.
    service().script(kUpload, {stored(8851), http500(), http500(), http500()});
    service().script(kDeal, QJsonArray{http500(), http500(), http500()});
    TVZVisitorRefer first = listVisitor(4751, 12, "Ida");
    submitting.remark = "first remark";
    managers->queueChatMessage(first, line(first->key(), kClerk, 1700000100, "<m t=\"one\"/>"));
    managers->commitVisitorChat(first);
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return module.countLog("onUploadChatDeal") == 3; }, managertest::kWaitMs));

    // Neither its record nor the handling is on the service.
    TVZVisitorRefer second = listVisitor(4752, 12, "Jon");
    submitting.remark = "second remark";
    managers->queueChatMessage(second, line(second->key(), kClerk, 1700000200, "<m t=\"two\"/>"));
    managers->commitVisitorChat(second);
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return module.countLog("onUploadChatMessage") == 4; }, managertest::kWaitMs));
    ASSERT_EQ(callsOf(kDeal).size(), 3u);

    // The clerk leaves; the next sign-in of the user sends what is missing.
    managers->clear();
    managers.reset();
    service().reset();
    service().script(kUpload, {stored(8861)});
    managers = std::make_unique<CVZClerkWorkManagers>(&module);
    submitting.managers = managers.get();
    managers->startSession(database);
    ASSERT_TRUE(waitForCalls(kDeal, 2));
    ASSERT_TRUE(waitForCalls(kState, 1));
    ASSERT_TRUE(vztest::pumpUntil([&] { return records().unsentDealCount() == 0; }, managertest::kWaitMs));
    vztest::pumpFor(100);

    const QJsonArray calls = service().calls();
    int uploadAt = -1;
    std::map<int, std::pair<int, QJsonObject>> deals; // by record id: position, handling
    for (int i = 0; i < calls.size(); ++i) {
        const QJsonObject call = calls.at(i).toObject();
        const QJsonObject sent = call.value("params").toArray().at(0).toObject().value("this").toObject();
        if (call.value("method").toString() == kUpload) {
            EXPECT_EQ(sent.value("visitorid").toInt(), 4752) << "a record on the service went up again";
            uploadAt = i;
        } else if (call.value("method").toString() == kDeal) {
            deals[sent.value("recordid").toInt()] = {i, sent};
        }
    }
    ASSERT_EQ(deals.size(), 2u);
    ASSERT_EQ(deals.count(8851), 1u);
    ASSERT_EQ(deals.count(8861), 1u);
    EXPECT_GT(deals[8861].first, uploadAt) << "the handling went before its record";
    EXPECT_EQ(deals[8851].second.value("remark").toString(), QStringLiteral("first remark"));
    EXPECT_EQ(deals[8861].second.value("remark").toString(), QStringLiteral("second remark"));
    for (const auto& deal : deals) {
        EXPECT_EQ(deal.second.second.value("clerkid").toInt(), 90);
        EXPECT_EQ(deal.second.second.value("dealstatus").toInt(), 1);
        EXPECT_EQ(deal.second.second.value("chattypename").toString(), QStringLiteral("未分类"));
    }
    ASSERT_EQ(callsOf(kState).size(), 1u);
    EXPECT_EQ(callsOf(kState).at(0).value("recordid").toInt(), 8861);
    EXPECT_EQ(callsOf(kState).at(0).value("state").toInt(), 1);
    EXPECT_EQ(records().unsentDealCount(), 0);

    // Stored: a third sign-in sends nothing.
    managers.reset();
    service().reset();
    managers = std::make_unique<CVZClerkWorkManagers>(&module);
    submitting.managers = managers.get();
    managers->startSession(database);
    vztest::pumpFor(100);
    EXPECT_TRUE(service().calls().isEmpty());
    managers.reset();
    sqlite3_close(database);
}

} // namespace

namespace {

constexpr const char* kRecordLookup = "CVZBaseChatRecord__checkRecordByTime";
constexpr const char* kDealLookup = "CVZBaseDealRecord__checkList";

// An upload whose answer was lost (the service answered nothing it could
// read: it may have stored the record) is looked up before it goes again.
// Found, the record is taken under the service's id and its handling goes
// on it; a look-up left unanswered keeps the record; one that finds nothing
// lets it go again. A refusal (500) goes again without a look-up.
TEST_F(HandlingTest, AnUploadWhoseAnswerWasLostIsLookedUpBeforeItGoesAgain)
{
    const QJsonObject lost{{"kind", "empty"}};
    TVZVisitorRefer found = listVisitor(4761, 12, "Kim");
    const CVZCMDSendTextMessage foundLine = line(found->key(), kClerk, 1700000300, "<m t=\"found\"/>");
    const QString foundLines =
        QString::fromStdString(vzchatrecord::writeChatRecord({foundLine}, "Kim", "User900"));
    const auto listed = [&](int id, int visitor, int start) {
        return reply({{"err", 0},
                      {"DataCount", 2},
                      {"ChatRecordList", QJsonArray{QJsonObject{{"id", id - 1},
                                                                {"visitorid", visitor + 1},
                                                                {"clerkid", 90},
                                                                {"starttime", start},
                                                                {"endtime", 1700000000},
                                                                {"contentstr", foundLines}},
                                                    QJsonObject{{"id", id},
                                                                {"visitorid", visitor},
                                                                {"clerkid", 90},
                                                                {"starttime", start},
                                                                {"endtime", 1700000000},
                                                                {"contentstr", foundLines}}}}});
    };
    // Stored, its answer lost: found at the first look-up.
    service().script(kUpload, {lost});
    service().script(kRecordLookup, {listed(8872, 4761, 1700000300)});
    managers->queueChatMessage(found, foundLine);
    managers->commitVisitorChat(found);
    ASSERT_TRUE(waitForCalls(kDeal, 1));
    ASSERT_TRUE(waitForCalls(kState, 1));
    vztest::pumpFor(100);
    EXPECT_EQ(callsOf(kUpload).size(), 1u) << "a record on the service went up again";
    const std::vector<QJsonObject> asked = callsOf(kRecordLookup);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].value("clerkid").toInt(), 90);
    EXPECT_EQ(asked[0].value("starttime").toInt(), 1700000300);
    EXPECT_GE(asked[0].value("endtime").toInt(), 1700000300);
    QJsonObject lookupParams;
    for (const QJsonValue& call : service().calls()) {
        if (call.toObject().value("method").toString() == kRecordLookup)
            lookupParams = call.toObject().value("params").toArray().at(0).toObject();
    }
    EXPECT_EQ(lookupParams.value("Clerks").toString(), QStringLiteral("90"));
    EXPECT_EQ(lookupParams.value("Page").toInt(), 1);
    EXPECT_EQ(callsOf(kDeal).at(0).value("recordid").toInt(), 8872);
    EXPECT_EQ(callsOf(kState).at(0).value("recordid").toInt(), 8872);
    EXPECT_EQ(records().unsentCount(), 0);

    // Lost again; the two look-ups at once go unanswered (kept, no
    // upload), then the tick's finds nothing: it goes again, once.
    service().reset();
    const int lookupsBefore = module.countLog("onCheckRecordByTime");
    service().script(kUpload, {lost, stored(8881)});
    service().script(kRecordLookup,
                     QJsonArray{http500(), http500(),
                                reply({{"err", 0}, {"DataCount", 0}, {"ChatRecordList", QJsonArray{}}})});
    TVZVisitorRefer missing = listVisitor(4762, 12, "Lee");
    managers->queueChatMessage(missing, line(missing->key(), kClerk, 1700000400, "<m t=\"missing\"/>"));
    managers->commitVisitorChat(missing);
    ASSERT_TRUE(vztest::pumpUntil([&] { return module.countLog("onCheckRecordByTime") == lookupsBefore + 2; },
                                  managertest::kWaitMs));
    vztest::pumpFor(100);
    EXPECT_EQ(callsOf(kUpload).size(), 1u) << "went again though it may be on the service";
    EXPECT_EQ(records().unsentCount(), 1);
    EXPECT_TRUE(module.timerRunning);
    managers->resendFailedChatRecord();
    ASSERT_TRUE(waitForCalls(kDeal, 1));
    EXPECT_EQ(callsOf(kUpload).size(), 2u);
    EXPECT_EQ(callsOf(kDeal).at(0).value("recordid").toInt(), 8881);

    // Refused: no look-up.
    service().reset();
    service().script(kUpload, {http500(), stored(8891)});
    TVZVisitorRefer refused = listVisitor(4763, 12, "May");
    managers->queueChatMessage(refused, line(refused->key(), kClerk, 1700000500, "<m t=\"refused\"/>"));
    managers->commitVisitorChat(refused);
    ASSERT_TRUE(waitForCalls(kDeal, 1));
    EXPECT_EQ(callsOf(kUpload).size(), 2u);
    EXPECT_TRUE(callsOf(kRecordLookup).empty());
}

// The same for a handling: its answer lost, it is looked up among the
// handlings of its record and not sent again when the service has it.
TEST_F(HandlingTest, AHandlingWhoseAnswerWasLostIsNotSentAgainWhenTheServiceHasIt)
{
    service().script(kUpload, {stored(8901)});
    service().script(kDeal, {QJsonObject{{"kind", "empty"}}});
    service().script(kDealLookup,
                     {reply({{"err", 0},
                             {"DataCount", 2},
                             {"dealRecords", QJsonArray{QJsonObject{{"recordid", 8901},
                                                                    {"clerkid", 90},
                                                                    {"dealstatus", 1},
                                                                    {"remark", "other"},
                                                                    {"chattypename", "未分类"}},
                                                        QJsonObject{{"recordid", 8901},
                                                                    {"clerkid", 90},
                                                                    {"dealstatus", 1},
                                                                    {"remark", "refunded"},
                                                                    {"chattypename", "未分类"}}}}})});
    TVZVisitorRefer visitor = listVisitor(4771, 12, "Ned");
    managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 1700000600, "<m t=\"a\"/>"));
    managers->commitVisitorChat(visitor);
    // The handling's upload exists only once its record is stored: wait for
    // the look-up's answer, not merely for no upload to be out.
    ASSERT_TRUE(vztest::pumpUntil(
        [&] { return module.countLog("onCheckDealList") == 1 && records().unsentDealCount() == 0; },
        managertest::kWaitMs));
    vztest::pumpFor(100);
    EXPECT_EQ(callsOf(kDeal).size(), 1u) << "a handling on the service went up again";
    ASSERT_EQ(callsOf(kDealLookup).size(), 1u);
    EXPECT_EQ(callsOf(kDealLookup).at(0).value("recordid").toInt(), 8901);
    EXPECT_FALSE(module.timerRunning);
}

// The program dies while a stored record's handling is out: by then the
// record's row is gone and the handling waits under the record's id, so the
// next sign-in only looks the handling up. It never looks the record up
// again and gives it a second, unclassified handling. Either handling: the
// clerk's, or the unclassified one made when the record was stored.
TEST_F(HandlingTest, ARecordsRowGoesBeforeItsHandlingIsOutSoAKillLeavesOneHandling)
{
    for (const bool submitted : {true, false}) {
        SCOPED_TRACE(submitted ? "submitted" : "unclassified");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open((folder.path() + "/VZ2Data.db").toUtf8().constData(), &database), SQLITE_OK);
        const auto count = [&](const char* sql) { return countRows(database, sql); };
        service().reset();
        submitting.cancel = !submitted;
        managers->startSession(database);
        QJsonObject held = reply({{"err", 0}});
        held["gate"] = true;
        service().script(kUpload, {stored(8941)});
        service().script(kDeal, {held});
        TVZVisitorRefer visitor = listVisitor(4795, 12, "Pia");
        managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 1700000950, "<m t=\"p\"/>"));
        // What the local database holds as the handling's call leaves.
        int recordRows = -1;
        int linkedHandlings = -1;
        module.onLog = [&](std::string_view text) {
            if (text == "call uploadChatDeal") {
                recordRows = count("select count(*) from ChatRecordUnsent");
                linkedHandlings =
                    count("select count(*) from ChatDealUnsent where recordrow = 0 and recordid = 8941");
            }
        };
        managers->commitVisitorChat(visitor);
        ASSERT_TRUE(waitForCalls(kDeal, 1)); // held at the service
        module.onLog = nullptr;
        EXPECT_EQ(recordRows, 0) << "the record's row outlived its handling's call";
        EXPECT_EQ(linkedHandlings, 1);

        // As if the program died: a new manager on the same file.
        managers->clear();
        managers.reset();
        service().command({{"cmd", "release_all"}});
        service().reset();
        service().script(
            kDealLookup,
            {reply({{"err", 0},
                    {"DataCount", 1},
                    {"dealRecords", QJsonArray{QJsonObject{{"recordid", 8941},
                                                           {"clerkid", submitted ? 90 : -1},
                                                           {"dealstatus", submitted ? 1 : 2},
                                                           {"remark", submitted ? "refunded" : ""},
                                                           {"chattypename", "未分类"}}}}})});
        managers = std::make_unique<CVZClerkWorkManagers>(&module);
        submitting.managers = managers.get();
        managers->startSession(database);
        ASSERT_TRUE(vztest::pumpUntil(
            [&] { return module.countLog("onCheckDealList") >= 1 && records().unsentDealCount() == 0; },
            managertest::kWaitMs));
        vztest::pumpFor(100);
        EXPECT_EQ(callsOf(kRecordLookup).size(), 0u)
            << "a record settled before the kill was looked up again";
        EXPECT_EQ(callsOf(kDeal).size(), 0u) << "a second handling went up";
        EXPECT_EQ(callsOf(kDealLookup).size(), 1u);
        EXPECT_EQ(count("select count(*) from ChatDealUnsent"), 0);
        managers->clear();
        managers.reset();
        managers = std::make_unique<CVZClerkWorkManagers>(&module);
        submitting.managers = managers.get();
        sqlite3_close(database);
    }
}

// A VZ2Data.db of the version before holds the two tables without the
// column that notes an upload out: they gain it, and their rows go up as
// before (never sent, so without a look-up).
TEST_F(HandlingTest, TablesOfTheVersionBeforeGainTheColumnAndTheirRowsGoUp)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open((folder.path() + "/VZ2Data.db").toUtf8().constData(), &database), SQLITE_OK);
    const char* before =
        "create table ChatRecordUnsent (id INTEGER PRIMARY KEY AUTOINCREMENT, websiteid int, clerkid int, "
        "visitorid int, employeeid int, starttime int, endtime int, date int, contentstr text);"
        "create table ChatDealUnsent (id INTEGER PRIMARY KEY AUTOINCREMENT, recordrow int, recordid int, "
        "clerkid int, dealstatus int, chattypename text, remark text);"
        "insert into ChatRecordUnsent (websiteid, clerkid, visitorid, employeeid, starttime, endtime, date, "
        "contentstr) values (12, 90, 4781, 0, 1700000700, 1700000800, 1700000800, '<messagelist/>');"
        "insert into ChatDealUnsent (recordrow, recordid, clerkid, dealstatus, chattypename, remark) "
        "values (1, -1, 90, 1, '未分类', 'kept');"
        "insert into ChatDealUnsent (recordrow, recordid, clerkid, dealstatus, chattypename, remark) "
        "values (0, 8900, 90, 2, '未分类', 'linked');";
    ASSERT_EQ(sqlite3_exec(database, before, nullptr, nullptr, nullptr), SQLITE_OK);

    service().script(kUpload, {stored(8911)});
    managers->startSession(database);
    ASSERT_TRUE(waitForCalls(kDeal, 2));
    vztest::pumpFor(100);
    EXPECT_EQ(callsOf(kUpload).size(), 1u);
    EXPECT_TRUE(callsOf(kRecordLookup).empty());
    EXPECT_TRUE(callsOf(kDealLookup).empty());
    std::map<int, QString> remarks;
    for (const QJsonObject& deal : callsOf(kDeal))
        remarks[deal.value("recordid").toInt()] = deal.value("remark").toString();
    EXPECT_EQ(remarks, (std::map<int, QString>{{8900, "linked"}, {8911, "kept"}}));
    for (const char* table : {"ChatRecordUnsent", "ChatDealUnsent"}) {
        sqlite3_stmt* rows = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(database,
                                     (std::string("select count(*), count(sent) from ") + table).c_str(), -1,
                                     &rows, nullptr),
                  SQLITE_OK)
            << table << " has no column sent";
        ASSERT_EQ(sqlite3_step(rows), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(rows, 0), 0) << table << ": uploaded rows stay";
        sqlite3_finalize(rows);
    }
    managers.reset();
    sqlite3_close(database);
}

// A row whose upload was out when the program died is looked up at the next
// sign-in: the record found is not sent again, its handling goes on it.
TEST_F(HandlingTest, ARecordOutWhenTheProgramDiedIsLookedUpAtTheNextSignIn)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open((folder.path() + "/VZ2Data.db").toUtf8().constData(), &database), SQLITE_OK);
    managers->startSession(database);
    // The record's upload is held at the service: the row notes it out.
    QJsonObject held = stored(8921);
    held["gate"] = true;
    service().script(kUpload, {held});
    TVZVisitorRefer visitor = listVisitor(4791, 12, "Oz");
    managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 1700000900, "<m t=\"out\"/>"));
    managers->commitVisitorChat(visitor);
    ASSERT_EQ(
        service().command({{"cmd", "held"}, {"count", 1}, {"timeout", 30}}).value("held").toArray().size(),
        1);
    sqlite3_stmt* row = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database, "select sent from ChatRecordUnsent", -1, &row, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(row), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(row, 0), 1) << "not noted before the call went out";
    sqlite3_finalize(row);

    // As if the program died: a new manager on the same file.
    managers->clear();
    managers.reset();
    service().command({{"cmd", "release_all"}});
    service().reset();
    const std::string sentLines = vzchatrecord::writeChatRecord(
        {line(visitor->key(), kClerk, 1700000900, "<m t=\"out\"/>")}, "Oz", "User900");
    service().script(kRecordLookup,
                     {reply({{"err", 0},
                             {"DataCount", 1},
                             {"ChatRecordList",
                              QJsonArray{QJsonObject{{"id", 8921},
                                                     {"visitorid", 4791},
                                                     {"clerkid", 90},
                                                     {"starttime", 1700000900},
                                                     {"endtime", 1700000000},
                                                     {"contentstr", QString::fromStdString(sentLines)}}}}})});
    managers = std::make_unique<CVZClerkWorkManagers>(&module);
    submitting.managers = managers.get();
    managers->startSession(database);
    ASSERT_TRUE(waitForCalls(kDeal, 1));
    vztest::pumpFor(100);
    EXPECT_TRUE(callsOf(kUpload).empty()) << "a record on the service went up again";
    EXPECT_EQ(callsOf(kDeal).at(0).value("recordid").toInt(), 8921);
    EXPECT_EQ(callsOf(kDeal).at(0).value("remark").toString(), QStringLiteral("refunded"));
    managers.reset();
    sqlite3_close(database);
}

// The clerk signed out with a record's upload out and signed in again before
// the service answered: the record's row goes and the record keeps a
// handling (nobody classified it here: the unclassified one), which goes up
// once, at the following sign-in. Neither record nor handling goes twice.
TEST_F(HandlingTest, ARecordStoredAfterTheSignOutKeepsAHandlingForTheNextSignIn)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open((folder.path() + "/VZ2Data.db").toUtf8().constData(), &database), SQLITE_OK);
    submitting.cancel = true;
    managers->startSession(database);
    QJsonObject held = stored(8951);
    held["gate"] = true;
    service().script(kUpload, {held});
    TVZVisitorRefer visitor = listVisitor(4797, 12, "Qin");
    managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 1700000990, "<m t=\"q\"/>"));
    managers->commitVisitorChat(visitor);
    ASSERT_EQ(
        service().command({{"cmd", "held"}, {"count", 1}, {"timeout", 30}}).value("held").toArray().size(),
        1);
    managers->clear(); // signed out, the upload still out
    managers->startSession(database);
    service().command({{"cmd", "release_all"}});
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return countRows(database, "select count(*) from ChatRecordUnsent") == 0; },
                          managertest::kWaitMs));
    EXPECT_EQ(countRows(database,
                        "select count(*) from ChatDealUnsent where recordrow = 0 and recordid = 8951 "
                        "and clerkid = -1 and chattypename = '未分类'"),
              1);

    managers->clear();
    managers->startSession(database);
    ASSERT_TRUE(waitForCalls(kDeal, 1));
    ASSERT_TRUE(vztest::pumpUntil([&] { return records().unsentDealCount() == 0; }, managertest::kWaitMs));
    vztest::pumpFor(100);
    ASSERT_EQ(callsOf(kDeal).size(), 1u);
    EXPECT_EQ(callsOf(kDeal).at(0).value("recordid").toInt(), 8951);
    EXPECT_EQ(callsOf(kDeal).at(0).value("clerkid").toInt(), -1);
    EXPECT_EQ(callsOf(kUpload).size(), 1u) << "the record went up again";
    EXPECT_TRUE(callsOf(kRecordLookup).empty());
    EXPECT_EQ(countRows(database, "select count(*) from ChatDealUnsent"), 0);
    managers.reset();
    sqlite3_close(database);
}

} // namespace

namespace {

// A record as the service keeps it: what the client sent, under its id.
QJsonObject keptAs(const QJsonObject& sent, int id)
{
    QJsonObject kept = sent;
    kept["id"] = id;
    return kept;
}

QJsonObject listing(const QJsonArray& records)
{
    return QJsonObject{
        {"kind", "reply"},
        {"value", QJsonObject{{"err", 0}, {"DataCount", records.size()}, {"ChatRecordList", records}}}};
}

// One visitor ends two conversations with the clerk in one second: both
// records start (and end) in the same second. Whichever answer is lost, the
// look-up takes only the record of what this conversation sent, and never a
// record another conversation took; each handling (submitted or the
// unclassified one) and state goes on its own record.
TEST_F(HandlingTest, TwoConversationsOfOneVisitorInOneSecondEachTakeOnlyTheirOwnRecord)
{
    const QJsonObject lost{{"kind", "empty"}};
    for (const bool submitted : {true, false}) {
        SCOPED_TRACE(submitted ? "handled by the clerk" : "nobody classified them");
        g_userConfig.setRemindClassification(submitted);
        const int base = submitted ? 9000 : 9100;
        const int time = 1700001000 + base;
        TVZVisitorRefer visitor = listVisitor(4800 + base / 100, 12, "Pia");
        const auto converse = [&](const char* text) {
            managers->queueChatMessage(visitor, line(kClerk, visitor->key(), time, text));
            managers->commitVisitorChat(visitor);
        };
        const auto dealOn = [&](int recordId) {
            std::vector<QJsonObject> found;
            for (const QJsonObject& deal : callsOf(kDeal))
                if (deal.value("recordid").toInt() == recordId)
                    found.push_back(deal);
            return found;
        };
        const auto settled = [&] {
            return vztest::pumpUntil(
                [&] {
                    return records().unsentCount() == 0 && records().unsentDealCount() == 0 &&
                           service().command({{"cmd", "stats"}}).value("in_flight").toInt() == 0;
                },
                managertest::kWaitMs);
        };

        // The later one is stored, its answer lost: the look-up lists both.
        service().reset();
        service().script(kUpload, {stored(base + 1), QJsonObject{{"kind", "empty"}, {"gate", true}}});
        converse("<m t=\"first\"/>");
        ASSERT_TRUE(settled());
        converse("<m t=\"second\"/>");
        ASSERT_EQ(service()
                      .command({{"cmd", "held"}, {"count", 1}, {"timeout", 60}})
                      .value("held")
                      .toArray()
                      .size(),
                  1);
        std::vector<QJsonObject> sent = callsOf(kUpload);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].value("starttime").toInt(), sent[1].value("starttime").toInt());
        EXPECT_EQ(sent[0].value("endtime").toInt(), sent[1].value("endtime").toInt());
        service().script(kRecordLookup, {listing({keptAs(sent[0], base + 1), keptAs(sent[1], base + 2)})});
        service().command({{"cmd", "release_all"}});
        ASSERT_TRUE(vztest::pumpUntil([&] { return module.countLog("onCheckRecordByTime") >= 1; },
                                      managertest::kWaitMs));
        ASSERT_TRUE(settled());
        EXPECT_EQ(callsOf(kUpload).size(), 2u) << "a record on the service went up again";
        ASSERT_EQ(dealOn(base + 1).size(), 1u);
        ASSERT_EQ(dealOn(base + 2).size(), 1u) << "the second handling went on the first record";
        EXPECT_EQ(dealOn(base + 2).at(0).value("clerkid").toInt(), submitted ? 90 : -1);
        ASSERT_EQ(callsOf(kState).size(), 2u);
        EXPECT_EQ(callsOf(kState).at(1).value("recordid").toInt(), base + 2);

        // The earlier one never reached the service, its answer lost; the
        // later one is stored before its look-up is answered: the earlier
        // one goes again instead of taking the later one's record.
        service().reset();
        const int lookupsBefore = module.countLog("onCheckRecordByTime");
        service().script(kUpload, {lost, stored(base + 12)});
        service().script(kRecordLookup, QJsonArray{lost, lost});
        converse("<m t=\"third\"/>");
        ASSERT_TRUE(
            vztest::pumpUntil([&] { return module.countLog("onCheckRecordByTime") == lookupsBefore + 2; },
                              managertest::kWaitMs));
        converse("<m t=\"fourth\"/>");
        ASSERT_TRUE(vztest::pumpUntil([&] { return dealOn(base + 12).size() == 1; }, managertest::kWaitMs));
        sent = callsOf(kUpload);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_TRUE(sent[1].value("contentstr").toString().contains("fourth"));
        service().script(kRecordLookup, {listing({keptAs(sent[1], base + 12)})});
        service().script(kUpload, {stored(base + 13)});
        managers->resendFailedChatRecord();
        ASSERT_TRUE(vztest::pumpUntil([&] { return dealOn(base + 13).size() == 1; }, managertest::kWaitMs));
        ASSERT_TRUE(settled());
        sent = callsOf(kUpload);
        ASSERT_EQ(sent.size(), 3u) << "the lost conversation did not go again";
        EXPECT_TRUE(sent[2].value("contentstr").toString().contains("third"));
        EXPECT_EQ(dealOn(base + 12).size(), 1u) << "two handlings on one record";

        // Two conversations alike to the byte: the record the first took is
        // not the second's, which goes again.
        service().reset();
        service().script(kUpload, {stored(base + 21), lost, stored(base + 22)});
        converse("<m t=\"same\"/>");
        ASSERT_TRUE(settled());
        const QJsonObject first = callsOf(kUpload).at(0);
        service().script(kRecordLookup, {listing({keptAs(first, base + 21)})});
        converse("<m t=\"same\"/>");
        ASSERT_TRUE(vztest::pumpUntil([&] { return dealOn(base + 22).size() == 1; }, managertest::kWaitMs));
        ASSERT_TRUE(settled());
        sent = callsOf(kUpload);
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[1].value("contentstr"), first.value("contentstr"));
        EXPECT_EQ(dealOn(base + 21).size(), 1u) << "two handlings on one record";
    }
}

// A look-up answer that cannot say the record is absent (a part left out, a
// count its pages contradict) is no answer: the record is asked for again
// later, never sent again on its word; an answer whose count and pages agree
// lets it go. The same for a handling's look-up.
TEST_F(HandlingTest, AnIncompleteOrSelfContradictingLookupAnswerIsAskedAgainNotTakenAsAbsent)
{
    const QJsonObject lost{{"kind", "empty"}};
    const QJsonObject other{{"id", 9290}, {"visitorid", 1}, {"clerkid", 90}, {"starttime", 1}};
    struct Case
    {
        const char* what;
        QJsonObject answer;
    };
    const std::vector<Case> cases = {
        {"no record list", reply({{"err", 0}, {"DataCount", 0}})},
        {"a count of 500 and an empty page",
         reply({{"err", 0}, {"DataCount", 500}, {"ChatRecordList", QJsonArray{}}})},
        {"no count", reply({{"err", 0}, {"ChatRecordList", QJsonArray{}}})},
        {"a list that is no list", reply({{"err", 0}, {"DataCount", 0}, {"ChatRecordList", "none"}})},
        {"a page shorter than its count",
         reply({{"err", 0}, {"DataCount", 3}, {"ChatRecordList", QJsonArray{other}}})},
        {"more on the page than asked for",
         reply({{"err", 0}, {"DataCount", 1}, {"ChatRecordList", QJsonArray{other, other}}})},
    };
    int visitorId = 4900;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service().reset();
        service().script(kUpload, {lost});
        service().script(kRecordLookup, QJsonArray{c.answer, c.answer});
        TVZVisitorRefer visitor = listVisitor(++visitorId, 12, "Quy");
        const int before = module.countLog("onCheckRecordByTime");
        managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 1700002000, "<m t=\"q\"/>"));
        managers->commitVisitorChat(visitor);
        ASSERT_TRUE(vztest::pumpUntil([&] { return module.countLog("onCheckRecordByTime") == before + 2; },
                                      managertest::kWaitMs));
        vztest::pumpFor(50);
        EXPECT_EQ(callsOf(kUpload).size(), 1u) << "sent again on an answer that does not say it is absent";
        EXPECT_EQ(records().unsentCount(), 1);
        EXPECT_EQ(module.countLog("look-up of the chat record of visitor " + std::to_string(visitorId) +
                                  " answered incompletely: asked again later"),
                  2);

        // The tick's look-up is answered in full: it goes again, once.
        service().script(kRecordLookup, {listing({})});
        service().script(kUpload, {stored(9300 + visitorId)});
        managers->resendFailedChatRecord();
        ASSERT_TRUE(waitForCalls(kDeal, 1));
        EXPECT_EQ(callsOf(kUpload).size(), 2u);
        ASSERT_TRUE(
            vztest::pumpUntil([&] { return records().unsentDealCount() == 0; }, managertest::kWaitMs));
    }

    // A handling's look-up answered without its list.
    service().reset();
    service().script(kUpload, {stored(9399)});
    service().script(kDeal, {lost});
    const QJsonObject noList = reply({{"err", 0}, {"DataCount", 0}});
    service().script(kDealLookup, QJsonArray{noList, noList});
    TVZVisitorRefer visitor = listVisitor(4999, 12, "Rex");
    managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 1700002100, "<m t=\"r\"/>"));
    managers->commitVisitorChat(visitor);
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return module.countLog("onCheckDealList") == 2; }, managertest::kWaitMs));
    vztest::pumpFor(50);
    EXPECT_EQ(callsOf(kDeal).size(), 1u) << "a handling sent again on an incomplete answer";
    EXPECT_EQ(records().unsentDealCount(), 1);
    service().script(kDealLookup, {reply({{"dealRecords", QJsonArray{}}, {"err", 0}, {"DataCount", 0}})});
    managers->resendFailedChatRecord();
    ASSERT_TRUE(vztest::pumpUntil([&] { return records().unsentDealCount() == 0; }, managertest::kWaitMs));
    EXPECT_EQ(callsOf(kDeal).size(), 2u);
}

// Look-ups that get no usable answer (refused, a gateway's error, a page that
// is not the service's, a body that does not parse, nothing at all) hold a
// record, or a handling, back only for a bounded span of the clerk's working
// time: then it goes again, once, and the clerk log says why. A step of the
// wall clock changes nothing of it.
TEST_F(HandlingTest, LookupsWithoutAUsableAnswerHoldAnUploadBackOnlyForABoundedWorkingTime)
{
    const QJsonObject lost{{"kind", "empty"}};
    std::int64_t monotonicMs = 0;
    records().setMonotonicClock([&] { return monotonicMs; });
    const auto ticksFor = [&](int seconds) {
        for (int passed = 0; passed < seconds; passed += 60) {
            module.now += 60;
            monotonicMs += 60000;
            const int lookups = module.countLog("onCheckRecordByTime") + module.countLog("onCheckDealList");
            managers->resendFailedChatRecord();
            ASSERT_TRUE(vztest::pumpUntil(
                [&] {
                    return module.countLog("onCheckRecordByTime") + module.countLog("onCheckDealList") >
                               lookups ||
                           records().unsentCount() + records().unsentDealCount() == 0;
                },
                managertest::kWaitMs));
        }
    };
    struct Case
    {
        const char* what;
        QJsonObject answer;
        const char* logged; // why, in the clerk log
    };
    const std::vector<Case> cases = {
        {"a fault", QJsonObject{{"kind", "fault"}, {"code", 403}, {"string", "no right to read records"}},
         "a fault"},
        {"a gateway's 504", QJsonObject{{"kind", "status"}, {"status", 504}, {"body", "Gateway Time-out"}},
         "HTTP 504"},
        {"a gateway's 502", QJsonObject{{"kind", "status"}, {"status", 502}}, "HTTP 502"},
        {"an HTML page",
         QJsonObject{{"kind", "raw"}, {"status", 200}, {"body", "<html><body>maintenance</body></html>"}},
         "an unreadable answer"},
        {"a body that does not parse",
         QJsonObject{{"kind", "raw"}, {"status", 200}, {"body", "<methodResponse><params>"}},
         "an unreadable answer"},
        {"an empty body", lost, "an empty answer"},
    };
    int visitorId = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service().reset();
        QJsonArray answers;
        for (int i = 0; i < 30; ++i)
            answers.append(c.answer);
        service().script(kUpload, {lost, stored(9400 + visitorId)});
        service().script(kRecordLookup, answers);
        TVZVisitorRefer visitor = listVisitor(++visitorId, 12, "Tao");
        const std::int64_t start = monotonicMs;
        managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 1700003100, "<m t=\"t\"/>"));
        managers->commitVisitorChat(visitor);
        ASSERT_TRUE(
            vztest::pumpUntil([&] { return records().attemptsOf(visitorId) == 4; }, managertest::kWaitMs));
        // The wall clock steps back an hour: the working time goes on.
        module.now -= 3600;
        ticksFor(CVZChatRecordManagement::kLookupRefusedSeconds - 60);
        EXPECT_EQ(callsOf(kUpload).size(), 1u) << "sent again before the bound";
        ASSERT_LT(monotonicMs - start, CVZChatRecordManagement::kLookupRefusedSeconds * 1000);
        ticksFor(60);
        ASSERT_TRUE(waitForCalls(kDeal, 1));
        EXPECT_EQ(callsOf(kUpload).size(), 2u);
        EXPECT_EQ(callsOf(kDeal).at(0).value("recordid").toInt(), 9400 + visitorId - 1);
        const std::string who = "chat record of visitor " + std::to_string(visitorId);
        EXPECT_EQ(module.countLog(who + ": its look-ups were refused or got no usable answer for 600 s: sent "
                                        "again, the service may hold it twice"),
                  1);
        EXPECT_GE(module.countLog("look-up of the " + who + " got " + c.logged + ": asked again later"), 2);
        ASSERT_TRUE(
            vztest::pumpUntil([&] { return records().unsentDealCount() == 0; }, managertest::kWaitMs));
    }

    // The same for a handling whose answer was lost.
    for (const QJsonObject& answer : {cases[0].answer, cases[1].answer}) {
        service().reset();
        service().script(kUpload, {stored(9402 + visitorId)});
        service().script(kDeal, {lost});
        QJsonArray dealAnswers;
        for (int i = 0; i < 30; ++i)
            dealAnswers.append(answer);
        service().script(kDealLookup, dealAnswers);
        TVZVisitorRefer other = listVisitor(++visitorId, 12, "Uma");
        const int before = module.countLog("onCheckDealList");
        managers->queueChatMessage(other, line(other->key(), kClerk, 1700003200, "<m t=\"u\"/>"));
        managers->commitVisitorChat(other);
        ASSERT_TRUE(vztest::pumpUntil([&] { return module.countLog("onCheckDealList") == before + 2; },
                                      managertest::kWaitMs));
        ticksFor(CVZChatRecordManagement::kLookupRefusedSeconds - 60);
        EXPECT_EQ(callsOf(kDeal).size(), 1u);
        ticksFor(60);
        ASSERT_TRUE(
            vztest::pumpUntil([&] { return records().unsentDealCount() == 0; }, managertest::kWaitMs));
        EXPECT_EQ(callsOf(kDeal).size(), 2u);
        EXPECT_EQ(
            module.countLog("handling of record " + std::to_string(9402 + visitorId - 1) +
                            ": its look-ups were refused or got no usable answer for 600 s: sent again, "
                            "the service may hold it twice"),
            1);
    }
}

// The bound is the clerk's working time kept in VZ2Data.db: signing out,
// a program killed and started again (its monotonic clock starting anew) and
// a wall clock stepped back do not start it again. Refused look-ups over
// three runs of 4 minutes each send the record again within the bound.
TEST_F(HandlingTest, TheBoundOfRefusedLookupsHoldsAcrossRunsAndClockSteps)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray path = (folder.path() + "/VZ2Data.db").toUtf8();
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.constData(), &database), SQLITE_OK);
    std::int64_t monotonicMs = 0;
    records().setMonotonicClock([&] { return monotonicMs; });
    managers->startSession(database);
    const QJsonObject gateway{{"kind", "status"}, {"status", 504}};
    QJsonArray answers;
    for (int i = 0; i < 60; ++i)
        answers.append(gateway);
    service().script(kUpload, {QJsonObject{{"kind", "empty"}}});
    service().script(kRecordLookup, answers);
    TVZVisitorRefer visitor = listVisitor(5201, 12, "Ola");
    submitting.cancel = true;
    managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 1700003300, "<m t=\"o\"/>"));
    managers->commitVisitorChat(visitor);
    ASSERT_TRUE(vztest::pumpUntil([&] { return records().attemptsOf(5201) == 4; }, managertest::kWaitMs));

    int worked = 0;
    bool sentAgain = false;
    for (int run = 0; run < 3 && !sentAgain; ++run) {
        for (int tick = 0; tick < 4 && !sentAgain; ++tick) {
            module.now += run == 1 && tick == 0 ? -3600 : 60; // a clock stepped back in the second run
            monotonicMs += 60000;
            worked += 60;
            const int lookups = module.countLog("onCheckRecordByTime");
            managers->resendFailedChatRecord();
            ASSERT_TRUE(vztest::pumpUntil(
                [&] {
                    return module.countLog("onCheckRecordByTime") > lookups || callsOf(kUpload).size() > 1;
                },
                managertest::kWaitMs));
            sentAgain = callsOf(kUpload).size() > 1;
        }
        if (sentAgain)
            break;
        // Killed: the next run's manager starts on the same file, its clock anew.
        if (run % 2 == 0) {
            records().setDatabase(nullptr); // killed: nothing of the way out runs
        } else {
            managers->clear(); // signed out through the tray
        }
        managers.reset();
        managers = std::make_unique<CVZClerkWorkManagers>(&module);
        submitting.managers = managers.get();
        monotonicMs = 5; // a new process
        records().setMonotonicClock([&] { return monotonicMs; });
        managers->startSession(database);
        ASSERT_TRUE(vztest::pumpUntil([&] { return module.countLog("onCheckRecordByTime") > 0; },
                                      managertest::kWaitMs));
        vztest::pumpFor(50);
    }
    ASSERT_TRUE(sentAgain) << "not sent again within " << worked << " s of working time";
    EXPECT_LE(worked, CVZChatRecordManagement::kLookupRefusedSeconds + 2 * 60);
    EXPECT_EQ(callsOf(kUpload).size(), 2u);
    managers.reset();
    sqlite3_close(database);
}

// A client killed more often than the minute's tick still reaches the
// bound: while anything waits the working time is saved on a short beat, so
// that each run adds what it worked, less at most one beat.
TEST_F(HandlingTest, TheBoundOfRefusedLookupsHoldsForAClientKilledEveryFewSeconds)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open((folder.path() + "/VZ2Data.db").toUtf8().constData(), &database), SQLITE_OK);
    std::int64_t monotonicMs = 0;
    records().setMonotonicClock([&] { return monotonicMs; });
    managers->startSession(database);
    QJsonArray answers;
    for (int i = 0; i < 200; ++i)
        answers.append(QJsonObject{{"kind", "status"}, {"status", 504}});
    service().script(kUpload, {QJsonObject{{"kind", "empty"}}, stored(9550)});
    service().script(kRecordLookup, answers);
    TVZVisitorRefer visitor = listVisitor(5211, 12, "Ike");
    submitting.cancel = true;
    managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 1700003400, "<m t=\"i\"/>"));
    managers->commitVisitorChat(visitor);
    ASSERT_TRUE(vztest::pumpUntil([&] { return records().attemptsOf(5211) == 4; }, managertest::kWaitMs));
    EXPECT_TRUE(module.clockRunning);

    const std::string sentAgainLine =
        "chat record of visitor 5211: its look-ups were refused or got no usable "
        "answer for 600 s: sent again, the service may hold it twice";
    constexpr int kRunSeconds = 40;
    constexpr int kBeatSeconds = 5;
    int worked = 0;
    bool sentAgain = false;
    for (int run = 0; run < 30 && !sentAgain; ++run) {
        // The run works, the beat ticking, and is killed before the minute's tick.
        for (int beat = 0; beat < kRunSeconds / kBeatSeconds; ++beat) {
            monotonicMs += kBeatSeconds * 1000;
            if (module.clockRunning)
                records().workingClockTick();
        }
        worked += kRunSeconds;
        records().setDatabase(nullptr); // killed: nothing of the way out runs
        managers.reset();
        managers = std::make_unique<CVZClerkWorkManagers>(&module);
        submitting.managers = managers.get();
        monotonicMs = 5; // a new process
        records().setMonotonicClock([&] { return monotonicMs; });
        managers->startSession(database);
        // Its look-ups at once, until one sends it again.
        ASSERT_TRUE(vztest::pumpUntil(
            [&] { return records().attemptsOf(5211) == 4 || module.countLog(sentAgainLine) > 0; },
            managertest::kWaitMs));
        sentAgain = module.countLog(sentAgainLine) > 0;
    }
    ASSERT_TRUE(sentAgain) << "not sent again within " << worked << " s of working time";
    EXPECT_GE(worked, CVZChatRecordManagement::kLookupRefusedSeconds);
    EXPECT_LE(worked, CVZChatRecordManagement::kLookupRefusedSeconds + kRunSeconds + kBeatSeconds);
    const bool settledDbg = vztest::pumpUntil(
        [&] { return records().unsentCount() + records().unsentDealCount() == 0; }, managertest::kWaitMs);
    if (!settledDbg) {
        for (const auto& l : module.log)
            std::cerr << l.code << " " << l.text << "\n";
    }
    ASSERT_TRUE(settledDbg);
    EXPECT_EQ(callsOf(kUpload).size(), 2u);
    // Nothing waits: the beat stops at its next tick, and an orderly end
    // keeps the working time too.
    records().workingClockTick();
    EXPECT_FALSE(module.clockRunning);
    monotonicMs += 3000;
    const std::int64_t working = records().workingSeconds();
    managers->clear();
    EXPECT_EQ(countRows(database, "select worked from ChatOutboxClock where id = 1"), working);
    managers.reset();
    sqlite3_close(database);
}

// A conversation nobody classified gets the unclassified handling, exactly
// once; a service that refuses it with an answer is not asked again (the log
// says so, and VZ2Data.db keeps nothing of it). The tip that a handling was
// submitted follows only one the clerk submitted.
TEST_F(HandlingTest, TheUnclassifiedHandlingGoesOnceAndATipFollowsOnlyASubmittedOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open((folder.path() + "/VZ2Data.db").toUtf8().constData(), &database), SQLITE_OK);
    managers->startSession(database);
    const auto storedHandlings = [&] {
        sqlite3_stmt* rows = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(database, "select count(*) from ChatDealUnsent", -1, &rows, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_step(rows), SQLITE_ROW);
        const int count = sqlite3_column_int(rows, 0);
        sqlite3_finalize(rows);
        return count;
    };

    // Submitted, the visitor's chat shown: the tip.
    service().script(kUpload, {stored(9501), stored(9502), stored(9503)});
    TVZVisitorRefer handled = listVisitor(5101, 12, "Vic");
    managers->chattingManagement()->setCurrentChat(handled->key());
    managers->queueChatMessage(handled, line(handled->key(), kClerk, 1700004000, "<m t=\"v\"/>"));
    managers->commitVisitorChat(handled);
    ASSERT_TRUE(waitForCalls(kDeal, 1));
    ASSERT_TRUE(vztest::pumpUntil([&] { return records().unsentDealCount() == 0; }, managertest::kWaitMs));
    EXPECT_EQ(submitting.count("showTipInfo"), 1);

    // The dialog cancelled: the unclassified handling, and no tip.
    submitting.cancel = true;
    TVZVisitorRefer cancelled = listVisitor(5102, 12, "Wu");
    managers->chattingManagement()->setCurrentChat(cancelled->key());
    managers->queueChatMessage(cancelled, line(cancelled->key(), kClerk, 1700004100, "<m t=\"w\"/>"));
    managers->commitVisitorChat(cancelled);
    ASSERT_TRUE(waitForCalls(kDeal, 2));
    ASSERT_TRUE(vztest::pumpUntil([&] { return records().unsentDealCount() == 0; }, managertest::kWaitMs));
    const QJsonObject unclassified = callsOf(kDeal).at(1);
    EXPECT_EQ(unclassified.value("recordid").toInt(), 9502);
    EXPECT_EQ(unclassified.value("clerkid").toInt(), -1);
    EXPECT_EQ(unclassified.value("dealstatus").toInt(), 2);
    EXPECT_EQ(unclassified.value("chattypename").toString(), QStringLiteral("未分类"));
    EXPECT_EQ(submitting.count("showTipInfo"), 1) << "a tip for a handling nobody submitted";
    EXPECT_EQ(callsOf(kState).at(1).value("state").toInt(), 2);

    // Refused with an answer: not asked again, on the tick or at the next sign-in.
    service().script(kDeal, {reply({{"err", 3}})});
    TVZVisitorRefer refused = listVisitor(5103, 12, "Xi");
    managers->queueChatMessage(refused, line(refused->key(), kClerk, 1700004200, "<m t=\"x\"/>"));
    managers->commitVisitorChat(refused);
    ASSERT_TRUE(waitForCalls(kDeal, 3));
    ASSERT_TRUE(vztest::pumpUntil([&] { return records().unsentDealCount() == 0; }, managertest::kWaitMs));
    EXPECT_EQ(module.countLog("unclassified handling of record 9503 refused by the service: not sent again"),
              1);
    EXPECT_FALSE(module.timerRunning);
    EXPECT_EQ(storedHandlings(), 0);
    managers->resendFailedChatRecord();
    managers->clear();
    managers.reset();
    managers = std::make_unique<CVZClerkWorkManagers>(&module);
    submitting.managers = managers.get();
    managers->startSession(database);
    vztest::pumpFor(100);
    EXPECT_EQ(callsOf(kDeal).size(), 3u);
    managers.reset();
    sqlite3_close(database);
}

} // namespace

namespace {

// An Add answered without a usable record id (none, 0, not a number, or one
// another conversation already holds) is not taken as stored: the record is
// looked up as after a lost answer, and no state or handling names an id
// that was not given to this conversation.
TEST_F(HandlingTest, AnAddAnsweredWithoutAUsableIdIsLookedUpNotTakenAsStored)
{
    struct Case
    {
        const char* what;
        QJsonObject answer;
    };
    const std::vector<Case> cases = {
        {"no this", reply({{"err", 0}})},
        {"id 0", reply({{"this", QJsonObject{{"id", 0}}}, {"err", 0}})},
        {"an id that is not a number", reply({{"this", QJsonObject{{"id", "9701x"}}}, {"err", 0}})},
        {"another conversation's id", stored(9601)},
    };
    // The first conversation takes 9601.
    service().script(kUpload, {stored(9601)});
    TVZVisitorRefer first = listVisitor(5300, 12, "Pat");
    managers->queueChatMessage(first, line(first->key(), kClerk, 1700005000, "<m t=\"p\"/>"));
    managers->commitVisitorChat(first);
    ASSERT_TRUE(waitForCalls(kDeal, 1));
    int visitorId = 5300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service().reset();
        ++visitorId;
        // Not found by its look-up: it goes again and is stored under its own id.
        service().script(kUpload, {c.answer, stored(9700 + visitorId)});
        service().script(kRecordLookup, {listing({})});
        TVZVisitorRefer visitor = listVisitor(visitorId, 12, "Quin");
        managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 1700005100, "<m t=\"q\"/>"));
        managers->commitVisitorChat(visitor);
        ASSERT_TRUE(waitForCalls(kDeal, 1));
        ASSERT_TRUE(
            vztest::pumpUntil([&] { return records().unsentDealCount() == 0; }, managertest::kWaitMs));
        EXPECT_EQ(callsOf(kRecordLookup).size(), 1u);
        EXPECT_EQ(callsOf(kUpload).size(), 2u);
        ASSERT_EQ(callsOf(kDeal).size(), 1u);
        EXPECT_EQ(callsOf(kDeal).at(0).value("recordid").toInt(), 9700 + visitorId);
        ASSERT_EQ(callsOf(kState).size(), 1u);
        EXPECT_EQ(callsOf(kState).at(0).value("recordid").toInt(), 9700 + visitorId);
        // Why, in the clerk log: no usable id, or an answer that cannot be read.
        bool logged = false;
        const std::string who = "chat record of visitor " + std::to_string(visitorId);
        for (const std::string& text : module.logTexts())
            logged = logged || text.rfind(who + " answered without a usable record id", 0) == 0 ||
                     text == who + " got an unreadable answer to its upload: looked up before it goes again";
        EXPECT_TRUE(logged);
    }
}

// A record the service refuses as a bad request (400, 413) is not sent again
// every minute for ever: after a bounded number of such answers it is kept
// aside in VZ2Data.db, the clerk log says why, and neither the tick nor the
// next sign-in sends it again. Other conversations go on.
// The body of an XML-RPC fault, as a service that cannot read a call may
// send it under an error status.
QString faultBody(int code, const char* text)
{
    return QString("<?xml version='1.0'?>\n<methodResponse>\n<fault>\n<value><struct>\n<member>\n"
                   "<name>faultCode</name>\n<value><int>%1</int></value>\n</member>\n<member>\n"
                   "<name>faultString</name>\n<value><string>%2</string></value>\n</member>\n"
                   "</struct></value>\n</fault>\n</methodResponse>\n")
        .arg(code)
        .arg(text);
}

// Answers that say the service will not take the call as it is, or cannot
// read it (a fault of a parse error, an invalid call, an unknown method or
// parameters, under any status): tried a bounded number of times, then kept
// aside, and the log says why.
struct SVZBadRequestCase
{
    const char* what;
    QJsonObject answer;
    const char* why; // as the log gives it
};

std::vector<SVZBadRequestCase> badRequestCases()
{
    const auto fault = [](int code) {
        return QJsonObject{{"kind", "fault"}, {"code", code}, {"string", "cannot parse the request"}};
    };
    return {
        {"HTTP 413", QJsonObject{{"kind", "status"}, {"status", 413}, {"body", "too large"}}, "HTTP 413"},
        {"HTTP 400", QJsonObject{{"kind", "status"}, {"status", 400}, {"body", "bad request"}}, "HTTP 400"},
        {"a parse-error fault", fault(-32700), "fault -32700, the service cannot read the request"},
        {"an invalid-request fault", fault(-32600), "fault -32600, the service cannot read the request"},
        {"an unknown-method fault", fault(-32601), "fault -32601, the service cannot read the request"},
        {"an invalid-parameters fault", fault(-32602), "fault -32602, the service cannot read the request"},
        {"HTTP 500 with a parse-error fault",
         QJsonObject{{"kind", "raw"}, {"status", 500}, {"body", faultBody(-32700, "parse error")}},
         "fault -32700, the service cannot read the request, HTTP 500"},
    };
}

TEST_F(HandlingTest, ARecordRefusedAsABadRequestIsKeptAsideAfterABoundedNumberOfTries)
{
    int visitorId = 5400;
    for (const SVZBadRequestCase& c : badRequestCases()) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open((folder.path() + "/VZ2Data.db").toUtf8().constData(), &database), SQLITE_OK);
        managers->startSession(database);
        service().reset();
        service().script(kUpload, QJsonArray{c.answer, c.answer, c.answer, c.answer, c.answer});
        TVZVisitorRefer visitor = listVisitor(++visitorId, 12, "Rae");
        managers->queueChatMessage(
            visitor, line(visitor->key(), kClerk, 1700005200, "<m t=\"" + std::string(50, 'x') + "\"/>"));
        managers->commitVisitorChat(visitor);
        const std::string why = "chat record of visitor " + std::to_string(visitorId) +
                                " refused as a bad request (" + c.why +
                                ") 3 times: kept aside in the local database, not sent again";
        ASSERT_TRUE(waitForLog(module, why));
        EXPECT_EQ(callsOf(kUpload).size(), 3u);
        EXPECT_TRUE(callsOf(kRecordLookup).empty()) << "a refusal was taken for a lost answer";
        EXPECT_TRUE(callsOf(kState).empty()) << "a refusal was taken for a success";
        EXPECT_EQ(records().unsentCount(), 0);
        EXPECT_FALSE(module.timerRunning);
        managers->resendFailedChatRecord();
        EXPECT_EQ(
            countRows(database, "select count(*) from ChatRecordUnsent where aside = 1 and badrequests = 3"),
            1);
        managers->clear();
        managers->startSession(database);
        vztest::pumpFor(100);
        EXPECT_EQ(callsOf(kUpload).size(), 3u) << "a record kept aside went again";
        EXPECT_TRUE(callsOf(kDeal).empty());
        managers->clear();
        sqlite3_close(database);
    }
}

// The same for the handling the clerk submitted.
TEST_F(HandlingTest, AHandlingRefusedAsABadRequestIsKeptAsideAfterABoundedNumberOfTries)
{
    int recordId = 8950;
    for (const SVZBadRequestCase& c : badRequestCases()) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open((folder.path() + "/VZ2Data.db").toUtf8().constData(), &database), SQLITE_OK);
        managers->startSession(database);
        service().reset();
        service().script(kUpload, {stored(++recordId)});
        service().script(kDeal, QJsonArray{c.answer, c.answer, c.answer, c.answer});
        TVZVisitorRefer visitor = listVisitor(recordId, 12, "Ren");
        managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 1700005300, "<m t=\"r\"/>"));
        managers->commitVisitorChat(visitor);
        ASSERT_TRUE(waitForLog(module, "handling of record " + std::to_string(recordId) +
                                           " refused as a bad request (" + c.why +
                                           ") 3 times: kept aside in the local database, not sent again"));
        EXPECT_EQ(callsOf(kDeal).size(), 3u);
        EXPECT_TRUE(callsOf(kDealLookup).empty());
        EXPECT_EQ(records().unsentDealCount(), 0);
        managers->resendFailedChatRecord();
        vztest::pumpFor(50);
        EXPECT_EQ(callsOf(kDeal).size(), 3u);
        EXPECT_EQ(countRows(database, "select count(*) from ChatDealUnsent where aside = 1"), 1);
        managers->clear();
        sqlite3_close(database);
    }
}

// Any other refusal (a fault of the service's own, an error status) is no
// success either: the record goes again as it is, never looked up, and each
// refusal is logged with what the service answered.
TEST_F(HandlingTest, ARefusalOtherThanABadRequestIsSentAgainAndLogged)
{
    const std::vector<std::pair<QJsonObject, std::string>> cases = {
        {QJsonObject{{"kind", "fault"}, {"code", 4}, {"string", "busy"}}, "fault 4"},
        {QJsonObject{{"kind", "status"}, {"status", 500}, {"body", "request body is not well-formed XML"}},
         "HTTP 500"},
        {QJsonObject{{"kind", "raw"}, {"status", 503}, {"body", faultBody(17, "storage offline")}},
         "fault 17, HTTP 503"},
    };
    int visitorId = 5450;
    for (const auto& [answer, why] : cases) {
        SCOPED_TRACE(why);
        service().reset();
        service().script(kUpload, {answer, answer, answer, answer, stored(9000 + visitorId + 1)});
        TVZVisitorRefer visitor = listVisitor(++visitorId, 12, "Sam");
        managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 1700005400, "<m t=\"s\"/>"));
        managers->commitVisitorChat(visitor);
        const std::string logged = "chat record of visitor " + std::to_string(visitorId) +
                                   " refused by the service (" + why + "): sent again";
        ASSERT_TRUE(waitForLog(module, logged, 3));
        EXPECT_EQ(records().unsentCount(), 1);
        EXPECT_TRUE(callsOf(kState).empty()) << "a refusal was taken for a success";
        managers->resendFailedChatRecord();
        ASSERT_TRUE(waitForLog(module, logged, 4));
        managers->resendFailedChatRecord();
        ASSERT_TRUE(waitForCalls(kState, 1));
        EXPECT_EQ(callsOf(kState).at(0).value("recordid").toInt(), 9000 + visitorId);
        EXPECT_EQ(callsOf(kUpload).size(), 5u);
        EXPECT_TRUE(callsOf(kRecordLookup).empty());
        ASSERT_TRUE(
            vztest::pumpUntil([&] { return records().unsentDealCount() == 0; }, managertest::kWaitMs));
    }
}

// A record answered after the clerk signed out gets its state once, beside
// its handling: answered after the clerk signed in again, at once; answered
// while signed out, through the look-up of the next sign-in.
TEST_F(HandlingTest, ARecordAnsweredAfterSignOutGetsItsStateOnce)
{
    for (const bool signedInAgain : {true, false}) {
        SCOPED_TRACE(signedInAgain ? "answered after the next sign-in" : "answered while signed out");
        service().reset();
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open((folder.path() + "/VZ2Data.db").toUtf8().constData(), &database), SQLITE_OK);
        managers->startSession(database);
        const int recordId = signedInAgain ? 9801 : 9802;
        const int visitorId = signedInAgain ? 5501 : 5502;
        QJsonObject held = stored(recordId);
        held["gate"] = true;
        service().script(kUpload, {held});
        // The look-up of the next sign-in finds it where the service keeps it.
        TVZVisitorRefer visitor = listVisitor(visitorId, 12, "Sol");
        managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 1700005300, "<m t=\"s\"/>"));
        managers->commitVisitorChat(visitor); // submitted: status 1, "refunded"
        ASSERT_EQ(service()
                      .command({{"cmd", "held"}, {"count", 1}, {"timeout", 30}})
                      .value("held")
                      .toArray()
                      .size(),
                  1);
        const QJsonObject sent = callsOf(kUpload).at(0);
        managers->clear();
        if (signedInAgain) {
            managers->startSession(database);
            service().command({{"cmd", "release_all"}});
        } else {
            service().command({{"cmd", "release_all"}});
            // The answer reaches a client signed out (should it come later,
            // the case above holds instead: the outcome is the same).
            ASSERT_TRUE(vztest::pumpUntil(
                [&] {
                    return service().command({{"cmd", "stats"}}).value("in_flight").toInt() == 0;
                },
                managertest::kWaitMs));
            vztest::pumpFor(100);
            QJsonObject found = sent;
            found["id"] = recordId;
            service().script(kRecordLookup, {listing({found})});
            managers->startSession(database);
        }
        ASSERT_TRUE(vztest::pumpUntil(
            [&] {
                return countRows(database, "select count(*) from ChatRecordUnsent") == 0 &&
                       records().unsentDealCount() == 0 && callsOf(kState).size() == 1;
            },
            managertest::kWaitMs));
        for (int signIn = 0; signIn < 2; ++signIn) {
            managers->clear();
            managers->startSession(database);
            vztest::pumpFor(100);
            ASSERT_TRUE(
                vztest::pumpUntil([&] { return records().unsentDealCount() == 0; }, managertest::kWaitMs));
        }
        ASSERT_EQ(callsOf(kState).size(), 1u);
        EXPECT_EQ(callsOf(kState).at(0).value("recordid").toInt(), recordId);
        EXPECT_EQ(callsOf(kState).at(0).value("state").toInt(), 1);
        ASSERT_EQ(callsOf(kDeal).size(), 1u);
        EXPECT_EQ(callsOf(kDeal).at(0).value("recordid").toInt(), recordId);
        EXPECT_EQ(callsOf(kDeal).at(0).value("remark").toString(), QStringLiteral("refunded"));
        EXPECT_EQ(callsOf(kUpload).size(), 1u);
        EXPECT_EQ(countRows(database, "select count(*) from ChatDealUnsent"), 0);
        managers->clear();
        sqlite3_close(database);
    }
}

// A conversation is in VZ2Data.db from its first line: a program killed
// mid-conversation, or while the handling dialog is open, uploads it at the
// next sign-in with the lines it had (and the unclassified handling), once.
TEST_F(HandlingTest, AConversationCutByAKillGoesUpAtTheNextSignInOnce)
{
    for (const bool inDialog : {false, true}) {
        SCOPED_TRACE(inDialog ? "killed with the handling dialog open" : "killed mid-conversation");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QByteArray path = (folder.path() + "/VZ2Data.db").toUtf8();
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open(path.constData(), &database), SQLITE_OK);
        service().reset();
        managers->startSession(database);
        const int visitorId = inDialog ? 5602 : 5601;
        TVZVisitorRefer visitor = listVisitor(visitorId, 12, "Tam");
        managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 1700005400, "<m t=\"one\"/>"));
        managers->queueChatMessage(visitor, line(kClerk, visitor->key(), 1700005401, "<m t=\"two\"/>"));
        // The other run: a new program on the same file, while this one is gone.
        const auto nextRun = [&] {
            sqlite3* again = nullptr;
            ASSERT_EQ(sqlite3_open(path.constData(), &again), SQLITE_OK);
            // Killed: nothing of the way out runs, and nothing of this run
            // any more (its visitor look-ups still answered would let the
            // visitor leave and upload the conversation a second time).
            records().setDatabase(nullptr);
            records().setModule(nullptr);
            CVZClerkWorkManagers next(&module);
            service().script(kUpload, {stored(9900 + visitorId)});
            next.startSession(again);
            ASSERT_TRUE(waitForCalls(kDeal, 1));
            ASSERT_TRUE(vztest::pumpUntil([&] { return next.chatRecords().unsentDealCount() == 0; },
                                          managertest::kWaitMs));
            next.clear();
            // And once more: nothing goes twice.
            CVZClerkWorkManagers third(&module);
            third.startSession(again);
            vztest::pumpFor(100);
            third.clear();
            sqlite3_close(again);
        };
        if (inDialog) {
            submitting.whileOpen = [&] {
                EXPECT_EQ(countRows(database, "select count(*) from ChatRecordUnsent where held = 1"), 1);
                nextRun();
            };
            managers->commitVisitorChat(visitor);
            submitting.whileOpen = nullptr;
        } else {
            nextRun();
        }
        ASSERT_EQ(callsOf(kUpload).size(), 1u);
        const QString content = callsOf(kUpload).at(0).value("contentstr").toString();
        EXPECT_TRUE(content.contains("one") && content.contains("two")) << content.toStdString();
        EXPECT_EQ(callsOf(kUpload).at(0).value("starttime").toInt(), 1700005400);
        ASSERT_EQ(callsOf(kDeal).size(), 1u);
        EXPECT_EQ(callsOf(kDeal).at(0).value("chattypename").toString(), QStringLiteral("未分类"));
        EXPECT_EQ(callsOf(kDeal).at(0).value("clerkid").toInt(), -1);
        EXPECT_EQ(callsOf(kState).size(), 1u);
        managers.reset();
        managers = std::make_unique<CVZClerkWorkManagers>(&module);
        submitting.managers = managers.get();
        sqlite3_close(database);
    }
}

} // namespace

namespace {

// A VZ2Data.db written by an earlier version (its tables without the later
// columns, without the clock and line tables) opens, gains them, and keeps
// its rows: the record it held goes up once with its handling, and the
// handling of a record stored earlier goes too. The file checks as intact.
TEST_F(HandlingTest, AnEarlierVersionsDatabaseOpensAndKeepsItsRows)
{
    struct Case
    {
        const char* what;
        const char* records;
        const char* deals;
    };
    const std::vector<Case> cases = {
        {"the first release",
         "create table ChatRecordUnsent (id INTEGER PRIMARY KEY AUTOINCREMENT, websiteid int, clerkid int, "
         "visitorid int, employeeid int, starttime int, endtime int, date int, contentstr text)",
         "create table ChatDealUnsent (id INTEGER PRIMARY KEY AUTOINCREMENT, recordrow int, recordid int, "
         "clerkid int, dealstatus int, chattypename text, remark text)"},
        {"the release that noted uploads out",
         "create table ChatRecordUnsent (id INTEGER PRIMARY KEY AUTOINCREMENT, websiteid int, clerkid int, "
         "visitorid int, employeeid int, starttime int, endtime int, date int, contentstr text, "
         "sent int not null default 0)",
         "create table ChatDealUnsent (id INTEGER PRIMARY KEY AUTOINCREMENT, recordrow int, recordid int, "
         "clerkid int, dealstatus int, chattypename text, remark text, sent int not null default 0)"},
    };
    int visitorId = 5700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++visitorId;
        service().reset();
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open((folder.path() + "/VZ2Data.db").toUtf8().constData(), &database), SQLITE_OK);
        const std::string content =
            "<messagelist><m t=\"kept " + std::to_string(visitorId) + "\"/></messagelist>";
        const std::string rows =
            "insert into ChatRecordUnsent (websiteid, clerkid, visitorid, employeeid, starttime, endtime, "
            "date, contentstr) values (12, 90, " +
            std::to_string(visitorId) + ", 0, 1700006000, 1700006100, 1700006100, '" + content +
            "');"
            "insert into ChatDealUnsent (recordrow, recordid, clerkid, dealstatus, chattypename, remark) "
            "values (1, -1, 90, 1, '售后', 'kept remark');"
            "insert into ChatDealUnsent (recordrow, recordid, clerkid, dealstatus, chattypename, remark) "
            "values (0, 9950, 90, 3, '售前', 'earlier remark');";
        ASSERT_EQ(sqlite3_exec(database, c.records, nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(database, c.deals, nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(database, rows.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);

        service().script(kUpload, {stored(9960 + visitorId)});
        managers->startSession(database);
        ASSERT_TRUE(waitForCalls(kDeal, 2));
        ASSERT_TRUE(
            vztest::pumpUntil([&] { return records().unsentDealCount() == 0; }, managertest::kWaitMs));
        ASSERT_EQ(callsOf(kUpload).size(), 1u);
        EXPECT_EQ(callsOf(kUpload).at(0).value("contentstr").toString().toStdString(), content);
        EXPECT_EQ(callsOf(kUpload).at(0).value("visitorid").toInt(), visitorId);
        std::map<int, QString> remarks;
        for (const QJsonObject& deal : callsOf(kDeal))
            remarks[deal.value("recordid").toInt()] = deal.value("remark").toString();
        EXPECT_EQ(remarks, (std::map<int, QString>{{9950, QStringLiteral("earlier remark")},
                                                   {9960 + visitorId, QStringLiteral("kept remark")}}));
        ASSERT_EQ(callsOf(kState).size(), 1u);
        EXPECT_EQ(callsOf(kState).at(0).value("recordid").toInt(), 9960 + visitorId);
        EXPECT_EQ(countRows(database, "select count(*) from ChatRecordUnsent"), 0);
        EXPECT_EQ(countRows(database, "select count(*) from ChatDealUnsent"), 0);
        EXPECT_EQ(countRows(database, "select count(*) from ChatLineUnsent"), 0);
        EXPECT_EQ(countRows(database, "select count(*) from pragma_table_info('ChatRecordUnsent') where name "
                                      "in ('sent', 'refusedsince', 'badrequests', 'aside', 'held')"),
                  5);
        EXPECT_EQ(countRows(database, "select count(*) from pragma_table_info('ChatDealUnsent') where name "
                                      "in ('sent', 'refusedsince', 'badrequests', 'aside', 'stateowed')"),
                  5);
        EXPECT_EQ(
            countRows(database, "select count(*) from pragma_integrity_check where integrity_check = 'ok'"),
            1);
        managers->clear();
        sqlite3_close(database);
    }
}

} // namespace

namespace {

// An upload out when its clerk signed out, answered while another user is
// signed in: the other user's VZ2Data.db is not touched (its own stored
// record, under the same row number, goes up as its own), and the first
// user's record is settled at that user's next sign-in, once.
TEST_F(HandlingTest, AnAnswerAfterSignOutTouchesOnlyItsOwnUsersDatabase)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    sqlite3* first = nullptr;
    sqlite3* second = nullptr;
    ASSERT_EQ(sqlite3_open((folder.path() + "/first.db").toUtf8().constData(), &first), SQLITE_OK);
    ASSERT_EQ(sqlite3_open((folder.path() + "/second.db").toUtf8().constData(), &second), SQLITE_OK);
    managers->startSession(first);
    QJsonObject held = stored(9811);
    held["gate"] = true;
    service().script(kUpload, {held, stored(9812)});
    TVZVisitorRefer visitor = listVisitor(5801, 12, "Vi");
    submitting.cancel = true;
    managers->queueChatMessage(visitor, line(visitor->key(), kClerk, 1700005500, "<m t=\"v\"/>"));
    managers->commitVisitorChat(visitor);
    ASSERT_EQ(
        service().command({{"cmd", "held"}, {"count", 1}, {"timeout", 30}}).value("held").toArray().size(),
        1);
    const QJsonObject sent = callsOf(kUpload).at(0);
    managers->clear();

    // Another user signs in; the file holds a record under the same row number.
    module.userId = 901;
    ASSERT_EQ(sqlite3_exec(second,
                           "create table ChatRecordUnsent (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "websiteid int, clerkid int, visitorid int, employeeid int, starttime int, "
                           "endtime int, date int, contentstr text); insert into ChatRecordUnsent "
                           "(websiteid, clerkid, visitorid, employeeid, starttime, endtime, date, "
                           "contentstr) values (12, 91, 5802, 0, 1700005600, 1700005700, 1700005700, "
                           "'<messagelist/>')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    managers->startSession(second);
    ASSERT_TRUE(waitForCalls(kUpload, 2));
    service().command({{"cmd", "release_all"}});
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return callsOf(kDeal).size() == 1 && records().unsentDealCount() == 0; },
                          managertest::kWaitMs));
    vztest::pumpFor(100);
    ASSERT_EQ(callsOf(kState).size(), 1u);
    EXPECT_EQ(callsOf(kState).at(0).value("recordid").toInt(), 9812);
    EXPECT_EQ(callsOf(kDeal).at(0).value("recordid").toInt(), 9812);
    EXPECT_EQ(countRows(second, "select count(*) from ChatRecordUnsent"), 0);
    EXPECT_EQ(countRows(second, "select count(*) from ChatDealUnsent"), 0);
    EXPECT_EQ(countRows(first, "select count(*) from ChatRecordUnsent where sent = 1"), 1);
    managers->clear();

    // The first user again: the record is found where the service keeps it.
    module.userId = 900;
    QJsonObject found = sent;
    found["id"] = 9811;
    service().script(kRecordLookup, {listing({found})});
    managers->startSession(first);
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return callsOf(kDeal).size() == 2 && records().unsentDealCount() == 0; },
                          managertest::kWaitMs));
    EXPECT_EQ(callsOf(kUpload).size(), 2u);
    ASSERT_EQ(callsOf(kState).size(), 2u);
    EXPECT_EQ(callsOf(kState).at(1).value("recordid").toInt(), 9811);
    EXPECT_EQ(callsOf(kDeal).at(1).value("recordid").toInt(), 9811);
    EXPECT_EQ(countRows(first, "select count(*) from ChatRecordUnsent"), 0);
    managers->clear();
    sqlite3_close(first);
    sqlite3_close(second);
}

} // namespace

namespace {

// A clerk line that failed to go leaves the kept conversation, whether it
// was written to VZ2Data.db already or not: a killed run's record holds
// only the lines that went.
TEST_F(HandlingTest, ALineThatFailedToGoLeavesTheKeptConversation)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray path = (folder.path() + "/VZ2Data.db").toUtf8();
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.constData(), &database), SQLITE_OK);
    managers->startSession(database);
    // Not listed: nothing of the lists ends the conversation meanwhile.
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, 5901);
    visitor->setName("Wu");
    CVZCMDSendTextMessage kept = line(visitor->key(), kClerk, 1700005800, "<m t=\"kept\"/>");
    CVZCMDSendTextMessage failedAtOnce = line(kClerk, visitor->key(), 1700005801, "<m t=\"lost1\"/>");
    failedAtOnce.setSequence(71);
    CVZCMDSendTextMessage failedLater = line(kClerk, visitor->key(), 1700005802, "<m t=\"lost2\"/>");
    failedLater.setSequence(72);
    managers->queueChatMessage(visitor, kept);
    managers->queueChatMessage(visitor, failedAtOnce);
    managers->unqueueChatMessage(visitor->key(), failedAtOnce); // before the loop turned
    managers->queueChatMessage(visitor, failedLater);
    ASSERT_TRUE(
        vztest::pumpUntil([&] { return countRows(database, "select count(*) from ChatLineUnsent") == 2; },
                          managertest::kWaitMs));
    managers->unqueueChatMessage(visitor->key(), failedLater); // written already
    EXPECT_EQ(countRows(database, "select count(*) from ChatLineUnsent"), 1);

    // Killed; the next run uploads what is kept.
    records().setDatabase(nullptr);
    records().setModule(nullptr);
    sqlite3* again = nullptr;
    ASSERT_EQ(sqlite3_open(path.constData(), &again), SQLITE_OK);
    service().script(kUpload, {stored(9901)});
    {
        CVZClerkWorkManagers next(&module);
        next.startSession(again);
        ASSERT_TRUE(waitForCalls(kDeal, 1));
        ASSERT_TRUE(vztest::pumpUntil([&] { return next.chatRecords().unsentDealCount() == 0; },
                                      managertest::kWaitMs));
        next.clear();
    }
    ASSERT_EQ(callsOf(kUpload).size(), 1u);
    const QString content = callsOf(kUpload).at(0).value("contentstr").toString();
    EXPECT_TRUE(content.contains("kept") && !content.contains("lost")) << content.toStdString();
    managers.reset();
    managers = std::make_unique<CVZClerkWorkManagers>(&module);
    submitting.managers = managers.get();
    sqlite3_close(again);
    sqlite3_close(database);
}

} // namespace
