// The access track list: the fixed rows, the visited pages grouped by day,
// newest first, the operations that name another visitor, clicks through the
// shell and outside texts shown as plain text.
#include "VZAccessTrackKinds.h"
#include "VZAccessTrackListSortFilterModel.h"
#include "VZAccessTrackListView.h"
#include "VZRecords.h"
#include "VZShell.h"
#include "one_line_check.h"
#include "store_fixture.h"
#include "vztest_hostile_visitors.h"

#include <QApplication>
#include <QDateTime>
#include <QHelpEvent>
#include <QStandardItemModel>
#include <QToolTip>
#include <gtest/gtest.h>

#include <memory>

using namespace vzaccesstrack;

namespace {

int32_t at(int year, int month, int day, int hour, int minute, int second)
{
    return static_cast<int32_t>(
        QDateTime(QDate(year, month, day), QTime(hour, minute, second)).toSecsSinceEpoch());
}

struct Row
{
    int kind;
    QString text;
};

class AccessTrackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = std::make_unique<CVZAccessTrackListView>();
        view->createModel();
        view->resize(320, 600);
        view->setRecordSource(
            [this](const CVZContact::SVZContactKey& key, std::vector<SVZVisitorPageRecord>& out) {
                askedFor.push_back(key.id);
                out = records;
                return 0;
            });
    }

    std::vector<Row> rows() const
    {
        std::vector<Row> out;
        QAbstractItemModel* model = view->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, 0);
            out.push_back({index.data(RoleKind).toInt(), index.data(Qt::DisplayRole).toString()});
        }
        return out;
    }

    TVZVisitorRefer visitor(int id, int state = VisitorBrowsing)
    {
        TVZVisitorRefer v = vztest::makeVisitor(id, state);
        v->setReceptionClerkName("小王");
        v->setInTime(at(2026, 12, 15, 9, 30, 0));
        v->setOnlineTime(at(2026, 12, 15, 9, 41, 7));
        v->setPageTitle("价格表");
        v->setPageUrl("https://shop.example.com/prices");
        return v;
    }

    static SVZVisitorPageRecord record(int32_t time, const std::string& name, const std::string& url)
    {
        SVZVisitorPageRecord r;
        r.insertTime = time;
        r.webName = name;
        r.webUrl = url;
        return r;
    }

    // The tool tip shown over proxy row r.
    QString toolTipAt(int r)
    {
        QToolTip::hideText();
        const QRect rect = view->visualRect(view->model()->index(r, 0));
        const QPoint pos = rect.center();
        QHelpEvent help(QEvent::ToolTip, pos, view->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(view->viewport(), &help);
        // A row without a tip ignores the event (a tip already fading out
        // may still count as visible).
        if (!help.isAccepted())
            return QString();
        return QToolTip::isVisible() ? vztest::shownToolTip(QToolTip::text()) : QString();
    }

    std::unique_ptr<CVZAccessTrackListView> view;
    std::vector<SVZVisitorPageRecord> records;
    std::vector<int> askedFor;
};

TEST_F(AccessTrackTest, FixedRowsShowTheVisitorAndNoVisitorAgainAfterClear)
{
    std::vector<Row> start = rows();
    ASSERT_EQ(start.size(), 5u);
    EXPECT_EQ(start[0].text, QStringLiteral("历史接待客服："));
    EXPECT_EQ(start[3].text, QStringLiteral("无"));

    ASSERT_EQ(view->setVisitor(visitor(42)), 0);
    EXPECT_EQ(view->visitorId(), 42);
    EXPECT_EQ(askedFor, std::vector<int>{42});
    const std::vector<Row> shown = rows();
    ASSERT_EQ(shown.size(), 5u);
    const std::vector<int> kinds{KindReceptionClerk, KindEntryTime, KindCurrentPageLabel, KindCurrentPage,
                                 KindVisitedLabel};
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(shown[i].kind, kinds[i]) << i;
    EXPECT_EQ(shown[0].text, QStringLiteral("历史接待客服： 小王"));
    EXPECT_EQ(shown[1].text, QStringLiteral("进入时刻：09:30:00"));
    EXPECT_EQ(shown[2].text, QStringLiteral("正在浏览页面："));
    EXPECT_EQ(shown[3].text, QStringLiteral("09:41:07 价格表"));
    EXPECT_EQ(shown[4].text, QStringLiteral("已浏览的页面："));

    records = {record(at(2026, 12, 14, 10, 0, 0), "首页", "https://shop.example.com/")};
    view->loadVisitor(visitor(42));
    EXPECT_EQ(rows().size(), 7u);
    view->clear();
    const std::vector<Row> cleared = rows();
    ASSERT_EQ(cleared.size(), 5u);
    EXPECT_EQ(view->visitorId(), 0);
    EXPECT_EQ(cleared[0].text, QStringLiteral("历史接待客服： 无"));
    EXPECT_EQ(cleared[1].text, QStringLiteral("进入时刻："));
    EXPECT_EQ(cleared[3].text, QStringLiteral(" 无"));
}

TEST_F(AccessTrackTest, OfflineVisitorKeepsThePlaceholderAndItOpensNothing)
{
    CVZRecordingShell shell;
    CVZShellScope scope(shell);
    view->show();
    view->loadVisitor(visitor(7, VisitorOffline));
    EXPECT_EQ(rows()[3].text, QStringLiteral(" 无"));
    EXPECT_EQ(toolTipAt(3), QStringLiteral("无"));
    view->doubleClickedItem(view->model()->index(3, 0));
    // The label rows show no tool tip and open nothing either.
    for (const int row : {0, 1, 2, 4}) {
        EXPECT_TRUE(toolTipAt(row).isEmpty()) << row;
        view->doubleClickedItem(view->model()->index(row, 0));
    }
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(AccessTrackTest, DaysNewestFirstEachHeaderAboveItsOwnPagesNewestFirst)
{
    view->loadVisitor(visitor(42));
    // Added out of order, over three days; one page at the first second of a day.
    EXPECT_EQ(view->addPage(42, at(2026, 12, 13, 8, 0, 0), "A", "https://a.example/1"), 0);
    EXPECT_EQ(view->addPage(42, at(2026, 12, 15, 9, 0, 0), "C2", "https://a.example/5"), 0);
    EXPECT_EQ(view->addPage(42, at(2026, 12, 14, 0, 0, 0), "B-midnight", "https://a.example/2"), 0);
    EXPECT_EQ(view->addPage(42, at(2026, 12, 15, 7, 30, 0), "C1", "https://a.example/4"), 0);
    EXPECT_EQ(view->addPage(42, at(2026, 12, 14, 23, 59, 59), "", "https://a.example/3"), 0);
    EXPECT_EQ(view->addPage(42, at(2026, 12, 13, 8, 0, 0), "A", "https://a.example/1"), 0) << "not merged";

    std::vector<Row> all = rows();
    std::vector<QString> tail;
    for (std::size_t i = 5; i < all.size(); ++i)
        tail.push_back(all[i].text);
    const std::vector<QString> expected{
        "2026-12-15",          "09:00:00 C2", "07:30:00 C1", "2026-12-14", "23:59:59 https://a.example/3",
        "00:00:00 B-midnight", "2026-12-13",  "08:00:00 A",  "08:00:00 A",
    };
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(all[5].kind, KindDay);
    EXPECT_EQ(all[6].kind, KindVisitedPage);
}

TEST_F(AccessTrackTest, OperationsForAnotherVisitorChangeNothing)
{
    EXPECT_EQ(view->addPage(0, at(2026, 12, 15, 9, 0, 0), "x", "https://x.example/"), 0)
        << "no visitor shown: id 0 is the one shown";
    view->clear();
    view->loadVisitor(visitor(42));
    EXPECT_EQ(view->addPage(43, at(2026, 12, 15, 9, 0, 0), "x", "https://x.example/"), -2);
    EXPECT_EQ(view->setReceptionClerk(43, "x"), -2);
    EXPECT_EQ(view->setEntryTime(43, 5), -2);
    EXPECT_EQ(view->setCurrentPage(43, 5, "x", "https://x.example/"), -3);
    EXPECT_EQ(rows().size(), 5u);
    EXPECT_EQ(rows()[3].text, QStringLiteral("09:41:07 价格表"));
    EXPECT_EQ(view->loadVisitor(vztest::makeVisitor(0)), -1);
    EXPECT_EQ(view->visitorId(), 42);

    CVZAccessTrackListView bare;
    EXPECT_EQ(bare.addPage(0, 1, "x", "y"), -1) << "no model";
    EXPECT_EQ(bare.setCurrentPage(0, 1, "x", "y"), -2);
}

TEST_F(AccessTrackTest, ClicksOpenPagesThroughTheShellOnlyForWebAddresses)
{
    CVZRecordingShell shell;
    CVZShellScope scope(shell);
    view->loadVisitor(visitor(42));
    view->addPage(42, at(2026, 12, 15, 9, 0, 0), "web", "https://a.example/page?q=1");
    view->addPage(42, at(2026, 12, 15, 8, 0, 0), "script", "javascript:alert(1)");
    view->addPage(42, at(2026, 12, 15, 7, 0, 0), "file", "file:///etc/passwd");
    for (int r = 0; r < view->model()->rowCount(); ++r)
        view->doubleClickedItem(view->model()->index(r, 0));
    std::vector<QString> opened;
    for (const auto& call : shell.calls)
        opened.push_back(call.target);
    EXPECT_EQ(opened,
              (std::vector<QString>{"https://shop.example.com/prices", "https://a.example/page?q=1"}));
}

TEST_F(AccessTrackTest, HostileTitlesAndAddressesStayPlainTextInRowsAndToolTips)
{
    view->show();
    view->loadVisitor(visitor(42));
    int32_t time = at(2026, 12, 15, 8, 0, 0);
    std::vector<QString> sent;
    for (const vztest::SHostileText& hostile : vztest::hostileTexts()) {
        const QString text = QString::fromUtf8(hostile.text.data(), int(hostile.text.size()));
        view->addPage(42, time++, text, QStringLiteral("https://a.example/"));
        sent.push_back(text.isEmpty() ? QStringLiteral("https://a.example/") : text);
    }
    view->setCurrentPage(42, time, QString::fromUtf8(vztest::hostileTexts().front().text.c_str()),
                         QStringLiteral("https://a.example/"));
    view->resize(320, 40 * 20);
    // The model keeps each text as it came; its tool tip shows it as written.
    std::vector<QString> rowsSeen;
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const QModelIndex index = view->model()->index(r, 0);
        if (index.data(RoleKind).toInt() != KindVisitedPage)
            continue;
        const QString text = index.data(Qt::DisplayRole).toString();
        rowsSeen.push_back(text.mid(text.indexOf(QLatin1Char(' ')) + 1));
        view->scrollTo(index);
        const QString tip = toolTipAt(r);
        EXPECT_TRUE(vztest::isOneLineOfText(tip.left(600).remove(QLatin1Char('\n')))) << r;
    }
    std::reverse(rowsSeen.begin(), rowsSeen.end());
    EXPECT_EQ(rowsSeen, sent);
    EXPECT_EQ(toolTipAt(3), QStringLiteral("<b>x</b><script>alert(1)</script>"));
    // Painting every row with the hostile texts must not fail.
    QPixmap canvas(view->size());
    view->render(&canvas);
}

} // namespace
