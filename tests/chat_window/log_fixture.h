#pragma once
// The chat log widget on its template, loaded and shown offscreen, with the
// page's script at hand, a recording shell, and a sentinel object in the
// page that any script run from outside text would call.

#include "VZChatLogBridge.h"
#include "VZChatingLogWidget.h"
#include "VZShell.h"
#include "log_sentinel.h"
#include "vztest_pump.h"
#include "vztest_qt_messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>
#include <gtest/gtest.h>

#include <memory>

namespace logtest {

// QtWebKit loads take long on a loaded machine.
constexpr int kLogLoadTimeoutMs = 60000;

using CLogWarnings = vztest::CQtMessageCatcher;

class LogWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        log = std::make_unique<CVZChatingLogWidget>();
        QObject::connect(frame(), &QWebFrame::javaScriptWindowObjectCleared, &sentinel, [this] {
            frame()->addToJavaScriptWindowObject(QStringLiteral("vzSentinel"), &sentinel);
        });
        log->resize(480, 360);
        log->show();
        ASSERT_TRUE(vztest::pumpUntil(
            [this] {
                return !log->templateHtml().isEmpty() && js("typeof InsertMsg") == QLatin1String("function");
            },
            kLogLoadTimeoutMs))
            << "the template did not load";
    }

    QWebFrame* frame() const { return log->view()->page()->mainFrame(); }
    // What the script asked of the bridge runs once it returned, as in the
    // client's loop.
    QString js(const QString& script) const
    {
        const QString result = frame()->evaluateJavaScript(script).toString();
        QCoreApplication::sendPostedEvents(log.get(), QEvent::MetaCall);
        return result;
    }
    QString js(const char* script) const { return js(QString::fromUtf8(script)); }
    int jsInt(const QString& script) const { return frame()->evaluateJavaScript(script).toInt(); }

    // Replaces the page and waits until the new one has loaded.
    bool setPageAndWait(const QString& html)
    {
        QSignalSpy finished(log->view(), &QWebView::loadFinished);
        log->setPageHtml(html);
        return vztest::pumpUntil([&] { return finished.count() > 0; }, kLogLoadTimeoutMs) &&
               js("typeof InsertMsg") == QLatin1String("function");
    }

    // Lets the page finish what it started (picture loads and their
    // events): the test's own picture, asked for last, reports its failure.
    bool settle()
    {
        const int before = sentinel.canaries;
        frame()->evaluateJavaScript(
            QStringLiteral("(function(){var i=new Image();i.onerror=function(){vzSentinel.canary()};"
                           "i.onload=i.onerror;i.src='qrc:/no-such-picture-'+Math.random()+'.png'})()"));
        return vztest::pumpUntil([&] { return sentinel.canaries > before; }, kLogLoadTimeoutMs);
    }

    CLogSentinel sentinel;
    CVZRecordingShell shell;
    CVZShellScope shellScope{shell};
    std::unique_ptr<CVZChatingLogWidget> log;
};

} // namespace logtest
