#pragma once
// Page 0 of the login window: the account box with the remembered accounts,
// the password box, the two options, the login button and the red error
// line, plus the status chooser (held, never shown). The panel decides
// nothing: it raises signals and offers accessors, and the login window acts.
// Children of the panel; the status chooser is owned by the panel itself.
// GUI thread.

#include <QPoint>
#include <QString>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QFontMetrics;
class QLabel;
class QLineEdit;
class QPushButton;

class CVZLoginPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kFieldWidth = 250;
    static constexpr int kFieldHeight = 52;
    static constexpr int kErrorLineWidth = 250;
    static constexpr int kLoginButtonWidth = 249;
    static constexpr int kLoginButtonHeight = 50;
    static constexpr int kAccountMaxChars = 100;
    static constexpr int kPasswordMaxChars = 30;
    static constexpr int kMaxVisibleAccounts = 8;

    explicit CVZLoginPanel(QWidget* parent = nullptr);
    ~CVZLoginPanel() override;

    void addAccount(const QString& account);
    void clearAccounts();
    // The account box's edit text.
    QString account() const;
    void setAccountAndPassword(const QString& account, const QString& password);
    QString password() const;
    void setPassword(const QString& password);
    void clearPassword();
    // Shown as plain text on up to two lines, broken between words (and
    // anywhere in Chinese text). A text too long for them keeps its closing
    // bracketed part (the error code) whole and ends the message before it in
    // "…"; without such a part the second line is elided in the middle. The
    // whole text is then the line's tool tip.
    void setErrorText(const QString& text);
    // What the error line shows of text, measured with metrics in width
    // pixels: one line, or two joined by "\n".
    static QString shownErrorText(const QFontMetrics& metrics, const QString& text, int width);
    // The whole text last given to setErrorText.
    QString errorText() const { return m_errorText; }
    void showTip(const QPoint& global, const QString& text);
    bool rememberPassword() const;
    void setRememberPassword(bool remember);
    bool autoLogin() const;
    void setAutoLogin(bool autoLogin);
    // -1 and no change for an index outside the list, else 0.
    int setStatusIndex(int index);
    // 1 online, 2 busy, 3 away.
    int loginStatus() const;

    QComboBox* accountBox() const { return m_accountBox; }
    QLineEdit* passwordEdit() const { return m_passwordEdit; }
    QCheckBox* autoLoginBox() const { return m_autoLoginBox; }
    QCheckBox* rememberPasswordBox() const { return m_rememberBox; }
    QPushButton* loginButton() const { return m_loginButton; }
    QLabel* errorLine() const { return m_errorLine; }
    QComboBox* statusBox() const { return m_statusBox.get(); }

signals:
    void onLoginClicked();
    void onUserAccountChange(const QString& account);
    void onRegisterClicked();
    void onGetPasswordClicked();
    void onContactClerkClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void layOut();

    QLabel* m_errorLine = nullptr;
    QLabel* m_accountIcon = nullptr;
    QLabel* m_passwordIcon = nullptr;
    QComboBox* m_accountBox = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QPushButton* m_loginButton = nullptr;
    QCheckBox* m_autoLoginBox = nullptr;
    QCheckBox* m_rememberBox = nullptr;
    std::unique_ptr<QComboBox> m_statusBox; // no parent: never shown
    QString m_errorText;
};
