#pragma once
// The framed visitor-table panel at the top of the work area: the visitor
// table model, the web-site filter proxy over it and the table view. It
// passes the table's two actions on as inviteVisitor/activeVisitor and turns
// a double click on any cell of a row into addUnReadVisitor(visitor, 0).
// The table keeps the model's order (newest first); it is not sortable.
// The columns keep their given widths; width beyond them goes first to the
// columns whose texts (in the rows in sight, or their headers) are cut, the
// rest to the page column. GUI thread only.

#include "VZReferObject.h"

#include <QFrame>
#include <QModelIndex>
#include <QTimer>

#include <cstdint>

class CVZTableHeaderView;
class CVZTableWidget;
class CVZVisitorTableModel;
class CVZSortFilterProxyVisitorModel;

class CVZTableWidgetContent : public QFrame
{
    Q_OBJECT
public:
    explicit CVZTableWidgetContent(QWidget* parent = nullptr);

    // The work area hands itself over after building the panel; kept only.
    void setWorkArea(QWidget* workArea) { m_workArea = workArea; }

    CVZTableWidget* table() const { return m_table; }
    CVZVisitorTableModel* model() const { return m_model; }
    CVZSortFilterProxyVisitorModel* proxy() const { return m_proxy; }
    CVZTableHeaderView* header() const { return m_header; }

    // As high as it may grow: the work area's splitter shares its height in
    // proportion to what its parts would like.
    QSize sizeHint() const override;

    // Shares the table's width out among the columns now (it also happens
    // on every resize, and once per event-loop turn after rows change).
    void fitColumns();

signals:
    void inviteVisitor(TVZVisitorRefer visitor);
    void activeVisitor(TVZVisitorRefer visitor);
    void addUnReadVisitor(TVZVisitorRefer visitor, int32_t count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // -1 (all web sites) shows every visitor; any other id only its visitors.
    void webSiteFilter(int websiteId);
    void onDoubleClicked(const QModelIndex& index);

private:
    // The widest text a column shows in the rows in sight, with its margins.
    int widthNeeded(int column) const;

    CVZTableWidget* m_table;
    CVZVisitorTableModel* m_model;
    QWidget* m_workArea = nullptr;
    CVZSortFilterProxyVisitorModel* m_proxy;
    CVZTableHeaderView* m_header;
    // Coalesces the refits that row changes ask for.
    QTimer m_fitTimer;
};

// The panel, as the work area builds it.
CVZTableWidgetContent* createVisitorTableFrame(QWidget* parent);
