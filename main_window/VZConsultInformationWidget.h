#pragma once
// The news pop-up: a frameless window with a title bar above a web page that
// the service announced. Every announcement makes a new window, which
// deletes itself when closed. The page follows CVZWebPage's rules (new
// windows and links out of its origin open in the system browser,
// certificates verified, no plug-ins). GUI thread only.

#include "VZWidget.h"

#include <QList>
#include <QString>
#include <QUrl>

class CVZSkinObject;
class CVZTitleBar;
class CVZWebPage;
class QNetworkReply;
class QSslError;
class QWebView;

class CVZConsultInformationWidget : public CVZWidget
{
    Q_OBJECT

public:
    static constexpr int kTitleBarHeight = 33;
    enum EVZSkinId
    {
        kWindowIcon = 164,
        kTitleIcon = 168,
        kCloseNormal = 24,
        kClosePressed = 26,
        kCloseHover = 25,
        kMinimizeNormal = 27,
        kMinimizePressed = 29,
        kMinimizeHover = 28,
    };

    explicit CVZConsultInformationWidget(QWidget* parent = nullptr);
    ~CVZConsultInformationWidget() override;

    // Loads the address (tolerant parsing).
    virtual void load(const QString& url);
    void setTitle(const QString& text);

    QWebView* view() const { return m_view; }
    CVZWebPage* page() const { return m_page; }
    CVZTitleBar* titleBar() const { return m_titleBar; }

public slots:
    void showMinSize();
    void closeWindow();
    void moveWindow(int dx, int dy);
    void openNewLinks(const QUrl& url);
    // Certificate errors are never ignored: the page logs them and shows its
    // message instead of the page.
    void HandleSSLErrors(QNetworkReply* reply, const QList<QSslError>& errors);

protected:
    QWebView* m_view;
    CVZWebPage* m_page; // child of this window
    CVZTitleBar* m_titleBar;
    CVZSkinObject* m_skin; // not owned
};
