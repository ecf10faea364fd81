#pragma once
// The tray's pop-up menu: six rows (online, busy, away, about, settings,
// exit) over the menu's nine-piece background. Signed in it shows every row,
// else only exit. A click on a row hides the menu, then emits the row's
// signal. The tray owns the menu (no parent). GUI thread only.

#include "VZWidget.h"

#include <QPoint>
#include <QRect>

#include <map>

class CVZMenuItemButton;

class CVZMainMenu : public CVZWidget
{
    Q_OBJECT

public:
    // Row indices, in the menu's order.
    enum EVZMenuRow
    {
        RowOnline = 0,
        RowBusy = 1,
        RowAway = 2,
        RowAbout = 3,
        RowSettings = 4,
        RowExit = 5,
        RowCount = 6
    };
    // Signed in (login states 3 to 5) every row shows; any other mode shows
    // exit alone.
    enum EVZMenuMode
    {
        ModeSignedOut = 0,
        ModeSignedIn = 2
    };

    static constexpr int kRowWidth = 130;
    static constexpr int kRowHeight = 22;
    // The height a visible row adds to the menu, spacing included.
    static constexpr int kVisibleRowHeight = 27;
    // How far left of the point the menu opens near the right screen edge.
    static constexpr int kPopupShift = 132;

    explicit CVZMainMenu(QWidget* parent = nullptr);
    ~CVZMainMenu() override = default;

    void setMode(int mode);
    int mode() const { return m_mode; }
    int visibleHeight() const;
    // Opens the menu with its bottom at the point, to the left of it when
    // the right screen edge is near.
    void popupMenu(const QPoint& point);
    // Where popupMenu places a menu of that height on that screen.
    static QPoint popupPosition(const QPoint& point, int height, const QRect& screen);

    CVZMenuItemButton* item(int row) const;

signals:
    void signalOnlineItemClick();
    void signalBusyItemClick();
    void signalLeaveItemClick();
    void signalAboutItemClick();
    void signalSettingItemClick();
    void signalExitItemClick();

private:
    void emitRowSignal(int row);

    std::map<int, CVZMenuItemButton*> m_items; // children of the menu
    int m_mode = ModeSignedOut;
};
