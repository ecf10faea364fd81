#pragma once
// The frequent-content tabs as the client has them: a main window with the
// recording handler of the main-window tests, whose work area builds the
// real chat panel and the real tabs through the panel factory. The handler
// also answers the visited pages of its visitors. Modal boxes are answered
// by the test, the shell records, the platform clock is a manual one.

#include "../main_window/main_window_fakes.h"
#include "../main_window/store_fixture.h"
#include "frequent_files_fixture.h"

#include "VZChattingContent.h"
#include "VZClerkTreeModel.h"
#include "VZFrequentContent.h"
#include "VZMessageWindow.h"
#include "VZModalRunner.h"
#include "VZOnlineClerkMainWindow.h"
#include "VZPlatformContent.h"
#include "VZShell.h"
#include "VZVisitorPageRecord.h"
#include "VZWorkAreaPanelFactory.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vztest {

// The recording handler with each web site's frequent files and each
// visitor's visited pages.
class SideTabsHandler : public vzfrequentfilestest::CFilesHandler
{
public:
    using vzfrequentfilestest::CFilesHandler::CFilesHandler;

    int visitorRecords(SVZContactKey visitor, std::vector<SVZVisitorPageRecord>& out) override
    {
        RecordingMainHandler::visitorRecords(visitor, out);
        const auto found = pages.find(visitor.id);
        if (found == pages.end())
            return -1;
        out = found->second;
        return 0;
    }
    void addPage(int visitorId, int32_t time, const std::string& title, const std::string& url)
    {
        SVZVisitorPageRecord page;
        page.insertTime = time;
        page.webName = title;
        page.webUrl = url;
        pages[visitorId].push_back(page);
    }

    std::map<int, std::vector<SVZVisitorPageRecord>> pages;
};

// While it lives, work areas get the real chat panel and the real tabs; the
// last ones made are kept (owned by their work area).
class SideTabsScope : public IVZWorkAreaPanelFactory
{
public:
    SideTabsScope() { setWorkAreaPanelFactory(this); }
    ~SideTabsScope() override { setWorkAreaPanelFactory(nullptr); }
    SideTabsScope(const SideTabsScope&) = delete;
    SideTabsScope& operator=(const SideTabsScope&) = delete;

    IVZChatPanel* createChatPanel() override { return chat = CVZChattingContent::create(); }
    IVZFrequentPanel* createFrequentPanel() override { return tabs = CVZFrequentContent::create(nullptr); }

    CVZChattingContent* chat = nullptr;
    CVZFrequentContent* tabs = nullptr;
};

class SideTabsTest : public StoreTest
{
protected:
    // A second, the same every run: 2026-12-15 10:00:00 UTC.
    static constexpr std::int64_t kSideTabsUtcMs = 1797328800000;

    void SetUp() override
    {
        StoreTest::SetUp();
        window = std::make_unique<CVZOnlineClerkMainWindow>();
        handler = new SideTabsHandler(log);
        // Nothing leaves the machine when a test opens the history page.
        handler->historyPage = "http://127.0.0.1:1/chatlog?visitor=";
        window->setHandler(handler); // owned by the window
        area = window->workArea();
        chat = panels.chat;
        tabs = panels.tabs;
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(area->frequentPanel(), tabs);
        ASSERT_EQ(tabs->handler(), handler);
    }
    void TearDown() override
    {
        window.reset();
        // The conversation panel made the process-wide colleague model.
        CVZClerkTreeModel::releaseInstance();
        StoreTest::TearDown();
    }

    // A visitor in conversation with this clerk, whom the core knows (and the
    // UI store lists), kept by the handler.
    TVZVisitorRefer addVisitor(int id, int site, const std::string& name = std::string())
    {
        TVZVisitorRefer visitor = makeVisitor(id, VisitorChatting, site);
        visitor->setName(name.empty() ? "visitor" + std::to_string(id) : name);
        visitor->setReceptionClerkId(handler->clerkId);
        handler->visitors.push_back(visitor);
        store->addVisitor(visitor);
        return visitor;
    }
    static TVZContactRefer clerkContact(int id)
    {
        TVZContactRefer clerk;
        clerk->setKey(CVZContact::KindClerk, id);
        return clerk;
    }

    vzplat::ManualTimerClock clock{kSideTabsUtcMs};
    CVZRecordingShell shell;
    CVZShellScope shellScope{shell};
    CVZScriptedModalRunner boxes;
    CVZModalRunnerScope boxScope{boxes};
    SideTabsScope panels;
    HandlerLog log;
    SideTabsHandler* handler = nullptr; // owned by the window
    std::unique_ptr<CVZOnlineClerkMainWindow> window;
    CVZPlatformContent* area = nullptr;
    CVZChattingContent* chat = nullptr;
    CVZFrequentContent* tabs = nullptr;
};

} // namespace vztest
