#include "VZSystemTrayIconManagement.h"

#include "VZAboutZJKF.h"
#include "VZApplicationQuit.h"
#include "VZClerkStates.h"
#include "VZMainMenu.h"
#include "VZSkinObject.h"
#include "VZSkinnedMessageBox.h"
#include "VZVisitorText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QLabel>

namespace {

const char* const kExitTitle = "提示";
const char* const kExitQuestion = "%1<font color=\"#FF0000\"> %2 </font>%3<br>%4";
const char* const kExitStillHave = "现在还有";
const char* const kExitVisitorsTalking = "个访客正与您在对话!";
const char* const kExitEndAndQuit = "立即结束对话并退出?";
const char* const kToolTipState = "(%1)";

void deleteMenuLater(CVZMainMenu* menu)
{
    if (menu != nullptr)
        menu->deleteLater();
}

} // namespace

CVZSystemTrayIconManagement::CVZSystemTrayIconManagement()
    : m_menu(new CVZMainMenu, &deleteMenuLater), m_aboutBox(std::make_unique<CVZAboutZJKF>()),
      m_skin(CVZSkinObject::instance())
{
    m_aboutBox->hideControl();
    m_normalIcon = QIcon(m_skin->pixmap(PictureOffline));
    m_blinkIcon = QIcon(m_skin->pixmap(PictureOnline));
    m_menu->setMode(CVZMainMenu::ModeSignedOut);
    m_trayIcon = new QSystemTrayIcon(this);
    showPicture(PictureOffline);
    m_trayIcon->setVisible(true);

    m_blinkTimer.setInterval(kBlinkIntervalMs);
    connect(&m_blinkTimer, &QTimer::timeout, this, &CVZSystemTrayIconManagement::onTimeOut);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &CVZSystemTrayIconManagement::onActiveWindow);
    connect(m_menu.get(), &CVZMainMenu::signalOnlineItemClick, this,
            &CVZSystemTrayIconManagement::OnMenuItemOnline);
    connect(m_menu.get(), &CVZMainMenu::signalBusyItemClick, this,
            &CVZSystemTrayIconManagement::OnMenuItemBusy);
    connect(m_menu.get(), &CVZMainMenu::signalLeaveItemClick, this,
            &CVZSystemTrayIconManagement::OnMenuItemAway);
    connect(m_menu.get(), &CVZMainMenu::signalAboutItemClick, this,
            &CVZSystemTrayIconManagement::OnMenuItemAbout);
    connect(m_menu.get(), &CVZMainMenu::signalSettingItemClick, this,
            &CVZSystemTrayIconManagement::OnMenuItemSystemSetting);
    connect(m_menu.get(), &CVZMainMenu::signalExitItemClick, this,
            &CVZSystemTrayIconManagement::OnMenuItemExit);
}

CVZSystemTrayIconManagement::~CVZSystemTrayIconManagement()
{
    m_blinkTimer.stop();
    if (m_menu)
        m_menu->hide();
}

IVZSystemTrayIconHandler* CVZSystemTrayIconManagement::trayHandler() const
{
    return dynamic_cast<IVZSystemTrayIconHandler*>(handler());
}

void CVZSystemTrayIconManagement::showTrayIcon()
{
    if (m_trayIcon)
        m_trayIcon->show();
}

void CVZSystemTrayIconManagement::hideTrayIcon()
{
    if (m_trayIcon)
        m_trayIcon->hide();
}

void CVZSystemTrayIconManagement::destroyTrayIcon()
{
    delete m_trayIcon.data();
    m_trayIcon = nullptr;
}

int CVZSystemTrayIconManagement::updateMenu()
{
    if (!m_menu)
        return -1;
    const int state = loginState();
    m_menu->setMode(state >= 3 && state <= 5 ? CVZMainMenu::ModeSignedIn : CVZMainMenu::ModeSignedOut);
    return 0;
}

int CVZSystemTrayIconManagement::pictureOfState(int state)
{
    return clerkStatePicture(state);
}

void CVZSystemTrayIconManagement::setStateIcon(int state)
{
    if (state == m_iconState)
        return;
    m_iconState = state;
    m_normalPicture = pictureOfState(state);
    m_normalIcon = QIcon(m_skin->pixmap(m_normalPicture));
    showPicture(m_normalPicture);
}

void CVZSystemTrayIconManagement::setUserText(std::string name, std::string text)
{
    if (!m_trayIcon)
        return;
    m_toolTipName = QString::fromStdString(name);
    m_toolTipState = QString::fromStdString(text);
    const QString state =
        m_toolTipState.isEmpty() ? QString() : QString::fromUtf8(kToolTipState).arg(m_toolTipState);
    m_toolTip = m_toolTipName + state;
    m_trayIcon->setToolTip(vzvisitortext::toolTip(m_toolTipName, state));
}

void CVZSystemTrayIconManagement::startBlink(int value)
{
    if (!m_trayIcon)
        return;
    IVZSystemTrayIconHandler* target = trayHandler();
    if (target != nullptr && target->isMainWindowShown() == 1) {
        stopTimerAndShowNormalIcon();
        return;
    }
    if (loginState() == kSignedIn)
        setBlinkState(value);
}

void CVZSystemTrayIconManagement::setToolTip(std::string text)
{
    m_toolTip = QString::fromStdString(text);
    if (m_trayIcon)
        m_trayIcon->setToolTip(vzvisitortext::toolTip(m_toolTip));
}

void CVZSystemTrayIconManagement::stopBlink()
{
    if (m_blinkTimer.isActive())
        stopTimerAndShowNormalIcon();
}

void CVZSystemTrayIconManagement::setBlinkState(int state)
{
    if ((m_blinkState == BlinkNews && state != BlinkNews) ||
        (m_blinkState == BlinkNewsAlternate && state != BlinkNewsAlternate))
        m_blinkTimer.stop();
    if (state == BlinkBlank) {
        m_blinkState = BlinkBlank;
        showPicture(kNoPicture);
    } else if (state >= 1 && state <= 6) {
        m_blinkState = state;
    } else if (state == BlinkNews || state == BlinkNewsAlternate) {
        m_blinkState = state;
        m_blinkTimer.start(kBlinkIntervalMs);
        m_blinkPhase = 1;
        showPicture(PictureOnline);
    } else {
        m_blinkState = 1;
    }
}

void CVZSystemTrayIconManagement::stopTimerAndShowNormalIcon()
{
    m_blinkTimer.stop();
    m_blinkPhase = 0;
    showPicture(m_normalPicture);
}

void CVZSystemTrayIconManagement::showPicture(int picture)
{
    if (!m_trayIcon)
        return;
    m_shownPicture = picture;
    if (picture == kNoPicture)
        m_trayIcon->setIcon(QIcon());
    else if (picture == m_normalPicture)
        m_trayIcon->setIcon(m_normalIcon);
    else if (picture == PictureOnline)
        m_trayIcon->setIcon(m_blinkIcon);
    else
        m_trayIcon->setIcon(QIcon(m_skin->pixmap(picture)));
}

void CVZSystemTrayIconManagement::onTimeOut()
{
    if (m_blinkState != BlinkNews && m_blinkState != BlinkNewsAlternate)
        return;
    m_blinkPhase = m_blinkPhase == 1 ? 0 : 1;
    showPicture(m_blinkPhase == 1 ? PictureOnline : kNoPicture);
}

void CVZSystemTrayIconManagement::onActiveWindow(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Context) {
        if (m_menu)
            m_menu->popupMenu(QCursor::pos());
        return;
    }
    // Desktops that speak to the tray over D-Bus report a click as Trigger
    // and never a double click; others send Trigger for the first click of
    // a double click too, and for the third click of a triple click. So a
    // click opens the window, and the clicks of one gesture after it (a
    // double click right after a click, a click right after a double click)
    // do not take it away again.
    const bool doubleClickBefore =
        m_sinceDoubleClick.isValid() && m_sinceDoubleClick.elapsed() <= QApplication::doubleClickInterval();
    const bool sameGesture = (reason == QSystemTrayIcon::DoubleClick && m_triggered) ||
                             (reason == QSystemTrayIcon::Trigger && doubleClickBefore);
    m_triggered = reason == QSystemTrayIcon::Trigger;
    if (reason == QSystemTrayIcon::DoubleClick)
        m_sinceDoubleClick.start();
    else
        m_sinceDoubleClick.invalidate();
    if ((reason != QSystemTrayIcon::DoubleClick && reason != QSystemTrayIcon::Trigger) || sameGesture)
        return;
    if (m_blinkTimer.isActive())
        stopTimerAndShowNormalIcon();
    if (IVZSystemTrayIconHandler* target = trayHandler())
        target->activate();
}

void CVZSystemTrayIconManagement::OnMenuItemOnline()
{
    if (IVZSystemTrayIconHandler* target = trayHandler())
        target->setClerkState(IconOnline);
}

void CVZSystemTrayIconManagement::OnMenuItemBusy()
{
    if (IVZSystemTrayIconHandler* target = trayHandler())
        target->setClerkState(IconBusy);
}

void CVZSystemTrayIconManagement::OnMenuItemAway()
{
    if (IVZSystemTrayIconHandler* target = trayHandler())
        target->setClerkState(IconAway);
}

void CVZSystemTrayIconManagement::OnMenuItemSystemSetting()
{
    if (IVZSystemTrayIconHandler* target = trayHandler())
        target->openSettings();
}

void CVZSystemTrayIconManagement::OnMenuItemSwitchUser()
{
    if (IVZSystemTrayIconHandler* target = trayHandler())
        target->switchUser();
}

void CVZSystemTrayIconManagement::OnMenuItemAbout()
{
    if (!m_aboutBox->isControlVisible())
        m_aboutBox->showControl();
}

std::unique_ptr<CVZMessageBox> CVZSystemTrayIconManagement::createExitQuestion(int transferred)
{
    const QString question = QString::fromUtf8(kExitQuestion)
                                 .arg(tr(kExitStillHave), QString::number(transferred),
                                      tr(kExitVisitorsTalking), tr(kExitEndAndQuit));
    auto box = std::make_unique<CVZMessageBox>(tr(kExitTitle), question,
                                               CVZMessageBox::kOk | CVZMessageBox::kCancel);
    // Our own markup around a count: no outside text in it.
    box->textLabel()->setTextFormat(Qt::RichText);
    return box;
}

void CVZSystemTrayIconManagement::OnMenuItemExit()
{
    IVZSystemTrayIconHandler* target = trayHandler();
    if (target == nullptr)
        return;
    const int transferred = target->transferredChatCount();
    if (transferred >= 1) {
        const std::unique_ptr<CVZMessageBox> box = createExitQuestion(transferred);
        if (box->exec() != QDialog::Accepted)
            return;
    }
    // Deletes this tray icon and its handler: nothing of ours is used after.
    target->endChatsAndExit();
    vzquit::quitApplication();
}
