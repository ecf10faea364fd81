// The four ways a picture or an emoticon enters the chat input: a screenshot
// through the clipboard, a chosen picture file, an emoticon from the picker
// and an image dropped or pasted. Each picture lands in the user's picture
// folder under a fresh name with its log copy, goes into the input under that
// name and is uploaded from there when the message is sent.
#include "pictures_fixture.h"

#include "VZChatCenterToolBar.h"
#include "VZEmotionWidget.h"
#include "VZPlatformContent.h"
#include "VZPushButton.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictures_input_test {

using vztest::PicturesTest;

// A desktop of the offscreen screen's usual size, in one colour per half.
QPixmap picturesDesktop()
{
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    for (int y = 300; y < 600; ++y) {
        for (int x = 0; x < 800; ++x)
            image.setPixel(x, y, qRgb(230, 90, 20));
    }
    return QPixmap::fromImage(image);
}

// A mouse event as the clerk's pointer gives it to the tool.
void picturesMouse(QWidget& tool, QEvent::Type type, const QPoint& at, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, tool.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&tool, &event);
}

class PicturesInput : public PicturesTest
{
protected:
    // The next screenshot: the clerk drags from `from` to `to` and presses Return.
    void cutNext(const QPoint& from, const QPoint& to)
    {
        boxes.answer([from, to](QDialog& box) {
            auto& tool = dynamic_cast<CVZShotScreen&>(box);
            picturesMouse(tool, QEvent::MouseButtonPress, from, Qt::LeftButton);
            picturesMouse(tool, QEvent::MouseMove, to, Qt::LeftButton);
            picturesMouse(tool, QEvent::MouseButtonRelease, to, Qt::NoButton);
            QTest::keyClick(&tool, Qt::Key_Return);
            return tool.result();
        });
    }
    // The next picture box chooses `path`.
    void chooseNext(const QString& path)
    {
        boxes.answer([this, path](QDialog& box) {
            auto& dialog = dynamic_cast<QFileDialog&>(box);
            chooserFilters = dialog.nameFilters();
            dialog.selectFile(path);
            return int(QDialog::Accepted);
        });
    }
    QString writePicture(const QString& name, const QSize& size, const QColor& colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = outside.path() + "/" + name;
        EXPECT_TRUE(image.save(path));
        return path;
    }

    CVZPictureScreenGrabber grabber{picturesDesktop()};
    CVZScreenGrabberScope grabberScope{grabber};
    QTemporaryDir outside; // where the clerk's own files are
    QStringList chooserFilters;
};

TEST_F(PicturesInput, AScreenshotIsStoredWithALogCopyAsWideAsTheLogAndUploadedUnscaled)
{
    const QString name = pictureName(".JPG");
    cutNext(QPoint(50, 250), QPoint(749, 349)); // 700 x 100, half blue, half orange
    panel->onScreenShotEvent();

    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].className, "CVZShotScreen");
    EXPECT_EQ(grabber.grabs(), 1);
    EXPECT_EQ(inputImages(), QStringList{name});
    EXPECT_EQ(folderFiles(), (QStringList{name, "mini_" + name}));
    const QImage full = folderPicture(name);
    EXPECT_EQ(full.size(), QSize(700, 100));
    EXPECT_EQ(folderPicture("mini_" + name).size(), QSize(400, 57)) << "the log's width less 16";
    EXPECT_NEAR(full.pixelColor(10, 10).blue(), 200, 8) << "the undimmed desktop";
    EXPECT_NEAR(full.pixelColor(10, 90).red(), 230, 8);

    panel->onSendText();
    ASSERT_EQ(handler->uploads.size(), 1u);
    EXPECT_EQ(handler->uploads[0].path, picturePath(name));
}

TEST_F(PicturesInput, AScreenshotNarrowerThanTheLogIsItsOwnLogCopy)
{
    const QString name = pictureName(".JPG");
    cutNext(QPoint(10, 10), QPoint(109, 59));
    panel->onScreenShotEvent();
    EXPECT_EQ(folderPicture(name).size(), QSize(100, 50));
    EXPECT_EQ(folderPicture("mini_" + name).size(), QSize(100, 50));
}

TEST_F(PicturesInput, ASecondScreenshotInTheSameSecondGetsANameOfItsOwn)
{
    cutNext(QPoint(10, 10), QPoint(109, 59));
    panel->onScreenShotEvent();
    cutNext(QPoint(10, 400), QPoint(59, 449));
    panel->onScreenShotEvent();

    const QString first = pictureName(".JPG");
    const QString second = pictureName("-2.JPG");
    EXPECT_EQ(inputImages(), (QStringList{first, second}));
    EXPECT_EQ(folderPicture(first).size(), QSize(100, 50)) << "the first picture is not overwritten";
    EXPECT_EQ(folderPicture(second).size(), QSize(50, 50));
}

TEST_F(PicturesInput, ACancelledScreenshotOrAnEmptyClipboardInsertsNothing)
{
    boxes.answer(QDialog::Rejected);
    panel->onScreenShotEvent();
    boxes.answer([](QDialog&) {
        QApplication::clipboard()->clear();
        return int(QDialog::Accepted);
    });
    panel->onScreenShotEvent();

    EXPECT_EQ(boxes.records.size(), 2u);
    EXPECT_TRUE(inputImages().isEmpty());
    EXPECT_TRUE(folderFiles().isEmpty());
}

TEST_F(PicturesInput, AChosenPictureIsCopiedUnderAFreshNameWithItsSuffixInLowerCase)
{
    const QString chosen = writePicture("Holiday.PNG", QSize(900, 300), Qt::darkCyan);
    const QString name = pictureName(".png");
    chooseNext(chosen);
    panel->onSendPictureEvent();

    ASSERT_EQ(boxes.records.size(), 1u);
    EXPECT_EQ(boxes.records[0].title, "请选择要发送的图片");
    EXPECT_EQ(chooserFilters, QStringList{"图像文件(*.bmp *.jpg *.jpeg *.gif *.png)"});
    EXPECT_EQ(inputImages(), QStringList{name});
    EXPECT_EQ(folderFiles(), (QStringList{name, "mini_" + name}));
    EXPECT_EQ(folderPicture(name).size(), QSize(900, 300));
    EXPECT_EQ(folderPicture("mini_" + name).size(), QSize(400, 133));
    EXPECT_TRUE(QFileInfo::exists(chosen)) << "the clerk's file stays where it was";

    // What is sent is the copy, not the clerk's file.
    panel->onSendText();
    ASSERT_EQ(handler->uploads.size(), 1u);
    EXPECT_EQ(handler->uploads[0].path, picturePath(name));
}

TEST_F(PicturesInput, TheSameKindOfPictureChosenTwiceInOneSecondGoesInTwice)
{
    const QString chosen = writePicture("a.jpg", QSize(40, 30), Qt::red);
    chooseNext(chosen);
    panel->onSendPictureEvent();
    chooseNext(chosen);
    panel->onSendPictureEvent();
    EXPECT_EQ(inputImages(), (QStringList{pictureName(".jpg"), pictureName("-2.jpg")}));
    EXPECT_TRUE(inFolder("mini_" + pictureName("-2.jpg")));
}

TEST_F(PicturesInput, AChosenGifHasNoLogCopyAndAnUnreadablePictureStaysOutOfTheInput)
{
    // Qt reads GIF but does not write it: one of our emoticons serves.
    const QString gifPath = outside.path() + "/moving.gif";
    ASSERT_TRUE(QFile::copy(QStringLiteral(KWZKF_BINARY_DIR "/ui_framework/artwork/program/Emotions/e01.gif"),
                            gifPath));
    QFile broken(outside.path() + "/broken.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    chooseNext(broken.fileName());
    panel->onSendPictureEvent();
    EXPECT_TRUE(inputImages().isEmpty());
    EXPECT_EQ(folderFiles(), QStringList{pictureName(".png")}) << "the copy stays";

    chooseNext(gifPath);
    panel->onSendPictureEvent();
    EXPECT_EQ(inputImages(), QStringList{pictureName(".gif")});
    EXPECT_FALSE(inFolder("mini_" + pictureName(".gif")));
}

TEST_F(PicturesInput, ThePanelKeepsOneScreenshotToolAsAWindowOfItsOwn)
{
    CVZShotScreen* tool = panel->shotScreen();
    EXPECT_EQ(panel->shotScreen(), tool);
    EXPECT_EQ(tool->parent(), nullptr);
    EXPECT_TRUE(tool->isWindow());
    boxes.answer(QDialog::Rejected);
    panel->onScreenShotEvent();
    EXPECT_EQ(panel->shotScreen(), tool) << "kept after a use";
}

TEST_F(PicturesInput, ACancelledPictureBoxInsertsNothing)
{
    boxes.answer(QDialog::Rejected);
    panel->onSendPictureEvent();
    EXPECT_EQ(boxes.records.size(), 1u);
    EXPECT_TRUE(inputImages().isEmpty());
    EXPECT_TRUE(folderFiles().isEmpty());
}

TEST_F(PicturesInput, APastedImageIsStoredTwiceUnscaledAndAPathItNamesIsNeverRead)
{
    // Another program's picture, naming a file of the visitor's as its source.
    const QString visitorFile = writePicture("visitor.png", QSize(8, 8), Qt::green);
    QImage image(600, 80, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    auto* data = new QMimeData;
    data->setData("emotion/imagename", "visitor.png");
    data->setData("emotion/imageurl", visitorFile.toUtf8());
    data->setImageData(image);
    QApplication::clipboard()->setMimeData(data);
    QFile::remove(visitorFile); // were it read, nothing would be there
    input()->paste();

    const QString name = pictureName(".JPG");
    EXPECT_EQ(inputImages(), QStringList{name});
    EXPECT_EQ(folderPicture(name).size(), QSize(600, 80));
    EXPECT_EQ(folderPicture("mini_" + name).size(), QSize(600, 80))
        << "a pasted image's log copy is not scaled";

    // The same names again, without an image: nothing goes in.
    auto* bare = new QMimeData;
    bare->setData("emotion/imagename", "visitor.png");
    bare->setData("emotion/imageurl", writePicture("visitor.png", QSize(8, 8), Qt::green).toUtf8());
    QApplication::clipboard()->setMimeData(bare);
    input()->paste();
    EXPECT_EQ(inputImages(), QStringList{name});
}

TEST_F(PicturesInput, AnImageDroppedOnTheInputGoesInAsAPicture)
{
    QImage image(30, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QMimeData data;
    data.setImageData(image);
    QWidget* target = input()->viewport();
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);

    const QString name = pictureName(".JPG");
    EXPECT_EQ(inputImages(), QStringList{name});
    EXPECT_EQ(folderPicture(name).size(), QSize(30, 30));
}

TEST_F(PicturesInput, APickedEmoticonGoesInUnderItsSymbolAndOutWithoutAnUpload)
{
    area->emotionPicker()->show();
    emit area->emotionPicker()->onEmotionClicked("/wx");
    EXPECT_FALSE(area->emotionPicker()->isVisible());
    EXPECT_EQ(inputImages(), QStringList{"/wx"});
    EXPECT_EQ(input()->animationCount(), 1) << "its picture was found in the set";
    EXPECT_TRUE(folderFiles().isEmpty());

    panel->onSendText();
    EXPECT_TRUE(handler->uploads.empty());
    ASSERT_EQ(handler->sentLines.size(), 1u);
    vztest::SendingReadBack back(handler->sentLines[0].xml);
    ASSERT_EQ(back.message.items().size(), 1);
    EXPECT_TRUE(back.message.items()[0].isEmotion());
    EXPECT_EQ(back.message.items()[0].content(), "/wx");
}

TEST_F(PicturesInput, TheSettingsHotKeyIsTheScreenshotButtonsShortcut)
{
    const CVZPushButton* button = panel->centerToolBar()->screenShotButton();
    handler->shotHotKey = "Win+Shift+PageDown";
    panel->reloadSendKeySetting();
    EXPECT_EQ(button->shortcut(), QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_PageDown));
    EXPECT_EQ(button->toolTip(), QStringLiteral("屏幕截图Win+Shift+PageDown"));
    handler->shotHotKey.clear();
    panel->reloadSendKeySetting();
    EXPECT_EQ(button->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
}

TEST_F(PicturesInput, WithoutAPictureFolderNothingIsStored)
{
    resetFolders();
    cutNext(QPoint(10, 10), QPoint(109, 59));
    panel->onScreenShotEvent();
    chooseNext(writePicture("b.png", QSize(10, 10), Qt::red));
    panel->onSendPictureEvent();
    EXPECT_TRUE(inputImages().isEmpty());
    EXPECT_TRUE(folderFiles().isEmpty());
}

TEST(PicturesLogCopy, TheLogCopyKeepsAsManyPixelsAsTheLogsScreenShows)
{
    struct Case
    {
        const char* what;
        int picture;
        int log;
        qreal ratio;
        int width;
    } cases[] = {
        {"narrower than the log: kept", 300, 400, 1, 0},
        {"wider: the log's width", 700, 400, 1, 400},
        {"a dense screen: twice the log's width", 1000, 400, 2, 800},
        {"a dense screen, narrower than its pixels: kept", 700, 400, 2, 0},
        {"a log not laid out: kept", 700, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CVZChattingContent::logCopyWidth(c.picture, c.log, c.ratio), c.width);
    }
}

} // namespace pictures_input_test
