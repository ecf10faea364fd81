#include "VZClerkTreeModel.h"

#include "VZDataModule.h"
#include "VZVisitorKinds.h"

namespace vzclerktree {

// Lives until the process ends, like the store it listens to: it is not
// destroyed at exit, after the application object has gone.
CVZClerkTreeModel*& processTree()
{
    static CVZClerkTreeModel* tree = nullptr;
    return tree;
}

QStandardItem* newItem()
{
    auto* item = new QStandardItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace vzclerktree

CVZClerkTreeModel* CVZClerkTreeModel::instance()
{
    CVZClerkTreeModel*& tree = vzclerktree::processTree();
    if (!tree)
        tree = new CVZClerkTreeModel;
    return tree;
}

void CVZClerkTreeModel::releaseInstance()
{
    CVZClerkTreeModel*& tree = vzclerktree::processTree();
    delete tree;
    tree = nullptr;
}

CVZClerkTreeModel::CVZClerkTreeModel(QObject* parent)
    : QStandardItemModel(parent), m_store(CVZDataModule::instance())
{
    m_store->addListener(ListenerClerks, static_cast<CVZClerkDataInterface*>(this));
    m_store->addListener(ListenerVisitors, static_cast<CVZVisitorDataInterface*>(this));
}

CVZClerkTreeModel::~CVZClerkTreeModel()
{
    m_store->removeListener(static_cast<CVZClerkDataInterface*>(this));
    m_store->removeListener(static_cast<CVZVisitorDataInterface*>(this));
}

QStandardItem* CVZClerkTreeModel::clerkItem(const ContactKey& clerkKey) const
{
    const auto it = m_clerkItems.find(clerkKey);
    return it == m_clerkItems.end() ? nullptr : it->second;
}

QStandardItem* CVZClerkTreeModel::visitorItem(const ContactKey& visitorKey) const
{
    const auto it = m_visitorItems.find(visitorKey);
    return it == m_visitorItems.end() ? nullptr : it->second;
}

QStandardItem* CVZClerkTreeModel::clerkItemByClerkId(int clerkId) const
{
    const TVZClerkRefer clerk = m_store->clerkByClerkId(clerkId);
    if (clerk->key().kind == CVZContact::KindNone)
        return nullptr;
    return clerkItem(clerk->key());
}

// Setting a role repaints the row (dataChanged of the item).
void CVZClerkTreeModel::setCount(QStandardItem* clerkRow)
{
    clerkRow->setData(clerkRow->rowCount(), CountRole);
}

int CVZClerkTreeModel::onAddClerk(TVZClerkRefer clerk)
{
    if (clerkItem(clerk->key()))
        return onUpdateClerk(clerk);
    QStandardItem* item = vzclerktree::newItem();
    item->setData(ClerkRow, RowKindRole);
    item->setData(clerk->status(), StatusRole);
    item->setData(QString::fromStdString(clerk->nickName()), NameRole);
    item->setData(0, CountRole);
    item->setData(clerk->clerkId(), ClerkIdRole);
    appendRow(item);
    m_clerkItems.emplace(clerk->key(), item);
    return 0;
}

int CVZClerkTreeModel::onDeleteClerk(TVZClerkRefer)
{
    return 1;
}

int CVZClerkTreeModel::onUpdateClerk(TVZClerkRefer clerk)
{
    QStandardItem* item = clerkItem(clerk->key());
    if (!item)
        return 1;
    item->setData(clerk->status(), StatusRole);
    item->setData(QString::fromStdString(clerk->nickName()), NameRole);
    return 0;
}

int CVZClerkTreeModel::onClerkStatusChange(TVZClerkRefer clerk, int oldStatus)
{
    if (clerk->status() == oldStatus)
        return 1;
    return onUpdateClerk(clerk);
}

int CVZClerkTreeModel::onAddVisitor(TVZVisitorRefer visitor)
{
    if (visitorItem(visitor->key()))
        return onUpdateVisitor(visitor);
    // Only a visitor in a chat counts for its clerk; a browsing one whose
    // record still names its last clerk is not shown.
    if (visitor->state() != VisitorChatting)
        return 1;
    QStandardItem* clerkRow = clerkItemByClerkId(visitor->receptionClerkId());
    if (!clerkRow)
        return 1;
    QStandardItem* item = vzclerktree::newItem();
    item->setData(VisitorRow, RowKindRole);
    item->setData(visitor->identity(), StatusRole);
    item->setData(QString::fromStdString(visitor->name()), NameRole);
    item->setData(visitor->inTime(), EntryTimeRole);
    clerkRow->appendRow(item);
    setCount(clerkRow);
    m_visitorItems.emplace(visitor->key(), item);
    return 0;
}

int CVZClerkTreeModel::onDeleteVisitor(TVZVisitorRefer visitor)
{
    const auto it = m_visitorItems.find(visitor->key());
    if (it == m_visitorItems.end())
        return 1;
    QStandardItem* clerkRow = it->second->parent();
    if (!clerkRow)
        return 1;
    const int row = it->second->row();
    m_visitorItems.erase(it);
    clerkRow->removeRow(row);
    setCount(clerkRow);
    return 0;
}

int CVZClerkTreeModel::onUpdateVisitor(TVZVisitorRefer visitor)
{
    if (visitor->state() != VisitorChatting)
        return onDeleteVisitor(visitor);
    QStandardItem* item = visitorItem(visitor->key());
    if (!item)
        return onAddVisitor(visitor);
    QStandardItem* clerkRow = item->parent();
    if (!clerkRow)
        return onDeleteVisitor(visitor);
    if (clerkRow->data(ClerkIdRole).toInt() != visitor->receptionClerkId()) {
        // The visitor moved to another clerk.
        const bool newClerkShown = clerkItemByClerkId(visitor->receptionClerkId()) != nullptr;
        onDeleteVisitor(visitor);
        return newClerkShown ? onAddVisitor(visitor) : 0;
    }
    item->setData(VisitorRow, RowKindRole);
    item->setData(visitor->identity(), StatusRole);
    item->setData(QString::fromStdString(visitor->name()), NameRole);
    return 0;
}
