// The visitor table panel (store, model, web-site proxy, table and delegate)
// with 1,000 and 5,000 visitors, offscreen, beside a plain QTableView over a
// QStandardItemModel holding the same rows' texts, in the same run. Each
// variant and size runs in a child process of its own, so that its peak RSS
// is its own.
//
// Operations, each followed by a synchronous repaint of the viewport (the
// paint the event loop would run next is part of what the clerk waits for):
//   load     the online-visitor lists of 5 web sites arrive, one reply per
//            site; a reply's visitors are added in one GUI-thread slice
//   refresh  the 300-s visitor-list refresh: per site one slice in which
//            every visitor is updated, 5 % leave (offline update) and as
//            many new ones arrive
//   tick     the 1-s stay-time tick (the model's tick; the plain table sets
//            the stay text of every row)
//   sort     sorting by the name column, then by the web-site column. The
//            panel's table is not sortable, and its model answers tool tips
//            only, so nothing in it sorts; measured instead: a proxy of the
//            panel's proxy class whose order compares the model's cell texts,
//            set on the panel's table, as a sortable table would sort. The
//            plain table sorts its model.
//   filter   choosing one web site, then all web sites again, 5 times (the
//            plain table hides and shows rows)
//   scroll   one page down, 20 times
// Reported per operation: ms for the whole operation (per tick and per page
// for the tick and the scroll), the longest slice (the longest time the GUI
// thread stays away from its event loop), and the peak RSS of the process at
// the end; each the median of kRounds children per variant, run in turns.
//
// Usage: bench_visitor_table [--quick]   (--quick: 1,000 visitors only)
#include "VZDataModule.h"
#include "VZSortFilterProxyVisitorModel.h"
#include "VZTableWidget.h"
#include "VZTableWidgetContent.h"
#include "VZVisitorTableModel.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;
constexpr int kFilterRounds = 5;
constexpr int kSites = 5;
constexpr int kScrollPages = 20;
constexpr int kColumns = 13;
constexpr int kStayColumn = 5;
constexpr int kNameColumn = 2;
constexpr int kSiteColumn = 12;

const char* const kOperations[] = {"load", "refresh", "tick", "sort", "filter", "scroll"};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long peakRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

struct SFigure
{
    double totalMs = 0;
    double stallMs = 0;
};

// Times slices of GUI-thread work; the longest one is the stall.
class CSlices
{
public:
    template <class Work> void run(Work work)
    {
        const auto start = Clock::now();
        work();
        const double ms = msSince(start);
        m_figure.totalMs += ms;
        m_figure.stallMs = std::max(m_figure.stallMs, ms);
    }
    SFigure figure() const { return m_figure; }

private:
    SFigure m_figure;
};

TVZVisitorRefer makeVisitor(int id)
{
    TVZVisitorRefer visitor;
    visitor->setKey(CVZContact::KindVisitor, id);
    visitor->setName(id % 7 == 0 ? std::string() : "访客" + std::to_string(id));
    visitor->setWebsiteId(1 + id % kSites);
    visitor->setState(1 + id % 4);
    visitor->setCheckedFlag(id % 3 == 0 ? 0 : 1);
    visitor->setSiteInviteEnabled(id % 11 != 0);
    visitor->setIdentity(1 + id % 4);
    visitor->setChatMark(id % 3);
    visitor->setVisitTimes(1 + id % 9);
    visitor->setArea(id % 5 == 0 ? std::string() : "广东省深圳市");
    visitor->setVisitorIp("10.0." + std::to_string(id / 256 % 256) + "." + std::to_string(id % 256));
    visitor->setReferrer(id % 4 == 0 ? std::string()
                                     : "https://www.example.com/search?q=" + std::to_string(id));
    visitor->setKeyword(id % 6 == 0 ? std::string() : "手表 " + std::to_string(id % 100));
    visitor->setPageTitle("产品页面 " + std::to_string(id % 300) + " - 在线商城");
    visitor->setPageUrl("https://shop.example.com/item/" + std::to_string(id));
    visitor->setOnlineTime(int(QDateTime::currentSecsSinceEpoch()) - id % 3600);
    visitor->setLastClerkId(id % 2 == 0 ? 0 : 7);
    visitor->setReceptionClerkId(7);
    return visitor;
}

// The visitor ids of the first load and of the refresh that follows.
std::vector<int> firstIds(int count)
{
    std::vector<int> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(100000 + i);
    return ids;
}
bool leavesAtRefresh(int id)
{
    return id % 20 == 3;
}
std::vector<int> arrivingIds(int count)
{
    std::vector<int> ids;
    for (int i = 0; i < count / 20; ++i)
        ids.push_back(200000 + i);
    return ids;
}

// What both variants must do; each answers with its own means.
class CVariant
{
public:
    virtual ~CVariant() = default;
    virtual QTableView* view() = 0;
    virtual void addVisitors(const std::vector<TVZVisitorRefer>& visitors) = 0;
    virtual void updateVisitors(const std::vector<TVZVisitorRefer>& visitors) = 0;
    virtual void tick() = 0;
    virtual void sort(int column) = 0;
    virtual void unsort() = 0;
    virtual void filter(int site) = 0;
    virtual void endSorting() {}

    void repaint() { view()->viewport()->repaint(); }
};

class CPanelVariant : public CVariant
{
public:
    CPanelVariant() : m_panel(createVisitorTableFrame(nullptr))
    {
        m_panel->resize(1400, 350);
        m_panel->show();
    }
    QTableView* view() override { return m_panel->table(); }
    void addVisitors(const std::vector<TVZVisitorRefer>& visitors) override
    {
        for (const TVZVisitorRefer& visitor : visitors)
            CVZDataModule::instance()->addVisitor(visitor);
    }
    void updateVisitors(const std::vector<TVZVisitorRefer>& visitors) override
    {
        for (const TVZVisitorRefer& visitor : visitors)
            CVZDataModule::instance()->updateVisitor(visitor);
    }
    void tick() override { m_panel->model()->onTimeOutEvent(); }
    void sort(int column) override
    {
        if (!m_sorting) {
            m_sorting = std::make_unique<CSortingProxy>();
            m_sorting->setSourceModel(m_panel->model());
            m_sorting->setDynamicSortFilter(true);
            m_panel->table()->setModel(m_sorting.get());
        }
        m_sorting->sort(column);
    }
    void unsort() override { m_sorting->sort(kSiteColumn); }
    // Back to the panel's own proxy, unsorted.
    void endSorting() override
    {
        m_panel->table()->setModel(m_panel->proxy());
        m_sorting.reset();
    }
    void filter(int site) override { m_panel->webSiteFilter(site); }

private:
    class CSortingProxy : public CVZSortFilterProxyVisitorModel
    {
    protected:
        bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
        {
            auto* model = static_cast<CVZVisitorTableModel*>(sourceModel());
            return model->cellText(model->visitorAt(left), left.column()) <
                   model->cellText(model->visitorAt(right), right.column());
        }
    };

    std::unique_ptr<CVZTableWidgetContent> m_panel;
    std::unique_ptr<CSortingProxy> m_sorting;
};

// The same rows as texts and icons of a QStandardItemModel, newest first.
class CPlainVariant : public CVariant
{
public:
    CPlainVariant()
    {
        m_model.setColumnCount(kColumns);
        m_view.setModel(&m_model);
        m_view.verticalHeader()->setDefaultSectionSize(25);
        m_view.verticalHeader()->hide();
        m_view.resize(1400, 350);
        m_view.show();
    }
    QTableView* view() override { return &m_view; }
    void addVisitors(const std::vector<TVZVisitorRefer>& visitors) override
    {
        for (const TVZVisitorRefer& visitor : visitors) {
            QList<QStandardItem*> items;
            for (int column = 0; column < kColumns; ++column)
                items.append(new QStandardItem(text(*visitor, column)));
            items[0]->setIcon(CVZDataModule::instance()->visitorTypeIcon(visitor));
            items[1]->setIcon(CVZDataModule::instance()->visitorChannelIcon(visitor));
            m_model.insertRow(0, items);
            m_ids.insert(m_ids.begin(), visitor->key().id);
        }
    }
    void updateVisitors(const std::vector<TVZVisitorRefer>& visitors) override
    {
        for (const TVZVisitorRefer& visitor : visitors) {
            const int row = rowOf(visitor->key().id);
            if (row < 0)
                continue;
            if (visitor->state() == 0) {
                m_model.removeRow(row);
                m_ids.erase(m_ids.begin() + row);
                continue;
            }
            for (int column = 2; column < kColumns; ++column)
                m_model.item(row, column)->setText(text(*visitor, column));
        }
    }
    void tick() override
    {
        ++m_ticks;
        const QString stay =
            QString("00:%1:%2").arg(m_ticks / 60, 2, 10, QChar('0')).arg(m_ticks % 60, 2, 10, QChar('0'));
        for (int row = 0; row < m_model.rowCount(); ++row)
            m_model.item(row, kStayColumn)->setText(stay);
    }
    void sort(int column) override { m_view.sortByColumn(column, Qt::AscendingOrder); }
    void unsort() override { m_model.sort(kSiteColumn); }
    void filter(int site) override
    {
        const QString id = QString::number(site);
        for (int row = 0; row < m_model.rowCount(); ++row)
            m_view.setRowHidden(row, site != -1 && m_model.item(row, kSiteColumn)->text() != id);
    }

private:
    static QString text(const CVZVisitorInfo& v, int column)
    {
        switch (column) {
        case 2:
            return v.storedName().empty() ? QString::number(v.key().id)
                                          : QString::fromStdString(v.storedName());
        case 3:
            return QString::number(v.visitTimes());
        case 4:
            return QString("%1(%2)").arg(QString::fromStdString(v.area()),
                                         QString::fromStdString(v.visitorIp()));
        case 5:
            return QStringLiteral("00:00:00");
        case 6:
            return QDateTime::fromSecsSinceEpoch(v.onlineTime()).toString("hh:mm:ss");
        case 7:
            return QString("%1(%2)").arg(QString::fromStdString(v.referrer()),
                                         QString::fromStdString(v.keyword()));
        case 8:
            return QString::fromStdString(v.pageTitle());
        case 9:
        case 10:
            return v.state() == 2 ? QStringLiteral("客服七号") : QString();
        case 12:
            return QString::number(v.websiteId());
        default:
            return QString();
        }
    }
    // The rows' visitor ids, walked as the panel's model walks its rows
    // (the rows are only compared by id after the loading; sorting is last).
    int rowOf(int id) const
    {
        const auto found = std::find(m_ids.begin(), m_ids.end(), id);
        return found == m_ids.end() ? -1 : int(found - m_ids.begin());
    }

    QStandardItemModel m_model;
    QTableView m_view;
    std::vector<int> m_ids;
    int m_ticks = 0;
};

std::map<std::string, SFigure> runVariant(CVariant& variant, int count)
{
    std::map<std::string, SFigure> figures;
    QApplication::processEvents();

    // Load: one slice per web site.
    std::vector<TVZVisitorRefer> all;
    for (int id : firstIds(count))
        all.push_back(makeVisitor(id));
    {
        CSlices slices;
        for (int site = 1; site <= kSites; ++site) {
            std::vector<TVZVisitorRefer> reply;
            for (const TVZVisitorRefer& v : all) {
                if (v->websiteId() == site)
                    reply.push_back(v);
            }
            slices.run([&] {
                variant.addVisitors(reply);
                variant.repaint();
            });
        }
        figures["load"] = slices.figure();
    }
    QApplication::processEvents();

    // Refresh: every visitor changes in place; some leave, some arrive.
    {
        CSlices slices;
        const std::vector<int> arriving = arrivingIds(count);
        for (int site = 1; site <= kSites; ++site) {
            std::vector<TVZVisitorRefer> changed;
            std::vector<TVZVisitorRefer> added;
            for (const TVZVisitorRefer& v : all) {
                if (v->websiteId() != site)
                    continue;
                v->setState(leavesAtRefresh(v->key().id) ? 0 : 1 + (v->state() % 4));
                v->setPageTitle("刷新后的页面 " + std::to_string(v->key().id % 500));
                changed.push_back(v);
            }
            for (int id : arriving) {
                TVZVisitorRefer v = makeVisitor(id);
                if (v->websiteId() == site)
                    added.push_back(v);
            }
            slices.run([&] {
                variant.updateVisitors(changed);
                variant.addVisitors(added);
                variant.repaint();
            });
        }
        figures["refresh"] = slices.figure();
    }
    QApplication::processEvents();

    {
        CSlices slices;
        for (int i = 0; i < 20; ++i) {
            slices.run([&] {
                variant.tick();
                variant.repaint();
            });
        }
        SFigure f = slices.figure();
        f.totalMs /= 20; // per tick
        figures["tick"] = f;
    }
    {
        CSlices slices;
        slices.run([&] {
            variant.sort(kNameColumn);
            variant.repaint();
        });
        slices.run([&] {
            variant.unsort();
            variant.repaint();
        });
        figures["sort"] = slices.figure();
        variant.endSorting();
    }
    {
        CSlices slices;
        for (int i = 0; i < kFilterRounds; ++i) {
            slices.run([&] {
                variant.filter(2 + i % (kSites - 1));
                variant.repaint();
            });
            slices.run([&] {
                variant.filter(-1);
                variant.repaint();
            });
        }
        SFigure f = slices.figure();
        f.totalMs /= kFilterRounds; // per choice of a site and back to all
        figures["filter"] = f;
    }
    {
        CSlices slices;
        QScrollBar* bar = variant.view()->verticalScrollBar();
        for (int i = 0; i < kScrollPages; ++i) {
            slices.run([&] {
                bar->setValue(bar->value() + bar->pageStep());
                variant.repaint();
            });
        }
        SFigure f = slices.figure();
        f.totalMs /= kScrollPages; // per page
        figures["scroll"] = f;
    }
    return figures;
}

// Child: "--child panel|plain N" prints "op total stall" lines and "rss kb".
int runChild(const char* which, int count)
{
    std::unique_ptr<CVariant> variant;
    if (std::strcmp(which, "panel") == 0)
        variant = std::make_unique<CPanelVariant>();
    else
        variant = std::make_unique<CPlainVariant>();
    const auto figures = runVariant(*variant, count);
    for (const auto& [name, figure] : figures)
        std::printf("%s %.3f %.3f\n", name.c_str(), figure.totalMs, figure.stallMs);
    std::printf("rss %ld\n", peakRssKb());
    std::fflush(stdout);
    return 0;
}

struct SRun
{
    std::map<std::string, SFigure> figures;
    long rssKb = -1;
    bool ok = false;
};

SRun runInChild(const QString& program, const QString& which, int count)
{
    SRun run;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {"--child", which, QString::number(count)});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return run;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 2 && words[0] == "rss")
            run.rssKb = words[1].toLong();
        else if (words.size() == 3)
            run.figures[words[0].toStdString()] = {words[1].toDouble(), words[2].toDouble()};
    }
    run.ok = true;
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

SFigure medianOf(const std::vector<SRun>& runs, const char* op)
{
    std::vector<double> totals;
    std::vector<double> stalls;
    for (const SRun& run : runs) {
        totals.push_back(run.figures.at(op).totalMs);
        stalls.push_back(run.figures.at(op).stallMs);
    }
    return {median(totals), median(stalls)};
}

double medianRss(const std::vector<SRun>& runs)
{
    std::vector<double> values;
    for (const SRun& run : runs)
        values.push_back(double(run.rssKb));
    return median(values);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        return runChild(argv[2], std::atoi(argv[3]));
    }
    QCoreApplication app(argc, argv);
    std::vector<int> sizes = {1000, 5000};
    if (argc > 1 && std::strcmp(argv[1], "--quick") == 0)
        sizes = {1000};

    std::printf("visitor table: ms per operation (longest GUI-thread slice), panel vs plain QTableView,"
                " median of %d runs\n",
                kRounds);
    std::printf("%-8s %-8s %24s %24s\n", "visitors", "op", "panel ms (stall)", "plain ms (stall)");
    for (int count : sizes) {
        std::vector<SRun> panels;
        std::vector<SRun> plains;
        for (int round = 0; round < kRounds; ++round) {
            panels.push_back(runInChild(QCoreApplication::applicationFilePath(), "panel", count));
            plains.push_back(runInChild(QCoreApplication::applicationFilePath(), "plain", count));
            if (!panels.back().ok || !plains.back().ok) {
                std::printf("%d: a child failed\n", count);
                return 1;
            }
        }
        for (const char* op : kOperations) {
            const SFigure a = medianOf(panels, op);
            const SFigure b = medianOf(plains, op);
            std::printf("%-8d %-8s %12.2f (%8.2f) %12.2f (%8.2f)\n", count, op, a.totalMs, a.stallMs,
                        b.totalMs, b.stallMs);
        }
        std::printf("%-8d %-8s %21.1f MB %21.1f MB\n", count, "peakRSS", medianRss(panels) / 1024.0,
                    medianRss(plains) / 1024.0);
    }
    return 0;
}
