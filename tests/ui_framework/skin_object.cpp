// The skin manager: the load table, the name rule, the fall-back to the
// compiled-in pictures and the chooser.
#include "VZSkinObject.h"
#include "VZSkinPreviewWidget.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace {

// A picture of one colour, so a test can tell which file a piece came from.
void writePicture(const QString& path, const QSize& size, QColor colour, const char* format = "PNG")
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}

QColor centreColour(const QPixmap& picture)
{
    const QImage image = picture.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Every id of the load table, with the map it lands in.
std::set<int> allIds()
{
    std::set<int> ids;
    for (const auto& image : CVZSkinObject::images()) {
        if (image.pieces.empty())
            ids.insert(image.wholeId);
        for (const auto& piece : image.pieces)
            ids.insert(piece.id);
    }
    return ids;
}

QPixmap lookup(const CVZSkinObject& skin, int id)
{
    if (id <= 2)
        return skin.titlePixmap(id);
    if (id <= 7)
        return skin.edgePixmap(id);
    return skin.pixmap(id);
}

} // namespace

TEST(SkinObject, TheTableNamesSeventyFourFilesAndEveryIdFromZeroTo210)
{
    EXPECT_EQ(CVZSkinObject::images().size(), 74u);
    const std::set<int> ids = allIds();
    EXPECT_EQ(ids.size(), 211u);
    EXPECT_EQ(*ids.begin(), 0);
    EXPECT_EQ(*ids.rbegin(), 210);
}

TEST(SkinObject, BuiltinSkinServesEveryIdButThoseOfTheFourFilesWithoutBuiltinCopy)
{
    const auto skin = CVZSkinObject::createForFolder(QString());
    const std::set<int> missing = {24, 25, 26, 27, 28, 29, 36, 37, 38, 117, 118, 119, 120};
    for (int id : allIds()) {
        SCOPED_TRACE(id);
        EXPECT_EQ(lookup(*skin, id).isNull(), missing.count(id) == 1);
    }
}

TEST(SkinObject, PiecesHaveTheSizesOfTheCutTable)
{
    const auto skin = CVZSkinObject::createForFolder(QString());
    struct Case
    {
        int id;
        QSize size;
    } cases[] = {
        {12, {25, 23}},  {23, {25, 23}},  {51, {85, 32}},  {57, {32, 30}},  {62, {16, 30}},  {70, {32, 30}},
        {79, {23, 23}},  {9, {100, 27}},  {146, {10, 10}}, {203, {13, 13}}, {182, {14, 10}}, {164, {32, 32}},
        {168, {16, 16}}, {191, {16, 16}}, {194, {22, 19}}, {197, {16, 16}}, {188, {11, 11}}, {137, {9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(skin->pixmap(c.id).size(), c.size);
    }
    EXPECT_EQ(skin->titlePixmap(0).size(), QSize(40, 37));
    EXPECT_EQ(skin->titlePixmap(1).size(), QSize(4, 37));
    EXPECT_EQ(skin->edgePixmap(3).size(), QSize(4, 254));
    EXPECT_EQ(skin->edgePixmap(7).size(), QSize(4, 4));
    EXPECT_EQ(skin->pixmap(8).size(), QSize(40, 254));
    // The wide button: ids 43-46 are 20 pixels narrower than 39-42.
    EXPECT_EQ(skin->pixmap(43).width() + 20, skin->pixmap(39).width());
    EXPECT_EQ(skin->pixmap(39).height(), 24);
}

TEST(SkinObject, AnIdLivesOnlyInItsOwnMap)
{
    const auto skin = CVZSkinObject::createForFolder(QString());
    EXPECT_TRUE(skin->pixmap(3).isNull());
    EXPECT_FALSE(skin->edgePixmap(3).isNull());
    EXPECT_TRUE(skin->edgePixmap(0).isNull());
    EXPECT_FALSE(skin->titlePixmap(0).isNull());
    EXPECT_TRUE(skin->pixmap(211).isNull());
    EXPECT_TRUE(skin->pixmap(-1).isNull());
}

TEST(SkinObject, AFileOfTheSkinFolderAnswersToItsNameInAnyCaseAndTheRestComesFromTheBuiltinSkin)
{
    QTemporaryDir dir;
    writePicture(dir.filePath("MAX_BUTTON.PNG"), {25, 69}, Qt::red);
    const auto skin = CVZSkinObject::createForFolder(dir.path());
    for (int id : {12, 13, 14})
        EXPECT_EQ(centreColour(skin->pixmap(id)), QColor(Qt::red)) << id;
    EXPECT_NE(centreColour(skin->pixmap(21)), QColor(Qt::red));
    EXPECT_FALSE(skin->pixmap(21).isNull());
}

TEST(SkinObject, TheFirstFileInNameOrderWinsAndAnUndecodableMatchGivesNullPieces)
{
    QTemporaryDir dir;
    writePicture(dir.filePath("close_button.png"), {25, 69}, Qt::green);
    writePicture(dir.filePath("close_button.old.png"), {25, 69}, Qt::blue);
    writePicture(dir.filePath("Search_Normal.bmp"), {20, 20}, Qt::yellow, "BMP");
    QFile broken(dir.filePath("home.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    const auto skin = CVZSkinObject::createForFolder(dir.path());
    EXPECT_EQ(centreColour(skin->pixmap(21)), QColor(Qt::blue));
    EXPECT_EQ(centreColour(skin->pixmap(91)), QColor(Qt::yellow));
    for (int id : {85, 86, 87})
        EXPECT_TRUE(skin->pixmap(id).isNull()) << id;
}

TEST(SkinObject, SkinbuttonIsCutInThirdsByIntegerDivision)
{
    QTemporaryDir dir;
    QImage strip(100, 20, QImage::Format_ARGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    painter.fillRect(33, 0, 33, 20, Qt::black);
    painter.end();
    ASSERT_TRUE(strip.save(dir.filePath("skinbutton.png")));

    const auto skin = CVZSkinObject::createForFolder(dir.path());
    for (int id : {36, 37, 38})
        EXPECT_EQ(skin->pixmap(id).size(), QSize(33, 20)) << id;
    EXPECT_EQ(centreColour(skin->pixmap(36)), QColor(Qt::white));
    EXPECT_EQ(centreColour(skin->pixmap(38)), QColor(Qt::black)); // x 33
    EXPECT_EQ(centreColour(skin->pixmap(37)), QColor(Qt::white)); // x 66
}

TEST(SkinObject, SetSkinEmptiesTheFrameMapsAndOverwritesTheMainMap)
{
    QTemporaryDir red;
    writePicture(red.filePath("max_button.png"), {25, 69}, Qt::red);
    const auto skin = CVZSkinObject::createForFolder(red.path());
    ASSERT_EQ(centreColour(skin->pixmap(12)), QColor(Qt::red));

    QTemporaryDir empty;
    skin->setSkin(empty.path());
    EXPECT_NE(centreColour(skin->pixmap(12)), QColor(Qt::red));
    EXPECT_FALSE(skin->titlePixmap(0).isNull());
    EXPECT_EQ(skin->skinFolder(), QDir(empty.path()).absolutePath());
}

TEST(SkinObject, TheChooserOffersFourSkinsAndPaintsTheChosenBackground)
{
    const QPixmap tile = CVZSkinObject::instance()->thumbnailPixmap(4);
    ASSERT_FALSE(tile.isNull());
    CVZSkinPreviewWidget chooser(tile);
    const char* names[] = {"蓝蓝天空", "粉红世界", "清淡如水", "闪电迷情"};
    std::vector<int> changes;
    QObject::connect(&chooser, &CVZSkinPreviewWidget::changeSkin, [&](int i) { changes.push_back(i); });
    for (int i = 0; i < 4; ++i) {
        QPushButton* button = chooser.skinButton(i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(names[i]));
        EXPECT_EQ(button->iconSize(), CVZSkinObject::instance()->thumbnailPixmap(i).size());
        button->click();
    }
    EXPECT_EQ(changes, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(chooser.windowFlags().testFlag(Qt::Popup));
}
