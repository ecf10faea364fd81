// The client as `cmake --install` lays it down: installed into a folder of
// the test's own (from the build, nothing rebuilt), its server.xml template
// filled in with the simulated service's addresses as a company fills in its
// own, the update site's CA named in config.xml, installed again over that
// (what the company set stays), and started through <prefix>/bin/KWZKF on
// the test run's display. It
// finds its program folder, shows its login window, signs in from it, and its
// update check copies the installed updater beside the program folder and
// starts it, which fetches the offered update and runs its installer, one
// update at a time; a program folder of another user (a system-wide
// installation) is left to whoever installed it, and a client run by root
// makes no update at all. A test run as root runs the clerk's client as
// another user (kClerkUid).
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

#include <csignal>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Named: the test programs are unity builds.
namespace xvfb_installed_client {

// The host every address of the installed server.xml names.
const QString kTemplateHost = QStringLiteral("kf.company.example");
// Whom a test run as root runs the clerk's client as.
constexpr uid_t kClerkUid = 65534;

bool runAsRoot()
{
    return ::geteuid() == 0;
}

// Gives the folder and all it holds to the user.
bool chownTree(const QString& folder, uid_t uid)
{
    bool ok = ::lchown(QFile::encodeName(folder).constData(), uid, uid) == 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), uid, uid) == 0 && ok;
    return ok;
}

// Lets others pass through every folder above path (and read path itself
// when it is a file): the test's temporary folders are closed to them.
bool openWayTo(const QString& path)
{
    struct stat st;
    QString at = QFileInfo(path).absoluteFilePath();
    if (::stat(QFile::encodeName(at).constData(), &st) != 0)
        return false;
    if (S_ISREG(st.st_mode) && ::chmod(QFile::encodeName(at).constData(), (st.st_mode & 07777) | 0004) != 0)
        return false;
    for (at = QFileInfo(at).absolutePath(); at != "/"; at = QFileInfo(at).absolutePath()) {
        if (::stat(QFile::encodeName(at).constData(), &st) != 0)
            return false;
        if ((st.st_mode & 0001) == 0 &&
            ::chmod(QFile::encodeName(at).constData(), (st.st_mode & 07777) | 0001) != 0)
            return false;
    }
    return true;
}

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
    // its own under the prefix, the update folder the client made included,
    // nor the prefix's folders it created (the test's prefix starts empty).
    void expectUninstalledWhole()
    {
        // An updater the client started may still be ending in the update folder.
        EXPECT_TRUE(waitFor([&] { return !updaterRunning(); }));
        const QString failed = vztest::uninstallBuild(manifest());
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        QStringList left = vztest::entriesUnder(m_prefix.path());
        // The test's own files: the client's output, the installer's mark and its gate.
        left = left.filter(QRegularExpression("^(?!client[0-9]+\\.txt$|installer-(ran|gate)$)"));
        EXPECT_EQ(left, QStringList());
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

    // The client installed again over an installation of the version before
    // (as an update comes): what the administrator set in config.xml and the
    // filled server.xml stay, config.xml with the version installed now.
    void installAgainOverTheVersionBefore(int version)
    {
        const QString path = m_program + "/config.xml";
        const QString now = "<version>" + QString::number(version) + "</version>";
        const QString before = "<version>" + QString::number(version - 1) + "</version>";
        const QString settings = readText(path);
        ASSERT_EQ(settings.count(now), 1) << settings.toStdString();
        ASSERT_TRUE(writeText(path, QString(settings).replace(now, before)));
        const QString server = readText(m_program + "/server.xml");
        const QString failed = vztest::installBuild(m_prefix.path(), manifest());
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        EXPECT_EQ(readText(path).toStdString(), settings.toStdString());
        EXPECT_EQ(readText(m_program + "/server.xml").toStdString(), server.toStdString());
    }

    // A test run as root runs the client as the clerk kClerkUid: client
    // "a"'s folders become the clerk's, and the test's folders let the clerk
    // reach them and the service's CA. owningInstallation: the installation
    // becomes the clerk's too (a clerk's own), else it stays the test's.
    void becomeClerk(bool owningInstallation)
    {
        if (!runAsRoot())
            return;
        m_asClerk = true;
        const QString home = m_service.clientEnvironment("a").value("HOME");
        const QString client = QFileInfo(home).absolutePath();
        ASSERT_TRUE(chownTree(client, kClerkUid)) << client.toStdString();
        ASSERT_TRUE(openWayTo(client));
        const QString caFile = m_service.description().value("ca_file").toString();
        if (!caFile.isEmpty()) {
            ASSERT_TRUE(openWayTo(caFile)) << caFile.toStdString();
        }
        if (owningInstallation) {
            ASSERT_TRUE(chownTree(m_prefix.path(), kClerkUid));
        } else {
            ASSERT_EQ(::chmod(QFile::encodeName(m_prefix.path()).constData(), 0755), 0);
        }
        ASSERT_TRUE(openWayTo(m_prefix.path()));
    }

    // Starts <prefix>/bin/KWZKF as the clerk of client "a" starts it: no
    // program folder named (or `named` in the environment), the client finds
    // its own.
    void startClient(const QStringList& arguments, const QString& named = QString())
    {
        QProcessEnvironment env = vztest::onDisplay(m_service.clientEnvironment("a"), m_display);
        env.remove("KWZKF_PROGRAM_DIR");
        if (!named.isEmpty())
            env.insert("KWZKF_PROGRAM_DIR", named);
        // The program a clerk runs carries no leak suppressions (the test
        // programs do): what WebKit and D-Bus keep to the end is not ours.
        if (env.contains("ASAN_OPTIONS"))
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        m_client.setProcessEnvironment(env);
        m_output = m_prefix.filePath(QString("client%1.txt").arg(++m_starts));
        m_client.setProcessChannelMode(QProcess::MergedChannels);
        m_client.setStandardOutputFile(m_output);
        const QString program = m_prefix.path() + "/bin/KWZKF";
        if (m_asClerk) {
            const QString id = QString::number(kClerkUid);
            m_client.start("setpriv",
                           QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", program} +
                               arguments);
        } else {
            m_client.start(program, arguments);
        }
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

    // Signs in with the demo account; the line is the only update line of
    // the clerk log, and nothing was copied, started or fetched.
    void expectSaidOnceInTheClerkLog(const QString& line)
    {
        const QString account = m_service.account().value("name").toString();
        startClient({account, m_service.account().value("password").toString()});
        ASSERT_FALSE(
            m_service.waitFor(QJsonObject{{"service", "message_server"}, {"kind", "sign_in"}}).isEmpty())
            << m_service.error().toStdString() << "\n"
            << output().toStdString();
        const QString log =
            m_service.clientEnvironment("a").value("HOME") + "/Documents/ZJKF/" + account + "/ZJClerkLog.log";
        EXPECT_TRUE(waitFor([&] { return readText(log).contains(line); })) << readText(log).toStdString();
        endClient();
        EXPECT_EQ(readText(log).count("Check Update Return!"), 1) << readText(log).toStdString();
        EXPECT_FALSE(QFileInfo::exists(m_updateFolder));
        EXPECT_TRUE(m_service.events(0, "update").isEmpty());
    }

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
    bool m_asClerk = false;
};

TEST_F(InstalledClient, StartsWithItsLoginWindowSignsInAndUpdatesThroughItsUpdater)
{
    fillServerXml();
    const int installed = trustTheServiceForUpdates();
    // The update below reaches its site through the CA named before this.
    installAgainOverTheVersionBefore(installed);
    becomeClerk(true);
    ASSERT_FALSE(HasFatalFailure());
    // An update is offered: a newer version whose installer notes its start,
    // waits for the test's gate (2 minutes at most) and notes its end.
    const QString record = m_prefix.filePath("installer-ran");
    const QString gate = m_prefix.filePath("installer-gate");
    const QByteArray installer = ("#!/bin/sh\n"
                                  "printf 'start %s\\n' \"$0\" >> '" +
                                  record +
                                  "'\n"
                                  "i=0; while [ ! -e '" +
                                  gate +
                                  "' ] && [ $i -lt 2400 ]; do sleep 0.05; i=$((i+1)); done\n"
                                  "echo end >> '" +
                                  record + "'\n")
                                     .toUtf8();
    ASSERT_TRUE(m_service.ok(QJsonObject{{"cmd", "publish_update"},
                                         {"version", installed + 1},
                                         {"file_name", "setup.run"},
                                         {"data_b64", QString::fromLatin1(installer.toBase64())}}))
        << m_service.error().toStdString();
    const auto updaterLog = [&] { return readText(m_updateFolder + "/KWZUpdateLog.txt"); };
    // A test that stops early lets the installer, and the updater waiting for it, end.
    const std::shared_ptr<void> openGate(nullptr, [&](void*) { QFile(gate).open(QIODevice::WriteOnly); });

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
        << updaterLog().toStdString();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(record); })) << "the installer did not run; updater log:\n"
                                                                << updaterLog().toStdString();
    EXPECT_EQ(readText(record), "start " + m_updateFolder + "/setup.run\n");
    const QString log = updaterLog();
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
    // against the service the filled server.xml names. Its checks at the
    // start and after the login come while the installer still runs: they
    // start no second update.
    const int since = m_service.mark();
    startClient(
        {m_service.account().value("name").toString(), m_service.account().value("password").toString()});
    ASSERT_FALSE(
        m_service.waitFor(QJsonObject{{"service", "message_server"}, {"kind", "sign_in"}}, since).isEmpty())
        << m_service.error().toStdString() << "\n"
        << output().toStdString();

    // The installer ends; the updater, which waited for it, removes the package.
    QFile(gate).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitFor([&] { return updaterLog().contains("@@@@ End@@@@"); })) << updaterLog().toStdString();
    EXPECT_EQ(readText(record), "start " + m_updateFolder + "/setup.run\nend\n");
    EXPECT_EQ(updaterLog().count("@@@@ Start@@@@"), 1) << updaterLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_updateFolder + "/setup.run"));
    QStringList served;
    for (const QJsonValue& v : m_service.events(0, "update"))
        served << v.toObject().value("path").toString();
    EXPECT_EQ(served, (QStringList{"/kf/kwzupdate.xml", "/kf/setup.run"}));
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
    // Run as root, the test keeps the installation and the clerk is another
    // user; else the clerk may not write the program folder.
    becomeClerk(false);
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray program = QFile::encodeName(m_program);
    if (!runAsRoot()) {
        ASSERT_EQ(::chmod(program.constData(), 0555), 0);
    }
    const std::shared_ptr<void> restore(nullptr, [&](void*) {
        [[maybe_unused]] const int restored = runAsRoot() ? 0 : ::chmod(program.constData(), 0755);
    });
    expectSaidOnceInTheClerkLog(
        "-8 Check Update Return!ErrorMsg=The install folder is not writable by this user(" + m_program +
        "/), updates come from whoever installed it!");
}

// Root runs the client of a system-wide installation (root's own): the
// program-folder rule holds, but the installer would run as root. The client
// makes no update of its own and says so.
TEST_F(InstalledClient, AClientRunByRootMakesNoUpdate)
{
    if (!runAsRoot())
        GTEST_SKIP() << "only root can run the client as root";
    fillServerXml();
    ASSERT_FALSE(HasFatalFailure());
    expectSaidOnceInTheClerkLog(
        "-10 Check Update Return!ErrorMsg=The client runs as root and starts no update "
        "of its own, updates come from whoever installed it!");
}

} // namespace xvfb_installed_client

namespace xvfb_installed_client {

// The template left as installed: the client tries no sign-in against its
// placeholder host (which would end on the network help page) and says that
// server.xml is to be filled in; nor does its update check start the updater
// on the placeholder's address, in a clerk's own installation either.
TEST_F(InstalledClient, AnUnfilledServerXmlIsSaidInsteadOfTryingTheTemplatesHost)
{
    ASSERT_TRUE(readText(m_program + "/server.xml").contains(kTemplateHost));
    becomeClerk(true);
    ASSERT_FALSE(HasFatalFailure());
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
    EXPECT_FALSE(QFileInfo::exists(m_updateFolder)) << "the update check ran";
}

} // namespace xvfb_installed_client

namespace xvfb_installed_client {

// A folder named in the environment (a clerk's, as root's su or sudo -E
// hands it on) holding a filled server.xml and a crash-report program: the
// installed client, run by root or by the clerk, reads its own program
// folder's server.xml and, on a crash, starts its own folder's report program.
TEST_F(InstalledClient, KeepsItsOwnProgramFolderWhateverTheEnvironmentNames)
{
    const bool asRoot = runAsRoot();
    becomeClerk(true);
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryDir clerks;
    ASSERT_TRUE(clerks.isValid());
    const QString named = clerks.filePath("KWZKF");
    ASSERT_TRUE(QDir().mkpath(named));
    for (const char* file : {"server.xml", "config.xml"}) {
        ASSERT_TRUE(QFile::copy(m_service.programDir() + "/" + file, named + "/" + file));
    }
    // Each report program notes which one ran.
    const QString ran = m_prefix.filePath("report-ran");
    const auto reportProgram = [&](const QString& folder) {
        return writeText(folder + "/KWZKFBugReport", "#!/bin/sh\necho \"$0\" >> '" + ran + "'\n") &&
               QFile::setPermissions(folder + "/KWZKFBugReport", QFile::ReadOwner | QFile::WriteOwner |
                                                                     QFile::ExeOwner | QFile::ReadOther |
                                                                     QFile::ExeOther);
    };
    ASSERT_TRUE(reportProgram(named));
    ASSERT_TRUE(reportProgram(m_program));
    // The named folder is the clerk's; a test not run as root is the clerk.
    if (asRoot) {
        ASSERT_TRUE(chownTree(clerks.path(), kClerkUid));
        ASSERT_TRUE(chownTree(m_program + "/KWZKFBugReport", 0));
        ASSERT_TRUE(openWayTo(named + "/server.xml"));
    }
    // Root's run goes as root (its installation, else the clerk's).
    for (bool root : asRoot ? QList<bool>{false, true} : QList<bool>{false}) {
        SCOPED_TRACE(root ? "run by root" : "run by the clerk");
        m_asClerk = !root && asRoot;
        QFile::remove(ran);
        startClient(
            {m_service.account().value("name").toString(), m_service.account().value("password").toString()},
            named);
        const QString line = "login: " + m_program + "/server.xml is the installed template";
        ASSERT_TRUE(waitFor([&] {
            return output().contains(line) || m_client.state() == QProcess::NotRunning;
        })) << output().toStdString();
        ASSERT_EQ(m_client.state(), QProcess::Running) << output().toStdString();
        EXPECT_TRUE(output().contains(line)) << output().toStdString();
        EXPECT_TRUE(m_service.events(0, "user_centre").isEmpty());

        ASSERT_EQ(::kill(static_cast<pid_t>(m_client.processId()), SIGSEGV), 0);
        EXPECT_TRUE(m_client.waitForFinished(60000));
        EXPECT_TRUE(waitFor([&] { return QFile::exists(ran); }));
        EXPECT_EQ(readText(ran), m_program + "/KWZKFBugReport\n") << output().toStdString();
    }
}

} // namespace xvfb_installed_client
