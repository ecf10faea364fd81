// The settings window as the core pairs it with its handler: what the clerk
// chose reaches the configuration, the start with the session becomes the
// autostart entry, the main window re-reads its keys, and a window the clerk
// closed in any way is forgotten so the settings open again, filled afresh.
// The window here answers as the real one does: it hands its copy to the
// handler and asks the handler to close it.

#include "../foundation/config_test_env.h"
#include "VZOnlineClerkClient.h"
#include "VZSystemSetting.h"
#include "VZSystemSettingWindowHandler.h"
#include "VZUserConfig.h"

#include "../managers/recording_main_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class CoreSettingsWindow : public CVZSystemSettingWindowBase, public vzuibase::IVZUIControlBase
{
public:
    vzuibase::IVZUIControlBase* getUIControl() override { return this; }
    int setSystemSetting(const CVZSystemSetting& setting) override
    {
        copy = setting;
        ++fills;
        return 0;
    }
    void showControl() override { visible = true; }
    void hideControl() override { visible = false; }
    void getControlRect(int*, int*, int*, int*) override {}
    void setControlRect(int, int, int, int) override {}
    bool isControlVisible() override { return visible; }
    int closeControl() override
    {
        visible = false;
        closed = true;
        return 0;
    }

    IVZSystemSettingWindowHandler* settingHandler() const
    {
        return dynamic_cast<IVZSystemSettingWindowHandler*>(handler());
    }
    // OK: the copy handed over, then the close asked for.
    void pressOk()
    {
        settingHandler()->apply(copy);
        settingHandler()->closed();
    }
    // Escape, Cancel and the title bar's close.
    void pressClose() { settingHandler()->closed(); }

    CVZSystemSetting copy;
    int fills = 0;
    bool visible = false;
    bool closed = false;
};

std::vector<std::unique_ptr<CoreSettingsWindow>> g_coreSettingsWindows;

bool settingsCoreFileExists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

vzuibase::CVZDialogBase* makeCoreSettingsWindow()
{
    g_coreSettingsWindows.push_back(std::make_unique<CoreSettingsWindow>());
    return g_coreSettingsWindows.back().get();
}

vzuibase::CVZDialogBase* makeCoreSettingsMainWindow()
{
    return new NameRecordingMainDialog;
}

class SettingsWindowCore : public vztest::ConfigTestEnv
{
protected:
    void SetUp() override
    {
        ConfigTestEnv::SetUp();
        g_userConfig.setUser("tester");
        vzuibase::registerCreator(typeid(CVZSystemSettingWindowBase), &makeCoreSettingsWindow);
        vzuibase::registerCreator(typeid(CVZOnlineClerkMainDialogBase), &makeCoreSettingsMainWindow);
        client = std::make_unique<CVZOnlineClerkClient>();
        ASSERT_EQ(client->createMainDialog(), 0);
        mainWindow = dynamic_cast<NameRecordingMainDialog*>(client->mainDialog());
        ASSERT_NE(mainWindow, nullptr);
    }

    void TearDown() override
    {
        // The windows go first: their handlers tell the controller.
        g_coreSettingsWindows.clear();
        delete mainWindow;
        client.reset();
        vzuibase::registerCreator(typeid(CVZSystemSettingWindowBase), nullptr);
        vzuibase::registerCreator(typeid(CVZOnlineClerkMainDialogBase), nullptr);
        ConfigTestEnv::TearDown();
    }

    CoreSettingsWindow* openSettings()
    {
        const size_t before = g_coreSettingsWindows.size();
        EXPECT_EQ(client->openSettingsWindow(), 0);
        if (g_coreSettingsWindows.size() != before + 1)
            return nullptr;
        CoreSettingsWindow* window = g_coreSettingsWindows.back().get();
        EXPECT_EQ(client->settingsWindow(), window);
        EXPECT_NE(dynamic_cast<CVZSystemSettingWindowHandler*>(window->handler()), nullptr);
        EXPECT_EQ(window->fills, 1);
        EXPECT_TRUE(window->visible);
        return window;
    }

    std::string autostartEntry() const { return configHome + "autostart/ZOze.desktop"; }

    std::unique_ptr<CVZOnlineClerkClient> client;
    NameRecordingMainDialog* mainWindow = nullptr;
};

TEST_F(SettingsWindowCore, StartWithTheSessionChosenInTheWindowWritesAndRemovesTheAutostartEntry)
{
    CoreSettingsWindow* window = openSettings();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->copy.startWithWindows(), 0);
    EXPECT_FALSE(settingsCoreFileExists(autostartEntry()));

    window->copy.setStartWithWindows(1);
    window->pressOk();
    EXPECT_TRUE(window->closed);
    EXPECT_EQ(client->settingsWindow(), nullptr);
    ASSERT_TRUE(settingsCoreFileExists(autostartEntry()));
    // The entry starts this program.
    EXPECT_NE(readFile(autostartEntry()).find("Exec=\"" + programPath() + "\""), std::string::npos);
    EXPECT_EQ(mainWindow->count("reloadSendKeySetting"), 1);

    // The next window shows what is stored, and turning it off removes the entry.
    window = openSettings();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->copy.startWithWindows(), 1);
    window->copy.setStartWithWindows(0);
    window->pressOk();
    EXPECT_FALSE(settingsCoreFileExists(autostartEntry()));
    EXPECT_EQ(mainWindow->count("reloadSendKeySetting"), 2);
}

TEST_F(SettingsWindowCore, AWindowClosedWithoutOkIsForgottenAndTheNextOneIsFilledFromTheConfiguration)
{
    CoreSettingsWindow* first = openSettings();
    ASSERT_NE(first, nullptr);
    // While it is open, asking again opens no second window.
    EXPECT_EQ(client->openSettingsWindow(), 0);
    EXPECT_EQ(g_coreSettingsWindows.size(), 1u);

    first->copy.setCtrlEnter(first->copy.ctrlEnter() != 0 ? 0 : 1);
    const uint8_t stored = first->copy.ctrlEnter() != 0 ? 0 : 1;
    first->pressClose();
    EXPECT_TRUE(first->closed);
    EXPECT_EQ(client->settingsWindow(), nullptr);
    EXPECT_EQ(mainWindow->count("reloadSendKeySetting"), 0);

    CoreSettingsWindow* second = openSettings();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->copy.ctrlEnter(), stored);
}

TEST_F(SettingsWindowCore, ApplyStoresTheHotKeyAndRemindersAndKeepsTheWindowOpen)
{
    CoreSettingsWindow* window = openSettings();
    ASSERT_NE(window, nullptr);
    window->copy.setCustomCatchScreenHotKey(1);
    window->copy.setCatchScreenHotKeyString("Win+Shift+S");
    window->copy.setTransferSoundPath("/home/clerk/转接.wav");
    window->copy.setTransferRemindWin(0);
    EXPECT_EQ(window->settingHandler()->apply(window->copy), 0);
    EXPECT_FALSE(window->closed);
    EXPECT_EQ(client->settingsWindow(), window);
    EXPECT_EQ(mainWindow->count("reloadSendKeySetting"), 1);

    g_userConfig.load();
    EXPECT_TRUE(g_userConfig.customCatchScreenHotKey());
    EXPECT_EQ(g_userConfig.catchScreenHotKeyString(), "Win+Shift+S");
    EXPECT_EQ(g_userConfig.transferRemind().soundPath, "/home/clerk/转接.wav");
    EXPECT_FALSE(g_userConfig.transferRemind().remindWindow);
}

} // namespace
