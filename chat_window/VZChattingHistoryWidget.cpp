#include "VZChattingHistoryWidget.h"

#include "VZUIUtility.h"
#include "VZWebPage.h"

#include <QDebug>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebView>

CVZChattingHistoryWidget::CVZChattingHistoryWidget(QWidget* parent)
    : QFrame(parent), m_webView(new QWebView), m_page(new CVZWebPage(this))
{
    setObjectName(QStringLiteral("chattingHistoryWidget"));
    setFrameShape(QFrame::NoFrame);
    m_webView->setObjectName(QStringLiteral("chattingHistoryView"));
    m_webView->setPage(m_page);
    m_webView->setAcceptDrops(false);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_page, &CVZWebPage::openlink, this, &CVZChattingHistoryWidget::openNewLinks);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_webView);
}

void CVZChattingHistoryWidget::setHistoryUrl(const QString& url)
{
    m_url = url;
    if (m_webView == nullptr)
        return;
    const QUrl address = QUrl::fromEncoded(url.toUtf8());
    // The address comes from the service's settings: a page of the service,
    // never a local file or a script.
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qWarning().noquote() << "chat history: address not loaded:" << vzweb::loggableUrl(address);
        return;
    }
    m_page->openAddress(address);
}

void CVZChattingHistoryWidget::openNewLinks(const QUrl& url)
{
    openUrl(url);
}
