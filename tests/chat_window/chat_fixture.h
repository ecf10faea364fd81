#pragma once
// The chat panel as the client has it: a main window with the recording
// handler of the main-window tests, whose work area builds the real chat
// panel through the panel factory. Visitors are listed with the handler (what
// the core's findVisitor answers) and in the UI store; the platform clock is
// a manual one, the shell records and modal boxes are answered by the test.

#include "../main_window/main_window_fakes.h"
#include "../main_window/store_fixture.h"

#include "VZChatingLogWidget.h"
#include "VZChattingContent.h"
#include "VZClerkTreeModel.h"
#include "VZMessageWindow.h"
#include "VZModalRunner.h"
#include "VZOnlineClerkMainWindow.h"
#include "VZPlatformContent.h"
#include "VZShell.h"
#include "VZWorkAreaPanelFactory.h"
#include "vztest_pump.h"

#include <QWebFrame>
#include <QWebPage>
#include <QWebView>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vztest {

// While it lives, work areas get the real chat panel and no frequent panel;
// the last panel made is kept (owned by its work area).
class ChatPanelScope : public IVZWorkAreaPanelFactory
{
public:
    ChatPanelScope() { setWorkAreaPanelFactory(this); }
    ~ChatPanelScope() override { setWorkAreaPanelFactory(nullptr); }
    ChatPanelScope(const ChatPanelScope&) = delete;
    ChatPanelScope& operator=(const ChatPanelScope&) = delete;

    IVZChatPanel* createChatPanel() override { return panel = CVZChattingContent::create(); }
    IVZFrequentPanel* createFrequentPanel() override { return nullptr; }

    CVZChattingContent* panel = nullptr;
};

class ChatPanelTest : public StoreTest
{
protected:
    // A second, the same every run: 2026-12-15 10:00:00 UTC.
    static constexpr std::int64_t kChatFixtureUtcMs = 1797328800000;
    static constexpr int kOwnClerkId = 501;

    void SetUp() override
    {
        StoreTest::SetUp();
        window = std::make_unique<CVZOnlineClerkMainWindow>();
        handler = new RecordingMainHandler(log);
        handler->clerkId = kOwnClerkId;
        handler->storedFont.size = SVZChatFont::kSize;
        handler->storedFont.height = SVZChatFont::kDefaultHeight;
        window->setHandler(handler); // owned by the window
        area = window->workArea();
        panel = panels.panel;
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->workArea(), area);
    }
    void TearDown() override
    {
        window.reset();
        // The conversation panel made the process-wide colleague model.
        CVZClerkTreeModel::releaseInstance();
        StoreTest::TearDown();
    }

    // A visitor the core knows (and the UI store lists), kept by the handler;
    // the returned record is the handler's own, so changes show in the next
    // look-up.
    TVZVisitorRefer addVisitor(int id, int state, const std::string& name = std::string(), int site = 1)
    {
        TVZVisitorRefer visitor = makeVisitor(id, state, site);
        visitor->setName(name.empty() ? "visitor" + std::to_string(id) : name);
        handler->visitors.push_back(visitor);
        store->addVisitor(visitor);
        return visitor;
    }
    static SVZContactKey visitorKey(int id) { return SVZContactKey(CVZContact::KindVisitor, id); }

    // Opens the visitor's chat the way the core does, with no waiting lines.
    void openChatWith(const TVZVisitorRefer& visitor)
    {
        ASSERT_EQ(panel->openChat(TVZContactRefer(visitor), {}), 0);
    }

    // The shown log's page, and whether its template and script are loaded
    // (QtWebKit loads slowly on a loaded machine).
    QWebFrame* frame() const { return panel->chatLog()->view()->page()->mainFrame(); }
    bool logReady()
    {
        return pumpUntil(
            [this] {
                return !panel->chatLog()->templateHtml().isEmpty() &&
                       frame()->evaluateJavaScript(QStringLiteral("typeof InsertMsg")).toString() ==
                           QLatin1String("function");
            },
            kLogPageTimeoutMs);
    }
    static constexpr int kLogPageTimeoutMs = 60000;

    vzplat::ManualTimerClock clock{kChatFixtureUtcMs};
    CVZRecordingShell shell;
    CVZShellScope shellScope{shell};
    CVZScriptedModalRunner boxes;
    CVZModalRunnerScope boxScope{boxes};
    ChatPanelScope panels;
    HandlerLog log;
    RecordingMainHandler* handler = nullptr; // owned by the window
    std::unique_ptr<CVZOnlineClerkMainWindow> window;
    CVZPlatformContent* area = nullptr;
    CVZChattingContent* panel = nullptr;
};

} // namespace vztest
