#include "VZVisitorTableModel.h"

#include "VZMessageWindow.h"
#include "VZVisitorKinds.h"
#include "VZVisitorText.h"

#include <QDateTime>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;
// A clerk id that names nobody.
constexpr int kNoClerk = 0;
constexpr int kNoClerkEither = -1;

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

QString clockText(int64_t seconds)
{
    const int64_t inDay = seconds % kSecondsPerDay;
    return QString::asprintf("%02d:%02d:%02d", static_cast<int>(inDay / 3600),
                             static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
}

// "hh:mm:ss" of a time in the local zone. The C library reads the zone as
// it stood at the last tzset (the tick calls it), where QDateTime would read
// the zone's file again for every cell painted.
QString localClockText(int64_t seconds)
{
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&value, &local) == nullptr)
        return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("hh:mm:ss"));
    return QString::asprintf("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

} // namespace

CVZVisitorTableModel::CVZVisitorTableModel(QObject* parent)
    : QAbstractTableModel(parent), m_store(CVZDataModule::instance()),
      m_clock([] { return vzplat::utcMilliseconds() / 1000; })
{
    m_store->addListener(ListenerVisitors, this);
    connect(&m_timer, &QTimer::timeout, this, &CVZVisitorTableModel::onTimeOutEvent);
}

CVZVisitorTableModel::~CVZVisitorTableModel()
{
    m_store->removeListener(this);
    m_timer.stop();
}

void CVZVisitorTableModel::setServerClock(ServerClock clock)
{
    if (clock)
        m_clock = std::move(clock);
}

void CVZVisitorTableModel::setHeaderLabels(const QStringList& labels)
{
    // The column count follows the labels.
    beginResetModel();
    m_headerLabels = labels;
    endResetModel();
}

int CVZVisitorTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CVZVisitorTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_headerLabels.size();
}

QVariant CVZVisitorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headerLabels.size())
        return m_headerLabels.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CVZVisitorTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant CVZVisitorTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::ToolTipRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    const TVZVisitorRefer& visitor = rowVisitor(index.row());
    if (visitor->key().id == -1)
        return QVariant();
    const QString text =
        index.column() == ColumnPage ? fromUtf8(visitor->pageUrl()) : cellText(visitor, index.column());
    const QString tip = vzvisitortext::toolTip(text);
    return tip.isEmpty() ? QVariant() : QVariant(tip);
}

QString CVZVisitorTableModel::cellText(const TVZVisitorRefer& visitor, int column) const
{
    if (visitor->key().kind == CVZContact::KindNone)
        return QString();
    switch (column) {
    case ColumnName: {
        const QString name = fromUtf8(visitor->name());
        return name.isEmpty() ? QString::number(visitor->key().id) : name;
    }
    case ColumnVisits:
        return QString::number(visitor->visitTimes());
    case ColumnArea: {
        const QString area = fromUtf8(visitor->area());
        const QString ip = fromUtf8(visitor->visitorIp());
        if (ip.isEmpty())
            return area;
        return QStringLiteral("%1(%2)").arg(area.isEmpty() ? tr("未知") : area, ip);
    }
    case ColumnStay:
        return stayTimeText(visitor->key());
    case ColumnLastActive:
        return localClockText(visitor->onlineTime());
    case ColumnSource: {
        const QString referrer = fromUtf8(visitor->referrer());
        const QString keyword = fromUtf8(visitor->keyword());
        if (keyword.isEmpty())
            return referrer.isEmpty() ? tr("直接输入") : referrer;
        return QStringLiteral("%1(%2)").arg(referrer.isEmpty() ? QStringLiteral("-") : referrer, keyword);
    }
    case ColumnPage:
        return fromUtf8(visitor->pageTitle());
    case ColumnLastClerk: {
        const int clerk = visitor->lastClerkId();
        if (visitor->state() == VisitorChatting || clerk == kNoClerk || clerk == kNoClerkEither)
            return QString();
        return m_store->clerkNameById(clerk);
    }
    case ColumnReceptionClerk:
        return visitor->state() == VisitorChatting ? m_store->clerkNameById(visitor->receptionClerkId())
                                                   : QString();
    case ColumnWebsite:
        return QString::number(visitor->websiteId());
    default: // the icon and action columns, and any other
        return QString();
    }
}

TVZVisitorRefer CVZVisitorTableModel::visitorAt(const QModelIndex& index) const
{
    if (index.row() < 0 || index.row() >= rowCount())
        return TVZVisitorRefer();
    return rowVisitor(index.row());
}

int CVZVisitorTableModel::websiteIdAt(int row) const
{
    return rowVisitor(row)->websiteId();
}

QIcon CVZVisitorTableModel::visitorTypeIcon(const ContactKey& key) const
{
    return m_store->visitorTypeIcon(m_store->visitorByKey(key));
}

QIcon CVZVisitorTableModel::visitorChannelIcon(const ContactKey& key) const
{
    return m_store->visitorChannelIcon(m_store->visitorByKey(key));
}

QString CVZVisitorTableModel::stayTimeText(const ContactKey& key) const
{
    const auto found = m_stays.find(key);
    if (found == m_stays.end())
        return clockText(0);
    const int64_t since = serverNow() - found->second.takenAt;
    return clockText(found->second.length + (since > 0 ? since : 0));
}

int CVZVisitorTableModel::onAddVisitor(TVZVisitorRefer visitor)
{
    const ContactKey key = visitor->key();
    if (key.kind == CVZContact::KindNone || rowOf(key) >= 0)
        return 1;
    beginInsertRows(QModelIndex(), 0, 0);
    const uint64_t arrival = m_nextArrival++;
    m_arrivals.push_back(arrival);
    m_rows.push_back(visitor);
    m_arrivalOf[key] = arrival;
    if (visitor->onlineTime() != 0)
        setStayValue(key, visitor->onlineTime());
    endInsertRows();
    startTicking();
    return 0;
}

int CVZVisitorTableModel::onDeleteVisitor(TVZVisitorRefer visitor)
{
    const int row = rowOf(visitor->key());
    if (row < 0)
        return -1;
    beginRemoveRows(QModelIndex(), row, row);
    const auto position = static_cast<std::ptrdiff_t>(m_arrivals.size()) - 1 - row;
    m_stays.erase(visitor->key());
    m_arrivalOf.erase(visitor->key());
    m_rows.erase(m_rows.begin() + position);
    m_arrivals.erase(m_arrivals.begin() + position);
    endRemoveRows();
    if (m_rows.empty())
        m_timer.stop();
    return 0;
}

int CVZVisitorTableModel::onUpdateVisitor(TVZVisitorRefer visitor)
{
    const ContactKey key = visitor->key();
    const int row = key.kind == CVZContact::KindNone ? -1 : rowOf(key);
    if (row < 0)
        return 1;
    if (visitor->state() == VisitorOffline)
        return onDeleteVisitor(visitor);
    // The stay keeps counting from the first start seen.
    if (!hasStayValue(key) && visitor->onlineTime() != 0)
        setStayValue(key, visitor->onlineTime());
    startTicking();
    if (columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return 0;
}

void CVZVisitorTableModel::readCounts(int& visitors, int& talking, int& invited) const
{
    visitors = m_store->visitorCount();
    m_store->countAll(talking, invited);
}

void CVZVisitorTableModel::setStayValue(const ContactKey& key, int32_t stayStart)
{
    // A start ahead of the server clock counts from the difference too.
    const int64_t now = serverNow();
    m_stays[key] = SVZStay{std::llabs(now - stayStart), now};
}

bool CVZVisitorTableModel::hasStayValue(const ContactKey& key) const
{
    return m_stays.count(key) > 0;
}

void CVZVisitorTableModel::onTimeOutEvent()
{
    if (m_rows.empty() || columnCount() <= ColumnStay)
        return;
    // A change of the local zone reaches the last-active column within a tick.
    tzset();
    emit dataChanged(index(0, ColumnStay), index(rowCount() - 1, ColumnStay));
}

int CVZVisitorTableModel::rowOf(const ContactKey& key) const
{
    const auto arrival = m_arrivalOf.find(key);
    if (arrival == m_arrivalOf.end())
        return -1;
    const auto position = std::lower_bound(m_arrivals.begin(), m_arrivals.end(), arrival->second);
    return static_cast<int>(m_arrivals.end() - position) - 1;
}

const TVZVisitorRefer& CVZVisitorTableModel::rowVisitor(int row) const
{
    return m_rows[m_rows.size() - 1 - static_cast<size_t>(row)];
}

int64_t CVZVisitorTableModel::serverNow() const
{
    return m_clock();
}

void CVZVisitorTableModel::startTicking()
{
    if (!m_rows.empty() && !m_timer.isActive())
        m_timer.start(kTickMs);
}
