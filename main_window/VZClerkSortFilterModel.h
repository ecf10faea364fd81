#pragma once
// The clerk search's filter: a clerk row passes when its nick name or its
// name contains the pattern. The caller sets the pattern as a literal,
// case-insensitive text. Owned by its Qt parent; GUI thread only.

#include <QSortFilterProxyModel>

class CVZClerkSortFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit CVZClerkSortFilterModel(QObject* parent = nullptr);

    // The row of this user (the signed-in clerk) never passes; -1 leaves
    // every row to the pattern.
    void setHiddenUserId(int userId);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int m_hiddenUserId = -1;
};
