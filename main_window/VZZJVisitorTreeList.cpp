#include "VZZJVisitorTreeList.h"

#include "VZDataModule.h"
#include "VZVisitorKinds.h"
#include "VZVisitorText.h"

#include <QFont>
#include <QStandardItemModel>

namespace vzvisitortree {

// The group titles, in row order (tr() of the tree).
const char* const kGroupTitles[CVZZJVisitorTreeList::GroupCount] = {
    QT_TRANSLATE_NOOP("CVZZJVisitorTreeList", "对话中"),
    QT_TRANSLATE_NOOP("CVZZJVisitorTreeList", "已邀请"),
    QT_TRANSLATE_NOOP("CVZZJVisitorTreeList", "访客"),
};
// The tree draws no branches, so a group row stands out by its look.
const QColor kGroupBackground(240, 244, 248);

// The group a visitor of this state is listed in; GroupCount for none.
CVZZJVisitorTreeList::EVZGroup groupOfState(int state)
{
    switch (state) {
    case VisitorChatting:
        return CVZZJVisitorTreeList::TalkingGroup;
    case VisitorInvited:
        return CVZZJVisitorTreeList::InvitedGroup;
    case VisitorBrowsing:
    case VisitorRefused:
        return CVZZJVisitorTreeList::BrowsingGroup;
    default:
        return CVZZJVisitorTreeList::GroupCount;
    }
}

} // namespace vzvisitortree

CVZZJVisitorTreeList::CVZZJVisitorTreeList(QWidget* parent, ChatOpener openChat)
    : CVZTreeView(parent), m_store(CVZDataModule::instance()), m_openChat(std::move(openChat)),
      m_model(new QStandardItemModel(this))
{
    setMouseTracking(true);
    m_store->addListener(ListenerVisitors, static_cast<CVZVisitorDataInterface*>(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setAnimated(true);

    for (int group = 0; group < GroupCount; ++group) {
        auto* item = new QStandardItem(tr(vzvisitortree::kGroupTitles[group]));
        item->setData(GroupRow, RowKindRole);
        item->setData(group + 1, GroupOrderRole);
        item->setEditable(false);
        QFont bold = font();
        bold.setBold(true);
        item->setFont(bold);
        item->setBackground(vzvisitortree::kGroupBackground);
        m_model->appendRow(item);
        m_groups[group] = item;
    }
    setModel(m_model);

    connect(this, &QAbstractItemView::clicked, this, &CVZZJVisitorTreeList::signalClickEvent);
    connect(this, &QAbstractItemView::doubleClicked, this, &CVZZJVisitorTreeList::doubleClickEvent);
    connect(this, &QAbstractItemView::entered, this, &CVZZJVisitorTreeList::onEntered);
    expandAll();
}

CVZZJVisitorTreeList::~CVZZJVisitorTreeList()
{
    clearVisitors();
    m_store->removeListener(static_cast<CVZVisitorDataInterface*>(this));
}

int CVZZJVisitorTreeList::onAddVisitor(TVZVisitorRefer visitor)
{
    const EVZGroup group = vzvisitortree::groupOfState(visitor->state());
    if (group == GroupCount)
        return 1;
    // A visitor is listed once: a second arrival of the same key (the store
    // keeps the first) must not show it in two groups.
    const CVZContact::SVZContactKey key = visitor->key();
    for (const VisitorRows& rows : m_rows) {
        if (rows.count(key) != 0)
            return 1;
    }
    auto* item = new QStandardItem(vzvisitortext::plainLine(visitor->name()));
    item->setData(VisitorRow, RowKindRole);
    item->setData(group + 1, GroupOrderRole);
    item->setData(QVariant::fromValue(visitor), VisitorRole);
    item->setIcon(m_store->visitorTypeStateIcon(visitor));
    item->setEditable(false);
    m_groups[group]->appendRow(item);
    m_rows[group].emplace(key, item);
    return 0;
}

int CVZZJVisitorTreeList::onDeleteVisitor(TVZVisitorRefer visitor)
{
    const CVZContact::SVZContactKey key = visitor->key();
    for (int group = 0; group < GroupCount; ++group) {
        const auto it = m_rows[group].find(key);
        if (it == m_rows[group].end())
            continue;
        m_groups[group]->removeRow(it->second->row());
        m_rows[group].erase(it);
    }
    return 0;
}

int CVZZJVisitorTreeList::onUpdateVisitor(TVZVisitorRefer visitor)
{
    onDeleteVisitor(visitor);
    onAddVisitor(visitor);
    return 0;
}

void CVZZJVisitorTreeList::loadVisitors()
{
    const int count = m_store->visitorCount();
    for (int i = 0; i < count; ++i)
        onAddVisitor(m_store->visitorAt(i));
}

void CVZZJVisitorTreeList::clearVisitors()
{
    for (int group = 0; group < GroupCount; ++group) {
        m_groups[group]->removeRows(0, m_groups[group]->rowCount());
        m_rows[group].clear();
    }
}

void CVZZJVisitorTreeList::signalClickEvent(const QModelIndex& index)
{
    // A visitor row has nothing to open, and the animation of a toggle would
    // swallow the second click of a double click on it.
    if (index.data(RowKindRole).toInt() != GroupRow)
        return;
    setExpanded(index, !isExpanded(index));
}

void CVZZJVisitorTreeList::doubleClickEvent(const QModelIndex& index)
{
    if (index.data(RowKindRole).toInt() != VisitorRow)
        return;
    const TVZVisitorRefer visitor = index.data(VisitorRole).value<TVZVisitorRefer>();
    if (visitor->key().kind == CVZContact::KindNone || !m_openChat)
        return;
    m_openChat(visitor);
}

void CVZZJVisitorTreeList::onEntered(const QModelIndex& index)
{
    const QModelIndex old = m_hovered;
    m_hovered = index;
    if (old.isValid())
        viewport()->update(visualRect(old));
    if (index.isValid())
        viewport()->update(visualRect(index));
}
