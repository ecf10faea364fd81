// End to end: what a visitor or the clerk writes never keeps a conversation
// from the service. A line holding characters XML forbids (U+FFFF, control
// characters, a lone surrogate) or bytes that are not UTF-8 goes up in a
// record a conforming service reads, with the rest of its text; and line ends
// that the XML of the call delivers as LF (CR LF, a lone CR) still let a
// look-up after a lost answer and a kill find the stored copy: one record,
// one handling.
#include "vztest_signed_in.h"
#include "vztest_xml_conformance.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace hostiletext {

constexpr int kVisitor = 70102; // off line in the world until it arrives
const QString kV = QString::number(kVisitor);
const QString kRecordAdd = "CVZBaseChatRecord__Add";
const QString kDealAdd = "CVZBaseDealRecord__Add";
const QString kRecordLookup = "CVZBaseChatRecord__checkRecordByTime";
const QString kDealLookup = "CVZBaseDealRecord__checkList";
const std::string kR = "\xef\xbf\xbd"; // U+FFFD

class EndToEndHostileText : public vztest::SignedInClerkTest
{
protected:
    std::string records(vztest::HeadlessClient& client) { return client.records().join("\n").toStdString(); }
    QJsonObject remoteApi(const QJsonObject& command)
    {
        return m_service.call({{"cmd", "remote_api"}, {"command", command}}).value("answer").toObject();
    }
    QJsonArray stored() { return storedChatRecords(kVisitor); }
    int storedDeals()
    {
        int n = 0;
        for (const QJsonValue& v : stored())
            n += v.toObject().value("deals").toArray().size();
        return n;
    }
    int calls(const QString& method, int since) { return remoteApiCalls(method, since); }
    // Calls the service could not read as XML.
    int malformedCalls()
    {
        int n = 0;
        for (const QJsonValue& v : remoteApi({{"cmd", "calls"}}).value("calls").toArray())
            n += v.toObject().value("malformed").toBool();
        return n;
    }

    // The visitor arrives and writes each document, given as bytes.
    void visitorWrites(const std::vector<std::string>& documents)
    {
        const int mark = m_service.mark();
        QJsonArray steps{QJsonObject{{"visitor", kVisitor}, {"do", "arrive"}}};
        for (const std::string& document : documents)
            steps.append(
                QJsonObject{{"visitor", kVisitor},
                            {"do", "chat"},
                            {"xml_hex", QString::fromLatin1(QByteArray::fromStdString(document).toHex())}});
        ASSERT_TRUE(m_service.ok({{"cmd", "visitors"}, {"steps", steps}, {"pace", 0}}))
            << m_service.error().toStdString();
        const QJsonObject done = m_service.waitFor({{"service", "visitors"}, {"kind", "done"}}, mark);
        ASSERT_FALSE(done.isEmpty()) << m_service.error().toStdString();
        ASSERT_EQ(done.value("error").toString(), "");
        ASSERT_TRUE(m_client.waitForRecord("main.showChatRecord(1:" + kV)) << records(m_client);
    }

    void clerkWrites(const std::string& document)
    {
        ASSERT_EQ(
            m_client.ask("chat-send " + kV + " " +
                         QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(document)))),
            "ok 0");
    }
};

TEST_F(EndToEndHostileText, LinesWithWhatXmlForbidsGoUpInOneRecordTheServiceReads)
{
    const int begin = m_service.mark();
    visitorWrites({
        "<m type=\"0\" t=\"ffff:\xef\xbf\xbf fffe:\xef\xbf\xbe\" />",
        "<m type=\"0\" t=\"controls:\x01\x02\x08\x0b\x0c\x1b\x1f|refs:&#1;&#x1f;&#0;\" />",
        "<m type=\"0\" t=\"surrogate:\xed\xa0\x80|bytes:\xff\xfe\xc3(\" />",
        "<m type=\"0\"><![CDATA[cdata:\x01\xef\xbf\xbf\xed\xbf\xbf\xff]]></m>",
        "plain:\x01\xef\xbf\xbf\xff",
    });
    if (HasFatalFailure())
        return;
    clerkWrites("<msg><m t=\"clerk:\xef\xbf\xbf\x01\x1f&#x2;\"/></msg>");
    if (HasFatalFailure())
        return;
    ASSERT_EQ(m_client.ask("handling -1 1 " + QString::fromLatin1(QUrl::toPercentEncoding(
                                                  QString::fromUtf8("remark:\x01\xef\xbf\xbf")))),
              "ok 0");
    EXPECT_EQ(m_client.ask("chat-end " + kV), "ok 0");
    ASSERT_TRUE(eventually(m_client, [&] { return storedDeals() >= 1; })) << records(m_client);
    m_client.ask("advance 60000 1000 5"); // a minute's resend tick would send a refused one again
    const QJsonArray records = stored();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(calls(kRecordAdd, begin), 1);
    EXPECT_EQ(malformedCalls(), 0);
    const std::string content = records.at(0).toObject().value("contentstr").toString().toStdString();
    EXPECT_EQ(vztest::notWellFormed({content}), "") << content;
    // Each line kept, with what XML cannot hold replaced.
    for (const std::string& kept :
         {"ffff:" + kR + " fffe:" + kR,
          "controls:" + kR + kR + kR + kR + kR + kR + kR + "|refs:" + kR + kR + kR,
          "surrogate:" + kR + kR + kR + "|bytes:" + kR + kR + kR + "(",
          "cdata:" + kR + kR + kR + kR + kR + kR, "plain:" + kR + kR + kR, "clerk:" + kR + kR + kR + kR})
        EXPECT_NE(content.find(kept), std::string::npos) << kept << "\n" << content;
    const QJsonArray deals = records.at(0).toObject().value("deals").toArray();
    ASSERT_EQ(deals.size(), 1);
    EXPECT_EQ(deals.at(0).toObject().value("remark").toString().toStdString(), "remark:" + kR + kR);
}

struct SVZLineEndCase
{
    const char* name;
    std::string lineEnd;
    bool dealLost; // the handling's answer lost rather than the record's
};

void PrintTo(const SVZLineEndCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndToEndLineEnds : public EndToEndHostileText, public ::testing::WithParamInterface<SVZLineEndCase>
{
};

TEST_P(EndToEndLineEnds, ALookupFindsTheStoredCopyWhateverLineEndsTheTextHolds)
{
    const SVZLineEndCase c = GetParam();
    const int begin = m_service.mark();
    visitorWrites({"<m type=\"0\"><![CDATA[first" + c.lineEnd + "second" + c.lineEnd + "]]></m>"});
    if (HasFatalFailure())
        return;
    ASSERT_EQ(m_client.ask("handling -1 1 " + QString::fromLatin1(QUrl::toPercentEncoding(
                                                  QString::fromStdString("one" + c.lineEnd + "two")))),
              "ok 0");
    ASSERT_TRUE(m_service.scriptRemoteApi(
        c.dealLost ? kDealAdd : kRecordAdd,
        QJsonArray{
            QJsonObject{{"kind", "world"}, {"answer_first", true}, {"gate", true}, {"gate_timeout", 180}}}));
    EXPECT_EQ(m_client.ask("chat-end " + kV), "ok 0");
    ASSERT_EQ(remoteApi({{"cmd", "held"}, {"count", 1}, {"timeout", 60}}).value("held").toArray().size(), 1)
        << records(m_client);
    killHard(m_client);
    remoteApi({{"cmd", "release_all"}});
    ASSERT_EQ(stored().size(), 1);

    const int since = m_service.mark();
    vztest::HeadlessClient again;
    ASSERT_TRUE(signIn(again)) << again.error().toStdString();
    const QString lookup = c.dealLost ? kDealLookup : kRecordLookup;
    ASSERT_TRUE(eventually(again, [&] {
        return calls(lookup, since) >= 1 && storedDeals() >= 1 &&
               remoteApi({{"cmd", "stats"}}).value("in_flight").toInt() == 0;
    })) << records(again);
    again.ask("advance 60000 1000 5");
    EXPECT_EQ(stored().size(), 1) << "the record went again";
    EXPECT_EQ(storedDeals(), 1) << "the handling went again";
    EXPECT_EQ(calls(kRecordAdd, since), 0);
    EXPECT_EQ(calls(kDealAdd, since), c.dealLost ? 0 : 1);
    EXPECT_EQ(calls(kRecordAdd, begin), 1);
    const QJsonObject deal = stored().at(0).toObject().value("deals").toArray().at(0).toObject();
    EXPECT_EQ(deal.value("remark").toString(), "one\ntwo");
    EXPECT_NE(stored().at(0).toObject().value("contentstr").toString().indexOf("first\nsecond\n"), -1);
}

INSTANTIATE_TEST_SUITE_P(, EndToEndLineEnds,
                         ::testing::Values(SVZLineEndCase{"RecordCrLf", "\r\n", false},
                                           SVZLineEndCase{"RecordLoneCr", "\r", false},
                                           SVZLineEndCase{"HandlingCrLf", "\r\n", true},
                                           SVZLineEndCase{"HandlingLoneCr", "\r", true}),
                         [](const ::testing::TestParamInfo<SVZLineEndCase>& info) {
                             return info.param.name;
                         });

} // namespace hostiletext
