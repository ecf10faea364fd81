#include "VZFrequentSentenceView.h"

#include "VZDialogInterfaces.h"
#include "VZFrequentSentence.h"
#include "VZFrequentSentenceDelegate.h"
#include "VZSortFilterProxyModel.h"
#include "VZTimer.h"
#include "VZUIUtility.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QToolTip>

using namespace vzsentences;

namespace {
const char* const kSentenceMyRootText = "我的常用语";
const char* const kSentencePublicRootText = "公共常用语";

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

QString groupText(const QString& name, int count)
{
    return QStringLiteral("%1(%2)").arg(name).arg(count);
}
} // namespace

class CVZFrequentSentenceView::CClickTimer : public CVZTimer
{
public:
    explicit CClickTimer(CVZFrequentSentenceView* owner) : m_owner(owner) {}
    void onTimer() override { m_owner->signalClickEvent(); }

private:
    CVZFrequentSentenceView* m_owner; // owns this timer
};

CVZFrequentSentenceView::CVZFrequentSentenceView(QWidget* parent)
    : CVZTreeView(parent), m_clickTimer(std::make_unique<CClickTimer>(this))
{
    m_delegate = new CVZFrequentSentenceDelegate(this, this);
    setItemDelegate(m_delegate);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameStyle(0);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setMouseTracking(true);
    createModels();
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CVZFrequentSentenceView::ActionSelectItem);
    createRootItems();
    expandAll();
}

CVZFrequentSentenceView::~CVZFrequentSentenceView()
{
    stopClickTimer();
}

CVZFrequentSentenceView* CVZFrequentSentenceView::create(QWidget* parent)
{
    return new CVZFrequentSentenceView(parent);
}

void CVZFrequentSentenceView::setHandlerSource(THandlerSource source)
{
    m_handlerSource = std::move(source);
}

IVZOnlineClerkMainDialogHandler* CVZFrequentSentenceView::handler() const
{
    return m_handlerSource ? m_handlerSource() : nullptr;
}

void CVZFrequentSentenceView::createModels()
{
    m_model = new QStandardItemModel(this);
    m_proxy = new CVZSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_myItems.clear();
    m_publicItems.clear();
    setModel(m_proxy);
}

void CVZFrequentSentenceView::createRootItems()
{
    m_myRoot = new QStandardItem(tr(kSentenceMyRootText));
    m_myRoot->setData(kMyRoot, kKindRole);
    m_model->setItem(0, 0, m_myRoot);
    m_publicRoot = new QStandardItem(tr(kSentencePublicRootText));
    m_publicRoot->setData(kPublicRoot, kKindRole);
    m_model->setItem(1, 0, m_publicRoot);
}

QString CVZFrequentSentenceView::mySentenceText(const QString& title, const QString& content)
{
    if (!title.isEmpty() || content.isEmpty())
        return title;
    if (content.size() > kUntitledChars)
        return QStringLiteral("%1...").arg(content.left(kUntitledChars));
    return content;
}

QString CVZFrequentSentenceView::sentenceToolTip(const QString& content)
{
    const int stop = content.indexOf(QLatin1Char('.'));
    return formatToolTipText(stop < 0 ? content : content.mid(stop + 1));
}

// ---- fills ----

void CVZFrequentSentenceView::fillMySentences()
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core == nullptr) {
        fillMySentencesFrom({}, TSentencesOfGroup());
        return;
    }
    fillMySentencesFrom(core->frequentSentenceGroups(),
                        [core](int groupId) { return core->frequentSentencesOfGroup(groupId); });
}

void CVZFrequentSentenceView::fillPublicSentences(int websiteId)
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core == nullptr) {
        fillPublicSentencesFrom({}, TSentencesOfGroup());
        return;
    }
    fillPublicSentencesFrom(core->frequentSentencesById(websiteId),
                            [core](int groupId) { return core->frequentSentencesByKey(groupId); });
}

void CVZFrequentSentenceView::fillMySentencesFrom(const std::list<TVZFrequentSentenceGroupRefer>& groups,
                                                  const TSentencesOfGroup& sentencesOf)
{
    m_myRoot->removeRows(0, m_myRoot->rowCount());
    m_myItems.clear();
    for (const TVZFrequentSentenceGroupRefer& group : groups) {
        QStandardItem* item = appendMyGroup(group->id(), fromUtf8(group->name()));
        for (const TVZFrequentSentenceRefer& sentence : sentencesOf(group->id()))
            appendMySentence(item, sentence->id(), fromUtf8(sentence->title()),
                             fromUtf8(sentence->content()));
    }
}

void CVZFrequentSentenceView::fillPublicSentencesFrom(const std::list<TVZFrequentSentenceGroupRefer>& groups,
                                                      const TSentencesOfGroup& sentencesOf)
{
    clearPublicSentences();
    for (const TVZFrequentSentenceGroupRefer& group : groups) {
        QStandardItem* item = nullptr;
        appendPublicGroup(item, group->id(), group->count(), fromUtf8(group->name()));
        for (const TVZFrequentSentenceRefer& sentence : sentencesOf(group->id()))
            appendPublicSentence(item, sentence->id(), fromUtf8(sentence->title()),
                                 fromUtf8(sentence->content()));
    }
}

void CVZFrequentSentenceView::clearPublicSentences()
{
    m_publicRoot->removeRows(0, m_publicRoot->rowCount());
    m_publicItems.clear();
}

// ---- rows ----

QStandardItem* CVZFrequentSentenceView::appendMyGroup(int groupId, const QString& name)
{
    auto* item = new QStandardItem(groupText(name, 0));
    item->setData(kMyGroup, kKindRole);
    item->setData(groupId, kIdRole);
    item->setData(name, kNameOrContentRole);
    m_myRoot->appendRow(item);
    m_myItems.insert(item);
    return item;
}

void CVZFrequentSentenceView::appendPublicGroup(QStandardItem*& group, int groupId, int count,
                                                const QString& name)
{
    group = new QStandardItem(groupText(name, count));
    group->setData(kPublicGroup, kKindRole);
    group->setData(groupId, kIdRole);
    group->setData(name, kNameOrContentRole);
    m_publicRoot->appendRow(group);
    m_publicItems.insert(group);
}

void CVZFrequentSentenceView::appendMySentence(QStandardItem* group, int sentenceId, const QString& title,
                                               const QString& content)
{
    const QString text = mySentenceText(title, content);
    auto* item = new QStandardItem(text);
    item->setData(kMySentence, kKindRole);
    item->setData(sentenceId, kIdRole);
    item->setData(content, kNameOrContentRole);
    item->setData(text, kSentenceTextRole);
    group->appendRow(item);
    m_myItems.insert(item);
    refreshGroupText(group);
}

void CVZFrequentSentenceView::appendPublicSentence(QStandardItem* group, int sentenceId, const QString& title,
                                                   const QString& content)
{
    auto* item = new QStandardItem(title);
    item->setData(kPublicSentence, kKindRole);
    item->setData(sentenceId, kIdRole);
    item->setData(content, kNameOrContentRole);
    item->setData(title, kSentenceTextRole);
    group->appendRow(item);
    m_publicItems.insert(item);
    group->setText(groupText(group->data(kNameOrContentRole).toString(), group->rowCount()));
}

void CVZFrequentSentenceView::refreshGroupText(QStandardItem* group)
{
    if (group == nullptr || group->data(kKindRole).toInt() != kMyGroup)
        return;
    group->setText(groupText(group->data(kNameOrContentRole).toString(), group->rowCount()));
}

QStandardItem* CVZFrequentSentenceView::findMyItem(int kind, int id) const
{
    for (QStandardItem* item : m_myItems) {
        if (item->data(kKindRole).toInt() == kind && item->data(kIdRole).toInt() == id)
            return item;
    }
    return nullptr;
}

void CVZFrequentSentenceView::addMyGroup(int groupId, const QString& name)
{
    appendMyGroup(groupId, name);
}

void CVZFrequentSentenceView::renameMyGroup(int groupId, const QString& name)
{
    QStandardItem* group = findMyItem(kMyGroup, groupId);
    if (group == nullptr)
        return;
    group->setText(name);
    group->setData(name, kNameOrContentRole);
    refreshGroupText(group);
}

void CVZFrequentSentenceView::addSentenceToGroup(int groupId, int sentenceId, const QString& title,
                                                 const QString& content)
{
    if (QStandardItem* group = findMyItem(kMyGroup, groupId))
        appendMySentence(group, sentenceId, title, content);
}

void CVZFrequentSentenceView::modifyMySentence(int groupId, int sentenceId, const QString& title,
                                               const QString& content)
{
    QStandardItem* sentence = findMyItem(kMySentence, sentenceId);
    if (sentence == nullptr)
        return;
    // The row keeps the text it was made with, so the search goes on
    // matching what it matched.
    sentence->setData(content, kNameOrContentRole);
    sentence->setData(title, kSentenceTextRole);
    QStandardItem* oldGroup = sentence->parent();
    if (oldGroup != nullptr && oldGroup->data(kIdRole).toInt() == groupId)
        return;
    QStandardItem* newGroup = findMyItem(kMyGroup, groupId);
    if (newGroup == nullptr || oldGroup == nullptr)
        return;
    m_myItems.erase(sentence);
    oldGroup->removeRow(sentence->row()); // deletes the item
    appendMySentence(newGroup, sentenceId, title, content);
    refreshGroupText(oldGroup);
}

void CVZFrequentSentenceView::removeMySentence(int groupId, int sentenceId)
{
    QStandardItem* sentence = findMyItem(kMySentence, sentenceId);
    QStandardItem* group = findMyItem(kMyGroup, groupId);
    // Only from the group named: a row of another group is never taken
    // for it.
    if (sentence == nullptr || group == nullptr || sentence->parent() != group)
        return;
    m_myItems.erase(sentence);
    group->removeRow(sentence->row());
    refreshGroupText(group);
}

void CVZFrequentSentenceView::currentSentence(int& sentenceId, int& groupId, QString& text,
                                              QString& content) const
{
    const QModelIndex current = currentIndex();
    const int kind = current.data(kKindRole).toInt();
    if (kind == kMyRoot || kind == kPublicRoot || kind == kMyGroup) {
        sentenceId = -1;
        groupId = -1;
        content.clear();
    } else if (kind == kMySentence) {
        text = current.data(kSentenceTextRole).toString();
        content = current.data(kNameOrContentRole).toString();
        sentenceId = current.data(kIdRole).toInt();
        groupId = current.parent().data(kIdRole).toInt();
    }
}

void CVZFrequentSentenceView::setFilterText(const QString& text)
{
    m_proxy->setFilterText(text);
}

bool CVZFrequentSentenceView::hasNoMyGroup() const
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    return core == nullptr || core->frequentSentenceGroups().empty();
}

// ---- mouse, selection and tool tips ----

void CVZFrequentSentenceView::startClickTimer()
{
    m_clickPending = m_clickTimer->start(kClickDelayMs);
}

void CVZFrequentSentenceView::stopClickTimer()
{
    if (m_clickPending)
        m_clickTimer->stop();
    m_clickPending = false;
}

void CVZFrequentSentenceView::mousePressEvent(QMouseEvent* event)
{
    startClickTimer();
    m_pressed = indexAt(event->pos());
    CVZTreeView::mousePressEvent(event);
}

void CVZFrequentSentenceView::signalClickEvent()
{
    stopClickTimer();
    if (!m_pressed.isValid())
        return;
    setExpanded(m_pressed, !isExpanded(m_pressed));
}

void CVZFrequentSentenceView::mouseDoubleClickEvent(QMouseEvent* event)
{
    stopClickTimer();
    m_pressed = indexAt(event->pos());
    if (m_pressed.isValid() && m_pressed.data(kKindRole).toInt() >= kMySentence)
        emit sentenceClick(m_pressed.data(kNameOrContentRole).toString());
    CVZTreeView::mouseDoubleClickEvent(event);
    // The tree takes a double click off the pressed row for a press, which
    // would start the toggle again.
    stopClickTimer();
}

void CVZFrequentSentenceView::ActionSelectItem(const QModelIndex& current, const QModelIndex& previous)
{
    Q_UNUSED(previous);
    if (!current.isValid())
        return;
    const int kind = current.data(kKindRole).toInt();
    const bool own = kind == kMyGroup || kind == kMySentence;
    emit signalCandAddSentence(own || kind == kMyRoot);
    emit signalCandDelSentence(own);
    emit signalCandModifySentence(own);
}

bool CVZFrequentSentenceView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return CVZTreeView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const int kind = index.data(kKindRole).toInt();
    if (index.isValid() && (kind == kMySentence || kind == kPublicSentence)) {
        QToolTip::showText(help->globalPos(), sentenceToolTip(index.data(kNameOrContentRole).toString()),
                           this);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}
