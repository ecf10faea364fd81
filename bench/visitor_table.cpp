// The visitor table panel (store, model, web-site proxy, table and delegate)
// with 1,000 and 5,000 visitors, offscreen, beside two tables holding the
// same rows' texts, in the same run:
//   competent  what a Qt engineer writes without our model: a
//              QAbstractTableModel over a vector with an index from visitor
//              id to row, rows inserted and removed in ranges, one
//              dataChanged per visitor (one for the whole stay column at a
//              tick), a QSortFilterProxyModel for the sorting and the site
//              filter; the goal is that the panel is never slower than it
//   naive      a QStandardItemModel filled the slow way (each row inserted at
//              the top, a linear search per visitor, a setText per cell,
//              setRowHidden in a loop), kept to show what that costs
// Each variant and size runs in a child process of its own, so that its peak
// RSS is its own.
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
//            panel's proxy class whose order compares the model's cell texts
//            (made once per sort), set on the panel's table before the
//            sorting is timed, as a sortable table would have it (the
//            competent table's proxy is there from the start). The competent
//            table sorts its proxy, the naive one its model.
//   filter   choosing one web site, then all web sites again, 5 times (the
//            naive table hides and shows rows)
//   scroll   one page down, 20 times
// Reported per operation: ms for the whole operation (per tick and per page
// for the tick and the scroll), the longest slice (the longest time the GUI
// thread stays away from its event loop), the GUI thread's own CPU ms in the
// operation (busy: on a loaded machine the rest of the ms it waited for a
// processor), the panel's ms and busy as parts of the competent table's, and
// the peak RSS of the process at the end; each the median of kRounds
// children per variant, run in turns.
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
#include <QIcon>
#include <QProcess>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

#include <functional>
#include <unordered_map>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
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
    double busyMs = 0; // the GUI thread's own CPU in totalMs
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Times slices of GUI-thread work; the longest one is the stall.
class CSlices
{
public:
    template <class Work> void run(Work work)
    {
        const auto start = Clock::now();
        const double busyStart = threadCpuMs();
        work();
        const double ms = msSince(start);
        m_figure.busyMs += threadCpuMs() - busyStart;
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
    // Before and after the sorting, outside its time.
    virtual void beginSorting() {}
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
    // A sortable table would have its sorting proxy from the start, as the
    // competent table has: the stand-in is set on the table, unsorted,
    // before the sorting is timed.
    void beginSorting() override
    {
        m_sorting = std::make_unique<CSortingProxy>();
        m_sorting->setSourceModel(m_panel->model());
        m_sorting->setDynamicSortFilter(true);
        m_panel->table()->setModel(m_sorting.get());
    }
    void sort(int column) override { m_sorting->sort(column); }
    void unsort() override { m_sorting->sort(kSiteColumn); }
    // Back to the panel's own proxy, unsorted.
    void endSorting() override
    {
        m_panel->table()->setModel(m_panel->proxy());
        m_sorting.reset();
    }
    void filter(int site) override { m_panel->webSiteFilter(site); }

private:
    // Sorts by the model's cell texts, each made once per sort.
    class CSortingProxy : public CVZSortFilterProxyVisitorModel
    {
    public:
        void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override
        {
            auto* model = static_cast<CVZVisitorTableModel*>(sourceModel());
            m_keys.clear();
            if (column >= 0) {
                for (int row = 0; row < model->rowCount(); ++row)
                    m_keys.push_back(model->cellText(model->visitorAt(model->index(row, 0)), column));
            }
            CVZSortFilterProxyVisitorModel::sort(column, order);
        }

    protected:
        bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
        {
            return m_keys[size_t(left.row())] < m_keys[size_t(right.row())];
        }

    private:
        std::vector<QString> m_keys; // by source row
    };

    std::unique_ptr<CVZTableWidgetContent> m_panel;
    std::unique_ptr<CSortingProxy> m_sorting;
};

// The cell texts both plain tables show.
QString plainText(const CVZVisitorInfo& v, int column)
{
    switch (column) {
    case 2:
        return v.storedName().empty() ? QString::number(v.key().id) : QString::fromStdString(v.storedName());
    case 3:
        return QString::number(v.visitTimes());
    case 4:
        return QString("%1(%2)").arg(QString::fromStdString(v.area()), QString::fromStdString(v.visitorIp()));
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

// A table model over a vector of rows, with an index from visitor id to row.
class CCompetentModel : public QAbstractTableModel
{
public:
    struct SRow
    {
        int id = 0;
        int site = 0;
        int onlineTime = 0;
        QString texts[kColumns];
        QIcon type;
        QIcon channel;
    };

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : kColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const SRow& row = m_rows[size_t(index.row())];
        if (role == Qt::DisplayRole) {
            if (index.column() == kStayColumn)
                return stayText(row);
            return row.texts[index.column()];
        }
        if (role == Qt::DecorationRole && index.column() < 2)
            return index.column() == 0 ? row.type : row.channel;
        return QVariant();
    }

    void add(const std::vector<TVZVisitorRefer>& visitors)
    {
        std::vector<SRow> fresh;
        for (const TVZVisitorRefer& visitor : visitors) {
            if (m_index.count(visitor->key().id) == 0)
                fresh.push_back(rowOf(visitor));
        }
        if (fresh.empty())
            return;
        const int first = int(m_rows.size());
        beginInsertRows(QModelIndex(), first, first + int(fresh.size()) - 1);
        for (SRow& row : fresh) {
            m_index[row.id] = int(m_rows.size());
            m_rows.push_back(std::move(row));
        }
        endInsertRows();
    }

    void update(const std::vector<TVZVisitorRefer>& visitors)
    {
        std::vector<int> leaving;
        for (const TVZVisitorRefer& visitor : visitors) {
            const auto found = m_index.find(visitor->key().id);
            if (found == m_index.end())
                continue;
            if (visitor->state() == 0) {
                leaving.push_back(found->second);
                continue;
            }
            const int row = found->second;
            m_rows[size_t(row)] = rowOf(visitor);
            emit dataChanged(index(row, 2), index(row, kColumns - 1));
        }
        // From the bottom, in runs of neighbouring rows; the index once after.
        std::sort(leaving.begin(), leaving.end(), std::greater<int>());
        for (size_t i = 0; i < leaving.size();) {
            size_t j = i + 1;
            while (j < leaving.size() && leaving[j] == leaving[j - 1] - 1)
                ++j;
            const int last = leaving[i];
            const int first = leaving[j - 1];
            beginRemoveRows(QModelIndex(), first, last);
            m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
            endRemoveRows();
            i = j;
        }
        if (!leaving.empty()) {
            m_index.clear();
            for (size_t row = 0; row < m_rows.size(); ++row)
                m_index[m_rows[row].id] = int(row);
        }
    }

    void tick()
    {
        ++m_ticks;
        if (!m_rows.empty())
            emit dataChanged(index(0, kStayColumn), index(int(m_rows.size()) - 1, kStayColumn));
    }

    int siteOf(int row) const { return m_rows[size_t(row)].site; }

private:
    static SRow rowOf(const TVZVisitorRefer& visitor)
    {
        SRow row;
        row.id = visitor->key().id;
        row.site = visitor->websiteId();
        row.onlineTime = visitor->onlineTime();
        for (int column = 2; column < kColumns; ++column)
            row.texts[column] = plainText(*visitor, column);
        row.type = CVZDataModule::instance()->visitorTypeIcon(visitor);
        row.channel = CVZDataModule::instance()->visitorChannelIcon(visitor);
        return row;
    }
    QString stayText(const SRow&) const
    {
        return QString("00:%1:%2").arg(m_ticks / 60, 2, 10, QChar('0')).arg(m_ticks % 60, 2, 10, QChar('0'));
    }

    std::vector<SRow> m_rows;
    std::unordered_map<int, int> m_index;
    int m_ticks = 0;
};

// Sorts by the display texts and keeps the rows of one web site.
class CCompetentProxy : public QSortFilterProxyModel
{
public:
    void setSite(int site)
    {
        m_site = site;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override
    {
        return m_site == -1 || static_cast<const CCompetentModel*>(sourceModel())->siteOf(row) == m_site;
    }

private:
    int m_site = -1;
};

class CCompetentVariant : public CVariant
{
public:
    CCompetentVariant()
    {
        m_proxy.setSourceModel(&m_model);
        m_proxy.setDynamicSortFilter(true);
        m_view.setModel(&m_proxy);
        m_view.verticalHeader()->setDefaultSectionSize(25);
        m_view.verticalHeader()->hide();
        m_view.resize(1400, 350);
        m_view.show();
    }
    QTableView* view() override { return &m_view; }
    void addVisitors(const std::vector<TVZVisitorRefer>& visitors) override { m_model.add(visitors); }
    void updateVisitors(const std::vector<TVZVisitorRefer>& visitors) override { m_model.update(visitors); }
    void tick() override { m_model.tick(); }
    void sort(int column) override { m_proxy.sort(column); }
    void unsort() override { m_proxy.sort(kSiteColumn); }
    void endSorting() override { m_proxy.sort(-1); }
    void filter(int site) override { m_proxy.setSite(site); }

private:
    CCompetentModel m_model;
    CCompetentProxy m_proxy;
    QTableView m_view;
};

// The same rows as texts and icons of a QStandardItemModel, newest first,
// filled the slow way.
class CNaiveVariant : public CVariant
{
public:
    CNaiveVariant()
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
                items.append(new QStandardItem(plainText(*visitor, column)));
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
                m_model.item(row, column)->setText(plainText(*visitor, column));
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
        f.busyMs /= 20;
        figures["tick"] = f;
    }
    variant.beginSorting();
    QApplication::processEvents();
    variant.repaint();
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
    // Each table settles back, outside the time, before the filtering.
    QApplication::processEvents();
    variant.repaint();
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
        f.busyMs /= kFilterRounds;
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
        f.busyMs /= kScrollPages;
        figures["scroll"] = f;
    }
    return figures;
}

// Child: "--child panel|competent|naive N" prints "op total stall" lines and
// "rss kb".
int runChild(const char* which, int count)
{
    std::unique_ptr<CVariant> variant;
    if (std::strcmp(which, "panel") == 0)
        variant = std::make_unique<CPanelVariant>();
    else if (std::strcmp(which, "competent") == 0)
        variant = std::make_unique<CCompetentVariant>();
    else
        variant = std::make_unique<CNaiveVariant>();
    const auto figures = runVariant(*variant, count);
    for (const auto& [name, figure] : figures)
        std::printf("%s %.3f %.3f %.3f\n", name.c_str(), figure.totalMs, figure.stallMs, figure.busyMs);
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
        else if (words.size() == 4)
            run.figures[words[0].toStdString()] = {words[1].toDouble(), words[2].toDouble(),
                                                   words[3].toDouble()};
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
    std::vector<double> busy;
    for (const SRun& run : runs) {
        totals.push_back(run.figures.at(op).totalMs);
        stalls.push_back(run.figures.at(op).stallMs);
        busy.push_back(run.figures.at(op).busyMs);
    }
    return {median(totals), median(stalls), median(busy)};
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

    std::printf(
        "visitor table: ms per operation (longest GUI-thread slice) and the GUI thread's own CPU ms in"
        " it (busy), panel vs a competent QAbstractTableModel table and a naive QStandardItemModel one,"
        " median of %d runs\n",
        kRounds);
    std::printf("%-8s %-8s %30s %30s %30s %20s  %s\n", "visitors", "op", "panel ms (stall) busy",
                "competent ms (stall) busy", "naive ms (stall) busy", "panel/comp: ms busy",
                "panel ms <= competent");
    bool goal = true;
    for (int count : sizes) {
        std::vector<SRun> panels;
        std::vector<SRun> competents;
        std::vector<SRun> naives;
        for (int round = 0; round < kRounds; ++round) {
            panels.push_back(runInChild(QCoreApplication::applicationFilePath(), "panel", count));
            competents.push_back(runInChild(QCoreApplication::applicationFilePath(), "competent", count));
            naives.push_back(runInChild(QCoreApplication::applicationFilePath(), "naive", count));
            if (!panels.back().ok || !competents.back().ok || !naives.back().ok) {
                std::printf("%d: a child failed\n", count);
                return 1;
            }
        }
        for (const char* op : kOperations) {
            const SFigure a = medianOf(panels, op);
            const SFigure b = medianOf(competents, op);
            const SFigure c = medianOf(naives, op);
            // ms per operation decides; within 5 % is the noise of a shared machine.
            const char* verdict = a.totalMs <= b.totalMs          ? "yes"
                                  : a.totalMs <= b.totalMs * 1.05 ? "~ (within 5 %)"
                                                                  : "NO";
            goal = goal && verdict[0] != 'N';
            std::printf("%-8d %-8s %12.2f (%8.2f) %7.2f %12.2f (%8.2f) %7.2f %12.2f (%8.2f) %7.2f %14.2f "
                        "%5.2f  %s\n",
                        count, op, a.totalMs, a.stallMs, a.busyMs, b.totalMs, b.stallMs, b.busyMs, c.totalMs,
                        c.stallMs, c.busyMs, a.totalMs / b.totalMs, a.busyMs / b.busyMs, verdict);
        }
        std::printf("%-8d %-8s %27.1f MB %27.1f MB %27.1f MB\n", count, "peakRSS", medianRss(panels) / 1024.0,
                    medianRss(competents) / 1024.0, medianRss(naives) / 1024.0);
    }
    std::printf("goal (the panel never slower than the competent table): %s\n", goal ? "met" : "NOT met");
    return 0;
}
