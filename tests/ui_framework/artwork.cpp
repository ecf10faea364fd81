// Our own artwork against what the windows expect of it: every file of the
// skin table is there and holds every piece it is cut into, the pictures that
// code and style sheets name by resource path exist, and the program folder
// brings the sounds and the four skin files that have no built-in copy.
#include "VZPictureTwin.h"
#include "VZSkinObject.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

const QString kProgramFolder = QStringLiteral(KWZKF_ARTWORK_DIR "/program");
const QString kShareFolder = QStringLiteral(KWZKF_ARTWORK_DIR "/share");

QString builtinOrProgramFile(const QString& name)
{
    for (const QString& folder : {QStringLiteral(":/Skins/"), kProgramFolder + QStringLiteral("/Skins/")}) {
        const QString path = folder + name + QStringLiteral(".png");
        if (QFile::exists(path))
            return path;
    }
    return QString();
}

} // namespace

TEST(Artwork, EveryFileOfTheSkinTableHoldsEveryPieceItIsCutInto)
{
    initKwzkfResources();
    std::vector<CVZSkinObject::Image> all = CVZSkinObject::images();
    for (const auto& image : CVZSkinObject::previewImages())
        all.push_back(image);
    for (const auto& image : all) {
        SCOPED_TRACE(image.name);
        const QString path = builtinOrProgramFile(QString::fromLatin1(image.name));
        ASSERT_FALSE(path.isEmpty());
        const QImage picture(path);
        ASSERT_FALSE(picture.isNull());
        const QRect bounds = picture.rect();
        for (const auto& piece : image.pieces) {
            SCOPED_TRACE(piece.id);
            const QRect cut = CVZSkinObject::pieceRect(piece, picture.size());
            EXPECT_FALSE(cut.isEmpty());
            EXPECT_TRUE(bounds.contains(cut)) << "picture " << bounds.width() << "x" << bounds.height();
        }
    }
}

TEST(Artwork, FourSkinFilesLiveOnlyInTheProgramFolder)
{
    initKwzkfResources();
    for (const char* name :
         {"close_button_transparent", "mini_button_transparent", "skinbutton", "calc_tool"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(QFile::exists(QStringLiteral(":/Skins/%1.png").arg(QLatin1String(name))));
        EXPECT_TRUE(QFile::exists(kProgramFolder + QStringLiteral("/Skins/%1.png").arg(QLatin1String(name))));
    }
    // With the program's skin folder every id has a picture.
    const auto skin = CVZSkinObject::createForFolder(kProgramFolder + QStringLiteral("/Skins"));
    for (int id = 0; id <= 210; ++id) {
        const QPixmap picture = id <= 2   ? skin->titlePixmap(id)
                                : id <= 7 ? skin->edgePixmap(id)
                                          : skin->pixmap(id);
        EXPECT_FALSE(picture.isNull()) << id;
    }
    EXPECT_EQ(skin->pixmap(36).width() * 3, QImage(kProgramFolder + "/Skins/skinbutton.png").width());
}

TEST(Artwork, PicturesNamedByResourcePathExistAtTheSizesTheWindowsUse)
{
    initKwzkfResources();
    struct Case
    {
        const char* path;
        QSize size; // empty: any size
    } cases[] = {
        {":/Skins/setting_bg.png", {}},
        {":/Skins/item_close.png", {11, 11}},
        {":/Skins/bubble_tip.png", {}},
        {":/Skins/uploading.gif", {32, 32}},
        {":/Skins/inputting.gif", {16, 16}},
        {":/Skins/login_log.gif", {}},
        {":/Skins/screenshot.png", {32, 32}},
        {":/Skins/checkbox2_normal.png", {15, 15}},
        {":/Skins/checkbox2_check.png", {15, 15}},
        {":/Skins/checkbox2_over.png", {15, 15}},
        {":/Skins/checkbox_normal.png", {}},
        {":/Skins/checkbox_over.png", {}},
        {":/Skins/checkbox_check.png", {}},
        {":/Skins/radiobutton_normal.png", {}},
        {":/Skins/radiobutton_over.png", {}},
        {":/Skins/radiobutton_check.png", {}},
        {":/Skins/login_bg.png", {305, 396}},
        {":/Skins/login_background.png", {}},
        {":/Skins/aboutzjkf.png", {}},
        {":/Skins/consult_info_bg.png", {}},
        {":/Skins/chat_title_bg.png", {}},
        {":/Skins/rm_win_bg.png", {}},
        {":/Skins/minicard_bkg.png", {}},
        {":/Skins/settingtab_bg.png", {}},
        {":/Skins/menu_bg.png", {}},
        {":/Skins/LineEdit_Normal.png", {}},
        {":/Skins/LineEdit_Hover.png", {}},
        {":/Skins/LineEdit_Disabled.png", {}},
        {":/Skins/tab_left_normal.png", {}},
        {":/Skins/tab_left_over.png", {}},
        {":/Skins/tab_right_normal.png", {}},
        {":/Skins/tab_right_over.png", {}},
        {":/Skins/tab_center_normal.png", {}},
        {":/Skins/tab_center_over.png", {}},
        {":/Skins/tab_center_select.png", {}},
        {":/Skins/combox_right_normal.png", {}},
        {":/Skins/combox_right_over.png", {}},
        {":/Skins/combox_right_press.png", {}},
        {":/Skins/account_list_button_normal.png", {}},
        {":/Skins/account_list_button_over.png", {}},
        {":/Skins/account_list_button_press.png", {}},
        {":/Skins/down_arrow.png", {}},
        {":/Skins/status_online.png", {}},
        {":/Skins/status_busy.png", {}},
        {":/Skins/status_leave.png", {}},
        {":/Skins/receive_activevisitor.png", {}},
        {":/Skins/receive_message.png", {}},
        {":/Skins/receive_transfervisitor.png", {}},
        {":/Skins/receive_file.png", {}},
        {":/Skins/frequent_floder.png", {}},
        {":/Skins/frequent_file.png", {}},
        {":/Skins/frequent_files_empty.png", {48, 40}},
        {":/Skins/send_frequent_file.png", {}},
        {":/Skins/download_frequent_file.png", {}},
        {":/Skins/login_btn_normal.png", {}},
        {":/Skins/login_btn_hover.png", {}},
        {":/Skins/login_btn_pressed.png", {}},
        {":/Skins/cancel_normal.png", {}},
        {":/Skins/cancel_hover.png", {}},
        {":/Skins/cancel_pressed.png", {}},
        {":/Skins/user_icon.png", {}},
        {":/Skins/pwd_icon.png", {}},
        {":/kwzkf.png", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QImageReader reader(QString::fromLatin1(c.path));
        const QImage picture = reader.read();
        ASSERT_FALSE(picture.isNull()) << reader.errorString().toStdString();
        if (!c.size.isEmpty()) {
            EXPECT_EQ(picture.size(), c.size);
        }
    }
    for (const char* direction : {"up", "down", "left", "right"}) {
        for (const char* state : {"normal", "hover", "press"}) {
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/Skins/%1_%2.png").arg(direction, state)))
                << direction << state;
        }
    }
    QMovie movie(QStringLiteral(":/Skins/uploading.gif"));
    EXPECT_TRUE(movie.isValid());
    EXPECT_GT(movie.frameCount(), 1);
}

TEST(Artwork, TheProgramFolderBringsTheReminderSoundsAndTheDesktopEntry)
{
    for (const char* name : {"message", "dialogue", "online", "receivedfile", "transfer"}) {
        SCOPED_TRACE(name);
        QFile wav(kProgramFolder + QStringLiteral("/Sound/%1.wav").arg(QLatin1String(name)));
        ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
        const QByteArray head = wav.read(44);
        EXPECT_TRUE(head.startsWith("RIFF"));
        EXPECT_EQ(head.mid(8, 8), QByteArray("WAVEfmt "));
        EXPECT_GT(wav.size(), 1000);
    }
    QSettings entry(kShareFolder + QStringLiteral("/applications/kwzkf.desktop"), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("KWZKF"));
    EXPECT_EQ(entry.value(QStringLiteral("Icon")).toString(), QStringLiteral("kwzkf"));
    EXPECT_EQ(QImage(kShareFolder + QStringLiteral("/icons/hicolor/32x32/apps/kwzkf.png")).size(),
              QSize(32, 32));
}

namespace {

QImage builtin(const QString& name)
{
    return QImage(QStringLiteral(":/Skins/%1.png").arg(name)).convertToFormat(QImage::Format_ARGB32);
}

// Relative luminance (sRGB), for the contrast of a text against its band.
double luminance(QRgb colour)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
           0.0722 * channel(qBlue(colour));
}

} // namespace

// A banner that a window shows as its title starts with the dialogs' title
// icon (skin picture 168), as the written titles do; the rest is the name.
TEST(Artwork, EachTitleBannerIsItsOwnWhiteTextAtOneAndTwiceItsSize)
{
    initKwzkfResources();
    struct Banner
    {
        const char* name;
        QSize size;
        bool icon;
    };
    const Banner banners[] = {
        {"login_title", {120, 20}, false},       {"frequent_sentence_title", {100, 15}, false},
        {"transfer_title", {100, 16}, true},     {"setting_title", {100, 16}, true},
        {"visitor_card_title", {100, 16}, true}, {"conversations_title", {100, 16}, true}};
    // Skin picture 168 is cut from project_image at (16, 0).
    const QImage titleIcon = builtin(QStringLiteral("project_image")).copy(16, 0, 16, 16);
    std::vector<QImage> seen;
    for (const Banner& banner : banners) {
        SCOPED_TRACE(banner.name);
        const QImage picture = builtin(QLatin1String(banner.name));
        const QImage twice = builtin(QLatin1String(banner.name) + QStringLiteral("@2x"));
        EXPECT_EQ(picture.size(), banner.size);
        EXPECT_EQ(twice.size(), banner.size * 2);
        const int textLeft = banner.icon ? 22 : 0;
        if (banner.icon) {
            EXPECT_EQ(picture.copy(0, 0, 16, 16), titleIcon);
        }
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = textLeft; x < picture.width(); ++x) {
                const QRgb pixel = picture.pixel(x, y);
                if (qAlpha(pixel) == 0)
                    continue;
                ++inked;
                EXPECT_EQ(pixel | 0xff000000u, 0xffffffffu) << x << "," << y;
            }
        }
        EXPECT_GT(inked, 30); // a word, not a speck
        for (const QImage& other : seen)
            EXPECT_NE(picture, other);
        seen.push_back(picture);
    }
}

TEST(Artwork, TheMenuHoverBandFitsTheRowAndCarriesWhiteText)
{
    initKwzkfResources();
    const QImage band = builtin(QStringLiteral("menu_selected"));
    ASSERT_EQ(band.size(), QSize(130, 22)); // the row's size: drawn, not stretched
    EXPECT_EQ(builtin(QStringLiteral("menu_selected@2x")).size(), QSize(260, 44));
    const QRgb middle = band.pixel(65, 11);
    EXPECT_EQ(qAlpha(middle), 255);
    EXPECT_GE(1.05 / (luminance(middle) + 0.05), 4.5) << "white text on the band";
}

TEST(Artwork, TheTwoPageTabsShowDifferentPicturesInThreeStates)
{
    initKwzkfResources();
    const QImage work = builtin(QStringLiteral("platform_button"));
    const QImage pages = builtin(QStringLiteral("management_button"));
    ASSERT_EQ(work.size(), QSize(85, 96));
    ASSERT_EQ(pages.size(), QSize(85, 96));
    EXPECT_EQ(builtin(QStringLiteral("platform_button@2x")).size(), QSize(170, 192));
    EXPECT_EQ(builtin(QStringLiteral("management_button@2x")).size(), QSize(170, 192));
    for (int state = 0; state < 3; ++state) {
        SCOPED_TRACE(state);
        EXPECT_NE(work.copy(0, state * 32, 85, 32), pages.copy(0, state * 32, 85, 32));
        EXPECT_NE(work.copy(0, state * 32, 85, 32), work.copy(0, ((state + 1) % 3) * 32, 85, 32));
    }
}

TEST(Artwork, TheFrequentFilePicturesComeAlsoAtTwiceTheirSize)
{
    initKwzkfResources();
    const struct
    {
        const char* name;
        QSize size;
    } pictures[] = {{"frequent_floder", {16, 16}},
                    {"frequent_file", {16, 16}},
                    {"send_frequent_file", {11, 11}},
                    {"download_frequent_file", {11, 11}}};
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const QImage once = builtin(QLatin1String(picture.name));
        const QImage twice = builtin(QLatin1String(picture.name) + QStringLiteral("@2x"));
        EXPECT_EQ(once.size(), picture.size);
        EXPECT_EQ(twice.size(), picture.size * 2);
        // The same drawing: about the same share of the picture is ink.
        const auto inked = [](const QImage& image) {
            int ink = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ink += qAlpha(image.pixel(x, y)) > 127 ? 1 : 0;
            return double(ink) / (image.width() * image.height());
        };
        EXPECT_GT(inked(once), 0.15);
        EXPECT_NEAR(inked(twice), inked(once), 0.1);
    }
}

namespace {

// The bounding box of a picture's ink (pixels at least half covered).
QRect inkedBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 127)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(Artwork, TheAnimationsTheEmoticonsAndTheLogsTipIconsComeAlsoAtTwiceTheirSize)
{
    initKwzkfResources();
    QStringList files = {":/Skins/uploading.gif", ":/Skins/login_log.gif", ":/Skins/inputting.gif"};
    for (const char* tip : {"Tip_Succeed", "Tip_False", "Tip_Remind", "Tip_Notice"})
        files << kProgramFolder + QStringLiteral("/Skins/%1.png").arg(QLatin1String(tip));
    const QStringList emoticons = QDir(kProgramFolder + QStringLiteral("/Emotions"))
                                      .entryList({QStringLiteral("e??.gif")}, QDir::Files);
    ASSERT_GE(emoticons.size(), 45);
    for (const QString& name : emoticons)
        files << kProgramFolder + QStringLiteral("/Emotions/") + name;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        QMovie once(file);
        QMovie twice(vztwin::twinPath(file));
        ASSERT_TRUE(once.isValid());
        ASSERT_TRUE(twice.isValid());
        EXPECT_EQ(twice.frameCount(), once.frameCount());
        ASSERT_TRUE(once.jumpToFrame(0));
        ASSERT_TRUE(twice.jumpToFrame(0));
        const QImage small = once.currentImage();
        const QImage large = twice.currentImage();
        EXPECT_EQ(large.size(), small.size() * 2);
        // The same drawing, not a blank or another picture: the ink lies
        // in the same place at both sizes, within two pixels of the small
        // one (a sharp tip below half a pixel is left out at 1x only).
        const QRect ink = inkedBox(small);
        const QRect twiceInk = inkedBox(large);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_NEAR(twiceInk.left() / 2.0, ink.left(), 2.0);
        EXPECT_NEAR(twiceInk.top() / 2.0, ink.top(), 2.0);
        EXPECT_NEAR(twiceInk.width() / 2.0, ink.width(), 2.0);
        EXPECT_NEAR(twiceInk.height() / 2.0, ink.height(), 2.0);
    }
}

TEST(Artwork, EveryEmoticonFillsItsPictureLikeTheFaces)
{
    // Side by side in the picker, a thing drawn much smaller or slimmer than
    // the faces (about 21 of 24 pixels) looks like a mistake.
    const QStringList emoticons = QDir(kProgramFolder + QStringLiteral("/Emotions"))
                                      .entryList({QStringLiteral("e??.png")}, QDir::Files);
    ASSERT_GE(emoticons.size(), 45);
    for (const QString& name : emoticons) {
        SCOPED_TRACE(name.toStdString());
        const QRect ink = inkedBox(QImage(kProgramFolder + QStringLiteral("/Emotions/") + name)
                                       .convertToFormat(QImage::Format_ARGB32));
        EXPECT_GE(std::max(ink.width(), ink.height()), 18);
        EXPECT_GE(ink.width() * ink.height(), 150);
    }
}

TEST(Artwork, AnAnimationIsPlayedFromItsTwinOnAScreenOfRatioTwoOnlyWhenTheTwinFits)
{
    initKwzkfResources();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& name, int size) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image.save(dir.filePath(name));
    };
    ASSERT_TRUE(write(QStringLiteral("fits.png"), 16) && write(QStringLiteral("fits@2x.png"), 32));
    ASSERT_TRUE(write(QStringLiteral("odd.png"), 16) && write(QStringLiteral("odd@2x.png"), 24));
    ASSERT_TRUE(write(QStringLiteral("alone.png"), 16));
    const struct
    {
        QString path;
        qreal screen;
        QString file;
        qreal ratio;
    } cases[] = {
        {QStringLiteral(":/Skins/uploading.gif"), 2, QStringLiteral(":/Skins/uploading@2x.gif"), 2},
        {QStringLiteral(":/Skins/uploading.gif"), 1, QStringLiteral(":/Skins/uploading.gif"), 1},
        {dir.filePath(QStringLiteral("fits.png")), 2, dir.filePath(QStringLiteral("fits@2x.png")), 2},
        {dir.filePath(QStringLiteral("odd.png")), 2, dir.filePath(QStringLiteral("odd.png")), 1},
        {dir.filePath(QStringLiteral("alone.png")), 2, dir.filePath(QStringLiteral("alone.png")), 1},
        {dir.filePath(QStringLiteral("missing.png")), 2, dir.filePath(QStringLiteral("missing.png")), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " at " + std::to_string(c.screen));
        qreal ratio = 0;
        EXPECT_EQ(CVZSkinObject::animationFile(c.path, &ratio, c.screen), c.file);
        EXPECT_EQ(ratio, c.ratio);
    }
}
