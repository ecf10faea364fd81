#include "VZFrequentFileView.h"

#include "VZFrequentFileDelegate.h"
#include "VZPlatformContent.h"
#include "VZSkinObject.h"
#include "VZTimer.h"
#include "VZVisitorText.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QToolTip>

namespace {
constexpr int kEmptyGap = 8;
const char* const kEmptyPicture = ":/Skins/frequent_files_empty.png";
constexpr qreal kEmptyDisabledOpacity = 0.5;
const QColor kEmptyTextColour(0x8a, 0x99, 0xa6);
} // namespace

class CVZFrequentFileView::CClickTimer : public CVZTimer
{
public:
    explicit CClickTimer(CVZFrequentFileView* owner) : m_owner(owner) {}
    void onTimer() override { m_owner->signalClickEvent(); }

    void start(unsigned ms) { m_active = CVZTimer::start(ms); }
    void stop()
    {
        CVZTimer::stop();
        m_active = false;
    }
    bool active() const { return m_active; }

private:
    CVZFrequentFileView* m_owner; // owns this timer
    bool m_active = false;
};

CVZFrequentFileView* CVZFrequentFileView::create(QWidget* parent)
{
    return new CVZFrequentFileView(parent);
}

CVZFrequentFileView::CVZFrequentFileView(QWidget* parent)
    : CVZTreeView(parent), m_clickTimer(std::make_unique<CClickTimer>(this))
{
    setObjectName("frequentFileView");
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameStyle(0);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    // The delegate paints the hovered row's icons and shows their tips.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover, true);

    m_model = new QStandardItemModel(this);
    m_delegate = std::make_unique<CVZFrequentFileDelegate>(this);
    setItemDelegate(m_delegate.get());
    setModel(m_model);
    expandAll();
}

CVZFrequentFileView::~CVZFrequentFileView()
{
    setItemDelegate(nullptr);
    m_delegate.reset();
    clear();
    m_pressed = QPersistentModelIndex();
    m_clickTimer->stop();
}

int CVZFrequentFileView::fill(int websiteId)
{
    clear();
    if (IVZOnlineClerkMainDialogHandler* handler = mainHandler()) {
        addFolders(handler->frequentFileGroups(websiteId));
        addFiles(handler->frequentFiles(websiteId));
    }
    expandAll();
    return 0;
}

IVZOnlineClerkMainDialogHandler* CVZFrequentFileView::mainHandler() const
{
    if (m_handlerSource)
        return m_handlerSource();
    // Placed in the work area, the panel reaches the core as the chat does.
    for (QWidget* above = parentWidget(); above != nullptr; above = above->parentWidget())
        if (auto* workArea = qobject_cast<CVZPlatformContent*>(above))
            return workArea->handlerOwner();
    return nullptr;
}

void CVZFrequentFileView::clear()
{
    m_model->removeRows(0, m_model->rowCount());
    m_folders.clear();
}

void CVZFrequentFileView::addFolders(const std::map<int, TVZFrequentFileGroupRefer>& folders)
{
    for (const auto& entry : folders) {
        const TVZFrequentFileGroupRefer& folder = entry.second;
        auto* item = new QStandardItem(QString::fromStdString(folder->name()));
        item->setData(int(FolderRow), RowKindRole);
        item->setData(folder->id(), RowKeyRole);
        // Appended, never set over a row: a row put in place of another would
        // delete an item still listed among the folders.
        m_model->appendRow(item);
        m_folders[folder->id()] = item;
    }
}

void CVZFrequentFileView::addFiles(const std::map<int, TVZFrequentFileRefer>& files)
{
    for (const auto& entry : files) {
        const TVZFrequentFileRefer& file = entry.second;
        QStandardItem* folder = findFolderItem(file->groupId());
        if (folder == nullptr)
            continue;
        auto* item = new QStandardItem(QString::fromStdString(file->fileName()));
        item->setData(int(FileRow), RowKindRole);
        item->setData(QVariant::fromValue(file), RowKeyRole);
        folder->appendRow(item);
    }
}

QStandardItem* CVZFrequentFileView::findFolderItem(int groupId) const
{
    const auto found = m_folders.find(groupId);
    return found != m_folders.end() ? found->second : nullptr;
}

TVZFrequentFileRefer CVZFrequentFileView::fileAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.data(RowKindRole).toInt() != FileRow)
        return TVZFrequentFileRefer();
    return index.data(RowKeyRole).value<TVZFrequentFileRefer>();
}

void CVZFrequentFileView::sendFileAt(const QModelIndex& index)
{
    const TVZFrequentFileRefer file = fileAt(index);
    if (file->id() != -1)
        emit signalSendFile(file);
}

void CVZFrequentFileView::downFileAt(const QModelIndex& index)
{
    const TVZFrequentFileRefer file = fileAt(index);
    if (file->id() != -1)
        emit signalDownFile(file);
}

bool CVZFrequentFileView::clickTimerActive() const
{
    return m_clickTimer->active();
}

void CVZFrequentFileView::signalClickEvent()
{
    m_clickTimer->stop();
    // A persistent index: a reload between the press and the toggle leaves
    // it invalid instead of pointing into removed rows.
    if (!m_pressed.isValid())
        return;
    setExpanded(m_pressed, !isExpanded(m_pressed));
}

void CVZFrequentFileView::mousePressEvent(QMouseEvent* event)
{
    m_clickTimer->start(kClickDelayMs);
    m_pressed = indexAt(event->pos());
    CVZTreeView::mousePressEvent(event);
}

void CVZFrequentFileView::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_clickTimer->stop();
    m_pressed = indexAt(event->pos());
    CVZTreeView::mouseDoubleClickEvent(event);
}

void CVZFrequentFileView::mouseMoveEvent(QMouseEvent* event)
{
    // The item view passes no moves to its delegate; the icons' tips need them.
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid()) {
        QStyleOptionViewItem option = viewOptions();
        option.rect = visualRect(index);
        m_delegate->editorEvent(event, m_model, option, index);
    }
    CVZTreeView::mouseMoveEvent(event);
}

bool CVZFrequentFileView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return CVZTreeView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid() && index.data(RowKindRole).toInt() != FolderRow) {
        QToolTip::showText(help->globalPos(), vzvisitortext::toolTip(index.data(Qt::DisplayRole).toString()),
                           viewport());
        return true;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

QString CVZFrequentFileView::emptyText() const
{
    return m_model->rowCount() == 0 ? tr("暂无常用文件") : QString();
}

// An empty tab says so, under a faded folder, instead of standing blank.
void CVZFrequentFileView::paintEvent(QPaintEvent* event)
{
    CVZTreeView::paintEvent(event);
    const QString text = emptyText();
    if (text.isEmpty())
        return;
    QPainter painter(viewport());
    if (m_emptyPicture.isNull())
        m_emptyPicture = CVZSkinObject::loadPicture(QString::fromLatin1(kEmptyPicture));
    const QPixmap& folder = m_emptyPicture;
    const QSize folderSize = CVZSkinObject::logicalSize(folder);
    const QFontMetrics metrics(font());
    const int height = folderSize.height() + kEmptyGap + metrics.height();
    const QRect area = viewport()->rect();
    int top = area.top() + (area.height() - height) / 3;
    if (!folder.isNull()) {
        if (!isEnabled())
            painter.setOpacity(kEmptyDisabledOpacity);
        painter.drawPixmap(QRect(QPoint(area.center().x() - folderSize.width() / 2, top), folderSize),
                           folder);
        painter.setOpacity(1.0);
    }
    top += folderSize.height() + kEmptyGap;
    painter.setPen(isEnabled() ? kEmptyTextColour : kEmptyTextColour.lighter(130));
    painter.drawText(QRect(area.left(), top, area.width(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignVCenter,
                     metrics.elidedText(text, Qt::ElideRight, area.width() - 4));
}
