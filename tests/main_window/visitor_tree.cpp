// The visitor tree grouped by state, fed by the store.
#include "VZZJVisitorTreeList.h"

#include "one_line_check.h"
#include "store_fixture.h"
#include "vztest_hostile_visitors.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace visitor_tree_test {

using vztest::makeVisitor;
using Tree = CVZZJVisitorTreeList;

TVZVisitorRefer namedVisitor(int id, int state, const std::string& name)
{
    TVZVisitorRefer visitor = makeVisitor(id, state);
    visitor->setName(name);
    return visitor;
}

// The tree that tells whether it is idle (not opening or closing a group).
class TreeProbe : public CVZZJVisitorTreeList
{
public:
    using CVZZJVisitorTreeList::CVZZJVisitorTreeList;
    bool idle() const { return state() == NoState; }
};

class VisitorTreeTest : public vztest::StoreTest
{
protected:
    void SetUp() override
    {
        vztest::StoreTest::SetUp();
        tree = std::make_unique<TreeProbe>(nullptr, [this](TVZVisitorRefer visitor) {
            opened.push_back(visitor);
            return 0;
        });
        tester = std::make_unique<QAbstractItemModelTester>(
            tree->treeModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    void TearDown() override
    {
        tester.reset();
        tree.reset();
        vztest::StoreTest::TearDown();
    }

    // The names listed under a group, in row order.
    std::vector<std::string> namesIn(Tree::EVZGroup group) const
    {
        std::vector<std::string> names;
        const QStandardItem* item = tree->groupItem(group);
        for (int row = 0; row < item->rowCount(); ++row)
            names.push_back(item->child(row)->text().toStdString());
        return names;
    }
    QModelIndex visitorIndex(Tree::EVZGroup group, int row) const
    {
        return tree->groupItem(group)->child(row)->index();
    }

    std::unique_ptr<TreeProbe> tree;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::vector<TVZVisitorRefer> opened;
};

using Names = std::vector<std::string>;

TEST_F(VisitorTreeTest, ThreeGroupsStandExpandedInOrder)
{
    const QStandardItemModel* model = tree->treeModel();
    ASSERT_EQ(model->rowCount(), 3);
    const char* titles[] = {"对话中", "已邀请", "访客"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QModelIndex group = model->index(row, 0);
        EXPECT_EQ(group.data().toString(), QString::fromUtf8(titles[row]));
        EXPECT_EQ(group.data(Tree::RowKindRole).toInt(), Tree::GroupRow);
        EXPECT_EQ(group.data(Tree::GroupOrderRole).toInt(), row + 1);
        EXPECT_TRUE(tree->isExpanded(group));
    }
    EXPECT_TRUE(store->listeners(ListenerVisitors).count(static_cast<CVZVisitorDataInterface*>(tree.get())));
    EXPECT_TRUE(tree->hasMouseTracking());
    EXPECT_EQ(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(tree->expandsOnDoubleClick());
    EXPECT_TRUE(tree->uniformRowHeights());
    EXPECT_TRUE(tree->header()->isHidden());
    EXPECT_EQ(tree->indentation(), 0);
    EXPECT_FALSE(tree->rootIsDecorated());
    EXPECT_EQ(tree->frameShape(), QFrame::NoFrame);
}

TEST_F(VisitorTreeTest, VisitorsAreGroupedByStateAndMoveWithIt)
{
    struct Case
    {
        const char* what;
        int state;
        int group; // GroupCount: not listed
    };
    const Case cases[] = {
        {"in a chat", VisitorChatting, Tree::TalkingGroup},
        {"invited", VisitorInvited, Tree::InvitedGroup},
        {"browsing", VisitorBrowsing, Tree::BrowsingGroup},
        {"refused an invitation", VisitorRefused, Tree::BrowsingGroup},
        {"offline", VisitorOffline, Tree::GroupCount},
        {"an unknown state", 9, Tree::GroupCount},
    };
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int answer = tree->onAddVisitor(namedVisitor(id++, c.state, c.what));
        EXPECT_EQ(answer, c.group == Tree::GroupCount ? 1 : 0);
    }
    EXPECT_EQ(namesIn(Tree::TalkingGroup), Names({"in a chat"}));
    EXPECT_EQ(namesIn(Tree::InvitedGroup), Names({"invited"}));
    EXPECT_EQ(namesIn(Tree::BrowsingGroup), Names({"browsing", "refused an invitation"}));

    const QModelIndex row = visitorIndex(Tree::BrowsingGroup, 1);
    EXPECT_EQ(row.data(Tree::RowKindRole).toInt(), Tree::VisitorRow);
    EXPECT_EQ(row.data(Tree::GroupOrderRole).toInt(), 3);
    EXPECT_EQ(row.data(Tree::VisitorRole).value<TVZVisitorRefer>()->key(),
              CVZContact::SVZContactKey(CVZContact::KindVisitor, 4));
}

TEST_F(VisitorTreeTest, StoreChangesMoveVisitorsBetweenGroupsUntilTheyLeave)
{
    store->addVisitor(namedVisitor(1, VisitorBrowsing, "Ann"));
    store->addVisitor(namedVisitor(2, VisitorBrowsing, "Bob"));
    store->addVisitor(namedVisitor(3, VisitorChatting, "Cid"));
    EXPECT_EQ(namesIn(Tree::BrowsingGroup), Names({"Ann", "Bob"}));
    EXPECT_EQ(namesIn(Tree::TalkingGroup), Names({"Cid"}));

    store->updateVisitor(namedVisitor(1, VisitorInvited, "Ann"));
    EXPECT_EQ(namesIn(Tree::InvitedGroup), Names({"Ann"}));
    EXPECT_EQ(namesIn(Tree::BrowsingGroup), Names({"Bob"}));

    store->updateVisitor(namedVisitor(1, VisitorChatting, "Ann B."));
    EXPECT_EQ(namesIn(Tree::InvitedGroup), Names());
    EXPECT_EQ(namesIn(Tree::TalkingGroup), Names({"Cid", "Ann B."})) << "appended, renamed";

    store->updateVisitor(namedVisitor(2, VisitorOffline, "Bob"));
    EXPECT_EQ(namesIn(Tree::BrowsingGroup), Names()) << "an offline visitor leaves the tree";
    store->deleteVisitor(namedVisitor(3, VisitorChatting, "Cid"));
    EXPECT_EQ(namesIn(Tree::TalkingGroup), Names({"Ann B."}));

    EXPECT_EQ(tree->onDeleteVisitor(namedVisitor(42, VisitorBrowsing, "nobody")), 0);
    EXPECT_EQ(tree->onUpdateVisitor(namedVisitor(43, VisitorBrowsing, "new")), 0)
        << "an update of an unknown visitor lists it";
    EXPECT_EQ(namesIn(Tree::BrowsingGroup), Names({"new"}));
}

TEST_F(VisitorTreeTest, AVisitorIsListedOnceEvenWhenItArrivesTwice)
{
    EXPECT_EQ(store->addVisitor(namedVisitor(1, VisitorBrowsing, "Ann")), 0);
    EXPECT_EQ(store->addVisitor(namedVisitor(1, VisitorBrowsing, "Ann again")), -1);
    EXPECT_EQ(namesIn(Tree::BrowsingGroup), Names({"Ann"}));
    // The store keeps the first record; the tree must not list the key twice
    // in another group either.
    EXPECT_EQ(store->addVisitor(namedVisitor(1, VisitorChatting, "Ann chatting")), -1);
    EXPECT_EQ(namesIn(Tree::BrowsingGroup), Names({"Ann"}));
    EXPECT_EQ(namesIn(Tree::TalkingGroup), Names());
    EXPECT_EQ(tree->onAddVisitor(namedVisitor(1, VisitorInvited, "Ann")), 1);
}

TEST_F(VisitorTreeTest, LoadingListsTheStoreAndClearingEmptiesTheGroups)
{
    tree.reset();
    tester.reset();
    store->addVisitor(namedVisitor(5, VisitorBrowsing, "Eve"));
    store->addVisitor(namedVisitor(2, VisitorInvited, "Bob"));
    store->addVisitor(namedVisitor(7, VisitorChatting, "Gus"));
    store->addVisitor(namedVisitor(1, VisitorRefused, "Ann"));
    tree = std::make_unique<TreeProbe>();
    EXPECT_EQ(namesIn(Tree::BrowsingGroup), Names()) << "a new tree waits for the load";

    tree->loadVisitors();
    EXPECT_EQ(namesIn(Tree::BrowsingGroup), Names({"Ann", "Eve"})) << "the store's key order";
    EXPECT_EQ(namesIn(Tree::InvitedGroup), Names({"Bob"}));
    EXPECT_EQ(namesIn(Tree::TalkingGroup), Names({"Gus"}));
    tree->loadVisitors();
    EXPECT_EQ(namesIn(Tree::BrowsingGroup), Names({"Ann", "Eve"})) << "a second load adds nothing";

    tree->clearVisitors();
    for (int group = 0; group < Tree::GroupCount; ++group)
        EXPECT_EQ(tree->groupItem(Tree::EVZGroup(group))->rowCount(), 0);
    EXPECT_EQ(tree->treeModel()->rowCount(), 3) << "the groups stay";
    tree->loadVisitors();
    EXPECT_EQ(namesIn(Tree::InvitedGroup), Names({"Bob"})) << "cleared keys can come back";
}

class ShownTreeTest : public VisitorTreeTest
{
protected:
    // Waits for the end of an expand or collapse animation.
    bool waitUntilIdle()
    {
        QElapsedTimer waited;
        waited.start();
        while (!tree->idle() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return tree->idle();
    }
    void SetUp() override
    {
        VisitorTreeTest::SetUp();
        store->addVisitor(namedVisitor(1, VisitorChatting, "Ann"));
        store->addVisitor(namedVisitor(2, VisitorBrowsing, "Bob"));
        tree->resize(240, 300);
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    }
    QPoint centreOf(const QModelIndex& index) const { return tree->visualRect(index).center(); }
    // What a user's double click sends: press, release, double click, release.
    void doubleClick(const QModelIndex& index)
    {
        QWidget* viewport = tree->viewport();
        const QPoint at = centreOf(index);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
    }
    // The mouse passing over a row, as the view sees it with tracking on.
    void moveTo(const QModelIndex& index)
    {
        QMouseEvent move(QEvent::MouseMove, centreOf(index), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
    }
};

TEST_F(ShownTreeTest, DoubleClickOnAVisitorOpensItsChat)
{
    const QModelIndex bob = visitorIndex(Tree::BrowsingGroup, 0);
    doubleClick(bob);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->key(), CVZContact::SVZContactKey(CVZContact::KindVisitor, 2));
    EXPECT_EQ(opened[0]->name(), "Bob");
}

TEST_F(ShownTreeTest, DoubleClickOnAGroupOpensNothing)
{
    const QModelIndex group = tree->groupItem(Tree::TalkingGroup)->index();
    doubleClick(group);
    EXPECT_TRUE(opened.empty());
}

TEST_F(ShownTreeTest, ClickTogglesAGroup)
{
    const QModelIndex group = tree->groupItem(Tree::TalkingGroup)->index();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(group));
    EXPECT_FALSE(tree->isExpanded(group));
    // The view takes no clicks while a group opens or closes.
    ASSERT_TRUE(waitUntilIdle());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(group));
    EXPECT_TRUE(tree->isExpanded(group));
}

TEST_F(ShownTreeTest, ClickOnAVisitorStartsNoAnimation)
{
    const QModelIndex bob = visitorIndex(Tree::BrowsingGroup, 0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(bob));
    EXPECT_TRUE(tree->idle()) << "an animation would swallow a double click";
}

TEST_F(ShownTreeTest, TheRowUnderTheMouseIsRemembered)
{
    const QModelIndex bob = visitorIndex(Tree::BrowsingGroup, 0);
    const QModelIndex ann = visitorIndex(Tree::TalkingGroup, 0);
    moveTo(bob);
    EXPECT_EQ(tree->hoveredIndex(), bob);
    moveTo(ann);
    EXPECT_EQ(tree->hoveredIndex(), ann);
    store->deleteVisitor(namedVisitor(1, VisitorChatting, "Ann"));
    EXPECT_FALSE(tree->hoveredIndex().isValid()) << "a row that left is not remembered";
    moveTo(visitorIndex(Tree::BrowsingGroup, 0));
    EXPECT_EQ(tree->hoveredIndex(), visitorIndex(Tree::BrowsingGroup, 0));
}

TEST_F(VisitorTreeTest, WithoutAnOpenerADoubleClickDoesNothing)
{
    tree.reset();
    tester.reset();
    tree = std::make_unique<TreeProbe>();
    tree->onAddVisitor(namedVisitor(1, VisitorBrowsing, "Ann"));
    tree->doubleClickEvent(visitorIndex(Tree::BrowsingGroup, 0));
    EXPECT_TRUE(opened.empty());
}

TEST_F(VisitorTreeTest, HostileVisitorNamesAreOneLineOfText)
{
    const std::vector<TVZVisitorRefer> visitors = vztest::hostileVisitors();
    for (const TVZVisitorRefer& visitor : visitors)
        store->addVisitor(visitor);
    const QStandardItem* group = tree->groupItem(Tree::BrowsingGroup);
    ASSERT_EQ(group->rowCount(), static_cast<int>(visitors.size()));
    EXPECT_EQ(group->child(0)->text(), QStringLiteral("<b>x</b><script>alert(1)</script>"));
    for (int row = 0; row < group->rowCount(); ++row) {
        SCOPED_TRACE(vztest::hostileTexts()[static_cast<size_t>(row)].what);
        EXPECT_TRUE(vztest::isOneLineOfText(group->child(row)->text()));
        EXPECT_EQ(group->child(row)->data(Tree::VisitorRole).value<TVZVisitorRefer>()->name(),
                  vztest::hostileTexts()[static_cast<size_t>(row)].text)
            << "the record keeps the name as it came";
    }
}

} // namespace visitor_tree_test
