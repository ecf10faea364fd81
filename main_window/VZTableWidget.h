#pragma once
// The visitor table view. It owns its cell delegate, which paints the rows
// and emits the clerk's two actions through the table's signals. Mouse
// tracking is on; rows are selected whole, one at a time. A change of rows
// repaints only those of them that are in sight (Qt would repaint the whole
// table and its header for any change of more than one cell); changes made
// in one turn are painted together. GUI thread only.

#include "VZReferObject.h"

#include <QTableView>

#include <memory>

class CVZTableDelegate;

class CVZTableWidget : public QTableView
{
    Q_OBJECT
public:
    explicit CVZTableWidget(QWidget* parent = nullptr);
    ~CVZTableWidget() override;

    CVZTableDelegate* tableDelegate() const { return m_delegate.get(); }

    void setModel(QAbstractItemModel* model) override;

signals:
    void inviteVisitorChat(TVZVisitorRefer visitor);
    void activeVisitorChatting(TVZVisitorRefer visitor);

protected slots:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QVector<int>& roles = QVector<int>()) override;

private:
    std::unique_ptr<CVZTableDelegate> m_delegate;
};

// A table with its delegate.
CVZTableWidget* createVisitorTable(QWidget* parent);
