#include "VZTalkingModel.h"

#include "VZDataModule.h"
#include "VZTalkingListView.h"
#include "VZVisitorKinds.h"

CVZTalkingModel::CVZTalkingModel(QObject* parent)
    : QAbstractListModel(parent), m_store(CVZDataModule::instance())
{
    m_store->addListener(ListenerVisitors, this);
}

CVZTalkingModel::~CVZTalkingModel()
{
    m_store->removeListener(this);
    // The view may outlive the model; its map must not keep our entries.
    if (m_view) {
        for (const auto& entry : m_entries)
            m_view->stopBlink(entry->key, entry.get());
    }
}

void CVZTalkingModel::setView(CVZTalkingListView* view)
{
    m_view = view;
}

CVZTalkingListView* CVZTalkingModel::view() const
{
    return m_view;
}

int CVZTalkingModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant CVZTalkingModel::data(const QModelIndex&, int) const
{
    return QVariant();
}

SVZTalkingItem* CVZTalkingModel::entryAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_entries.size()))
        return nullptr;
    return m_entries[static_cast<size_t>(row)].get();
}

int CVZTalkingModel::indexOfKey(const ContactKey& key) const
{
    for (size_t row = 0; row < m_entries.size(); ++row) {
        if (m_entries[row]->key == key)
            return static_cast<int>(row);
    }
    return -1;
}

void CVZTalkingModel::readVisitor(SVZTalkingItem& entry, const TVZVisitorRefer& visitor) const
{
    entry.name = QString::fromStdString(visitor->name());
    entry.area = QString::fromStdString(visitor->area());
    entry.icon = m_store->visitorTypeStateIcon(visitor);
}

void CVZTalkingModel::followStatus(SVZTalkingItem& entry)
{
    if (!m_view)
        return;
    if (entry.status != TalkSeen)
        m_view->startBlink(entry.key, &entry);
    else
        m_view->stopBlink(entry.key, &entry);
}

void CVZTalkingModel::repaintRow(int row)
{
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at);
}

int CVZTalkingModel::addTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status)
{
    if (indexOfKey(visitor->key()) >= 0)
        return -1;
    auto entry = std::make_unique<SVZTalkingItem>();
    entry->key = visitor->key();
    readVisitor(*entry, visitor);
    entry->status = status;
    SVZTalkingItem* added = entry.get();
    const int row = static_cast<int>(m_entries.size());
    beginInsertRows(QModelIndex(), row, row);
    m_entries.push_back(std::move(entry));
    endInsertRows();
    followStatus(*added);
    return 0;
}

int CVZTalkingModel::updateTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status)
{
    const int row = indexOfKey(visitor->key());
    if (row < 0)
        return -1;
    SVZTalkingItem& entry = *m_entries[static_cast<size_t>(row)];
    entry.icon = m_store->visitorTypeStateIcon(visitor);
    entry.status = status;
    followStatus(entry);
    repaintRow(row);
    return 0;
}

int CVZTalkingModel::removeTalkingVisitor(const ContactKey& key)
{
    const int row = indexOfKey(key);
    if (row < 0)
        return -1;
    if (m_view)
        m_view->stopBlink(key, m_entries[static_cast<size_t>(row)].get());
    beginRemoveRows(QModelIndex(), row, row);
    m_entries.erase(m_entries.begin() + row);
    endRemoveRows();
    return 0;
}

void CVZTalkingModel::moveEntry(int from, int to)
{
    if (from == to)
        return;
    // beginMoveRows names the row before which the entry goes, counted
    // before the move.
    const int before = to > from ? to + 1 : to;
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), before);
    std::unique_ptr<SVZTalkingItem> entry = std::move(m_entries[static_cast<size_t>(from)]);
    m_entries.erase(m_entries.begin() + from);
    m_entries.insert(m_entries.begin() + to, std::move(entry));
    endMoveRows();
}

int CVZTalkingModel::pinEntry(int row)
{
    SVZTalkingItem* entry = entryAt(row);
    if (!entry)
        return -1;
    moveEntry(row, 0);
    entry->pinned = 1;
    repaintRow(0);
    return 0;
}

int CVZTalkingModel::unpinEntry(int row)
{
    SVZTalkingItem* entry = entryAt(row);
    if (!entry)
        return -1;
    // The target is found while the entry still counts as pinned: the first
    // unpinned row, or the last row when every row is pinned. Taken out and
    // put back there, one pinned row above unpinned ones ends below the
    // first of them.
    int target = static_cast<int>(m_entries.size()) - 1;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->pinned == 0) {
            target = static_cast<int>(i);
            break;
        }
    }
    moveEntry(row, target);
    entry->pinned = 0;
    repaintRow(target);
    return 0;
}

int CVZTalkingModel::onAddVisitor(TVZVisitorRefer visitor)
{
    onUpdateVisitor(visitor);
    return 0;
}

int CVZTalkingModel::onDeleteVisitor(TVZVisitorRefer visitor)
{
    const int row = indexOfKey(visitor->key());
    if (row < 0)
        return 0;
    // The row shows the visitor offline. The record itself is the core's
    // (shared with the other views): an offline copy gives the icon.
    TVZVisitorRefer offline;
    *offline.get() = *visitor.get();
    offline->setState(VisitorOffline);
    onUpdateVisitor(offline);
    return 0;
}

int CVZTalkingModel::onUpdateVisitor(TVZVisitorRefer visitor)
{
    const int row = indexOfKey(visitor->key());
    if (row < 0)
        return 1;
    readVisitor(*m_entries[static_cast<size_t>(row)], visitor);
    repaintRow(row);
    return 0;
}
