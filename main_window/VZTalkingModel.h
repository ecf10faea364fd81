#pragma once
// The rows of the conversation list: one entry per visitor the clerk has a
// conversation open with, in the order shown (pinned rows on top, new ones at
// the bottom). A visitor view of the store (CVZDataModule): a row follows its
// visitor's name, area and online state, and a visitor who leaves the store
// keeps the row, shown offline. Rows change only through the calls below;
// an arrival inserts a row, a departure removes it, a pin moves it, and any
// other change repaints the one row. The delegate paints from the entries,
// so data() answers nothing.
//
// The model owns its entries; the view's blinking map points into them, so
// every removal stops the row's blinking first. GUI thread only.

#include "VZDialogInterfaces.h"
#include "VZVisitorDataInterface.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CVZDataModule;
class CVZTalkingListView;

// TVZTalkListStatus: what a listed visitor waits for. The core raises it with
// each unseen event and never lowers it; only 0 clears it.
enum EVZTalkListStatus
{
    TalkSeen = 0,
    TalkChatRequest = 1,
    TalkNewMessage = 2,
    TalkTransferred = 3,
    TalkFileOffer = 4,
};

// One row of the conversation list.
struct SVZTalkingItem
{
    // The row's blink phase; PhaseAttention paints the attention colour.
    enum EVZBlinkPhase
    {
        PhaseNone = 0,
        PhaseQuiet = 1,
        PhaseAttention = 2,
    };

    CVZContact::SVZContactKey key; // kind 1, visitor id
    QIcon icon;                    // type icon, online or offline form
    QString name;                  // as the visitor's record holds it
    QString area;
    int32_t pinned = 0;
    int32_t blinkPhase = PhaseNone;
    uint32_t blinkTicks = 0;
    TVZTalkListStatus status = TalkSeen;
};

class CVZTalkingModel : public QAbstractListModel, public CVZVisitorDataInterface
{
    Q_OBJECT
public:
    using ContactKey = CVZContact::SVZContactKey;

    explicit CVZTalkingModel(QObject* parent = nullptr);
    ~CVZTalkingModel() override;

    // The view that blinks the rows; set by the panel once both exist.
    void setView(CVZTalkingListView* view);
    CVZTalkingListView* view() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // nullptr for a row that holds no entry.
    SVZTalkingItem* entryAt(int row) const;
    // -1 when no row has the key.
    int indexOfKey(const ContactKey& key) const;

    // 0 done; -1 when the visitor is listed already.
    int addTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status);
    // 0 done; -1 when the visitor is not listed. Name and area stay.
    int updateTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status);
    // 0 done; -1 when the key is not listed.
    int removeTalkingVisitor(const ContactKey& key);
    // 0 done; -1 when the row holds no entry.
    int pinEntry(int row);
    int unpinEntry(int row);

    int onAddVisitor(TVZVisitorRefer visitor) override;    // 0
    int onDeleteVisitor(TVZVisitorRefer visitor) override; // 0; the row turns offline
    int onUpdateVisitor(TVZVisitorRefer visitor) override; // 0; 1 when not listed

private:
    void readVisitor(SVZTalkingItem& entry, const TVZVisitorRefer& visitor) const;
    void followStatus(SVZTalkingItem& entry);
    void repaintRow(int row);
    // Moves the entry of row `from` so that it ends at row `to`.
    void moveEntry(int from, int to);

    std::vector<std::unique_ptr<SVZTalkingItem>> m_entries;
    QPointer<CVZTalkingListView> m_view;
    CVZDataModule* m_store;
};
