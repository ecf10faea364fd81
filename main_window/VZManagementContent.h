#pragma once
// The management tab of the main window: the navigation bar above a web
// view of the service's management pages. Its home address carries the
// clerk's login token: it is kept here, loaded, and logged only masked; it is
// never shown. New windows and links out of the page's origin open in the
// system browser (CVZWebPage). Created once with the main window. GUI thread.

#include <QFrame>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <string>

class CVZWebControlBar;
class CVZWebPage;
class QNetworkReply;
class QSslError;
class QWebView;

class CVZManagementContent : public QFrame
{
    Q_OBJECT

public:
    // An address the controller gives on demand (UTF-8, already encoded).
    using TVZUrlSource = std::function<std::string()>;

    explicit CVZManagementContent(QWidget* parent = nullptr);
    ~CVZManagementContent() override;

    static CVZManagementContent* create(QWidget* parent) { return new CVZManagementContent(parent); }

    // Stores the address and loads it.
    void setHomeUrl(const QString& url);
    bool homeUrlIsEmpty() const { return m_homeUrl.isEmpty(); }

    // Where the company-page and user-centre slots find their addresses;
    // without a source they do nothing.
    void setUrlSources(TVZUrlSource enterprise, TVZUrlSource userCenter);

    QWebView* view() const { return m_view; }
    CVZWebPage* page() const { return m_page; }
    CVZWebControlBar* controlBar() const { return m_controlBar; }

public slots:
    void onBackClick();
    void onNextClick();
    void onHomeClick();
    void onRefreshClick();
    void openNewLinks(const QUrl& url);
    void onMyEnterpriseClick();
    void onUserCenterClick();
    // Certificate errors are never ignored: the page logs them (address
    // masked) and shows its message instead of the page.
    void HandleSSLErrors(QNetworkReply* reply, const QList<QSslError>& errors);

private:
    void loadHome();

    QString m_homeUrl;
    CVZWebControlBar* m_controlBar;
    QWebView* m_view;
    CVZWebPage* m_page; // child of this content
    TVZUrlSource m_enterpriseUrl;
    TVZUrlSource m_userCenterUrl;
};
