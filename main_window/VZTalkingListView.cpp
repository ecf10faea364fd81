#include "VZTalkingListView.h"

#include "VZListViewDelegate.h"
#include "VZTalkingModel.h"

#include <QMouseEvent>

CVZTalkingListView::CVZTalkingListView(QWidget* parent)
    : QListView(parent), m_delegate(new CVZListViewDelegate(this))
{
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::NoContextMenu);
    setItemDelegate(m_delegate);
    // Every row has the delegate's one size.
    setUniformItemSizes(true);
    m_blinkTimer.setInterval(kBlinkIntervalMs);
    connect(&m_blinkTimer, &QTimer::timeout, this, &CVZTalkingListView::onTimeout);
    connect(this, &QAbstractItemView::entered, this, &CVZTalkingListView::onEntered);
}

CVZTalkingListView::~CVZTalkingListView()
{
    m_blinkTimer.stop();
    setItemDelegate(nullptr);
    delete m_delegate;
}

CVZTalkingModel* CVZTalkingListView::talkingModel() const
{
    return qobject_cast<CVZTalkingModel*>(model());
}

void CVZTalkingListView::startBlink(const ContactKey& key, SVZTalkingItem* entry)
{
    if (!entry)
        return;
    entry->blinkPhase = SVZTalkingItem::PhaseAttention;
    entry->blinkTicks = 0;
    m_blinking[key] = entry;
    if (m_blinking.size() == 1)
        m_blinkTimer.start();
    repaintEntry(key);
}

void CVZTalkingListView::stopBlink(const ContactKey& key, SVZTalkingItem* entry)
{
    const auto it = m_blinking.find(key);
    if (it == m_blinking.end())
        return;
    // The map's entry is the one that blinks, whatever the caller holds.
    SVZTalkingItem* blinking = it->second;
    blinking->blinkPhase = SVZTalkingItem::PhaseNone;
    blinking->blinkTicks = 0;
    if (entry && entry != blinking) {
        entry->blinkPhase = SVZTalkingItem::PhaseNone;
        entry->blinkTicks = 0;
    }
    m_blinking.erase(it);
    if (m_blinking.empty())
        m_blinkTimer.stop();
    repaintEntry(key);
}

void CVZTalkingListView::selectTalkingVisitor(const ContactKey& key)
{
    CVZTalkingModel* talking = talkingModel();
    if (!talking)
        return;
    const int row = talking->indexOfKey(key);
    if (row < 0)
        return;
    stopBlink(key, talking->entryAt(row));
    m_currentChat = key;
    const QModelIndex index = talking->index(row, 0);
    if (index.isValid())
        setCurrentIndex(index);
}

void CVZTalkingListView::openFirstTalking()
{
    CVZTalkingModel* talking = talkingModel();
    if (!talking || talking->rowCount() == 0)
        return;
    setCurrentIndex(talking->index(0, 0));
    m_currentChat = talking->entryAt(0)->key;
    emit onDoubleClickTalking(m_currentChat);
}

CVZTalkingListView::ContactKey CVZTalkingListView::currentKey() const
{
    CVZTalkingModel* talking = talkingModel();
    const QModelIndex current = currentIndex();
    if (!talking || !current.isValid())
        return ContactKey();
    const SVZTalkingItem* entry = talking->entryAt(current.row());
    return entry ? entry->key : ContactKey();
}

void CVZTalkingListView::mousePressEvent(QMouseEvent* event)
{
    const QPersistentModelIndex before = currentIndex();
    const QModelIndex pressed = indexAt(event->pos());
    // The base class remembers the press, so that the release reaches the
    // delegate; then the current row is put back.
    QListView::mousePressEvent(event);
    if (!pressed.isValid())
        return;
    const QRect row = visualRect(pressed);
    if (!CVZListViewDelegate::pinBox(row).contains(event->pos()) &&
        !CVZListViewDelegate::closeBox(row).contains(event->pos()))
        return;
    if (before.isValid())
        selectionModel()->setCurrentIndex(before, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clear();
}

void CVZTalkingListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                     const QVector<int>& roles)
{
    // QListView would lay every row out again for any change, in case a
    // size changed; ours never does.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void CVZTalkingListView::onEntered(const QModelIndex& index)
{
    if (index.row() == m_hovered.row() && index.isValid() == m_hovered.isValid())
        return;
    const QModelIndex old = m_hovered;
    m_hovered = index;
    if (old.isValid())
        viewport()->update(visualRect(old));
    if (index.isValid())
        viewport()->update(visualRect(index));
}

void CVZTalkingListView::onTimeout()
{
    for (auto& [key, entry] : m_blinking) {
        const uint32_t before = entry->blinkTicks;
        entry->blinkPhase = entry->blinkPhase == SVZTalkingItem::PhaseQuiet ? SVZTalkingItem::PhaseAttention
                                                                            : SVZTalkingItem::PhaseQuiet;
        ++entry->blinkTicks;
        if (before > kFlashTicks)
            entry->blinkPhase = SVZTalkingItem::PhaseQuiet;
        // Past the flashing the row keeps one colour: nothing to repaint.
        if (before <= kFlashTicks)
            repaintEntry(key);
    }
}

void CVZTalkingListView::repaintEntry(const ContactKey& key)
{
    CVZTalkingModel* talking = talkingModel();
    if (!talking)
        return;
    const int row = talking->indexOfKey(key);
    if (row >= 0)
        viewport()->update(visualRect(talking->index(row, 0)));
}
