#include "VZOnlineClerkLoginWindow.h"

#include "VZComboBox.h"
#include "VZLoginHelpText.h"
#include "VZLoginMessagePanel.h"
#include "VZLoginPanel.h"
#include "VZLoginingPanel.h"
#include "VZRegisterBridge.h"
#include "VZRegisterWidget.h"
#include "VZScreenPlace.h"
#include "VZSkinObject.h"
#include "VZTitleBar.h"
#include "VZUIUtility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kLoginWindowIconSkinId = 164;
constexpr int kLoginTitleIconSize = 28;
const QMargins kLoginTitleMargins(10, 0, 0, 0);
constexpr int kLoginTipDrop = 15;
constexpr vzplat::UINT_PTR kLoginAutoTimer = 1;

enum EVZLoginCloseSkin
{
    LoginCloseNormal = 24,
    LoginCloseHover = 25,
    LoginClosePressed = 26,
};

QString loginUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// The core's own result lines, which this window shows in the clerk's
// language; a line of the service is not among them and is shown as sent.
const char* const kCoreResultLines[] = {
    QT_TRANSLATE_NOOP("CVZOnlineClerkLoginWindow",
                      "server.xml 尚未填写（仍是 kf.company.example），请联系管理员。"),
};

QString resultLine(const std::string& message)
{
    for (const char* line : kCoreResultLines) {
        if (message == line)
            return QCoreApplication::translate("CVZOnlineClerkLoginWindow", line);
    }
    return loginUtf8(message);
}

} // namespace

CVZOnlineClerkLoginWindow::CVZOnlineClerkLoginWindow(QWidget* parent)
    : QWidget(parent), m_skin(CVZSkinObject::instance())
{
    setObjectName("loginWindow");
    setWindowTitle(tr("Tavril登陆"));
    setMouseTracking(true);
    setWindowIcon(QIcon(m_skin->pixmap(kLoginWindowIconSkinId)));
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    createControls();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_titleBar);
    column->addWidget(m_pages);
    connectSignals();
    m_background = CVZSkinObject::loadPicture(QStringLiteral(":/Skins/login_bg.png"));
    setFixedSize(kWidth, kHeight);
    m_timerWindow = vzplat::createWindow(vzplat::defWindowProc, "login-window");
    // The account list's delete cross forgets the account through our handler.
    CVZComboboxLoginItemDelegate::setAccountRemover([this](const std::string& account) {
        if (IVZOnlineClerkLoginDialogHandler* handler = loginHandler())
            handler->forgetAccount(account);
    });
}

CVZOnlineClerkLoginWindow::~CVZOnlineClerkLoginWindow()
{
    CVZComboboxLoginItemDelegate::setAccountRemover(nullptr);
    if (m_timerWindow != 0)
        vzplat::destroyWindow(m_timerWindow);
}

void CVZOnlineClerkLoginWindow::createControls()
{
    m_titleBar = new CVZTitleBar(this);
    m_titleBar->setObjectName("loginTitleBar");
    m_titleBar->setFixedHeight(kTitleBarHeight);
    m_titleBar->setContentsMargins(kLoginTitleMargins);
    m_titleBar->setButtonFlags(m_titleBar->buttonFlags() &
                               ~(CVZTitleBar::kMinimize | CVZTitleBar::kMaximize));
    m_titleBar->initLayout();
    m_titleBar->setButtonSkinIds(CVZTitleBar::kClose, LoginCloseNormal, LoginClosePressed, LoginCloseHover);
    m_titleBar->setTitleIcon(m_skin->pixmap(kLoginWindowIconSkinId)
                                 .scaled(kLoginTitleIconSize, kLoginTitleIconSize, Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation));
    m_titleBar->setTitleText(tr("Tavril登陆"));
    // The bar escapes and colours the title; the weight is the label's.
    QFont bold = m_titleBar->titleLabel()->font();
    bold.setBold(true);
    m_titleBar->titleLabel()->setFont(bold);

    m_loginPanel = new CVZLoginPanel(this);
    m_loginingPanel = new CVZLoginingPanel(this);
    m_messagePanel = new CVZLoginMessagePanel(this);
    m_pages = new QStackedWidget(this);
    m_pages->insertWidget(LoginFormPage, m_loginPanel);
    m_pages->insertWidget(LoginingPage, m_loginingPanel);
    m_pages->insertWidget(LoginMessagePage, m_messagePanel);
}

void CVZOnlineClerkLoginWindow::connectSignals()
{
    using W = CVZOnlineClerkLoginWindow;
    connect(m_loginPanel, &CVZLoginPanel::onRegisterClicked, this, &W::OnLblClkRegisterAccount);
    connect(m_loginPanel, &CVZLoginPanel::onRegisterClicked, this, &W::onUIModifyByPersonEvent);
    connect(m_loginPanel, &CVZLoginPanel::onGetPasswordClicked, this, &W::OnLblClkForgetPassword);
    connect(m_loginPanel, &CVZLoginPanel::onGetPasswordClicked, this, &W::onUIModifyByPersonEvent);
    connect(m_loginPanel, &CVZLoginPanel::onContactClerkClicked, this, &W::OnLblContactTechnicalSupport);
    connect(m_loginPanel, &CVZLoginPanel::onContactClerkClicked, this, &W::onUIModifyByPersonEvent);
    connect(m_loginPanel, &CVZLoginPanel::onLoginClicked, this, &W::OnBnClkLogin);
    connect(m_loginPanel, &CVZLoginPanel::onUserAccountChange, this, &W::onChangeUserAccountSetting);
    connect(m_loginPanel, &CVZLoginPanel::onUserAccountChange, this, &W::onUIModifyByPersonEvent);
    connect(m_loginPanel->autoLoginBox(), &QCheckBox::stateChanged, this, &W::OnAutoLoginStateChanged);
    connect(m_loginPanel->autoLoginBox(), &QCheckBox::stateChanged, this, &W::onUIModifyByPersonEvent);
    connect(m_loginPanel->rememberPasswordBox(), &QCheckBox::stateChanged, this,
            &W::OnRememberPswStateChanged);
    connect(m_loginPanel->rememberPasswordBox(), &QCheckBox::stateChanged, this, &W::onUIModifyByPersonEvent);
    connect(m_loginingPanel, &CVZLoginingPanel::onCancelClicked, this, &W::OnBnClkCancel);
    connect(m_loginingPanel, &CVZLoginingPanel::onContactClerkClicked, this,
            &W::OnLblContactTechnicalSupport);
    connect(m_messagePanel, &CVZLoginMessagePanel::OnBtnOKClick, this, &W::onWarningOKClick);
    connect(m_titleBar, &CVZTitleBar::showMixSize, this, &W::OnBnClkMixsize);
    connect(m_titleBar, &CVZTitleBar::closeWindow, this, &W::OnBnClkClose);
    connect(m_titleBar, &CVZTitleBar::moveWindow, this, &W::moveWindow);
}

IVZOnlineClerkLoginDialogHandler* CVZOnlineClerkLoginWindow::loginHandler() const
{
    return dynamic_cast<IVZOnlineClerkLoginDialogHandler*>(handler());
}

int CVZOnlineClerkLoginWindow::currentPage() const
{
    return m_pages->currentIndex();
}

// ---- the core's interface ----

void CVZOnlineClerkLoginWindow::setUserLoginInfoList(std::vector<SVZUserLoginInfo> accounts)
{
    m_loginPanel->clearAccounts();
    for (const SVZUserLoginInfo& row : accounts)
        m_loginPanel->addAccount(loginUtf8(row.userName()));
    m_accounts.clear();
    for (const SVZUserLoginInfo& row : accounts)
        m_accounts.push_back(
            {loginUtf8(row.userName()), row.rememberPassword(), row.autoLogin(), row.loginStatus()});
    const bool firstFill = m_firstFill;
    m_firstFill = false;
    if (m_accounts.empty()) {
        // A refilling follows a sign-in: its typed password is done with.
        if (!firstFill)
            m_loginPanel->clearPassword();
        return;
    }
    const SVZLoginAccount& latest = m_accounts.front();
    m_loginPanel->setRememberPassword(latest.rememberPassword);
    m_loginPanel->setAutoLogin(latest.autoLogin);
    m_loginPanel->setStatusIndex(latest.loginStatus - 1);
    if (latest.rememberPassword)
        m_loginPanel->setPassword(
            QString::fromLatin1(IVZOnlineClerkLoginDialogHandler::kRememberedPasswordMark));
    else if (!firstFill)
        m_loginPanel->clearPassword();
    // Started after the boxes were set: their signals must not stop it.
    if (firstFill && latest.autoLogin && m_timerWindow != 0) {
        m_autoLoginPending = vzplat::setTimer(m_timerWindow, kLoginAutoTimer, kAutoLoginDelayMs,
                                              [this](vzplat::HWND, vzplat::UINT_PTR) {
                                                  if (!m_autoLoginPending)
                                                      return;
                                                  stopAutoLogin();
                                                  OnBnClkLogin();
                                              });
    }
}

void CVZOnlineClerkLoginWindow::showLoginPanel()
{
    m_pages->setCurrentIndex(LoginFormPage);
}

void CVZOnlineClerkLoginWindow::showLoginingPanel()
{
    m_pages->setCurrentIndex(LoginingPage);
}

int CVZOnlineClerkLoginWindow::showMessagePanel()
{
    m_pages->setCurrentIndex(LoginMessagePage);
    return 0;
}

int CVZOnlineClerkLoginWindow::openRegisterPage()
{
    IVZOnlineClerkLoginDialogHandler* handler = loginHandler();
    const QString url = handler != nullptr ? loginUtf8(handler->signUpUrl()) : QString();
    if (url.isEmpty())
        return -1;
    // Deletes itself when closed.
    auto* page = new CVZRegisterWidget;
    connect(page, &CVZRegisterWidget::signalRegisterAccount, this,
            &CVZOnlineClerkLoginWindow::onRegisterUserSuccessed);
    page->load(url);
    page->show();
    return 0;
}

void CVZOnlineClerkLoginWindow::showLoginResult(SVZLoginResult result)
{
    if (result.step == LoginStepShowMessage) {
        m_loginPanel->setErrorText(resultLine(result.message));
        showLoginPanel();
        return;
    }
    if (result.errorCode == 0) {
        m_messagePanel->setText(QString());
        m_loginPanel->setErrorText(QString());
        return;
    }
    if (result.step == LoginStepNoEnterprise && result.subCode == kNoEnterpriseSubCode) {
        IVZOnlineClerkLoginDialogHandler* handler = loginHandler();
        m_messagePanel->setText(CVZLoginHelpText::noEnterprisePage(
            result.errorCode, handler != nullptr ? handler->enterpriseUrl() : std::string(),
            handler != nullptr ? handler->userCenterPageUrl() : std::string()));
        showMessagePanel();
        return;
    }
    const QString help = CVZLoginHelpText::codePage(result.errorCode, result.messagePort);
    if (!help.isEmpty()) {
        m_messagePanel->setText(help);
        showMessagePanel();
        return;
    }
    m_loginPanel->setErrorText(
        resultLine(result.message) +
        QStringLiteral("(%1:%2)").arg(tr("错误码"), QString::number(result.errorCode)));
    showLoginPanel();
}

int CVZOnlineClerkLoginWindow::exitLogin()
{
    IVZOnlineClerkLoginDialogHandler* handler = loginHandler();
    return handler != nullptr ? handler->closeLogin() : -1;
}

// ---- control part ----

void CVZOnlineClerkLoginWindow::showControl()
{
    if (!isHidden())
        return;
    // First shown centred on the screen the clerk works on (under the
    // cursor); later shows keep where the clerk put it.
    if (!m_placed) {
        m_placed = true;
        const QRect placed = vzscreenplace::centredOnClerkScreen(size());
        if (!placed.isEmpty())
            move(placed.topLeft());
    }
    show();
}

void CVZOnlineClerkLoginWindow::hideControl()
{
    if (!isHidden())
        hide();
}

void CVZOnlineClerkLoginWindow::getControlRect(int* left, int* top, int* right, int* bottom)
{
    const QRect own = rect();
    if (left != nullptr)
        *left = own.left();
    if (top != nullptr)
        *top = own.top();
    if (right != nullptr)
        *right = own.right();
    if (bottom != nullptr)
        *bottom = own.bottom();
}

void CVZOnlineClerkLoginWindow::setControlRect(int x, int y, int width, int height)
{
    move(x, y);
    resize(width, height);
}

bool CVZOnlineClerkLoginWindow::isControlVisible()
{
    return isVisible();
}

int CVZOnlineClerkLoginWindow::closeControl()
{
    stopAutoLogin();
    hide();
    // The core may be inside one of our operations: deleted from the loop.
    deleteLater();
    return 0;
}

// ---- the clerk's actions ----

void CVZOnlineClerkLoginWindow::OnBnClkLogin()
{
    const QString account = m_loginPanel->account();
    const QString password = m_loginPanel->password();
    if (account.isEmpty()) {
        refuseEmptyField(m_loginPanel->accountBox(), tr("账号不能为空！"), tr("请输入账号再登录"));
        return;
    }
    if (password.isEmpty()) {
        refuseEmptyField(m_loginPanel->passwordEdit(), tr("密码不能为空！"), tr("请输入密码再登录"));
        return;
    }
    // Cleared first: a login the core refuses at once (server.xml not filled
    // in) shows its line during the call.
    m_loginPanel->setErrorText(QString());
    if (IVZOnlineClerkLoginDialogHandler* handler = loginHandler()) {
        handler->login(account.toUtf8().toStdString(), password.toUtf8().toStdString(),
                       m_loginPanel->loginStatus(), m_loginPanel->rememberPassword(),
                       m_loginPanel->autoLogin());
    }
}

void CVZOnlineClerkLoginWindow::refuseEmptyField(QWidget* field, const QString& errorText,
                                                 const QString& tipText)
{
    field->setFocus();
    m_loginPanel->setErrorText(errorText);
    // Below the field's top left corner, in the panel that holds it.
    m_loginPanel->showTip(m_loginPanel->mapToGlobal(field->pos()) + QPoint(0, kLoginTipDrop), tipText);
}

void CVZOnlineClerkLoginWindow::OnBnClkCancel()
{
    if (IVZOnlineClerkLoginDialogHandler* handler = loginHandler())
        handler->cancelLogin();
}

void CVZOnlineClerkLoginWindow::OnBnClkClose()
{
    exitLogin();
    QCoreApplication::quit();
}

void CVZOnlineClerkLoginWindow::OnBnClkMixsize()
{
    showMinimized();
}

void CVZOnlineClerkLoginWindow::OnLblClkRegisterAccount()
{
    openRegisterPage();
}

void CVZOnlineClerkLoginWindow::openHandlerUrl(const std::string& url)
{
    openUrl(QUrl::fromEncoded(QByteArray::fromStdString(url)));
}

void CVZOnlineClerkLoginWindow::OnLblClkForgetPassword()
{
    if (IVZOnlineClerkLoginDialogHandler* handler = loginHandler())
        openHandlerUrl(handler->findPasswordUrl());
}

void CVZOnlineClerkLoginWindow::OnLblContactTechnicalSupport()
{
    if (IVZOnlineClerkLoginDialogHandler* handler = loginHandler())
        openHandlerUrl(handler->contactSupportUrl());
}

void CVZOnlineClerkLoginWindow::OnRememberPswStateChanged(int state)
{
    if (state == Qt::Unchecked)
        m_loginPanel->setAutoLogin(false);
}

void CVZOnlineClerkLoginWindow::OnAutoLoginStateChanged(int state)
{
    if (state == Qt::Checked)
        m_loginPanel->setRememberPassword(true);
}

void CVZOnlineClerkLoginWindow::onWarningOKClick()
{
    showLoginPanel();
}

void CVZOnlineClerkLoginWindow::applyAccount(const SVZLoginAccount& account)
{
    m_loginPanel->setRememberPassword(account.rememberPassword);
    m_loginPanel->setAutoLogin(account.autoLogin);
    m_loginPanel->setStatusIndex(account.loginStatus - 1);
    if (account.rememberPassword)
        m_loginPanel->setPassword(
            QString::fromLatin1(IVZOnlineClerkLoginDialogHandler::kRememberedPasswordMark));
    else
        m_loginPanel->clearPassword();
}

void CVZOnlineClerkLoginWindow::onChangeUserAccountSetting(const QString& account)
{
    for (const SVZLoginAccount& row : m_accounts) {
        if (row.name == account) {
            applyAccount(row);
            return;
        }
    }
    m_loginPanel->clearPassword();
}

void CVZOnlineClerkLoginWindow::moveWindow(int dx, int dy)
{
    move(pos() + QPoint(dx, dy));
}

void CVZOnlineClerkLoginWindow::onRegisterUserSuccessed(const QString& user, const QString& password)
{
    if (user.isEmpty() || password.isEmpty())
        return;
    m_loginPanel->setAccountAndPassword(user, password);
    m_loginPanel->setRememberPassword(true);
    m_loginPanel->setAutoLogin(true);
    OnBnClkLogin();
}

void CVZOnlineClerkLoginWindow::onUIModifyByPersonEvent()
{
    stopAutoLogin();
}

void CVZOnlineClerkLoginWindow::stopAutoLogin()
{
    if (!m_autoLoginPending)
        return;
    m_autoLoginPending = false;
    vzplat::killTimer(m_timerWindow, kLoginAutoTimer);
}

void CVZOnlineClerkLoginWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_background);
}

vzuibase::CVZDialogBase* createLoginWindow()
{
    return new CVZOnlineClerkLoginWindow;
}
