// End to end: a visitor who writes and leaves while the clerk is away (signed
// out, or killed) ends the conversation as a leaving seen live does: after the
// next sign-in the stored lines show and the record goes up by itself, once,
// without the clerk ending the conversation.
#include "vztest_signed_in.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <ostream>

namespace offlineleave {

constexpr int kVisitor = 70102; // off line in the world until it arrives
const QString kV = QString::number(kVisitor);

enum class EVZAway
{
    Exited, // the tray's way out, the conversation ended by it
    Killed, // killed hard in the middle of the conversation
    Never,  // the visitor came and went while nobody was signed in
};

struct SVZAwayCase
{
    EVZAway away;
    const char* name;
};

void PrintTo(const SVZAwayCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndToEndOfflineLeave : public vztest::SignedInClerkTest,
                             public ::testing::WithParamInterface<SVZAwayCase>
{
protected:
    std::string records(vztest::HeadlessClient& client) { return client.records().join("\n").toStdString(); }
    QJsonArray stored() { return storedChatRecords(kVisitor); }

    void visitorDoes(const QJsonArray& steps)
    {
        const int mark = m_service.mark();
        ASSERT_TRUE(m_service.ok({{"cmd", "visitors"}, {"steps", steps}, {"pace", 0}, {"away", true}}))
            << m_service.error().toStdString();
        const QJsonObject done = m_service.waitFor({{"service", "visitors"}, {"kind", "done"}}, mark);
        ASSERT_FALSE(done.isEmpty()) << m_service.error().toStdString();
        ASSERT_EQ(done.value("error").toString(), "");
    }

    bool holds(const QJsonValue& record, const QString& text)
    {
        return record.toObject().value("contentstr").toString().contains(text);
    }
};

TEST_P(EndToEndOfflineLeave, ALeavingThatWaitedOfflineEndsTheConversation)
{
    const SVZAwayCase c = GetParam();
    ASSERT_EQ(m_client.ask("handling off"), "ok 0");
    if (c.away != EVZAway::Never) {
        visitorArrivesAndChats(kVisitor, "在吗？");
        if (HasFatalFailure())
            return;
    }
    if (c.away == EVZAway::Killed) {
        killHard(m_client);
    } else {
        EXPECT_EQ(m_client.ask("exit yes"), "ok 0");
        EXPECT_EQ(finishExit(m_client), 0) << m_client.output().toStdString();
    }
    const int before = stored().size();
    const int mark = m_service.mark();

    QJsonArray steps;
    if (c.away == EVZAway::Never)
        steps.append(QJsonObject{{"visitor", kVisitor}, {"do", "arrive"}});
    steps.append(QJsonObject{{"visitor", kVisitor}, {"do", "chat"}, {"text", "人呢？我先走了"}});
    steps.append(QJsonObject{{"visitor", kVisitor}, {"do", "leave"}});
    visitorDoes(steps);
    if (HasFatalFailure())
        return;

    if (c.away == EVZAway::Killed) {
        // The server still takes the killed clerk for signed in: it keeps
        // both commands once their delivery there is given up.
        const auto keptFromVisitor = [&] {
            int n = 0;
            for (const QJsonValue& v : m_service.events(mark, "message_server", "stored"))
                n += v.toObject().value("from").toArray().at(1).toInt() == kVisitor;
            return n;
        };
        QElapsedTimer timer;
        timer.start();
        while (keptFromVisitor() < 2 && timer.elapsed() < 60000)
            QThread::msleep(50);
        ASSERT_EQ(keptFromVisitor(), 2);
    }
    vztest::HeadlessClient again;
    ASSERT_TRUE(signIn(again)) << again.error().toStdString();
    ASSERT_TRUE(eventually(again, [&] { return again.records().join("\n").contains("人呢？我先走了"); }))
        << records(again);
    ASSERT_TRUE(eventually(again,
                           [&] {
                               for (const QJsonValue& record : stored())
                                   if (holds(record, "人呢？我先走了"))
                                       return true;
                               return false;
                           }))
        << "the conversation stayed open\n"
        << records(again);
    // Ended: the clerk's own end afterwards sends nothing more.
    again.ask("chat-end " + kV);
    again.ask("advance 60000 1000 5");
    int holding = 0;
    int cut = 0;
    for (const QJsonValue& record : stored()) {
        holding += holds(record, "人呢？我先走了");
        cut += holds(record, "在吗？");
    }
    EXPECT_EQ(holding, 1);
    // A killed clerk's conversation goes up by itself at the next sign-in,
    // apart from what the visitor wrote while the clerk was away, as after an
    // exit.
    const bool killed = c.away == EVZAway::Killed;
    if (killed) {
        EXPECT_EQ(cut, 1);
    }
    EXPECT_EQ(stored().size(), before + (killed ? 2 : 1));
}

INSTANTIATE_TEST_SUITE_P(, EndToEndOfflineLeave,
                         ::testing::Values(SVZAwayCase{EVZAway::Exited, "Exited"},
                                           SVZAwayCase{EVZAway::Killed, "Killed"},
                                           SVZAwayCase{EVZAway::Never, "NeverSignedIn"}),
                         [](const ::testing::TestParamInfo<SVZAwayCase>& info) { return info.param.name; });

} // namespace offlineleave
