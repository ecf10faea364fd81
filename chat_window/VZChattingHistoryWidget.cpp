#include "VZChattingHistoryWidget.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWebView>

CVZChattingHistoryWidget::CVZChattingHistoryWidget(QWidget* parent) : QFrame(parent), m_webView(new QWebView)
{
    setObjectName(QStringLiteral("chattingHistoryWidget"));
    setFrameShape(QFrame::NoFrame);
    m_webView->setObjectName(QStringLiteral("chattingHistoryView"));
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);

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
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    m_webView->load(address);
}
