#pragma once
// The client's icon in the desktop's notification area: its picture shows
// the clerk's state, it blinks while news waits for a clerk whose main window
// is not shown, its tool tip names the clerk, and a right click opens the
// main menu. The core reaches it through CVZSystemTrayIconBase and it answers
// through the tray handler. Where the desktop has no notification area the
// object works the same (state, blinking, menu), only nothing is seen.
// The controller creates it once and deletes it at exit, possibly from inside
// one of its own menu slots (exit). GUI thread only; the blink timer fires
// on it.

#include "VZDialogInterfaces.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

class CVZAboutZJKF;
class CVZMainMenu;
class CVZMessageBox;
class CVZSkinObject;

class CVZSystemTrayIconManagement : public QObject, public CVZSystemTrayIconBase
{
    Q_OBJECT

public:
    // The blink state machine's states; 7 and 8 blink.
    enum EVZBlinkState
    {
        BlinkBlank = 0,
        BlinkConstructed = 5,
        BlinkNews = 7,
        BlinkNewsAlternate = 8,
    };
    // The clerk states the normal picture shows.
    enum EVZIconState
    {
        IconOffline = 0,
        IconOnline = 1,
        IconBusy = 2,
        IconAway = 3,
    };
    // Skin ids of the tray pictures; kNoPicture is the empty icon.
    enum EVZTrayPicture
    {
        kNoPicture = -1,
        PictureOffline = 160,
        PictureOnline = 161,
        PictureBusy = 162,
        PictureAway = 163,
    };
    static constexpr int kBlinkIntervalMs = 500;
    static constexpr int kSignedIn = 3;

    CVZSystemTrayIconManagement();
    ~CVZSystemTrayIconManagement() override;

    vzuibase::IVZUIControlBase* getUIControl() override { return nullptr; }
    void showTrayIcon() override;
    void hideTrayIcon() override;
    void destroyTrayIcon() override;
    int updateMenu() override;
    void setStateIcon(int state) override;
    // The tool tip "name(text)"; outside text, shown as written.
    void setUserText(std::string name, std::string text) override;
    // Blinks (7, 8) while the main window is not shown and the clerk is
    // signed in; while it is shown, stops blinking.
    void startBlink(int value) override;
    void setToolTip(std::string text) override;
    void stopBlink() override;

    // ---- what tests and the screenshots look at ----
    int blinkState() const { return m_blinkState; }
    int blinkPhase() const { return m_blinkPhase; }
    bool isBlinking() const { return m_blinkTimer.isActive(); }
    int iconState() const { return m_iconState; }
    // The skin id the icon shows, or kNoPicture.
    int shownPicture() const { return m_shownPicture; }
    QString toolTip() const { return m_toolTip; }
    CVZMainMenu* menu() const { return m_menu.get(); }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    QTimer& blinkTimer() { return m_blinkTimer; }
    CVZAboutZJKF* aboutBox() const { return m_aboutBox.get(); }

    // The question exit asks while transferred visitors are still talking.
    static std::unique_ptr<CVZMessageBox> createExitQuestion(int transferred);

public slots:
    void OnMenuItemOnline();
    void OnMenuItemBusy();
    void OnMenuItemAway();
    void OnMenuItemSystemSetting();
    void OnMenuItemSwitchUser();
    void OnMenuItemExit();
    void OnMenuItemAbout();
    void onActiveWindow(QSystemTrayIcon::ActivationReason reason);
    void onTimeOut();

private:
    IVZSystemTrayIconHandler* trayHandler() const;
    void setBlinkState(int state);
    void stopTimerAndShowNormalIcon();
    void showPicture(int picture);
    static int pictureOfState(int state);

    QString m_toolTipName;
    QString m_toolTipState;
    QString m_toolTip;
    // Deleted later: exit deletes the tray from inside the menu's click.
    std::unique_ptr<CVZMainMenu, void (*)(CVZMainMenu*)> m_menu;
    QPointer<QSystemTrayIcon> m_trayIcon; // child of this object
    QTimer m_blinkTimer;
    int m_blinkPhase = 0;
    int m_blinkState = BlinkConstructed;
    int m_iconState = IconOffline;
    QIcon m_normalIcon;
    QIcon m_blinkIcon; // made once: a blink shows it twice a second
    int m_normalPicture = PictureOffline;
    int m_shownPicture = kNoPicture;
    std::unique_ptr<CVZAboutZJKF> m_aboutBox; // created hidden once, kept
    bool m_triggered = false;                 // the last activation was a click
    QElapsedTimer m_sinceDoubleClick;         // runs from the last double click
    CVZSkinObject* m_skin;                    // not owned
};
