// Shots of the tray's main menu (signed in with the mouse over a row, and
// before sign-in: exit alone) and of the question exit asks.
#include "ScreenshotRegistry.h"

#include "VZMainMenu.h"
#include "VZMenuItemButton.h"
#include "VZSkinnedMessageBox.h"
#include "VZSystemTrayIconManagement.h"

#include <QApplication>
#include <QEnterEvent>

namespace {

std::unique_ptr<QWidget> menuInMode(int mode, int hoveredRow)
{
    auto menu = std::make_unique<CVZMainMenu>();
    menu->setMode(mode);
    if (CVZMenuItemButton* row = menu->item(hoveredRow)) {
        const QPoint at(4, 4);
        QEnterEvent event(at, at, row->mapToGlobal(at));
        QApplication::sendEvent(row, &event);
    }
    return menu;
}

} // namespace

KWZKF_SCREENSHOT(tray_menu_signed_in)
{
    return menuInMode(CVZMainMenu::ModeSignedIn, CVZMainMenu::RowBusy);
}

KWZKF_SCREENSHOT(tray_menu_signed_out)
{
    return menuInMode(CVZMainMenu::ModeSignedOut, CVZMainMenu::RowExit);
}

KWZKF_SCREENSHOT(tray_exit_question)
{
    return CVZSystemTrayIconManagement::createExitQuestion(2);
}
