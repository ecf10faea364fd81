#include "VZHeadlessTrayIcon.h"

#include "VZHeadlessRecorder.h"

#include <QCoreApplication>

namespace {

const char* const kTrayWindow = "tray";

void recordTray(const char* operation, const std::string& arguments = std::string())
{
    CVZHeadlessRecorder::instance().record(kTrayWindow, operation, arguments);
}

} // namespace

CVZHeadlessTrayIcon::~CVZHeadlessTrayIcon() = default;

IVZSystemTrayIconHandler* CVZHeadlessTrayIcon::trayHandler() const
{
    return dynamic_cast<IVZSystemTrayIconHandler*>(handler());
}

void CVZHeadlessTrayIcon::showTrayIcon()
{
    recordTray("showTrayIcon");
}

void CVZHeadlessTrayIcon::hideTrayIcon()
{
    recordTray("hideTrayIcon");
}

void CVZHeadlessTrayIcon::destroyTrayIcon()
{
    recordTray("destroyTrayIcon");
}

int CVZHeadlessTrayIcon::updateMenu()
{
    const int state = loginState();
    m_menuMode = (state >= 3 && state <= 5) ? 2 : 0;
    recordTray("updateMenu", "state=" + std::to_string(state) + ", mode=" + std::to_string(m_menuMode));
    return 0;
}

void CVZHeadlessTrayIcon::setStateIcon(int state)
{
    recordTray("setStateIcon", std::to_string(state));
}

void CVZHeadlessTrayIcon::setUserText(std::string name, std::string account)
{
    recordTray("setUserText", quoted(name) + ", " + quoted(account));
}

void CVZHeadlessTrayIcon::startBlink(int value)
{
    recordTray("startBlink", std::to_string(value));
}

void CVZHeadlessTrayIcon::setToolTip(std::string text)
{
    recordTray("setToolTip", quoted(text));
}

void CVZHeadlessTrayIcon::stopBlink()
{
    recordTray("stopBlink");
}

int CVZHeadlessTrayIcon::clickExit(bool confirm)
{
    IVZSystemTrayIconHandler* target = trayHandler();
    if (target == nullptr)
        return -1;
    recordTray("exitItem");
    const int transferred = target->transferredChatCount();
    if (transferred > 0) {
        recordTray("confirm",
                   "transferred=" + std::to_string(transferred) + ", answer=" + (confirm ? "yes" : "no"));
        if (!confirm)
            return 1;
    }
    // Deletes this tray icon and its handler: nothing of ours is used after.
    target->endChatsAndExit();
    QCoreApplication::quit();
    return 0;
}

int CVZHeadlessTrayIcon::clickSwitchUser()
{
    IVZSystemTrayIconHandler* target = trayHandler();
    return target != nullptr ? target->switchUser() : -1;
}

int CVZHeadlessTrayIcon::clickSettings()
{
    IVZSystemTrayIconHandler* target = trayHandler();
    return target != nullptr ? target->openSettings() : -1;
}

int CVZHeadlessTrayIcon::clickState(int state)
{
    IVZSystemTrayIconHandler* target = trayHandler();
    return target != nullptr ? target->setClerkState(state) : -1;
}

int CVZHeadlessTrayIcon::clickIcon()
{
    IVZSystemTrayIconHandler* target = trayHandler();
    return target != nullptr ? target->activate() : -1;
}

vzuibase::CVZDialogBase* createHeadlessTrayIcon()
{
    return new CVZHeadlessTrayIcon;
}
