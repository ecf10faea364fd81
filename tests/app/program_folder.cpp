// The program folder the client reads its skins, sounds and emoticons from:
// beside the programs in the build tree, and in the installed program folder.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "vztest_install.h"

#include <sys/stat.h>

namespace {

const QString kProgramFolderArtwork = QStringLiteral(KWZKF_ARTWORK_DIR "/program");

QByteArray programFolderDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// Every file the artwork generators wrote for the program folder, relative.
QStringList programFolderFiles()
{
    QStringList files;
    QDirIterator it(kProgramFolderArtwork, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(kProgramFolderArtwork).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The folder holds each generated file with the same bytes.
void expectProgramFolderHoldsTheArtwork(const QString& folder)
{
    const QStringList files = programFolderFiles();
    ASSERT_FALSE(files.isEmpty()) << "no artwork under " << kProgramFolderArtwork.toStdString();
    for (const char* needed : {"Emotions/Emotion.xml", "Sound/message.wav", "Skins/Tip_Notice.png"})
        EXPECT_TRUE(files.contains(QString::fromLatin1(needed))) << needed;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString copy = folder + "/" + file;
        ASSERT_TRUE(QFileInfo(copy).isFile()) << copy.toStdString();
        EXPECT_EQ(programFolderDigest(copy), programFolderDigest(kProgramFolderArtwork + "/" + file));
    }
}

TEST(ProgramFolder, TheBuildLaysTheArtworkSoundsAndEmoticonsBesideThePrograms)
{
    expectProgramFolderHoldsTheArtwork(QStringLiteral(KWZKF_BINARY_DIR "/app"));
}

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(ProgramFolder, InstallationPutsTheClientItsUpdaterAndItsArtworkInOneProgramFolder)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QTemporaryDir lists;
    ASSERT_TRUE(lists.isValid());
    const QString manifest = lists.filePath("install_manifest.txt");
    const QString failed = vztest::installBuild(prefix.path(), manifest);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();

    // The program folder is named KWZKF, in a folder of the client's own,
    // lib/kwzkf whatever the platform's library folder: the update check
    // keeps the update folders beside it.
    const QString folder = prefix.path() + "/lib/kwzkf/KWZKF";
    ASSERT_TRUE(QFileInfo(folder).isDir()) << vztest::entriesUnder(prefix.path()).join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/KWZKF").isExecutable());
    EXPECT_TRUE(QFileInfo(folder + "/KWZKFUpdater").isExecutable());
    expectProgramFolderHoldsTheArtwork(folder);

    // The product's names and installed version, and the template of the
    // service's addresses.
    const QString config = readFile(folder + "/config.xml");
    EXPECT_TRUE(config.contains("<vzkt>")) << config.toStdString();
    EXPECT_TRUE(config.contains("<AppName>KWZKF</AppName>")) << config.toStdString();
    EXPECT_TRUE(config.contains("<AppNameEn>KWZKF</AppNameEn>")) << config.toStdString();
    EXPECT_TRUE(QRegularExpression("<version>[1-9][0-9]*</version>").match(config).hasMatch())
        << config.toStdString();
    const QString server = readFile(folder + "/server.xml");
    EXPECT_TRUE(server.contains("<zjserver>")) << server.toStdString();
    EXPECT_TRUE(server.contains("<ServerEdition>1</ServerEdition>")) << server.toStdString();

    // A company's filled-in server.xml survives the next installation, and
    // so does what its administrator set in config.xml, which gets the
    // version of the new installation (an update's, the test's older one
    // stands for the earlier installation's); its mode stays, as it may hold
    // keys. A config.xml the client cannot read is replaced.
    const QRegularExpressionMatch installedVersion =
        QRegularExpression("<version>([0-9]+)</version>").match(config);
    ASSERT_TRUE(installedVersion.hasMatch());
    const QString version = "<version>" + installedVersion.captured(1) + "</version>";
    const QString filled = "<zjserver><ServerEdition>1</ServerEdition></zjserver>\n";
    const QString settings = "<vzkt>\n  <AppName>Co;Name</AppName>\n  <version>10000</version>\n"
                             "  <HttpCAFile>/etc/kwzkf/company-ca.pem</HttpCAFile>\n"
                             "  <UpdateCAFile>company-ca.pem</UpdateCAFile>\n"
                             "  <!-- the update site's own CA -->\n</vzkt>\n";
    const auto write = [&](const QString& name, const QString& text) {
        QFile::remove(folder + "/" + name);
        QFile file(folder + "/" + name);
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
    };
    const struct
    {
        const char* what;
        QString config;
        QString installed;
        mode_t mode;
        QString said; // what the installation prints of it
    } configs[] = {
        {"the settings of an earlier installation, with comments above, inside and below the root",
         "<?xml version=\"1.0\"?>\n<!-- an earlier comment: <vzkt><version>1</version></vzkt> -->\n"
         "<!-- keys set by IT, 2024 -->\n" +
             settings + "<!-- below the root -->\n",
         "<?xml version=\"1.0\"?>\n<!-- an earlier comment: <vzkt><version>1</version></vzkt> -->\n"
         "<!-- keys set by IT, 2024 -->\n" +
             QString(settings).replace("<version>10000</version>", version) + "<!-- below the root -->\n",
         0600,
         "Keeping: " + folder + "/config.xml (its version set to " + installedVersion.captured(1) +
             ", all else as it was)"},
        {"a version commented out and one of a child stay as they are",
         "<vzkt>\n  <!-- <version>1</version> -->\n  <Old><version>2</version></Old>\n"
         "  <version>10000</version>\n</vzkt>",
         "<vzkt>\n  <!-- <version>1</version> -->\n  <Old><version>2</version></Old>\n  " + version +
             "\n</vzkt>",
         0600, "(its version set to " + installedVersion.captured(1) + ", all else as it was)"},
        {"a file without a version gets one at the end of its root",
         "<!-- no version -->\n<vzkt>\n  <AppName>Co</AppName>\n</vzkt>\n",
         "<!-- no version -->\n<vzkt>\n  <AppName>Co</AppName>\n  " + version + "\n</vzkt>\n", 0600,
         "(version " + installedVersion.captured(1) + " added, all else as it was)"},
        {"line ends of CR LF stay as they were",
         "<vzkt>\r\n  <AppName>Co</AppName>\r\n  <version>10000</version>\r\n</vzkt>\r\n",
         "<vzkt>\r\n  <AppName>Co</AppName>\r\n  " + version + "\r\n</vzkt>\r\n", 0600,
         "(its version set to " + installedVersion.captured(1) + ", all else as it was)"},
        {"a file without vzkt", filled, config, 0644,
         "holds no vzkt root element: the template takes its place"},
    };
    for (const auto& c : configs) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write("server.xml", filled));
        ASSERT_TRUE(write("config.xml", c.config));
        ASSERT_TRUE(QFile::setPermissions(folder + "/config.xml", QFile::ReadOwner | QFile::WriteOwner));
        QString output;
        const QString again = vztest::installBuild(prefix.path(), manifest, &output);
        ASSERT_TRUE(again.isEmpty()) << again.toStdString();
        EXPECT_TRUE(output.simplified().contains(c.said)) << output.toStdString();
        EXPECT_EQ(output.contains("Keeping: " + folder + "/config.xml"), c.mode == 0600)
            << output.toStdString();
        EXPECT_EQ(readFile(folder + "/server.xml").toStdString(), filled.toStdString());
        EXPECT_EQ(readFile(folder + "/config.xml").toStdString(), c.installed.toStdString());
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(folder + "/config.xml").constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
    }

    // The command on the path leads to the program in its folder, which is
    // where the client looks for its files.
    const QFileInfo command(prefix.path() + "/bin/KWZKF");
    EXPECT_TRUE(command.isSymLink());
    EXPECT_EQ(command.canonicalFilePath(), QFileInfo(folder + "/KWZKF").canonicalFilePath());

    QFile entry(prefix.path() + "/share/applications/kwzkf.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray desktop = entry.readAll();
    EXPECT_TRUE(desktop.contains("\nExec=KWZKF\n"));
    EXPECT_TRUE(desktop.contains("\nIcon=kwzkf\n"));
    for (int size : {32, 64, 128})
        EXPECT_TRUE(
            QFileInfo(QString("%1/share/icons/hicolor/%2x%2/apps/kwzkf.png").arg(prefix.path()).arg(size))
                .isFile())
            << size;

    // Installed stripped, as the README installs it.
    QProcess symbols;
    symbols.start("nm", {folder + "/KWZKF"});
    if (symbols.waitForStarted(60000)) {
        ASSERT_TRUE(symbols.waitForFinished(60000));
        EXPECT_TRUE(symbols.readAllStandardOutput().isEmpty());
    }

    // Removed, it leaves nothing of its own: the link, the kept server.xml
    // and config.xml are on its list, the update and crash folders the client
    // made beside the program folder go with it; only the prefix's own
    // folders stay, and a CA file the administrator put in the program
    // folder, with the folder.
    const QStringList list = readFile(manifest).split('\n');
    EXPECT_TRUE(list.contains(prefix.path() + "/bin/KWZKF")) << list.join('\n').toStdString();
    EXPECT_TRUE(list.contains(folder + "/server.xml")) << list.join('\n').toStdString();
    EXPECT_TRUE(list.contains(folder + "/config.xml")) << list.join('\n').toStdString();
    ASSERT_TRUE(write("company-ca.pem", "-----BEGIN CERTIFICATE-----\n"));
    ASSERT_TRUE(QDir().mkpath(prefix.path() + "/lib/kwzkf/KWZKFUpdate/.KWZKFUpdater"));
    ASSERT_TRUE(QDir().mkpath(prefix.path() + "/lib/kwzkf/KWZKFBugReport"));
    QFile log(prefix.path() + "/lib/kwzkf/KWZKFUpdate/KWZUpdateLog.txt");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    const QString removed = vztest::uninstallBuild(manifest);
    ASSERT_TRUE(removed.isEmpty()) << removed.toStdString();
    EXPECT_EQ(vztest::entriesUnder(prefix.path()),
              (QStringList{"lib", "lib/kwzkf", "lib/kwzkf/KWZKF", "lib/kwzkf/KWZKF/company-ca.pem"}));
}

// Makes each entry under folder: a folder when it ends with "/", else an
// empty file.
bool makeEntries(const QString& folder, const QStringList& entries)
{
    for (const QString& entry : entries) {
        const QString path = folder + "/" + entry;
        if (entry.endsWith('/')) {
            if (!QDir().mkpath(path))
                return false;
            continue;
        }
        QFile file(path);
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

TEST(ProgramFolder, RemovalTakesOnlyTheFoldersItsInstallationsCreatedWhenEmpty)
{
    const QStringList theme = {"bin/",
                               "lib/",
                               "share/applications/other.desktop",
                               "share/icons/hicolor/32x32/apps/",
                               "share/icons/hicolor/64x64/apps/",
                               "share/icons/hicolor/128x128/apps/",
                               "share/icons/hicolor/index.theme"};
    const struct
    {
        const char* what;
        QStringList before; // what stood in the prefix
        bool recordLost;    // the reinstallation finds an installation without its record
        QStringList after;  // put there by someone else while installed
        QStringList left;   // what the removal leaves, relative and sorted
    } cases[] = {
        {"a staged prefix whose bin, lib and icon theme's folders stood before",
         theme,
         false,
         {},
         {"bin", "lib", "share", "share/applications", "share/applications/other.desktop", "share/icons",
          "share/icons/hicolor", "share/icons/hicolor/128x128", "share/icons/hicolor/128x128/apps",
          "share/icons/hicolor/32x32", "share/icons/hicolor/32x32/apps", "share/icons/hicolor/64x64",
          "share/icons/hicolor/64x64/apps", "share/icons/hicolor/index.theme"}},
        {"over an installation made before there was a record",
         theme,
         true,
         {},
         {"bin", "lib", "share", "share/applications", "share/applications/other.desktop", "share/icons",
          "share/icons/hicolor", "share/icons/hicolor/128x128", "share/icons/hicolor/128x128/apps",
          "share/icons/hicolor/32x32", "share/icons/hicolor/32x32/apps", "share/icons/hicolor/64x64",
          "share/icons/hicolor/64x64/apps", "share/icons/hicolor/index.theme"}},
        {"an empty prefix, and another program's icon in a folder the installation made",
         {},
         false,
         {"share/icons/hicolor/32x32/apps/other.png"},
         {"share", "share/icons", "share/icons/hicolor", "share/icons/hicolor/32x32",
          "share/icons/hicolor/32x32/apps", "share/icons/hicolor/32x32/apps/other.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir prefix;
        ASSERT_TRUE(prefix.isValid());
        QTemporaryDir lists;
        ASSERT_TRUE(lists.isValid());
        const QString manifest = lists.filePath("install_manifest.txt");
        ASSERT_TRUE(makeEntries(prefix.path(), c.before));
        const QString record = prefix.path() + "/lib/kwzkf/KWZKF/install_folders.txt";
        // Installed twice, as an update installs over the earlier one.
        for (int round = 0; round < 2; ++round) {
            const QString failed = vztest::installBuild(prefix.path(), manifest);
            ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
            ASSERT_TRUE(QFileInfo(record).isFile());
            if (c.recordLost && round == 0) {
                ASSERT_TRUE(QFile::remove(record));
            }
        }
        EXPECT_TRUE(readFile(manifest).split('\n').contains(record));
        ASSERT_TRUE(makeEntries(prefix.path(), c.after));
        QString output;
        const QString removed = vztest::uninstallBuild(manifest, &output);
        ASSERT_TRUE(removed.isEmpty()) << removed.toStdString();
        EXPECT_EQ(vztest::entriesUnder(prefix.path()), c.left) << output.toStdString();
        EXPECT_FALSE(output.contains("Keeping")) << output.toStdString();
    }
}

} // namespace
