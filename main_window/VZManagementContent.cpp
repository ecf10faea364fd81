#include "VZManagementContent.h"

#include "VZUIUtility.h"
#include "VZWebControlBar.h"
#include "VZWebPage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslError>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebView>

namespace {

const char* const kContentStyleSheet = "QFrame{background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,"
                                       "stop: 0 #E0E0E0, stop: 1 #FFFFFF);}";
constexpr int kContentMarginTop = 5;
constexpr int kContentSpacing = 2;

QUrl encodedAddress(const QString& text)
{
    return QUrl::fromEncoded(text.toUtf8());
}

} // namespace

CVZManagementContent::CVZManagementContent(QWidget* parent)
    : QFrame(parent), m_controlBar(new CVZWebControlBar()), m_view(new QWebView()),
      m_page(new CVZWebPage(this))
{
    setObjectName(QStringLiteral("managementContent"));
    m_view->setObjectName(QStringLiteral("managementView"));
    m_view->setPage(m_page);
    m_view->setAcceptDrops(false);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);

    connect(m_page, &CVZWebPage::openlink, this, &CVZManagementContent::openNewLinks);
    connect(m_page, &CVZWebPage::fileNotTaken, m_controlBar, [this] {
        m_controlBar->setMessage(QCoreApplication::translate("CVZWebPage", CVZWebPage::kFileNotTakenMessage));
    });
    connect(m_page->mainFrame(), &QWebFrame::urlChanged, m_controlBar,
            [this] { m_controlBar->setMessage(QString()); });
    connect(m_page->networkAccessManager(), &QNetworkAccessManager::sslErrors, this,
            &CVZManagementContent::HandleSSLErrors);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kContentMarginTop, 0, 0);
    layout->setSpacing(kContentSpacing);
    layout->addWidget(m_controlBar);
    layout->addWidget(m_view);

    connect(m_controlBar, &CVZWebControlBar::onBackButtonClick, this, &CVZManagementContent::onBackClick);
    connect(m_controlBar, &CVZWebControlBar::onNextButtonClick, this, &CVZManagementContent::onNextClick);
    connect(m_controlBar, &CVZWebControlBar::onRefreshButtonClick, this,
            &CVZManagementContent::onRefreshClick);
    connect(m_controlBar, &CVZWebControlBar::onHomeButtonClick, this, &CVZManagementContent::onHomeClick);
    connect(m_controlBar, &CVZWebControlBar::onMyEnterpriseClick, this,
            &CVZManagementContent::onMyEnterpriseClick);
    connect(m_controlBar, &CVZWebControlBar::onUserCenterClick, this,
            &CVZManagementContent::onUserCenterClick);
    setStyleSheet(QString::fromLatin1(kContentStyleSheet));
}

CVZManagementContent::~CVZManagementContent()
{
    // The view goes first, while the page it shows still exists.
    delete m_view;
    m_view = nullptr;
}

void CVZManagementContent::setHomeUrl(const QString& url)
{
    m_homeUrl = url;
    if (m_view)
        loadHome();
}

void CVZManagementContent::setUrlSources(TVZUrlSource enterprise, TVZUrlSource userCenter)
{
    m_enterpriseUrl = std::move(enterprise);
    m_userCenterUrl = std::move(userCenter);
}

void CVZManagementContent::loadHome()
{
    const QUrl url = encodedAddress(m_homeUrl);
    qInfo().noquote() << "management page:" << vzweb::loggableUrl(url);
    m_page->openAddress(url);
}

void CVZManagementContent::onBackClick()
{
    m_view->back();
}

void CVZManagementContent::onNextClick()
{
    m_view->forward();
}

void CVZManagementContent::onHomeClick()
{
    loadHome();
}

void CVZManagementContent::onRefreshClick()
{
    m_view->reload();
}

void CVZManagementContent::openNewLinks(const QUrl& url)
{
    openUrl(url);
}

void CVZManagementContent::onMyEnterpriseClick()
{
    if (m_enterpriseUrl)
        openUrl(encodedAddress(QString::fromStdString(m_enterpriseUrl())));
}

void CVZManagementContent::onUserCenterClick()
{
    if (m_userCenterUrl)
        openUrl(encodedAddress(QString::fromStdString(m_userCenterUrl())));
}

void CVZManagementContent::HandleSSLErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    // Never ignored: the page reports the failure in the view.
    Q_UNUSED(reply);
    Q_UNUSED(errors);
}
