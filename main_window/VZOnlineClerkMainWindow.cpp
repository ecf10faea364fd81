#include "VZOnlineClerkMainWindow.h"

#include "VZAnimateButton.h"
#include "VZApplicationQuit.h"
#include "VZChatPanel.h"
#include "VZClerkStates.h"
#include "VZCompanyClerkManagement.h"
#include "VZConsultInformationWidget.h"
#include "VZCustomErrorMessageBox.h"
#include "VZDataRecvDialog.h"
#include "VZFrequentPanel.h"
#include "VZLoginHelpText.h"
#include "VZMainWinTitleBar.h"
#include "VZManagementContent.h"
#include "VZPanelWidget.h"
#include "VZPlatformContent.h"
#include "VZScreenPlace.h"
#include "VZScrollBarSkin.h"
#include "VZServiceRequests.h"
#include "VZSkinObject.h"
#include "VZSkinPreviewWidget.h"
#include "VZSkinnedMessageBox.h"
#include "VZTabButton.h"
#include "VZTableWidgetContent.h"
#include "VZUIUtility.h"
#include "VZVisitorKinds.h"

#include <QApplication>
#include <QBrush>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QScreen>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <cstdarg>
#include <cstring>

namespace {

enum EVZPage
{
    WorkAreaPage = 0,
    ManagementPage = 1,
};

constexpr int kWindowIconSkinId = 164;
// A chosen window skin paints the texture of skin index + this offset.
constexpr int kSkinTextureOffset = 4;
constexpr int kSkinPreviewTextureId = 4;
constexpr int kSkinPreviewDrop = 25;
const char* const kSendDataProbe = "QT:Hello World!";
constexpr int kSendDataProbeLength = 15;

const char* const kChatStartTemplate = "<font color=\"#000000\">%2<span color=\"#0081bb\">%1</span>%3</font>";
const char* const kLoginErrorTemplate = "<font color=\"#cf5100\"><b>%1</b></font><br/>%2,";

// History records: 1 to 3 are shown.
constexpr int32_t kNoHistoryType = 0;
constexpr int32_t kFirstHistoryType = 1;
constexpr int32_t kLastHistoryType = 3;

QString utf8Text(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// The C strings of a tip, up to "end"; a null pointer reads "NULL".
QStringList tipTexts(va_list args)
{
    QStringList texts;
    for (;;) {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) {
            texts << QStringLiteral("NULL");
            continue;
        }
        if (std::strcmp(text, "end") == 0)
            break;
        texts << QString::fromUtf8(text);
    }
    return texts;
}

// A modal box of the client with an OK button; rich: the text is markup.
int runBox(const QString& title, const QString& text, bool rich)
{
    CVZMessageBox box(title, QString(), CVZMessageBox::kOk);
    if (rich)
        box.textLabel()->setTextFormat(Qt::RichText);
    box.textLabel()->setText(text);
    return box.exec();
}

int runErrorBox(const QString& richText)
{
    CVZCustomErrorMessageBox box;
    box.setText(richText);
    return box.exec();
}

} // namespace

CVZOnlineClerkMainWindow::CVZOnlineClerkMainWindow(QWidget* parent) : CVZWindow(parent)
{
    setObjectName("mainWindow");
    setWindowTitle(tr("Tavril"));
    setWindowIcon(QIcon(m_skin->pixmap(kWindowIconSkinId)));
    // A main window of its own (in the task bar), without the desktop's
    // frame: the skinned title bar moves, maximises and closes it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    m_workArea = new CVZPlatformContent;
    m_managementPage = CVZManagementContent::create(nullptr);
    m_managementPage->setUrlSources(
        [this]() {
            IVZOnlineClerkMainDialogHandler* handler = mainHandler();
            return handler != nullptr ? handler->enterpriseUrl() : std::string();
        },
        [this]() {
            IVZOnlineClerkMainDialogHandler* handler = mainHandler();
            return handler != nullptr ? handler->userCenterPageUrl() : std::string();
        });
    m_workArea->setMainWindow(this);
    m_pages = new QStackedWidget;
    m_pages->insertWidget(WorkAreaPage, m_workArea);
    m_pages->insertWidget(ManagementPage, m_managementPage);

    connect(titleBar(), &CVZMainWinTitleBar::changeTitleTab, this,
            &CVZOnlineClerkMainWindow::onChangeTabEvent);
    connect(m_workArea->visitorTable(), &CVZTableWidgetContent::inviteVisitor, this,
            &CVZOnlineClerkMainWindow::onIntiveChattingEvent);
    connect(m_workArea->visitorTable(), &CVZTableWidgetContent::activeVisitor, this,
            &CVZOnlineClerkMainWindow::onActiveChattingEvent);
    connectChatSignals();
    connect(titleBar(), &CVZMainWinTitleBar::onMenuButtonClickSignal, m_workArea,
            &CVZPlatformContent::onSystemMenuClicked);

    auto* layout = new QVBoxLayout(panel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    fitMinimumSizeToScreen();
    m_scrollBarSkin = std::make_unique<CVZScrollBarSkin>(this, scrollBarStyleSheet());
    m_pages->setCurrentIndex(WorkAreaPage);
    if (titleBar()->firstTab() != nullptr)
        titleBar()->firstTab()->setChecked(true);
    showClerkState(ClerkOffline); // until the core tells the clerk's state
}

CVZOnlineClerkMainWindow::~CVZOnlineClerkMainWindow()
{
    m_destroying = true;
    // The transfer dialog's opener hands the clerk list this window's
    // handler, which goes with the window.
    CVZCompanyClerkManagement* clerkList = CVZCompanyClerkManagement::instance();
    if (clerkList->handler() != nullptr && clerkList->handler() == mainHandler())
        clerkList->setHandler(nullptr);
    if (m_dataRecvDialog != nullptr) {
        m_dataRecvDialog->setOwner(nullptr);
        m_dataRecvDialog->close();
        m_dataRecvDialog = nullptr;
    }
}

void CVZOnlineClerkMainWindow::connectChatSignals()
{
    IVZChatPanel* chat = chatPanel();
    if (chat == nullptr)
        return;
    connect(chat->widget(), SIGNAL(inviteVisitorSignal(TVZVisitorRefer)), this,
            SLOT(onIntiveChattingEvent(TVZVisitorRefer)));
    connect(chat->widget(), SIGNAL(activeVisitorSignal(TVZVisitorRefer)), this,
            SLOT(onActiveChattingEvent(TVZVisitorRefer)));
}

QString CVZOnlineClerkMainWindow::scrollBarStyleSheet()
{
    return QStringLiteral(
        "QScrollBar:vertical { width: 13px; background: #f0f0f0; border: none; margin: 17px 0 17px 0; }"
        "QScrollBar:horizontal { height: 13px; background: #f0f0f0; border: none; margin: 0 17px 0 17px; }"
        "QScrollBar::handle:vertical { background: #cdcdcd; min-height: 20px; }"
        "QScrollBar::handle:horizontal { background: #cdcdcd; min-width: 20px; }"
        "QScrollBar::handle:hover { background: #a6a6a6; }"
        "QScrollBar::handle:pressed { background: #606060; }"
        "QScrollBar::add-line:vertical { height: 17px; subcontrol-position: bottom; subcontrol-origin: "
        "margin;"
        " border-image: url(:/Skins/down_normal.png); }"
        "QScrollBar::add-line:vertical:hover { border-image: url(:/Skins/down_hover.png); }"
        "QScrollBar::add-line:vertical:pressed { border-image: url(:/Skins/down_press.png); }"
        "QScrollBar::sub-line:vertical { height: 17px; subcontrol-position: top; subcontrol-origin: margin;"
        " border-image: url(:/Skins/up_normal.png); }"
        "QScrollBar::sub-line:vertical:hover { border-image: url(:/Skins/up_hover.png); }"
        "QScrollBar::sub-line:vertical:pressed { border-image: url(:/Skins/up_press.png); }"
        "QScrollBar::add-line:horizontal { width: 17px; subcontrol-position: right; subcontrol-origin: "
        "margin;"
        " border-image: url(:/Skins/right_normal.png); }"
        "QScrollBar::add-line:horizontal:hover { border-image: url(:/Skins/right_hover.png); }"
        "QScrollBar::add-line:horizontal:pressed { border-image: url(:/Skins/right_press.png); }"
        "QScrollBar::sub-line:horizontal { width: 17px; subcontrol-position: left; subcontrol-origin: margin;"
        " border-image: url(:/Skins/left_normal.png); }"
        "QScrollBar::sub-line:horizontal:hover { border-image: url(:/Skins/left_hover.png); }"
        "QScrollBar::sub-line:horizontal:pressed { border-image: url(:/Skins/left_press.png); }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: #f0f0f0; }");
}

IVZOnlineClerkMainDialogHandler* CVZOnlineClerkMainWindow::mainHandler() const
{
    return dynamic_cast<IVZOnlineClerkMainDialogHandler*>(handler());
}

CVZPlatformContent* CVZOnlineClerkMainWindow::workArea() const
{
    return m_workArea.data();
}

IVZChatPanel* CVZOnlineClerkMainWindow::chatPanel() const
{
    return m_workArea != nullptr ? m_workArea->chatPanel() : nullptr;
}

IVZFrequentPanel* CVZOnlineClerkMainWindow::frequentPanel() const
{
    return m_workArea != nullptr ? m_workArea->frequentPanel() : nullptr;
}

int CVZOnlineClerkMainWindow::closeControl()
{
    m_destroying = true;
    hide();
    // The core may be inside one of our operations: deleted from the loop.
    deleteLater();
    return 0;
}

// ---- window ----

namespace {
bool desktopHasTray()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}
CVZOnlineClerkMainWindow::TVZTrayProbe g_trayProbe = &desktopHasTray;
} // namespace

CVZOnlineClerkMainWindow::TVZTrayProbe CVZOnlineClerkMainWindow::setTrayProbe(TVZTrayProbe probe)
{
    TVZTrayProbe previous = g_trayProbe;
    g_trayProbe = probe != nullptr ? probe : &desktopHasTray;
    return previous;
}

void CVZOnlineClerkMainWindow::closeWindow()
{
    // Without a notification area a hidden window could never come back:
    // it stays in the task bar, minimised.
    if (!g_trayProbe()) {
        static bool told = false;
        if (!told) {
            told = true;
            qWarning("no notification area on this desktop: closing the main window minimises it");
        }
        showMinimized();
        return;
    }
    if (IVZOnlineClerkMainDialogHandler* handler = mainHandler())
        handler->hideIfIdle();
}

bool CVZOnlineClerkMainWindow::close()
{
    closeWindow();
    return true;
}

void CVZOnlineClerkMainWindow::reject()
{
}

void CVZOnlineClerkMainWindow::keyPressEvent(QKeyEvent* event)
{
    // A dialog takes Escape for reject and Enter for its default button;
    // in the main window both keys belong to the widget with the focus.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->ignore();
        return;
    default:
        CVZWindow::keyPressEvent(event);
    }
}

void CVZOnlineClerkMainWindow::fitMinimumSizeToScreen()
{
    const QScreen* screen = windowHandle() != nullptr ? windowHandle()->screen() : nullptr;
    if (screen == nullptr)
        screen = QGuiApplication::screenAt(geometry().center());
    fitMinimumSizeTo(screen != nullptr ? screen : QGuiApplication::primaryScreen());
}

void CVZOnlineClerkMainWindow::fitMinimumSizeTo(const QScreen* screen)
{
    QSize minimum(kMinimumWidth, kMinimumHeight);
    if (screen != nullptr)
        minimum = minimum.boundedTo(screen->availableGeometry().size());
    setMinimumSize(minimum);
}

void CVZOnlineClerkMainWindow::setVisible(bool visible)
{
    // First shown in the middle of the clerk's screen, at a size that fits
    // it; later shows keep where the clerk left it (see showEvent).
    if (visible && !testAttribute(Qt::WA_Moved)) {
        fitMinimumSizeTo(vzscreenplace::clerkScreen());
        const QRect placed = vzscreenplace::centredOnClerkScreen(size());
        if (!placed.isEmpty())
            setGeometry(placed);
    }
    CVZWindow::setVisible(visible);
}

void CVZOnlineClerkMainWindow::closeEvent(QCloseEvent* event)
{
    if (m_destroying) {
        CVZWindow::closeEvent(event);
        return;
    }
    event->ignore();
    closeWindow();
}

void CVZOnlineClerkMainWindow::showEvent(QShowEvent* event)
{
    CVZWindow::showEvent(event);
    // Placed once; a later show (from the tray) keeps where the clerk left it.
    setAttribute(Qt::WA_Moved);
    if (!m_screenWatched && windowHandle() != nullptr) {
        m_screenWatched = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* screen) {
            fitMinimumSizeToScreen();
            if (screen != nullptr)
                connect(screen, &QScreen::availableGeometryChanged, this,
                        &CVZOnlineClerkMainWindow::fitMinimumSizeToScreen, Qt::UniqueConnection);
        });
        if (QScreen* screen = windowHandle()->screen())
            connect(screen, &QScreen::availableGeometryChanged, this,
                    &CVZOnlineClerkMainWindow::fitMinimumSizeToScreen, Qt::UniqueConnection);
        fitMinimumSizeToScreen();
    }
    if (IVZOnlineClerkMainDialogHandler* handler = mainHandler())
        handler->windowShown();
}

// Restoring a minimised window shows it to the clerk as a show does, though
// the window system need not send a show event for it.
void CVZOnlineClerkMainWindow::changeEvent(QEvent* event)
{
    CVZWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isVisible() || isMinimized())
        return;
    if (!(static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized))
        return;
    if (IVZOnlineClerkMainDialogHandler* handler = mainHandler())
        handler->windowShown();
}

void CVZOnlineClerkMainWindow::clickSendData()
{
    // Nothing is connected to it; the bound process hears it through the core.
    if (IVZOnlineClerkMainDialogHandler* handler = mainHandler())
        handler->onBoundProcessData(kSendDataProbe, kSendDataProbeLength);
}

void CVZOnlineClerkMainWindow::showSimple()
{
}

void CVZOnlineClerkMainWindow::showSkinPreview()
{
    auto* preview = new CVZSkinPreviewWidget(m_skin->thumbnailPixmap(kSkinPreviewTextureId));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    connect(preview, &CVZSkinPreviewWidget::changeSkin, this, &CVZOnlineClerkMainWindow::setWindowSkin);
    const int x = titleBar()->width() - titleBar()->buttonsWidth() - preview->width() / 3;
    const int y =
        (titleBar()->skinButton() != nullptr ? titleBar()->skinButton()->y() : 0) + kSkinPreviewDrop;
    preview->move(mapToGlobal(QPoint(x, y)));
    preview->show();
}

void CVZOnlineClerkMainWindow::setWindowSkin(int index)
{
    if (index + kSkinTextureOffset == m_skinTextureId)
        return;
    m_skinTextureId = index + kSkinTextureOffset;
    invalidateWindowPicture();
}

void CVZOnlineClerkMainWindow::composeWindowPicture(QPainter& painter, const QSize& size)
{
    CVZWindow::composeWindowPicture(painter, size);
    if (m_skinTextureId == -1)
        return;
    // The texture covers the frame whole.
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black));
    painter.setBrush(QBrush(m_skin->thumbnailPixmap(m_skinTextureId)));
    painter.drawRect(QRect(QPoint(0, 0), size));
    painter.restore();
}

void CVZOnlineClerkMainWindow::onChangeTabEvent(int index)
{
    if (index == WorkAreaPage) {
        m_pages->setCurrentIndex(WorkAreaPage);
        return;
    }
    if (index != ManagementPage)
        return;
    // The address carries the clerk's login: fetched once, when first needed.
    if (m_managementPage != nullptr && m_managementPage->homeUrlIsEmpty()) {
        if (IVZOnlineClerkMainDialogHandler* handler = mainHandler())
            m_managementPage->setHomeUrl(utf8Text(handler->managementPageUrl()));
    }
    m_pages->setCurrentIndex(ManagementPage);
}

bool CVZOnlineClerkMainWindow::isWindowActive()
{
    return isActiveWindow();
}

int CVZOnlineClerkMainWindow::isWindowShown()
{
    return isVisible() && !isMinimized() ? 1 : 0;
}

int CVZOnlineClerkMainWindow::showWindow()
{
    show();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    return 0;
}

int CVZOnlineClerkMainWindow::flashWindow()
{
    QApplication::alert(this);
    return 0;
}

int CVZOnlineClerkMainWindow::createDataRecvDialog(const wchar_t* title)
{
    if (m_dataRecvDialog != nullptr)
        return 0;
    const QString name = title != nullptr ? QString::fromWCharArray(title) : QString();
    m_dataRecvDialog = new CDataRecvDialog(this);
    m_dataRecvDialog->setOwner(this);
    m_dataRecvDialog->setWindowTitle(name);
    m_dataRecvDialog->startReceiving(name);
    return 0;
}

int CVZOnlineClerkMainWindow::onBoundProcessData(const char* bytes, int length)
{
    IVZOnlineClerkMainDialogHandler* handler = mainHandler();
    return handler != nullptr ? handler->onBoundProcessData(bytes, length) : -1;
}

// ---- invitations ----

void CVZOnlineClerkMainWindow::onIntiveChattingEvent(TVZVisitorRefer visitor)
{
    onIntiveChatting(visitor->key());
}

void CVZOnlineClerkMainWindow::onActiveChattingEvent(TVZVisitorRefer visitor)
{
    onActiveChatting(visitor->key());
}

bool CVZOnlineClerkMainWindow::checkChatStart(const SVZContactKey& key, const QString& action)
{
    IVZOnlineClerkMainDialogHandler* handler = mainHandler();
    // Without a handler there is no core to ask, nor one to tell: the window
    // only shows itself.
    if (handler == nullptr)
        return true;
    const QString title = tr("系统提示");
    if (handler->ownClerkState() != ClerkOnline) {
        runBox(title, tr("对不起，您当前不是“在线”状态，无法对访客发起对话或邀请。"), false);
        return false;
    }
    const TVZVisitorRefer visitor = handler->findVisitor(key);
    if (visitor->key().kind == CVZContact::KindNone && visitor->key().id == -1)
        return false;
    if (visitor->state() == VisitorChatting && visitor->receptionClerkId() != handler->ownClerkId()) {
        runBox(title,
               QString(kChatStartTemplate)
                   .arg(action, tr("您发起"), tr("的访客正与其他客服对话中，请稍后再发起！")),
               true);
        return false;
    }
    if (visitor->state() == VisitorOffline) {
        runBox(title, QString(kChatStartTemplate).arg(action, tr("访客已离线，不能与访客发起"), tr("功能！")),
               true);
        return false;
    }
    return true;
}

int CVZOnlineClerkMainWindow::onIntiveChatting(const SVZContactKey& key)
{
    // The key may belong to a record a box's nested loop replaces.
    const SVZContactKey visitor = key;
    if (!checkChatStart(visitor, tr("邀请对话")))
        return -1;
    if (IVZOnlineClerkMainDialogHandler* handler = mainHandler())
        handler->inviteVisitor(visitor);
    showWindow();
    return 0;
}

int CVZOnlineClerkMainWindow::onActiveChatting(const SVZContactKey& key)
{
    const SVZContactKey visitor = key;
    if (!checkChatStart(visitor, tr("直接对话")))
        return -1;
    if (IVZOnlineClerkMainDialogHandler* handler = mainHandler())
        handler->directChatVisitor(visitor);
    showWindow();
    return 0;
}

// ---- boxes ----

int CVZOnlineClerkMainWindow::showLoginError(SVZLoginResult result)
{
    if (result.errorCode == 0)
        return 0;
    const QString code = QString::number(result.errorCode);
    if (result.step == LoginStepNoEnterprise) {
        IVZOnlineClerkMainDialogHandler* handler = mainHandler();
        runErrorBox(CVZLoginHelpText::noEnterprisePage(
            result.errorCode, handler != nullptr ? handler->enterpriseUrl() : std::string(),
            handler != nullptr ? handler->userCenterPageUrl() : std::string()));
        return 0;
    }
    const QString help = CVZLoginHelpText::codePage(result.errorCode, result.messagePort);
    if (!help.isEmpty()) {
        runErrorBox(help);
        return 0;
    }
    QString headline;
    QString what;
    // The service's message is outside text: escaped into the markup.
    QString message = htmlEscaped(utf8Text(result.message));
    switch (result.step) {
    case LoginStepUserCentre:
        headline = tr("登录用户中心失败!");
        what = tr("登录用户中心失败");
        break;
    case LoginStepUserInfo:
        headline = tr("获取用户信息失败!");
        what = tr("获取用户信息失败");
        break;
    case LoginStepSignIn:
        headline = tr("登录在线客服服务器失败!");
        what = tr("登录在线客服服务器失败");
        break;
    case LoginStepUserDatabase:
        headline = tr("打开用户数据库失败!");
        what = tr("打开用户数据库失败");
        break;
    case LoginStepModuleInfo:
        headline = tr("获取用户模块信息失败!");
        what = tr("获取用户模块信息失败");
        break;
    case LoginStepNoClerkModule:
        headline = tr("登录失败!");
        what = tr("登录失败");
        message = tr("你没有使用在线客服模块的权限,请联系你的管理员!");
        break;
    default:
        headline = tr("未知错误!");
        what = tr("未知错误");
        break;
    }
    const QString templ = QString(kLoginErrorTemplate) + tr("错误码:") + QStringLiteral(" %3。<br/>") +
                          tr("提示信息:") + QStringLiteral("<ul><li>%4</li></ul>");
    runBox(tr("提示信息"), templ.arg(headline, what, code, message), true);
    return 0;
}

int CVZOnlineClerkMainWindow::onConnectionLost()
{
    runBox(tr("登陆服务器失败"),
           QStringLiteral("%1<br/>%2")
               .arg(tr("连接超时，请检查您所在网络环境是否正常，请您重新登录！"),
                    tr("温馨提醒：请先结束并关闭所有对话，以免记录丢失。")),
           true);
    return 0;
}

void CVZOnlineClerkMainWindow::onLoggedInElsewhere(std::string)
{
    IVZOnlineClerkMainDialogHandler* handler = mainHandler();
    const QString text = tr("您的账号在其他地方登录(1001)-") +
                         (handler != nullptr ? utf8Text(handler->signedInUserName()) : QString());
    const QString title = tr("提示");
    // Closes this window (deleted once back in the loop) with its handler:
    // nothing of either is used after.
    if (handler != nullptr)
        handler->exitSignedInElsewhere();
    runBox(title, text, false);
    vzquit::quitApplication();
}

// ---- the store and the filter bar ----

int CVZOnlineClerkMainWindow::clearWebsiteFilter()
{
    return m_workArea != nullptr ? m_workArea->clearWebsiteFilter() : -1;
}

void CVZOnlineClerkMainWindow::setClerkHeadInfo(std::wstring headImagePath, int32_t state,
                                                std::string nickName)
{
    showClerkState(state);
    if (m_workArea != nullptr)
        m_workArea->setClerkHeadInfo(QString::fromStdWString(headImagePath), state, utf8Text(nickName));
}

void CVZOnlineClerkMainWindow::showClerkState(int state)
{
    titleBar()->showClerkState(CVZSkinObject::instance()->pixmap(clerkStatePicture(state)),
                               QCoreApplication::translate("CVZClerkState", clerkStateWord(state)));
}

int CVZOnlineClerkMainWindow::addVisitor(TVZVisitorRefer visitor)
{
    return m_workArea != nullptr ? m_workArea->addVisitor(std::move(visitor)) : -1;
}

int CVZOnlineClerkMainWindow::deleteVisitor(TVZVisitorRefer visitor)
{
    return m_workArea != nullptr ? m_workArea->deleteVisitor(std::move(visitor)) : -1;
}

int CVZOnlineClerkMainWindow::updateVisitor(TVZVisitorRefer visitor)
{
    return m_workArea != nullptr ? m_workArea->updateVisitor(std::move(visitor)) : 1;
}

int CVZOnlineClerkMainWindow::setVisitorAccessTrack(TVZVisitorRefer visitor,
                                                    const std::vector<SVZVisitorPageRecord>& pages)
{
    return m_workArea != nullptr ? m_workArea->setVisitorAccessTrack(std::move(visitor), pages) : -1;
}

int CVZOnlineClerkMainWindow::reservedVisitorValue(TVZVisitorRefer, int32_t)
{
    return 0;
}

int CVZOnlineClerkMainWindow::addClerkGroup(TVZClerkGroupRefer group)
{
    return m_workArea != nullptr ? m_workArea->addClerkGroup(std::move(group)) : -1;
}

int CVZOnlineClerkMainWindow::deleteClerkGroup(TVZClerkGroupRefer group)
{
    return m_workArea != nullptr ? m_workArea->deleteClerkGroup(std::move(group)) : -1;
}

int CVZOnlineClerkMainWindow::updateClerkGroup(TVZClerkGroupRefer group)
{
    return m_workArea != nullptr ? m_workArea->updateClerkGroup(std::move(group)) : 0;
}

int CVZOnlineClerkMainWindow::addClerk(TVZClerkRefer clerk)
{
    return m_workArea != nullptr ? m_workArea->addClerk(std::move(clerk)) : -1;
}

int CVZOnlineClerkMainWindow::deleteClerk(TVZClerkRefer clerk)
{
    return m_workArea != nullptr ? m_workArea->deleteClerk(std::move(clerk)) : -1;
}

int CVZOnlineClerkMainWindow::updateClerk(TVZClerkRefer clerk)
{
    return m_workArea != nullptr ? m_workArea->updateClerk(std::move(clerk)) : -1;
}

int CVZOnlineClerkMainWindow::updateClerkStatus(TVZClerkRefer clerk, int32_t previousStatus)
{
    return m_workArea != nullptr ? m_workArea->updateClerkStatus(std::move(clerk), previousStatus) : -1;
}

int CVZOnlineClerkMainWindow::addWebsite(TVZWebsiteRefer website)
{
    if (m_workArea != nullptr)
        m_workArea->addWebsite(std::move(website));
    return -1;
}

int CVZOnlineClerkMainWindow::deleteWebsite(TVZWebsiteRefer website)
{
    if (m_workArea != nullptr)
        m_workArea->deleteWebsite(std::move(website));
    return -1;
}

int CVZOnlineClerkMainWindow::updateWebsite(TVZWebsiteRefer website)
{
    if (m_workArea != nullptr)
        m_workArea->updateWebsite(std::move(website));
    return -1;
}

int CVZOnlineClerkMainWindow::clearAllData()
{
    return m_workArea != nullptr ? m_workArea->clearAllData() : 1;
}

// ---- the conversation list ----

int CVZOnlineClerkMainWindow::addUnreadMsgVisitor(TVZVisitorRefer visitor, int32_t count)
{
    return m_workArea != nullptr ? m_workArea->addUnreadMsgVisitor(std::move(visitor), count) : -1;
}

int CVZOnlineClerkMainWindow::deleteUnreadMsgVisitor(TVZVisitorRefer visitor)
{
    return m_workArea != nullptr ? m_workArea->deleteUnreadMsgVisitor(std::move(visitor)) : -1;
}

int CVZOnlineClerkMainWindow::updateUnreadMsgVisitor(TVZVisitorRefer visitor, int32_t count)
{
    return m_workArea != nullptr ? m_workArea->updateUnreadMsgVisitor(std::move(visitor), count) : -1;
}

// Nothing calls the clerk variants; they answer 0.
int CVZOnlineClerkMainWindow::addUnreadMsgClerk(TVZClerkRefer, int32_t)
{
    return 0;
}

int CVZOnlineClerkMainWindow::deleteUnreadMsgClerk(TVZClerkRefer)
{
    return 0;
}

int CVZOnlineClerkMainWindow::updateUnreadMsgClerk(TVZClerkRefer, int32_t)
{
    return 0;
}

int CVZOnlineClerkMainWindow::addTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status)
{
    return m_workArea != nullptr ? m_workArea->addTalkingVisitor(std::move(visitor), status) : 1;
}

int CVZOnlineClerkMainWindow::updateTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status)
{
    return m_workArea != nullptr ? m_workArea->updateTalkingVisitor(std::move(visitor), status) : 1;
}

int CVZOnlineClerkMainWindow::deleteTalkingVisitorByKey(const SVZContactKey& key)
{
    return m_workArea != nullptr ? m_workArea->deleteTalkingVisitorByKey(key) : 1;
}

int CVZOnlineClerkMainWindow::deleteTalkingVisitor(TVZVisitorRefer visitor)
{
    return m_workArea != nullptr ? m_workArea->deleteTalkingVisitor(std::move(visitor)) : 1;
}

// ---- the chat panel ----

int CVZOnlineClerkMainWindow::showChatRecord(TVZContactRefer sender, TVZChattingMsgRefer record)
{
    return m_workArea != nullptr ? m_workArea->showChatRecord(std::move(sender), std::move(record)) : -1;
}

void CVZOnlineClerkMainWindow::setVisitorCard(int32_t value, TVZVisitorRefer visitor)
{
    if (m_workArea != nullptr)
        m_workArea->setVisitorCard(value, std::move(visitor));
}

int CVZOnlineClerkMainWindow::onVisitCountChecked(TVZVisitorRefer, TVZClerkRefer)
{
    return 0;
}

int CVZOnlineClerkMainWindow::onVisitorStateChecked(TVZVisitorRefer, TVZClerkRefer)
{
    return 0;
}

int CVZOnlineClerkMainWindow::openChat(TVZContactRefer contact, const std::list<TVZChattingMsgRefer>& queued)
{
    return m_workArea != nullptr ? m_workArea->openChat(std::move(contact), queued) : -1;
}

int CVZOnlineClerkMainWindow::disableChat(TVZContactRefer contact, int32_t value)
{
    return m_workArea != nullptr ? m_workArea->disableChat(std::move(contact), value) : -1;
}

int CVZOnlineClerkMainWindow::reservedQuery()
{
    return 0;
}

int CVZOnlineClerkMainWindow::showChatNotice(int32_t kind, int32_t id, int32_t noticeType, std::string text,
                                             std::string extraText)
{
    if (m_workArea == nullptr)
        return -1;
    return m_workArea->showChatNotice(kind, id, noticeType, utf8Text(text), utf8Text(extraText));
}

int CVZOnlineClerkMainWindow::showTipInfo(int32_t type, int32_t time, std::string format, ...)
{
    if (m_workArea == nullptr)
        return -1;
    va_list args;
    va_start(args, format);
    const QStringList texts = tipTexts(args);
    va_end(args);
    return m_workArea->showTipInfo(type, time, utf8Text(format), texts);
}

int CVZOnlineClerkMainWindow::showTipInfoCurrent(const SVZContactKey& key, int32_t time, std::string format,
                                                 ...)
{
    IVZChatPanel* chat = chatPanel();
    if (chat == nullptr)
        return 1;
    va_list args;
    va_start(args, format);
    const QStringList texts = tipTexts(args);
    va_end(args);
    return chat->showTipInfoCurrent(key, time, utf8Text(format), texts);
}

void CVZOnlineClerkMainWindow::showConversationHandle(int32_t value)
{
    if (IVZChatPanel* chat = chatPanel())
        chat->showConversationHandle(value);
}

void CVZOnlineClerkMainWindow::onPictureUploaded(int32_t status, std::string pictureUrl,
                                                 std::string localPath, TVZContactRefer contact)
{
    if (m_workArea != nullptr)
        m_workArea->onPictureUploaded(status, utf8Text(pictureUrl), utf8Text(localPath), std::move(contact));
}

void CVZOnlineClerkMainWindow::refreshVisitorState(const SVZContactKey& key)
{
    if (IVZChatPanel* chat = chatPanel())
        chat->refreshVisitorState(key);
}

int CVZOnlineClerkMainWindow::setFileTransmitState(TVZFileTransmiterRefer transfer, int32_t state)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->setFileTransmitState(std::move(transfer), state) : 1;
}

bool CVZOnlineClerkMainWindow::onFileTransmitFinished(TVZFileTransmiterRefer transfer, int32_t value)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->onFileTransmitFinished(std::move(transfer), value) : false;
}

int CVZOnlineClerkMainWindow::onFileSendDone(int32_t)
{
    return 0;
}

int CVZOnlineClerkMainWindow::reservedChatValueA(int32_t, int32_t)
{
    return m_workArea != nullptr ? 0 : 1;
}

int CVZOnlineClerkMainWindow::reservedChatValueB(int32_t, int32_t)
{
    return m_workArea != nullptr ? 0 : 1;
}

int CVZOnlineClerkMainWindow::reservedChatValueC(int32_t, int32_t)
{
    return m_workArea != nullptr ? 0 : 1;
}

int CVZOnlineClerkMainWindow::onFileSendStart(const TVZContactRefer& contact, TVZFileTransmiterRefer transfer,
                                              std::string fileName)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->onFileSendStart(contact, std::move(transfer), utf8Text(fileName)) : 1;
}

int CVZOnlineClerkMainWindow::reservedPair(int32_t, int32_t)
{
    return 0;
}

int CVZOnlineClerkMainWindow::reservedChatPair(int32_t, int32_t)
{
    return m_workArea != nullptr ? 0 : 1;
}

int CVZOnlineClerkMainWindow::onFileHandlerEvent(const SVZContactKey&, int32_t, int32_t, int32_t)
{
    return 0;
}

int CVZOnlineClerkMainWindow::reservedChatQuad(int32_t, int32_t, int32_t, int32_t)
{
    return m_workArea != nullptr ? -1 : 1;
}

int CVZOnlineClerkMainWindow::onFileTransmitEvent(int32_t event, TVZFileTransmiterRefer transfer)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->onFileTransmitEvent(event, std::move(transfer)) : 1;
}

int CVZOnlineClerkMainWindow::showVisitorInputting(const SVZContactKey& key, std::string text)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->showVisitorInputting(key, utf8Text(text)) : 1;
}

int CVZOnlineClerkMainWindow::switchChatVisitor(const TVZContactRefer& contact)
{
    return m_workArea != nullptr ? m_workArea->switchChatVisitor(contact) : 1;
}

int CVZOnlineClerkMainWindow::reservedSettingFlag(int32_t)
{
    return 0;
}

int CVZOnlineClerkMainWindow::reloadSendKeySetting()
{
    if (IVZChatPanel* chat = chatPanel())
        chat->reloadSendKeySetting();
    return 1;
}

int CVZOnlineClerkMainWindow::onInviteReply(const SVZContactKey& key, std::string reply)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->onInviteReply(key, utf8Text(reply)) : 1;
}

// The state notices of the core all end in the chat's state refresh.

int CVZOnlineClerkMainWindow::onVisitorTalkingWithMe(const SVZContactKey& key)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->refreshVisitorState(key) : 1;
}

int CVZOnlineClerkMainWindow::onVisitorTransferred(const SVZContactKey& key)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->refreshVisitorState(key) : 1;
}

int CVZOnlineClerkMainWindow::refreshVisitorStateSpare(const SVZContactKey& key)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->refreshVisitorState(key) : 1;
}

int CVZOnlineClerkMainWindow::onCloseVisitorSession(const SVZContactKey& key)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->refreshVisitorState(key) : 1;
}

int CVZOnlineClerkMainWindow::onVisitorStateRefreshed(const SVZContactKey& key)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->refreshVisitorState(key) : 1;
}

int CVZOnlineClerkMainWindow::refreshVisitorStateExtra(const SVZContactKey& key)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->refreshVisitorState(key) : 1;
}

int CVZOnlineClerkMainWindow::onVisitorSessionClosed(const SVZContactKey& key)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->refreshVisitorState(key) : 1;
}

int CVZOnlineClerkMainWindow::updateVisitorInfo(const SVZContactKey& key)
{
    if (m_workArea != nullptr)
        m_workArea->updateVisitorInfo(key);
    return 1;
}

int CVZOnlineClerkMainWindow::appendHistoryMessage(SVZChatHistoryRecord record)
{
    IVZChatPanel* chat = chatPanel();
    if (chat == nullptr)
        return 1;
    if (record.type == kNoHistoryType)
        return -1;
    if (record.type < kFirstHistoryType || record.type > kLastHistoryType)
        return -2;
    return chat->appendHistoryMessage(record);
}

int CVZOnlineClerkMainWindow::showLastChatTip(std::string clerkName)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->showLastChatTip(utf8Text(clerkName)) : 1;
}

int CVZOnlineClerkMainWindow::onFileSent(std::string fileName)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->onFileSent(utf8Text(fileName)) : 1;
}

int CVZOnlineClerkMainWindow::closeChat(const SVZContactKey& key)
{
    return m_workArea != nullptr ? m_workArea->closeChat(key) : 1;
}

std::string CVZOnlineClerkMainWindow::formatHistoryMessage(SVZChatHistoryRecord record)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->formatHistoryMessage(record).toStdString() : std::string();
}

std::string CVZOnlineClerkMainWindow::formatLastChatTip(std::string clerkName)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->formatLastChatTip(utf8Text(clerkName)).toStdString() : std::string();
}

int CVZOnlineClerkMainWindow::appendMessageHtml(const SVZContactKey& key, std::string html, int32_t flag)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->appendMessageHtml(key, utf8Text(html), flag) : 1;
}

int CVZOnlineClerkMainWindow::onModifyVisitorCardFailed(const SVZContactKey& key, int32_t errorCode)
{
    if (IVZChatPanel* chat = chatPanel())
        chat->onModifyVisitorCardFailed(key, errorCode);
    return 1;
}

void CVZOnlineClerkMainWindow::applyFontSetting()
{
    if (IVZChatPanel* chat = chatPanel())
        chat->applyFontSetting();
}

int CVZOnlineClerkMainWindow::setAdvertInfo(const SVZAdvertInfo& advert)
{
    IVZChatPanel* chat = chatPanel();
    return chat != nullptr ? chat->setAdvertInfo(advert) : 1;
}

int CVZOnlineClerkMainWindow::showNewsWindow(const SVZSpreadInfo& page)
{
    return m_workArea != nullptr ? m_workArea->showNewsWindow(page) : -1;
}

// ---- the frequent panel ----

int CVZOnlineClerkMainWindow::onFrequentSentencesLoaded(int32_t websiteId)
{
    IVZFrequentPanel* frequent = frequentPanel();
    return frequent != nullptr ? frequent->onFrequentSentencesLoaded(websiteId) : 1;
}

int CVZOnlineClerkMainWindow::onPublicSentenceError(int32_t websiteId, int32_t errorCode)
{
    IVZFrequentPanel* frequent = frequentPanel();
    return frequent != nullptr ? frequent->onPublicSentenceError(websiteId, errorCode) : 1;
}

void CVZOnlineClerkMainWindow::onFrequentSentenceError(int32_t operation, int32_t errorCode,
                                                       const std::string& message)
{
    if (IVZFrequentPanel* frequent = frequentPanel())
        frequent->onFrequentSentenceError(operation, errorCode, utf8Text(message));
}

void CVZOnlineClerkMainWindow::onFrequentSentenceAdded(int32_t groupId, int32_t sentenceId,
                                                       const std::string& title, const std::string& content)
{
    if (IVZFrequentPanel* frequent = frequentPanel())
        frequent->onFrequentSentenceAdded(groupId, sentenceId, utf8Text(title), utf8Text(content));
}

void CVZOnlineClerkMainWindow::onFrequentSentenceModified(int32_t groupId, int32_t sentenceId,
                                                          const std::string& title,
                                                          const std::string& content)
{
    if (IVZFrequentPanel* frequent = frequentPanel())
        frequent->onFrequentSentenceModified(groupId, sentenceId, utf8Text(title), utf8Text(content));
}

void CVZOnlineClerkMainWindow::onFrequentSentenceDeleted(int32_t groupId, int32_t sentenceId)
{
    if (IVZFrequentPanel* frequent = frequentPanel())
        frequent->onFrequentSentenceDeleted(groupId, sentenceId);
}

void CVZOnlineClerkMainWindow::onFrequentSentenceGroupAdded(int32_t groupId, const std::string& name)
{
    if (IVZFrequentPanel* frequent = frequentPanel())
        frequent->onFrequentSentenceGroupAdded(groupId, utf8Text(name));
}

void CVZOnlineClerkMainWindow::onFrequentSentenceGroupModified(int32_t groupId, const std::string& name)
{
    if (IVZFrequentPanel* frequent = frequentPanel())
        frequent->onFrequentSentenceGroupModified(groupId, utf8Text(name));
}

void CVZOnlineClerkMainWindow::onFrequentSentenceGroupDeleted(int32_t groupId)
{
    if (IVZFrequentPanel* frequent = frequentPanel())
        frequent->onFrequentSentenceGroupDeleted(groupId);
}

void CVZOnlineClerkMainWindow::askSynchronizeSentences()
{
    if (IVZFrequentPanel* frequent = frequentPanel())
        frequent->askSynchronizeSentences();
}

int CVZOnlineClerkMainWindow::reloadFrequentSentences()
{
    if (IVZFrequentPanel* frequent = frequentPanel())
        frequent->reloadFrequentSentences();
    return -1;
}

vzuibase::CVZDialogBase* createOnlineClerkMainWindow()
{
    return new CVZOnlineClerkMainWindow;
}
