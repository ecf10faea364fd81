// The reminder table of the settings window's 提醒 page: the rows it holds,
// the geometry of its cells, the clerk's clicks on its check boxes and icons,
// the sound file chosen in the file dialog and the sound played.

#include "VZModalRunner.h"
#include "VZSettingDelegate.h"
#include "VZSettingItemModel.h"
#include "VZSettingTableView.h"
#include "VZSkinnedMessageBox.h"
#include "VZSoundPlayer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A file of `bytes` bytes in `dir`; its path.
QString reminderFile(const QTemporaryDir& dir, const QString& name, qint64 bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.resize(bytes);
    return path;
}

// The table as the settings window's 提醒 page lays it out, with five rows.
class ReminderTableFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model = new CVZSettingItemModel(&view);
        QList<QString> labels;
        for (const char* text : CVZSettingItemModel::kHeaderTexts)
            labels << QString::fromUtf8(text);
        model->setHeaderLabels(labels);
        view.setItemDelegate(new CVZSettingDelegate(&view, &view));
        view.setModel(model);
        view.setFixedSize(CVZSettingTableView::kTableWidth, CVZSettingTableView::kTableHeight);
        view.horizontalHeader()->setStretchLastSection(true);
        view.verticalHeader()->hide();
        view.verticalHeader()->setDefaultSectionSize(CVZSettingTableView::kRowHeight);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.setShowGrid(false);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setEditTriggers(QAbstractItemView::AllEditTriggers);
        view.setColumnWidth(0, CVZSettingTableView::kNameColumnWidth);
        view.setColumnWidth(1, CVZSettingTableView::kBubbleColumnWidth);
        view.setColumnWidth(2, CVZSettingTableView::kPlayColumnWidth);
        for (int row = 0; row < CVZSettingItemModel::kReminderRowCount; ++row)
            model->setReminderRow(row, QString::fromUtf8(CVZSettingItemModel::kRowNames[row]),
                                  QStringLiteral("/sounds/row%1.wav").arg(row), true, true);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QRect cell(int row, int column) const { return view.visualRect(model->index(row, column)); }
    void press(const QPoint& at) { QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at); }
    void click(const QPoint& at) { QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at); }
    int flags(int row) { return model->item(row).flags; }

    CVZSettingTableView view;
    CVZSettingItemModel* model = nullptr;
    CVZScriptedModalRunner runner;
    CVZModalRunnerScope runnerScope{runner};
    CVZRecordingSoundPlayer player;
    CVZSoundPlayerScope playerScope{player};
};

TEST(ReminderModel, HoldsRecordsAndShowsNothingByItself)
{
    CVZSettingItemModel model;
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    model.setHeaderLabels({"a", "b", "c", "d"});
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("c"));
    EXPECT_NE(model.headerData(2, Qt::Vertical).toString(), QStringLiteral("c"));
    // Past the labels: the base class's section number.
    EXPECT_EQ(model.headerData(7, Qt::Horizontal).toString(), QStringLiteral("8"));

    // A new record: both choices on, nothing pressed.
    EXPECT_EQ(model.item(3).flags, SVZSettingItem::kRemindWindowOn | SVZSettingItem::kSoundOn);
    model.item(3).flags = 0xF;

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setReminderRow(3, "name", "/a/b.wav", false, true);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.item(3).flags, int(SVZSettingItem::kSoundOn));
    EXPECT_EQ(model.item(3).name, QStringLiteral("name"));
    EXPECT_EQ(model.item(3).soundPath, QStringLiteral("/a/b.wav"));
    EXPECT_EQ(model.rowCount(), 1);

    const QModelIndex index = model.index(0, 1);
    EXPECT_FALSE(model.data(index, Qt::DisplayRole).isValid());
    EXPECT_EQ(model.flags(index), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

TEST(ReminderDelegate, CellGeometryFollowsTheCellsCentresAndEdges)
{
    // Inclusive right 367 and bottom 74: centre (283, 62).
    const QRect cell(200, 50, 168, 25);
    struct Case
    {
        const char* what;
        QRect actual;
        QRect expected;
    };
    const Case cases[] = {
        {"bubble check box", CVZSettingDelegate::bubbleCheckBoxRect(cell), QRect(276, 55, 15, 15)},
        {"sound check box", CVZSettingDelegate::soundCheckBoxRect(cell), QRect(202, 55, 15, 15)},
        {"play icon", CVZSettingDelegate::playRect(cell), QRect(275, 54, 16, 16)},
        {"open icon", CVZSettingDelegate::openRect(cell), QRect(343, 53, 22, 19)},
        {"path text", CVZSettingDelegate::pathTextRect(cell), QRect(QPoint(221, 50), QPoint(338, 74))},
        {"name text", CVZSettingDelegate::nameTextRect(cell), QRect(QPoint(203, 50), QPoint(367, 74))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual, c.expected);
    }
    CVZSettingDelegate delegate(nullptr);
    EXPECT_EQ(delegate.sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(26, 26));
}

TEST(ReminderDelegate, ASoundPathTooLongForItsCellKeepsItsFileNameWhole)
{
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QChar ellipsis(0x2026);
    const QString folder = QStringLiteral("/home/clerk/.local/share/kwzkf/sounds/very/deep/folder/");
    const QString name = QStringLiteral("dialogue.wav");
    const int nameWidth = metrics.horizontalAdvance(name);
    struct Case
    {
        const char* what;
        QString path;
        int width;
        QString endsWith; // empty: shown whole
    };
    const Case cases[] = {
        {"a path that fits", QStringLiteral("/tmp/a.wav"), 122, QString()},
        {"the folder gives way", folder + name, 122, QLatin1Char('/') + name},
        {"no room for the folder but an ellipsis", folder + name,
         nameWidth + metrics.horizontalAdvance(ellipsis), QString(ellipsis) + name},
        {"a file name wider than the cell keeps its type", folder + QString(60, QLatin1Char('n')) + ".wav",
         122, QStringLiteral(".wav")},
        {"a bare file name", QString(60, QLatin1Char('n')) + ".wav", 122, QStringLiteral("n.wav")},
        {"a CJK file name", folder + QStringLiteral("新消息提醒.wav"), 122,
         QStringLiteral("/新消息提醒.wav")},
        {"no path", QString(), 122, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = CVZSettingDelegate::shownSoundPath(metrics, c.path, c.width);
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width) << shown.toStdString();
        if (c.endsWith.isEmpty()) {
            EXPECT_EQ(shown, c.path);
            continue;
        }
        EXPECT_TRUE(shown.endsWith(c.endsWith)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(ellipsis)) << shown.toStdString();
        // What shows of the folder are its last whole names after the "…".
        if (shown.startsWith(QString(ellipsis) + QLatin1Char('/'))) {
            EXPECT_TRUE(c.path.endsWith(shown.mid(1))) << shown.toStdString();
        }
    }
    // The nearest folder shows when there is room for it.
    const QString near = CVZSettingDelegate::shownSoundPath(metrics, folder + name, 140);
    EXPECT_EQ(near, QString(ellipsis) + QStringLiteral("/folder/") + name);
}

TEST_F(ReminderTableFixture, EachRowsChangesGoOutUnderItsEventsName)
{
    struct Case
    {
        int row;
        const char* bubble;
        const char* sound;
    };
    const Case cases[] = {
        {CVZSettingItemModel::kSignInRow, SIGNAL(signalSignInBubbleWin(bool)),
         SIGNAL(signalSignInSoundEnabled(bool))},
        {CVZSettingItemModel::kDialogueRow, SIGNAL(signalDialogueBubbleWin(bool)),
         SIGNAL(signalDialogueSoundEnabled(bool))},
        {CVZSettingItemModel::kMessageRow, SIGNAL(signalMessageBubbleWin(bool)),
         SIGNAL(signalMessageSoundEnabled(bool))},
        {CVZSettingItemModel::kReceiveFileRow, SIGNAL(signalReceiveFileBubbleWin(bool)),
         SIGNAL(signalReceiveFileSoundEnabled(bool))},
        {CVZSettingItemModel::kTransferRow, SIGNAL(signalTransferBubbleWin(bool)),
         SIGNAL(signalTransferSoundEnabled(bool))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        QSignalSpy bubble(&view, c.bubble);
        QSignalSpy sound(&view, c.sound);
        QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
        click(CVZSettingDelegate::bubbleCheckBoxRect(cell(c.row, 1)).center());
        ASSERT_EQ(bubble.count(), 1);
        EXPECT_FALSE(bubble.at(0).at(0).toBool());
        EXPECT_FALSE(model->item(c.row).has(SVZSettingItem::kRemindWindowOn));
        // The cell shows the change at once.
        EXPECT_GE(changes.count(), 1);
        click(CVZSettingDelegate::soundCheckBoxRect(cell(c.row, 3)).center());
        ASSERT_EQ(sound.count(), 1);
        EXPECT_FALSE(sound.at(0).at(0).toBool());
        click(CVZSettingDelegate::soundCheckBoxRect(cell(c.row, 3)).center());
        ASSERT_EQ(sound.count(), 2);
        EXPECT_TRUE(sound.at(1).at(0).toBool());
        EXPECT_TRUE(model->item(c.row).has(SVZSettingItem::kSoundOn));
    }

    // A row outside the five events has no signal.
    QSignalSpy any(&view, &CVZSettingTableView::signalSignInBubbleWin);
    view.emitBubbleWin(5, true);
    view.emitSoundEnabled(-1, true);
    view.emitSoundPath(9, "x");
    EXPECT_EQ(any.count(), 0);
}

TEST_F(ReminderTableFixture, ClicksBesideTheControlsAndOnTheNameChangeNothing)
{
    QSignalSpy bubble(&view, &CVZSettingTableView::signalMessageBubbleWin);
    QSignalSpy sound(&view, &CVZSettingTableView::signalMessageSoundEnabled);
    QSignalSpy play(&view, &CVZSettingTableView::signalPlaySound);
    const int row = CVZSettingItemModel::kMessageRow;
    const int before = flags(row);
    const QRect name = cell(row, 0);
    const QRect bubbleCell = cell(row, 1);
    const QRect playCell = cell(row, 2);
    click(name.center());
    click(QPoint(bubbleCell.left() + 2, bubbleCell.center().y()));
    click(QPoint(playCell.left() + 1, playCell.top() + 1));
    // Between the sound check box and the open icon: the path.
    click(CVZSettingDelegate::pathTextRect(cell(row, 3)).center());
    EXPECT_EQ(flags(row), before);
    EXPECT_EQ(bubble.count() + sound.count() + play.count(), 0);
    EXPECT_TRUE(runner.records.empty());
}

TEST_F(ReminderTableFixture, TheSoundCheckBoxOpensNoDialogAndTheOpenIconTogglesNoCheckBox)
{
    const int row = CVZSettingItemModel::kTransferRow;
    QSignalSpy sound(&view, &CVZSettingTableView::signalTransferSoundEnabled);
    QSignalSpy open(&view, &CVZSettingTableView::signalOpenFilder);
    click(CVZSettingDelegate::soundCheckBoxRect(cell(row, 3)).center());
    EXPECT_EQ(sound.count(), 1);
    EXPECT_EQ(open.count(), 0);
    EXPECT_TRUE(runner.records.empty());

    bool pressedWhileOpen = false;
    runner.answer([&](QDialog&) {
        pressedWhileOpen = model->item(row).has(SVZSettingItem::kOpenPressed);
        return int(QDialog::Rejected);
    });
    click(CVZSettingDelegate::openRect(cell(row, 3)).center());
    EXPECT_EQ(open.count(), 1);
    EXPECT_EQ(sound.count(), 1);
    ASSERT_EQ(runner.records.size(), 1u);
    EXPECT_EQ(runner.records[0].className, QStringLiteral("QFileDialog"));
    EXPECT_EQ(runner.records[0].title, QStringLiteral("请选择音频文件"));
    EXPECT_TRUE(pressedWhileOpen);
    // Cancelled: the row is as it was, the icon no longer pressed.
    EXPECT_EQ(model->item(row).soundPath, QStringLiteral("/sounds/row4.wav"));
    EXPECT_FALSE(model->item(row).has(SVZSettingItem::kOpenPressed));
    EXPECT_FALSE(model->item(row).has(SVZSettingItem::kSoundOn));
}

TEST_F(ReminderTableFixture, ASoundFileUnderFourMebibytesIsTakenAndALargerOneRefused)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* what;
        qint64 bytes;
        bool taken;
    };
    const Case cases[] = {
        {"one byte under the limit", 4194303, true},
        {"exactly the limit", 4194304, false},
        {"empty file", 0, true},
    };
    const int row = CVZSettingItemModel::kReceiveFileRow;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model->setReminderRow(row, "x", "/old.wav", true, true);
        const QString path = reminderFile(dir, QStringLiteral("sound %1.wav").arg(c.bytes), c.bytes);
        QString startFolder;
        runner.records.clear();
        runner.answer([&](QDialog& box) {
            auto& dialog = dynamic_cast<QFileDialog&>(box);
            startFolder = dialog.directory().absolutePath();
            dialog.selectFile(path);
            return int(QDialog::Accepted);
        });
        int boxButtons = 0;
        if (!c.taken) {
            runner.answer([&](QDialog& box) {
                boxButtons = dynamic_cast<CVZMessageBox&>(box).buttons();
                return 1;
            });
        }
        QSignalSpy paths(&view, &CVZSettingTableView::signalRecevieFileSoundPath);
        click(CVZSettingDelegate::openRect(cell(row, 3)).center());
        // The dialog opens in the clerk's home folder.
        EXPECT_EQ(startFolder, QDir::home().absolutePath());
        if (c.taken) {
            ASSERT_EQ(paths.count(), 1);
            EXPECT_EQ(paths.at(0).at(0).toString(), QDir::toNativeSeparators(path));
            EXPECT_EQ(model->item(row).soundPath, QDir::toNativeSeparators(path));
            EXPECT_EQ(runner.records.size(), 1u);
        } else {
            EXPECT_EQ(paths.count(), 0);
            EXPECT_EQ(model->item(row).soundPath, QStringLiteral("/old.wav"));
            ASSERT_EQ(runner.records.size(), 2u);
            const CVZScriptedModalRunner::Record& box = runner.records[1];
            EXPECT_EQ(box.className, QStringLiteral("CVZMessageBox"));
            EXPECT_EQ(boxButtons, int(CVZMessageBox::kOk));
            const QString texts = box.texts.join('|');
            EXPECT_TRUE(texts.contains(QStringLiteral("提示信息"))) << texts.toStdString();
            EXPECT_TRUE(texts.contains(QStringLiteral("该文件大小超过4MB限制，不能设置为声音。")))
                << texts.toStdString();
        }
        EXPECT_FALSE(model->item(row).has(SVZSettingItem::kOpenPressed));
    }
}

TEST_F(ReminderTableFixture, ThePlayIconPlaysAnExistingWavFileOnly)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* what;
        QString path;
        bool played;
    };
    const Case cases[] = {
        {"wav file", reminderFile(dir, "ring.wav", 44), true},
        {"capital suffix", reminderFile(dir, "ring.WAV", 44), false},
        {"other suffix", reminderFile(dir, "ring.mp3", 44), false},
        {"missing file", dir.filePath("gone.wav"), false},
        {"no path", QString(), false},
    };
    const int row = CVZSettingItemModel::kDialogueRow;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player.played.clear();
        model->setReminderRow(row, "x", c.path, true, false);
        click(CVZSettingDelegate::playRect(cell(row, 2)).center());
        EXPECT_EQ(player.played.size(), c.played ? 1u : 0u);
        if (c.played) {
            EXPECT_EQ(player.played[0], c.path);
        }
        // Released: the icon is no longer pressed.
        EXPECT_FALSE(model->item(row).has(SVZSettingItem::kPlayPressed));
    }
    // The sound switch of the row does not silence the listen icon.
    EXPECT_TRUE(runner.records.empty());
}

// A desktop without a sound command: the first listen tells the clerk why
// nothing is heard, later ones stay quiet.
TEST_F(ReminderTableFixture, ListeningWithoutASoundCommandTellsTheClerkOnce)
{
    QTemporaryDir dir;
    player.audible = false;
    const int row = CVZSettingItemModel::kMessageRow;
    model->setReminderRow(row, "x", reminderFile(dir, "ring.wav", 44), true, false);
    for (int i = 0; i < 2; ++i) {
        click(CVZSettingDelegate::playRect(cell(row, 2)).center());
        EXPECT_FALSE(model->item(row).has(SVZSettingItem::kPlayPressed));
    }
    EXPECT_TRUE(player.played.empty());
    ASSERT_EQ(runner.records.size(), 1u);
    const QString texts = runner.records[0].texts.join('|');
    EXPECT_TRUE(texts.contains(QStringLiteral("提示"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("无法试听"))) << texts.toStdString();
}

TEST_F(ReminderTableFixture, ThePlayIconStaysPressedUntilReleasedOrLeftAndASecondPressPlaysNothing)
{
    QTemporaryDir dir;
    const int row = CVZSettingItemModel::kSignInRow;
    model->setReminderRow(row, "x", reminderFile(dir, "ring.wav", 44), true, true);
    const QRect playCell = cell(row, 2);
    const QPoint icon = CVZSettingDelegate::playRect(playCell).center();

    press(icon);
    EXPECT_TRUE(model->item(row).has(SVZSettingItem::kPlayPressed));
    EXPECT_EQ(player.played.size(), 1u);
    press(icon);
    EXPECT_FALSE(model->item(row).has(SVZSettingItem::kPlayPressed));
    EXPECT_EQ(player.played.size(), 1u);

    press(icon);
    EXPECT_TRUE(model->item(row).has(SVZSettingItem::kPlayPressed));
    // Moving off the icon inside its cell lets it go.
    // (QTest's move of a widget moves the cursor, which the offscreen
    // platform does not follow.)
    QMouseEvent move(QEvent::MouseMove, QPointF(playCell.left() + 1, playCell.top() + 1), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    EXPECT_FALSE(model->item(row).has(SVZSettingItem::kPlayPressed));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, icon);
    EXPECT_EQ(player.played.size(), 2u);
}

TEST_F(ReminderTableFixture, AllFiveRowsAndEveryHeaderLabelShowInTheFixedTable)
{
    // The settings page's style sheet and the client's font on a Chinese desktop.
    view.setStyleSheet("QTableView{border:1px solid #ccd6df;}QHeaderView::section{background-color:rgb(248, "
                       "248, 248); padding: 6px;border: 1px solid #d8e3ee;}");
    QFont font = view.font();
    font.setPixelSize(13);
    view.setFont(font);
    view.horizontalHeader()->setFont(font);
    QApplication::processEvents();
    const QRect last = cell(CVZSettingItemModel::kTransferRow, 0);
    EXPECT_LE(last.bottom(), view.viewport()->height() - 1);
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
    const QFontMetrics metrics(view.horizontalHeader()->font());
    for (int column = 0; column < CVZSettingItemModel::kReminderColumnCount; ++column) {
        SCOPED_TRACE(column);
        // Inside the section's two border lines.
        EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8(CVZSettingItemModel::kHeaderTexts[column])),
                  view.horizontalHeader()->sectionSize(column) - 2);
    }
}

TEST(ReminderDelegate, OnAnotherModelItHandlesNothing)
{
    CVZSettingTableView view;
    QStandardItemModel other(5, 4);
    auto* delegate = new CVZSettingDelegate(&view, &view);
    view.setItemDelegate(delegate);
    view.setModel(&other);
    view.resize(370, 155);
    QSignalSpy bubble(&view, &CVZSettingTableView::signalSignInBubbleWin);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 58, 25);
    EXPECT_FALSE(delegate->editorEvent(&press, &other, option, other.index(0, 1)));
    view.onPlaySound(other.index(0, 2));
    view.onOpenFilder(other.index(0, 3));
    EXPECT_EQ(bubble.count(), 0);
    // The view paints without a crash or a picture of the other model.
    EXPECT_FALSE(view.grab().isNull());
}

} // namespace
