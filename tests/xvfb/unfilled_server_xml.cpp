// The real login window of a client whose server.xml is still the template
// an installation lays down: the clerk presses 登录, or starts the client with
// an account and password, and the window's own error line says, in the
// clerk's language and whole, that server.xml is to be filled in. Nothing is
// asked of the template's placeholder host: no sign-in, no update check.
// Pictures of the windows go to KWZKF_BINARY_DIR/xvfb-pictures/.
#include "chat_client_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

// Named: the test programs are unity builds.
namespace xvfb_unfilled_server_xml {

class UnfilledServerXmlOnTheLoginWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        m_display = vztest::testDisplay(why);
        if (m_display.isEmpty())
            GTEST_SKIP() << why.toStdString();
        vztest::SimulatedService::Options options;
        options.link << vztest::installedArtwork();
        ASSERT_TRUE(m_service.start(options)) << m_service.error().toStdString();
        const QString server = m_service.programDir() + "/server.xml";
        ASSERT_TRUE(QFile::remove(server));
        ASSERT_TRUE(QFile::copy(KWZKF_SOURCE_DIR "/cmake/program_folder/server.xml", server));
        m_updateFolder = QFileInfo(m_service.programDir()).absolutePath() + "/KWZKFUpdate";
    }

    void TearDown() override
    {
        if (m_client)
            vztest::keepFailurePicture(*m_client);
    }

    // The client on a desktop of the locale, at its login window.
    void start(const char* locale, const QStringList& arguments)
    {
        QProcessEnvironment env = vztest::onDisplay(m_service.clientEnvironment("a"), m_display);
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANGUAGE"})
            env.remove(name);
        env.insert("LANG", QString::fromLatin1(locale) + ".UTF-8");
        // The tests may run as root, as which the client makes no update
        // check at all: it counts as an ordinary user's, whose check would run.
        env.insert("KWZKF_HEADLESS_UPDATE_USER", "user");
        // A client of its own each time: its remembered accounts stay in the
        // clerk's folder.
        m_client = std::make_unique<vztest::HeadlessClient>();
        m_client->setProgram(vztest::HeadlessClient::programPath("kwzkf_e2e"));
        ASSERT_TRUE(m_client->start(env, arguments)) << m_client->error().toStdString();
    }

    // The text the login window's error line draws once it draws one; the
    // virtual clock moves on meanwhile (the automatic login's 1.5 s).
    QString errorLine()
    {
        QString text;
        QElapsedTimer real;
        real.start();
        while (m_client->isRunning() && real.elapsed() < 60000) {
            const QString answer = m_client->ask("ui-state loginErrorLine");
            if (answer.startsWith("ok "))
                text = QJsonDocument::fromJson(answer.mid(3).toUtf8()).object().value("text").toString();
            if (!text.isEmpty())
                return text;
            m_client->ask("advance 100 100");
        }
        ADD_FAILURE() << "the login window's error line stayed empty\n" << m_client->output().toStdString();
        return text;
    }

    void picture(const QString& name)
    {
        const QString folder = QString(KWZKF_BINARY_DIR) + "/xvfb-pictures";
        QDir().mkpath(folder);
        const QString path = folder + "/" + name + ".png";
        EXPECT_EQ(m_client->ask("screenshot " + QUrl::toPercentEncoding(path)), "ok") << path.toStdString();
    }

    QString m_display;
    QString m_updateFolder;
    vztest::SimulatedService m_service;
    std::unique_ptr<vztest::HeadlessClient> m_client;
};

// The line without the breaks and blanks the error line lays it out with.
QString words(QString text)
{
    return text.remove(QLatin1Char('\n')).remove(QLatin1Char(' '));
}

TEST_F(UnfilledServerXmlOnTheLoginWindow, TheLoginWindowSaysItInTheClerksLanguage)
{
    const QString account = m_service.account().value("name").toString();
    const QString password = m_service.account().value("password").toString();
    const struct
    {
        const char* locale;
        bool commandLine;
        QString line;
    } cases[] = {
        {"zh_CN", false, QStringLiteral("server.xml 尚未填写（仍是 kf.company.example），请联系管理员。")},
        {"zh_TW", false, QStringLiteral("server.xml 尚未填寫（仍是 kf.company.example），請聯絡管理員。")},
        {"zh_CN", true, QStringLiteral("server.xml 尚未填写（仍是 kf.company.example），请联系管理员。")},
        {"zh_TW", true, QStringLiteral("server.xml 尚未填寫（仍是 kf.company.example），請聯絡管理員。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + (c.commandLine ? ", command line" : ", login button"));
        const int since = m_service.mark();
        start(c.locale, c.commandLine ? QStringList{account, password} : QStringList());
        if (HasFatalFailure())
            return;
        if (!c.commandLine) {
            ASSERT_TRUE(vztest::act(*m_client, "ui-type loginAccount " + account, "the account box"));
            ASSERT_TRUE(vztest::act(*m_client, "ui-type loginPassword " + password, "the password box"));
            ASSERT_TRUE(vztest::act(*m_client, "ui-click loginButton", "the login button"));
        }
        const QString drawn = errorLine();
        EXPECT_EQ(words(drawn).toStdString(), words(c.line).toStdString()) << drawn.toStdString();
        picture(QString("unfilled_server_xml_%1%2").arg(c.locale, c.commandLine ? "_command_line" : ""));
        EXPECT_EQ(m_client->status("state"), 0);
        EXPECT_TRUE(m_client->output().contains("server.xml is the installed template"))
            << m_client->output().toStdString();

        // Ended as the desktop's log-out ends it.
        m_client->stop();
        EXPECT_TRUE(m_service.events(since).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(m_updateFolder)) << "an update check ran";
    }
}

} // namespace xvfb_unfilled_server_xml
