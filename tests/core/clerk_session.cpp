// The clerk module's session against the Python message server, on three
// loopback hosts that share one port (the Unicom and message-server addresses
// of server.xml), with the platform clock driven by the test: host rotation
// on a first login, "try later" and lost sessions leading to retry series,
// the re-sign notice and sign-out.

#include "VZClerkCommands.h"
#include "VZLogFile.h"
#include "VZMessageWindow.h"
#include "VZOnlineClerkMainDialogHandler.h"
#include "VZOnlineClerkModule.h"

#include "clerk_module_env.h"
#include "vztest_work_managers.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using moduletest::kUserId;
using moduletest::kWaitMs;

constexpr int kSignIn = 1;
constexpr int kSignOut = 2;

// Work managers that know two visitors and a colleague.
class KnownContacts : public vztest::NullWorkManagers
{
public:
    std::vector<SVZContactKey> visitorKeys() override
    {
        return {SVZContactKey(1, 700), SVZContactKey(1, 701)};
    }
    std::vector<SVZContactKey> colleagueKeys() override { return {SVZContactKey(0, 5002)}; }
};

// "CLESTATU" notices the server relayed: (receiver kind, receiver id, state), in order.
std::vector<std::tuple<int, int, int>> statusNotices(moduletest::MessageServer& server)
{
    std::vector<std::tuple<int, int, int>> notices;
    for (const QJsonValue& item : server.received(3)) {
        const QJsonObject command = item.toObject().value("command").toObject();
        if (command.value("tag").toString() != "CLESTATU") {
            continue;
        }
        const QJsonArray receiver = command.value("receiver").toArray();
        const QJsonArray contact = command.value("contact").toArray();
        EXPECT_EQ(contact, (QJsonArray{0, kUserId})) << "the notice names another clerk";
        notices.push_back({receiver.at(0).toInt(), receiver.at(1).toInt(), command.value("state").toInt()});
    }
    return notices;
}

class ClerkSession : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(registerAsyncSocketWindowClass(), 0);
        for (const char* host : {"127.0.0.1", "127.0.0.2", "127.0.0.3"}) {
            auto server = std::make_unique<moduletest::MessageServer>();
            const uint16_t port = servers.empty() ? 0 : servers.front()->port;
            ASSERT_TRUE(server->start(host, port)) << "message server on " << host << " did not start";
            servers.push_back(std::move(server));
        }
    }
    static void TearDownTestSuite() { servers.clear(); }

    void SetUp() override
    {
        ASSERT_EQ(servers.size(), 3u);
        for (auto& server : servers) {
            server->call("reset");
        }
        ASSERT_TRUE(home.loadServerXml({
            {"OnlineClerkMessageServer", "127.0.0.1"},
            {"OnlineClerkUnicomServerIP", "127.0.0.2"},
            {"OnlineClerkMessageServerIP", "127.0.0.3"},
            {"OnlineClerkMessagePort", std::to_string(servers[0]->port)},
            // No remote API listens here: the record requests fail at once.
            {"KefuRPCServer", "http://127.0.0.1:9/"},
        }));
        userFolders("demo");
        CVZUserInfo user;
        user.setKey(0, kUserId);
        user.setUserName("demo");
        module.setWorkManagers(std::make_unique<KnownContacts>());
        module.setController(&controller);
        module.setUserInfo(user);
        module.setTokenKey("token-5001");
        module.setMainDialog(&dialog);
        module.dispatchClient().addHandler(&events);
    }

    void TearDown() override
    {
        module.dispatchClient().removeHandler(&events);
        module.setMainDialog(nullptr);
    }

    moduletest::MessageServer& server(int i) { return *servers[size_t(i)]; }

    // Sign-ins every server received so far, as hosts in the order sent.
    std::vector<std::string> signInHosts()
    {
        std::vector<std::pair<int, std::string>> all;
        for (auto& s : servers) {
            for (int sequence : s->sequences(kSignIn)) {
                all.push_back({sequence, s->host});
            }
        }
        std::sort(all.begin(), all.end());
        std::vector<std::string> hosts;
        for (const auto& entry : all) {
            hosts.push_back(entry.second);
        }
        return hosts;
    }

    size_t signInsAt(int i) { return server(i).sequences(kSignIn).size(); }

    bool waitFor(const std::function<bool()>& done) { return vztest::pumpUntil(done, kWaitMs); }

    // Signed in on the first host, session timers running.
    void signIn()
    {
        module.startSession(501);
        ASSERT_TRUE(waitFor([&] { return module.sessionState() == CVZOnlineClerkModule::kSignedIn; }));
        ASSERT_EQ(controller.signedIn.size(), 1u);
    }

    // Moves virtual time on by ms in half-second steps. After each step the
    // acknowledgements of what it sent are let in (unless the server is
    // deaf), so that virtual time never outruns the real round trip.
    void advance(int ms)
    {
        for (int done = 0; done < ms;) {
            const int step = std::min(500, ms - done);
            clock.advance(step);
            done += step;
            QCoreApplication::processEvents();
            if (!deaf) {
                ASSERT_TRUE(waitFor([&] { return module.dispatchClient().outgoingCount() == 0; }));
            }
        }
    }

    // An outage of the first host: it ignores every datagram.
    void deafen(bool on)
    {
        server(0).setDeaf(on);
        deaf = on;
    }

    // The next retry tick is due in ms: it comes no earlier, then signs in
    // once more at the first host.
    void expectRetryAfter(int ms, size_t signInsBefore)
    {
        advance(ms - 100);
        vztest::pumpFor(50);
        ASSERT_EQ(signInsAt(0), signInsBefore) << "a try came early";
        advance(100);
        ASSERT_TRUE(waitFor([&] { return signInsAt(0) == signInsBefore + 1; }));
    }

    // One turn of an event loop: the log's held lines reach its file.
    // A turn of the event loop, and the clerk log's held lines on disk.
    static void endTurn()
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        CVZLogFile::flushHeldLines();
    }

    // Sign-in attempts the module made so far (one log line each).
    size_t triesLogged()
    {
        endTurn();
        std::ifstream in(userFolder() + "ZJClerkLog.log");
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t count = 0;
        for (size_t at = log.find("connectMessageServer call signIn"); at != std::string::npos;
             at = log.find("connectMessageServer call signIn", at + 1)) {
            ++count;
        }
        return count;
    }

    // The next retry tick is due in ms: no try before, one try then.
    void expectTryAfter(int ms)
    {
        const size_t before = triesLogged();
        advance(ms - 100);
        ASSERT_EQ(triesLogged(), before) << "a try came early";
        advance(100);
        ASSERT_EQ(triesLogged(), before + 1);
    }

    // The session was lost while the server is unreachable: a whole series
    // of 16 tries, then the lost connection is reported once.
    void expectWholeSeriesThenGiveUp()
    {
        const size_t before = triesLogged();
        expectTryAfter(20000);
        for (int i = 1; i < 16; ++i) {
            SCOPED_TRACE(i);
            expectTryAfter(25000);
        }
        ASSERT_EQ(dialog.connectionLost, 0);
        advance(25000);
        ASSERT_TRUE(waitFor([&] { return dialog.connectionLost == 1; }));
        advance(60000);
        vztest::pumpFor(50);
        EXPECT_EQ(triesLogged(), before + 16);
        EXPECT_EQ(dialog.connectionLost, 1);
    }

    static std::vector<std::unique_ptr<moduletest::MessageServer>> servers;

    bool deaf = false;
    vzplat::ManualTimerClock clock;
    moduletest::ConfigHome home;
    moduletest::FakeController controller;
    moduletest::RecordingMainDialog dialog;
    moduletest::SessionEvents events;
    CVZOnlineClerkModule module;
};

std::vector<std::unique_ptr<moduletest::MessageServer>> ClerkSession::servers;

TEST_F(ClerkSession, FourRefusedFirstSignInsWalkTheHostsAndFailTheLoginOnce)
{
    for (auto& s : servers) {
        s->answerSignIn(2);
    }
    module.startSession(501);
    ASSERT_TRUE(waitFor([&] { return !controller.signInFailures.empty(); }));
    vztest::pumpFor(200);
    EXPECT_EQ(controller.signInFailures, std::vector<int>{2});
    EXPECT_TRUE(controller.signedIn.empty());
    EXPECT_EQ(signInHosts(), (std::vector<std::string>{"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.2"}));
    EXPECT_NE(module.sessionState(), CVZOnlineClerkModule::kSignedIn);
    // No retry series follows a failed first login.
    advance(60000);
    vztest::pumpFor(50);
    EXPECT_EQ(signInHosts().size(), 4u);
}

TEST_F(ClerkSession, TryLaterSignsInAgainTwentySecondsLater)
{
    server(0).answerSignIn(12);
    module.startSession(501);
    ASSERT_TRUE(waitFor([&] { return module.sessionState() == CVZOnlineClerkModule::kRetrying; }));
    EXPECT_TRUE(controller.signedIn.empty());
    EXPECT_TRUE(controller.signInFailures.empty());
    server(0).answerSignIn(0);
    expectRetryAfter(20000, 1);
    ASSERT_TRUE(waitFor([&] { return module.sessionState() == CVZOnlineClerkModule::kSignedIn; }));
    EXPECT_EQ(controller.signedIn, std::vector<int>{0});
    EXPECT_EQ(signInHosts(), (std::vector<std::string>{"127.0.0.1", "127.0.0.1"}));
}

TEST_F(ClerkSession, FirstLoginThatOnlyHearsTryLaterFailsWhenTheSeriesGivesUp)
{
    module.setMainDialog(nullptr); // no main window before the first sign-in
    server(0).answerSignIn(12);
    module.startSession(501);
    ASSERT_TRUE(waitFor([&] { return module.sessionState() == CVZOnlineClerkModule::kRetrying; }));
    // Every try hears "try later" again: the series goes on without a new count.
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        expectRetryAfter(20000, size_t(i) + 1); // each "try later" waits 20 s again
        ASSERT_TRUE(waitFor([&] { return events.signIns.size() == size_t(i) + 2; }));
    }
    EXPECT_TRUE(controller.signInFailures.empty());
    advance(20000);
    ASSERT_TRUE(waitFor([&] { return !controller.signInFailures.empty(); }));
    EXPECT_EQ(controller.signInFailures, std::vector<int>{12});
    EXPECT_EQ(signInsAt(0), 17u);
}

TEST_F(ClerkSession, ServerRestartAndASecondOutageEachGetAWholeSeries)
{
    signIn();
    server(0).answerPulse(6);
    advance(15000);
    ASSERT_TRUE(waitFor([&] { return module.sessionState() == CVZOnlineClerkModule::kRetrying; }));
    EXPECT_EQ(events.pulses.back(), 6);
    // The first outage ends at its third try.
    deafen(true);
    expectTryAfter(20000);
    expectTryAfter(25000);
    advance(5000); // the last deaf try runs out
    deafen(false);
    server(0).answerPulse(0);
    expectTryAfter(20000);
    ASSERT_TRUE(waitFor([&] { return module.sessionState() == CVZOnlineClerkModule::kSignedIn; }));
    EXPECT_TRUE(controller.signInFailures.empty());
    EXPECT_EQ(controller.signedIn.size(), 2u);
    // The second outage still gets all sixteen tries.
    server(0).answerPulse(6);
    advance(15000);
    ASSERT_TRUE(waitFor([&] { return module.sessionState() == CVZOnlineClerkModule::kRetrying; }));
    deafen(true);
    expectWholeSeriesThenGiveUp();
    deafen(false);
    // Retries never leave the host the session had.
    EXPECT_EQ(server(1).sequences(kSignIn).size() + server(2).sequences(kSignIn).size(), 0u);
}

// While the session is lost the clerk is shown offline whatever state the
// record reports; a choice of state before the series gave up waits for its
// ticks, after it signs in at once.
TEST_F(ClerkSession, LostSessionShowsOfflineAndAChosenStateAfterTheSeriesGaveUpSignsInAtOnce)
{
    signIn();
    module.onClerkStateChanged(0, CVZClerkInfo::StateBusy);
    ASSERT_FALSE(dialog.heads.empty());
    EXPECT_EQ(dialog.heads.back().first, int(CVZClerkInfo::StateBusy));
    server(0).answerPulse(6);
    advance(15000);
    ASSERT_TRUE(waitFor([&] { return module.sessionState() == CVZOnlineClerkModule::kRetrying; }));
    EXPECT_EQ(dialog.heads.back().first, int(CVZClerkInfo::StateOffline));
    module.onClerkStateChanged(0, CVZClerkInfo::StateBusy);
    EXPECT_EQ(dialog.heads.back().first, int(CVZClerkInfo::StateOffline)) << "a state record is no session";

    deafen(true);
    const size_t tries = triesLogged();
    module.setClerkState(CVZClerkInfo::StateOnline);
    EXPECT_EQ(triesLogged(), tries) << "the running series keeps its rhythm";
    expectWholeSeriesThenGiveUp();
    deafen(false);
    server(0).answerPulse(0);

    const size_t before = signInsAt(0);
    module.setClerkState(CVZClerkInfo::StateOnline);
    ASSERT_TRUE(waitFor([&] { return signInsAt(0) == before + 1; })) << "no wait for a tick";
    ASSERT_TRUE(waitFor([&] { return module.sessionState() == CVZOnlineClerkModule::kSignedIn; }));
    EXPECT_EQ(controller.signedIn.size(), 2u);
    EXPECT_EQ(dialog.heads.back().first, module.myClerkInfo().currentState());
    module.onClerkStateChanged(0, CVZClerkInfo::StateBusy);
    EXPECT_EQ(dialog.heads.back().first, int(CVZClerkInfo::StateBusy));
}

TEST_F(ClerkSession, ALineStillWaitingWhenTheRetriesGiveUpIsShownInItsChatAsNotSentOnce)
{
    signIn();
    deafen(true);
    const SVZContactKey visitor(1, 700);
    CVZCMDSendTextMessage line("<msg><m t=\"waiting\"/></msg>");
    line.setFrom(SVZContactKey(0, kUserId));
    line.setTo(visitor);
    TVZVisitorRefer record;
    record->setKey(visitor.kind, visitor.id);
    module.workManagers().queueChatMessage(record, line); // as the sent line is
    const std::vector<uint8_t> bytes = line.encoded();
    ASSERT_TRUE(module.dispatchClient().sendMessageTo(visitor, 1, true, bytes.data(), int(bytes.size())));
    advance(3000);
    ASSERT_EQ(module.dispatchClient().failedMessageCount(), 1u);
    advance(4 * 15000);
    ASSERT_TRUE(waitFor([&] { return module.sessionState() == CVZOnlineClerkModule::kRetrying; }));
    EXPECT_TRUE(dialog.notices.empty()) << "still waiting for the next session";
    for (int waited = 0; dialog.connectionLost == 0 && waited < 20000 + 16 * 25000; waited += 5000) {
        advance(5000);
    }
    ASSERT_EQ(dialog.connectionLost, 1);
    const std::vector<std::tuple<int, int, int, std::string>> notSent{
        {1, 700, 2, CVZOnlineClerkMainDialogHandler::kNotSentNotice}};
    EXPECT_EQ(dialog.notices, notSent);
    EXPECT_FALSE(module.workManagers().hasPendingMessages(visitor)) << "the chat record does not list it";
    module.logout(0);
    EXPECT_EQ(dialog.notices, notSent) << "shown once";
    deafen(false);
}

TEST_F(ClerkSession, FourUndeliveredPulsesStartARetrySeries)
{
    signIn();
    deafen(true);
    advance(3000); // each pulse below is given up within 3 s of being sent
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        advance(15000);
        ASSERT_TRUE(waitFor([&] { return events.pulses.size() == size_t(i) + 1; }));
        EXPECT_EQ(events.pulses.back(), 3);
        EXPECT_EQ(module.sessionState(), CVZOnlineClerkModule::kSignedIn);
    }
    advance(15000);
    ASSERT_TRUE(waitFor([&] { return module.sessionState() == CVZOnlineClerkModule::kRetrying; }));
    EXPECT_EQ(events.pulses, (std::vector<int>{3, 3, 3, 3}));
    deafen(false);
    const size_t before = triesLogged();
    advance(20000);
    EXPECT_EQ(triesLogged(), before + 1);
    ASSERT_TRUE(waitFor([&] { return module.sessionState() == CVZOnlineClerkModule::kSignedIn; }));
}

TEST_F(ClerkSession, InvalidSessionSignsInAgainAtOnceWithoutStopping)
{
    signIn();
    server(0).answerPulse(5);
    advance(15000);
    ASSERT_TRUE(waitFor([&] { return controller.signedIn.size() == 2; }));
    EXPECT_EQ(signInsAt(0), 2u);
    EXPECT_EQ(module.sessionState(), CVZOnlineClerkModule::kSignedIn);
    EXPECT_EQ(dialog.cleared, 0) << "the session was stopped";
    EXPECT_TRUE(server(0).sequences(kSignOut).empty());
}

TEST_F(ClerkSession, FiveMinutesWithoutAGoodPulseAnswerStartARetrySeries)
{
    signIn();
    server(0).call("config", {{"pulse", QJsonObject{{"mode", "silent"}}}});
    // Nineteen unanswered pulses (each acknowledged, so none counts as lost).
    for (int second = 15; second < 300; second += 15) {
        advance(15000);
        ASSERT_TRUE(waitFor([&] { return server(0).sequences(8).size() == size_t(second / 15); })) << second;
        ASSERT_EQ(module.sessionState(), CVZOnlineClerkModule::kSignedIn) << second;
    }
    advance(15000);
    ASSERT_TRUE(waitFor([&] { return module.sessionState() == CVZOnlineClerkModule::kRetrying; }));
    EXPECT_EQ(events.pulses.back(), 6);
}

TEST_F(ClerkSession, FourFailedSignInsAfterASessionHadWorkedStartARetrySeries)
{
    signIn();
    // The server forgot the session; every new sign-in is refused.
    server(0).answerPulse(5);
    server(0).answerSignIn(2);
    advance(15000);
    ASSERT_TRUE(waitFor([&] { return module.sessionState() == CVZOnlineClerkModule::kRetrying; }));
    EXPECT_TRUE(controller.signInFailures.empty()) << "the lost session was taken for a failed login";
    EXPECT_EQ(signInHosts(), std::vector<std::string>(5, "127.0.0.1"));
    EXPECT_EQ(dialog.connectionLost, 0);
    server(0).answerSignIn(0);
    server(0).answerPulse(0);
    expectRetryAfter(20000, 5);
    ASSERT_TRUE(waitFor([&] { return module.sessionState() == CVZOnlineClerkModule::kSignedIn; }));
}

TEST_F(ClerkSession, SignedInElsewhereStopsTheSessionAndTellsTheMainWindow)
{
    signIn();
    server(0).call("resign", {{"to", QJsonArray{0, kUserId}}, {"host", "10.9.8.7"}});
    ASSERT_TRUE(waitFor([&] { return !dialog.elsewhere.empty(); }));
    EXPECT_EQ(dialog.elsewhere, std::vector<std::string>{"10.9.8.7"});
    EXPECT_EQ(module.sessionState(), CVZOnlineClerkModule::kStopped);
    EXPECT_EQ(module.moduleId(), 0);
    EXPECT_GE(dialog.cleared, 1);
    ASSERT_TRUE(waitFor([&] { return server(0).sequences(kSignOut).size() == 1; }));
    // No timer of the session runs on: no pulse, no retry.
    const size_t before = server(0).received(8).size();
    advance(120000);
    vztest::pumpFor(50);
    EXPECT_EQ(server(0).received(8).size(), before);
    EXPECT_EQ(signInsAt(0), 1u);
}

TEST_F(ClerkSession, HostTextOfTheSignedInElsewhereNoticeCannotForgeALogLine)
{
    signIn();
    const std::string host = "10.9.8.7\n2026-12-15 04:00:00  0 OnlineClerkModule logout!\x1b[2J";
    server(0).call("resign", {{"to", QJsonArray{0, kUserId}}, {"host", QString::fromStdString(host)}});
    ASSERT_TRUE(waitFor([&] { return !dialog.elsewhere.empty(); }));
    EXPECT_EQ(dialog.elsewhere, std::vector<std::string>{host}) << "the window gets the text as it came";
    endTurn();
    std::ifstream in(userFolder() + "ZJClerkLog.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(
        log.find("onReSign HostAddr=10.9.8.7\\n2026-12-15 04:00:00  0 OnlineClerkModule logout!\\x1b[2J\n"),
        std::string::npos)
        << log;
    EXPECT_EQ(log.find("\n2026-12-15 04:00:00"), std::string::npos) << "a forged line";
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << "an escape sequence reached the log";
}

TEST_F(ClerkSession, StateChangesAreToldToVisitorsAndColleagues)
{
    signIn();
    // The state chosen at login: the visitors hear it at once.
    module.setClerkState(2);
    using Notices = std::vector<std::tuple<int, int, int>>;
    ASSERT_TRUE(waitFor([&] { return statusNotices(server(0)).size() == 2; }));
    EXPECT_EQ(statusNotices(server(0)), (Notices{{1, 700, 2}, {1, 701, 2}}));
    // A colleague added to the list hears the confirmed state (none yet: 0).
    module.myClerkInfo().sendStatusNotifyToClerk(SVZContactKey(0, 5002));
    ASSERT_TRUE(waitFor([&] { return statusNotices(server(0)).size() == 3; }));
    EXPECT_EQ(statusNotices(server(0)).back(), (std::tuple<int, int, int>{0, 5002, 0}));
    // Logout tells every visitor and colleague "off line" before it signs out.
    module.logout(0);
    ASSERT_TRUE(waitFor([&] { return server(0).sequences(kSignOut).size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return statusNotices(server(0)).size() == 6; }));
    EXPECT_EQ(statusNotices(server(0)),
              (Notices{{1, 700, 2}, {1, 701, 2}, {0, 5002, 0}, {1, 700, 0}, {1, 701, 0}, {0, 5002, 0}}));
    const QJsonArray messages = server(0).received(3);
    EXPECT_LT(messages.last().toObject().value("sequence").toInt(), server(0).sequences(kSignOut).front());
}

TEST_F(ClerkSession, LogoutSignsOutAndASecondSessionKeepsTheLogOpen)
{
    signIn();
    module.logout(0);
    EXPECT_EQ(module.sessionState(), CVZOnlineClerkModule::kStopped);
    ASSERT_TRUE(waitFor([&] { return server(0).sequences(kSignOut).size() == 1; }));
    module.startSession(501);
    ASSERT_TRUE(waitFor([&] { return module.sessionState() == CVZOnlineClerkModule::kSignedIn; }));
    CVZLogFile::flushHeldLines();
    std::ifstream in(userFolder() + "ZJClerkLog.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t firstLines = 0;
    for (size_t at = log.find("VuriviRoded Log Run..."); at != std::string::npos;
         at = log.find("VuriviRoded Log Run...", at + 1)) {
        ++firstLines;
    }
    EXPECT_EQ(firstLines, 1u);
    EXPECT_NE(log.find("OnlineClerkModule logout!"), std::string::npos);
    EXPECT_EQ(log.find("token-5001"), std::string::npos) << "the token reached the log";
}

} // namespace
