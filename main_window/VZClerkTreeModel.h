#pragma once
// The colleague tree's rows: the company's clerks at the top level, in the
// order the store first reported them (never sorted, never removed), each
// with the visitors in a chat with that clerk as children. A clerk view and a
// visitor view of the store (CVZDataModule): it fills itself from the store's
// notifications only. A visitor is shown while it is in a chat, under the
// clerk whose clerk id is its reception clerk id; a clerk row's count (role
// CountRole) is always the number of its visitor rows.
//
// One instance per process (instance()), made on first request. The model
// owns its items; the maps point into them. GUI thread only.

#include "VZClerkDataInterface.h"
#include "VZVisitorDataInterface.h"

#include <QStandardItemModel>

#include <map>

class CVZDataModule;

class CVZClerkTreeModel : public QStandardItemModel,
                          public CVZVisitorDataInterface,
                          public CVZClerkDataInterface
{
    Q_OBJECT
public:
    using ContactKey = CVZContact::SVZContactKey;

    // The items' roles; each holds an int unless it says otherwise.
    enum EVZRole
    {
        RowKindRole = 33,
        StatusRole = 34,  // clerk: status; visitor: identity
        NameRole = 35,    // clerk: nick name; visitor: display name (text)
        CountRole = 36,   // clerk: visitor rows under it; visitor: entry time (s since 1970)
        ClerkIdRole = 37, // clerk: the clerk id (not the user id)
        EntryTimeRole = CountRole,
    };
    enum EVZRowKind
    {
        ClerkRow = 0,
        VisitorRow = 1,
    };

    static CVZClerkTreeModel* instance();
    // Tests: ends the process-wide tree, so that the next request builds an
    // empty one. No view may still show it.
    static void releaseInstance();

    explicit CVZClerkTreeModel(QObject* parent = nullptr);
    ~CVZClerkTreeModel() override;

    // 0 done; 1 when the tree does not hold the clerk or visitor (or, for
    // a status change, the status did not change).
    int onAddClerk(TVZClerkRefer clerk) override;
    int onDeleteClerk(TVZClerkRefer clerk) override; // keeps the row; 1
    int onUpdateClerk(TVZClerkRefer clerk) override;
    int onClerkStatusChange(TVZClerkRefer clerk, int oldStatus) override;

    int onAddVisitor(TVZVisitorRefer visitor) override;
    int onDeleteVisitor(TVZVisitorRefer visitor) override;
    int onUpdateVisitor(TVZVisitorRefer visitor) override;

    // nullptr when the tree has no row for the key.
    QStandardItem* clerkItem(const ContactKey& clerkKey) const;
    QStandardItem* visitorItem(const ContactKey& visitorKey) const;

private:
    QStandardItem* clerkItemByClerkId(int clerkId) const;
    void setCount(QStandardItem* clerkRow);

    std::map<ContactKey, QStandardItem*> m_visitorItems; // owned by the model
    std::map<ContactKey, QStandardItem*> m_clerkItems;   // owned by the model
    CVZDataModule* m_store;
};
