#pragma once
// The search filter of the frequent-sentence tree: roots and groups always
// stay; a sentence stays when its item text holds the filter text, compared
// without regard to case and taken literally (no wildcard or pattern). An
// empty filter keeps every row. Rows are never sorted. GUI thread.

#include <QSortFilterProxyModel>
#include <QString>

class CVZSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit CVZSortFilterProxyModel(QObject* parent = nullptr);

    void setFilterText(const QString& text);
    const QString& filterText() const { return m_filterText; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_filterText;
};
