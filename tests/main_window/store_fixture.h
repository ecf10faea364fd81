#pragma once
// Helpers of the main-window tests: records made in one line, views of the
// store that write down what they are told, and a fixture that gives each
// test an empty store and checks that no view is left registered after it.

#include "VZClerkDataInterface.h"
#include "VZClerkTreeModel.h"
#include "VZDataModule.h"
#include "VZVisitorDataInterface.h"
#include "VZVisitorKinds.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vztest {

// What a tool tip label shows for the text it is given.
inline QString shownToolTip(const QString& tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

inline TVZVisitorRefer makeVisitor(int id, int state = VisitorBrowsing, int websiteId = 1)
{
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, id);
    visitor->setState(state);
    visitor->setWebsiteId(websiteId);
    return visitor;
}

inline TVZClerkRefer makeClerk(int userId, int clerkId, const std::string& nickName, int status = 1)
{
    TVZClerkRefer clerk;
    clerk->setKey(CVZContact::KindClerk, userId);
    clerk->setClerkId(clerkId);
    clerk->setNickName(nickName);
    clerk->setStatus(status);
    return clerk;
}

inline TVZClerkGroupRefer makeGroup(int id, int websiteId, const std::string& name = std::string())
{
    TVZClerkGroupRefer group;
    group->setId(id);
    group->setWebsiteId(websiteId);
    group->setName(name);
    return group;
}

inline TVZWebsiteRefer makeWebsite(int id, const std::string& name)
{
    TVZWebsiteRefer site;
    site->setId(id);
    site->setName(name);
    return site;
}

// One call a view received: the operation, the handle's object and key, and
// what the store held for that key during the call.
struct ToldCall
{
    std::string op;
    const void* object;
    CVZContact::SVZContactKey key;
    int oldStatus;
    bool storedDuringCall;
};

class RecordingVisitorView : public CVZVisitorDataInterface
{
public:
    RecordingVisitorView() { CVZDataModule::instance()->addListener(ListenerVisitors, this); }
    ~RecordingVisitorView() override { CVZDataModule::instance()->removeListener(this); }

    int onAddVisitor(TVZVisitorRefer v) override { return record("add", v); }
    int onDeleteVisitor(TVZVisitorRefer v) override { return record("delete", v); }
    int onUpdateVisitor(TVZVisitorRefer v) override { return record("update", v); }

    std::vector<ToldCall> calls;
    std::function<void()> duringCall;

private:
    int record(const char* op, const TVZVisitorRefer& v)
    {
        const bool stored = CVZDataModule::instance()->visitorByKey(v->key()).get() == v.get();
        calls.push_back({op, v.get(), v->key(), 0, stored});
        if (duringCall)
            duringCall();
        return 0;
    }
};

class RecordingClerkView : public CVZClerkDataInterface
{
public:
    RecordingClerkView() { CVZDataModule::instance()->addListener(ListenerClerks, this); }
    ~RecordingClerkView() override { CVZDataModule::instance()->removeListener(this); }

    int onAddClerk(TVZClerkRefer c) override { return record("add", c, 0); }
    int onDeleteClerk(TVZClerkRefer c) override { return record("delete", c, 0); }
    int onUpdateClerk(TVZClerkRefer c) override { return record("update", c, 0); }
    int onClerkStatusChange(TVZClerkRefer c, int oldStatus) override
    {
        return record("status", c, oldStatus);
    }

    std::vector<ToldCall> calls;

private:
    int record(const char* op, const TVZClerkRefer& c, int oldStatus)
    {
        const bool stored = CVZDataModule::instance()->clerkByKey(c->key()).get() == c.get();
        calls.push_back({op, c.get(), c->key(), oldStatus, stored});
        return 0;
    }
};

// The views registered with the store for a kind, less the colleague tree's
// model: it is process-wide and stays registered once a panel made it.
inline std::vector<vzuibase::CVZObject*> registeredViews(CVZDataModule* store, int kind)
{
    std::vector<vzuibase::CVZObject*> views;
    for (vzuibase::CVZObject* view : store->listeners(kind)) {
        if (dynamic_cast<CVZClerkTreeModel*>(view) == nullptr)
            views.push_back(view);
    }
    return views;
}

// Every test starts and ends with an empty store and leaves no view of its
// own registered. Views that live as long as the process (the transfer
// dialog's clerk list) may be there before and after.
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = CVZDataModule::instance();
        store->clear();
        ASSERT_TRUE(registeredViews(store, ListenerVisitors).empty());
        lasting = registeredViews(store, ListenerClerks);
    }
    void TearDown() override
    {
        store->clear();
        EXPECT_TRUE(registeredViews(store, ListenerVisitors).empty()) << "a view was left registered";
        EXPECT_EQ(registeredViews(store, ListenerClerks), lasting) << "a view was left registered";
    }

    CVZDataModule* store = nullptr;
    std::vector<vzuibase::CVZObject*> lasting;
};

} // namespace vztest
