#pragma once
// The visitor table view. It owns its cell delegate, which paints the rows
// and emits the clerk's two actions through the table's signals. Mouse
// tracking is on; rows are selected whole, one at a time. GUI thread only.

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

signals:
    void inviteVisitorChat(TVZVisitorRefer visitor);
    void activeVisitorChatting(TVZVisitorRefer visitor);

private:
    std::unique_ptr<CVZTableDelegate> m_delegate;
};

// A table with its delegate.
CVZTableWidget* createVisitorTable(QWidget* parent);
