// The skin on a high-DPI screen: at device pixel ratio 2 every skin id keeps
// its logical size and brings twice the pixels, cut from the "@2x" twin of
// its file at the same place; at ratio 1 nothing changes. A child run of this
// program under QT_SCALE_FACTOR=2 checks what reads the application's ratio.
#include "VZEmotionWidget.h"
#include "VZSkinObject.h"
#include "VZSystemButton.h"
#include "VZWidget.h"
#include "vztest_pump.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

const QString kHighDpiProgramSkins = QStringLiteral(KWZKF_ARTWORK_DIR "/program/Skins");
const char* const kHighDpiChildMarker = "KWZKF_SKIN_HIGH_DPI_CHILD";
constexpr int kHighDpiChildWaitMs = 60000;
constexpr QImage::Format kHighDpiFormat = QImage::Format_ARGB32_Premultiplied;
// The chat log's line icons in the program's Skins folder: pictures of the
// log page, drawn by their own generator.
const QStringList kHighDpiChatLogIcons = {"ReceiveSMS.png", "SendSMS.png",    "Tip_False.png",
                                          "Tip_Notice.png", "Tip_Remind.png", "Tip_Succeed.png"};

// Pictures style sheets cut with border-image slices: Qt reads the slices in
// a twin's own pixels, so these have none (the generator's list).
const QStringList kHighDpiSlicedByStyleSheets = {
    "chat_title_bg.png",    "LineEdit_Disabled.png", "LineEdit_Hover.png",   "LineEdit_Normal.png",
    "login_background.png", "minicard_bkg.png",      "rm_win_bg.png",        "setting_bg.png",
    "settingtab_bg.png",    "tab_center_normal.png", "tab_center_over.png",  "tab_center_select.png",
    "tab_left_normal.png",  "tab_left_over.png",     "tab_right_normal.png", "tab_right_over.png"};

QPixmap highDpiLookup(const CVZSkinObject& skin, int id)
{
    if (id <= 2)
        return skin.titlePixmap(id);
    if (id <= 7)
        return skin.edgePixmap(id);
    return skin.pixmap(id);
}

// Mean difference per channel (premultiplied) between a 1x piece and its 2x
// piece brought down to 1x: small for the same drawing at the same place.
double highDpiDifference(const QPixmap& once, const QPixmap& twice)
{
    const QImage a = once.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = twice.toImage()
                         .scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    }
    return sum / (4.0 * a.width() * a.height());
}

void highDpiWrite(const QString& path, const QSize& size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

QColor highDpiCentre(const QPixmap& picture)
{
    const QImage image = picture.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

TEST(SkinHighDpi, AtRatioTwoEveryIdKeepsItsLogicalSizeWithTwiceThePixelsOfTheSameDrawing)
{
    // The program's folder holds the four files without a built-in copy;
    // the rest comes from the built-in skin.
    const auto once = CVZSkinObject::createForFolder(kHighDpiProgramSkins, 1);
    const auto twice = CVZSkinObject::createForFolder(kHighDpiProgramSkins, 2);
    EXPECT_EQ(twice->devicePixelRatio(), 2);

    for (const auto& image : CVZSkinObject::images()) {
        SCOPED_TRACE(image.name);
        // The title banners' glyphs are rendered for each size on their own:
        // the same word, with more difference in the strokes (and in the
        // title icon's edges before it).
        const bool banner = QByteArray(image.name).endsWith("_title");
        // A picture that style sheets slice has no twin: its 1x pixels serve.
        const int ratio =
            kHighDpiSlicedByStyleSheets.contains(QString::fromLatin1(image.name) + ".png") ? 1 : 2;
        std::vector<int> ids;
        for (const auto& piece : image.pieces)
            ids.push_back(piece.id);
        if (image.pieces.empty())
            ids.push_back(image.wholeId);
        for (int id : ids) {
            SCOPED_TRACE(id);
            const QPixmap a = highDpiLookup(*once, id);
            const QPixmap b = highDpiLookup(*twice, id);
            ASSERT_FALSE(a.isNull());
            ASSERT_FALSE(b.isNull());
            EXPECT_EQ(a.devicePixelRatio(), 1);
            EXPECT_EQ(b.devicePixelRatio(), ratio);
            EXPECT_EQ(CVZSkinObject::logicalSize(b), CVZSkinObject::logicalSize(a));
            EXPECT_EQ(b.size(), a.size() * ratio);
            // A cut at the 1x rectangle of the 2x picture would show another part.
            EXPECT_LT(highDpiDifference(a, b), banner ? 36.0 : 12.0);
        }
    }
    for (int id = 0; id < 8; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(twice->thumbnailPixmap(id).size(), once->thumbnailPixmap(id).size() * 2);
        EXPECT_EQ(CVZSkinObject::logicalSize(twice->thumbnailPixmap(id)), once->thumbnailPixmap(id).size());
    }
}

TEST(SkinHighDpi, AtRatioOneThePiecesAreTheOneTimesFilesCutAsBefore)
{
    const auto skin = CVZSkinObject::createForFolder(kHighDpiProgramSkins, 1);
    for (const auto& image : CVZSkinObject::images()) {
        SCOPED_TRACE(image.name);
        QString path = QStringLiteral(":/Skins/%1.png").arg(QLatin1String(image.name));
        if (!QFile::exists(path))
            path = kHighDpiProgramSkins + QStringLiteral("/%1.png").arg(QLatin1String(image.name));
        const QImage file(path);
        ASSERT_FALSE(file.isNull());
        if (image.pieces.empty()) {
            EXPECT_EQ(highDpiLookup(*skin, image.wholeId).toImage().convertToFormat(kHighDpiFormat),
                      file.convertToFormat(kHighDpiFormat));
            continue;
        }
        for (const auto& piece : image.pieces) {
            SCOPED_TRACE(piece.id);
            const QImage cut =
                file.copy(CVZSkinObject::pieceRect(piece, file.size())).convertToFormat(kHighDpiFormat);
            EXPECT_EQ(highDpiLookup(*skin, piece.id).toImage().convertToFormat(kHighDpiFormat), cut);
        }
    }
}

TEST(SkinHighDpi, EveryOneTimesPictureHasItsTwinAtExactlyTwiceItsSize)
{
    int pictures = 0;
    for (const QString& folder : {QStringLiteral(":/Skins"), kHighDpiProgramSkins}) {
        QStringList names = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
        for (const QString& name : names) {
            if (name.endsWith(QLatin1String("@2x.png")))
                continue;
            if (kHighDpiChatLogIcons.contains(name) || kHighDpiSlicedByStyleSheets.contains(name))
                continue;
            SCOPED_TRACE(name.toStdString());
            ++pictures;
            const QImage once(folder + "/" + name);
            const QImage twice(folder + "/" + name.chopped(4) + "@2x.png");
            ASSERT_FALSE(twice.isNull());
            EXPECT_EQ(twice.size(), once.size() * 2);
        }
        // No twin without its picture.
        for (const QString& name : names.filter(QStringLiteral("@2x.png")))
            EXPECT_TRUE(QFile::exists(folder + "/" + name.left(name.size() - 7) + ".png"))
                << name.toStdString();
    }
    EXPECT_GT(pictures, 100);
}

TEST(SkinHighDpi, ATwinIsTakenOnlyFromTheFolderOfItsPictureAndOnlyAtTwiceItsSize)
{
    QTemporaryDir dir;
    // A skin's own 1x file with no twin: the built-in twin belongs to
    // another drawing and is not used.
    highDpiWrite(dir.filePath("max_button.png"), {25, 69}, Qt::red);
    // A twin of the wrong size: the 1x picture serves.
    highDpiWrite(dir.filePath("home.png"), {23, 69}, Qt::green);
    highDpiWrite(dir.filePath("home@2x.png"), {40, 40}, Qt::blue);
    // A twin that fits: cut at twice the rectangles.
    highDpiWrite(dir.filePath("close_button.png"), {25, 69}, Qt::yellow);
    highDpiWrite(dir.filePath("close_button@2x.png"), {50, 138}, Qt::cyan);

    const auto skin = CVZSkinObject::createForFolder(dir.path(), 2);
    const struct
    {
        int id;
        QColor colour;
        qreal ratio;
    } cases[] = {{12, Qt::red, 1}, {85, Qt::green, 1}, {21, Qt::cyan, 2}, {23, Qt::cyan, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QPixmap piece = skin->pixmap(c.id);
        EXPECT_EQ(highDpiCentre(piece), c.colour);
        EXPECT_EQ(piece.devicePixelRatio(), c.ratio);
        EXPECT_EQ(CVZSkinObject::logicalSize(piece), QSize(c.id == 85 ? 23 : 25, 23));
    }
    // The rest of the skin still comes from the built-in twins.
    EXPECT_EQ(skin->pixmap(79).devicePixelRatio(), 2);
}

// Run only in the child started below, on a screen of ratio 2.
TEST(SkinHighDpiChild, TheApplicationsRatioPicksTheTwinsAndKeepsLogicalSizes)
{
    if (qEnvironmentVariableIsEmpty(kHighDpiChildMarker))
        GTEST_SKIP() << "runs in the child of ThePicturesFollowTheApplicationsRatio";
    ASSERT_EQ(qGuiApp->devicePixelRatio(), 2);
    CVZSkinObject* skin = CVZSkinObject::instance();
    EXPECT_EQ(skin->devicePixelRatio(), 2);
    EXPECT_EQ(skin->pixmap(21).devicePixelRatio(), 2);

    const QPixmap picture = CVZSkinObject::loadPicture(QStringLiteral(":/Skins/item_close.png"));
    EXPECT_EQ(picture.devicePixelRatio(), 2);
    EXPECT_EQ(picture.size(), QSize(22, 22));
    EXPECT_EQ(CVZSkinObject::logicalSize(picture), QSize(11, 11));
    // A picture without a twin (a frame that style sheets stretch) and a
    // missing one stay as they are.
    EXPECT_EQ(CVZSkinObject::loadPicture(QStringLiteral(":/Skins/setting_bg.png")).devicePixelRatio(), 1);
    // An animation is played from its twin, each frame at ratio 2.
    QLabel animation;
    CVZSkinObject::playAnimation(&animation, QStringLiteral(":/Skins/uploading.gif"));
    ASSERT_TRUE(vztest::pumpUntil([&] { return !animation.pixmap(Qt::ReturnByValue).isNull(); }, 60000));
    EXPECT_EQ(animation.pixmap(Qt::ReturnByValue).devicePixelRatio(), 2);
    EXPECT_EQ(CVZSkinObject::logicalSize(animation.pixmap(Qt::ReturnByValue)), QSize(32, 32));
    // A cell of the emoticon picker plays the emoticon's twin at its size in points.
    CVZEmotionLabel cell(QStringLiteral("e01"), QStringLiteral(KWZKF_ARTWORK_DIR "/program/Emotions/e01.gif"),
                         QSize(32, 32));
    const QLabel* shown = cell.findChild<QLabel*>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(cell.movie()->fileName(), QStringLiteral(KWZKF_ARTWORK_DIR "/program/Emotions/e01@2x.gif"));
    EXPECT_EQ(shown->pixmap(Qt::ReturnByValue).devicePixelRatio(), 2);
    EXPECT_EQ(CVZSkinObject::logicalSize(shown->pixmap(Qt::ReturnByValue)), QSize(30, 30));
    EXPECT_TRUE(CVZSkinObject::loadPicture(QStringLiteral(":/Skins/no_such.png")).isNull());

    CVZSystemButton close(nullptr, 21, 23, 22);
    EXPECT_EQ(close.size(), QSize(25, 23));

    // A frame drawn at twice the pixels is cut at its logical margins: a
    // border 10 logical pixels wide, 20 device pixels, stays 10 wide.
    QImage frame(QSize(60, 60), QImage::Format_ARGB32);
    frame.fill(Qt::red);
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            frame.setPixelColor(x, y, Qt::green);
    QPixmap source = QPixmap::fromImage(frame);
    source.setDevicePixelRatio(2);
    CVZWidget widget;
    widget.setBorderMargins(10, 10, 10, 10);
    widget.resize(100, 80);
    widget.setBorderPixmap(source);
    const QImage back = widget.background().toImage();
    ASSERT_EQ(back.size(), QSize(200, 160));
    EXPECT_EQ(back.pixelColor(2 * 8, 2 * 40), QColor(Qt::red));
    EXPECT_EQ(back.pixelColor(2 * 12, 2 * 40), QColor(Qt::green));
    EXPECT_EQ(back.pixelColor(2 * 91, 2 * 71), QColor(Qt::red));
    EXPECT_EQ(back.pixelColor(2 * 50, 2 * 40), QColor(Qt::green));

    // A style sheet's border image keeps its one-pixel frame at the edge:
    // the chat head's white body stays white right up to its frame.
    QFrame head;
    head.setObjectName(QStringLiteral("highDpiHead"));
    head.setStyleSheet(QStringLiteral("QFrame#highDpiHead{border-width:1px;border-image: "
                                      "url(:/Skins/chat_title_bg.png) 1 1 1 1 stretch stretch;}"));
    head.resize(300, 60);
    const QImage drawn = head.grab().toImage();
    ASSERT_EQ(drawn.size(), QSize(600, 120));
    for (const int x : {8, 300, 590})
        EXPECT_EQ(drawn.pixelColor(x, 60), QColor(Qt::white)) << "device x " << x;
}

TEST(SkinHighDpi, ThePicturesFollowTheApplicationsRatio)
{
    // At ratio 1 the pictures by path are the 1x files.
    ASSERT_EQ(qGuiApp->devicePixelRatio(), 1);
    const QPixmap picture = CVZSkinObject::loadPicture(QStringLiteral(":/Skins/item_close.png"));
    EXPECT_EQ(picture.devicePixelRatio(), 1);
    EXPECT_EQ(picture.size(), QSize(11, 11));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHighDpiChildMarker), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SkinHighDpiChild.*")});
    ASSERT_TRUE(child.waitForFinished(kHighDpiChildWaitMs));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("SKIPPED"))) << output.toStdString();
}
