#pragma once
// The item model of the visitor table: one row per visitor of the clerk's web
// sites, the newest on top. A visitor view of the store (CVZDataModule): rows
// come and go only through the store's notifications, as inserted and removed
// rows; a change of one visitor repaints its row. The model gives texts and
// tool tips; the table's delegate paints the cells from cellText and the
// icons. Visitor texts are kept as they came; tool tips pass through
// vzvisitortext, and painters must draw the cell texts through it too.
//
// Stay times run on the server's clock (seconds since 1970), read through a
// function the owner may replace (by default the platform clock, which the
// core's server time reads too). A 1-s timer repaints the stay column while
// there are rows. GUI thread only.

#include "VZDataModule.h"
#include "VZVisitorDataInterface.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

class CVZVisitorTableModel : public QAbstractTableModel, public CVZVisitorDataInterface
{
    Q_OBJECT
public:
    enum EVZColumn
    {
        ColumnType = 0,
        ColumnChannel = 1,
        ColumnName = 2,
        ColumnVisits = 3,
        ColumnArea = 4,
        ColumnStay = 5,
        ColumnLastActive = 6,
        ColumnSource = 7,
        ColumnPage = 8,
        ColumnLastClerk = 9,
        ColumnReceptionClerk = 10,
        ColumnActions = 11,
        ColumnWebsite = 12, // hidden; the web-site filter reads it
        ColumnCount = 13,
    };

    static constexpr int kTickMs = 1000;

    using ContactKey = CVZContact::SVZContactKey;
    // Seconds since 1970-01-01 UTC.
    using ServerClock = std::function<int64_t()>;

    explicit CVZVisitorTableModel(QObject* parent = nullptr);
    ~CVZVisitorTableModel() override;

    void setServerClock(ServerClock clock);
    void setHeaderLabels(const QStringList& labels);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Tool tips only: the cells are painted by the delegate.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QString cellText(const TVZVisitorRefer& visitor, int column) const;
    // The caller passes a valid index of this model.
    TVZVisitorRefer visitorAt(const QModelIndex& index) const;
    // The web site of the visitor in a row of this model (0 <= row < rowCount).
    int websiteIdAt(int row) const;
    QIcon visitorTypeIcon(const ContactKey& key) const;
    QIcon visitorChannelIcon(const ContactKey& key) const;
    // "hh:mm:ss", starting again after 24 hours; "00:00:00" without a stay.
    QString stayTimeText(const ContactKey& key) const;

    int onAddVisitor(TVZVisitorRefer visitor) override;    // 1: no key, or a row has it
    int onDeleteVisitor(TVZVisitorRefer visitor) override; // -1: no row has it
    int onUpdateVisitor(TVZVisitorRefer visitor) override; // 1: no key, or no row has it

    // The store's counts, all web sites.
    void readCounts(int& visitors, int& talking, int& invited) const;
    // The stay of the key counts from stayStart (replacing an older one).
    void setStayValue(const ContactKey& key, int32_t stayStart);
    bool hasStayValue(const ContactKey& key) const;
    bool isTicking() const { return m_timer.isActive(); }

public slots:
    // Repaints the stay column.
    void onTimeOutEvent();

private:
    // A stay's length at `takenAt` (server time); it grows with the clock from
    // there, so a late or missed tick loses no second.
    struct SVZStay
    {
        int64_t length;
        int64_t takenAt;
    };

    // -1 when no row holds the key.
    int rowOf(const ContactKey& key) const;
    const TVZVisitorRefer& rowVisitor(int row) const;
    int64_t serverNow() const;
    void startTicking();

    QTimer m_timer;
    QStringList m_headerLabels;
    CVZDataModule* m_store;
    // Each row is known by the number of its arrival. m_arrivals lists them
    // oldest first (model row 0 is the last element) and m_rows holds their
    // visitors in the same places: an arrival appends, a departure moves
    // numbers and handles only, a key finds its row in logarithmic time and
    // a row its visitor at once, so thousands of visitors arriving, changing
    // or leaving in one reply, and a filter or painter reading every row,
    // stay cheap.
    std::vector<uint64_t> m_arrivals;
    std::vector<TVZVisitorRefer> m_rows;
    std::unordered_map<ContactKey, uint64_t, CVZContact::SVZContactKeyHash> m_arrivalOf;
    uint64_t m_nextArrival = 0;
    std::unordered_map<ContactKey, SVZStay, CVZContact::SVZContactKeyHash> m_stays;
    ServerClock m_clock;
};
