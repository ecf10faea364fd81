#pragma once
// The settings window (系统设置): three pages chosen by tabs down its left
// side (常规, 热键, 提醒) over a copy of the clerk's settings that the window
// holds itself. Every change of a control is written into the copy at once;
// nothing reaches the configuration before OK or Apply hand the whole copy to
// the core through the settings handler, which saves it and has the main
// window re-read its send key and screenshot hot key.
//
// OK, Cancel, the title bar's close button, Escape and the desktop's close
// all end in the handler's close: the core opens no second settings window
// while it still knows one, so the window never just hides itself.
//
// Lifetime: made by the creator registered for the interface; the core's
// closeControl hides it and deletes it once control is back in the event
// loop. The handler is owned by the dialog part. GUI thread only.

#include "VZDialogInterfaces.h"
#include "VZSystemSetting.h"
#include "VZWindowBase.h"

#include <QString>

class CVZButton;
class CVZConventionalPanel;
class CVZHotKeyPanel;
class CVZRemindPanel;
class CVZSystemSettingTabPanel;
class CVZTitleBar;
class QStackedWidget;

class CVZSystemSettingWindow : public CVZWindowBase, public CVZSystemSettingWindowBase
{
    Q_OBJECT

public:
    static constexpr int kWidth = 535;
    static constexpr int kHeight = 410;
    static constexpr int kTitleBarHeight = 37;
    // The page stack's pages, in tab order.
    enum EVZSettingPage
    {
        GeneralPage = 0,
        HotKeyPage = 1,
        RemindPage = 2,
    };

    explicit CVZSystemSettingWindow(QWidget* parent = nullptr);
    ~CVZSystemSettingWindow() override;

    // CVZSystemSettingWindowBase: the copy replaced, every page refilled; 0.
    vzuibase::IVZUIControlBase* getUIControl() override { return this; }
    int setSystemSetting(const CVZSystemSetting& setting) override;

    // Hides the window and deletes it from the event loop; 0.
    int closeControl() override;

    // The copy as the clerk has changed it so far.
    const CVZSystemSetting& systemSetting() const { return m_setting; }
    int currentPage() const;

    CVZTitleBar* titleBar() const { return m_titleBar; }
    CVZSystemSettingTabPanel* tabPanel() const { return m_tabPanel; }
    CVZButton* okButton() const { return m_okButton; }
    CVZButton* cancelButton() const { return m_cancelButton; }
    CVZButton* applyButton() const { return m_applyButton; }
    CVZConventionalPanel* conventionalPanel() const { return m_conventionalPanel; }
    CVZHotKeyPanel* hotKeyPanel() const { return m_hotKeyPanel; }
    CVZRemindPanel* remindPanel() const { return m_remindPanel; }

public slots:
    void OnBnClkOK();
    void OnBnClkCancel();
    void OnBnClkClose();
    void OnBnClkApply();
    void runZJKFWhenWindowRun(bool on);
    void loginedAutoRunOnlineClerk(bool on);
    // No control drives these three.
    void soundMessageRemindSetting(bool on);
    void visitorOnlineRemindSetting(bool on);
    void messageRecRemindSetting(bool on);
    void classificationRemindSetting(bool on);
    // Refills the page from the copy and shows it.
    void tabPageChange(int page);
    void hotKeyRadioButtonClick(int id);
    void moveWindow(int dx, int dy);
    void OnMessageBubbleWin(bool on);
    void OnMessageSoundPath(const QString& path);
    void OnMessageSoundEnabled(bool on);
    void OnDialogueBubbleWin(bool on);
    void OnDialogueSoundPath(const QString& path);
    void OnDialogueSoundEnabled(bool on);
    void OnReceiveFileBubbleWin(bool on);
    void OnRecevieFileSoundPath(const QString& path);
    void OnReceiveFileSoundEnabled(bool on);
    void OnSignInBubbleWin(bool on);
    void OnSignInSoundPath(const QString& path);
    void OnSignInSoundEnabled(bool on);
    void OnTransferSoundPath(const QString& path);
    void OnTransferBubbleWin(bool on);
    void OnTransferSoundEnabled(bool on);

protected:
    // Escape and the desktop's close: the core closes the window.
    void reject() override;

private:
    IVZSystemSettingWindowHandler* settingHandler() const;
    void createControls();
    void connectSignals();
    void refreshPage(int page);
    // The hot key as the radios leave it, then the whole copy to the core.
    void applyCopy();
    void requestClose();

    CVZSystemSetting m_setting;
    CVZTitleBar* m_titleBar = nullptr;
    CVZSystemSettingTabPanel* m_tabPanel = nullptr;
    CVZButton* m_okButton = nullptr;
    CVZButton* m_cancelButton = nullptr;
    CVZButton* m_applyButton = nullptr;
    QStackedWidget* m_pages = nullptr;
    CVZConventionalPanel* m_conventionalPanel = nullptr;
    CVZHotKeyPanel* m_hotKeyPanel = nullptr;
    CVZRemindPanel* m_remindPanel = nullptr;
};

vzuibase::CVZDialogBase* createSystemSettingWindow();
