// End to end: the real client program (headless windows) against the whole
// simulated service. The login chain from the command line and from the
// login window, its refusals, the exit from the tray and switching the
// account in the same process.
#include "VZMD5.h"
#include "VZSqliteCodec.h"
#include "vztest_headless_client.h"
#include "vztest_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kDuplicateLogin = "您已登录此帐号，不能重复登录。";
const char* const kNoClerkModule = "您还未开通客服模块，请开通后再登录。";

class EndToEndLogin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_service.start(options())) << m_service.error().toStdString();
        m_env = m_service.clientEnvironment("a");
        m_account = m_service.account().value("name").toString();
        m_password = m_service.account().value("password").toString();
        m_uid = m_service.account().value("uid").toInt();
    }

    virtual vztest::SimulatedService::Options options() { return {}; }

    // The user's folder of the account in client a's home.
    QString userFolder(const QString& account) const
    {
        return m_env.value("HOME") + "/Documents/ZJKF/" + account + "/";
    }

    // Starts a client with the account on its command line and lets the
    // login window's auto-login run; waits until the clerk is signed in.
    void signIn(vztest::HeadlessClient& client, const QProcessEnvironment& env)
    {
        ASSERT_TRUE(client.startSignedIn(env, m_account, m_password)) << client.error().toStdString();
    }

    // Fields of the events from `since` on, each reduced to "service/kind".
    QStringList kinds(int since)
    {
        QStringList out;
        for (const QJsonValue& v : m_service.events(since)) {
            const QJsonObject e = v.toObject();
            out << e.value("service").toString() + "/" + e.value("kind").toString();
        }
        return out;
    }

    bool lockIsFree(int uid)
    {
        const QString path = m_env.value("XDG_RUNTIME_DIR") + "/" + QString::number(uid) + ".lock";
        const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }

    vztest::SimulatedService m_service;
    QProcessEnvironment m_env;
    QString m_account;
    QString m_password;
    int m_uid = 0;
};

TEST_F(EndToEndLogin, AutoLoginFromTheCommandLineRunsTheWholeChainInOrder)
{
    vztest::HeadlessClient client;
    signIn(client, m_env);

    // The password argument is gone from the process's argument memory.
    QFile cmdline(QString("/proc/%1/cmdline").arg(client.pid()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QByteArray arguments = cmdline.readAll();
    EXPECT_FALSE(arguments.contains(m_password.toUtf8())) << "password still readable in /proc/<pid>/cmdline";
    EXPECT_TRUE(arguments.contains(m_account.toUtf8()));

    // Offline messages after 5 s, the first pulse after 15 s.
    const QJsonObject pulse = m_service.waitFor(
        [&](const QJsonObject& e) {
            return e.value("service").toString() == "message_server" && e.value("kind").toString() == "pulse";
        },
        0, 60000, [&]() { client.ask("advance 500 100"); });
    ASSERT_FALSE(pulse.isEmpty()) << m_service.error().toStdString();

    const QJsonArray all = m_service.events(0);
    QString token;
    QStringList sequence;
    for (const QJsonValue& v : all) {
        const QJsonObject e = v.toObject();
        const QString service = e.value("service").toString();
        const QString kind = e.value("kind").toString();
        if (service == "user_centre" && kind == "login") {
            EXPECT_EQ(e.value("account").toString(), m_account);
            EXPECT_EQ(e.value("digest").toString(),
                      QString::fromStdString(CVZMD5::hex(m_password.toStdString())));
            token = e.value("token").toString();
            sequence << "login";
        } else if (service == "user_centre" && kind == "userids") {
            EXPECT_EQ(e.value("getids").toString(), QString::number(m_uid));
            sequence << "userids";
        } else if (service == "user_centre" && kind == "getmodule") {
            sequence << "getmodule";
        } else if (service == "message_server" && kind == "sign_in") {
            EXPECT_EQ(e.value("key").toArray(), (QJsonArray{0, m_uid}));
            EXPECT_EQ(e.value("token").toString(), token);
            sequence << "sign_in";
        } else if (service == "remote_api" && kind == "call" &&
                   e.value("method").toString() == "CVZBaseClerkInfo__checkoutInfoByUserId") {
            sequence << "clerk_record";
        } else if (service == "remote_api" && kind == "call" &&
                   e.value("method").toString() == "CVZBaseClerkUploadInfo__checkout") {
            sequence << "upload_setting";
        } else if (service == "remote_api" && kind == "clerk_state") {
            EXPECT_EQ(e.value("state").toInt(), 1) << "the state chosen at login";
            EXPECT_EQ(e.value("clerkid").toInt(), m_service.account().value("clerk_id").toInt());
            sequence << "state";
        } else if (service == "message_server" && kind == "offline") {
            sequence << "offline";
        } else if (service == "message_server" && kind == "pulse") {
            sequence << "pulse";
        }
    }
    sequence.removeDuplicates();
    const std::string seen = kinds(0).join(", ").toStdString();
    // The chain runs step by step; the clerk record starts the state and the
    // upload setting, which may answer in either order.
    ASSERT_EQ(sequence.size(), 9) << seen;
    EXPECT_EQ(sequence.mid(0, 5), (QStringList{"login", "userids", "getmodule", "sign_in", "clerk_record"}))
        << seen;
    EXPECT_TRUE(sequence.indexOf("state") > 4 && sequence.indexOf("upload_setting") > 4) << seen;
    EXPECT_LT(sequence.indexOf("offline"), sequence.indexOf("pulse")) << seen;

    // The windows: login window hidden, main window shown (the setting's
    // default), the clerk's head information and the tray's text.
    EXPECT_GE(client.findRecord("login.hideControl"), 0);
    EXPECT_GE(client.findRecord("main.showControl"), 0);
    EXPECT_GE(client.findRecord("main.setClerkHeadInfo("), 0);
    EXPECT_GE(client.findRecord("tray.setUserText("), 0);
    EXPECT_EQ(client.status("state"), 3);
    EXPECT_EQ(client.status("lock"), 1);
    EXPECT_EQ(client.status("db"), 1);
    EXPECT_EQ(client.status("dbopen"), 0) << "a new VZ2Data.db opens under its key";
    EXPECT_FALSE(lockIsFree(m_uid));
}

TEST_F(EndToEndLogin, UserDatabaseOpensOnlyUnderItsKey)
{
    const QString folder = userFolder(m_account);
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string path = (folder + "VZ2Data.db").toStdString();
    const std::string key =
        m_service.description().value("keys").toObject().value("LocalDatabaseKey").toString().toStdString();

    struct Case
    {
        const char* what;
        std::string passphrase;
        int expected;
    };
    const Case cases[] = {{"the configured key", key, 1}, {"another key", "not-the-key", -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(QString::fromStdString(path));
        sqlite3* db = nullptr;
        ASSERT_EQ(vzcodec::openKeyedDatabase(path, c.passphrase, &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "create table local_version(version nvarchar(20));"
                               "insert into local_version values('2.0');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);

        vztest::HeadlessClient client;
        signIn(client, m_env);
        EXPECT_EQ(client.status("dbopen"), c.expected);
        ASSERT_EQ(client.ask("exit yes"), "ok 0");
        EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();
    }
}

TEST_F(EndToEndLogin, LoginFailuresAreReportedOnTheLoginWindowAndUndone)
{
    struct Case
    {
        const char* what;
        QString account;
        QString password;
        QString expectedRecord;
        bool undone;             // the session was undone: the login page is shown again
        QJsonArray signIns = {}; // the message servers' answers
        int held = 0;            // the account's lock and database after the failure
    };
    const Case cases[] = {
        {"wrong password", m_account, "wrong-password", "login.showLoginResult(step=0, code=1", false},
        {"no customer-service module", "nomodule", "nomodule-pass",
         QString("login.showLoginResult(step=5, code=0, message=\"%1\")").arg(kNoClerkModule), true},
        // The help page of code 3 names the message port of server.xml.
        {"the message server refuses every try", m_account, m_password,
         QString("login.showLoginResult(step=2, code=3, message=\"\", port=%1)").arg(m_service.messagePort()),
         false, QJsonArray{3, 3, 3, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_service.setSignInScript(c.signIns)) << m_service.error().toStdString();
        const int since = m_service.mark();
        vztest::HeadlessClient client;
        ASSERT_TRUE(client.start(m_env)) << client.error().toStdString();
        EXPECT_EQ(client.ask(QString("login %1 %2").arg(c.account, c.password)), "ok 0");
        ASSERT_TRUE(client.waitForRecord(c.expectedRecord)) << client.error().toStdString();
        EXPECT_EQ(client.status("state"), 0);
        EXPECT_EQ(client.status("lock"), c.held);
        EXPECT_EQ(client.status("db"), c.held);
        EXPECT_EQ(client.status("login"), 1);
        EXPECT_EQ(client.findRecord("login.showLoginPanel") >= 0, c.undone);
        EXPECT_EQ(kinds(since).contains("message_server/sign_in"), !c.signIns.isEmpty());

        // The login window's close button ends the program.
        EXPECT_EQ(client.ask("close-login"), "ok");
        EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();
    }
}

TEST_F(EndToEndLogin, SecondLoginOfTheSameAccountIsRefusedAndTheFirstIsUntouched)
{
    vztest::HeadlessClient first;
    signIn(first, m_env);
    const int since = m_service.mark();

    vztest::HeadlessClient second;
    ASSERT_TRUE(second.start(m_env)) << second.error().toStdString();
    EXPECT_EQ(second.ask(QString("login %1 %2").arg(m_account, m_password)), "ok 0");
    ASSERT_TRUE(second.waitForRecord(
        QString("login.showLoginResult(step=7, code=1, message=\"%1\")").arg(kDuplicateLogin)))
        << second.error().toStdString();
    EXPECT_EQ(second.status("state"), 0);
    EXPECT_EQ(second.status("lock"), 0);

    // The second client signed in at the user centre and out again (the
    // logout may still be on its way when the window shows the refusal); it
    // never reached the message server. The first keeps its session and its lock.
    EXPECT_FALSE(m_service.waitFor({{"service", "user_centre"}, {"kind", "logout"}}, since).isEmpty())
        << m_service.error().toStdString();
    const QStringList seen = kinds(since);
    EXPECT_TRUE(seen.contains("user_centre/login"));
    EXPECT_TRUE(seen.contains("user_centre/logout"));
    EXPECT_FALSE(seen.contains("message_server/sign_in"));
    EXPECT_FALSE(seen.contains("message_server/sign_out"));
    EXPECT_EQ(first.status("state"), 3);
    EXPECT_EQ(first.status("lock"), 1);
    const int pulses = m_service.mark();
    ASSERT_FALSE(m_service
                     .waitFor(
                         [&](const QJsonObject& e) {
                             return e.value("service").toString() == "message_server" &&
                                    e.value("kind").toString() == "pulse";
                         },
                         pulses, 60000, [&]() { first.ask("advance 500 100"); })
                     .isEmpty())
        << m_service.error().toStdString();
}

TEST_F(EndToEndLogin, ExitFromTheTraySignsOutEverywhereAndEndsWithCodeZero)
{
    vztest::HeadlessClient client;
    signIn(client, m_env);
    // The state record reached the service before the exit starts.
    ASSERT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "remote_api"}, {"kind", "clerk_state"}, {"state", 1}})
            .isEmpty())
        << m_service.error().toStdString();
    const int since = m_service.mark();

    EXPECT_EQ(client.ask("exit yes"), "ok 0");
    EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();

    const QJsonObject offline = m_service.waitFor(
        QJsonObject{{"service", "remote_api"}, {"kind", "clerk_state"}, {"state", 0}}, since);
    EXPECT_FALSE(offline.isEmpty()) << m_service.error().toStdString();
    EXPECT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "message_server"}, {"kind", "sign_out"}}, since).isEmpty())
        << m_service.error().toStdString();
    EXPECT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "user_centre"}, {"kind", "logout"}}, since).isEmpty())
        << m_service.error().toStdString();
    EXPECT_TRUE(lockIsFree(m_uid));
}

// A logout the service never answers holds the exit only for its bound; the
// program then leaves with the loop's result instead of tearing down what
// the running request still uses.
TEST_F(EndToEndLogin, ExitWaitsForAnUnansweredLogoutOnlyForItsBound)
{
    const QJsonObject silent{{"kind", "empty"}, {"delay", 50}};
    ASSERT_TRUE(m_service.ok(
        {{"cmd", "user_centre"},
         {"command", QJsonObject{{"cmd", "script"}, {"action", "logout"}, {"actions", QJsonArray{silent}}}}}))
        << m_service.error().toStdString();
    vztest::HeadlessClient client;
    signIn(client, m_env);
    const int since = m_service.mark();

    EXPECT_EQ(client.ask("exit yes"), "ok 0");
    ASSERT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "user_centre"}, {"kind", "logout"}}, since).isEmpty())
        << m_service.error().toStdString();
    EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();
    EXPECT_TRUE(client.output().contains("leaving with HTTP requests still running"))
        << client.output().toStdString();
    EXPECT_TRUE(lockIsFree(m_uid));
}

TEST_F(EndToEndLogin, SwitchingTheAccountSignsOutAndSignsTheNextClerkInInTheSameProcess)
{
    vztest::HeadlessClient client;
    signIn(client, m_env);
    const int since = m_service.mark();
    const int records = client.records().size();

    EXPECT_EQ(client.ask("switch"), "ok 0");
    ASSERT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "message_server"}, {"kind", "sign_out"}}, since).isEmpty())
        << m_service.error().toStdString();
    EXPECT_GE(client.findRecord("main.closeControl", records), 0);
    EXPECT_GE(client.findRecord("login.showLoginPanel", records), 0);
    EXPECT_GE(client.findRecord("login.showControl", records), 0);
    EXPECT_EQ(client.status("main"), 0);
    EXPECT_EQ(client.status("lock"), 0);
    EXPECT_TRUE(lockIsFree(m_uid));

    const int next = m_service.mark();
    EXPECT_EQ(client.ask("login lihua lihua-pass"), "ok 0");
    ASSERT_TRUE(client.waitForRecord("tray.updateMenu(state=3", records, 5000))
        << client.error().toStdString();
    const QJsonObject signIn =
        m_service.waitFor(QJsonObject{{"service", "message_server"}, {"kind", "sign_in"}}, next);
    ASSERT_FALSE(signIn.isEmpty()) << m_service.error().toStdString();
    EXPECT_NE(signIn.value("key").toArray().at(1).toInt(), m_uid);
    EXPECT_EQ(client.status("main"), 1);
    EXPECT_EQ(client.status("lock"), 1);
    EXPECT_TRUE(QFile::exists(userFolder("lihua") + "VZ2Data.db"));

    EXPECT_EQ(client.ask("exit yes"), "ok 0");
    EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();
}

} // namespace

namespace {

TEST_F(EndToEndLogin, LoginIsRefusedWhenTheDuplicateCheckCannotBeMade)
{
    // A folder where the lock file of the user id would be: the lock cannot
    // be made, so nobody can tell whether the account is in use here.
    const QString lockPath = m_env.value("XDG_RUNTIME_DIR") + "/" + QString::number(m_uid) + ".lock";
    ASSERT_TRUE(QDir().mkpath(lockPath));
    const int since = m_service.mark();

    vztest::HeadlessClient client;
    ASSERT_TRUE(client.start(m_env)) << client.error().toStdString();
    EXPECT_EQ(client.ask(QString("login %1 %2").arg(m_account, m_password)), "ok 0");
    ASSERT_TRUE(client.waitForRecord("login.showLoginResult(step=1, code=-1"))
        << client.error().toStdString();
    EXPECT_EQ(client.status("state"), 0);
    // The logout of the undone session may still be on its way.
    EXPECT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "user_centre"}, {"kind", "logout"}}, since).isEmpty());
    EXPECT_FALSE(kinds(since).contains("message_server/sign_in"));
    EXPECT_EQ(client.ask("close-login"), "ok");
    EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();
    QDir().rmdir(lockPath);
}

TEST_F(EndToEndLogin, AnUnfilledServerXmlIsSaidOnTheLoginWindowAndNothingIsTried)
{
    // The template an installation lays down, every address on its placeholder host.
    const QString server = m_service.programDir() + "/server.xml";
    ASSERT_TRUE(QFile::remove(server));
    ASSERT_TRUE(QFile::copy(KWZKF_SOURCE_DIR "/cmake/program_folder/server.xml", server));
    // Where the update check copies the updater before it starts it; the
    // client counts as an ordinary user's, whose check would make it.
    m_env.insert("KWZKF_HEADLESS_UPDATE_USER", "user");
    const QString updateFolder = QFileInfo(m_service.programDir()).absolutePath() + "/KWZKFUpdate";
    ASSERT_FALSE(QFileInfo::exists(updateFolder));

    // Pressing 登录, and the account on the command line (the window's
    // automatic login after 1.5 s).
    for (const bool commandLine : {false, true}) {
        SCOPED_TRACE(commandLine ? "command line" : "login button");
        const int since = m_service.mark();
        vztest::HeadlessClient client;
        ASSERT_TRUE(client.start(m_env, commandLine ? QStringList{m_account, m_password} : QStringList()))
            << client.error().toStdString();
        if (!commandLine) {
            EXPECT_EQ(client.ask(QString("login %1 %2").arg(m_account, m_password)), "ok 0");
        }
        ASSERT_TRUE(client.waitForRecord("login.showLoginResult(step=7, code=-2, message=\"server.xml "
                                         "尚未填写（仍是 kf.company.example），请联系管理员。\")",
                                         0, 5000))
            << client.error().toStdString();
        EXPECT_EQ(client.status("state"), 0);
        EXPECT_EQ(client.findRecord("login.showLoginingPanel"), -1);
        EXPECT_EQ(client.ask("close-login"), "ok");
        EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();
        EXPECT_TRUE(
            client.output().contains(m_service.programDir() + "/server.xml is the installed template"))
            << client.output().toStdString();
        EXPECT_TRUE(kinds(since).isEmpty()) << kinds(since).join(", ").toStdString();
        // No update check: it would start the updater on the placeholder's address.
        EXPECT_FALSE(QFileInfo::exists(updateFolder));
    }
}

TEST_F(EndToEndLogin, FourRefusedSignInsEndTheLoginOnTheLoginWindow)
{
    ASSERT_TRUE(m_service.setSignInScript(QJsonArray{"refuse", "refuse", "refuse", "refuse"}))
        << m_service.error().toStdString();
    vztest::HeadlessClient client;
    ASSERT_TRUE(client.start(m_env, {m_account, m_password})) << client.error().toStdString();
    ASSERT_TRUE(client.waitForRecord("login.showLoginResult(step=2", 0, 5000))
        << client.error().toStdString();
    EXPECT_EQ(client.status("state"), 0);
    EXPECT_EQ(client.status("main"), 0);

    QStringList hosts;
    for (const QJsonValue& v : m_service.events(0, "message_server", "sign_in"))
        hosts << v.toObject().value("host").toString();
    EXPECT_EQ(hosts, (QStringList{"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.2"}));

    // The clerk tries again from the login window and gets in.
    EXPECT_EQ(client.ask(QString("login %1 %2").arg(m_account, m_password)), "ok 0");
    ASSERT_TRUE(client.waitForRecord("tray.updateMenu(state=3")) << client.error().toStdString();
    EXPECT_EQ(client.ask("exit yes"), "ok 0");
    EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();
}

TEST_F(EndToEndLogin, SignedInElsewhereUploadsClosesAndEnds)
{
    vztest::HeadlessClient client;
    signIn(client, m_env);
    ASSERT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "remote_api"}, {"kind", "clerk_state"}, {"state", 1}})
            .isEmpty())
        << m_service.error().toStdString();
    ASSERT_TRUE(m_service.resign("10.1.2.3")) << m_service.error().toStdString();
    // The program ends by itself.
    EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();
    EXPECT_TRUE(client.output().contains("main.onLoggedInElsewhere(\"10.1.2.3\")"))
        << client.output().toStdString();
    EXPECT_TRUE(
        client.output().contains(QString("messageBox(\"您的账号在其他地方登录(1001)-") + m_account + "\")"))
        << client.output().toStdString();
    EXPECT_TRUE(lockIsFree(m_uid));
}

TEST_F(EndToEndLogin, CloseButtonOfTheMainWindowOnlyHidesIt)
{
    vztest::HeadlessClient client;
    signIn(client, m_env);
    EXPECT_EQ(client.status("shown"), 1);
    EXPECT_EQ(client.ask("close-main"), "ok 0");
    EXPECT_EQ(client.status("shown"), 0);
    EXPECT_EQ(client.ask("close-main"), "ok 1");
    EXPECT_EQ(client.status("state"), 3);
    // The tray icon shows it again, and showing it asks for the next chat.
    EXPECT_EQ(client.ask("icon"), "ok 0");
    EXPECT_EQ(client.status("shown"), 1);
    EXPECT_EQ(client.ask("exit yes"), "ok 0");
    EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();
}

} // namespace

namespace {

TEST(EndToEndStart, UnreadableServerXmlEndsTheProgramWithCodeThree)
{
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KWZKF_PROGRAM_DIR", program.path());
    env.insert("HOME", program.path());
    env.insert("XDG_CONFIG_HOME", program.path() + "/config");
    env.insert("XDG_DATA_HOME", program.path() + "/data");
    client.setProcessEnvironment(env);
    client.start(vztest::HeadlessClient::programPath(), QStringList());
    ASSERT_TRUE(client.waitForFinished(60000));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 3);
    EXPECT_TRUE(client.readAllStandardError().contains("file server.xml load fail!"));
}

} // namespace

namespace {

TEST_F(EndToEndLogin, TrayStateMenuSendsTheChosenStates)
{
    vztest::HeadlessClient client;
    signIn(client, m_env);
    ASSERT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "remote_api"}, {"kind", "clerk_state"}, {"state", 1}})
            .isEmpty())
        << m_service.error().toStdString();
    for (int state : {2, 3, 1}) {
        SCOPED_TRACE(state);
        const int since = m_service.mark();
        EXPECT_EQ(client.ask(QString("state %1").arg(state)), "ok 0");
        EXPECT_FALSE(
            m_service
                .waitFor(QJsonObject{{"service", "remote_api"}, {"kind", "clerk_state"}, {"state", state}},
                         since)
                .isEmpty())
            << m_service.error().toStdString();
    }
    EXPECT_EQ(client.ask("exit yes"), "ok 0");
    EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();
}

} // namespace

namespace {

class EndToEndUpdate : public EndToEndLogin
{
protected:
    void SetUp() override
    {
        EndToEndLogin::SetUp();
        // The tests may run as root, as which the client makes no update:
        // these clients count as an ordinary user's.
        m_env.insert("KWZKF_HEADLESS_UPDATE_USER", "user");
    }

    vztest::SimulatedService::Options options() override
    {
        vztest::SimulatedService::Options o;
        o.updaterStandIn = true;
        return o;
    }

    QString clerkLogText() const
    {
        QFile log(userFolder(m_account) + "ZJClerkLog.log");
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // Signs in, and twice more in the same process: the line is in the clerk
    // log once, the only update line of the run, and nothing was copied or
    // started.
    void expectSaidOnceAndLeftAlone(const QString& line, const QString& program = QString())
    {
        const QString updateFolder = QFileInfo(m_service.programDir()).absolutePath() + "/KWZKFUpdate";
        vztest::HeadlessClient client;
        if (!program.isEmpty())
            client.setProgram(program);
        signIn(client, m_env);
        // The checks of the start and of the login ended before the clerk log
        // opened; the line waited for it.
        EXPECT_TRUE(
            client.waitUntil([&] { return clerkLogText().contains(line); }, "the line in the clerk log"))
            << clerkLogText().toStdString();
        for (int login = 0; login < 2; ++login) {
            EXPECT_EQ(client.ask("switch"), "ok 0");
            EXPECT_EQ(client.ask(QString("login %1 %2").arg(m_account, m_password)), "ok 0");
            ASSERT_TRUE(client.waitForRecord("tray.updateMenu(state=3", client.records().size(), 5000))
                << client.error().toStdString();
        }
        EXPECT_EQ(client.ask("exit yes"), "ok 0");
        EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();

        const QString text = clerkLogText();
        EXPECT_EQ(text.count(line), 1) << text.toStdString();
        EXPECT_EQ(text.count("Check Update Return!"), 1) << text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(updateFolder));
        EXPECT_TRUE(m_service.events(0, "updater").isEmpty());
    }
};

TEST_F(EndToEndUpdate, UpdaterStartsWithItsOneArgumentAtStartAndAfterLogin)
{
    const QString url = m_service.description().value("urls").toObject().value("update").toString();
    vztest::HeadlessClient client;
    signIn(client, m_env);

    QStringList lines;
    const QJsonObject afterLogin = m_service.waitFor(
        [&](const QJsonObject& e) {
            if (e.value("service").toString() != "updater" || e.value("kind").toString() != "started")
                return false;
            const QJsonArray argv = e.value("argv").toArray();
            lines << (argv.isEmpty() ? QString() : argv.last().toString());
            return lines.size() == 2;
        },
        0, 60000);
    ASSERT_FALSE(afterLogin.isEmpty()) << m_service.error().toStdString();
    // Two processes report their start: on a busy machine the later one may
    // speak first.
    const QString q = "\"@\"";
    EXPECT_TRUE(lines.contains("download" + q + "非定制版" + q + "Update" + q + url + q + "1" + q))
        << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.contains("download" + q + "非定制版" + q + "Update" + q + url +
                               "?userid=" + QString::number(m_uid) + "&companyid=77" + q + "1" + q))
        << lines.join("\n").toStdString();
    EXPECT_EQ(client.ask("exit yes"), "ok 0");
    EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();
}

// A privately hosted service (edition 100): the updater's source is the host
// of the service the client signs in to, from server.xml (the check without
// one makes no check at all; see update_check.cpp).
TEST_F(EndToEndUpdate, PrivatelyHostedEditionUpdatesFromTheHostOfItsServer)
{
    {
        QFile file(m_service.programDir() + "/server.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // An address: nothing is looked up at the start.
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<zjserver><ServerEdition>100</ServerEdition><Server>127.0.0.1</Server></zjserver>\n");
    }
    vztest::HeadlessClient client;
    ASSERT_TRUE(client.start(m_env)) << client.error().toStdString();
    const QJsonObject started = m_service.waitFor(QJsonObject{{"service", "updater"}, {"kind", "started"}});
    ASSERT_FALSE(started.isEmpty()) << m_service.error().toStdString();
    const QJsonArray argv = started.value("argv").toArray();
    ASSERT_EQ(argv.size(), 1);
    EXPECT_EQ(argv.at(0).toString().split(QRegularExpression("[\"@]+"), Qt::SkipEmptyParts),
              (QStringList{"download", "定制版", "Update", "127.0.0.1", "100"}));
    EXPECT_EQ(client.ask("close-login"), "ok");
    EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();
}

// A program folder the clerk may not write (a system-wide installation, which
// its package manager updates): the check copies and starts nothing, and the
// clerk log says so once in the whole run, not at every login or hour.
TEST_F(EndToEndUpdate, ProgramFolderOfAnotherUserIsSaidOnceInTheClerkLogAndLeftAlone)
{
    const QByteArray program = QFile::encodeName(m_service.programDir());
    // As root no mode keeps us out: the folder is another user's instead. Root
    // takes no such folder from the environment, so the client runs from it,
    // as an installed one does (a hard link, else a copy).
    const bool root = ::geteuid() == 0;
    QString installed;
    if (root) {
        installed = m_service.programDir() + "/kwzkf_headless";
        const QByteArray from = QFile::encodeName(vztest::HeadlessClient::programPath());
        ASSERT_TRUE(::link(from.constData(), QFile::encodeName(installed).constData()) == 0 ||
                    QFile::copy(vztest::HeadlessClient::programPath(), installed));
    }
    ASSERT_EQ(root ? ::chown(program.constData(), 65534, 65534) : ::chmod(program.constData(), 0555), 0);
    const std::shared_ptr<void> restore(nullptr, [&](void*) {
        [[maybe_unused]] const int restored =
            root ? ::chown(program.constData(), 0, 0) : ::chmod(program.constData(), 0700);
        if (!installed.isEmpty())
            QFile::remove(installed);
    });
    expectSaidOnceAndLeftAlone(
        "-8 Check Update Return!ErrorMsg=The install folder is not writable by this user(" +
            m_service.programDir() + "/), updates come from whoever installed it!",
        installed);
}

// Run by root, the client would run the installer it downloads as root,
// whoever owns its folders: it makes no update of its own, and says so once.
TEST_F(EndToEndUpdate, ClientRunByRootIsSaidOnceInTheClerkLogAndMakesNoUpdate)
{
    m_env.insert("KWZKF_HEADLESS_UPDATE_USER", "root");
    expectSaidOnceAndLeftAlone(
        "-10 Check Update Return!ErrorMsg=The client runs as root and starts no update "
        "of its own, updates come from whoever installed it!");
}

#ifdef KWZKF_UPDATER_PROGRAM
// The real updater, and on the update site a slow stand-in installer
// (tests/service/installer_standin.py) that waits for the test's gate.
class EndToEndRealUpdate : public EndToEndUpdate
{
protected:
    static constexpr int kInstalled = 5;

    vztest::SimulatedService::Options options() override
    {
        vztest::SimulatedService::Options o;
        o.install = QStringList{QStringLiteral("KWZKFUpdater=" KWZKF_UPDATER_PROGRAM)};
        o.version = kInstalled;
        return o;
    }

    QString runFolder() const { return QFileInfo(m_service.programDir()).absolutePath(); }
    QString updaterLog() const
    {
        QFile log(runFolder() + "/KWZKFUpdate/KWZUpdateLog.txt");
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    bool publishStandInInstaller(int version)
    {
        QFile standIn(QStringLiteral(KWZKF_SOURCE_DIR "/tests/service/installer_standin.py"));
        if (!standIn.open(QIODevice::ReadOnly))
            return false;
        return m_service.ok(QJsonObject{{"cmd", "publish_update"},
                                        {"version", version},
                                        {"file_name", "setup.run"},
                                        {"data_b64", QString::fromLatin1(standIn.readAll().toBase64())}});
    }
    void login(vztest::HeadlessClient& client)
    {
        const int from = client.records().size();
        EXPECT_EQ(client.ask(QString("login %1 %2").arg(m_account, m_password)), "ok 0");
        ASSERT_TRUE(client.waitForRecord("tray.updateMenu(state=3", from, 5000))
            << client.error().toStdString();
    }
};

// The check of the start and those of the logins come seconds apart; while
// the updater waits for the installer it started, none starts a second
// update. Once the installer has ended, its package is gone and the next
// check runs the updater again.
TEST_F(EndToEndRealUpdate, ChecksWhileTheInstallerRunsStartNoSecondUpdate)
{
    ASSERT_TRUE(publishStandInInstaller(kInstalled + 1)) << m_service.error().toStdString();
    // A test that stops early lets the installer, and the updater waiting for it, end.
    const std::shared_ptr<void> openGate(
        nullptr, [&](void*) { QFile(runFolder() + "/installer.gate").open(QIODevice::WriteOnly); });
    vztest::HeadlessClient client;
    ASSERT_TRUE(client.start(m_env)) << client.error().toStdString();
    ASSERT_FALSE(m_service.waitFor(QJsonObject{{"service", "installer"}, {"kind", "started"}}).isEmpty())
        << m_service.error().toStdString() << "\nupdater log:\n"
        << updaterLog().toStdString();

    // Two logins while it runs: two more checks.
    login(client);
    EXPECT_EQ(client.ask("switch"), "ok 0");
    login(client);
    ASSERT_FALSE(HasFatalFailure());

    // The installer ends, and the updater with it.
    QFile gate(runFolder() + "/installer.gate");
    ASSERT_TRUE(gate.open(QIODevice::WriteOnly));
    gate.close();
    const QJsonObject ended = m_service.waitFor(QJsonObject{{"service", "installer"}, {"kind", "ended"}});
    ASSERT_FALSE(ended.isEmpty()) << m_service.error().toStdString();
    EXPECT_TRUE(ended.value("gate").toBool());
    ASSERT_TRUE(
        client.waitUntil([&] { return updaterLog().count("@@@@ End@@@@") >= 1; }, "the updater's end"))
        << updaterLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(runFolder() + "/KWZKFUpdate/setup.run"));

    // The next login's check runs the updater again: it finds the new
    // version installed and downloads nothing.
    EXPECT_EQ(client.ask("switch"), "ok 0");
    login(client);
    ASSERT_TRUE(
        client.waitUntil([&] { return updaterLog().count("@@@@ End@@@@") >= 2; }, "the second run's end"))
        << updaterLog().toStdString();
    const QString log = updaterLog();
    EXPECT_TRUE(log.contains(QString("RemoteVersion:%1,LocalVersion:%1").arg(kInstalled + 1)))
        << log.toStdString();
    EXPECT_EQ(log.count("@@@@ Start@@@@"), 2) << log.toStdString();
    EXPECT_EQ(log.count("Update:The installer ended!ExitCode:(0)"), 1) << log.toStdString();

    QStringList served;
    for (const QJsonValue& v : m_service.events(0, "update"))
        served << v.toObject().value("path").toString();
    EXPECT_EQ(served, (QStringList{"/kf/kwzupdate.xml", "/kf/setup.run", "/kf/kwzupdate.xml"}));
    EXPECT_EQ(m_service.events(0, "installer", "started").size(), 1);
    EXPECT_EQ(m_service.events(0, "installer", "ended").size(), 1);

    EXPECT_EQ(client.ask("exit yes"), "ok 0");
    EXPECT_EQ(client.waitForExit(), 0) << client.output().toStdString();
}
#endif

} // namespace
