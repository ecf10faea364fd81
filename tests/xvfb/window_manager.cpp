// The main window under a real window manager (openbox), driven by the
// pointer of the X server itself (xdotool), as a clerk's mouse drives it:
// no frame of the window manager around our skinned one; the title bar
// moves the window, the border resizes it, a double click maximises and
// restores it, the minimise button minimises it; the window comes back from
// the tray where the clerk left it, shown, normal and active, whether it was
// minimised or hidden and however the icon was clicked. The settings window
// follows a small drag of its title bar right after it opened, by the drag
// and no more, also when the client reads the drag late. On a 1024x768
// desktop without a notification area the window fits the screen and its
// close button minimises it instead of hiding it for good.
#include "vztest_windows.h"

#include <QLockFile>
#include <QProcess>
#include <QRect>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include <signal.h>
#include <sys/types.h>

// Named: the test programs are unity builds.
namespace xvfb_window_manager {

struct SGeometry
{
    QRect own;
    QRect frame;
    QSize minimum;
    QRect available;
    QString windowId;
    bool valid = false;
};

struct SSpots
{
    QPoint title;
    QPoint minimize;
    QPoint maximize;
    QPoint close;
    QPoint corner;
    bool valid = false;
};

QPoint pointOf(const QString& text)
{
    const QStringList xy = text.split(',');
    return xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : QPoint(-1, -1);
}

class WindowManagerTest : public vztest::WindowClientTest
{
protected:
    void SetUp() override
    {
        m_turn = vztest::takeDisplayTurn(displayName());
        ASSERT_TRUE(m_turn) << "the display stayed in use for 10 minutes";
        vztest::WindowClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_client.waitUntil(
            [&]() { return m_client.ask("main-window state") == "ok shown=1 minimized=0"; },
            "the main window on the screen"))
            << m_client.error().toStdString();
        // Placed and mapped by the window manager.
        ASSERT_TRUE(
            m_client.waitUntil([&]() { return geometry().valid && !xprop("_NET_FRAME_EXTENTS").isEmpty(); },
                               "the window manager's hold of the main window"))
            << m_client.error().toStdString();
        // The client puts its window in the middle of the free area itself:
        // the window manager keeps it there, and Qt knows where it is.
        const SGeometry g = geometry();
        EXPECT_TRUE(g.available.contains(g.own)) << where();
        const QPoint middle = g.available.center();
        EXPECT_LE(std::abs(g.own.center().x() - middle.x()), 1) << where();
        EXPECT_LE(std::abs(g.own.center().y() - middle.y()), 1) << where();
        ASSERT_TRUE(m_client.waitUntil([&]() { return xGeometry() == geometry().own; },
                                       "the main window where the X server shows it"))
            << where();
    }

    void TearDown() override
    {
        vztest::WindowClientTest::TearDown();
        // Gone from the display before the next test takes its turn.
        m_client.stop();
    }

    // The count words of the client's "ok ..." answer; none for another answer.
    QStringList fields(const QString& command, int count)
    {
        const QString answer = m_client.ask(command);
        const QStringList words = answer.mid(3).split(' ');
        return answer.startsWith("ok ") && words.size() == count ? words : QStringList();
    }

    SGeometry geometry()
    {
        SGeometry g;
        const QStringList n = fields("main-window geometry", 15);
        if (n.isEmpty())
            return g;
        g.own = QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
        g.frame = QRect(n[4].toInt(), n[5].toInt(), n[6].toInt(), n[7].toInt());
        g.minimum = QSize(n[8].toInt(), n[9].toInt());
        g.available = QRect(n[10].toInt(), n[11].toInt(), n[12].toInt(), n[13].toInt());
        g.windowId = n[14];
        g.valid = true;
        return g;
    }

    SSpots spots()
    {
        SSpots s;
        const QStringList p = fields("main-window spots", 5);
        if (p.isEmpty())
            return s;
        s.title = pointOf(p[0]);
        s.minimize = pointOf(p[1]);
        s.maximize = pointOf(p[2]);
        s.close = pointOf(p[3]);
        s.corner = pointOf(p[4]);
        s.valid = s.title.x() >= 0;
        return s;
    }

    // A command of the X server's own pointer and windows.
    QString x11(const QString& program, const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        tool.setProcessEnvironment(env);
        tool.start(program, arguments);
        if (!tool.waitForFinished(60000) || tool.exitCode() != 0) {
            ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
                          << tool.readAllStandardError().toStdString();
            return QString();
        }
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }
    void pointer(const QStringList& arguments) { x11("xdotool", arguments); }
    void moveTo(const QPoint& p) { pointer({"mousemove", QString::number(p.x()), QString::number(p.y())}); }

    // A property the window manager keeps on the client window, as it reads.
    QString xprop(const QString& property)
    {
        const SGeometry g = geometry();
        if (!g.valid)
            return QString();
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        tool.setProcessEnvironment(env);
        tool.start("xprop", {"-id", g.windowId, property});
        if (!tool.waitForFinished(60000))
            return QString();
        const QString line = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
        return line.contains(" = ") ? line.section(" = ", 1) : QString();
    }

    // The window's place and size as the X server has it now: the window
    // manager tells the client only once a move is over.
    QRect xGeometry()
    {
        const SGeometry g = geometry();
        return g.valid ? xGeometryOf(g.windowId) : QRect();
    }

    QRect xGeometryOf(const QString& windowId)
    {
        QRect r;
        for (const QString& line : x11("xdotool", {"getwindowgeometry", "--shell", windowId}).split('\n')) {
            const QString value = line.section('=', 1);
            if (line.startsWith("X="))
                r.moveLeft(value.toInt());
            else if (line.startsWith("Y="))
                r.moveTop(value.toInt());
            else if (line.startsWith("WIDTH="))
                r.setWidth(value.toInt());
            else if (line.startsWith("HEIGHT="))
                r.setHeight(value.toInt());
        }
        return r;
    }

    // A left-button drag of the X pointer from a point by an offset, in
    // steps. The button is let go once the window followed on the screen
    // (the window manager moves it while the button is held), and the drag
    // is done once the client knows where its window is.
    bool drag(const QPoint& from, const QPoint& by, const std::function<bool(const QRect&)>& followed,
              const QString& what)
    {
        moveTo(from);
        pointer({"mousedown", "1"});
        // The window manager takes over at the first move of the title bar,
        // which is a pixel: it moves the window by the rest.
        moveTo(from + QPoint(1, 0));
        for (int step = 1; step <= 4; ++step)
            moveTo(from + by * step / 4);
        const bool onScreen =
            m_client.waitUntil([&]() { return followed(xGeometry()); }, what + " on the screen");
        pointer({"mouseup", "1"});
        return onScreen && m_client.waitUntil([&]() { return followed(geometry().own); }, what);
    }

    // A drag of that size towards the middle of the screen: the window
    // manager holds a window back at the screen's edges.
    QPoint towardsTheMiddle(const QRect& window, const QPoint& size)
    {
        const QPoint middle = geometry().available.center();
        return QPoint(window.center().x() > middle.x() ? -size.x() : size.x(),
                      window.center().y() > middle.y() ? -size.y() : size.y());
    }

    // Moved with the pointer: by the drag, less the first pixel (see drag).
    static bool followedBy(const QRect& start, const QRect& now, const QPoint& by)
    {
        return (now.topLeft() - (start.topLeft() + by)).manhattanLength() <= 1 && now.size() == start.size();
    }

    // What the window and its spots are now, for a failure message.
    std::string where()
    {
        return (m_client.ask("main-window geometry") + " | " + m_client.ask("main-window spots") +
                " | X: " + x11("xdotool", {"getwindowgeometry", geometry().windowId}))
            .toStdString();
    }

    std::unique_ptr<QLockFile> m_turn;

    bool waitForState(const QString& state)
    {
        return m_client.waitUntil([&]() { return m_client.ask("main-window state") == state; },
                                  "the main window " + state);
    }
};

class UnderOpenboxWithTray : public WindowManagerTest
{
protected:
    QString displayName() const override { return QStringLiteral("display_wm_tray"); }
};

class UnderOpenboxWithoutTray : public WindowManagerTest
{
protected:
    QString displayName() const override { return QStringLiteral("display_wm"); }
};

TEST_F(UnderOpenboxWithTray, OnlyTheSkinnedFrameMovesResizesMaximisesAndMinimisesTheWindow)
{
    // No title bar or border of the window manager: ours is the only one.
    EXPECT_EQ(xprop("_NET_FRAME_EXTENTS"), "0, 0, 0, 0");
    const SGeometry qt = geometry();
    ASSERT_TRUE(qt.valid);
    EXPECT_EQ(qt.frame, qt.own);
    const QRect start = xGeometry();

    SSpots at = spots();
    ASSERT_TRUE(at.valid) << m_client.ask("main-window spots").toStdString();

    // The title bar moves it.
    const QPoint by = towardsTheMiddle(start, QPoint(120, 80));
    EXPECT_TRUE(drag(
        at.title, by, [&](const QRect& r) { return followedBy(start, r, by); },
        "the window moved with the title bar"))
        << where();
    const SGeometry moved = geometry();
    EXPECT_EQ(moved.own.size(), start.size());

    // The bottom-right corner resizes it.
    at = spots();
    const QPoint grow(60, 40);
    EXPECT_TRUE(drag(
        at.corner, grow, [&](const QRect& r) { return r.size() == moved.own.size() + QSize(60, 40); },
        "the window grown by its corner"))
        << "now " << geometry().own.width() << "x" << geometry().own.height();
    const SGeometry grown = geometry();
    EXPECT_EQ(grown.own.topLeft(), moved.own.topLeft());

    // A double click on the title bar fills the screen's free area; another restores.
    at = spots();
    moveTo(at.title);
    pointer({"click", "--repeat", "2", "--delay", "60", "1"});
    EXPECT_TRUE(
        m_client.waitUntil([&]() { return geometry().own == grown.available; }, "the window maximised"));
    at = spots();
    moveTo(at.title);
    pointer({"click", "--repeat", "2", "--delay", "60", "1"});
    EXPECT_TRUE(m_client.waitUntil([&]() { return geometry().own == grown.own; }, "the window restored"));

    // The minimise button minimises it.
    at = spots();
    moveTo(at.minimize);
    pointer({"click", "1"});
    EXPECT_TRUE(waitForState("ok shown=1 minimized=1"));
    EXPECT_TRUE(m_client.ask("main-window show") == "ok");
    EXPECT_TRUE(waitForState("ok shown=1 minimized=0"));
    EXPECT_TRUE(
        m_client.waitUntil([&]() { return geometry().own == grown.own; }, "the window back in its place"));
}

TEST_F(UnderOpenboxWithTray, CloseHidesTheWindowAndTheTrayBringsItBackWhereTheClerkLeftIt)
{
    SSpots at = spots();
    ASSERT_TRUE(at.valid);
    const QRect start = xGeometry();
    const QPoint by = towardsTheMiddle(start, QPoint(150, 90));
    ASSERT_TRUE(drag(
        at.title, by, [&](const QRect& r) { return followedBy(start, r, by); },
        "the window moved with the title bar"))
        << where();
    const SGeometry placed = geometry();

    at = spots();
    moveTo(at.close);
    pointer({"click", "1"});
    ASSERT_TRUE(waitForState("ok shown=0 minimized=0"));

    // A click on the tray icon, in the notification area.
    const QStringList tray = m_client.ask("tray-geometry").mid(3).split(' ');
    ASSERT_EQ(tray.size(), 4);
    const QRect icon(tray[0].toInt(), tray[1].toInt(), tray[2].toInt(), tray[3].toInt());
    ASSERT_FALSE(icon.isEmpty()) << "the notification area shows no icon";
    moveTo(icon.center());
    pointer({"click", "1"});
    ASSERT_TRUE(waitForState("ok shown=1 minimized=0"));
    EXPECT_TRUE(m_client.waitUntil([&]() { return geometry().own == placed.own; }, "the window where it was"))
        << "left at " << placed.own.x() << "," << placed.own.y() << ", back at " << geometry().own.x() << ","
        << geometry().own.y();
    EXPECT_FALSE(m_client.output().contains("no notification area"));
}

// Holds the client still (SIGSTOP) for its life: what the clerk does
// meanwhile reaches it all at once, as on a machine too busy to let it run.
class CClientHeld
{
public:
    explicit CClientHeld(qint64 pid) : m_pid(static_cast<pid_t>(pid)) { ::kill(m_pid, SIGSTOP); }
    ~CClientHeld() { ::kill(m_pid, SIGCONT); }
    CClientHeld(const CClientHeld&) = delete;
    CClientHeld& operator=(const CClientHeld&) = delete;

private:
    pid_t m_pid;
};

class UnderOpenboxTheSettingsWindow : public UnderOpenboxWithTray
{
protected:
    // "x y width height window" of a shown widget, as the client believes;
    // empty while it is not shown.
    QStringList place(const QString& name) { return fields("widget-geometry " + name, 5); }

    // A small drag of the settings window by its title bar, right after it
    // opened: the window follows the pointer by the drag and no more. With
    // held, the client reads the whole drag late, at once.
    void dragRightAfterItOpens(bool held)
    {
        ASSERT_EQ(m_client.ask("tray-menu"), "ok");
        ASSERT_TRUE(
            m_client.waitUntil([&]() { return m_client.ask("popup-shown") == "ok 1"; }, "the tray menu"));
        ASSERT_EQ(m_client.ask("menu-click 系统设置"), "ok");
        QStringList window;
        QStringList bar;
        ASSERT_TRUE(m_client.waitUntil(
            [&]() {
                window = place("settingsWindow");
                bar = place("settingsTitleBar");
                return !window.isEmpty() && !bar.isEmpty();
            },
            "the settings window"));
        const QString id = window[4];
        // As soon as the X server shows it, where the X server has it.
        QRect start;
        ASSERT_TRUE(m_client.waitUntil(
            [&]() {
                start = xGeometryOf(id);
                return start.width() == window[2].toInt() &&
                       x11("xwininfo", {"-id", id}).contains("IsViewable");
            },
            "the settings window mapped"));
        const QPoint inBar(bar[0].toInt() - window[0].toInt() + 60,
                           bar[1].toInt() - window[1].toInt() + bar[3].toInt() / 2);
        const QPoint from = start.topLeft() + inBar;
        const QPoint by(40, 30);
        const auto followed = [&]() {
            return (xGeometryOf(id).topLeft() - (start.topLeft() + by)).manhattanLength() <= 1;
        };
        moveTo(from);
        {
            std::unique_ptr<CClientHeld> still(held ? new CClientHeld(m_client.pid()) : nullptr);
            pointer({"mousedown", "1"});
            moveTo(from + QPoint(1, 0));
            for (int step = 1; step <= 4; ++step)
                moveTo(from + by * step / 4);
        }
        const bool onScreen = m_client.waitUntil(followed, "the settings window moved by the drag");
        pointer({"mouseup", "1"});
        EXPECT_TRUE(onScreen) << "from " << start.x() << "," << start.y() << " to " << xGeometryOf(id).x()
                              << "," << xGeometryOf(id).y();
        // And stays there, as the client knows too.
        EXPECT_TRUE(m_client.waitUntil(
            [&]() {
                const QStringList now = place("settingsWindow");
                return !now.isEmpty() && QPoint(now[0].toInt(), now[1].toInt()) == xGeometryOf(id).topLeft();
            },
            "the client told where the window went"));
        EXPECT_TRUE(followed()) << "at " << xGeometryOf(id).x() << "," << xGeometryOf(id).y();
        ASSERT_EQ(m_client.ask("button-click 取消"), "ok");
        ASSERT_TRUE(
            m_client.waitUntil([&]() { return place("settingsWindow").isEmpty(); }, "the window closed"));
    }
};

TEST_F(UnderOpenboxTheSettingsWindow, FollowsASmallDragOfItsTitleBarRightAfterItOpens)
{
    dragRightAfterItOpens(false);
}

// The tray menu opens the settings window again after each 取消.
TEST_F(UnderOpenboxTheSettingsWindow, OpensFromTheTrayMenuAgainAfterEachCancel)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(m_client.ask("tray-menu"), "ok");
        ASSERT_TRUE(
            m_client.waitUntil([&]() { return m_client.ask("popup-shown") == "ok 1"; }, "the tray menu"));
        ASSERT_EQ(m_client.ask("menu-click 系统设置"), "ok");
        ASSERT_TRUE(
            m_client.waitUntil([&]() { return !place("settingsWindow").isEmpty(); }, "the settings window"));
        ASSERT_EQ(m_client.ask("button-click 取消"), "ok");
        ASSERT_TRUE(
            m_client.waitUntil([&]() { return place("settingsWindow").isEmpty(); }, "the window closed"));
    }
}

// Handed to the window manager at the first move it read, the drag would
// start at the pointer's latest place and the window would not move at all
// (seen on a loaded machine).
TEST_F(UnderOpenboxTheSettingsWindow, FollowsASmallDragThatTheClientReadsLateAndAtOnce)
{
    dragRightAfterItOpens(true);
}

// What the X server and the window manager hold of the main window: its
// WM_STATE ("Normal", "Iconic"), and whether it is the active window.
struct SXState
{
    QString wmState;
    bool active = false;
};

class UnderOpenboxTheTrayBringsTheWindowBack : public UnderOpenboxWithTray
{
protected:
    SXState xState()
    {
        SXState state;
        const SGeometry g = geometry();
        if (!g.valid)
            return state;
        for (const QString& line : x11("xprop", {"-id", g.windowId, "WM_STATE"}).split('\n')) {
            if (line.trimmed().startsWith("window state:"))
                state.wmState = line.section(':', 1).trimmed();
        }
        const QString active = x11("xprop", {"-root", "_NET_ACTIVE_WINDOW"}).section('#', 1).trimmed();
        bool ok = false;
        state.active = active.toULongLong(&ok, 16) == g.windowId.toULongLong() && ok;
        return state;
    }

    QPoint trayIcon()
    {
        const QStringList tray = m_client.ask("tray-geometry").mid(3).split(' ');
        if (tray.size() != 4)
            return QPoint(-1, -1);
        const QRect icon(tray[0].toInt(), tray[1].toInt(), tray[2].toInt(), tray[3].toInt());
        return icon.isEmpty() ? QPoint(-1, -1) : icon.center();
    }

    // The clerk clicks the tray icon, count clicks of one gesture.
    void clickTray(int count)
    {
        moveTo(trayIcon());
        pointer({"click", "--repeat", QString::number(count), "--delay", "60", "1"});
    }

    // Everything the clerk did on the icon before has reached the client
    // once the menu of a right click on it is up; then it goes again.
    void settleTray()
    {
        moveTo(trayIcon());
        pointer({"click", "3"});
        EXPECT_TRUE(
            m_client.waitUntil([&]() { return m_client.ask("popup-shown") == "ok 1"; }, "the tray menu"));
        EXPECT_EQ(m_client.ask("popup-close"), "ok");
        EXPECT_TRUE(m_client.waitUntil([&]() { return m_client.ask("popup-shown") == "ok 0"; }, "no menu"));
    }

    void minimiseByTheTitleBar()
    {
        const SSpots at = spots();
        ASSERT_TRUE(at.valid);
        moveTo(at.minimize);
        pointer({"click", "1"});
        ASSERT_TRUE(waitForState("ok shown=1 minimized=1"));
        ASSERT_TRUE(m_client.waitUntil([&]() { return xState().wmState == "Iconic"; }, "the window iconic"))
            << xState().wmState.toStdString();
    }

    void hideByTheCloseButton()
    {
        const SSpots at = spots();
        ASSERT_TRUE(at.valid);
        moveTo(at.close);
        pointer({"click", "1"});
        ASSERT_TRUE(waitForState("ok shown=0 minimized=0"));
    }

    // Shown, normal, on top and active, where the clerk left it; false
    // (with the failures) when it is not.
    bool cameBack(const QRect& placed)
    {
        if (!waitForState("ok shown=1 minimized=0")) {
            ADD_FAILURE() << "not shown: " << m_client.ask("main-window state").toStdString() << ", X "
                          << xState().wmState.toStdString();
            return false;
        }
        bool back = m_client.waitUntil(
            [&]() {
                const SXState x = xState();
                return x.wmState == "Normal" && x.active;
            },
            "the window mapped and active");
        EXPECT_TRUE(back) << xState().wmState.toStdString();
        back = m_client.waitUntil([&]() { return m_client.ask("main-window active") == "ok 1"; },
                                  "the window active for the client") &&
               back;
        const bool placedBack =
            m_client.waitUntil([&]() { return geometry().own == placed; }, "the window where it was");
        EXPECT_TRUE(placedBack) << "left at " << placed.x() << "," << placed.y() << ", back at "
                                << geometry().own.x() << "," << geometry().own.y();
        return back && placedBack;
    }
};

TEST_F(UnderOpenboxTheTrayBringsTheWindowBack, MinimisedOrHiddenByAnyClickOfTheIcon)
{
    SSpots at = spots();
    ASSERT_TRUE(at.valid);
    const QRect start = xGeometry();
    const QPoint by = towardsTheMiddle(start, QPoint(110, 70));
    ASSERT_TRUE(drag(
        at.title, by, [&](const QRect& r) { return followedBy(start, r, by); },
        "the window moved with the title bar"))
        << where();
    const QRect placed = geometry().own;
    ASSERT_NE(trayIcon(), QPoint(-1, -1)) << "the notification area shows no icon";

    minimiseByTheTitleBar();
    clickTray(1);
    ASSERT_TRUE(cameBack(placed)) << "minimised, one click";

    // A triple click is one gesture: the window comes back and stays.
    minimiseByTheTitleBar();
    clickTray(3);
    settleTray();
    ASSERT_TRUE(cameBack(placed)) << "minimised, three clicks";

    hideByTheCloseButton();
    clickTray(1);
    ASSERT_TRUE(cameBack(placed)) << "hidden, one click";

    // The tray menu, opened and closed while the window is minimised, takes
    // nothing from the click after it.
    minimiseByTheTitleBar();
    settleTray();
    EXPECT_EQ(m_client.ask("main-window state"), "ok shown=1 minimized=1");
    clickTray(2);
    settleTray();
    ASSERT_TRUE(cameBack(placed)) << "minimised, the menu, then a double click";
}

TEST_F(UnderOpenboxWithoutTray, WindowFitsTheSmallScreenAndCloseMinimisesIt)
{
    const SGeometry g = geometry();
    ASSERT_TRUE(g.valid);
    EXPECT_EQ(xprop("_NET_FRAME_EXTENTS"), "0, 0, 0, 0");
    EXPECT_LE(g.minimum.width(), g.available.width());
    EXPECT_LE(g.minimum.height(), g.available.height());

    // Maximised it fills the 1024x768 screen, its buttons on it.
    SSpots at = spots();
    ASSERT_TRUE(at.valid);
    moveTo(at.title);
    pointer({"click", "--repeat", "2", "--delay", "60", "1"});
    ASSERT_TRUE(m_client.waitUntil([&]() { return geometry().own == g.available; }, "the window maximised"));
    at = spots();
    for (const QPoint& button : {at.minimize, at.maximize, at.close}) {
        EXPECT_TRUE(g.available.contains(button)) << button.x() << "," << button.y();
    }

    // Without a notification area the close button minimises: the window
    // stays in the task bar, and the log says why, once.
    moveTo(at.close);
    pointer({"click", "1"});
    ASSERT_TRUE(waitForState("ok shown=1 minimized=1"));
    ASSERT_EQ(m_client.ask("main-window show"), "ok");
    ASSERT_TRUE(waitForState("ok shown=1 minimized=0"));
    at = spots();
    moveTo(at.close);
    pointer({"click", "1"});
    ASSERT_TRUE(waitForState("ok shown=1 minimized=1"));
    EXPECT_EQ(m_client.output().count("no notification area"), 1) << m_client.output().toStdString();
}

} // namespace xvfb_window_manager
