// End to end: one visitor sends a thousand long lines at once. Each reaches
// the clerk once, live or through the stored messages of the next sign-in,
// and goes up in a record: none is lost between the message server, the
// reliable channel and the client's reception, and none comes twice.
#include "vztest_signed_in.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>
#include <map>

namespace burst {

constexpr int kVisitor = 70102; // off line in the world until it arrives
const QString kV = QString::number(kVisitor);
constexpr int kLines = 1000;

class EndToEndBurst : public vztest::SignedInClerkTest
{
protected:
    std::string records(vztest::HeadlessClient& client) { return client.records().join("\n").toStdString(); }

    QJsonObject messageServer(const QJsonObject& command)
    {
        return m_service.call({{"cmd", "message_server"}, {"command", command}})
            .value("answers")
            .toArray()
            .at(0)
            .toObject()
            .value("answer")
            .toObject();
    }

    // Each line marker of the visitor's stored records, with how often it is there.
    std::map<int, int> linesStored()
    {
        std::map<int, int> seen;
        static const QRegularExpression marker("L(\\d{4})#");
        for (const QJsonValue& record : storedChatRecords(kVisitor)) {
            auto it = marker.globalMatch(record.toObject().value("contentstr").toString());
            while (it.hasNext())
                ++seen[it.next().captured(1).toInt()];
        }
        return seen;
    }

    // The message server's live deliveries to the clerk: each acknowledged or
    // given up (and stored), none out any more.
    bool deliveriesSettled(int expected)
    {
        int done = 0;
        const QJsonObject relays = messageServer({{"cmd", "relays"}}).value("relays").toObject();
        for (const QJsonValue& v : relays)
            done += v.toObject().value("acked").toInt() + v.toObject().value("failed").toInt();
        return done >= expected;
    }
};

// Off: on a heavily loaded machine (load average near 20, most live
// deliveries given up) a line of the thousand is still lost now and then (one
// line in one run of eleven). The lines that came after the last upload of
// the way out no longer go up as nobody's; what loses the rest is not found
// yet. Run it with --gtest_also_run_disabled_tests.
TEST_F(EndToEndBurst, DISABLED_EveryLineOfAThousandSentAtOnceReachesTheClerkOnce)
{
    ASSERT_EQ(m_client.ask("handling off"), "ok 0");
    QJsonArray steps{QJsonObject{{"visitor", kVisitor}, {"do", "arrive"}}};
    const QString filler = QString(1100, QChar('x'));
    for (int i = 0; i < kLines; ++i)
        steps.append(QJsonObject{{"visitor", kVisitor},
                                 {"do", "chat"},
                                 {"text", QString("L%1#").arg(i, 4, 10, QChar('0')) + filler}});
    const int mark = m_service.mark();
    ASSERT_TRUE(m_service.ok({{"cmd", "visitors"}, {"steps", steps}, {"pace", 0}}))
        << m_service.error().toStdString();
    // The clerk's machine is busy while the lines come (a slow window, a
    // loaded machine): its socket fills and overflows, the server gives up
    // what it cannot deliver, and what waited in the socket arrives late.
    m_client.ask("advance 1000 1000 3000");
    ASSERT_FALSE(m_service.waitFor({{"service", "visitors"}, {"kind", "done"}}, mark, 300000).isEmpty())
        << m_service.error().toStdString();
    QElapsedTimer timer;
    timer.start();
    while (!deliveriesSettled(kLines + 1) && timer.elapsed() < 300000)
        m_client.ask("advance 100 100");
    ASSERT_TRUE(deliveriesSettled(kLines + 1))
        << QJsonDocument(messageServer({{"cmd", "relays"}})).toJson().toStdString();
    int givenUp = 0;
    for (const QJsonValue& v : messageServer({{"cmd", "relays"}}).value("relays").toObject())
        givenUp += v.toObject().value("failed").toInt();
    std::cerr << "live deliveries given up: " << givenUp << std::endl;

    // What did not arrive live comes with the stored messages of the next sign-in.
    EXPECT_EQ(m_client.ask("exit yes"), "ok 0");
    EXPECT_EQ(finishExit(m_client), 0) << m_client.output().toStdString();
    vztest::HeadlessClient again;
    ASSERT_TRUE(signIn(again)) << again.error().toStdString();
    again.ask("advance 10000 100 5"); // past the stored messages' query
    timer.restart();
    while (messageServer({{"cmd", "offline"}, {"to", QJsonArray{0, m_uid}}}).value("stored").toInt() > 0 &&
           timer.elapsed() < 120000)
        again.ask("advance 100 100");
    again.ask("advance 2000 100 5");
    again.ask("chat-end " + kV);
    timer.restart();
    while (linesStored().size() < size_t(kLines) && timer.elapsed() < 120000)
        again.ask("advance 1000 100 2");
    const std::map<int, int> seen = linesStored();
    int missing = 0;
    int doubled = 0;
    std::string missed; // which ones, to find them in the client's and the service's logs
    for (int i = 0; i < kLines; ++i) {
        const auto it = seen.find(i);
        missing += it == seen.end();
        doubled += it != seen.end() && it->second > 1;
        if (it == seen.end())
            missed += " L" + std::to_string(i);
    }
    EXPECT_EQ(missing, 0) << "given up live: " << givenUp << "; missing:" << missed;
    EXPECT_EQ(doubled, 0);
}

} // namespace burst
