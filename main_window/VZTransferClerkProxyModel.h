#pragma once
// The transfer dialog's order of the company's clerks: online first, then
// busy, away and other states, offline last; clerks of the same state keep
// the order in which they came. Sorts again whenever a state changes.
// Owned by its Qt parent; GUI thread only.

#include <QSortFilterProxyModel>

class CVZTransferClerkProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    // Where an offline clerk's state counts in the order.
    static constexpr int kOfflineRank = 10;

    explicit CVZTransferClerkProxyModel(QObject* parent = nullptr);

    // The row of this user (the signed-in clerk) is left out: nobody hands a
    // visitor to himself. -1 leaves every row in.
    void setHiddenUserId(int userId);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int m_hiddenUserId = -1;
};
