// The title bars: their buttons and signals, the flag word, dragging, the
// title text and the main bar's tabs.
#include "skin_fixture.h"

#include "VZAnimateButton.h"
#include "VZMainWinTitleBar.h"
#include "VZSystemButton.h"
#include "VZSystemMove.h"
#include "VZTabButton.h"
#include "VZTitleBar.h"

#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class TitleBars : public ::testing::Test
{
protected:
    vztest::SkinFolder skins;
    QWidget window;

    // A common bar as a window lays it out: 400 pixels wide, shown.
    std::unique_ptr<CVZTitleBar> makeBar(int flags)
    {
        auto bar = std::make_unique<CVZTitleBar>(&window);
        bar->initLayout();
        bar->setButtonFlags(flags);
        bar->setGeometry(0, 0, 400, 30);
        window.resize(400, 300);
        window.show();
        QCoreApplication::processEvents();
        return bar;
    }
};

TEST_F(TitleBars, EachSystemButtonEmitsItsSignal)
{
    auto bar = makeBar(CVZTitleBar::kClose | CVZTitleBar::kMinimize | CVZTitleBar::kMaximize |
                       CVZTitleBar::kRestore);
    struct Case
    {
        const char* what;
        CVZSystemButton* button;
        const char* signal;
        const char* toolTip;
    };
    const Case cases[] = {
        {"close", bar->closeButton(), SIGNAL(closeWindow()), "关闭"},
        {"minimise", bar->minimizeButton(), SIGNAL(showMixSize()), "最小化"},
        {"maximise", bar->maximizeButton(), SIGNAL(showMaxSize()), "最大化"},
        {"restore", bar->restoreButton(), SIGNAL(restoreWindow()), "向下还原"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QSignalSpy spy(bar.get(), c.signal);
        QTest::mouseClick(c.button, Qt::LeftButton, {}, QPoint(3, 3));
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(c.button->toolTip(), QString::fromUtf8(c.toolTip));
        EXPECT_EQ(c.button->size(), QSize(25, 23));
    }
    EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
}

TEST_F(TitleBars, TheFlagWordShowsItsButtonsAndSumsTheirWidths)
{
    auto bar = makeBar(CVZTitleBar::kClose | CVZTitleBar::kMinimize | CVZTitleBar::kMaximize);
    EXPECT_EQ(bar->buttonFlags(), 7);
    struct Case
    {
        int flags;
        bool close, minimise, maximise, restore;
        int width;
    };
    const Case cases[] = {
        {7, true, true, true, false, 75},   {11, true, true, false, true, 75},
        {1, true, false, false, false, 25}, {0, false, false, false, false, 0},
        {15, true, true, true, true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        bar->setButtonFlags(c.flags);
        EXPECT_EQ(bar->closeButton()->isVisible(), c.close);
        EXPECT_EQ(bar->minimizeButton()->isVisible(), c.minimise);
        EXPECT_EQ(bar->maximizeButton()->isVisible(), c.maximise);
        EXPECT_EQ(bar->restoreButton()->isVisible(), c.restore);
        EXPECT_EQ(bar->buttonsWidth(), c.width);
    }
}

TEST_F(TitleBars, APressLeftOfTheButtonsDragsTheWindowAndOneOnThemDoesNot)
{
    auto bar = makeBar(7);
    QSignalSpy moved(bar.get(), &CVZTitleBar::moveWindow);

    // 400 - 75 = 325: from there on the press lies in the button zone.
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, QPoint(330, 10));
    QTest::mouseMove(bar.get(), QPoint(300, 20));
    QMouseEvent drag(QEvent::MouseMove, QPoint(300, 20), bar->mapToGlobal(QPoint(300, 20)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar.get(), &drag);
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_EQ(moved.count(), 0);

    QTest::mousePress(bar.get(), Qt::LeftButton, {}, QPoint(100, 10));
    QMouseEvent drag2(QEvent::MouseMove, QPoint(130, 5), bar->mapToGlobal(QPoint(130, 5)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar.get(), &drag2);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 30);
    EXPECT_EQ(moved.at(0).at(1).toInt(), -5);

    // Without the left button held, or after the release, nothing moves.
    QMouseEvent hover(QEvent::MouseMove, QPoint(140, 5), bar->mapToGlobal(QPoint(140, 5)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar.get(), &hover);
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, QPoint(130, 5));
    QApplication::sendEvent(bar.get(), &drag2);
    EXPECT_EQ(moved.count(), 1);
}

// A window manager that stands in for the desktop's: it takes a drag or
// not, and records where the toolkit believed the window stood when it was
// handed the drag (the toolkit tells the start point from that), and where
// the X pointer is.
struct STitleBarWindowManager
{
    static inline bool takes = true;
    static inline int handedOver = 0;
    static inline QPoint believed;
    static inline QPoint pointer;
    static bool start(QWindow& window, Qt::Edges edges)
    {
        EXPECT_EQ(edges, Qt::Edges());
        ++handedOver;
        believed = window.geometry().topLeft();
        return takes;
    }
    static QPoint now() { return pointer; }
    vzsystemmove::TVZStarter previousStarter = vzsystemmove::setStarter(&start);
    vzsystemmove::TVZPointer previousPointer = vzsystemmove::setPointer(&now);
    explicit STitleBarWindowManager(bool taking)
    {
        takes = taking;
        handedOver = 0;
    }
    ~STitleBarWindowManager()
    {
        vzsystemmove::setStarter(previousStarter);
        vzsystemmove::setPointer(previousPointer);
    }
};

class TitleBarDrags : public TitleBars
{
protected:
    std::unique_ptr<CVZTitleBar> bar = makeBar(7);
    QSignalSpy moved{bar.get(), &CVZTitleBar::moveWindow};

    TitleBarDrags()
    {
        // The window moves itself by what the bar asks, as every owner does.
        QObject::connect(bar.get(), &CVZTitleBar::moveWindow,
                         [this](int dx, int dy) { window.move(window.pos() + QPoint(dx, dy)); });
        window.move(400, 300);
        QCoreApplication::processEvents();
    }

    QPoint idea() const { return window.windowHandle()->geometry().topLeft(); }

    // An event as the X server reports it: where the pointer is on the
    // window, and on the screen with the window standing at stands. The X
    // pointer rests there unless a later place is given.
    void send(QEvent::Type type, const QPoint& local, const QPoint& stands, QPoint pointer = QPoint(-1, -1))
    {
        STitleBarWindowManager::pointer = pointer == QPoint(-1, -1) ? stands + local : pointer;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, local, local, stands + local, button, held, Qt::NoModifier,
                      Qt::MouseEventNotSynthesized);
        QApplication::sendEvent(bar.get(), &e);
    }
};

TEST_F(TitleBarDrags, GoToTheWindowManagerAtTheFirstMoveFromWhereTheWindowReallyStands)
{
    struct Case
    {
        const char* what;
        QPoint off; // where the X server has the window, less the toolkit's idea
        bool windowManager;
    };
    const Case cases[] = {
        {"the toolkit knows where the window stands", {0, 0}, true},
        // The window manager placed or moved the window and the toolkit has
        // not heard (yet): told from its idea, the drag would throw the
        // window that far.
        {"placed elsewhere, not heard yet", {523, 243}, true},
        {"placed elsewhere, to the left and up", {-300, -40}, true},
        {"a rounding pixel of a scaled screen", {1, -1}, true},
        {"no window manager", {0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.move(400, 300);
        QCoreApplication::processEvents();
        const QPoint before = idea();
        const QPoint stands = before + c.off;
        STitleBarWindowManager manager(c.windowManager);
        moved.clear();

        // Nothing at the press: a double click still reaches the bar.
        send(QEvent::MouseButtonPress, {100, 10}, stands);
        EXPECT_EQ(manager.handedOver, 0);
        send(QEvent::MouseMove, {101, 10}, stands);
        EXPECT_EQ(manager.handedOver, 1);
        // Handed over where the window really stands, whatever the toolkit
        // believed; a rounding pixel moves nothing.
        const QPoint told = c.off.manhattanLength() <= 2 ? before : stands;
        EXPECT_EQ(manager.believed, told);
        if (c.windowManager) {
            // The window manager moves it from here on, the bar no longer.
            send(QEvent::MouseMove, {120, 20}, stands);
            EXPECT_EQ(manager.handedOver, 1);
            EXPECT_EQ(moved.count(), 0);
            EXPECT_EQ(idea(), told);
        } else {
            // Without one the window follows the pointer by the drag itself.
            ASSERT_EQ(moved.count(), 1);
            EXPECT_EQ(moved.at(0), (QList<QVariant>{1, 0}));
            send(QEvent::MouseMove, {119, 20}, stands + QPoint(1, 0));
            ASSERT_EQ(moved.count(), 2);
            EXPECT_EQ(moved.at(1), (QList<QVariant>{19, 10}));
            EXPECT_EQ(idea(), stands + QPoint(20, 10));
        }
        send(QEvent::MouseButtonRelease, {120, 20}, stands);
    }
}

// A busy client reads the moves of a quick drag at once: each says where the
// window stood before the bar moved it, and the pointer is already further
// on. Handed over then, the window manager would be told the latest place
// as the start and drop the drag so far (a drag already over would not move
// the window at all); the window follows by itself until the pointer rests
// on the point it took the window by.
TEST_F(TitleBarDrags, ReadLateTheWindowFollowsItselfUntilThePointerRestsWhereItTookTheWindow)
{
    STitleBarWindowManager manager(true);
    // Also before the toolkit heard where the window was placed.
    const QPoint stands = idea() + QPoint(523, 243);
    const QPoint by(40, 30);
    const QPoint last = stands + QPoint(100, 10) + by;
    send(QEvent::MouseButtonPress, {100, 10}, stands, last);
    send(QEvent::MouseMove, {101, 10}, stands, last);
    send(QEvent::MouseMove, {120, 25}, stands, last);
    send(QEvent::MouseMove, {140, 40}, stands, last);
    EXPECT_EQ(manager.handedOver, 0);
    EXPECT_EQ(idea(), stands + by);
    // Read after the moves: the window stands there, the pointer on the
    // point the window was taken by.
    send(QEvent::MouseMove, {100, 10}, stands + by);
    EXPECT_EQ(manager.handedOver, 1);
    EXPECT_EQ(manager.believed, stands + by);
    send(QEvent::MouseMove, {110, 20}, stands + by);
    EXPECT_EQ(manager.handedOver, 1);
    EXPECT_EQ(idea(), stands + by);
    send(QEvent::MouseButtonRelease, {110, 20}, stands + by);

    // Without a window manager the window follows the same way: by the
    // drag, not by the drag once for every late move.
    STitleBarWindowManager none(false);
    const QPoint from = idea();
    send(QEvent::MouseButtonPress, {100, 10}, from);
    send(QEvent::MouseMove, {120, 15}, from);
    send(QEvent::MouseMove, {140, 40}, from);
    EXPECT_EQ(idea(), from + by);
}

TEST_F(TitleBars, ADoubleClickMaximisesOrRestoresByTheFlags)
{
    auto bar = makeBar(7);
    STitleBarWindowManager manager(true);
    QSignalSpy maximise(bar.get(), &CVZTitleBar::showMaxSize);
    QSignalSpy restore(bar.get(), &CVZTitleBar::restoreWindow);
    QTest::mouseDClick(bar.get(), Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_EQ(maximise.count(), 1);
    // A maximised window: restore bit set, maximise bit clear.
    bar->setButtonFlags(11);
    QTest::mouseDClick(bar.get(), Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_EQ(restore.count(), 1);
    // Over the buttons: nothing.
    QTest::mouseDClick(bar.get(), Qt::LeftButton, {}, QPoint(390, 10));
    bar->setButtonFlags(1);
    QTest::mouseDClick(bar.get(), Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_EQ(maximise.count(), 1);
    EXPECT_EQ(restore.count(), 1);
    // No move, so the window manager never took the pointer.
    EXPECT_EQ(manager.handedOver, 0);
}

TEST_F(TitleBars, NewSkinIdsGoToTheButtonOfTheLowestBit)
{
    auto bar = makeBar(15);
    bar->setButtonSkinIds(6, 24, 26, 25);
    EXPECT_EQ(bar->minimizeButton()->normalId(), 24);
    EXPECT_EQ(bar->minimizeButton()->pressedId(), 26);
    EXPECT_EQ(bar->minimizeButton()->hoverId(), 25);
    EXPECT_EQ(bar->maximizeButton()->normalId(), 12);
    EXPECT_EQ(bar->closeButton()->normalId(), 21);
    bar->setButtonSkinIds(0x30, 24, 26, 25);
    EXPECT_EQ(bar->closeButton()->normalId(), 21);
    EXPECT_EQ(bar->restoreButton()->normalId(), 15);
}

TEST_F(TitleBars, TheTitleLabelIsMadeOnceAndShowsOutsideTextAsWritten)
{
    auto bar = makeBar(7);
    bar->setTitleText(QStringLiteral("消息"));
    QLabel* label = bar->titleLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("<font color=\"#ffffff\">消息</font>"));
    EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));

    bar->setTitleText(QStringLiteral("<b>访客</b> & <img src=x>"));
    EXPECT_EQ(bar->titleLabel(), label);
    EXPECT_EQ(bar->findChildren<QLabel*>().size(), 1);
    EXPECT_EQ(
        label->text(),
        QStringLiteral("<font color=\"#ffffff\">&lt;b&gt;访客&lt;/b&gt; &amp; &lt;img src=x&gt;</font>"));

    // The icon goes first, the title after it.
    QPixmap icon(16, 16);
    icon.fill(Qt::blue);
    bar->setTitleIcon(icon);
    auto* row = bar->layout();
    EXPECT_EQ(row->indexOf(bar->iconLabel()), 0);
    EXPECT_EQ(row->indexOf(label), 1);
    EXPECT_EQ(bar->iconLabel()->contentsMargins().left(), 5);
    EXPECT_EQ(label->contentsMargins().left(), 3);
}

TEST_F(TitleBars, TheMainBarHasItsButtonsAndHeightAndHidesTheModeButtons)
{
    CVZMainWinTitleBar bar(&window);
    bar.setButtonFlags(bar.buttonFlags());
    window.resize(850, 600);
    bar.setGeometry(0, 0, 850, 37);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.height(), 37);
    EXPECT_TRUE(bar.firstTab()->isChecked());
    EXPECT_FALSE(bar.secondTab()->isChecked());
    EXPECT_FALSE(bar.professionButton()->isVisible());
    EXPECT_FALSE(bar.simpleButton()->isVisible());
    EXPECT_FALSE(bar.skinButton()->isVisible());
    EXPECT_TRUE(bar.menuButton()->isVisible());
    EXPECT_EQ(bar.menuButton()->size(), QSize(100, 27));
    EXPECT_LE(qAbs(bar.menuButton()->geometry().center().y() - bar.rect().center().y()), 1)
        << "the state sits on the bar's centre line";
    EXPECT_EQ(bar.menuButton()->x(), 0);
    EXPECT_EQ(bar.firstTab()->size(), QSize(85, 32));
    EXPECT_EQ(bar.buttonsWidth(), 75);
    EXPECT_EQ(bar.professionButton()->toolTip(), QStringLiteral("专业版"));
    EXPECT_EQ(bar.simpleButton()->toolTip(), QStringLiteral("精简版"));
    EXPECT_EQ(bar.skinButton()->toolTip(), QStringLiteral("换肤"));

    bar.setButtonFlags(0x7f);
    EXPECT_TRUE(bar.professionButton()->isVisible());
    EXPECT_TRUE(bar.skinButton()->isVisible());
    EXPECT_EQ(bar.buttonsWidth(), 4 * 25 + 20 + 20 + bar.skinButton()->width());

    QSignalSpy profession(&bar, &CVZMainWinTitleBar::showProfession);
    QSignalSpy simple(&bar, &CVZMainWinTitleBar::showSimple);
    QSignalSpy skin(&bar, &CVZMainWinTitleBar::showSkinPreview);
    QTest::mouseClick(bar.professionButton(), Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseClick(bar.simpleButton(), Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseClick(bar.skinButton(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(profession.count(), 1);
    EXPECT_EQ(simple.count(), 1);
    EXPECT_EQ(skin.count(), 1);
}

TEST_F(TitleBars, ATabClickChecksThatTabAloneAndNamesIt)
{
    CVZMainWinTitleBar bar(&window);
    QSignalSpy changed(&bar, &CVZMainWinTitleBar::changeTitleTab);
    QTest::mouseClick(bar.secondTab(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(bar.secondTab()->isChecked());
    EXPECT_FALSE(bar.firstTab()->isChecked());
    QTest::mouseClick(bar.secondTab(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(1).at(0).toInt(), 1);
    EXPECT_TRUE(bar.secondTab()->isChecked());
    QTest::mouseClick(bar.firstTab(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(changed.at(2).at(0).toInt(), 0);
    EXPECT_TRUE(bar.firstTab()->isChecked());
    EXPECT_FALSE(bar.secondTab()->isChecked());
}

TEST_F(TitleBars, TheMenuButtonNamesTheLowerLeftCornerOfTheMenuButton)
{
    CVZMainWinTitleBar bar(&window);
    window.move(200, 100);
    window.resize(850, 600);
    bar.setGeometry(0, 0, 850, 37);
    window.show();
    QCoreApplication::processEvents();
    QSignalSpy menu(&bar, &CVZMainWinTitleBar::onMenuButtonClickSignal);
    QTest::mouseClick(bar.menuButton(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.at(0).at(0).toPoint(), bar.mapToGlobal(QPoint(0, bar.menuButton()->geometry().bottom())));
}

} // namespace
