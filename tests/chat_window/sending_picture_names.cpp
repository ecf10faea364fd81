// Picture names: a sent message finds its uploads by them, so two pictures
// put in within one second, under one line counter, must not share a name.
#include "VZChatPictureName.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void sendingNamesTouch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(SendingPictureNames, AFreeNameIsTheCounterAndTheSeconds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/";
    EXPECT_EQ(vzchatpicture::newPictureName(folder, 7, 1765800000, "JPG"), "7_1765800000.JPG");
    EXPECT_EQ(vzchatpicture::newPictureName(folder, 12, 1765800001, "png"), "12_1765800001.png");
}

TEST(SendingPictureNames, TwoPicturesInOneSecondGetDistinctNamesUnderTheSameCounter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/";
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        const QString name = vzchatpicture::newPictureName(folder, 4, 1765800000, "JPG");
        sendingNamesTouch(folder + name);
        names << name;
    }
    EXPECT_EQ(names, QStringList({"4_1765800000.JPG", "4_1765800000-2.JPG", "4_1765800000-3.JPG"}));
    for (const QString& name : names)
        EXPECT_TRUE(name.startsWith("4_")) << "the counter stays in front of the first _";
}

TEST(SendingPictureNames, ALogCopyLeftBehindAlsoTakesTheName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/";
    sendingNamesTouch(folder + "mini_3_1765800000.JPG");
    EXPECT_EQ(vzchatpicture::newPictureName(folder, 3, 1765800000, "JPG"), "3_1765800000-2.JPG");
    EXPECT_EQ(vzchatpicture::newPictureName(folder, 3, 1765800000, "png"), "3_1765800000.png")
        << "another suffix is another name";
}

} // namespace
