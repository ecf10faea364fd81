#pragma once
// Where the visitor of the current conversation has been: the clerk who
// received the visitor, the entry time, the page browsed now, and every page
// visited earlier grouped by day, newest first. A click on a page opens it in
// the system browser (http and https only). Titles and addresses are outside
// text: shown as plain text in rows and tool tips. The frequent-content
// panel creates the view and gives it the current visitor; the main window
// adds pages. GUI thread only.

#include "VZContact.h"
#include "VZReferObject.h"
#include "VZVisitorPageRecord.h"

#include <QListView>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

class CVZAccessTrackListItemDelegate;
class CVZAccessTrackListSortFilterModel;
class QStandardItem;
class QStandardItemModel;

class CVZAccessTrackListView : public QListView
{
    Q_OBJECT

public:
    explicit CVZAccessTrackListView(QWidget* parent = nullptr);
    ~CVZAccessTrackListView() override;

    // Builds the model, its fixed rows, the sort model and the delegate;
    // called once after the constructor.
    void createModel();
    // Where loadVisitor asks for a visitor's visited pages (the owner binds
    // the main window handler's visitorRecords); without one, none.
    using TVZRecordSource =
        std::function<int(const CVZContact::SVZContactKey& visitor, std::vector<SVZVisitorPageRecord>& out)>;
    void setRecordSource(TVZRecordSource source) { m_records = std::move(source); }

    int setVisitor(TVZVisitorRefer visitor);
    // 0; -1 when the visitor's id is below 1.
    int loadVisitor(TVZVisitorRefer visitor);
    int refreshCurrentPage(TVZVisitorRefer visitor);
    // 0; -1 without model; -2 when visitorId is not the visitor shown.
    int addPage(int32_t visitorId, int32_t time, const QString& name, const QString& url);
    // 0; -1 without the row; -2 for another visitor.
    int setReceptionClerk(int32_t visitorId, const QString& name);
    int setEntryTime(int32_t visitorId, int32_t time);
    // 0; -2 without the row; -3 for another visitor.
    int setCurrentPage(int32_t visitorId, int32_t time, const QString& title, const QString& url);
    void clear();
    int32_t visitorId() const { return m_visitorId; }

    QStandardItemModel* sourceModel() const { return m_model; }
    CVZAccessTrackListSortFilterModel* proxyModel() const { return m_proxy; }

public slots:
    // Connected to the single click: opens the page of a page row.
    void doubleClickedItem(const QModelIndex& index);

protected:
    bool event(QEvent* event) override;
    // Tool tips over the rows arrive at the viewport.
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The page's tool tip at the event's position; true when shown.
    bool showRowToolTip(QEvent* event);

    int32_t m_visitorId = 0;
    CVZAccessTrackListSortFilterModel* m_proxy = nullptr;
    QStandardItemModel* m_model = nullptr;
    CVZAccessTrackListItemDelegate* m_delegate = nullptr;
    QStandardItem* m_clerkItem = nullptr;
    QStandardItem* m_entryItem = nullptr;
    QStandardItem* m_currentPageItem = nullptr;
    std::map<uint32_t, QStandardItem*> m_days; // items belong to the model
    std::set<QStandardItem*> m_pages;          // items belong to the model
    TVZRecordSource m_records;
};
