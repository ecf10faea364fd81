#include "VZAccessTrackListView.h"

#include "VZAccessTrackKinds.h"
#include "VZAccessTrackListItemDelegate.h"
#include "VZAccessTrackListSortFilterModel.h"
#include "VZRecords.h"
#include "VZUIUtility.h"
#include "VZVisitorKinds.h"
#include "VZVisitorPageRecord.h"
#include "VZVisitorText.h"

#include <QDateTime>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QToolTip>
#include <algorithm>
#include <functional>
#include <vector>

using namespace vzaccesstrack;

namespace {

const char* const kTrackTimeFormat = "hh:mm:ss";
const char* const kTrackDayFormat = "yyyy-MM-dd";

QString trackTime(int32_t time)
{
    return QDateTime::fromSecsSinceEpoch(time).toString(QLatin1String(kTrackTimeFormat));
}

QStandardItem* makeTrackItem(const QString& text, int kind, qint64 sortKey)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(kind, RoleKind);
    item->setData(sortKey, RoleSortKey);
    return item;
}

QString trackText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

} // namespace

CVZAccessTrackListView::CVZAccessTrackListView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("accessTrackList"));
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameStyle(0);
    connect(this, &QListView::clicked, this, &CVZAccessTrackListView::doubleClickedItem);
}

CVZAccessTrackListView::~CVZAccessTrackListView()
{
    // The view lets go of the models before they go.
    setModel(nullptr);
}

void CVZAccessTrackListView::createModel()
{
    if (m_model)
        return;
    m_model = new QStandardItemModel(this);
    m_clerkItem = makeTrackItem(tr("历史接待客服："), KindReceptionClerk, SortReceptionClerk);
    m_entryItem = makeTrackItem(tr("进入时刻："), KindEntryTime, SortEntryTime);
    m_model->appendRow(m_clerkItem);
    m_model->appendRow(m_entryItem);
    m_model->appendRow(makeTrackItem(tr("正在浏览页面："), KindCurrentPageLabel, SortCurrentPageLabel));
    m_currentPageItem = makeTrackItem(tr("无"), KindCurrentPage, SortCurrentPage);
    m_model->appendRow(m_currentPageItem);
    m_model->appendRow(makeTrackItem(tr("已浏览的页面："), KindVisitedLabel, SortVisitedLabel));

    m_proxy = new CVZAccessTrackListSortFilterModel(this);
    m_proxy->setSourceModel(m_model);
    m_delegate = new CVZAccessTrackListItemDelegate(this);
    setModel(m_proxy);
    setItemDelegate(m_delegate);
}

int CVZAccessTrackListView::setVisitor(TVZVisitorRefer visitor)
{
    refreshCurrentPage(visitor);
    loadVisitor(visitor);
    return 0;
}

int CVZAccessTrackListView::loadVisitor(TVZVisitorRefer visitor)
{
    const int32_t id = visitor->key().id;
    if (id < 1)
        return -1;
    clear();
    m_visitorId = id;
    setReceptionClerk(id, trackText(visitor->receptionClerkName()));
    setEntryTime(id, visitor->inTime());
    if (visitor->state() != VisitorOffline)
        setCurrentPage(id, visitor->onlineTime(), trackText(visitor->pageTitle()),
                       trackText(visitor->pageUrl()));
    if (m_records) {
        std::vector<SVZVisitorPageRecord> records;
        m_records(visitor->key(), records);
        for (const SVZVisitorPageRecord& record : records)
            addPage(id, record.insertTime, trackText(record.webName), trackText(record.webUrl));
    }
    return 0;
}

int CVZAccessTrackListView::refreshCurrentPage(TVZVisitorRefer visitor)
{
    setCurrentPage(visitor->key().id, visitor->onlineTime(), trackText(visitor->pageTitle()),
                   trackText(visitor->pageUrl()));
    return 0;
}

int CVZAccessTrackListView::addPage(int32_t visitorId, int32_t time, const QString& name, const QString& url)
{
    if (!m_model)
        return -1;
    if (visitorId != m_visitorId)
        return -2;
    const QDateTime when = QDateTime::fromSecsSinceEpoch(time);
    const QDate day = when.date();
    // The first second of the following local day: above every time of this day.
    const uint32_t dayKey = static_cast<uint32_t>(day.addDays(1).startOfDay().toSecsSinceEpoch());
    if (m_days.find(dayKey) == m_days.end()) {
        QStandardItem* header = makeTrackItem(day.toString(QLatin1String(kTrackDayFormat)), KindDay, dayKey);
        m_model->appendRow(header);
        m_days.emplace(dayKey, header);
    }
    const QString text = trackTime(time) + QLatin1Char(' ') + (name.isEmpty() ? url : name);
    QStandardItem* page = makeTrackItem(text, KindVisitedPage, time);
    page->setData(url, RoleUrl);
    m_model->appendRow(page);
    m_pages.insert(page);
    return 0;
}

int CVZAccessTrackListView::setReceptionClerk(int32_t visitorId, const QString& name)
{
    if (!m_clerkItem)
        return -1;
    if (visitorId != m_visitorId)
        return -2;
    m_clerkItem->setText(tr("历史接待客服：") + QLatin1Char(' ') + name);
    return 0;
}

int CVZAccessTrackListView::setEntryTime(int32_t visitorId, int32_t time)
{
    if (!m_entryItem)
        return -1;
    if (visitorId != m_visitorId)
        return -2;
    m_entryItem->setText(time > 0 ? tr("进入时刻：") + trackTime(time) : tr("进入时刻："));
    return 0;
}

int CVZAccessTrackListView::setCurrentPage(int32_t visitorId, int32_t time, const QString& title,
                                           const QString& url)
{
    if (!m_currentPageItem)
        return -2;
    if (visitorId != m_visitorId)
        return -3;
    const QString when = time > 0 ? trackTime(time) : QString();
    m_currentPageItem->setText(when + QLatin1Char(' ') + (title.isEmpty() ? tr("无") : title));
    m_currentPageItem->setData(url, RoleUrl);
    return 0;
}

void CVZAccessTrackListView::clear()
{
    m_visitorId = 0;
    setReceptionClerk(0, tr("无"));
    setEntryTime(0, 0);
    setCurrentPage(0, 0, tr("无"), QString());
    if (!m_model)
        return;
    // Highest row first, so the rows still to remove keep their numbers.
    std::vector<int> rows;
    for (QStandardItem* item : m_pages)
        rows.push_back(item->row());
    for (const auto& day : m_days)
        rows.push_back(day.second->row());
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (const int row : rows)
        m_model->removeRow(row);
    m_pages.clear();
    m_days.clear();
}

void CVZAccessTrackListView::doubleClickedItem(const QModelIndex& index)
{
    if (!index.isValid() || !isPageKind(index.data(RoleKind).toInt()))
        return;
    const QString url = index.data(RoleUrl).toString();
    if (!url.isEmpty())
        openUrl(QUrl(url));
}

bool CVZAccessTrackListView::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QListView::event(event);
    showRowToolTip(event);
    return true;
}

bool CVZAccessTrackListView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QListView::viewportEvent(event);
    showRowToolTip(event);
    return true;
}

bool CVZAccessTrackListView::showRowToolTip(QEvent* event)
{
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(help->globalPos()));
    if (index.isValid() && isPageKind(index.data(RoleKind).toInt())) {
        const QString text = index.data(Qt::DisplayRole).toString();
        const int blank = text.indexOf(QLatin1Char(' '));
        QToolTip::showText(help->globalPos(), vzvisitortext::toolTip(blank < 0 ? text : text.mid(blank + 1)),
                           viewport());
        return true;
    }
    QToolTip::hideText();
    event->ignore();
    return false;
}

void CVZAccessTrackListView::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool link =
        index.isValid() && isPageKind(index.data(RoleKind).toInt()) && !text.isEmpty() && text != tr("无");
    setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

void CVZAccessTrackListView::leaveEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    QListView::leaveEvent(event);
}
