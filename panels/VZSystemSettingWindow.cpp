#include "VZSystemSettingWindow.h"

#include "VZButton.h"
#include "VZConventionalPanel.h"
#include "VZHotKeyPanel.h"
#include "VZRemindPanel.h"
#include "VZSettingItemModel.h"
#include "VZSkinObject.h"
#include "VZSystemSettingTabPanel.h"
#include "VZTitleBar.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vzsettingwindow {

const char* const kTitleText = "系统设置";
const char* const kOkText = "确定";
const char* const kCancelText = "取消";
const char* const kApplyText = "应用";
constexpr int kWindowIconId = 164;
constexpr int kTitleIconId = 208; // setting_title
// Skin ids of the buttons: normal, pressed, hover.
constexpr int kButtonNormal = 39;
constexpr int kButtonPressed = 41;
constexpr int kButtonHover = 40;
constexpr int kTitleBarStretch = 32;
const QMargins kWindowMargins(0, 0, 0, 8);
const QMargins kPagesRowMargins(1, 0, 0, 1);
const QMargins kButtonRowMargins(0, 0, 12, 0);
constexpr int kButtonRowSpacing = 5;

const char* const kWindowStyle = "CVZSystemSettingWindow{border-width: 37px 3px 45px 3px;border-image: "
                                 "url(:/Skins/setting_bg.png) 37 3 45 3 stretch stretch;}";

// Where each reminder row's values are read from the copy, in table order.
struct SVZRemindRowSource
{
    std::string (CVZSystemSetting::*soundPath)() const;
    uint8_t (CVZSystemSetting::*remindWindow)() const;
    uint8_t (CVZSystemSetting::*soundOn)() const;
};
const SVZRemindRowSource kRemindRows[CVZSettingItemModel::kReminderRowCount] = {
    {&CVZSystemSetting::signInSoundPath, &CVZSystemSetting::signInRemindWin,
     &CVZSystemSetting::signInSoundEnabled},
    {&CVZSystemSetting::dialogueSoundPath, &CVZSystemSetting::dialogueRemindWin,
     &CVZSystemSetting::dialogueSoundEnabled},
    {&CVZSystemSetting::messageSoundPath, &CVZSystemSetting::messageRemindWin,
     &CVZSystemSetting::messageSoundEnabled},
    {&CVZSystemSetting::receiveFileSoundPath, &CVZSystemSetting::receiveFileRemindWin,
     &CVZSystemSetting::receiveFileSoundEnabled},
    {&CVZSystemSetting::transferSoundPath, &CVZSystemSetting::transferRemindWin,
     &CVZSystemSetting::transferSoundEnabled},
};

QString settingUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

std::string settingStdUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

uint8_t settingFlag(bool on)
{
    return on ? 1 : 0;
}

} // namespace vzsettingwindow

using vzsettingwindow::settingFlag;
using vzsettingwindow::settingStdUtf8;
using vzsettingwindow::settingUtf8;

CVZSystemSettingWindow::CVZSystemSettingWindow(QWidget* parent) : CVZWindowBase(parent)
{
    using namespace vzsettingwindow;
    setObjectName(QStringLiteral("settingsWindow"));
    // Frameless: the window draws its own title bar.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowIcon(QIcon(m_skin->pixmap(kWindowIconId)));
    setWindowTitle(tr(kTitleText));
    createControls();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kWindowMargins);
    column->setSpacing(0);
    column->addWidget(m_titleBar, kTitleBarStretch);
    auto* pagesRow = new QHBoxLayout;
    pagesRow->setContentsMargins(kPagesRowMargins);
    pagesRow->setSpacing(0);
    pagesRow->addWidget(m_tabPanel);
    pagesRow->addWidget(m_pages);
    column->addLayout(pagesRow);
    column->addStretch();
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(kButtonRowMargins);
    buttonRow->setSpacing(kButtonRowSpacing);
    buttonRow->addStretch();
    buttonRow->addWidget(m_okButton);
    buttonRow->addWidget(m_cancelButton);
    buttonRow->addWidget(m_applyButton);
    addButtonBand(column, buttonRow, kWindowMargins.bottom());

    connectSignals();
    setStyleSheet(QString::fromLatin1(kWindowStyle));
    setFixedSize(kWidth, kHeight);
    setLargeCornerMask();
}

CVZSystemSettingWindow::~CVZSystemSettingWindow() = default;

void CVZSystemSettingWindow::createControls()
{
    using namespace vzsettingwindow;
    m_titleBar = new CVZTitleBar(this);
    m_titleBar->setObjectName(QStringLiteral("settingsTitleBar"));
    m_titleBar->setFixedHeight(kTitleBarHeight);
    m_titleBar->setButtonFlags(m_titleBar->buttonFlags() &
                               ~(CVZTitleBar::kMinimize | CVZTitleBar::kMaximize));
    m_titleBar->initLayout();
    m_titleBar->setTitleIcon(m_skin->pixmap(kTitleIconId));

    m_tabPanel = new CVZSystemSettingTabPanel(this);
    m_tabPanel->setFixedHeight(CVZSystemSettingTabPanel::kHeight);

    const struct
    {
        CVZButton** button;
        const char* text;
        const char* objectName;
    } buttons[] = {
        {&m_okButton, kOkText, "settingsOk"},
        {&m_cancelButton, kCancelText, "settingsCancel"},
        {&m_applyButton, kApplyText, "settingsApply"},
    };
    for (const auto& entry : buttons) {
        *entry.button = new CVZButton(this, kButtonNormal, kButtonPressed, kButtonHover);
        (*entry.button)->setObjectName(QString::fromLatin1(entry.objectName));
        (*entry.button)->setButtonText(tr(entry.text));
    }

    m_conventionalPanel = new CVZConventionalPanel(this);
    m_hotKeyPanel = new CVZHotKeyPanel(this);
    m_remindPanel = new CVZRemindPanel(this);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("settingsPages"));
    m_pages->insertWidget(GeneralPage, m_conventionalPanel);
    m_pages->insertWidget(HotKeyPage, m_hotKeyPanel);
    m_pages->insertWidget(RemindPage, m_remindPanel);
}

void CVZSystemSettingWindow::connectSignals()
{
    using W = CVZSystemSettingWindow;
    connect(m_okButton, &QPushButton::clicked, this, &W::OnBnClkOK);
    connect(m_cancelButton, &QPushButton::clicked, this, &W::OnBnClkCancel);
    connect(m_titleBar, &CVZTitleBar::closeWindow, this, &W::OnBnClkClose);
    connect(m_applyButton, &QPushButton::clicked, this, &W::OnBnClkApply);
    connect(m_conventionalPanel, &CVZConventionalPanel::signalAutoRunClerk, this, &W::runZJKFWhenWindowRun);
    connect(m_conventionalPanel, &CVZConventionalPanel::signalAutoShow, this, &W::loginedAutoRunOnlineClerk);
    connect(m_conventionalPanel, &CVZConventionalPanel::classificationRemind, this,
            &W::classificationRemindSetting);
    connect(m_tabPanel, &CVZSystemSettingTabPanel::changeTitleTab, this, &W::tabPageChange);
    connect(m_hotKeyPanel, &CVZHotKeyPanel::radioButtonClick, this, &W::hotKeyRadioButtonClick);
    connect(m_titleBar, &CVZTitleBar::moveWindow, this, &W::moveWindow);

    using R = CVZRemindPanel;
    connect(m_remindPanel, &R::signalMessageBubbleWin, this, &W::OnMessageBubbleWin);
    connect(m_remindPanel, &R::signalMessageSoundPath, this, &W::OnMessageSoundPath);
    connect(m_remindPanel, &R::signalMessageSoundEnabled, this, &W::OnMessageSoundEnabled);
    connect(m_remindPanel, &R::signalDialogueBubbleWin, this, &W::OnDialogueBubbleWin);
    connect(m_remindPanel, &R::signalDialogueSoundPath, this, &W::OnDialogueSoundPath);
    connect(m_remindPanel, &R::signalDialogueSoundEnabled, this, &W::OnDialogueSoundEnabled);
    connect(m_remindPanel, &R::signalReceiveFileBubbleWin, this, &W::OnReceiveFileBubbleWin);
    connect(m_remindPanel, &R::signalRecevieFileSoundPath, this, &W::OnRecevieFileSoundPath);
    connect(m_remindPanel, &R::signalReceiveFileSoundEnabled, this, &W::OnReceiveFileSoundEnabled);
    connect(m_remindPanel, &R::signalSignInBubbleWin, this, &W::OnSignInBubbleWin);
    connect(m_remindPanel, &R::signalSignInSoundPath, this, &W::OnSignInSoundPath);
    connect(m_remindPanel, &R::signalSignInSoundEnabled, this, &W::OnSignInSoundEnabled);
    connect(m_remindPanel, &R::signalTransferSoundPath, this, &W::OnTransferSoundPath);
    connect(m_remindPanel, &R::signalTransferBubbleWin, this, &W::OnTransferBubbleWin);
    connect(m_remindPanel, &R::signalTransferSoundEnabled, this, &W::OnTransferSoundEnabled);
}

IVZSystemSettingWindowHandler* CVZSystemSettingWindow::settingHandler() const
{
    return dynamic_cast<IVZSystemSettingWindowHandler*>(handler());
}

int CVZSystemSettingWindow::currentPage() const
{
    return m_pages->currentIndex();
}

// ---- the core's interface ----

int CVZSystemSettingWindow::setSystemSetting(const CVZSystemSetting& setting)
{
    m_setting = setting;
    for (int page = GeneralPage; page <= RemindPage; ++page)
        refreshPage(page);
    return 0;
}

void CVZSystemSettingWindow::refreshPage(int page)
{
    using namespace vzsettingwindow;
    switch (page) {
    case GeneralPage:
        m_conventionalPanel->setStartWithSystem(m_setting.startWithWindows() != 0);
        m_conventionalPanel->setOpenWorkbenchAfterLogin(m_setting.loginedAutoRunClerk() != 0);
        m_conventionalPanel->setClassificationRemind(m_setting.remindClassification() != 0);
        break;
    case HotKeyPage:
        m_hotKeyPanel->setCustomHotKey(m_setting.customCatchScreenHotKey() != 0);
        m_hotKeyPanel->setCtrlEnter(m_setting.ctrlEnter() != 0);
        m_hotKeyPanel->setHotKeyText(settingUtf8(m_setting.catchScreenHotKeyString()));
        break;
    case RemindPage: {
        for (int row = 0; row < CVZSettingItemModel::kReminderRowCount; ++row) {
            const SVZRemindRowSource& source = kRemindRows[row];
            m_remindPanel->setReminderRow(row, CVZSettingItemModel::tr(CVZSettingItemModel::kRowNames[row]),
                                          settingUtf8((m_setting.*source.soundPath)()),
                                          (m_setting.*source.remindWindow)() != 0,
                                          (m_setting.*source.soundOn)() != 0);
        }
        break;
    }
    default:
        break;
    }
}

// ---- control part ----

int CVZSystemSettingWindow::closeControl()
{
    hide();
    // The core may be inside one of our operations: deleted from the loop.
    deleteLater();
    return 0;
}

// ---- the clerk's actions ----

void CVZSystemSettingWindow::applyCopy()
{
    if (!m_hotKeyPanel->isDefaultHotKey()) {
        m_setting.setCatchScreenHotKeyString(settingStdUtf8(m_hotKeyPanel->hotKeyText()));
        m_setting.setCustomCatchScreenHotKey(1);
    } else {
        m_setting.setCustomCatchScreenHotKey(0);
    }
    if (IVZSystemSettingWindowHandler* target = settingHandler())
        target->apply(m_setting);
}

void CVZSystemSettingWindow::requestClose()
{
    if (IVZSystemSettingWindowHandler* target = settingHandler())
        target->closed();
    else
        QDialog::reject();
}

void CVZSystemSettingWindow::OnBnClkOK()
{
    applyCopy();
    requestClose();
}

void CVZSystemSettingWindow::OnBnClkCancel()
{
    requestClose();
}

void CVZSystemSettingWindow::OnBnClkClose()
{
    requestClose();
}

void CVZSystemSettingWindow::OnBnClkApply()
{
    applyCopy();
}

void CVZSystemSettingWindow::reject()
{
    requestClose();
}

void CVZSystemSettingWindow::runZJKFWhenWindowRun(bool on)
{
    m_setting.setStartWithWindows(settingFlag(on));
}

void CVZSystemSettingWindow::loginedAutoRunOnlineClerk(bool on)
{
    m_setting.setLoginedAutoRunClerk(settingFlag(on));
}

void CVZSystemSettingWindow::soundMessageRemindSetting(bool on)
{
    m_setting.setSoundRemindMsg(settingFlag(on));
}

void CVZSystemSettingWindow::visitorOnlineRemindSetting(bool on)
{
    m_setting.setDialogRemindVisitorOnline(settingFlag(on));
}

void CVZSystemSettingWindow::messageRecRemindSetting(bool on)
{
    m_setting.setDialogRemindNewMsg(settingFlag(on));
}

void CVZSystemSettingWindow::classificationRemindSetting(bool on)
{
    m_setting.setRemindClassification(settingFlag(on));
}

void CVZSystemSettingWindow::tabPageChange(int page)
{
    if (page < GeneralPage || page > RemindPage)
        return;
    refreshPage(page);
    m_pages->setCurrentIndex(page);
}

void CVZSystemSettingWindow::hotKeyRadioButtonClick(int id)
{
    switch (id) {
    case CVZHotKeyPanel::DefaultShotKeyRadio:
        m_setting.setCustomCatchScreenHotKey(0);
        break;
    case CVZHotKeyPanel::CustomShotKeyRadio:
        m_setting.setCustomCatchScreenHotKey(1);
        break;
    case CVZHotKeyPanel::CtrlEnterRadio:
        m_setting.setCtrlEnter(1);
        break;
    case CVZHotKeyPanel::EnterRadio:
        m_setting.setCtrlEnter(0);
        break;
    default:
        break;
    }
}

void CVZSystemSettingWindow::moveWindow(int dx, int dy)
{
    if (pos() == QPoint(0, 0))
        return;
    move(pos() + QPoint(dx, dy));
}

void CVZSystemSettingWindow::OnMessageBubbleWin(bool on)
{
    m_setting.setMessageRemindWin(settingFlag(on));
}

void CVZSystemSettingWindow::OnMessageSoundPath(const QString& path)
{
    m_setting.setMessageSoundPath(settingStdUtf8(path));
}

void CVZSystemSettingWindow::OnMessageSoundEnabled(bool on)
{
    m_setting.setMessageSoundEnabled(settingFlag(on));
}

void CVZSystemSettingWindow::OnDialogueBubbleWin(bool on)
{
    m_setting.setDialogueRemindWin(settingFlag(on));
}

void CVZSystemSettingWindow::OnDialogueSoundPath(const QString& path)
{
    m_setting.setDialogueSoundPath(settingStdUtf8(path));
}

void CVZSystemSettingWindow::OnDialogueSoundEnabled(bool on)
{
    m_setting.setDialogueSoundEnabled(settingFlag(on));
}

void CVZSystemSettingWindow::OnReceiveFileBubbleWin(bool on)
{
    m_setting.setReceiveFileRemindWin(settingFlag(on));
}

void CVZSystemSettingWindow::OnRecevieFileSoundPath(const QString& path)
{
    m_setting.setReceiveFileSoundPath(settingStdUtf8(path));
}

void CVZSystemSettingWindow::OnReceiveFileSoundEnabled(bool on)
{
    m_setting.setReceiveFileSoundEnabled(settingFlag(on));
}

void CVZSystemSettingWindow::OnSignInBubbleWin(bool on)
{
    m_setting.setSignInRemindWin(settingFlag(on));
}

void CVZSystemSettingWindow::OnSignInSoundPath(const QString& path)
{
    m_setting.setSignInSoundPath(settingStdUtf8(path));
}

void CVZSystemSettingWindow::OnSignInSoundEnabled(bool on)
{
    m_setting.setSignInSoundEnabled(settingFlag(on));
}

void CVZSystemSettingWindow::OnTransferSoundPath(const QString& path)
{
    m_setting.setTransferSoundPath(settingStdUtf8(path));
}

void CVZSystemSettingWindow::OnTransferBubbleWin(bool on)
{
    m_setting.setTransferRemindWin(settingFlag(on));
}

void CVZSystemSettingWindow::OnTransferSoundEnabled(bool on)
{
    m_setting.setTransferSoundEnabled(settingFlag(on));
}

vzuibase::CVZDialogBase* createSystemSettingWindow()
{
    return new CVZSystemSettingWindow;
}
