// The client as `cmake --install` lays it down: installed into a folder of
// the test's own (from the build, nothing rebuilt), its server.xml template
// filled in with the simulated service's addresses as a company fills in its
// own, and started through <prefix>/bin/KWZKF on the test run's display. It
// finds its program folder, shows its login window, signs in from it, and its
// update check copies the installed updater beside the program folder and
// starts it, which fetches the offered update and runs its installer; a
// program folder of another user (a system-wide installation) is left to
// whoever installed it.
#include "vztest_windows.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "vztest_install.h"

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Named: the test programs are unity builds.
namespace xvfb_installed_client {

// The host every address of the installed server.xml names.
const QString kTemplateHost = QStringLiteral("kf.company.example");

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeText(const QString& path, const QString& text)
{
    // A new file: what the installation laid down is replaced, never written through.
    QFile::remove(path);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

// The elements directly under the root of an XML file, in order, with their
// texts; empty when the file cannot be read.
QList<QPair<QString, QString>> topElements(const QString& path, QString& root)
{
    QList<QPair<QString, QString>> elements;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return elements;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement())
        return elements;
    root = xml.name().toString();
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        elements.append({name, xml.readElementText(QXmlStreamReader::SkipChildElements)});
    }
    return xml.hasError() ? QList<QPair<QString, QString>>() : elements;
}

// Waits up to 60 s, testing every 100 ms.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000)
            return done();
        QThread::msleep(100);
    }
    return true;
}

class InstalledClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        m_display = vztest::testDisplay(why);
        if (m_display.isEmpty())
            GTEST_SKIP() << why.toStdString();
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "xdotool is not installed (bash scripts/setup)";
        ASSERT_TRUE(m_prefix.isValid());
        ASSERT_TRUE(m_service.start()) << m_service.error().toStdString();

        ASSERT_TRUE(m_lists.isValid());
        // As the README installs it: the program folder is <prefix>/lib/kwzkf/KWZKF.
        const QString failed = vztest::installBuild(m_prefix.path(), manifest());
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        m_program = m_prefix.path() + "/lib/kwzkf/KWZKF";
        ASSERT_TRUE(QFileInfo(m_program + "/KWZKF").isExecutable())
            << vztest::entriesUnder(m_prefix.path()).join('\n').toStdString();
        m_updateFolder = m_prefix.path() + "/lib/kwzkf/KWZKFUpdate";
    }

    QString manifest() const { return m_lists.filePath("install_manifest.txt"); }

    // Removed as the README removes it, the installation leaves nothing of
    // its own under the prefix, the update folder the client made included.
    void expectUninstalledWhole()
    {
        // An updater the client started may still be ending in the update folder.
        EXPECT_TRUE(waitFor([&] { return !updaterRunning(); }));
        const QString failed = vztest::uninstallBuild(manifest());
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        QStringList left = vztest::entriesUnder(m_prefix.path());
        // The test's own files: the client's output and the installer's mark.
        left = left.filter(QRegularExpression("^(?!client[0-9]+\\.txt$|installer-ran$)"));
        EXPECT_EQ(left, (QStringList{"bin", "lib", "share"}));
    }

    // A process whose program lies in the update folder.
    bool updaterRunning() const
    {
        for (const QString& pid : QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs)) {
            if (QFileInfo("/proc/" + pid + "/exe").symLinkTarget().startsWith(m_updateFolder + "/"))
                return true;
        }
        return false;
    }

    // The running client as ps -C and pgrep -x find it by its name: KWZKF,
    // also after it started itself again on the huge-page allocator.
    void expectFoundByName()
    {
        const QString pid = QString::number(m_client.processId());
        for (const QStringList& command :
             {QStringList{"pgrep", "-x", "KWZKF"}, QStringList{"ps", "-C", "KWZKF", "-o", "pid="}}) {
            SCOPED_TRACE(command.join(' ').toStdString());
            QProcess search;
            search.start(command.first(), command.mid(1));
            if (!search.waitForStarted(60000)) {
                ADD_FAILURE() << command.first().toStdString() << " did not start";
                continue;
            }
            ASSERT_TRUE(search.waitForFinished(60000));
            const QStringList found = QString::fromUtf8(search.readAllStandardOutput())
                                          .split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
            EXPECT_TRUE(found.contains(pid))
                << found.join(' ').toStdString()
                << "; the client's name: " << readText("/proc/" + pid + "/comm").toStdString();
        }
    }

    void TearDown() override
    {
        if (m_client.state() != QProcess::NotRunning) {
            m_client.kill();
            m_client.waitForFinished(60000);
        }
    }

    // The installed template, every address filled in with the service's
    // value of the same element, as a company fills in its own.
    void fillServerXml()
    {
        QString root;
        const auto service = topElements(m_service.programDir() + "/server.xml", root);
        ASSERT_EQ(root, "zjserver");
        QMap<QString, QString> values;
        for (const auto& element : service)
            values.insert(element.first, element.second);

        const QString path = m_program + "/server.xml";
        const auto installed = topElements(path, root);
        ASSERT_EQ(root, "zjserver") << readText(path).toStdString();
        ASSERT_FALSE(installed.isEmpty());
        QString filled = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zjserver>\n";
        for (const auto& element : installed) {
            SCOPED_TRACE(element.first.toStdString());
            const bool address = element.first != "ServerEdition" && !element.first.endsWith("Port");
            // A template: every address names the one host to replace.
            EXPECT_EQ(element.second.contains(kTemplateHost), address) << element.second.toStdString();
            // Each element is one the client reads; none is left unfilled.
            ASSERT_TRUE(values.contains(element.first));
            filled += "  <" + element.first + ">" + values.value(element.first).toHtmlEscaped() + "</" +
                      element.first + ">\n";
        }
        filled += "</zjserver>\n";
        ASSERT_TRUE(writeText(path, filled));
    }

    // The installed config.xml, with the service's test CA trusted for the
    // updates (as an installation names its own CA) and the version.
    int trustTheServiceForUpdates()
    {
        const QString path = m_program + "/config.xml";
        QString root;
        const auto elements = topElements(path, root);
        EXPECT_EQ(root, "vzkt");
        int version = 0;
        for (const auto& element : elements) {
            if (element.first == "version")
                version = element.second.toInt();
        }
        EXPECT_GT(version, 0) << readText(path).toStdString();
        const QString caFile = m_service.description().value("ca_file").toString();
        const QString trust = caFile.isEmpty()
                                  ? QString("<UpdateAllowHttp>1</UpdateAllowHttp>")
                                  : "<UpdateCAFile>" + caFile.toHtmlEscaped() + "</UpdateCAFile>";
        QString text = readText(path);
        text.replace("</vzkt>", "  " + trust + "\n</vzkt>");
        EXPECT_TRUE(writeText(path, text));
        return version;
    }

    // Starts <prefix>/bin/KWZKF as the clerk of client "a" starts it: no
    // program folder named, the client finds its own.
    void startClient(const QStringList& arguments)
    {
        QProcessEnvironment env = vztest::onDisplay(m_service.clientEnvironment("a"), m_display);
        env.remove("KWZKF_PROGRAM_DIR");
        // The program a clerk runs carries no leak suppressions (the test
        // programs do): what WebKit and D-Bus keep to the end is not ours.
        if (env.contains("ASAN_OPTIONS"))
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        m_client.setProcessEnvironment(env);
        m_output = m_prefix.filePath(QString("client%1.txt").arg(++m_starts));
        m_client.setProcessChannelMode(QProcess::MergedChannels);
        m_client.setStandardOutputFile(m_output);
        m_client.start(m_prefix.path() + "/bin/KWZKF", arguments);
        ASSERT_TRUE(m_client.waitForStarted(60000)) << m_client.errorString().toStdString();
    }

    // Ends the client as the desktop's log-out does.
    void endClient()
    {
        m_client.terminate();
        EXPECT_TRUE(m_client.waitForFinished(60000)) << output().toStdString();
        EXPECT_EQ(m_client.exitStatus(), QProcess::NormalExit) << output().toStdString();
    }

    QString output() const { return readText(m_output); }

    // The client's windows shown on the display.
    QStringList shownWindows()
    {
        QProcess search;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        search.setProcessEnvironment(env);
        search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(m_client.processId())});
        if (!search.waitForFinished(60000))
            return QStringList();
        return QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    QString m_display;
    QTemporaryDir m_prefix;
    QTemporaryDir m_lists;
    vztest::SimulatedService m_service;
    QString m_program;
    QString m_updateFolder;
    QProcess m_client;
    QString m_output;
    int m_starts = 0;
};

TEST_F(InstalledClient, StartsWithItsLoginWindowSignsInAndUpdatesThroughItsUpdater)
{
    fillServerXml();
    const int installed = trustTheServiceForUpdates();
    ASSERT_FALSE(HasFatalFailure());
    // An update is offered: a newer version whose installer leaves a mark.
    const QString mark = m_prefix.filePath("installer-ran");
    const QByteArray installer =
        ("#!/bin/sh\nprintf '%s\\n' \"$0\" > '" + mark + ".tmp'\nmv '" + mark + ".tmp' '" + mark + "'\n")
            .toUtf8();
    ASSERT_TRUE(m_service.ok(QJsonObject{{"cmd", "publish_update"},
                                         {"version", installed + 1},
                                         {"file_name", "setup.run"},
                                         {"data_b64", QString::fromLatin1(installer.toBase64())}}))
        << m_service.error().toStdString();

    // Started as installed, the client shows its login window and waits there.
    startClient({});
    ASSERT_TRUE(
        waitFor([&] { return !shownWindows().isEmpty() || m_client.state() == QProcess::NotRunning; }));
    ASSERT_EQ(m_client.state(), QProcess::Running) << output().toStdString();
    EXPECT_FALSE(output().contains("load fail")) << output().toStdString();
    expectFoundByName();

    // Its update check started the installed updater from the update folder
    // beside the program folder, with the five fields of its command line;
    // the updater fetched the offer and ran the installer it downloaded.
    const QString url = m_service.description().value("urls").toObject().value("update").toString();
    ASSERT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "update"}, {"kind", "get"}, {"path", "/kf/kwzupdate.xml"}})
            .isEmpty())
        << m_service.error().toStdString() << "\nupdater log:\n"
        << readText(m_updateFolder + "/KWZUpdateLog.txt").toStdString();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(mark); }))
        << "the installer did not run; updater log:\n"
        << readText(m_updateFolder + "/KWZUpdateLog.txt").toStdString();
    EXPECT_EQ(readText(mark).trimmed(), m_updateFolder + "/setup.run");
    const QString log = readText(m_updateFolder + "/KWZUpdateLog.txt");
    const QRegularExpressionMatch command = QRegularExpression("Cmd:([^\\n]*)\\n").match(log);
    ASSERT_TRUE(command.hasMatch()) << log.toStdString();
    EXPECT_EQ(command.captured(1).split(QRegularExpression("[\"@]+"), Qt::SkipEmptyParts),
              (QStringList{"download", "非定制版", "Update", url, "1"}))
        << log.toStdString();
    EXPECT_FALSE(log.contains("less than 5")) << log.toStdString();
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(m_updateFolder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(QFileInfo(m_updateFolder + "/KWZKFUpdater").isExecutable());
    endClient();

    // With the demo account on its command line it signs in from that window
    // against the service the filled server.xml names.
    const int since = m_service.mark();
    startClient(
        {m_service.account().value("name").toString(), m_service.account().value("password").toString()});
    ASSERT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "message_server"}, {"kind", "sign_in"}}, since).isEmpty())
        << m_service.error().toStdString() << "\n"
        << output().toStdString();
    endClient();
    expectUninstalledWhole();
}

// A system-wide installation: the program folder belongs to another user (the
// package manager's), which brings the updates. The client signs in as ever,
// copies and starts nothing, and its clerk log says so.
TEST_F(InstalledClient, ASystemWideInstallationLeavesItsUpdatesToItsInstaller)
{
    fillServerXml();
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray program = QFile::encodeName(m_program);
    // As root no mode keeps us out: the folder is another user's instead.
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(root ? ::chown(program.constData(), 65534, 65534) : ::chmod(program.constData(), 0555), 0);
    const std::shared_ptr<void> restore(nullptr, [&](void*) {
        [[maybe_unused]] const int restored =
            root ? ::chown(program.constData(), 0, 0) : ::chmod(program.constData(), 0755);
    });

    const QString account = m_service.account().value("name").toString();
    startClient({account, m_service.account().value("password").toString()});
    ASSERT_FALSE(m_service.waitFor(QJsonObject{{"service", "message_server"}, {"kind", "sign_in"}}).isEmpty())
        << m_service.error().toStdString() << "\n"
        << output().toStdString();
    const QString log =
        m_service.clientEnvironment("a").value("HOME") + "/Documents/ZJKF/" + account + "/ZJClerkLog.log";
    const QString line = "-8 Check Update Return!ErrorMsg=The install folder is not writable by this user(" +
                         m_program + "/), updates come from whoever installed it!";
    EXPECT_TRUE(waitFor([&] { return readText(log).contains(line); })) << readText(log).toStdString();
    endClient();
    EXPECT_FALSE(QFileInfo::exists(m_updateFolder));
    EXPECT_TRUE(m_service.events(0, "update").isEmpty());
}

} // namespace xvfb_installed_client

namespace xvfb_installed_client {

// The template left as installed: the client tries no sign-in against its
// placeholder host (which would end on the network help page) and says that
// server.xml is to be filled in.
TEST_F(InstalledClient, AnUnfilledServerXmlIsSaidInsteadOfTryingTheTemplatesHost)
{
    ASSERT_TRUE(readText(m_program + "/server.xml").contains(kTemplateHost));
    startClient(
        {m_service.account().value("name").toString(), m_service.account().value("password").toString()});
    const QString line = "login: " + m_program + "/server.xml is the installed template";
    ASSERT_TRUE(waitFor([&] { return output().contains(line) || m_client.state() == QProcess::NotRunning; }))
        << output().toStdString();
    ASSERT_EQ(m_client.state(), QProcess::Running) << output().toStdString();
    EXPECT_TRUE(output().contains(line)) << output().toStdString();
    // Its login window stays shown with the form.
    EXPECT_TRUE(waitFor([&] { return !shownWindows().isEmpty(); }));
    endClient();
    EXPECT_TRUE(m_service.events(0, "user_centre").isEmpty());
}

} // namespace xvfb_installed_client
