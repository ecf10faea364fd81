// Shots of the settings window: each of its three pages, filled as the core
// fills it from a clerk's stored settings, the hot-key page with a custom
// combination captured.
#include "ScreenshotRegistry.h"

#include "VZSystemSetting.h"
#include "VZSystemSettingTabPanel.h"
#include "VZSystemSettingWindow.h"

#include <memory>

namespace {

CVZSystemSetting settingsShotValues()
{
    CVZSystemSetting s;
    s.setStartWithWindows(1);
    s.setLoginedAutoRunClerk(1);
    s.setRemindClassification(0);
    s.setCustomCatchScreenHotKey(1);
    s.setCatchScreenHotKeyString("Ctrl+Alt+A");
    s.setCtrlEnter(1);
    s.setSignInSoundPath("/home/clerk/.local/share/kwzkf/Sound/signin.wav");
    s.setSignInRemindWin(1);
    s.setSignInSoundEnabled(0);
    s.setDialogueSoundPath("/home/clerk/.local/share/kwzkf/Sound/dialogue.wav");
    s.setMessageSoundPath("/home/clerk/音乐/提示音/新消息.wav");
    s.setMessageRemindWin(0);
    s.setReceiveFileSoundPath("/home/clerk/.local/share/kwzkf/Sound/file.wav");
    s.setReceiveFileSoundEnabled(0);
    s.setTransferSoundPath("/home/clerk/.local/share/kwzkf/Sound/transfer.wav");
    return s;
}

std::unique_ptr<CVZSystemSettingWindow> settingsShotWindow(int page)
{
    auto window = std::make_unique<CVZSystemSettingWindow>();
    window->setSystemSetting(settingsShotValues());
    CVZSystemSettingTabPanel* tabs = window->tabPanel();
    tabs->onTabButtonClick(tabs->tabButton(page));
    return window;
}

} // namespace

KWZKF_SCREENSHOT(settings_general)
{
    return settingsShotWindow(CVZSystemSettingWindow::GeneralPage);
}

KWZKF_SCREENSHOT(settings_hot_keys)
{
    return settingsShotWindow(CVZSystemSettingWindow::HotKeyPage);
}

KWZKF_SCREENSHOT(settings_reminders)
{
    return settingsShotWindow(CVZSystemSettingWindow::RemindPage);
}
