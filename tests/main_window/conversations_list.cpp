// The conversation list inside its panel, shown at a realistic size over a
// clean store: the rows' statuses, blinking and highlight, pinning, the
// buttons under the mouse, removing rows (the current chat stays current),
// the store's changes, and hostile visitor texts drawn as text.
#include "VZClerkTreeModel.h"
#include "VZClerkView.h"
#include "VZDataModule.h"
#include "VZFriendContent.h"
#include "VZListViewDelegate.h"
#include "VZTabPageWidget.h"
#include "VZTalkingListView.h"
#include "VZTalkingModel.h"
#include "VZVisitorKinds.h"

#include "one_line_check.h"
#include "paint_recorder.h"
#include "store_fixture.h"
#include "text_recorder.h"
#include "vztest_hostile_visitors.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace conversations_list_test {

using Key = CVZContact::SVZContactKey;

Key visitorKey(int id)
{
    return Key(CVZContact::KindVisitor, id);
}

TVZVisitorRefer chattingVisitor(int id, const std::string& name, const std::string& area = std::string(),
                                int identity = IdentityNew)
{
    TVZVisitorRefer visitor = vztest::makeVisitor(id, VisitorChatting);
    visitor->setName(name);
    visitor->setArea(area);
    visitor->setIdentity(identity);
    return visitor;
}

// What the model told its views, in order.
struct SModelEvents
{
    int resets = 0;
    int layouts = 0;
    int inserted = 0;
    int removed = 0;
    int moved = 0;
    std::vector<std::pair<int, int>> changedRows; // first and last row of each dataChanged
};

class ConversationPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = CVZDataModule::instance();
        store->clear();
        panel = std::make_unique<CVZFriendContent>();
        panel->resize(250, 420);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        QObject::connect(panel.get(), &CVZFriendContent::onDoubleTalkingClicked,
                         [this](Key key) { asked.push_back(key.id); });
        QObject::connect(panel.get(), &CVZFriendContent::talkingItemClose,
                         [this](Key key) { closed.push_back(key); });
        CVZTalkingModel* m = model();
        QObject::connect(m, &QAbstractItemModel::modelReset, [this] { ++events.resets; });
        QObject::connect(m, &QAbstractItemModel::layoutChanged, [this] { ++events.layouts; });
        QObject::connect(m, &QAbstractItemModel::rowsInserted, [this] { ++events.inserted; });
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, [this] { ++events.removed; });
        QObject::connect(m, &QAbstractItemModel::rowsMoved, [this] { ++events.moved; });
        QObject::connect(m, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& a, const QModelIndex& b) {
                             events.changedRows.emplace_back(a.row(), b.row());
                         });
        tester = std::make_unique<QAbstractItemModelTester>(
            m, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    void TearDown() override
    {
        tester.reset();
        panel.reset();
        CVZClerkTreeModel::releaseInstance();
        store->clear();
        EXPECT_TRUE(vztest::registeredViews(store, ListenerVisitors).empty()) << "a view was left registered";
        EXPECT_TRUE(vztest::registeredViews(store, ListenerClerks).empty()) << "a view was left registered";
    }

    CVZTalkingModel* model() const { return panel->talkingModel(); }
    CVZTalkingListView* view() const { return panel->talkingView(); }
    SVZTalkingItem* entry(int id) const { return model()->entryAt(model()->indexOfKey(visitorKey(id))); }
    int rowOf(int id) const { return model()->indexOfKey(visitorKey(id)); }
    std::vector<int> order() const
    {
        std::vector<int> ids;
        for (int row = 0; row < model()->rowCount(); ++row)
            ids.push_back(model()->entryAt(row)->key.id);
        return ids;
    }
    TVZVisitorRefer add(int id, TVZTalkListStatus status = TalkSeen, const std::string& name = "visitor")
    {
        TVZVisitorRefer visitor = chattingVisitor(id, name + " " + std::to_string(id), "area");
        store->addVisitor(visitor);
        EXPECT_EQ(panel->onAddTalkingVisitor(visitor, status), 0);
        return visitor;
    }
    QRect rowRect(int id) const { return view()->visualRect(model()->index(rowOf(id), 0)); }
    void click(const QPoint& at)
    {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
    }
    // The colour of the row where only its background is painted.
    QColor background(int id)
    {
        QApplication::processEvents();
        const QImage image = view()->viewport()->grab().toImage();
        const QRect row = rowRect(id);
        return QColor(image.pixel(row.left() + 2, row.center().y()));
    }
    void tick(int times)
    {
        for (int i = 0; i < times; ++i)
            view()->onTimeout();
    }

    CVZDataModule* store = nullptr;
    std::unique_ptr<CVZFriendContent> panel;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::vector<int> asked;
    std::vector<Key> closed;
    SModelEvents events;
};

TEST_F(ConversationPanel, HoldsTheListAndTheColleagueTreeInTwoTabs)
{
    ASSERT_EQ(panel->tabs()->count(), 2);
    EXPECT_EQ(panel->tabs()->tabText(CVZFriendContent::TalkingTab), QStringLiteral("对话列表"));
    EXPECT_EQ(panel->tabs()->tabText(CVZFriendContent::ClerkTab), QStringLiteral("客服"));
    EXPECT_EQ(panel->tabs()->widget(0), view());
    EXPECT_EQ(panel->tabs()->widget(1), static_cast<QWidget*>(panel->clerkView()));
    EXPECT_EQ(panel->minimumWidth(), 240);
    EXPECT_EQ(view()->model(), model());
    EXPECT_EQ(model()->view(), view());
    EXPECT_EQ(panel->clerkModel(), CVZClerkTreeModel::instance());
    EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("conversationList")), view());
    EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("colleagueTree")),
              static_cast<QWidget*>(panel->clerkView()));
}

// Each status shows its picture and makes the row wait for the clerk; 0
// shows none and leaves the row quiet.
TEST_F(ConversationPanel, EachStatusShowsWhatTheVisitorWaitsFor)
{
    struct Case
    {
        const char* what;
        TVZTalkListStatus status;
        const char* icon;
        bool waits;
    };
    const Case cases[] = {
        {"seen", TalkSeen, "", false},
        {"chat request", TalkChatRequest, ":/Skins/receive_activevisitor.png", true},
        {"new message", TalkNewMessage, ":/Skins/receive_message.png", true},
        {"transferred", TalkTransferred, ":/Skins/receive_transfervisitor.png", true},
        {"file offer", TalkFileOffer, ":/Skins/receive_file.png", true},
        {"unknown", 9, "", true},
    };
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        add(id, c.status);
        EXPECT_EQ(entry(id)->status, c.status);
        EXPECT_EQ(CVZListViewDelegate::statusIconPath(c.status), QString::fromLatin1(c.icon));
        if (*c.icon != '\0') {
            EXPECT_FALSE(QIcon(QString::fromLatin1(c.icon)).pixmap(16, 16).isNull()) << "picture missing";
        }
        EXPECT_EQ(view()->isBlinking(visitorKey(id)), c.waits);
        if (c.waits) {
            EXPECT_EQ(entry(id)->blinkPhase, SVZTalkingItem::PhaseAttention) << "a waiting row starts lit";
        }
        // The flash runs on a real timer: on a loaded machine a tick may come
        // before the grab, so the row is compared with the phase it is in.
        const bool lit = background(id) == CVZListViewDelegate::kAttentionColour;
        EXPECT_EQ(lit, c.waits && entry(id)->blinkPhase == SVZTalkingItem::PhaseAttention);
        ++id;
    }
}

// The core raises a row's status with each unseen event and clears it with
// 0; the list shows each step, repainting that one row.
TEST_F(ConversationPanel, UnseenEventsRaiseTheRowAndZeroClearsIt)
{
    add(1);
    add(2, TalkSeen);
    EXPECT_FALSE(view()->isBlinking(visitorKey(2)));
    EXPECT_FALSE(view()->blinkTimer().isActive());
    events = SModelEvents();

    const TVZVisitorRefer second = store->visitorByKey(visitorKey(2));
    for (TVZTalkListStatus status : {TalkChatRequest, TalkNewMessage, TalkFileOffer}) {
        SCOPED_TRACE(status);
        tick(7); // an older flash is over
        ASSERT_EQ(panel->onUpdateTalkingVisitor(second, status), 0);
        EXPECT_EQ(entry(2)->status, status);
        EXPECT_EQ(entry(2)->blinkTicks, 0u) << "a new event flashes again";
        EXPECT_EQ(entry(2)->blinkPhase, SVZTalkingItem::PhaseAttention);
        EXPECT_TRUE(view()->blinkTimer().isActive());
    }
    ASSERT_EQ(panel->onUpdateTalkingVisitor(second, TalkSeen), 0);
    EXPECT_EQ(entry(2)->status, TalkSeen);
    EXPECT_FALSE(view()->isBlinking(visitorKey(2)));
    EXPECT_FALSE(view()->blinkTimer().isActive());
    EXPECT_NE(background(2), CVZListViewDelegate::kAttentionColour);

    EXPECT_EQ(events.resets, 0);
    EXPECT_EQ(events.layouts, 0);
    EXPECT_EQ(events.inserted + events.removed + events.moved, 0);
    ASSERT_EQ(events.changedRows.size(), 4u);
    for (const auto& rows : events.changedRows)
        EXPECT_EQ(rows, std::make_pair(1, 1)) << "only the updated row";

    EXPECT_EQ(panel->onUpdateTalkingVisitor(chattingVisitor(77, "not listed"), TalkNewMessage), -1);
    EXPECT_EQ(rowOf(77), -1);
}

TEST_F(ConversationPanel, AddingAListedVisitorAgainLeavesItsRowAlone)
{
    add(1);
    const TVZVisitorRefer visitor = add(2, TalkNewMessage);
    ASSERT_EQ(model()->pinEntry(rowOf(2)), 0);
    tick(3);
    EXPECT_EQ(panel->onAddTalkingVisitor(visitor, TalkSeen), -1);
    EXPECT_EQ(model()->rowCount(), 2);
    EXPECT_EQ(entry(2)->status, TalkNewMessage);
    EXPECT_EQ(entry(2)->pinned, 1);
    EXPECT_EQ(entry(2)->blinkTicks, 3u);
    EXPECT_TRUE(view()->isBlinking(visitorKey(2)));
}

// Six ticks of flashing, then the attention colour stays until the chat is
// made current; the status picture stays until the core clears it.
TEST_F(ConversationPanel, ARowFlashesThenStaysHighlightedUntilItsChatIsCurrent)
{
    add(1);
    add(2, TalkNewMessage);
    std::vector<int> phases;
    for (int i = 0; i < 10; ++i) {
        tick(1);
        phases.push_back(entry(2)->blinkPhase);
    }
    EXPECT_EQ(phases, (std::vector<int>{1, 2, 1, 2, 1, 2, 1, 1, 1, 1}));
    EXPECT_TRUE(CVZListViewDelegate::paintsAttention(*entry(2)));
    EXPECT_EQ(background(2), CVZListViewDelegate::kAttentionColour);
    EXPECT_TRUE(view()->blinkTimer().isActive());

    panel->selectTalkingVisitor(visitorKey(2));
    EXPECT_FALSE(view()->isBlinking(visitorKey(2)));
    EXPECT_EQ(view()->currentKey(), visitorKey(2));
    EXPECT_EQ(background(2), CVZListViewDelegate::kSelectedColour);
    EXPECT_EQ(entry(2)->status, TalkNewMessage);
    EXPECT_FALSE(view()->blinkTimer().isActive());

    panel->selectTalkingVisitor(visitorKey(99)); // not listed: nothing
    EXPECT_EQ(view()->currentKey(), visitorKey(2));
}

// The timer runs while any row blinks or stays highlighted, whatever ends it.
TEST_F(ConversationPanel, TheBlinkTimerRunsOnlyWhileARowWaits)
{
    add(1, TalkChatRequest);
    const TVZVisitorRefer second = add(2, TalkTransferred);
    add(3, TalkFileOffer);
    tick(8);
    EXPECT_TRUE(view()->blinkTimer().isActive());
    EXPECT_EQ(panel->onDeleteTalkingVisitor(visitorKey(1)), 0);
    EXPECT_TRUE(view()->blinkTimer().isActive());
    panel->onUpdateTalkingVisitor(second, TalkSeen);
    EXPECT_TRUE(view()->blinkTimer().isActive());
    panel->selectTalkingVisitor(visitorKey(3));
    EXPECT_FALSE(view()->blinkTimer().isActive());
    EXPECT_EQ(view()->blinkTimer().interval(), 300);

    add(4, TalkNewMessage);
    EXPECT_TRUE(view()->blinkTimer().isActive());
    EXPECT_EQ(panel->onDeleteTalkingVisitor(visitorKey(4)), 0);
    EXPECT_FALSE(view()->blinkTimer().isActive());
}

// The widget's own timer drives the flashing.
TEST_F(ConversationPanel, TheTimerFlashesTheRowByItself)
{
    add(1, TalkChatRequest);
    QSignalSpy ticks(&view()->blinkTimer(), &QTimer::timeout);
    while (ticks.count() < 7)
        ASSERT_TRUE(ticks.wait(60000));
    EXPECT_GE(entry(1)->blinkTicks, 7u);
    EXPECT_EQ(entry(1)->blinkPhase, SVZTalkingItem::PhaseQuiet);
    EXPECT_EQ(background(1), CVZListViewDelegate::kAttentionColour);
}

// A hundred waiting rows: a tick after the flashing touches no row.
TEST_F(ConversationPanel, AHundredWaitingRowsTickWithoutRepaintingTheSteadyOnes)
{
    for (int id = 1; id <= 100; ++id)
        add(id, TalkNewMessage);
    tick(7);
    int paints = 0;
    class CCountingFilter : public QObject
    {
    public:
        explicit CCountingFilter(int& paints) : m_paints(paints) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++m_paints;
            return false;
        }

    private:
        int& m_paints;
    } filter(paints);
    QApplication::processEvents();
    view()->viewport()->installEventFilter(&filter);
    tick(5);
    QApplication::processEvents();
    view()->viewport()->removeEventFilter(&filter);
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(model()->rowCount(), 100);
    for (int id = 1; id <= 100; ++id)
        ASSERT_TRUE(CVZListViewDelegate::paintsAttention(*entry(id))) << id;
}

// The store's changes of listed visitors repaint their rows, once a turn; a
// visitor who is not listed repaints nothing.
TEST_F(ConversationPanel, StoreChangesRepaintOnlyTheirRowsOnceATurn)
{
    for (int id = 1; id <= 8; ++id)
        add(id);
    store->addVisitor(chattingVisitor(50, "not listed"));
    vztest::CPaintRecorder recorder({view()->viewport(), panel.get()});

    store->updateVisitor(chattingVisitor(50, "still not listed"));
    EXPECT_TRUE(recorder.take().empty());

    store->updateVisitor(chattingVisitor(3, "renamed 3", "elsewhere"));
    store->updateVisitor(chattingVisitor(6, "renamed 6", "elsewhere"));
    store->updateVisitor(chattingVisitor(3, "renamed again", "elsewhere"));
    const std::vector<vztest::CPaintRecorder::SPaint> paints = recorder.take();
    const auto onViewport = vztest::CPaintRecorder::of(paints, view()->viewport());
    ASSERT_EQ(onViewport.size(), 1u);
    EXPECT_EQ(onViewport[0].region, QRegion(rowRect(3)) + QRegion(rowRect(6)));
    for (const auto& paint : vztest::CPaintRecorder::of(paints, panel.get()))
        EXPECT_EQ(paint.region,
                  onViewport[0].region.translated(view()->viewport()->mapTo(panel.get(), QPoint())));
}

TEST_F(ConversationPanel, PinnedRowsStayOnTopUntilUnpinned)
{
    add(1);
    add(2);
    add(3);
    ASSERT_EQ(model()->pinEntry(rowOf(3)), 0);
    EXPECT_EQ(order(), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(entry(3)->pinned, 1);

    add(4); // new conversations go to the bottom, below the pinned ones
    EXPECT_EQ(order(), (std::vector<int>{3, 1, 2, 4}));

    ASSERT_EQ(model()->unpinEntry(rowOf(3)), 0); // below the first unpinned row
    EXPECT_EQ(order(), (std::vector<int>{1, 3, 2, 4}));
    EXPECT_EQ(entry(3)->pinned, 0);

    for (int id : {4, 2, 3, 1})
        ASSERT_EQ(model()->pinEntry(rowOf(id)), 0);
    EXPECT_EQ(order(), (std::vector<int>{1, 3, 2, 4}));
    ASSERT_EQ(model()->unpinEntry(rowOf(1)), 0); // all pinned: to the bottom
    EXPECT_EQ(order(), (std::vector<int>{3, 2, 4, 1}));

    EXPECT_EQ(model()->pinEntry(4), -1);
    EXPECT_EQ(model()->unpinEntry(-1), -1);
    EXPECT_EQ(events.resets, 0) << "rows move; the list is not rebuilt";
}

// The pin and close buttons answer where they are drawn; the rest of the row
// asks for the chat.
TEST_F(ConversationPanel, TheRowButtonsAnswerWhereTheyAreDrawn)
{
    add(1);
    add(2);
    add(3);
    panel->selectTalkingVisitor(visitorKey(1));
    QRect row = rowRect(3);
    EXPECT_EQ(row.height(), 25);
    EXPECT_EQ(CVZListViewDelegate::pinBox(row), QRect(row.right() - 30, row.top() + 7, 10, 10));
    EXPECT_EQ(CVZListViewDelegate::closeBox(row), QRect(row.right() - 15, row.top() + 7, 10, 10));

    click(CVZListViewDelegate::pinBox(row).center());
    EXPECT_EQ(order(), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(entry(3)->pinned, 1);
    click(CVZListViewDelegate::pinBox(rowRect(3)).center());
    EXPECT_EQ(order(), (std::vector<int>{1, 3, 2}));
    EXPECT_TRUE(asked.empty()) << "a pin asks for no chat";
    EXPECT_TRUE(closed.empty());

    asked.clear();
    click(CVZListViewDelegate::closeBox(rowRect(2)).center());
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0], visitorKey(2));
    EXPECT_TRUE(asked.empty()) << "closing asks for no chat";
    EXPECT_EQ(rowOf(2), 2) << "the core removes the row, not the click";

    closed.clear();
    row = rowRect(3);
    click(QPoint(row.left() + 40, row.center().y()));
    EXPECT_EQ(asked, std::vector<int>{3});
    EXPECT_TRUE(closed.empty());

    asked.clear();
    click(QPoint(10, view()->viewport()->height() - 5)); // below the rows
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(closed.empty());
}

// Removing another conversation keeps the current one current and asks for
// nothing; removing the current one makes row 0 current and asks for it.
TEST_F(ConversationPanel, RemovingAConversationKeepsTheCurrentOne)
{
    for (int id = 1; id <= 4; ++id)
        add(id);
    panel->selectTalkingVisitor(visitorKey(3));
    asked.clear();

    EXPECT_EQ(panel->onDeleteTalkingVisitor(visitorKey(2)), 0);
    EXPECT_EQ(view()->currentKey(), visitorKey(3));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(panel->onDeleteTalkingVisitor(store->visitorByKey(visitorKey(4))), 0) << "by handle";
    EXPECT_EQ(view()->currentKey(), visitorKey(3));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(order(), (std::vector<int>{1, 3}));

    EXPECT_EQ(panel->onDeleteTalkingVisitor(visitorKey(3)), 0);
    EXPECT_EQ(view()->currentKey(), visitorKey(1));
    EXPECT_EQ(asked, std::vector<int>{1});

    asked.clear();
    EXPECT_EQ(panel->onDeleteTalkingVisitor(visitorKey(3)), -1);
    EXPECT_EQ(panel->onDeleteTalkingVisitor(visitorKey(1)), 0);
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_TRUE(asked.empty()) << "nothing left to ask for";
    EXPECT_EQ(view()->currentKey().kind, CVZContact::KindNone);
    EXPECT_EQ(events.resets, 0);
}

// The clerk chats with one visitor and closes another's conversation with
// its button: the press does not move the current row, and the removal that
// follows leaves the chat where it was.
TEST_F(ConversationPanel, ClosingAnotherConversationLeavesTheCurrentChatInFront)
{
    for (int id = 1; id <= 3; ++id)
        add(id);
    panel->selectTalkingVisitor(visitorKey(2));
    asked.clear();

    click(CVZListViewDelegate::closeBox(rowRect(1)).center());
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0], visitorKey(1));
    EXPECT_EQ(view()->currentKey(), visitorKey(2)) << "the press moved the current row";
    EXPECT_EQ(panel->onDeleteTalkingVisitor(closed[0]), 0);
    EXPECT_EQ(view()->currentKey(), visitorKey(2));
    EXPECT_TRUE(view()->selectionModel()->isRowSelected(rowOf(2), QModelIndex()));
    EXPECT_TRUE(asked.empty()) << "another chat was asked for";

    click(CVZListViewDelegate::pinBox(rowRect(3)).center());
    EXPECT_EQ(order(), (std::vector<int>{3, 2}));
    EXPECT_EQ(view()->currentKey(), visitorKey(2)) << "the press moved the current row";
    EXPECT_TRUE(asked.empty());
}

// Without a current row (none chosen yet), a removal makes row 0 current.
TEST_F(ConversationPanel, RemovingWithoutACurrentRowOpensTheFirst)
{
    add(1);
    add(2);
    add(3);
    view()->setCurrentIndex(QModelIndex());
    EXPECT_EQ(panel->onDeleteTalkingVisitor(visitorKey(2)), 0);
    EXPECT_EQ(asked, std::vector<int>{1});
    EXPECT_EQ(view()->currentKey(), visitorKey(1));
}

// A row follows its visitor in the store; a visitor who leaves the store
// keeps the conversation, shown offline, and the core's record is left as
// it was.
TEST_F(ConversationPanel, ARowFollowsItsVisitorInTheStore)
{
    add(1, TalkSeen, "Alice");
    TVZVisitorRefer renamed = chattingVisitor(1, "Alice Liddell", "Oxford", IdentityVip);
    store->updateVisitor(renamed);
    EXPECT_EQ(entry(1)->name, QStringLiteral("Alice Liddell"));
    EXPECT_EQ(entry(1)->area, QStringLiteral("Oxford"));
    EXPECT_EQ(entry(1)->icon.pixmap(16, 16).toImage(),
              store->visitorTypeStateIcon(renamed).pixmap(16, 16).toImage());

    const TVZVisitorRefer stored = store->visitorByKey(visitorKey(1));
    store->deleteVisitor(stored);
    ASSERT_EQ(model()->rowCount(), 1);
    TVZVisitorRefer offline = chattingVisitor(1, "x", "", IdentityVip);
    offline->setState(VisitorOffline);
    EXPECT_EQ(entry(1)->icon.pixmap(16, 16).toImage(),
              store->visitorTypeStateIcon(offline).pixmap(16, 16).toImage());
    EXPECT_NE(entry(1)->icon.pixmap(16, 16).toImage(),
              store->visitorTypeStateIcon(renamed).pixmap(16, 16).toImage());
    EXPECT_EQ(stored->state(), VisitorChatting) << "the view wrote into the core's record";

    EXPECT_EQ(model()->onUpdateVisitor(chattingVisitor(50, "not listed")), 1);
    EXPECT_EQ(model()->onAddVisitor(chattingVisitor(51, "not listed")), 0);
    EXPECT_EQ(model()->rowCount(), 1);
}

TEST_F(ConversationPanel, UnreadMessageCallsAnswerMinusOneAndShowNothing)
{
    const TVZVisitorRefer visitor = add(1);
    const TVZClerkRefer clerk = vztest::makeClerk(5, 50, "colleague");
    EXPECT_EQ(panel->onAddUnreadMsgVisitor(visitor, 3), -1);
    EXPECT_EQ(panel->onUpdateUnreadMsgVisitor(visitor, 4), -1);
    EXPECT_EQ(panel->onDeleteUnreadMsgVisitor(visitor), -1);
    EXPECT_EQ(panel->onAddUnreadMsgClerk(clerk, 1), -1);
    EXPECT_EQ(panel->onUpdateUnreadMsgClerk(clerk, 2), -1);
    EXPECT_EQ(panel->onDeleteUnreadMsgClerk(clerk), -1);
    EXPECT_EQ(entry(1)->status, TalkSeen);
    EXPECT_FALSE(view()->isBlinking(visitorKey(1)));
    EXPECT_EQ(visitor.refCount(), 2) << "the handles are released";
}

// Every hostile text as a visitor's name and area: drawn as one line of
// plain text inside its box, markup as written; the model offers no text
// or tool tip of its own.
TEST_F(ConversationPanel, HostileVisitorTextsDrawAsOneLineInsideTheirBoxes)
{
    const auto& texts = vztest::hostileTexts();
    const std::vector<TVZVisitorRefer> visitors = vztest::hostileVisitors(9000, VisitorChatting);
    for (const TVZVisitorRefer& v : visitors) {
        store->addVisitor(v);
        ASSERT_EQ(panel->onAddTalkingVisitor(v, TalkNewMessage), 0);
    }
    QApplication::processEvents();
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].what);
        const int id = visitors[i]->key().id;
        const QModelIndex index = model()->index(rowOf(id), 0);
        EXPECT_FALSE(index.data(Qt::ToolTipRole).isValid());
        EXPECT_FALSE(index.data(Qt::DisplayRole).isValid());
        const QRect row(0, 0, 250, 25);
        vztest::CTextRecorder recorder(QSize(250, 25));
        {
            QPainter painter(&recorder);
            QStyleOptionViewItem option;
            option.rect = row;
            option.font = view()->font();
            view()->listDelegate()->paint(&painter, option, index);
        }
        if (texts[i].text.empty()) {
            EXPECT_TRUE(recorder.items().empty());
            continue;
        }
        const QString name = recorder.textIn(CVZListViewDelegate::nameBox(row));
        EXPECT_TRUE(vztest::isOneLineOfText(name)) << name.toStdString();
        ASSERT_FALSE(recorder.items().empty());
        for (const auto& item : recorder.items()) {
            EXPECT_TRUE(vztest::isOneLineOfText(item.text));
            EXPECT_EQ(item.at.y(), recorder.items().front().at.y()) << "a second line";
            EXPECT_GE(item.at.x(), CVZListViewDelegate::nameBox(row).left());
            EXPECT_LE(item.at.x() + item.width, CVZListViewDelegate::areaBox(row).right() + 1);
        }
        const std::string what = texts[i].what;
        if (what == "markup and script") {
            EXPECT_TRUE(name.startsWith("<b>x")) << name.toStdString();
        }
        if (what == "placeholders") {
            EXPECT_TRUE(name.startsWith("%1%2")) << name.toStdString();
        }
        if (what == "10,000 characters") {
            EXPECT_TRUE(name.endsWith(QChar(0x2026))) << "elided";
        }
        EXPECT_EQ(model()->entryAt(rowOf(id))->name, QString::fromStdString(visitors[i]->name()))
            << "kept as it came";
    }
}

} // namespace conversations_list_test
