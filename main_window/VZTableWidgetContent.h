#pragma once
// The framed visitor-table panel at the top of the work area: the visitor
// table model, the web-site filter proxy over it and the table view. It
// passes the table's two actions on as inviteVisitor/activeVisitor and turns
// a double click on any cell of a row into addUnReadVisitor(visitor, 0).
// The table keeps the model's order (newest first); it is not sortable.
// GUI thread only.

#include "VZReferObject.h"

#include <QFrame>
#include <QModelIndex>

#include <cstdint>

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

signals:
    void inviteVisitor(TVZVisitorRefer visitor);
    void activeVisitor(TVZVisitorRefer visitor);
    void addUnReadVisitor(TVZVisitorRefer visitor, int32_t count);

public slots:
    // -1 (all web sites) shows every visitor; any other id only its visitors.
    void webSiteFilter(int websiteId);
    void onDoubleClicked(const QModelIndex& index);

private:
    CVZTableWidget* m_table;
    CVZVisitorTableModel* m_model;
    QWidget* m_workArea = nullptr;
    CVZSortFilterProxyVisitorModel* m_proxy;
};

// The panel, as the work area builds it.
CVZTableWidgetContent* createVisitorTableFrame(QWidget* parent);
