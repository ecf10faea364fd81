#pragma once
// Helpers of the embedded-page tests: the Python test server (plain or TLS
// with its own test CA) as a child process, a recording shell, a catcher of
// the log, and waits for a page to finish loading.

#include "VZHttpRequest.h"
#include "VZManagementContent.h"
#include "VZShell.h"
#include "VZWebPage.h"
#include "vztest_child.h"
#include "vztest_pump.h"
#include "vztest_qt_messages.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pagestest {

// Loads through QtWebKit take long on a loaded machine.
constexpr int kLoadTimeoutMs = 60000;

class PageServer
{
public:
    // tlsDir empty: plain HTTP.
    bool start(const QString& tlsDir = QString(), const char* san = "IP:127.0.0.1,DNS:localhost")
    {
        std::vector<std::string> argv{vztest::python3(), KWZKF_SOURCE_DIR "/tests/service/httpd.py"};
        if (!tlsDir.isEmpty()) {
            argv.push_back("--tls");
            argv.push_back(tlsDir.toStdString());
            argv.push_back("--tls-san");
            argv.push_back(san);
            m_scheme = QStringLiteral("https");
        }
        if (!m_child.start(argv))
            return false;
        m_port = std::atoi(m_child.startLine("httpd.py").c_str());
        return m_port > 0;
    }
    int port() const { return m_port; }
    // The address of an HTML page with the given body, on host.
    QUrl page(const QString& html, const QString& host = QStringLiteral("127.0.0.1")) const
    {
        QUrl url;
        url.setScheme(m_scheme);
        url.setHost(host);
        url.setPort(m_port);
        url.setPath(QStringLiteral("/html"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("b64"),
                           QString::fromLatin1(html.toUtf8().toBase64(QByteArray::Base64UrlEncoding)));
        url.setQuery(query);
        return url;
    }
    QString origin(const QString& host = QStringLiteral("127.0.0.1")) const
    {
        return QStringLiteral("%1://%2:%3").arg(m_scheme, host).arg(m_port);
    }

private:
    vztest::ChildProcess m_child;
    int m_port = 0;
    QString m_scheme = QStringLiteral("http");
};

// Waits for the next loadFinished of page after start() ran; its ok flag.
template <typename Start> bool loadAndWait(QWebPage& page, Start start, bool* ok = nullptr)
{
    QSignalSpy finished(&page, &QWebPage::loadFinished);
    start();
    if (!vztest::pumpUntil([&] { return finished.count() > 0; }, kLoadTimeoutMs))
        return false;
    if (ok)
        *ok = finished.first().first().toBool();
    return true;
}

// The management tab's content, shown at 800x600 with home loaded; null
// when home did not load.
inline std::unique_ptr<CVZManagementContent> showManagementContent(const QUrl& home)
{
    auto content = std::make_unique<CVZManagementContent>();
    content->resize(800, 600);
    content->show();
    bool ok = false;
    if (!loadAndWait(
            *content->page(), [&] { content->setHomeUrl(QString::fromLatin1(home.toEncoded())); }, &ok) ||
        !ok)
        return nullptr;
    return content;
}

inline QString evaluate(QWebFrame* frame, const QString& script)
{
    return frame->evaluateJavaScript(script).toString();
}

// A click of the user on the first element that matches selector: a mouse
// press and release at its centre, through the view.
inline void clickElement(QWebView* view, const QString& selector)
{
    const QWebElement element = view->page()->mainFrame()->findFirstElement(selector);
    ASSERT_FALSE(element.isNull()) << selector.toStdString();
    const QPoint centre = element.geometry().center() - view->page()->mainFrame()->scrollPosition();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre);
}

using LogCatcher = vztest::CQtMessageCatcher;

} // namespace pagestest
