// The chat input box: images named by their key, one animation per name,
// pastes from the chat log, Ctrl+Enter and the edit menu.
#include "VZEmotionSet.h"
#include "VZRichEditWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QMovie>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kRichEditWaitMs = 60000;

// The names of the document's images, in text order.
QStringList richEditImageNames(const QTextDocument* document)
{
    QStringList names;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            // One fragment holds one object character per image.
            for (int i = 0; i < it.fragment().length(); ++i)
                names << format.toImageFormat().name();
        }
    }
    return names;
}

// An emoticon set of two animated emoticons in a folder of its own.
class RichEditEmotions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.path() + QStringLiteral("/");
        for (const char* name : {"smile.gif", "cry.gif"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(":/Skins/inputting.gif"), m_folder + QLatin1String(name)));
        QFile table(m_folder + QStringLiteral("Emotion.xml"));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATA>"
                    "<item pic=\"smile.gif\" name=\"smile\" symbol=\"/:)\"/>"
                    "<item pic=\"cry.gif\" name=\"cry\" symbol=\"/:(\"/>"
                    "</DATA>");
        table.close();
        CVZEmotionSet::clear();
        CVZEmotionSet::loadFrom(m_folder);
        ASSERT_EQ(CVZEmotionSet::count(), 2);
        QApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        CVZEmotionSet::clear();
        QApplication::clipboard()->clear();
    }

    QString smile() const { return m_folder + QStringLiteral("smile.gif"); }

    QTemporaryDir m_dir;
    QString m_folder;
    CVZRichEditWidget m_edit;
};

TEST_F(RichEditEmotions, OneEmoticonTwiceShowsTwoImagesPaintedByOneAnimation)
{
    EXPECT_EQ(m_edit.insertEmotion(QStringLiteral("/:)"), smile()), CVZRichEditWidget::kAnimationStarted);
    m_edit.insertPlainText(QStringLiteral("and"));
    EXPECT_EQ(m_edit.insertEmotion(QStringLiteral("/:)"), smile()),
              CVZRichEditWidget::kAnimationAlreadyRunning);
    EXPECT_EQ(richEditImageNames(m_edit.document()), QStringList({"/:)", "/:)"}));
    EXPECT_EQ(m_edit.animationCount(), 1);

    // The image resource follows the animation's frames.
    auto* movie = m_edit.findChild<QMovie*>();
    ASSERT_NE(movie, nullptr);
    EXPECT_GT(movie->frameCount(), 1);
    QSignalSpy frames(movie, &QMovie::frameChanged);
    while (movie->currentFrameNumber() == 0)
        ASSERT_TRUE(frames.wait(kRichEditWaitMs));
    const QVariant shown =
        m_edit.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("/:)")));
    ASSERT_TRUE(shown.canConvert<QPixmap>());
    EXPECT_EQ(shown.value<QPixmap>().toImage(), movie->currentPixmap().toImage());
}

TEST_F(RichEditEmotions, AfterClearingTheSameEmoticonAnimatesAgain)
{
    m_edit.insertEmotion(QStringLiteral("/:)"), smile());
    m_edit.insertEmotion(QStringLiteral("/:("), m_folder + QStringLiteral("cry.gif"));
    QPointer<QMovie> first = m_edit.findChild<QMovie*>();
    m_edit.clearContent();
    EXPECT_TRUE(m_edit.document()->isEmpty());
    EXPECT_TRUE(richEditImageNames(m_edit.document()).isEmpty());
    EXPECT_EQ(m_edit.animationCount(), 0);
    EXPECT_TRUE(first.isNull()) << "the animations go with the content";
    EXPECT_TRUE(
        m_edit.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("/:)"))).isNull());

    EXPECT_EQ(m_edit.insertEmotion(QStringLiteral("/:)"), smile()), CVZRichEditWidget::kAnimationStarted);
    EXPECT_EQ(m_edit.animationCount(), 1);
}

TEST_F(RichEditEmotions, ImageNamesComeBackExactlyAsInserted)
{
    // Names are markup-like texts too: each must stay the image's whole name.
    const QString names[] = {QStringLiteral("a'b.png"), QStringLiteral("x\"<y>&z.png"),
                             QStringLiteral("1_1765800000.png"), QStringLiteral("/:)")};
    for (const QString& name : names)
        m_edit.insertEmotion(name, smile());
    EXPECT_EQ(richEditImageNames(m_edit.document()), QStringList(std::begin(names), std::end(names)));
}

TEST_F(RichEditEmotions, AnUnreadablePictureKeepsItsImageWithoutAnimation)
{
    EXPECT_EQ(m_edit.insertEmotion(QStringLiteral("gone.png"), m_folder + QStringLiteral("gone.png")),
              CVZRichEditWidget::kAnimationFileUnreadable);
    EXPECT_EQ(richEditImageNames(m_edit.document()), QStringList({"gone.png"}));
    EXPECT_EQ(m_edit.animationCount(), 0);
}

TEST_F(RichEditEmotions, PasteTurnsLogEmoticonsBackAndHandsOtherPicturesToThePanel)
{
    struct Case
    {
        const char* what;
        std::function<void(QMimeData&)> fill;
        bool toPanel;
        QStringList images;
        QString text;
    };
    const QString upperSmile = smile().toUpper();
    const Case cases[] = {
        {"an emoticon copied from the log, path in another case",
         [&](QMimeData& d) {
             d.setData("emotion/imagename", "smile.gif");
             d.setData("emotion/imageurl", upperSmile.toUtf8());
         },
         false,
         {"/:)"},
         QString()},
        {"a chat picture copied from the log",
         [&](QMimeData& d) {
             d.setData("emotion/imagename", "1_1765800000.png");
             d.setData("emotion/imageurl", QByteArray("/home/clerk/Emotions/1_1765800000.png"));
         },
         true,
         {},
         QString()},
        {"a screenshot on the clipboard",
         [](QMimeData& d) {
             QImage shot(8, 8, QImage::Format_RGB32);
             shot.fill(Qt::red);
             d.setImageData(shot);
         },
         true,
         {},
         QString()},
        {"a name without its address is plain text",
         [](QMimeData& d) {
             d.setData("emotion/imagename", "smile.gif");
             d.setText(QStringLiteral("words"));
         },
         false,
         {},
         QStringLiteral("words")},
        {"plain text",
         [](QMimeData& d) { d.setText(QStringLiteral("你好 <b>x</b>")); },
         false,
         {},
         QStringLiteral("你好 <b>x</b>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVZRichEditWidget edit;
        QList<const QMimeData*> external;
        QObject::connect(&edit, &CVZRichEditWidget::signalInsertExternalEmotion,
                         [&](const QMimeData* data) { external << data; });
        auto* data = new QMimeData;
        c.fill(*data);
        QApplication::clipboard()->setMimeData(data);
        edit.paste();
        ASSERT_EQ(external.count(), c.toPanel ? 1 : 0);
        if (c.toPanel) {
            EXPECT_EQ(external.at(0), QApplication::clipboard()->mimeData());
        }
        EXPECT_EQ(richEditImageNames(edit.document()), c.images);
        EXPECT_EQ(edit.animationCount(), c.images.size());
        EXPECT_EQ(edit.toPlainText().remove(QChar::ObjectReplacementCharacter), c.text);
    }
}

TEST(RichEditKeys, EnterWithOrWithoutControlStartsAParagraph)
{
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(QStringLiteral("key %1 modifiers %2").arg(key).arg(modifiers).toStdString());
            CVZRichEditWidget edit;
            edit.insertPlainText(QStringLiteral("ab"));
            edit.moveCursor(QTextCursor::Left);
            QTest::keyClick(&edit, key, modifiers);
            EXPECT_EQ(edit.document()->blockCount(), 2);
            EXPECT_EQ(edit.toPlainText(), QStringLiteral("a\nb"));
        }
    }
}

TEST(RichEditMenu, EntriesFollowTheSelectionAndTheClipboard)
{
    struct Case
    {
        const char* what;
        bool select;
        const char* clipboardText; // nullptr: an empty clipboard
        bool clipboardImage;
        bool cutCopy, paste;
    };
    const Case cases[] = {
        {"nothing", false, nullptr, false, false, false},
        {"text on the clipboard", false, "x", false, false, true},
        {"a picture on the clipboard", false, nullptr, true, false, true},
        {"a selection", true, nullptr, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::clipboard()->clear();
        if (c.clipboardText)
            QApplication::clipboard()->setText(QString::fromUtf8(c.clipboardText));
        if (c.clipboardImage) {
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            QApplication::clipboard()->setImage(picture);
        }
        CVZRichEditWidget edit;
        edit.setPlainText(QStringLiteral("some text"));
        if (c.select)
            edit.selectAll();
        else
            edit.moveCursor(QTextCursor::End);
        bool seen = false;
        // The menu runs its own loop: read it from inside, then close it.
        QTimer::singleShot(0, &edit, [&] {
            seen = edit.editMenu()->isVisible();
            EXPECT_EQ(edit.cutAction()->isEnabled(), c.cutCopy);
            EXPECT_EQ(edit.copyAction()->isEnabled(), c.cutCopy);
            EXPECT_EQ(edit.pasteAction()->isEnabled(), c.paste);
            EXPECT_TRUE(edit.selectAllAction()->isEnabled());
            edit.editMenu()->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(50, 50));
        QApplication::sendEvent(edit.viewport(), &event);
        EXPECT_TRUE(seen);
        const QList<QAction*> entries = edit.editMenu()->actions();
        ASSERT_EQ(entries.size(), 4);
        EXPECT_EQ(entries[0]->text(), QStringLiteral("剪 切"));
        EXPECT_EQ(entries[3]->text(), QStringLiteral("全 选"));
    }
    QApplication::clipboard()->clear();
}

} // namespace
