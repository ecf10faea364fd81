// The colleague tree fed by the store: clerk rows in the order reported,
// their visitors in a chat under them with counts that stay right as
// visitors enter, move, leave and clerks change; the painting of both kinds
// of row; clicks and double clicks; hostile colleague and visitor texts.
#include "VZClerkTreeModel.h"
#include "VZClerkView.h"
#include "VZClerkViewDelegate.h"
#include "VZDataModule.h"
#include "VZFriendContent.h"
#include "VZVisitorKinds.h"

#include "one_line_check.h"
#include "paint_recorder.h"
#include "store_fixture.h"
#include "text_recorder.h"
#include "vztest_hostile_visitors.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace colleagues_tree_test {

using Key = CVZContact::SVZContactKey;
using Model = CVZClerkTreeModel;
using vztest::makeClerk;

constexpr int kClerkA = 11; // clerk ids
constexpr int kClerkB = 12;

TVZVisitorRefer visitorWith(int id, int state, int receptionClerk, const std::string& name = "visitor")
{
    TVZVisitorRefer visitor = vztest::makeVisitor(id, state);
    visitor->setReceptionClerkId(receptionClerk);
    visitor->setName(name + " " + std::to_string(id));
    visitor->setInTime(1700000000 + id);
    visitor->setIdentity(IdentityReturning);
    return visitor;
}

class ColleagueTree : public vztest::StoreTest
{
protected:
    void SetUp() override
    {
        vztest::StoreTest::SetUp();
        model = std::make_unique<Model>();
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    void TearDown() override
    {
        tester.reset();
        model.reset();
        vztest::StoreTest::TearDown();
    }

    QStandardItem* clerkRow(int userId) const { return model->clerkItem(Key(CVZContact::KindClerk, userId)); }
    int count(int userId) const { return clerkRow(userId)->data(Model::CountRole).toInt(); }
    // The visitor ids under a clerk, in row order.
    std::vector<int> visitorsOf(int userId) const
    {
        std::vector<int> ids;
        QStandardItem* clerk = clerkRow(userId);
        for (int row = 0; row < clerk->rowCount(); ++row) {
            const QString name = clerk->child(row)->data(Model::NameRole).toString();
            ids.push_back(name.section(' ', -1).toInt());
        }
        return ids;
    }
    // Updates the store's visitor with a new handle, as the core does.
    void change(int id, int state, int receptionClerk)
    {
        store->updateVisitor(visitorWith(id, state, receptionClerk));
    }

    std::unique_ptr<Model> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(ColleagueTree, ClerksStandInTheOrderReportedAndAClerkAddedTwiceGetsOneRow)
{
    store->addClerk(makeClerk(3, 30, "Zoe", CVZClerkInfo::StateOnline));
    store->addClerk(makeClerk(1, 10, "Adam", CVZClerkInfo::StateBusy));
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->item(0)->data(Model::NameRole).toString(), QStringLiteral("Zoe"));
    EXPECT_EQ(model->item(1)->data(Model::NameRole).toString(), QStringLiteral("Adam"));
    QStandardItem* adam = clerkRow(1);
    EXPECT_EQ(adam->data(Model::RowKindRole).toInt(), Model::ClerkRow);
    EXPECT_EQ(adam->data(Model::StatusRole).toInt(), CVZClerkInfo::StateBusy);
    EXPECT_EQ(adam->data(Model::CountRole).toInt(), 0);
    EXPECT_EQ(adam->data(Model::ClerkIdRole).toInt(), 10) << "the clerk id, not the user id";
    EXPECT_EQ(adam->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);

    EXPECT_EQ(model->onAddClerk(makeClerk(1, 10, "Adam Smith", CVZClerkInfo::StateAway)), 0);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(adam->data(Model::NameRole).toString(), QStringLiteral("Adam Smith"));
    EXPECT_EQ(adam->data(Model::StatusRole).toInt(), CVZClerkInfo::StateAway);

    EXPECT_EQ(model->onUpdateClerk(makeClerk(9, 90, "nobody")), 1);
    EXPECT_EQ(model->rowCount(), 2);
}

TEST_F(ColleagueTree, AStatusChangeShowsTheNewStatusAndTheSameStatusChangesNothing)
{
    TVZClerkRefer clerk = makeClerk(1, 10, "Adam", CVZClerkInfo::StateOnline);
    store->addClerk(clerk);
    clerk->setStatus(CVZClerkInfo::StateOffline);
    store->updateClerkStatus(clerk, CVZClerkInfo::StateOnline);
    EXPECT_EQ(clerkRow(1)->data(Model::StatusRole).toInt(), CVZClerkInfo::StateOffline);

    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    EXPECT_EQ(model->onClerkStatusChange(clerk, CVZClerkInfo::StateOffline), 1);
    EXPECT_EQ(changed.count(), 0);
}

// One working day in steps: after each, the number each clerk row shows is
// the number of visitor rows under it, and those are the visitors in a chat
// with that clerk.
TEST_F(ColleagueTree, CountsFollowVisitorsAndClerksThroughTheStore)
{
    struct Step
    {
        const char* what;
        std::function<void()> act;
        std::vector<int> underA;
        std::vector<int> underB;
    };
    TVZClerkRefer clerkA = makeClerk(1, kClerkA, "A");
    const std::vector<Step> steps = {
        {"clerks come",
         [&] {
             store->addClerk(clerkA);
             store->addClerk(makeClerk(2, kClerkB, "B"));
         },
         {},
         {}},
        {"a browsing visitor is not shown",
         [&] { store->addVisitor(visitorWith(100, VisitorBrowsing, 0)); },
         {},
         {}},
        {"it enters a chat with A", [&] { change(100, VisitorChatting, kClerkA); }, {100}, {}},
        // The tree follows what it is told, also of a visitor the store
        // does not keep.
        {"a second one chats with A", [&] { change(101, VisitorChatting, kClerkA); }, {100, 101}, {}},
        {"stored, then in a chat with A again",
         [&] {
             store->addVisitor(visitorWith(101, VisitorBrowsing, 0));
             change(101, VisitorChatting, kClerkA);
         },
         {100, 101},
         {}},
        {"a visitor arrives chatting with B",
         [&] { store->addVisitor(visitorWith(102, VisitorChatting, kClerkB)); },
         {100, 101},
         {102}},
        {"an update changes nothing else", [&] { change(100, VisitorChatting, kClerkA); }, {100, 101}, {102}},
        {"the first is transferred to B", [&] { change(100, VisitorChatting, kClerkB); }, {101}, {102, 100}},
        {"a chat with an unknown clerk hides the visitor",
         [&] { change(102, VisitorChatting, 99); },
         {101},
         {100}},
        {"the chat ends, the visitor browses on", [&] { change(101, VisitorBrowsing, kClerkA); }, {}, {100}},
        {"A goes offline: rows and counts stay",
         [&] {
             clerkA->setStatus(CVZClerkInfo::StateOffline);
             store->updateClerkStatus(clerkA, CVZClerkInfo::StateOnline);
         },
         {},
         {100}},
        {"the visitor in a chat leaves the site",
         [&] { store->deleteVisitor(store->visitorByKey(Key(1, 100))); },
         {},
         {}},
        {"a visitor goes offline in a chat",
         [&] {
             store->addVisitor(visitorWith(103, VisitorChatting, kClerkB));
             change(103, VisitorOffline, kClerkB);
         },
         {},
         {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_NE(clerkRow(1), nullptr);
        ASSERT_NE(clerkRow(2), nullptr);
        EXPECT_EQ(visitorsOf(1), step.underA);
        EXPECT_EQ(visitorsOf(2), step.underB);
        EXPECT_EQ(count(1), static_cast<int>(step.underA.size()));
        EXPECT_EQ(count(2), static_cast<int>(step.underB.size()));
    }
    EXPECT_EQ(clerkRow(1)->data(Model::StatusRole).toInt(), CVZClerkInfo::StateOffline);
}

TEST_F(ColleagueTree, AVisitorRowCarriesItsIdentityNameAndEntryTime)
{
    store->addClerk(makeClerk(1, kClerkA, "A"));
    TVZVisitorRefer visitor = visitorWith(100, VisitorChatting, kClerkA, "Bob");
    visitor->setIdentity(IdentityVip);
    store->addVisitor(visitor);
    QStandardItem* row = model->visitorItem(Key(CVZContact::KindVisitor, 100));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->parent(), clerkRow(1));
    EXPECT_EQ(row->data(Model::RowKindRole).toInt(), Model::VisitorRow);
    EXPECT_EQ(row->data(Model::StatusRole).toInt(), IdentityVip);
    EXPECT_EQ(row->data(Model::NameRole).toString(), QStringLiteral("Bob 100"));
    EXPECT_EQ(row->data(Model::EntryTimeRole).toInt(), 1700000100);
    EXPECT_FALSE(row->data(Model::ClerkIdRole).isValid());
    EXPECT_EQ(row->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);

    // A visitor reported while browsing is not counted for the clerk its
    // record names, not even when it arrives from outside the store.
    EXPECT_EQ(model->onAddVisitor(visitorWith(101, VisitorBrowsing, kClerkA)), 1);
    store->addVisitor(visitorWith(102, VisitorBrowsing, kClerkA));
    EXPECT_EQ(count(1), 1);
    EXPECT_EQ(model->visitorItem(Key(CVZContact::KindVisitor, 101)), nullptr);
    store->updateVisitor(visitorWith(102, VisitorChatting, kClerkA));
    EXPECT_EQ(count(1), 2);
    EXPECT_EQ(model->onDeleteVisitor(visitorWith(555, VisitorChatting, kClerkA)), 1);
}

TEST_F(ColleagueTree, AClerkDeletedFromTheStoreKeepsItsRowAndVisitors)
{
    TVZClerkRefer clerk = makeClerk(1, kClerkA, "A");
    store->addClerk(clerk);
    store->addVisitor(visitorWith(100, VisitorChatting, kClerkA));
    store->deleteClerk(clerk);
    ASSERT_NE(clerkRow(1), nullptr);
    EXPECT_EQ(count(1), 1);
    EXPECT_EQ(model->onDeleteClerk(clerk), 1);
}

TEST_F(ColleagueTree, TheCountTextReadsAsTheClerkRowShowsIt)
{
    EXPECT_EQ(CVZClerkViewDelegate::countText(3), QStringLiteral("(对话访客:3个)"));
    EXPECT_EQ(CVZClerkViewDelegate::countText(0), QStringLiteral("(对话访客:0个)"));
}

// The tree as the panel shows it.
class ShownColleagueTree : public vztest::StoreTest
{
protected:
    void SetUp() override
    {
        vztest::StoreTest::SetUp();
        model = std::make_unique<Model>();
        view = std::make_unique<CVZClerkView>();
        view->setModel(model.get());
        view->resize(250, 300);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        store->addClerk(makeClerk(1, kClerkA, "A"));
        store->addClerk(makeClerk(2, kClerkB, "B"));
        store->addVisitor(visitorWith(100, VisitorChatting, kClerkA));
        QApplication::processEvents();
    }
    void TearDown() override
    {
        view.reset();
        model.reset();
        vztest::StoreTest::TearDown();
    }
    QModelIndex clerkIndex(int row) const { return model->index(row, 0); }
    QPoint centreOf(const QModelIndex& index) const { return view->visualRect(index).center(); }
    // Paints one row as the view would and returns what was drawn.
    void paintRow(vztest::CTextRecorder& recorder, const QModelIndex& index, const QRect& rect) const
    {
        QPainter painter(&recorder);
        QStyleOptionViewItem option;
        option.rect = rect;
        option.font = view->font();
        view->clerkDelegate()->paint(&painter, option, index);
    }

    std::unique_ptr<Model> model;
    std::unique_ptr<CVZClerkView> view;
};

// The store's changes repaint the rows they change, once a turn: a clerk's
// status and count its own row, a visitor under a closed clerk nothing, an
// open clerk's visitor its own row. (A visitor who leaves a clerk has the
// tree laid out again, once a turn: Qt's tree view does that for any removed
// row.)
TEST_F(ShownColleagueTree, ChangesRepaintOnlyTheirRowsOnceATurn)
{
    store->addVisitor(visitorWith(101, VisitorChatting, kClerkA));
    store->addVisitor(visitorWith(102, VisitorChatting, kClerkB));
    vztest::CPaintRecorder recorder({view->viewport()});
    const QRect rowA = view->visualRect(clerkIndex(0));
    const QRect rowB = view->visualRect(clerkIndex(1));

    TVZClerkRefer clerkB = store->clerkByKey(Key(CVZContact::KindClerk, 2));
    const int oldStatus = clerkB->status();
    clerkB->setStatus(CVZClerkInfo::StateBusy);
    store->updateClerkStatus(clerkB, oldStatus);
    store->updateVisitor(visitorWith(100, VisitorChatting, kClerkA, "renamed")); // under a closed row
    std::vector<vztest::CPaintRecorder::SPaint> paints = recorder.take();
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0].region, QRegion(rowB));

    // Visitors join both closed clerks: the two counts, once.
    store->addVisitor(visitorWith(103, VisitorChatting, kClerkB));
    store->addVisitor(visitorWith(104, VisitorChatting, kClerkA));
    store->addVisitor(visitorWith(105, VisitorChatting, kClerkB));
    paints = recorder.take();
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0].region, QRegion(rowA) + QRegion(rowB));

    view->expand(clerkIndex(0));
    recorder.take();
    const QModelIndex visitorRow = model->index(0, 0, clerkIndex(0));
    ASSERT_EQ(visitorRow.data(Model::NameRole).toString(), "renamed 100");
    store->updateVisitor(visitorWith(100, VisitorChatting, kClerkA, "renamed again"));
    paints = recorder.take();
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0].region, QRegion(view->visualRect(visitorRow)));
}

TEST_F(ShownColleagueTree, RowsAre26PixelsHighAndNoneIsOpenAtStart)
{
    EXPECT_EQ(view->visualRect(clerkIndex(0)).height(), 26);
    EXPECT_FALSE(view->isExpanded(clerkIndex(0)));
    EXPECT_FALSE(view->isExpanded(clerkIndex(1)));
    EXPECT_FALSE(view->expandsOnDoubleClick());
    EXPECT_TRUE(view->hasMouseTracking());
}

TEST_F(ShownColleagueTree, ASingleClickTogglesTheRowAfterTheDelay)
{
    QSignalSpy fired(&view->clickTimer(), &QTimer::timeout);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(clerkIndex(0)));
    EXPECT_FALSE(view->isExpanded(clerkIndex(0))) << "not before the delay";
    ASSERT_TRUE(fired.wait(60000));
    EXPECT_TRUE(view->isExpanded(clerkIndex(0)));

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(clerkIndex(0)));
    ASSERT_TRUE(fired.wait(60000));
    EXPECT_FALSE(view->isExpanded(clerkIndex(0)));
}

// A click beside the rows opens or closes nothing, not even the row clicked
// before it.
TEST_F(ShownColleagueTree, AClickBesideTheRowsTogglesNothing)
{
    QSignalSpy fired(&view->clickTimer(), &QTimer::timeout);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(clerkIndex(0)));
    ASSERT_TRUE(fired.wait(60000));
    ASSERT_TRUE(view->isExpanded(clerkIndex(0)));
    const QPoint beside(10, view->viewport()->height() - 5);
    ASSERT_FALSE(view->indexAt(beside).isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, beside);
    ASSERT_TRUE(fired.wait(60000));
    EXPECT_TRUE(view->isExpanded(clerkIndex(0)));
}

TEST_F(ShownColleagueTree, ADoubleClickIsReportedOnceAndTogglesNothing)
{
    std::vector<QModelIndex> reported;
    QObject::connect(view.get(), &CVZClerkView::signaldoubleClick,
                     [&reported](const QModelIndex& index) { reported.push_back(index); });
    const QPoint at = centreOf(clerkIndex(1));
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &twice);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(view->clickTimer().isActive()) << "the single click's toggle is called off";
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], clerkIndex(1));
    EXPECT_FALSE(view->isExpanded(clerkIndex(1)));
}

TEST_F(ShownColleagueTree, AClerkRowShowsNickNameAndCountAVisitorRowNameAndEntryTime)
{
    const QRect rect(0, 0, 250, 26);
    vztest::CTextRecorder clerk(rect.size());
    paintRow(clerk, clerkIndex(0), rect);
    EXPECT_EQ(clerk.textIn(CVZClerkViewDelegate::clerkNameBox(rect)), QStringLiteral("A"));
    EXPECT_EQ(clerk.textIn(CVZClerkViewDelegate::clerkCountBox(rect)), QStringLiteral("(对话访客:1个)"));

    vztest::CTextRecorder visitor(rect.size());
    paintRow(visitor, model->index(0, 0, clerkIndex(0)), rect);
    EXPECT_EQ(visitor.textIn(CVZClerkViewDelegate::visitorNameBox(rect)), QStringLiteral("visitor 100"));
    EXPECT_EQ(visitor.textIn(CVZClerkViewDelegate::visitorTimeBox(rect)),
              QDateTime::fromSecsSinceEpoch(1700000100).toString(QStringLiteral("hh:mm:ss")));
}

// Hostile texts as colleague nick names and visitor names: one line of
// plain text inside the box; the tree offers no text or tool tip of its own.
TEST_F(ShownColleagueTree, HostileColleagueAndVisitorTextsDrawAsOneLine)
{
    const auto& texts = vztest::hostileTexts();
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].what);
        const int clerkId = 500 + static_cast<int>(i);
        store->addClerk(makeClerk(50 + static_cast<int>(i), clerkId, texts[i].text));
        TVZVisitorRefer visitor = vztest::makeVisitor(7000 + static_cast<int>(i), VisitorChatting);
        visitor->setName(texts[i].text);
        visitor->setReceptionClerkId(clerkId);
        store->addVisitor(visitor);

        QStandardItem* clerkItem = model->clerkItem(Key(CVZContact::KindClerk, 50 + static_cast<int>(i)));
        ASSERT_NE(clerkItem, nullptr);
        ASSERT_EQ(clerkItem->rowCount(), 1);
        const QRect rect(0, 0, 250, 26);
        const QModelIndex clerkIndex = clerkItem->index();
        const QModelIndex visitorIndex = clerkItem->child(0)->index();
        for (const QModelIndex& index : {clerkIndex, visitorIndex}) {
            EXPECT_FALSE(index.data(Qt::ToolTipRole).isValid());
            EXPECT_FALSE(index.data(Qt::DisplayRole).isValid());
            vztest::CTextRecorder drawn(rect.size());
            paintRow(drawn, index, rect);
            const QRect nameBox = index == clerkIndex ? CVZClerkViewDelegate::clerkNameBox(rect)
                                                      : CVZClerkViewDelegate::visitorNameBox(rect);
            const QString name = drawn.textIn(nameBox);
            EXPECT_TRUE(vztest::isOneLineOfText(name)) << name.toStdString();
            std::vector<qreal> baselines;
            for (const auto& item : drawn.items()) {
                EXPECT_TRUE(vztest::isOneLineOfText(item.text));
                if (nameBox.contains(item.at.toPoint()))
                    baselines.push_back(item.at.y());
                else
                    EXPECT_GE(item.at.x(), nameBox.right()) << "outside the name box";
            }
            for (qreal y : baselines)
                EXPECT_EQ(y, baselines.front()) << "a second line";
            if (std::string(texts[i].what) == "markup and script") {
                EXPECT_TRUE(name.startsWith("<b>x")) << name.toStdString();
            }
            if (texts[i].text.size() >= 10000) {
                EXPECT_TRUE(name.endsWith(QChar(0x2026))) << "elided";
            }
        }
        EXPECT_EQ(clerkItem->data(Model::NameRole).toString(), QString::fromStdString(texts[i].text));
    }
}

// In the panel: a double click on a colleague asks for nothing.
TEST(ColleagueTreeInThePanel, ADoubleClickOnAColleagueDoesNothing)
{
    CVZDataModule* store = CVZDataModule::instance();
    store->clear();
    {
        CVZFriendContent panel;
        std::vector<int> emitted;
        QObject::connect(&panel, &CVZFriendContent::onDoubleTalkingClicked,
                         [&](Key) { emitted.push_back(1); });
        QObject::connect(&panel, &CVZFriendContent::talkingItemClose, [&](Key) { emitted.push_back(2); });
        QObject::connect(&panel, &CVZFriendContent::openVisitorWindow, [&](Key) { emitted.push_back(3); });
        store->addClerk(makeClerk(1, kClerkA, "A"));
        const QModelIndex clerk = panel.clerkModel()->index(0, 0);
        ASSERT_TRUE(clerk.isValid());
        emit panel.clerkView()->signaldoubleClick(clerk);
        panel.onDoubleClerkList(QModelIndex());
        EXPECT_TRUE(emitted.empty());
        EXPECT_EQ(panel.clerkModel()->rowCount(), 1);
    }
    CVZClerkTreeModel::releaseInstance();
    store->clear();
    EXPECT_TRUE(vztest::registeredViews(store, ListenerClerks).empty());
    EXPECT_TRUE(vztest::registeredViews(store, ListenerVisitors).empty());
}

} // namespace colleagues_tree_test
