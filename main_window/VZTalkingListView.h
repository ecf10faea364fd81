#pragma once
// The conversation list's view: it shows a CVZTalkingModel, paints it with
// its CVZListViewDelegate (which it owns) and blinks the rows that wait for
// the clerk. A row that starts waiting flashes for six ticks of 300 ms and
// then keeps the attention colour until its chat is made current, its status
// returns to 0 or it is removed. The timer runs while any row blinks or stays
// highlighted, and a tick repaints only the rows whose look changes, so a
// hundred waiting rows cost next to nothing; a change of a row's visitor
// repaints that row, once a turn.
//
// A release on a row asks for its chat (onDoubleClickTalking; one click is
// enough), on its close button for its end (talkingItemClose); a press on
// a button does not move the current row, which stays the current chat's. The blinking
// map points into the model's entries; the model stops a row's blinking
// before it frees the entry. GUI thread only.

#include "VZContact.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QTimer>

#include <map>

class CVZListViewDelegate;
class CVZTalkingModel;
struct SVZTalkingItem;

class CVZTalkingListView : public QListView
{
    Q_OBJECT
public:
    using ContactKey = CVZContact::SVZContactKey;

    static constexpr int kBlinkIntervalMs = 300;
    // Ticks a row flashes for before it keeps the attention colour.
    static constexpr unsigned kFlashTicks = 5;

    explicit CVZTalkingListView(QWidget* parent = nullptr);
    ~CVZTalkingListView() override;

    // nullptr unless the model is a CVZTalkingModel.
    CVZTalkingModel* talkingModel() const;
    CVZListViewDelegate* listDelegate() const { return m_delegate; }

    void startBlink(const ContactKey& key, SVZTalkingItem* entry);
    void stopBlink(const ContactKey& key, SVZTalkingItem* entry);
    // The listed visitor's row stops blinking and becomes current; nothing
    // for a key that is not listed.
    void selectTalkingVisitor(const ContactKey& key);
    // Row 0 becomes current and its chat is asked for; nothing when empty.
    void openFirstTalking();

    // The key of the current row; kind -1 when there is none.
    ContactKey currentKey() const;
    // The visitor whose chat was last made current here (selectTalkingVisitor,
    // openFirstTalking); kind -1 before the first. It may have left the list.
    ContactKey currentChatKey() const { return m_currentChat; }
    bool isBlinking(const ContactKey& key) const { return m_blinking.count(key) != 0; }
    const QTimer& blinkTimer() const { return m_blinkTimer; }
    QModelIndex hoveredIndex() const { return m_hovered; }

signals:
    void onDoubleClickTalking(CVZContact::SVZContactKey key);
    // Declared for the panel's relay; nothing emits it.
    void openVisitorWindow(CVZContact::SVZContactKey key);
    void talkingItemClose(CVZContact::SVZContactKey key);

public slots:
    void onEntered(const QModelIndex& index);
    void onTimeout();

protected:
    // A press on a row's pin or close button leaves the current row alone:
    // the current row is the current chat.
    void mousePressEvent(QMouseEvent* event) override;

protected slots:
    // A changed row is repainted where it is; the list is not laid out again
    // (every row has the delegate's one size).
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QVector<int>& roles = QVector<int>()) override;

private:
    void repaintEntry(const ContactKey& key);

    QTimer m_blinkTimer;
    QPersistentModelIndex m_hovered;
    CVZListViewDelegate* m_delegate;                  // owned; deleted by the destructor
    std::map<ContactKey, SVZTalkingItem*> m_blinking; // the model's entries
    ContactKey m_currentChat;
};
