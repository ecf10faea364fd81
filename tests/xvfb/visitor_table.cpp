// The visitor table of the real client, signed in as the demo clerk against
// the simulated service, read off the screen: the service's visitors appear
// with their states, follow an invitation and a chat, leave; the filter bar
// counts them and its web-site selector filters the rows.
#include "vztest_windows.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

// On line in the demo world when the clerk signs in.
constexpr int kBeijing = 70001; // site 301, browsing
constexpr int kChengdu = 70101; // site 301, scripted, off line until it arrives
constexpr int kWuhan = 70102;   // site 302, scripted, off line until it arrives
const QStringList kOnlineAtStart{"王先生", "李女士", "陈先生", "黄女士"};

// The table's shown columns (the web-site id column is hidden).
constexpr int kNameColumn = 2;
constexpr int kClerkColumn = 10;
constexpr int kActionColumn = 11;

const char* const kTable = "visitorTable";
const char* const kCounts = "filterBarCount";
const char* const kSites = "filterBarSites";

QString countText(int visitors, int talking, int invited)
{
    const auto n = [](int v) { return v > 0 ? QString::number(v) : QString("-"); };
    return QString("访客数 %1 人   对话中 %2 人  已邀请 %3 人").arg(n(visitors), n(talking), n(invited));
}

class VisitorTableOnScreen : public vztest::WindowClientTest
{
protected:
    void SetUp() override
    {
        vztest::WindowClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(waitForRows(
            [](const QMap<QString, QJsonArray>& rows) {
                for (const QString& name : kOnlineAtStart) {
                    if (!rows.contains(name))
                        return false;
                }
                return true;
            },
            "the visitors on line at the sign-in"));
    }

    // The table's rows by visitor name; m_order keeps the names top down.
    QMap<QString, QJsonArray> readRows()
    {
        QString error;
        const QJsonArray all = rows(kTable, error);
        m_lastRows = error.isEmpty() ? QString::fromUtf8(QJsonDocument(all).toJson()) : error;
        m_order.clear();
        QMap<QString, QJsonArray> byName;
        for (const QJsonValue& v : all) {
            const QJsonArray row = v.toArray();
            const QString name = row.at(kNameColumn).toString();
            m_order << name;
            byName.insert(name, row);
        }
        return byName;
    }

    // Polls the table until done() holds; fails with the last rows read.
    bool waitForRows(const std::function<bool(const QMap<QString, QJsonArray>&)>& done, const QString& what)
    {
        const bool ok = m_client.waitUntil([&]() { return done(readRows()); }, what);
        EXPECT_TRUE(ok) << m_client.error().toStdString() << "\nthe table's last rows:\n"
                        << m_lastRows.toStdString();
        return ok;
    }

    bool waitForCell(const QString& name, int column, const QString& text)
    {
        return waitForRows(
            [&](const QMap<QString, QJsonArray>& rows) {
                return rows.contains(name) && rows[name].at(column).toString() == text;
            },
            name + " shows \"" + text + "\" in column " + QString::number(column));
    }
    bool waitForAction(const QString& name, const QString& action)
    {
        return waitForCell(name, kActionColumn, action);
    }

    bool waitForCounts(const QString& expected)
    {
        QString shown;
        const bool ok = m_client.waitUntil(
            [&]() {
                shown = widgetText(kCounts);
                return shown == expected;
            },
            "the filter bar shows \"" + expected + "\"");
        EXPECT_TRUE(ok) << "it shows \"" << shown.toStdString() << "\"\n" << m_client.error().toStdString();
        return ok;
    }

    void step(int visitor, const QString& what)
    {
        playVisitor({QJsonObject{{"visitor", visitor}, {"do", what}}});
    }

    bool choose(const QString& site)
    {
        return m_client.waitUntil(
            [&]() {
                return m_client.ask("widget-choose " + QUrl::toPercentEncoding(kSites) + " " +
                                    QUrl::toPercentEncoding(site)) == "ok";
            },
            "the selector offers " + site);
    }

    QStringList m_order;
    QString m_lastRows;
};

TEST_F(VisitorTableOnScreen, ServiceVisitorsAppearFollowTheirStateAndLeave)
{
    // The states of the demo world: browsing, in a chat with a colleague
    // (who serves it), invited by this clerk.
    waitForAction("王先生", "对话 邀请");
    waitForAction("陈先生", "邀请");
    waitForAction("李女士", "对话中");
    waitForAction("黄女士", "已邀请");
    waitForCell("李女士", kClerkColumn, "华华"); // the serving colleague's nick name
    waitForCounts(countText(4, 1, 1));

    // A visitor arrives: a new row on top.
    step(kChengdu, "arrive");
    ASSERT_TRUE(waitForAction("刘女士", "对话 邀请"));
    EXPECT_EQ(m_order.value(0), "刘女士") << m_lastRows.toStdString();
    waitForCounts(countText(5, 1, 1));

    // It starts a chat with the clerk; the clerk invites another one.
    step(kChengdu, "chat");
    waitForAction("刘女士", "对话中");
    waitForCell("刘女士", kClerkColumn, "小演");
    EXPECT_EQ(m_client.ask("invite " + QString::number(kBeijing)), "ok 0");
    waitForAction("王先生", "对话 已邀请");
    waitForCounts(countText(5, 2, 2));

    // It leaves the site; the client sees it at its visitor-list refresh:
    // its row goes, the others stay.
    playVisitor({QJsonObject{{"visitor", kChengdu}, {"do", "leave"}, {"silent", true}}});
    EXPECT_EQ(m_client.ask("refresh"), "ok");
    // On the way out its row may first show it offline, under its id.
    QStringList expected = kOnlineAtStart;
    expected.sort();
    waitForRows(
        [&](const QMap<QString, QJsonArray>&) {
            QStringList names = m_order;
            names.sort();
            return names == expected;
        },
        "the visitor who left is gone and the others stay");
    waitForCounts(countText(4, 1, 2));
}

TEST_F(VisitorTableOnScreen, ChosenWebSiteShowsOnlyItsVisitorsAndTheirCounts)
{
    ASSERT_TRUE(choose("示例论坛")) << m_client.error().toStdString();
    waitForRows(
        [](const QMap<QString, QJsonArray>& rows) {
            return rows.keys() == QStringList{"陈先生", "黄女士"};
        },
        "only the visitors of 示例论坛");
    waitForCounts(countText(2, 0, 1));

    // A visitor of the other site stays hidden; one of this site shows.
    step(kChengdu, "arrive");
    step(kWuhan, "arrive");
    waitForRows([](const QMap<QString, QJsonArray>& rows) { return rows.contains("吴先生"); },
                "the arriving visitor of 示例论坛");
    EXPECT_FALSE(readRows().contains("刘女士")) << m_lastRows.toStdString();
    waitForCounts(countText(3, 0, 1));

    ASSERT_TRUE(choose("全部网站")) << m_client.error().toStdString();
    waitForRows([](const QMap<QString, QJsonArray>& rows) { return rows.size() == 6; },
                "every visitor again");
    waitForCounts(countText(6, 1, 1));
}

} // namespace
