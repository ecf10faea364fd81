// How the visitor table uses the room it has: header labels that do not fit
// end in "…" inside the sections' padding, width beyond the columns' own
// goes to the columns whose texts are cut, and the table grows with the
// main window.
#include "VZDataModule.h"
#include "VZOnlineClerkMainWindow.h"
#include "VZPlatformContent.h"
#include "VZTableHeaderView.h"
#include "VZTableWidget.h"
#include "VZTableWidgetContent.h"
#include "VZVisitorKinds.h"
#include "VZVisitorTableModel.h"
#include "main_window_fakes.h"
#include "store_fixture.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

namespace table_layout_tests {
namespace {

constexpr int kPage = CVZVisitorTableModel::ColumnPage;
constexpr int kSource = CVZVisitorTableModel::ColumnSource;
constexpr int kArea = CVZVisitorTableModel::ColumnArea;
const int kGivenWidths[] = {90, 62, 180, 64, 92, 118, 190, 90, 74, 125}; // columns 2 to 11

TVZVisitorRefer visitorWith(int id, const std::string& area, const std::string& referrer)
{
    TVZVisitorRefer visitor = vztest::makeVisitor(id);
    visitor->setName("访客姓名" + std::to_string(id));
    visitor->setArea(area);
    visitor->setVisitorIp("203.0.113.77");
    visitor->setReferrer(referrer);
    visitor->setPageTitle("首页");
    return visitor;
}

class VisitorTableLayout : public vztest::StoreTest
{
protected:
    void SetUp() override
    {
        vztest::StoreTest::SetUp();
        panel.reset(createVisitorTableFrame(nullptr));
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    void TearDown() override
    {
        panel.reset();
        vztest::StoreTest::TearDown();
    }

    void resizeTo(int width)
    {
        panel->resize(width, 300);
        QApplication::processEvents();
    }
    void add(const TVZVisitorRefer& visitor)
    {
        store->addVisitor(visitor);
        QApplication::processEvents(); // the refit waits for the end of the turn
    }
    int width(int column) const { return panel->table()->columnWidth(column); }
    // The width a cell text of the first row needs to show whole.
    int textWidth(int column) const
    {
        const QString text =
            panel->model()->cellText(panel->model()->visitorAt(panel->model()->index(0, 0)), column);
        return QFontMetrics(panel->table()->font()).horizontalAdvance(text);
    }
    int shownColumnsWidth() const
    {
        int sum = 0;
        for (int column = 0; column < CVZVisitorTableModel::ColumnCount; ++column)
            sum += panel->table()->isColumnHidden(column) ? 0 : width(column);
        return sum;
    }

    std::unique_ptr<CVZTableWidgetContent> panel;
};

TEST_F(VisitorTableLayout, AHeaderLabelTakesThePaddingWhenItMustAndEndsInAnEllipsisWhenEvenThatIsShort)
{
    CVZTableHeaderView* header = panel->header();
    ASSERT_EQ(panel->table()->horizontalHeader(), header);
    EXPECT_EQ(header->labelInset(), 7) << "the style sheet's border and padding";
    const int least = header->leastLabelInset();
    EXPECT_EQ(least, 3);
    const QString label = "正在浏览页面";
    const int advance = header->fontMetrics().horizontalAdvance(label);

    struct Case
    {
        const char* what;
        int pageWidth; // 0: as wide as the panel lets it
        bool whole;
    };
    const Case cases[] = {{"room with its padding", 0, true},
                          {"room only in the padding", advance + 2 * least + 4, true},
                          {"too little room", advance - 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The page column's width grows with the panel's: the panel width
        // that gives it the case's width is looked for by halving.
        resizeTo(1900);
        if (c.pageWidth > 0) {
            int low = 300;
            int high = 1900;
            while (low < high) {
                const int middle = (low + high) / 2;
                resizeTo(middle);
                if (width(kPage) >= c.pageWidth)
                    high = middle;
                else
                    low = middle + 1;
            }
            resizeTo(low);
        }
        if (c.pageWidth > 0) {
            ASSERT_EQ(width(kPage), c.pageWidth);
        }
        const QString shown = header->shownLabel(kPage);
        if (c.whole) {
            EXPECT_EQ(shown, label) << "in " << width(kPage);
        } else {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(shown.startsWith("正在")) << "cut at the end only: " << shown.toStdString();
        }
        EXPECT_LE(header->fontMetrics().horizontalAdvance(shown), width(kPage) - 2 * least);

        // The label is drawn, and no glyph is cut at the section's edges:
        // beside each border the least room holds only background and border.
        const QImage image = header->grab().toImage();
        const int left = header->sectionViewportPosition(kPage);
        const int right = left + width(kPage) - 1;
        const auto inked = [&](int from, int to) {
            int count = 0;
            for (int y = least; y < image.height() - least; ++y) {
                for (int x = from; x <= to; ++x) {
                    const QColor colour = image.pixelColor(x, y);
                    count += std::min({colour.red(), colour.green(), colour.blue()}) < 200 ? 1 : 0;
                }
            }
            return count;
        };
        EXPECT_GT(inked(left + least, right - least), 20) << "the label shows";
        EXPECT_EQ(inked(left, left + least - 1) + inked(right - least + 1, right), 0);
    }
}

TEST_F(VisitorTableLayout, WidthBeyondTheColumnsOwnGoesToTheColumnsWhoseTextsAreCut)
{
    add(visitorWith(1, "内蒙古自治区呼和浩特市赛罕区", "https://www.search.example.com/s?wd=智能手表"));
    struct Case
    {
        const char* what;
        int panelWidth;
    };
    for (const Case& c : {Case{"room for every text", 1900}, Case{"room for part of them", 1260}}) {
        SCOPED_TRACE(c.what);
        resizeTo(c.panelWidth);
        for (int column = 2; column <= 11; ++column) {
            if (column != kPage) {
                EXPECT_GE(width(column), kGivenWidths[column - 2]) << "column " << column;
            }
        }
        EXPECT_EQ(shownColumnsWidth(), panel->table()->viewport()->width()) << "the columns fill the table";
        EXPECT_GT(width(kSource), 118);
        EXPECT_GT(width(kArea), 180);
    }
    resizeTo(1900);
    EXPECT_GE(width(kSource), textWidth(kSource)) << "the source shows whole";
    EXPECT_GE(width(kArea), textWidth(kArea));
    EXPECT_GT(width(kPage), 190) << "the rest goes to the page column";

    // A short source keeps its own width; the page column takes the rest.
    store->clear();
    panel.reset(createVisitorTableFrame(nullptr));
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    add(visitorWith(2, "北京", "百度"));
    resizeTo(1900);
    EXPECT_EQ(width(kSource), 118);
    EXPECT_EQ(width(kArea), 180);
    EXPECT_GT(width(kPage), 190 + 400);
    EXPECT_EQ(shownColumnsWidth(), panel->table()->viewport()->width());

    // Too narrow for the columns' own widths: the page column gives way,
    // but only down to what its texts need, taken from what the others do
    // not need.
    resizeTo(900);
    EXPECT_LT(width(kPage), 190);
    EXPECT_LT(width(kSource), 118) << "a short source spares width";
    EXPECT_GE(width(kSource), panel->header()->labelWidthNeeded(QStringLiteral("来源(来源词)")));
}

TEST_F(VisitorTableLayout, AtTheLeastWidthThePageColumnTakesWhatTheOthersDoNotNeed)
{
    TVZVisitorRefer visitor = visitorWith(4, "杭州", "http://search.example.com/");
    visitor->setVisitorIp("10.5.0.1");
    visitor->setPageTitle("家用净水器 RO反渗透 五年滤芯 - 产品中心");
    add(visitor);
    // The table's width in a main window of 1055 pixels, and less.
    for (int panelWidth : {1040, 1000}) {
        SCOPED_TRACE(panelWidth);
        resizeTo(panelWidth);
        // What the page column had when the others kept their own widths.
        const int own = 190 + panel->table()->viewport()->width() - width(0) - width(1) -
                        std::accumulate(std::begin(kGivenWidths), std::end(kGivenWidths), 0);
        EXPECT_GT(width(kPage), own + 30) << "the page column takes what the others spare";
        EXPECT_LT(width(kArea), 180) << "the region gives what it does not need";
        EXPECT_GE(width(kArea), textWidth(kArea) + 10);
        EXPECT_EQ(width(CVZVisitorTableModel::ColumnActions), 125) << "room for the action buttons";
    }
    // Room enough: every column keeps its own width and the page the rest.
    resizeTo(1900);
    EXPECT_EQ(width(kArea), 180);
    EXPECT_GT(width(kPage), 190);
}

TEST_F(VisitorTableLayout, ATextThatGrowsLaterGetsTheRoomItNeeds)
{
    TVZVisitorRefer visitor = visitorWith(3, "北京", "百度");
    add(visitor);
    resizeTo(1900);
    ASSERT_EQ(width(kSource), 118);
    visitor->setReferrer("https://www.search.example.com/s?wd=运动手环&ie=utf-8");
    store->updateVisitor(visitor);
    QApplication::processEvents();
    EXPECT_GE(width(kSource), textWidth(kSource));
}

// A chat panel that would like the height the client's chat panel likes.
class TallChatPanel : public vztest::RecordingChatPanel
{
public:
    QSize sizeHint() const override { return QSize(600, 700); }
};

class TallPanelsScope : public vztest::RecordingPanelsScope
{
public:
    IVZChatPanel* createChatPanel() override { return chat = new TallChatPanel; }
};

class WorkAreaHeight : public vztest::StoreTest
{
protected:
    void TearDown() override
    {
        CVZClerkTreeModel::releaseInstance();
        vztest::StoreTest::TearDown();
    }

    TallPanelsScope panels;
};

TEST_F(WorkAreaHeight, TheVisitorTableGrowsWithTheMainWindowBetweenItsLeastAndGreatestHeight)
{
    auto window = std::make_unique<CVZOnlineClerkMainWindow>();
    CVZTableWidgetContent* table = window->workArea()->visitorTable();
    // Sized before it shows, as the client's window is, and placed by the
    // test: the window would otherwise fit itself into the offscreen screen
    // (800 x 600).
    window->resize(1055, 700);
    window->move(0, 0);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();
    const int small = table->height();
    window->resize(1400, 900);
    QApplication::processEvents();
    const int large = table->height();
    EXPECT_GT(small, 180) << "more than its least height";
    EXPECT_GT(large, small + 40) << "the table takes a share of the added height";
    EXPECT_LE(large, 350);
    window->resize(1600, 1400);
    QApplication::processEvents();
    EXPECT_EQ(table->height(), 350);
}

} // namespace
} // namespace table_layout_tests
