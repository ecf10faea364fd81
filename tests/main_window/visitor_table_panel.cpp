// The visitor table panel: how it sets the table up, the web-site filter
// over the hidden id column, and the double click that puts a visitor into
// the conversation list.
#include "VZDataModule.h"
#include "VZSortFilterProxyVisitorModel.h"
#include "VZTableWidget.h"
#include "VZTableWidgetContent.h"
#include "VZVisitorKinds.h"
#include "VZVisitorTableModel.h"

#include "paint_recorder.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace table_panel_tests {
namespace {

TVZVisitorRefer makeVisitor(int id, int website)
{
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, id);
    visitor->setName("visitor " + std::to_string(id));
    visitor->setState(VisitorBrowsing);
    visitor->setWebsiteId(website);
    visitor->setCheckedFlag(1);
    visitor->setSiteInviteEnabled(true);
    return visitor;
}

// What a mouse sends for a double click: press, release, double click,
// release (QTest::mouseDClick sends the third alone).
void doubleClick(QWidget* widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

class VisitorTableFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CVZDataModule::instance()->clear();
        m_panel.reset(createVisitorTableFrame(nullptr));
        m_panel->resize(1300, 320);
        m_panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_panel.get()));
    }
    void TearDown() override
    {
        m_panel.reset();
        CVZDataModule::instance()->clear();
    }

    void add(int id, int website)
    {
        CVZDataModule::instance()->addVisitor(makeVisitor(id, website));
        QApplication::processEvents();
    }
    // The visitor ids the table shows, top to bottom.
    std::vector<int> shown() const
    {
        std::vector<int> ids;
        QAbstractItemModel* proxy = m_panel->table()->model();
        for (int row = 0; row < proxy->rowCount(); ++row)
            ids.push_back(
                m_panel->model()->visitorAt(m_panel->proxy()->mapToSource(proxy->index(row, 0)))->key().id);
        return ids;
    }

    std::unique_ptr<CVZTableWidgetContent> m_panel;
};

TEST_F(VisitorTableFrame, IsSetUpAsTheWorkAreaShowsIt)
{
    CVZTableWidget* table = m_panel->table();
    EXPECT_EQ(m_panel->objectName(), "visitorTableFrame");
    EXPECT_EQ(table->objectName(), "visitorTable");
    EXPECT_EQ(m_panel->findChild<CVZTableWidget*>("visitorTable"), table);
    EXPECT_EQ(table->styleSheet(),
              "QTableView{border:1px solid #367b9c;}QHeaderView::section{background-color:"
              "rgb(248, 248, 248); padding: 6px;border: 1px solid #d8e3ee;}");
    EXPECT_EQ(table->model(), m_panel->proxy());
    EXPECT_EQ(m_panel->proxy()->sourceModel(), m_panel->model());
    EXPECT_TRUE(m_panel->proxy()->dynamicSortFilter());

    const QStringList labels = {"类型",     "渠道",         "访客姓名",     "访问次数",     "地域(IP)",
                                "停留时间", "最后活动时间", "来源(来源词)", "正在浏览页面", "最后接待客服",
                                "接待客服", "操作",         "网站ID"};
    ASSERT_EQ(table->model()->columnCount(), labels.size());
    for (int column = 0; column < labels.size(); ++column)
        EXPECT_EQ(table->model()->headerData(column, Qt::Horizontal).toString(), labels[column]);

    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(table->alternatingRowColors());
    EXPECT_FALSE(table->horizontalHeader()->sectionsMovable());
    EXPECT_FALSE(table->horizontalHeader()->highlightSections());
    EXPECT_FALSE(table->verticalHeader()->isVisible());
    EXPECT_FALSE(table->showGrid());
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::AllEditTriggers);
    EXPECT_TRUE(table->hasMouseTracking());
    EXPECT_FALSE(table->isSortingEnabled());

    // At least the given widths (a header wider than its column gets more),
    // the page column taking the rest.
    const int widths[] = {90, 62, 180, 64, 92, 118, 190, 90, 74, 125};
    for (int column = 2; column <= 11; ++column) {
        EXPECT_GE(table->columnWidth(column), widths[column - 2]) << "column " << column;
        EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(column), QHeaderView::Fixed)
            << "column " << column;
    }
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(1), QHeaderView::ResizeToContents);
    EXPECT_TRUE(table->isColumnHidden(12));
    EXPECT_EQ(m_panel->minimumHeight(), 180);
    EXPECT_EQ(m_panel->maximumHeight(), 350);

    add(1, 1);
    EXPECT_EQ(table->rowHeight(0), 25);
    EXPECT_EQ(table->frameGeometry().topLeft(), QPoint(1, 1));
}

TEST_F(VisitorTableFrame, FiltersByTheWebsiteIdAsAWholeNumber)
{
    add(1, 1);
    add(2, 12);
    add(3, 2);
    add(4, 1);
    add(5, 21);
    EXPECT_EQ(shown(), (std::vector<int>{5, 4, 3, 2, 1}));

    m_panel->webSiteFilter(1);
    EXPECT_EQ(shown(), (std::vector<int>{4, 1}));
    m_panel->webSiteFilter(12);
    EXPECT_EQ(shown(), (std::vector<int>{2}));
    m_panel->webSiteFilter(7);
    EXPECT_TRUE(shown().empty());
    m_panel->webSiteFilter(-1);
    EXPECT_EQ(shown(), (std::vector<int>{5, 4, 3, 2, 1}));
}

TEST_F(VisitorTableFrame, AVisitorArrivingForAnotherSiteStaysHidden)
{
    add(1, 1);
    m_panel->webSiteFilter(1);
    add(2, 2);
    add(3, 12);
    EXPECT_EQ(shown(), (std::vector<int>{1}));
    add(4, 1);
    EXPECT_EQ(shown(), (std::vector<int>{4, 1}));
    // A visitor who moves to the filtered site is shown once the change is told.
    TVZVisitorRefer moved = CVZDataModule::instance()->visitorByKey({CVZContact::KindVisitor, 2});
    moved->setWebsiteId(1);
    CVZDataModule::instance()->updateVisitor(moved);
    QApplication::processEvents();
    EXPECT_EQ(shown(), (std::vector<int>{4, 2, 1}));
    m_panel->webSiteFilter(-1);
    EXPECT_EQ(shown(), (std::vector<int>{4, 3, 2, 1}));
}

TEST_F(VisitorTableFrame, TheFilterReadsTheVisitorNotAVisibleColumn)
{
    // A name that looks like the site id does not let a visitor through.
    TVZVisitorRefer visitor = makeVisitor(1, 5);
    visitor->setName("3");
    CVZDataModule::instance()->addVisitor(visitor);
    add(2, 3);
    m_panel->webSiteFilter(3);
    EXPECT_EQ(shown(), (std::vector<int>{2}));
}

TEST_F(VisitorTableFrame, ADoubleClickOnAnyCellAsksOnceForTheConversationList)
{
    add(1, 1);
    add(2, 2);
    add(3, 1);
    m_panel->webSiteFilter(1);
    std::vector<std::pair<int, int32_t>> asked;
    QObject::connect(m_panel.get(), &CVZTableWidgetContent::addUnReadVisitor,
                     [&](TVZVisitorRefer v, int32_t count) { asked.emplace_back(v->key().id, count); });
    CVZTableWidget* table = m_panel->table();
    for (int column : {0, 2, 5, 8, 11}) {
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE("column " + std::to_string(column) + " row " + std::to_string(row));
            asked.clear();
            const QRect cell = table->visualRect(table->model()->index(row, column));
            doubleClick(table->viewport(), cell.center());
            const int expected = row == 0 ? 3 : 1;
            EXPECT_EQ(asked, (std::vector<std::pair<int, int32_t>>{{expected, 0}}));
        }
    }
    asked.clear();
    doubleClick(table->viewport(), QPoint(20, 150));
    EXPECT_TRUE(asked.empty()) << "below the last row";
}

// A changed visitor repaints its own cells where they are in sight: not the
// whole table, not its header, nothing for a row out of sight; the changes of
// one turn are painted together, once.
TEST_F(VisitorTableFrame, AChangeRepaintsOnlyTheChangedCellsInSightOnceATurn)
{
    CVZDataModule* store = CVZDataModule::instance();
    for (int id = 1; id <= 300; ++id)
        store->addVisitor(makeVisitor(id, 1));
    CVZTableWidget* table = m_panel->table();
    QWidget* viewport = table->viewport();
    vztest::CPaintRecorder recorder({viewport, table->horizontalHeader()->viewport(), m_panel.get()});
    const QRect inSight = viewport->rect();
    const int lastInSight = table->rowAt(inSight.bottom());
    ASSERT_GE(lastInSight, 3) << "the table shows a few rows";
    ASSERT_LT(lastInSight, 200);
    // Visitor 300 arrived last: row 0; visitor 5 is far below the rows in sight.
    ASSERT_EQ(shown().front(), 300);
    const auto cells = [&](std::vector<int> rows, int firstColumn, int lastColumn) {
        QRegion region;
        for (int row : rows) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                if (!table->isColumnHidden(column))
                    region += table->visualRect(table->model()->index(row, column));
            }
        }
        return region.intersected(inSight);
    };
    const int lastColumn = CVZVisitorTableModel::ColumnCount - 1;
    struct SCase
    {
        const char* what;
        std::vector<int> changed; // visitor ids, changed in one turn
        QRegion repainted;
    };
    const SCase cases[] = {
        {"a row out of sight", {5}, QRegion()},
        {"the second row", {299}, cells({1}, 0, lastColumn)},
        {"three rows, one out of sight", {300, 5, 298}, cells({0, 2}, 0, lastColumn)},
        {"the same row three times", {299, 299, 299}, cells({1}, 0, lastColumn)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (int id : c.changed) {
            TVZVisitorRefer visitor = store->visitorByKey({CVZContact::KindVisitor, id});
            // Narrower than the column's header: no column changes its width.
            visitor->setName("v" + std::to_string(id));
            store->updateVisitor(visitor);
        }
        const std::vector<vztest::CPaintRecorder::SPaint> paints = recorder.take();
        const auto onViewport = vztest::CPaintRecorder::of(paints, viewport);
        if (c.repainted.isEmpty()) {
            EXPECT_TRUE(paints.empty()) << paints.size() << " paints";
            continue;
        }
        ASSERT_EQ(onViewport.size(), 1u);
        EXPECT_EQ(onViewport[0].region, c.repainted);
        EXPECT_TRUE(vztest::CPaintRecorder::of(paints, table->horizontalHeader()->viewport()).empty());
        // What lies under the rows is painted under them only.
        for (const auto& paint : vztest::CPaintRecorder::of(paints, m_panel.get()))
            EXPECT_EQ(paint.region, c.repainted.translated(viewport->mapTo(m_panel.get(), QPoint())));
    }

    // The stay column's tick repaints that column's cells in sight.
    m_panel->model()->onTimeOutEvent();
    std::vector<int> rowsInSight;
    for (int row = 0; row <= lastInSight; ++row)
        rowsInSight.push_back(row);
    const auto paints = vztest::CPaintRecorder::of(recorder.take(), viewport);
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0].region,
              cells(rowsInSight, CVZVisitorTableModel::ColumnStay, CVZVisitorTableModel::ColumnStay));
}

} // namespace
} // namespace table_panel_tests
