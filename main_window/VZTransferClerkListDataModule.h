#pragma once
// The company's clerks as the transfer dialog and the clerk search list them:
// one row per clerk key, in one column, in the order the clerks first came,
// from the company clerk list replies and from the store's clerk changes.
// Rows are never removed: a colleague the store forgets stays a transfer
// target. Names and nick names are kept as they came; painters and tool tips
// show them as plain text.
//
// One instance, owned by CVZCompanyClerkManagement; it registers with the
// store as a clerk view for its whole life. GUI thread only.

#include "VZClerkDataInterface.h"
#include "VZContact.h"

#include <QStandardItemModel>

#include <map>

class CVZDataModule;

// The item roles of a clerk row, shared by the painters, the sort and the
// search filter.
enum EVZTransferClerkRole
{
    RoleClerkStatus = 33,   // int, CVZClerkInfo::EVZState
    RoleClerkNickName = 34, // QString
    RoleClerkUserId = 35,   // int, the id of the clerk's key
    RoleClerkId = 36,       // int
    RoleClerkName = 37,     // QString
};

class CVZTransferClerkListDataModule : public QStandardItemModel, public CVZClerkDataInterface
{
    Q_OBJECT
public:
    using ContactKey = CVZContact::SVZContactKey;

    // The tool tip's labels.
    static const char* const kNameLabel;     // "姓名"
    static const char* const kNickNameLabel; // "昵称"

    explicit CVZTransferClerkListDataModule(QObject* parent = nullptr);
    ~CVZTransferClerkListDataModule() override;

    // The tool tip (name and nick name, escaped) is made from roles 34 and 37;
    // every other role is the stored one.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int onAddClerk(TVZClerkRefer clerk) override;
    int onDeleteClerk(TVZClerkRefer clerk) override;
    int onUpdateClerk(TVZClerkRefer clerk) override;
    int onClerkStatusChange(TVZClerkRefer clerk, int oldStatus) override;

    // The row of a key; invalid when the key is not listed.
    QModelIndex indexOfKey(const ContactKey& key) const;

private:
    static void fill(QStandardItem& item, const CVZClerk& clerk);

    std::map<ContactKey, QStandardItem*> m_rows; // items owned by the model
    CVZDataModule* m_store;                      // the process-wide store
};
