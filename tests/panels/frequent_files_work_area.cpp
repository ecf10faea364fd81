// The frequent files panel placed in the work area reads the folders and
// files of the main window's handler, as the side tabs hold it there.

#include "../main_window/store_fixture.h"
#include "frequent_files_fixture.h"

#include "VZClerkTreeModel.h"
#include "VZOnlineClerkMainWindow.h"
#include "VZPlatformContent.h"

namespace vzfrequentfilestest {
namespace {

// The side tabs' place in the work area, holding nothing of its own.
class CTabsPlace : public QWidget, public IVZFrequentPanel
{
public:
    QWidget* widget() override { return this; }
    int accessTrackVisitorId() override { return -1; }
    void addAccessTrackPage(int32_t, const QString&, const QString&) override {}
    void loadAccessTrackVisitor(TVZVisitorRefer) override {}
    void setChatContact(TVZContactRefer) override {}
    void clearTabs() override {}
    int onFrequentSentencesLoaded(int32_t) override { return 0; }
    int onPublicSentenceError(int32_t, int32_t) override { return 0; }
    void onFrequentSentenceError(int32_t, int32_t, const QString&) override {}
    void onFrequentSentenceAdded(int32_t, int32_t, const QString&, const QString&) override {}
    void onFrequentSentenceModified(int32_t, int32_t, const QString&, const QString&) override {}
    void onFrequentSentenceDeleted(int32_t, int32_t) override {}
    void onFrequentSentenceGroupAdded(int32_t, const QString&) override {}
    void onFrequentSentenceGroupModified(int32_t, const QString&) override {}
    void onFrequentSentenceGroupDeleted(int32_t) override {}
    void askSynchronizeSentences() override {}
    void reloadFrequentSentences() override {}
};

// While it lives, work areas are built with the tabs' place and no chat.
class CTabsPlaceScope : public IVZWorkAreaPanelFactory
{
public:
    CTabsPlaceScope() { setWorkAreaPanelFactory(this); }
    ~CTabsPlaceScope() override { setWorkAreaPanelFactory(nullptr); }
    CTabsPlaceScope(const CTabsPlaceScope&) = delete;
    CTabsPlaceScope& operator=(const CTabsPlaceScope&) = delete;

    IVZChatPanel* createChatPanel() override { return nullptr; }
    IVZFrequentPanel* createFrequentPanel() override { return place = new CTabsPlace; }

    CTabsPlace* place = nullptr; // owned by the work area
};

class FrequentFilesInTheWorkArea : public vztest::StoreTest
{
protected:
    void SetUp() override
    {
        vztest::StoreTest::SetUp();
        window = std::make_unique<CVZOnlineClerkMainWindow>();
        handler = new CFilesHandler(log);
        window->setHandler(handler); // owned by the window
    }
    void TearDown() override
    {
        window.reset();
        // The conversation panel made the process-wide colleague model.
        CVZClerkTreeModel::releaseInstance();
        vztest::StoreTest::TearDown();
    }

    CTabsPlaceScope panels;
    vztest::HandlerLog log;
    std::unique_ptr<CVZOnlineClerkMainWindow> window;
    CFilesHandler* handler = nullptr; // owned by the window
};

TEST_F(FrequentFilesInTheWorkArea, ALoadReadsTheMainWindowsHandler)
{
    handler->addFolder(folder(7, 10, "docs"));
    handler->addFile(file(7, 10, 101, "a.doc"));
    ASSERT_NE(panels.place, nullptr);
    CVZFrequentFileWidget* widget = createFrequentFileWidget(panels.place); // a child of the tabs

    EXPECT_EQ(widget->view()->mainHandler(), handler);
    EXPECT_EQ(widget->loadFrequentFiles(7), 0);
    EXPECT_EQ(widget->view()->fileModel()->rowCount(), 1);
    EXPECT_EQ(handler->fileReads, 1);

    // Outside a work area, and without a source, there is nothing to read.
    widget->setParent(nullptr);
    EXPECT_EQ(widget->view()->mainHandler(), nullptr);
    EXPECT_EQ(widget->loadFrequentFiles(7), 0);
    EXPECT_EQ(widget->view()->fileModel()->rowCount(), 0);
    delete widget;
}

} // namespace
} // namespace vzfrequentfilestest
