// The client's update check: the decisions taken from the description and
// package found in the update folder, the copies made there, the update folder
// that must be private to the user, the updater's exact command line (through a
// recording stand-in program), the hourly timer and the client information.
#include "VZCheckUpdateTimer.h"
#include "VZClientInfo.h"
#include "VZMD5.h"
#include "VZMessageWindow.h"
#include "VZNamedLock.h"
#include "VZUpdateCheck.h"
#include "vztest_pump.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kUrl = "https://update.example/kf/kwzupdate.xml";
const std::string kSep = "\"@\"";
const std::string kPackage = "#!/bin/sh\n# the installer\n";

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& content, mode_t mode = 0644)
{
    QDir().mkpath(QString::fromStdString(path.substr(0, path.rfind('/'))));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    ::chmod(path.c_str(), mode);
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string configXml(int version)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vzkt>\n  <AppName>KWZKF</AppName>\n  <version>" +
           std::to_string(version) + "</version>\n</vzkt>\n";
}

std::string descriptionXml(const std::string& version, const std::string& attributes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vzkt><version" + attributes + ">" + version +
           "</version></vzkt>\n";
}

std::string offer(int version, const std::string& name = "setup.run",
                  const std::string& md5 = CVZMD5::hex(kPackage))
{
    return descriptionXml(std::to_string(version), " FileName=\"" + name + "\" MD5Sum=\"" + md5 +
                                                       "\" WebDir=\"https://update.example/kf/\"");
}

struct SStart
{
    std::string program;
    std::vector<std::string> arguments;
    std::string folder;
};

class UpdateCheck : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The updater's lock lives in a folder of this test run only.
        static QTemporaryDir runtime;
        ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    }

    void SetUp() override
    {
        parent = root.path().toStdString() + "/";
        install = parent + "KWZKF/";
        work = parent + "KWZKFUpdate/";
        writeFile(install + "KWZKFUpdater", "#!/bin/sh\n# the updater\n", 0755);
        writeFile(install + "config.xml", configXml(5));
        check.setProgramFolder(install);
        check.setServerEdition(1);
        check.setUpdateUrl(kUrl);
        // The tests may run as root, as which no update is made.
        check.setRunsAsRoot(false);
        check.setStarter([this](const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& folder) {
            started.push_back({program, arguments, folder});
        });
    }

    // Runs one check to its end; the message stays "(unchanged)" when the
    // check gives none.
    int run()
    {
        message = "(unchanged)";
        std::optional<int> result;
        check.checkUpdate([&](int r, const std::string& text) {
            EXPECT_FALSE(result.has_value()) << "one end per check";
            result = r;
            if (!text.empty())
                message = text;
        });
        EXPECT_TRUE(vztest::pumpUntil([&] { return result.has_value(); })) << "the check did not end";
        return result.value_or(-999);
    }

    // The mode the updater was started with, or "" when it was not started.
    std::string startedMode() const
    {
        if (started.empty())
            return std::string();
        EXPECT_EQ(started.size(), 1u);
        const std::string& line = started.back().arguments.at(0);
        return line.substr(0, line.find('"'));
    }

    QTemporaryDir root;
    std::string parent, install, work;
    CVZClientInfo info;
    CVZUpdateCheck check{info};
    std::vector<SStart> started;
    std::string message;
};

TEST_F(UpdateCheck, DecidesFromTheDescriptionAndThePackageFound)
{
    std::string deep = "<vzkt>";
    for (int i = 0; i < 40000; ++i)
        deep += "<a>";
    const struct
    {
        const char* what;
        std::optional<std::string> description;
        std::optional<std::string> package; // as work + "setup.run"
        std::optional<int> inUpdateFolder;  // version in KWZKF_Update/config.xml
        int result;
        const char* mode;
        bool descriptionLeft;
        bool packageLeft;
    } cases[] = {
        {"no description", std::nullopt, kPackage, std::nullopt, 4, "download", false, true},
        {"older offered", offer(4), kPackage, std::nullopt, 3, "download", false, false},
        {"same offered", offer(5), kPackage, std::nullopt, 3, "download", false, false},
        {"newer with its package", offer(7), kPackage, std::nullopt, 0, "update", true, true},
        {"newer, digest in upper case",
         offer(7, "setup.run", QString::fromStdString(CVZMD5::hex(kPackage)).toUpper().toStdString()),
         kPackage, std::nullopt, 0, "update", true, true},
        {"newer, update folder holds an older one", offer(7), kPackage, 6, 0, "update", true, true},
        {"newer, other package", offer(7), "other", std::nullopt, 1, "download", false, false},
        {"newer, digest of 31 digits", offer(7, "setup.run", CVZMD5::hex(kPackage).substr(1)), kPackage,
         std::nullopt, 1, "download", false, false},
        {"newer, no digest", descriptionXml("7", " FileName=\"setup.run\""), kPackage, std::nullopt, 1,
         "download", false, false},
        {"newer, no package", offer(7), std::nullopt, std::nullopt, 2, "download", false, false},
        {"newer, no FileName", descriptionXml("7", ""), kPackage, std::nullopt, 2, "download", false, true},
        {"newer, already in the update folder", offer(7), kPackage, 7, -7, "", true, true},
        {"newer, update folder holds a newer one", offer(7), kPackage, 8, -7, "", true, true},
        {"no version element", "<vzkt><ver>7</ver></vzkt>", kPackage, std::nullopt, -5, "", false, true},
        {"version without a number", descriptionXml("", " FileName=\"setup.run\""), kPackage, std::nullopt,
         -5, "", false, true},
        {"not XML", "<vzkt><version>7</vzkt>", kPackage, std::nullopt, -5, "", false, true},
        {"nested 40,000 deep", deep, kPackage, std::nullopt, -5, "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        started.clear();
        QDir(QString::fromStdString(work)).removeRecursively();
        QDir(QString::fromStdString(parent + "KWZKF_Update")).removeRecursively();
        if (c.description)
            writeFile(work + "kwzupdate.xml", *c.description);
        if (c.package)
            writeFile(work + "setup.run", *c.package);
        if (c.inUpdateFolder)
            writeFile(parent + "KWZKF_Update/config.xml", configXml(*c.inUpdateFolder));

        EXPECT_EQ(run(), c.result);
        EXPECT_EQ(startedMode(), c.mode);
        EXPECT_EQ(exists(work + "kwzupdate.xml"), c.descriptionLeft);
        EXPECT_EQ(exists(work + "setup.run"), c.packageLeft);
        if (c.result >= 0) {
            EXPECT_EQ(message, "(unchanged)");
        }
    }
}

TEST_F(UpdateCheck, MessagesOfTheFailures)
{
    writeFile(work + "kwzupdate.xml", "<vzkt/>");
    EXPECT_EQ(run(), -5);
    EXPECT_EQ(message, "Fail to find the xml element(vzkt.version)!");

    for (const char* broken : {"<vzkt><version>5</version>", "<vzkt><AppName>KWZKF</AppName></vzkt>"}) {
        SCOPED_TRACE(broken);
        writeFile(install + "config.xml", broken);
        writeFile(work + "kwzupdate.xml", offer(7));
        EXPECT_EQ(run(), -6);
        EXPECT_EQ(message, "Fail to load the local xml(" + install + "config.xml)!");
    }

    writeFile(install + "config.xml", configXml(5));
    writeFile(parent + "KWZKF_Update/config.xml", configXml(7));
    EXPECT_EQ(run(), -7);
    EXPECT_EQ(message, "Check Update Dir Return 1,Don't need to update!");

    ::unlink((install + "config.xml").c_str());
    EXPECT_EQ(run(), -4);
    EXPECT_EQ(message, "Fail to copy file!SrcFile=" + install + "config.xmlDstFile=" + work + "config.xml");

    ::unlink((install + "KWZKFUpdater").c_str());
    EXPECT_EQ(run(), -3);
    EXPECT_EQ(message,
              "Fail to copy file!SrcFile=" + install + "KWZKFUpdaterDstFile=" + work + "KWZKFUpdater");

    // The test edition copies from KWZKF_Test, which is not there.
    check.setServerEdition(2);
    EXPECT_EQ(run(), -3);
    EXPECT_EQ(message, "Fail to copy file!SrcFile=" + parent + "KWZKF_Test/KWZKFUpdaterDstFile=" + work +
                           "KWZKFUpdater");
    EXPECT_TRUE(started.empty());
}

TEST_F(UpdateCheck, CopiesTheUpdaterAndTheConfigurationIntoTheUpdateFolder)
{
    // An older copy, and a link where the configuration copy goes: both are
    // replaced, and the link's target is left alone.
    const std::string elsewhere = parent + "elsewhere.xml";
    writeFile(elsewhere, "keep");
    writeFile(work + "KWZKFUpdater", "old", 0755);
    ASSERT_EQ(::symlink(elsewhere.c_str(), (work + "config.xml").c_str()), 0);

    EXPECT_EQ(run(), 4);
    EXPECT_EQ(readAll(work + "KWZKFUpdater"), readAll(install + "KWZKFUpdater"));
    EXPECT_EQ(readAll(work + "config.xml"), configXml(5));
    EXPECT_EQ(readAll(elsewhere), "keep");
    struct stat st;
    ASSERT_EQ(::lstat((work + "KWZKFUpdater").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat((work + "config.xml").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ASSERT_EQ(::stat(work.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    QStringList left =
        QDir(QString::fromStdString(work)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left.join(",").toStdString(), "KWZKFUpdater,config.xml"); // no temporary left
}

TEST_F(UpdateCheck, UpdateFolderMustBePrivateToTheUser)
{
    // A folder of ours open to others is narrowed and used.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(work)));
    ::chmod(work.c_str(), 0777);
    EXPECT_EQ(run(), 4);
    struct stat st;
    ASSERT_EQ(::stat(work.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link in its place is not followed.
    QDir(QString::fromStdString(work)).removeRecursively();
    const std::string elsewhere = parent + "elsewhere/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(elsewhere)));
    ASSERT_EQ(::symlink(elsewhere.c_str(), (parent + "KWZKFUpdate").c_str()), 0);
    started.clear();
    EXPECT_EQ(run(), -3);
    EXPECT_EQ(message, "Fail to copy file!SrcFile=" + install + "KWZKFUpdaterDstFile=" + work +
                           "KWZKFUpdater (the update folder is not a private folder of this user)");
    EXPECT_TRUE(QDir(QString::fromStdString(elsewhere))
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(started.empty());

    // Another user's folder is not used.
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing a folder's owner needs root";
    ::unlink((parent + "KWZKFUpdate").c_str());
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(work)));
    ::chmod(work.c_str(), 0700);
    ASSERT_EQ(::chown(work.c_str(), 65534, 65534), 0);
    EXPECT_EQ(run(), -3);
    EXPECT_FALSE(exists(work + "KWZKFUpdater"));
    EXPECT_TRUE(started.empty());
}

TEST_F(UpdateCheck, PackageNameIsABareNameOfItsOwn)
{
    // A newer description whose package name is not a bare name, or names one
    // of the update folder's own files, counts as naming no package: nothing
    // outside the folder and none of its own files is deleted.
    writeFile(parent + "outside.run", kPackage);
    const struct
    {
        const char* name;
        int version;
        int result;
    } cases[] = {
        {"../outside.run", 7, 2}, {"../outside.run", 4, 3}, {"config.xml", 7, 2}, {"config.xml", 5, 3},
        {"KWZKFUpdater", 7, 2},   {"KWZKFUpdater", 3, 3},   {"a\nb.run", 7, 2},   {"..", 7, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.version));
        started.clear();
        writeFile(work + "kwzupdate.xml", offer(c.version, c.name, CVZMD5::hex("other")));
        EXPECT_EQ(run(), c.result);
        EXPECT_EQ(startedMode(), "download");
        EXPECT_TRUE(exists(parent + "outside.run"));
        EXPECT_EQ(readAll(work + "config.xml"), configXml(5));
        EXPECT_TRUE(exists(work + "KWZKFUpdater"));
    }
    for (const char* name : {"setup.run", "安装程序 2.0.run", "..run"})
        EXPECT_TRUE(isUpdatePackageName(name)) << name;
    for (const char* name : {"", ".", "..", "a/b", "a\\b", "tab\t.run", "nel\xc2\x85.run", "kwzupdate.xml",
                             "KWZUpdateLog.txt", ".KWZKFUpdater"})
        EXPECT_FALSE(isUpdatePackageName(name)) << name;
}

TEST_F(UpdateCheck, RunningUpdaterPostponesTheCheck)
{
    {
        vzplat::CVZNamedLock updater;
        ASSERT_EQ(updater.acquire("KWZKFUpdater.exe"), vzplat::CVZNamedLock::Acquired);
        EXPECT_EQ(run(), -1);
        EXPECT_EQ(message, "(unchanged)");
        EXPECT_FALSE(exists(work));
        EXPECT_TRUE(started.empty());
    }
    // Once it has ended, the next check goes ahead.
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(startedMode(), "download");
    // The probe does not keep the lock.
    vzplat::CVZNamedLock updater;
    EXPECT_EQ(updater.acquire("KWZKFUpdater.exe"), vzplat::CVZNamedLock::Acquired);
}

TEST_F(UpdateCheck, CommandLineOfTheUpdater)
{
    EXPECT_EQ(run(), 4);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, work + "KWZKFUpdater");
    EXPECT_EQ(started[0].folder, work);
    EXPECT_EQ(started[0].arguments, std::vector<std::string>{"download" + kSep + "非定制版" + kSep +
                                                             "Update" + kSep + kUrl + kSep + "1" + kSep});

    // The source carries the ids once a user with a positive id signed in.
    const struct
    {
        int userId;
        int companyId;
        std::string source;
    } ids[] = {{-1, 0, kUrl}, {0, 34, kUrl}, {12, 34, kUrl + "?userid=12&companyid=34"}};
    for (const auto& c : ids) {
        info.setUserId(c.userId);
        info.setCompanyId(c.companyId);
        EXPECT_EQ(check.commandLine("update"),
                  "update" + kSep + "非定制版" + kSep + "Update" + kSep + c.source + kSep + "1" + kSep);
    }

    // The custom server's edition: its kind and the host of the private service.
    check.setServerEdition(100);
    check.setCustomUpdateHost("updates.example");
    EXPECT_EQ(check.commandLine("download"), "download" + kSep + "定制版" + kSep + "Update" + kSep +
                                                 "updates.example" + kSep + "100" + kSep);
}

// The fields the updater takes from its argument: it splits at every '"' and
// '@' and drops the empty ones.
std::vector<std::string> updaterFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    for (const char c : line + '"') {
        if (c != '"' && c != '@') {
            field += c;
        } else if (!field.empty()) {
            fields.push_back(field);
            field.clear();
        }
    }
    return fields;
}

TEST_F(UpdateCheck, UpdaterIsNeverStartedWithoutASourceItCanTake)
{
    const std::string kUnfilled =
        "No update source: server.xml still names kf.company.example, it is not filled in!";
    const struct
    {
        const char* what;
        int edition;
        std::string url;
        std::string host;
        int userId;
        std::string message;
    } cases[] = {
        {"custom edition without a host", 100, kUrl, "", 12,
         "No update source: the custom server edition names no server host!"},
        {"no update address", 1, "", "", -1, "No update source: server.xml gives no UpdateConfigURL!"},
        {"no update address, signed in", 1, "", "", 12,
         "No update source: server.xml gives no UpdateConfigURL!"},
        {"an address with a user", 1, "https://me@update.example/kwzupdate.xml", "", -1,
         "The update source holds '\"' or '@', which the updater cannot take("
         "https://me@update.example/kwzupdate.xml)!"},
        {"a host with a quote", 100, "", "a\"b", -1,
         "The update source holds '\"' or '@', which the updater cannot take(a\"b)!"},
        // The installed template's placeholder: the updater would look it up.
        {"the template's address", 1, "https://kf.company.example/download/kf/update/kwzupdate.xml", "", -1,
         kUnfilled},
        {"the template's address, signed in", 1,
         "https://kf.company.example/download/kf/update/kwzupdate.xml", "", 12, kUnfilled},
        {"the template's host as the private service", 100, kUrl, "kf.company.example", 12, kUnfilled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(QString::fromStdString(work)).removeRecursively();
        started.clear();
        check.setServerEdition(c.edition);
        check.setUpdateUrl(c.url);
        check.setCustomUpdateHost(c.host);
        info.setUserId(c.userId);
        EXPECT_EQ(run(), CVZUpdateCheck::kNoUpdateSource);
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(started.empty());
        EXPECT_FALSE(exists(work)) << "no check is made";
    }

    // Given the private service's host, the custom edition's updater gets its
    // five fields.
    started.clear();
    check.setServerEdition(100);
    check.setCustomUpdateHost("kf.example.org:8443");
    EXPECT_EQ(run(), 4);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(updaterFields(started[0].arguments.at(0)),
              (std::vector<std::string>{"download", "定制版", "Update", "kf.example.org:8443", "100"}));
    info.setUserId(-1);
}

// A client run by root would run the downloaded installer as root: it makes
// no update of its own, whoever owns the folders, and touches nothing.
TEST_F(UpdateCheck, ClientRunByRootMakesNoUpdate)
{
    writeFile(work + "kwzupdate.xml", offer(7));
    writeFile(work + "setup.run", kPackage, 0700);
    const std::string root = "The client runs as root and starts no update of its own, updates come from "
                             "whoever installed it!";
    check.setRunsAsRoot(true);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(run(), CVZUpdateCheck::kRunsAsRoot);
        EXPECT_EQ(message, root);
        EXPECT_TRUE(started.empty());
        EXPECT_FALSE(exists(work + "KWZKFUpdater"));
        EXPECT_FALSE(exists(work + "config.xml"));
        EXPECT_EQ(readAll(work + "kwzupdate.xml"), offer(7));
        EXPECT_TRUE(exists(work + "setup.run"));
    }
    // Even without an update source: root comes first.
    check.setUpdateUrl("");
    EXPECT_EQ(run(), CVZUpdateCheck::kRunsAsRoot);
    check.setUpdateUrl(kUrl);

    // By default the effective user decides.
    CVZUpdateCheck fresh(info);
    fresh.setProgramFolder(install);
    fresh.setUpdateUrl(kUrl);
    fresh.setStarter([this](const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& folder) {
        started.push_back({program, arguments, folder});
    });
    std::optional<int> result;
    fresh.checkUpdate([&](int r, const std::string&) { result = r; });
    ASSERT_TRUE(vztest::pumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result == CVZUpdateCheck::kRunsAsRoot, ::geteuid() == 0) << *result;
    EXPECT_EQ(started.empty(), ::geteuid() == 0);
}

// A system-wide installation: its folder belongs to the package manager (or
// the clerk may not write it), which brings the updates; nothing is copied,
// created or started, at every check.
TEST_F(UpdateCheck, InstallFolderThatIsNotOursIsLeftToItsInstaller)
{
    // As root no mode keeps us out: the folder is another user's instead.
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(root ? ::chown(install.c_str(), 65534, 65534) : ::chmod(install.c_str(), 0555), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(run(), CVZUpdateCheck::kInstallFolderNotOurs);
        EXPECT_EQ(message, "The install folder is not writable by this user(" + install +
                               "), updates come from whoever installed it!");
        EXPECT_FALSE(exists(work));
        EXPECT_TRUE(started.empty());
    }
    // A missing install folder is no installation at all: its copy fails.
    check.setServerEdition(2);
    EXPECT_EQ(run(), -3);

    // The clerk's own folder again (a per-user installation): the check runs.
    check.setServerEdition(1);
    ASSERT_EQ(root ? ::chown(install.c_str(), 0, 0) : ::chmod(install.c_str(), 0755), 0);
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(startedMode(), "download");
}

TEST_F(UpdateCheck, VersionOfTheUpdateInstallFolder)
{
    const std::string file = parent + "KWZKF_Update/config.xml";
    EXPECT_EQ(check.updateDirVersionCheck(7), -1);
    const struct
    {
        std::string content;
        int result;
    } cases[] = {
        {configXml(6), 0},
        {configXml(7), 1},
        {configXml(8), 1},
        {"<vzkt/>", -1},
        {"<vzkt><version>7</vzkt>", -1},
    };
    for (const auto& c : cases) {
        writeFile(file, c.content);
        EXPECT_EQ(check.updateDirVersionCheck(7), c.result) << c.content;
    }
    // The test edition looks in KWZKF_Test_Update.
    check.setServerEdition(2);
    EXPECT_EQ(check.updateDirVersionCheck(7), -1);
    writeFile(parent + "KWZKF_Test_Update/config.xml", configXml(9));
    EXPECT_EQ(check.updateDirVersionCheck(7), 1);
}

// The updater started for real: a stand-in in the install folder writes the
// path it runs as, its folder and its arguments into a FIFO the test reads.
TEST_F(UpdateCheck, UpdaterIsStartedWithExactlyItsArgument)
{
    const std::string fifo = parent + "record.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    writeFile(install + "KWZKFUpdater",
              "#!/bin/sh\nexec 3>'" + fifo +
                  "'\nprintf '%s\\n' \"$0\" \"$PWD\" \"$#\" >&3\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\" >&3; done\necho END >&3\n",
              0755);
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    check.setStarter(nullptr); // the real start
    info.setUserId(12);
    info.setCompanyId(34);
    // An address with characters a shell would act on reaches the updater as it is.
    const std::string url = "https://update.example/kf/kwzupdate.xml?a=$(touch " + parent + "x)&b=`id`;c";
    check.setUpdateUrl(url);
    writeFile(work + "kwzupdate.xml", offer(7));
    writeFile(work + "setup.run", kPackage);
    EXPECT_EQ(run(), 0);

    std::string record;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (record.find("END\n") == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        ASSERT_GT(left, 0) << "the updater did not start; it wrote: " << record;
        pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) > 0 && (p.revents & POLLIN)) {
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                record.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    EXPECT_EQ(record, work + "KWZKFUpdater\n" + parent + "KWZKFUpdate\n1\n" + "update" + kSep + "非定制版" +
                          kSep + "Update" + kSep + url + "?userid=12&companyid=34" + kSep + "1" + kSep +
                          "\nEND\n");
    EXPECT_FALSE(exists(parent + "x"));
}

// A digester that blocks on the worker until the test releases it.
class HeldDigester
{
public:
    CVZUpdateCheck::Digester digester(std::string actual)
    {
        return [this, actual](const std::string& path) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_paths.push_back(path);
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released > 0; });
            --m_released;
            return actual;
        };
    }
    size_t started()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_paths.size();
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_released;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_paths;
    int m_released = 0;
};

TEST_F(UpdateCheck, PackageDigestRunsOffTheGuiThreadWhichKeepsTurning)
{
    writeFile(work + "kwzupdate.xml", offer(7));
    writeFile(work + "setup.run", kPackage);
    HeldDigester held;
    check.setDigester(held.digester(CVZMD5::hex(kPackage)));
    std::optional<int> result;
    size_t startsAtTheEnd = 0;
    check.checkUpdate([&](int r, const std::string&) {
        result = r;
        startsAtTheEnd = started.size();
    });
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(check.digesting());
    ASSERT_TRUE(vztest::pumpUntil([&] { return held.started() == 1; }));

    // The GUI thread's loop runs its timers while the digest is held.
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    ASSERT_TRUE(vztest::pumpUntil([&] { return ticked; }));
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(started.empty()) << "the updater waits for the digest";

    held.release();
    ASSERT_TRUE(vztest::pumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(startsAtTheEnd, 1u) << "the updater starts before the check ends";
    EXPECT_EQ(startedMode(), "update");
    EXPECT_FALSE(check.digesting());
}

TEST_F(UpdateCheck, CheckAskedDuringADigestRunsWhenItHasEnded)
{
    writeFile(work + "kwzupdate.xml", offer(7));
    writeFile(work + "setup.run", kPackage);
    HeldDigester held;
    check.setDigester(held.digester("0123456789abcdef0123456789abcdef")); // differs
    std::vector<std::pair<int, size_t>> ends;                             // result, updater starts by then
    const auto end = [&](int r, const std::string&) { ends.push_back({r, started.size()}); };
    check.checkUpdate(end);
    check.checkUpdate(end);
    ASSERT_TRUE(vztest::pumpUntil([&] { return held.started() == 1; }));
    EXPECT_TRUE(ends.empty());

    held.release();
    ASSERT_TRUE(vztest::pumpUntil([&] { return ends.size() == 2; }));
    // The first deleted what it found, so the second finds no description.
    EXPECT_EQ(ends, (std::vector<std::pair<int, size_t>>{{1, 1}, {4, 2}}));
    EXPECT_FALSE(exists(work + "kwzupdate.xml"));
    EXPECT_FALSE(exists(work + "setup.run"));
    EXPECT_EQ(held.started(), 1u);
}

TEST_F(UpdateCheck, CheckDestroyedDuringItsDigestNeverEnds)
{
    writeFile(work + "kwzupdate.xml", offer(7));
    writeFile(work + "setup.run", kPackage);
    HeldDigester held;
    auto doomed = std::make_unique<CVZUpdateCheck>(info);
    doomed->setProgramFolder(install);
    doomed->setUpdateUrl(kUrl);
    doomed->setRunsAsRoot(false);
    doomed->setStarter([this](const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& folder) {
        started.push_back({program, arguments, folder});
    });
    doomed->setDigester(held.digester(CVZMD5::hex(kPackage)));
    bool ended = false;
    doomed->checkUpdate([&](int, const std::string&) { ended = true; });
    ASSERT_TRUE(vztest::pumpUntil([&] { return held.started() == 1; }));
    held.release();
    doomed.reset(); // waits for the worker, whose message is then on its way

    // Posted after the digest's message, so delivered after it.
    bool after = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { after = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(vztest::pumpUntil([&] { return after; }));
    EXPECT_FALSE(ended);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(exists(work + "setup.run"));
}

TEST_F(UpdateCheck, HourlyTimerRunsTheCheck)
{
    vzplat::ManualTimerClock clock;
    CVZCheckUpdateTimer timer(check);
    ASSERT_TRUE(timer.start(3600000));
    clock.advance(3599999);
    EXPECT_TRUE(started.empty());
    clock.advance(1);
    EXPECT_EQ(started.size(), 1u);
    clock.advance(3600000);
    EXPECT_EQ(started.size(), 2u);
    timer.stop();
    clock.advance(3600000);
    EXPECT_EQ(started.size(), 2u);
}

TEST_F(UpdateCheck, ProcessWideCheckReportsInTheControllersText)
{
    CVZUpdateCheck::instance().setProgramFolder(parent + "nowhere/KWZKF/");
    CVZUpdateCheck::instance().setRunsAsRoot(false);
    setUpdateServerEdition(1);
    setUpdateUrl(kUrl);
    std::wstring text = L"kept";
    std::optional<int> result;
    checkUpdate([&](int r, const std::wstring& m) {
        result = r;
        text = m;
    });
    ASSERT_TRUE(vztest::pumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, -3);
    EXPECT_EQ(QString::fromStdWString(text).toStdString(), "Fail to copy file!SrcFile=" + parent +
                                                               "nowhere/KWZKF/KWZKFUpdaterDstFile=" + parent +
                                                               "nowhere/KWZKFUpdate/KWZKFUpdater");
    CVZUpdateCheck::instance().setProgramFolder(std::string());
}

TEST(ClientInfo, HoldsTheSignedInIdsForTheProcess)
{
    CVZClientInfo& info = CVZClientInfo::instance();
    EXPECT_EQ(&info, &CVZClientInfo::instance());
    EXPECT_EQ(info.userId(), -1);
    EXPECT_EQ(info.companyId(), 0);
    info.collect();
    info.setUserId(12);
    info.setCompanyId(34);
    EXPECT_EQ(CVZClientInfo::instance().userId(), 12);
    EXPECT_EQ(CVZClientInfo::instance().companyId(), 34);
    info.setUserId(-1);
    info.setCompanyId(0);
}

} // namespace
