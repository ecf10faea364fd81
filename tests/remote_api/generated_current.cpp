// The generated remote API in the tree is what the schema makes: running the
// generator in check mode must find nothing to change.

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

TEST(RemoteApiGenerator, CheckedInCodeMatchesTheSchema)
{
    QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable("python3");
    ASSERT_FALSE(python.isEmpty());
    QProcess generator;
    generator.setProcessChannelMode(QProcess::MergedChannels);
    generator.setWorkingDirectory(KWZKF_SOURCE_DIR);
    generator.start(python, {QString(KWZKF_SOURCE_DIR) + "/scripts/generate_remote_api.py", "--check"});
    // Generous: a loaded machine runs the generator and clang-format slowly.
    ASSERT_TRUE(generator.waitForStarted(60000));
    ASSERT_TRUE(generator.waitForFinished(240000)) << generator.readAll().toStdString();
    EXPECT_EQ(generator.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(generator.exitCode(), 0)
        << generator.readAll().toStdString()
        << "run scripts/generate_remote_api.py after changing remote_api/schema";
}
