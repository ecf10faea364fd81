#pragma once
// The window in which a clerk signs in: a frameless, shaped window with a
// title bar over three stacked pages (the form, the running sign-in, the help
// page of a failure). It implements the core's login-window interface and
// reaches the core only through the login handler: the sign-in, its cancel,
// the close, the links' addresses and forgetting a remembered account.
//
// The remembered accounts' digests never reach the window: it keeps the
// names and options only, and a remembered password shows as the sixteen
// asterisks, which the handler takes for the stored digest. A typed password
// stays in the password box until the sign-in it was typed for succeeded.
//
// The automatic sign-in of the latest account runs 1500 ms after the first
// filling, on the platform timer (so a test's manual clock drives it), unless
// the clerk edited anything first.
//
// Lifetime: made by the creator registered for the interface; the core's
// closeControl deletes it once control is back in the event loop. The handler
// is owned by the dialog part. GUI thread only.

#include "VZDialogInterfaces.h"
#include "VZMessageWindow.h"

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <vector>

class CVZLoginMessagePanel;
class CVZLoginPanel;
class CVZLoginingPanel;
class CVZSkinObject;
class CVZTitleBar;
class QStackedWidget;

class CVZOnlineClerkLoginWindow : public QWidget,
                                  public vzuibase::IVZUIControlBase,
                                  public CVZOnlineClerkLoginDialogBase
{
    Q_OBJECT

public:
    static constexpr int kWidth = 305;
    static constexpr int kHeight = 396;
    static constexpr int kTitleBarHeight = 49;
    static constexpr unsigned kAutoLoginDelayMs = 1500;
    // The page stack's pages.
    enum EVZLoginPage
    {
        LoginFormPage = 0,
        LoginingPage = 1,
        LoginMessagePage = 2,
    };
    // With step 6, the sub-code of an account of no enterprise.
    static constexpr int kNoEnterpriseSubCode = 2;

    explicit CVZOnlineClerkLoginWindow(QWidget* parent = nullptr);
    ~CVZOnlineClerkLoginWindow() override;

    // CVZOnlineClerkLoginDialogBase
    vzuibase::IVZUIControlBase* getUIControl() override { return this; }
    void setUserLoginInfoList(std::vector<SVZUserLoginInfo> accounts) override;
    void showLoginPanel() override;
    void showLoginingPanel() override;
    // 0 when the sign-up page opened, -1 without a sign-up address.
    int openRegisterPage() override;
    void showLoginResult(SVZLoginResult result) override;

    // IVZUIControlBase
    void showControl() override;
    void hideControl() override;
    void getControlRect(int* left, int* top, int* right, int* bottom) override;
    void setControlRect(int x, int y, int width, int height) override;
    bool isControlVisible() override;
    // Hides the window and deletes it from the event loop; 0.
    int closeControl() override;

    virtual int showMessagePanel();
    // The handler's close; -1 without a handler.
    virtual int exitLogin();

    CVZLoginPanel* loginPanel() const { return m_loginPanel; }
    CVZLoginingPanel* loginingPanel() const { return m_loginingPanel; }
    CVZLoginMessagePanel* messagePanel() const { return m_messagePanel; }
    CVZTitleBar* titleBar() const { return m_titleBar; }
    int currentPage() const;
    bool autoLoginPending() const { return m_autoLoginPending; }

public slots:
    void OnBnClkLogin();
    void OnBnClkCancel();
    void OnBnClkClose();
    void OnBnClkMixsize();
    void OnLblClkRegisterAccount();
    void OnLblClkForgetPassword();
    void OnLblContactTechnicalSupport();
    void OnRememberPswStateChanged(int state);
    void OnAutoLoginStateChanged(int state);
    void onWarningOKClick();
    void onChangeUserAccountSetting(const QString& account);
    void moveWindow(int dx, int dy);
    void onRegisterUserSuccessed(const QString& user, const QString& password);
    void onUIModifyByPersonEvent();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the window keeps of a remembered account: never its digest.
    struct SVZLoginAccount
    {
        QString name;
        bool rememberPassword = false;
        bool autoLogin = false;
        int loginStatus = 1;
    };

    IVZOnlineClerkLoginDialogHandler* loginHandler() const;
    void createControls();
    void connectSignals();
    void applyAccount(const SVZLoginAccount& account);
    void refuseEmptyField(QWidget* field, const QString& errorText, const QString& tipText);
    void openHandlerUrl(const std::string& url);
    void stopAutoLogin();

    CVZSkinObject* m_skin; // not owned: the process's skin manager
    QPixmap m_background;
    CVZTitleBar* m_titleBar = nullptr;
    QStackedWidget* m_pages = nullptr;
    CVZLoginPanel* m_loginPanel = nullptr;
    CVZLoginingPanel* m_loginingPanel = nullptr;
    CVZLoginMessagePanel* m_messagePanel = nullptr;
    bool m_firstFill = true;
    bool m_autoLoginPending = false;
    vzplat::HWND m_timerWindow = 0;
    bool m_placed = false;
    std::vector<SVZLoginAccount> m_accounts;
};

vzuibase::CVZDialogBase* createLoginWindow();
