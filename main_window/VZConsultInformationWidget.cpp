#include "VZConsultInformationWidget.h"

#include "VZSkinObject.h"
#include "VZTitleBar.h"
#include "VZUIUtility.h"
#include "VZWebPage.h"

#include <QDebug>
#include <QIcon>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslError>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebView>

namespace {

const char* const kConsultBackground = ":/Skins/consult_info_bg.png";
constexpr int kBackgroundLeft = 1;
constexpr int kBackgroundTop = 34;
constexpr int kBackgroundRight = 1;
constexpr int kBackgroundBottom = 1;
constexpr int kConsultMargin = 1;

} // namespace

CVZConsultInformationWidget::CVZConsultInformationWidget(QWidget* parent)
    : CVZWidget(parent), m_view(new QWebView(this)), m_page(new CVZWebPage(this)),
      m_titleBar(new CVZTitleBar(this)), m_skin(CVZSkinObject::instance())
{
    setObjectName(QStringLiteral("newsWindow"));
    m_view->setObjectName(QStringLiteral("newsView"));
    setWindowTitle(tr("最新资讯"));
    setWindowIcon(QIcon(m_skin->pixmap(kWindowIcon)));
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);

    m_view->setPage(m_page);
    m_page->mainFrame()->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    m_page->mainFrame()->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
    m_view->setAcceptDrops(false);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_page, &CVZWebPage::openlink, this, &CVZConsultInformationWidget::openNewLinks);
    connect(m_page->networkAccessManager(), &QNetworkAccessManager::sslErrors, this,
            &CVZConsultInformationWidget::HandleSSLErrors);

    m_titleBar->setFixedHeight(kTitleBarHeight);
    m_titleBar->setButtonFlags(m_titleBar->buttonFlags() & ~CVZTitleBar::kMaximize);
    m_titleBar->initLayout();
    m_titleBar->setButtonSkinIds(CVZTitleBar::kClose, kCloseNormal, kClosePressed, kCloseHover);
    m_titleBar->setButtonSkinIds(CVZTitleBar::kMinimize, kMinimizeNormal, kMinimizePressed, kMinimizeHover);
    // The dialogs' title icon before the page's title, as on the other windows.
    m_titleBar->setTitleIcon(m_skin->pixmap(kTitleIcon));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kConsultMargin, kConsultMargin, kConsultMargin, kConsultMargin);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    layout->addWidget(m_view);

    connect(m_titleBar, &CVZTitleBar::showMixSize, this, &CVZConsultInformationWidget::showMinSize);
    connect(m_titleBar, &CVZTitleBar::closeWindow, this, &CVZConsultInformationWidget::closeWindow);
    connect(m_titleBar, &CVZTitleBar::moveWindow, this, &CVZConsultInformationWidget::moveWindow);

    setBorderMargins(kBackgroundLeft, kBackgroundTop, kBackgroundRight, kBackgroundBottom);
    setBorderPixmap(CVZSkinObject::loadPicture(QString::fromLatin1(kConsultBackground)));
}

CVZConsultInformationWidget::~CVZConsultInformationWidget()
{
    // The view goes first, while the page it shows still exists.
    delete m_view;
    m_view = nullptr;
}

void CVZConsultInformationWidget::load(const QString& url)
{
    if (!m_view)
        return;
    const QUrl address(url);
    qInfo().noquote() << "news page:" << vzweb::loggableUrl(address);
    m_page->openAddress(address);
}

void CVZConsultInformationWidget::setTitle(const QString& text)
{
    m_titleBar->setTitleText(text);
}

void CVZConsultInformationWidget::showMinSize()
{
    showMinimized();
}

void CVZConsultInformationWidget::closeWindow()
{
    close();
}

void CVZConsultInformationWidget::moveWindow(int dx, int dy)
{
    move(pos() + QPoint(dx, dy));
}

void CVZConsultInformationWidget::openNewLinks(const QUrl& url)
{
    openUrl(url);
}

void CVZConsultInformationWidget::HandleSSLErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    Q_UNUSED(reply);
    Q_UNUSED(errors);
}
