// The program folder the client reads its skins, sounds and emoticons from:
// beside the programs in the build tree, and in the installed program folder.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

TEST(ProgramFolder, InstallationPutsTheClientItsUpdaterAndItsArtworkInOneProgramFolder)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(KWZKF_CMAKE_COMMAND),
                  {"--install", KWZKF_BINARY_DIR, "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(300000)) << install.errorString().toStdString();
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    // The library folder's name follows the platform's convention.
    const QStringList programs = QDir(prefix.path()).entryList({"lib*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    QString folder;
    for (const QString& lib : programs) {
        QDirIterator it(prefix.path() + "/" + lib, {"kwzkf"}, QDir::Dirs, QDirIterator::Subdirectories);
        if (it.hasNext())
            folder = it.next();
    }
    ASSERT_FALSE(folder.isEmpty()) << "no program folder kwzkf under " << prefix.path().toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/KWZKF").isExecutable());
    EXPECT_TRUE(QFileInfo(folder + "/KWZKFUpdater").isExecutable());
    expectProgramFolderHoldsTheArtwork(folder);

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
}

} // namespace
