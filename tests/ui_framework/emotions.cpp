// The emoticon set read from Emotion.xml, its lookups, the picker grid, and
// the set the program ships (made by resources/generators/emotions.py).

#include "VZEmotionSet.h"
#include "VZEmotionWidget.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QMovie>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A folder with pictures and an Emotion.xml; the set starts empty and
// unloaded and is emptied again afterwards.
class EmotionFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CVZEmotionSet::clear();
        CVZEmotionSet::setLoaded(false);
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.path() + QStringLiteral("/");
    }
    void TearDown() override
    {
        CVZEmotionSet::clear();
        CVZEmotionSet::setLoaded(false);
    }

    void picture(const QString& name)
    {
        QImage image(24, 24, QImage::Format_ARGB32);
        image.fill(Qt::yellow);
        ASSERT_TRUE(image.save(m_folder + name, "PNG"));
    }
    void table(const QByteArray& xml)
    {
        QFile file(m_folder + QStringLiteral("Emotion.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml);
    }
    // n pictures p<i>.png and items with symbols s<i>.
    void simpleSet(int n)
    {
        QByteArray xml = "<data>";
        for (int i = 0; i < n; ++i) {
            picture(QStringLiteral("p%1.png").arg(i));
            xml += QStringLiteral("<item pic=\"p%1.png\" name=\"n%1\" symbol=\"s%1\"/>").arg(i).toUtf8();
        }
        table(xml + "</data>");
    }

    QTemporaryDir m_dir;
    QString m_folder;
};

TEST_F(EmotionFolder, AnUnusableTableLeavesTheSetEmpty)
{
    struct Case
    {
        const char* what;
        const char* xml; // nullptr: no Emotion.xml at all
    };
    const Case cases[] = {
        {"no table", nullptr},
        {"another root", "<list><item pic=\"a.png\" symbol=\"a\"/></list>"},
        {"not XML", "<data><item pic=\"a.png\" symbol=\"a\"></data"},
        {"empty file", ""},
    };
    picture(QStringLiteral("a.png"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(m_folder + QStringLiteral("Emotion.xml"));
        if (c.xml != nullptr) {
            table(c.xml);
        }
        CVZEmotionSet::loadFrom(m_folder);
        EXPECT_EQ(CVZEmotionSet::count(), 0);
    }
    CVZEmotionSet::loadFrom(m_folder + QStringLiteral("missing/"));
    EXPECT_EQ(CVZEmotionSet::count(), 0);
}

TEST_F(EmotionFolder, ReadsUsableItemsInFileOrderAndSkipsTheRest)
{
    picture(QStringLiteral("smile.gif"));
    picture(QStringLiteral("smile.png"));
    picture(QStringLiteral("cry.gif"));
    picture(QStringLiteral("upper.gif"));
    table("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<DATA>"
          "<item pic=\"smile.gif\" fix=\"smile.png\" name=\"微笑\" symbol=\"e01\" textsymbol=\"[微笑]\"/>"
          "<item pic=\"gone.gif\" name=\"lost\" symbol=\"e02\"/>"           // picture missing
          "<item name=\"nopic\" symbol=\"e03\"/>"                           // no pic attribute
          "<item PIC=\"cry.gif\" name=\"upper attribute\" symbol=\"e04\"/>" // attribute names are exact
          "<other pic=\"cry.gif\" symbol=\"e05\"/>"                         // not an item
          "<ITEM pic=\"cry.gif\" symbol=\"e06\"/>"                          // element names ignore case
          "<Item pic=\"upper.gif\" name=\"&lt;b&gt;\" symbol=\"e07\"/>"
          "</DATA>");
    CVZEmotionSet::loadFrom(m_folder);

    const CVZEmotionSet::List items = CVZEmotionSet::items();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->symbol(), QStringLiteral("e01"));
    EXPECT_EQ(items[0]->name(), QStringLiteral("微笑"));
    EXPECT_EQ(items[0]->textSymbol(), QStringLiteral("[微笑]"));
    EXPECT_EQ(items[0]->picPath(), m_folder + QStringLiteral("smile.gif"));
    EXPECT_EQ(items[0]->fixPath(), m_folder + QStringLiteral("smile.png"));
    EXPECT_TRUE(items[0]->flag());
    EXPECT_EQ(items[1]->symbol(), QStringLiteral("e06"));
    EXPECT_EQ(items[1]->fixPath(), m_folder) << "a missing fix gives the folder itself";
    EXPECT_TRUE(items[1]->name().isEmpty());
    EXPECT_EQ(items[2]->name(), QStringLiteral("<b>"));
}

TEST_F(EmotionFolder, LoadedOnceDoesNotListItemsTwice)
{
    simpleSet(3);
    EXPECT_EQ(CVZEmotionSet::ensureLoaded(), 0);
    EXPECT_EQ(CVZEmotionSet::ensureLoaded(), 1);
    EXPECT_EQ(CVZEmotionSet::count(), 0) << "ensureLoaded reads the program's folder, which has no table";
    CVZEmotionSet::loadFrom(m_folder);
    EXPECT_EQ(CVZEmotionSet::count(), 3);
}

TEST_F(EmotionFolder, AddTakesOnlyItemsWithAPicture)
{
    picture(QStringLiteral("a.png"));
    EXPECT_FALSE(CVZEmotionSet::add(nullptr));
    auto missing = std::make_unique<SVZEmotionItem>();
    missing->setPicPath(m_folder + QStringLiteral("none.png"));
    EXPECT_FALSE(CVZEmotionSet::add(std::move(missing)));
    auto present = std::make_unique<SVZEmotionItem>();
    present->setPicPath(m_folder + QStringLiteral("a.png"));
    EXPECT_TRUE(CVZEmotionSet::add(std::move(present)));
    EXPECT_EQ(CVZEmotionSet::count(), 1);
}

TEST_F(EmotionFolder, LookupsIgnoreCaseTakeTheFirstMatchAndLeaveTheItemOnAMiss)
{
    picture(QStringLiteral("a.gif"));
    picture(QStringLiteral("b.gif"));
    table("<data><item pic=\"a.gif\" name=\"Smile\" symbol=\"e01\"/>"
          "<item pic=\"b.gif\" name=\"smile\" symbol=\"E01\"/></data>");
    CVZEmotionSet::loadFrom(m_folder);

    SVZEmotionItem found;
    ASSERT_TRUE(CVZEmotionSet::findBySymbol(QStringLiteral("E01"), found));
    EXPECT_EQ(found.picPath(), m_folder + QStringLiteral("a.gif"));
    ASSERT_TRUE(CVZEmotionSet::findByName(QStringLiteral("SMILE"), found));
    EXPECT_EQ(found.picPath(), m_folder + QStringLiteral("a.gif"));
    ASSERT_TRUE(CVZEmotionSet::findByPicPath((m_folder + QStringLiteral("B.GIF")), found));
    EXPECT_EQ(found.symbol(), QStringLiteral("E01"));
    ASSERT_TRUE(CVZEmotionSet::findBySymbolIn(CVZEmotionSet::items().mid(1), QStringLiteral("e01"), found));
    EXPECT_EQ(found.name(), QStringLiteral("smile"));

    SVZEmotionItem untouched;
    untouched.setName(QStringLiteral("keep"));
    EXPECT_FALSE(CVZEmotionSet::findBySymbol(QStringLiteral("e02"), untouched));
    EXPECT_FALSE(CVZEmotionSet::findByPicPath(QStringLiteral("a.gif"), untouched)) << "paths are full paths";
    EXPECT_EQ(untouched.name(), QStringLiteral("keep"));

    EXPECT_TRUE(CVZEmotionSet::removeBySymbol(QStringLiteral("e01")));
    EXPECT_EQ(CVZEmotionSet::count(), 1);
    EXPECT_TRUE(CVZEmotionSet::removeByName(QStringLiteral("SMILE")));
    EXPECT_FALSE(CVZEmotionSet::removeByName(QStringLiteral("smile")));
    EXPECT_EQ(CVZEmotionSet::count(), 0);
}

// The picker reads the set once per process; a test fills the set and marks
// it loaded before it builds one.
TEST_F(EmotionFolder, PickerLaysTwentyFiveItemsOutInThreeRowsOverItsGrid)
{
    simpleSet(25);
    CVZEmotionSet::loadFrom(m_folder);
    CVZEmotionSet::setLoaded(true);
    CVZEmotionWidget picker;
    EXPECT_EQ(picker.size(), QSize(331, 199));
    EXPECT_EQ(picker.rows(), 3);
    EXPECT_TRUE(picker.windowFlags().testFlag(Qt::Popup));

    picker.layout()->activate();
    const QList<CVZEmotionLabel*> cells = picker.findChildren<CVZEmotionLabel*>();
    ASSERT_EQ(cells.size(), 25);
    for (int i : {0, 9, 10, 24}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i]->symbol(), QStringLiteral("s%1").arg(i));
        // Inside the picker's one-pixel frame, between the grid lines.
        EXPECT_EQ(cells[i]->geometry(), QRect(CVZEmotionWidget::cellCorner(i) + QPoint(1, 1), QSize(32, 32)));
        EXPECT_EQ(CVZEmotionWidget::indexAt(cells[i]->geometry().center()), i);
        EXPECT_EQ(cells[i]->toolTip(), QStringLiteral("n%1").arg(i));
    }

    const QImage back = picker.background().toImage();
    const QRgb line = qRgb(223, 230, 246);
    const QRgb border = qRgb(79, 107, 160);
    EXPECT_EQ(back.pixel(100, 33), line);
    EXPECT_EQ(back.pixel(100, 66), line);
    EXPECT_EQ(back.pixel(100, 99), qRgb(255, 255, 255)) << "no line below the last row";
    EXPECT_EQ(back.pixel(297, 150), line);
    EXPECT_EQ(back.pixel(320, 150), qRgb(255, 255, 255)) << "nine vertical lines";
    EXPECT_EQ(back.pixel(0, 100), border);
    EXPECT_EQ(back.pixel(330, 100), border);
    EXPECT_EQ(back.pixel(100, 198), border);
}

TEST_F(EmotionFolder, PickerOfAnEmptySetShowsAnEmptyGrid)
{
    CVZEmotionSet::setLoaded(true);
    CVZEmotionWidget picker;
    EXPECT_EQ(picker.rows(), 0);
    EXPECT_TRUE(picker.findChildren<CVZEmotionLabel*>().isEmpty());
    const QImage back = picker.background().toImage();
    EXPECT_EQ(back.pixel(100, 33), qRgb(255, 255, 255));
    EXPECT_EQ(back.pixel(0, 0), qRgb(79, 107, 160));
}

TEST_F(EmotionFolder, ALeftClickOnACellEmitsItsSymbolAndARightClickNothing)
{
    simpleSet(12);
    CVZEmotionSet::loadFrom(m_folder);
    CVZEmotionSet::setLoaded(true);
    CVZEmotionWidget picker;
    picker.layout()->activate();
    QSignalSpy chosen(&picker, &CVZEmotionWidget::onEmotionClicked);
    CVZEmotionLabel* cell = picker.findChildren<CVZEmotionLabel*>().at(11);

    QTest::mouseClick(cell, Qt::RightButton);
    EXPECT_EQ(chosen.count(), 0);
    QTest::mouseClick(cell, Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("s11"));
}

// The set the build drew into the program folder's files.
const QString kShippedFolder = QStringLiteral(KWZKF_ARTWORK_DIR "/program/Emotions/");

class ShippedSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CVZEmotionSet::clear();
        CVZEmotionSet::loadFrom(kShippedFolder);
    }
    void TearDown() override { CVZEmotionSet::clear(); }
};

TEST_F(ShippedSet, EverySymbolIsUniqueAndSafeAsAnImageNameAndEveryPictureAnimates)
{
    const CVZEmotionSet::List items = CVZEmotionSet::items();
    ASSERT_GE(items.size(), 30);
    ASSERT_LE(items.size(), 60) << "the picker shows six rows of ten";
    // Symbols travel in chat-message XML and name images in the input box's
    // HTML: letters and digits only, never a picture's "<counter>_<seconds>" name.
    const QRegularExpression safe(QStringLiteral("^[a-z][a-z0-9]*$"));
    QSet<QString> symbols;
    for (const SVZEmotionItem* item : items) {
        SCOPED_TRACE(item->symbol().toStdString());
        EXPECT_TRUE(safe.match(item->symbol()).hasMatch());
        EXPECT_FALSE(symbols.contains(item->symbol().toLower()));
        symbols.insert(item->symbol().toLower());
        EXPECT_FALSE(item->name().isEmpty());
        EXPECT_EQ(item->textSymbol(), QStringLiteral("[%1]").arg(item->name()));

        QMovie movie(item->picPath());
        ASSERT_TRUE(movie.isValid());
        EXPECT_GE(movie.frameCount(), 2);
        ASSERT_TRUE(movie.jumpToFrame(0));
        EXPECT_EQ(movie.currentImage().size(), QSize(24, 24));
        const QImage still(item->fixPath());
        EXPECT_EQ(still.size(), QSize(24, 24));
        EXPECT_TRUE(still.hasAlphaChannel());
    }
}

TEST_F(ShippedSet, TheScriptWritesTheSameBytesEachTime)
{
    QTemporaryDir again;
    QProcess script;
    script.start(QStringLiteral("python3"),
                 {QStringLiteral(KWZKF_SOURCE_DIR "/resources/generators/emotions.py"), again.path()});
    ASSERT_TRUE(script.waitForFinished(120000)) << "python3 did not end";
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().constData();
    const QStringList names = QDir(kShippedFolder).entryList(QDir::Files);
    ASSERT_EQ(names, QDir(again.path()).entryList(QDir::Files));
    for (const QString& name : names) {
        QFile a(kShippedFolder + name);
        QFile b(again.path() + QLatin1Char('/') + name);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), b.readAll()) << name.toStdString();
    }
}

TEST_F(ShippedSet, HoveringACellPlaysItsPictureAndLeavingRewindsIt)
{
    CVZEmotionSet::setLoaded(true);
    CVZEmotionWidget picker;
    CVZEmotionLabel* cell = picker.findChildren<CVZEmotionLabel*>().value(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->movie()->state(), QMovie::NotRunning);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(cell, &enter);
    EXPECT_EQ(cell->movie()->state(), QMovie::Running);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(cell, &leave);
    EXPECT_EQ(cell->movie()->state(), QMovie::NotRunning);
    EXPECT_EQ(cell->movie()->currentFrameNumber(), 0);
    CVZEmotionSet::setLoaded(false);
}

} // namespace
