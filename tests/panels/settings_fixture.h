#pragma once
// The settings window as the core drives it: a handler that records every
// setting applied and every close, and closes the window the way the core
// does (closeControl) unless a test says otherwise. And a fixture holding the
// window, which deletes itself once closed.

#include "VZDialogInterfaces.h"
#include "VZSystemSetting.h"
#include "VZSystemSettingWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vztest {

struct SSettingsCore
{
    std::vector<CVZSystemSetting> applied;
    int closes = 0;
    bool closeWindows = true;
};

class CSettingsRecordingHandler : public IVZSystemSettingWindowHandler
{
public:
    explicit CSettingsRecordingHandler(std::shared_ptr<SSettingsCore> core) : m_core(std::move(core)) {}

    int apply(const CVZSystemSetting& setting) override
    {
        m_core->applied.push_back(setting);
        return 0;
    }
    int closed() override
    {
        ++m_core->closes;
        // The core closes the window through its control part.
        if (m_core->closeWindows && dialog() != nullptr)
            dialog()->getUIControl()->closeControl();
        return 0;
    }

private:
    std::shared_ptr<SSettingsCore> m_core; // outlives the window that owns us
};

// Every field away from its default, so a page that fills from the wrong
// field shows.
inline CVZSystemSetting storedSettings()
{
    CVZSystemSetting s;
    s.setStartWithWindows(1);
    s.setLoginedAutoRunClerk(0);
    s.setRemindClassification(1);
    s.setCustomCatchScreenHotKey(1);
    s.setCatchScreenHotKeyString("Ctrl+Alt+Q");
    s.setCtrlEnter(0);
    s.setSignInSoundPath("/sounds/signin.wav");
    s.setSignInSoundEnabled(0);
    s.setSignInRemindWin(1);
    s.setDialogueSoundPath("/sounds/dialogue.wav");
    s.setDialogueSoundEnabled(1);
    s.setDialogueRemindWin(0);
    s.setMessageSoundPath("/sounds/消息.wav");
    s.setMessageSoundEnabled(0);
    s.setMessageRemindWin(0);
    s.setReceiveFileSoundPath("/sounds/file.wav");
    s.setReceiveFileSoundEnabled(1);
    s.setReceiveFileRemindWin(1);
    s.setTransferSoundPath("/sounds/transfer.wav");
    s.setTransferSoundEnabled(0);
    s.setTransferRemindWin(1);
    return s;
}

class SettingsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = std::make_shared<SSettingsCore>();
        window = new CVZSystemSettingWindow;
        auto* handler = new CSettingsRecordingHandler(core);
        handler->setDialog(window);
        window->setHandler(handler); // owned by the window
    }
    void TearDown() override
    {
        delete window.data();
        settle();
    }

    // Lets the deferred deletion of a closed window run.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    const CVZSystemSetting& lastApplied() const { return core->applied.back(); }

    std::shared_ptr<SSettingsCore> core;
    QPointer<CVZSystemSettingWindow> window;
};

} // namespace vztest
