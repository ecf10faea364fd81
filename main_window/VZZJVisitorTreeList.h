#pragma once
// A tree of the store's visitors in three groups by state: in a chat,
// invited, and browsing (refused invitations included); a visitor is listed
// once, in the group of its state. It listens to the UI data store as a
// visitor view from its construction to its destruction; a double click on a
// visitor opens the conversation with that visitor through the opener it was
// given (the controller's, bound by the owner). Nothing in the client shows
// it yet. GUI thread only.

#include "VZTreeView.h"
#include "VZVisitorDataInterface.h"

#include <QPersistentModelIndex>

#include <array>
#include <functional>
#include <map>

class CVZDataModule;
class QStandardItem;
class QStandardItemModel;

class CVZZJVisitorTreeList : public CVZTreeView, public CVZVisitorDataInterface
{
    Q_OBJECT
public:
    // Opens the conversation with a visitor; the answer is the opener's.
    using ChatOpener = std::function<int(TVZVisitorRefer visitor)>;

    // The rows' roles besides the display text (the lists' user roles).
    enum EVZRole
    {
        RowKindRole = 33,
        GroupOrderRole = 34,
        VisitorRole = 35,
    };
    enum EVZRowKind
    {
        GroupRow = 1,
        VisitorRow = 2,
    };
    // The groups, in row order; a group's order role is its row plus one.
    enum EVZGroup
    {
        TalkingGroup = 0,
        InvitedGroup = 1,
        BrowsingGroup = 2,
        GroupCount = 3,
    };

    explicit CVZZJVisitorTreeList(QWidget* parent = nullptr, ChatOpener openChat = ChatOpener());
    ~CVZZJVisitorTreeList() override;

    // 0 added; 1 when the visitor is listed already or its state has no group.
    int onAddVisitor(TVZVisitorRefer visitor) override;
    int onDeleteVisitor(TVZVisitorRefer visitor) override;
    int onUpdateVisitor(TVZVisitorRefer visitor) override;

    // Lists every visitor of the store; removes every visitor row.
    void loadVisitors();
    void clearVisitors();

    QStandardItemModel* treeModel() const { return m_model; }
    QStandardItem* groupItem(EVZGroup group) const { return m_groups[group]; }
    QModelIndex hoveredIndex() const { return m_hovered; }

public slots:
    // A click opens or closes a group.
    void signalClickEvent(const QModelIndex& index);
    void doubleClickEvent(const QModelIndex& index);
    void onEntered(const QModelIndex& index);

private:
    using VisitorRows = std::map<CVZContact::SVZContactKey, QStandardItem*>;

    CVZDataModule* m_store;
    ChatOpener m_openChat;
    QStandardItemModel* m_model;                       // owned by this view (Qt parent)
    std::array<QStandardItem*, GroupCount> m_groups{}; // owned by the model
    std::array<VisitorRows, GroupCount> m_rows;        // items owned by the model
    QPersistentModelIndex m_hovered;
};
