// The visitor table model over the store: the text of every column in every
// state, tool tips, stay times on the manual clock, the 1-s timer, and rows
// that arrive, change and leave as inserted, changed and removed rows (never
// a reset).
#include "VZMessageWindow.h"
#include "VZSkinObject.h"
#include "VZVisitorTableModel.h"
#include "VZVisitorText.h"
#include "store_fixture.h"
#include "vztest_hostile_visitors.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QSignalSpy>

#include <algorithm>
#include <memory>

using namespace vztest;

namespace {

using Key = CVZContact::SVZContactKey;
using Model = CVZVisitorTableModel;

// 2026-12-15 06:00:00 UTC.
constexpr int64_t kNow = 1797314400;

QStringList headerLabels()
{
    return {QStringLiteral("类型"),         QStringLiteral("渠道"),         QStringLiteral("访客姓名"),
            QStringLiteral("访问次数"),     QStringLiteral("地域(IP)"),     QStringLiteral("停留时间"),
            QStringLiteral("最后活动时间"), QStringLiteral("来源(来源词)"), QStringLiteral("正在浏览页面"),
            QStringLiteral("最后接待客服"), QStringLiteral("接待客服"),     QStringLiteral("操作"),
            QStringLiteral("网站ID")};
}

class ModelTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        clock = std::make_unique<vzplat::ManualTimerClock>(kNow * 1000);
        model = std::make_unique<Model>();
        model->setHeaderLabels(headerLabels());
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        resets = std::make_unique<QSignalSpy>(model.get(), &QAbstractItemModel::modelReset);
        store->addClerk(makeClerk(500, 5, "Ann 安"));
        store->addClerk(makeClerk(600, 6, "Bob"));
    }
    void TearDown() override
    {
        EXPECT_EQ(resets->count(), 0) << "one visitor's change must never reset the model";
        resets.reset();
        tester.reset();
        model.reset();
        clock.reset();
        StoreTest::TearDown();
    }

    QString toolTip(int row, int column) const
    {
        return model->data(model->index(row, column), Qt::ToolTipRole).toString();
    }
    std::vector<int> rowIds() const
    {
        std::vector<int> ids;
        for (int r = 0; r < model->rowCount(); ++r)
            ids.push_back(model->visitorAt(model->index(r, 0))->key().id);
        return ids;
    }

    std::unique_ptr<vzplat::ManualTimerClock> clock;
    std::unique_ptr<Model> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<QSignalSpy> resets;
};

TEST_F(ModelTest, EveryColumnTextForVisitorsInEveryState)
{
    auto full = [](CVZVisitor& v) {
        v.setName("张三");
        v.setVisitTimes(3);
        v.setArea("北京");
        v.setVisitorIp("1.2.3.4");
        v.setReferrer("https://r.example/");
        v.setKeyword("鞋");
        v.setPageTitle("首页");
        v.setPageUrl("https://site.example/a");
        v.setLastClerkId(5);
        v.setReceptionClerkId(6);
        v.setWebsiteId(77);
    };
    struct Case
    {
        const char* what;
        int state;
        std::function<void(CVZVisitor&)> edit;
        int column;
        QString expected;
    };
    const auto none = [](CVZVisitor&) {};
    const Case cases[] = {
        {"name", VisitorBrowsing, none, Model::ColumnName, QStringLiteral("张三")},
        {"empty name: the id", VisitorBrowsing, [](CVZVisitor& v) { v.setName(""); }, Model::ColumnName,
         QStringLiteral("42")},
        {"visit count", VisitorInvited, none, Model::ColumnVisits, QStringLiteral("3")},
        {"area and IP", VisitorBrowsing, none, Model::ColumnArea, QStringLiteral("北京(1.2.3.4)")},
        {"no area", VisitorBrowsing, [](CVZVisitor& v) { v.setArea(""); }, Model::ColumnArea,
         QStringLiteral("未知(1.2.3.4)")},
        {"no IP", VisitorBrowsing, [](CVZVisitor& v) { v.setVisitorIp(""); }, Model::ColumnArea,
         QStringLiteral("北京")},
        {"neither area nor IP", VisitorBrowsing,
         [](CVZVisitor& v) {
             v.setVisitorIp("");
             v.setArea("");
         },
         Model::ColumnArea, QString()},
        {"referrer and keyword", VisitorRefused, none, Model::ColumnSource,
         QStringLiteral("https://r.example/(鞋)")},
        {"keyword only", VisitorBrowsing, [](CVZVisitor& v) { v.setReferrer(""); }, Model::ColumnSource,
         QStringLiteral("-(鞋)")},
        {"referrer only", VisitorBrowsing, [](CVZVisitor& v) { v.setKeyword(""); }, Model::ColumnSource,
         QStringLiteral("https://r.example/")},
        {"typed in", VisitorBrowsing,
         [](CVZVisitor& v) {
             v.setKeyword("");
             v.setReferrer("");
         },
         Model::ColumnSource, QStringLiteral("直接输入")},
        {"page title", VisitorChatting, none, Model::ColumnPage, QStringLiteral("首页")},
        {"browsing: last clerk", VisitorBrowsing, none, Model::ColumnLastClerk, QStringLiteral("Ann 安")},
        {"refused: last clerk", VisitorRefused, none, Model::ColumnLastClerk, QStringLiteral("Ann 安")},
        {"invited: last clerk", VisitorInvited, none, Model::ColumnLastClerk, QStringLiteral("Ann 安")},
        {"in chat: no last clerk", VisitorChatting, none, Model::ColumnLastClerk, QString()},
        {"last clerk 0", VisitorBrowsing, [](CVZVisitor& v) { v.setLastClerkId(0); }, Model::ColumnLastClerk,
         QString()},
        {"last clerk -1", VisitorInvited, [](CVZVisitor& v) { v.setLastClerkId(-1); }, Model::ColumnLastClerk,
         QString()},
        {"last clerk unknown", VisitorBrowsing, [](CVZVisitor& v) { v.setLastClerkId(99); },
         Model::ColumnLastClerk, QString()},
        {"in chat: reception clerk", VisitorChatting, none, Model::ColumnReceptionClerk,
         QStringLiteral("Bob")},
        {"browsing: no reception clerk", VisitorBrowsing, none, Model::ColumnReceptionClerk, QString()},
        {"invited: no reception clerk", VisitorInvited, none, Model::ColumnReceptionClerk, QString()},
        {"web site", VisitorBrowsing, none, Model::ColumnWebsite, QStringLiteral("77")},
        {"type", VisitorChatting, none, Model::ColumnType, QString()},
        {"channel", VisitorChatting, none, Model::ColumnChannel, QString()},
        {"actions", VisitorBrowsing, none, Model::ColumnActions, QString()},
        {"past the last column", VisitorBrowsing, none, Model::ColumnCount, QString()},
        {"before the first column", VisitorBrowsing, none, -1, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TVZVisitorRefer visitor = makeVisitor(42, c.state);
        full(*visitor);
        c.edit(*visitor);
        EXPECT_EQ(model->cellText(visitor, c.column), c.expected);
    }

    // A handle without a key has no text in any column.
    TVZVisitorRefer empty;
    full(*empty);
    for (int column = 0; column < Model::ColumnCount; ++column)
        EXPECT_TRUE(model->cellText(empty, column).isEmpty()) << column;
}

TEST_F(ModelTest, LastActivityIsTheStayStartInLocalClockTime)
{
    for (int64_t start : {int64_t(0), kNow - 3661, kNow + 5}) {
        TVZVisitorRefer visitor = makeVisitor(1);
        visitor->setOnlineTime(static_cast<int>(start));
        EXPECT_EQ(model->cellText(visitor, Model::ColumnLastActive),
                  QDateTime::fromSecsSinceEpoch(start).toString(QStringLiteral("hh:mm:ss")));
    }
}

TEST_F(ModelTest, ToolTipsArePageUrlOrTheCellsOwnTextAndEmptyForIconsAndActions)
{
    TVZVisitorRefer visitor = makeVisitor(8, VisitorChatting);
    visitor->setName("李四");
    visitor->setPageTitle("产品页");
    visitor->setPageUrl("https://site.example/p?id=1");
    visitor->setReceptionClerkId(6);
    store->addVisitor(visitor);

    EXPECT_EQ(toolTip(0, Model::ColumnPage), QStringLiteral("https://site.example/p?id=1"));
    EXPECT_EQ(shownToolTip(toolTip(0, Model::ColumnName)), QStringLiteral("李四"));
    EXPECT_EQ(toolTip(0, Model::ColumnReceptionClerk), QStringLiteral("Bob"));
    EXPECT_EQ(toolTip(0, Model::ColumnStay), QStringLiteral("00:00:00"));
    for (int column : {Model::ColumnType, Model::ColumnChannel, Model::ColumnActions, Model::ColumnLastClerk})
        EXPECT_FALSE(model->data(model->index(0, column), Qt::ToolTipRole).isValid()) << column;
    for (int role : {int(Qt::DisplayRole), int(Qt::DecorationRole), int(Qt::EditRole)})
        EXPECT_FALSE(model->data(model->index(0, Model::ColumnName), role).isValid()) << role;
    EXPECT_EQ(model->flags(model->index(0, 2)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("地域(IP)"));
    EXPECT_EQ(model->columnCount(), 13);

    // A visitor id of -1 shows no tips at all.
    TVZVisitorRefer noId = makeVisitor(-1);
    noId->setName("x");
    store->addVisitor(noId);
    ASSERT_EQ(model->visitorAt(model->index(0, 0)).get(), noId.get());
    EXPECT_FALSE(model->data(model->index(0, Model::ColumnName), Qt::ToolTipRole).isValid());
}

TEST_F(ModelTest, StayTimesRunOnTheServerClock)
{
    struct Case
    {
        const char* what;
        int64_t start;
        const char* shown;
        const char* oneSecondLater;
    };
    const Case cases[] = {
        {"an hour, a minute and a second", kNow - 3661, "01:01:01", "01:01:02"},
        {"25 hours start again after a day", kNow - 25 * 3600, "01:00:00", "01:00:01"},
        {"a start ahead of the server counts from the difference", kNow + 100, "00:01:40", "00:01:41"},
        {"just now", kNow, "00:00:00", "00:00:01"},
        {"no start: no stay, and it does not count", 0, "00:00:00", "00:00:00"},
    };
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock->setUtc(kNow * 1000);
        TVZVisitorRefer visitor = makeVisitor(id++);
        visitor->setOnlineTime(static_cast<int>(c.start));
        store->addVisitor(visitor);
        EXPECT_EQ(model->hasStayValue(visitor->key()), c.start != 0);
        EXPECT_EQ(model->stayTimeText(visitor->key()), QLatin1String(c.shown));
        clock->advance(1000);
        model->onTimeOutEvent();
        EXPECT_EQ(model->cellText(visitor, Model::ColumnStay), QLatin1String(c.oneSecondLater));
    }
    EXPECT_EQ(model->stayTimeText(Key(1, 999)), QStringLiteral("00:00:00"));
}

TEST_F(ModelTest, AStayKeepsCountingFromTheFirstStartSeenAndASlowTickLosesNoTime)
{
    TVZVisitorRefer visitor = makeVisitor(1);
    visitor->setOnlineTime(static_cast<int>(kNow - 10));
    store->addVisitor(visitor);
    visitor->setOnlineTime(static_cast<int>(kNow - 1000));
    store->updateVisitor(visitor);
    EXPECT_EQ(model->stayTimeText(visitor->key()), QStringLiteral("00:00:10"));

    // Five seconds pass and the GUI thread was busy: one tick shows them all.
    clock->advance(5000);
    model->onTimeOutEvent();
    EXPECT_EQ(model->stayTimeText(visitor->key()), QStringLiteral("00:00:15"));

    // A visitor without a start gets its stay from the first update that has one.
    TVZVisitorRefer later = makeVisitor(2);
    store->addVisitor(later);
    EXPECT_FALSE(model->hasStayValue(later->key()));
    later->setOnlineTime(static_cast<int>(kNow + 5 - 60));
    store->updateVisitor(later);
    EXPECT_EQ(model->stayTimeText(later->key()), QStringLiteral("00:01:00"));

    // The owner may hand the model the core's server time instead.
    model->setServerClock([] { return kNow + 5 + 3600; });
    EXPECT_EQ(model->stayTimeText(later->key()), QStringLiteral("01:01:00"));
}

TEST_F(ModelTest, TheTickRepaintsTheStayColumnOnly)
{
    for (int id = 1; id <= 3; ++id)
        store->addVisitor(makeVisitor(id));
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    model->onTimeOutEvent();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model->index(0, Model::ColumnStay));
    EXPECT_EQ(changed[0][1].toModelIndex(), model->index(2, Model::ColumnStay));
}

TEST_F(ModelTest, TheTimerRunsWhileThereAreRows)
{
    EXPECT_FALSE(model->isTicking());
    const TVZVisitorRefer a = makeVisitor(1);
    const TVZVisitorRefer b = makeVisitor(2);
    store->addVisitor(a);
    EXPECT_TRUE(model->isTicking());
    store->addVisitor(b);
    store->deleteVisitor(a);
    EXPECT_TRUE(model->isTicking());
    store->deleteVisitor(b);
    EXPECT_FALSE(model->isTicking());
    store->addVisitor(a);
    EXPECT_TRUE(model->isTicking());
    a->setState(VisitorOffline);
    store->updateVisitor(a);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(model->isTicking());
}

TEST_F(ModelTest, ArrivalsAreInsertedOnTopChangesRepaintTheirRowDeparturesRemoveIt)
{
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

    TVZVisitorRefer a = makeVisitor(1);
    a->setOnlineTime(static_cast<int>(kNow - 5));
    const TVZVisitorRefer b = makeVisitor(2);
    const TVZVisitorRefer c = makeVisitor(3);
    EXPECT_EQ(model->onAddVisitor(a), 0);
    EXPECT_EQ(model->onAddVisitor(b), 0);
    EXPECT_EQ(model->onAddVisitor(c), 0);
    EXPECT_EQ(rowIds(), (std::vector<int>{3, 2, 1}));
    ASSERT_EQ(inserted.count(), 3);
    for (const auto& args : inserted) {
        EXPECT_EQ(args[1].toInt(), 0);
        EXPECT_EQ(args[2].toInt(), 0);
    }

    EXPECT_EQ(model->onAddVisitor(makeVisitor(2, VisitorChatting)), 1) << "a second row for one key";
    EXPECT_EQ(model->onAddVisitor(TVZVisitorRefer()), 1) << "a visitor without a key";
    EXPECT_EQ(model->onUpdateVisitor(makeVisitor(9)), 1) << "an update never adds a row";
    EXPECT_EQ(model->onUpdateVisitor(TVZVisitorRefer()), 1);
    EXPECT_EQ(model->onDeleteVisitor(makeVisitor(9)), -1);
    EXPECT_EQ(rowIds(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(inserted.count(), 3);
    EXPECT_EQ(removed.count(), 0);

    // A change repaints the whole of its row and keeps the handle it was added with.
    const TVZVisitorRefer other = makeVisitor(2, VisitorChatting);
    EXPECT_EQ(model->onUpdateVisitor(other), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex(), model->index(1, 0));
    EXPECT_EQ(changed[0][1].toModelIndex(), model->index(1, Model::ColumnCount - 1));
    EXPECT_EQ(model->visitorAt(model->index(1, 0)).get(), b.get());

    // Going offline removes the row and its stay.
    a->setState(VisitorOffline);
    EXPECT_EQ(model->onUpdateVisitor(a), 0);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 2);
    EXPECT_FALSE(model->hasStayValue(a->key()));
    EXPECT_EQ(model->onDeleteVisitor(c), 0);
    EXPECT_EQ(removed[1][1].toInt(), 0);
    EXPECT_EQ(rowIds(), (std::vector<int>{2}));
}

TEST_F(ModelTest, RowsStayInArrivalOrderThroughAnyMixOfArrivalsAndDepartures)
{
    // A fixed pseudo-random walk against a plain list of ids, newest first.
    std::vector<int> expected;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % bound;
    };
    for (int step = 0; step < 600; ++step) {
        const int id = static_cast<int>(next(60)) + 1;
        const auto found = std::find(expected.begin(), expected.end(), id);
        switch (next(3)) {
        case 0:
            EXPECT_EQ(model->onAddVisitor(makeVisitor(id)), found == expected.end() ? 0 : 1);
            if (found == expected.end())
                expected.insert(expected.begin(), id);
            break;
        case 1:
            EXPECT_EQ(model->onDeleteVisitor(makeVisitor(id)), found == expected.end() ? -1 : 0);
            if (found != expected.end())
                expected.erase(found);
            break;
        default: {
            QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
            EXPECT_EQ(model->onUpdateVisitor(makeVisitor(id, VisitorInvited)),
                      found == expected.end() ? 1 : 0);
            if (found != expected.end()) {
                ASSERT_EQ(changed.count(), 1);
                EXPECT_EQ(changed[0][0].toModelIndex().row(), static_cast<int>(found - expected.begin()));
            }
        }
        }
        ASSERT_EQ(rowIds(), expected) << "after step " << step;
    }
    EXPECT_EQ(model->isTicking(), !expected.empty());
}

TEST_F(ModelTest, TheModelFollowsTheStoreAndItsIconsComeFromTheStore)
{
    TVZVisitorRefer visitor = makeVisitor(5, VisitorChatting);
    visitor->setIdentity(IdentityVip);
    visitor->setChatMark(ChannelWeChat);
    store->addVisitor(visitor);
    ASSERT_EQ(model->rowCount(), 1);

    const auto image = [](const QIcon& icon, int skinId) {
        const QPixmap pixmap = CVZSkinObject::instance()->pixmap(skinId);
        return icon.pixmap(pixmap.size()).toImage().convertToFormat(QImage::Format_ARGB32) ==
               pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_TRUE(image(model->visitorTypeIcon(visitor->key()), CVZDataModule::SkinVisitorVip));
    EXPECT_TRUE(image(model->visitorChannelIcon(visitor->key()), CVZDataModule::SkinChannelWeChat));
    // A key the store does not hold: the store's empty visitor.
    EXPECT_TRUE(image(model->visitorTypeIcon(Key(1, 77)), CVZDataModule::SkinVisitorNew));
    EXPECT_TRUE(image(model->visitorChannelIcon(Key(1, 77)), CVZDataModule::SkinChannelComputer));

    int visitors = -1, talking = -1, invited = -1;
    model->readCounts(visitors, talking, invited);
    EXPECT_EQ(visitors, 1);
    EXPECT_EQ(talking, 1);
    EXPECT_EQ(invited, 0);

    // The store's clear is not told: rows go by the deletes that follow.
    store->clear();
    EXPECT_EQ(model->rowCount(), 1);
    store->deleteVisitor(visitor);
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(ModelTest, AModelLeavesTheStoreWhenItIsDestroyed)
{
    {
        Model second;
        EXPECT_EQ(vztest::registeredViews(store, ListenerVisitors).size(), 2u);
        store->addVisitor(makeVisitor(1));
        EXPECT_EQ(second.rowCount(), 1);
    }
    EXPECT_EQ(vztest::registeredViews(store, ListenerVisitors).size(), 1u);
    store->addVisitor(makeVisitor(2));
    EXPECT_EQ(model->rowCount(), 2);
}

TEST_F(ModelTest, HostileTextsComeBackAsStoredAndShowAsPlainTextInToolTips)
{
    const std::vector<TVZVisitorRefer> visitors = hostileVisitors();
    for (const TVZVisitorRefer& visitor : visitors)
        store->addVisitor(visitor);
    ASSERT_EQ(model->rowCount(), static_cast<int>(visitors.size()));

    const int textColumns[] = {Model::ColumnName, Model::ColumnArea, Model::ColumnSource, Model::ColumnPage};
    for (int row = 0; row < model->rowCount(); ++row) {
        const TVZVisitorRefer visitor = model->visitorAt(model->index(row, 0));
        const QString stored = QString::fromStdString(visitor->pageTitle());
        SCOPED_TRACE(hostileTexts()[static_cast<size_t>(visitor->key().id - 9000)].what);
        for (int column : textColumns) {
            SCOPED_TRACE(column);
            const QString cell = model->cellText(visitor, column);
            EXPECT_TRUE(cell.contains(stored)) << "the model keeps the text as it came";

            // The tip shows the one-line form of the cell (the page column:
            // of the address) as written, cut to a bounded length.
            const QString tipped = column == Model::ColumnPage ? stored : cell;
            const QString expected = vzvisitortext::plainLine(tipped, vzvisitortext::kMaxToolTipChars);
            EXPECT_EQ(shownToolTip(toolTip(row, column)).remove(QLatin1Char('\n')),
                      QString(expected).remove(QLatin1Char('\n')));
        }
    }
    // The oldest row carries markup first: its tip shows the brackets.
    EXPECT_TRUE(shownToolTip(toolTip(model->rowCount() - 1, Model::ColumnName))
                    .startsWith(QStringLiteral("<b>x</b>")));
    // Placeholders in the area are not expanded by the area's own pattern.
    TVZVisitorRefer placeholders = makeVisitor(1);
    placeholders->setArea("%2");
    placeholders->setVisitorIp("%1");
    EXPECT_EQ(model->cellText(placeholders, Model::ColumnArea), QStringLiteral("%2(%1)"));
    placeholders->setReferrer("%2");
    placeholders->setKeyword("%1");
    EXPECT_EQ(model->cellText(placeholders, Model::ColumnSource), QStringLiteral("%2(%1)"));
}

} // namespace
