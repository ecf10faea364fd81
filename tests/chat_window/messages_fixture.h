#pragma once
// The chat panel of chat_fixture.h with its log page loaded, the entries of
// the log at hand (id, class, text and markup of each element the panel put
// into the content box), and a sentinel object in the page that script run
// from outside text would call.

#include "chat_fixture.h"
#include "log_sentinel.h"
#include "vztest_pump.h"

#include "VZChatingLogWidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <vector>

namespace messagestest {

// QtWebKit loads take long on a loaded machine.
constexpr int kMessagesLoadTimeoutMs = 60000;

struct SLogEntry
{
    QString id;
    QString className;
    QString text;
    QString markup;
};

class MessagesLogTest : public vztest::ChatPanelTest
{
protected:
    void SetUp() override
    {
        ChatPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(panel->chatLog(), nullptr);
        QObject::connect(frame(), &QWebFrame::javaScriptWindowObjectCleared, &sentinel, [this] {
            frame()->addToJavaScriptWindowObject(QStringLiteral("vzSentinel"), &sentinel);
        });
        frame()->addToJavaScriptWindowObject(QStringLiteral("vzSentinel"), &sentinel);
        ASSERT_TRUE(logReady()) << "the log page did not load";
    }

    // What the script asked of the log's bridge runs once it returned, as in
    // the client's loop.
    QString js(const QString& script) const
    {
        const QString result = frame()->evaluateJavaScript(script).toString();
        QCoreApplication::sendPostedEvents(panel->chatLog(), QEvent::MetaCall);
        return result;
    }

    // Two of the clerk's conversations at the service's time: `shown` opened
    // in the panel, `other` kept aside.
    void openTwoConversations(int shownId, const std::string& shownName, int otherId,
                              const std::string& otherName)
    {
        handler->serverNow = static_cast<int>(kChatFixtureUtcMs / 1000);
        shown = addVisitor(shownId, VisitorChatting, shownName);
        shown->setReceptionClerkId(kOwnClerkId);
        other = addVisitor(otherId, VisitorChatting, otherName);
        other->setReceptionClerkId(kOwnClerkId);
        openChatWith(shown);
        ASSERT_TRUE(logReady());
    }
    TVZVisitorRefer shown;
    TVZVisitorRefer other;

    std::vector<SLogEntry> entries() const
    {
        const QVariantList rows =
            frame()
                ->evaluateJavaScript(
                    QStringLiteral("Array.prototype.map.call(document.getElementById('contentbox').children,"
                                   "function(e){return [e.id, e.className, e.textContent, e.innerHTML];})"))
                .toList();
        std::vector<SLogEntry> out;
        for (const QVariant& row : rows) {
            const QVariantList cells = row.toList();
            if (cells.size() == 4)
                out.push_back(
                    {cells[0].toString(), cells[1].toString(), cells[2].toString(), cells[3].toString()});
        }
        return out;
    }

    SLogEntry lastEntry() const
    {
        const std::vector<SLogEntry> all = entries();
        return all.empty() ? SLogEntry() : all.back();
    }

    // Lets the page finish what it started (picture loads and their
    // events): the test's own picture, asked for last, reports its failure.
    bool settle()
    {
        const int before = sentinel.canaries;
        frame()->evaluateJavaScript(
            QStringLiteral("(function(){var i=new Image();i.onerror=function(){vzSentinel.canary()};"
                           "i.onload=i.onerror;i.src='qrc:/no-such-picture-'+Math.random()+'.png'})()"));
        return vztest::pumpUntil([&] { return sentinel.canaries > before; }, kMessagesLoadTimeoutMs);
    }

    logtest::CLogSentinel sentinel;
};

} // namespace messagestest
