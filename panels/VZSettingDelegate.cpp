#include "VZSettingDelegate.h"

#include "VZSettingItemModel.h"
#include "VZSettingTableView.h"
#include "VZSkinObject.h"

#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vzsettingdelegate {

const char* const kCheckBoxUnchecked = ":/Skins/checkbox2_normal.png";
const char* const kCheckBoxChecked = ":/Skins/checkbox2_check.png";
// Column 3: the check box's strip, and the path between it and the open icon.
constexpr int kSoundStripWidth = 18;
constexpr int kPathLeft = 21;
// The path ends a few pixels before the open icon (at right - 23).
constexpr int kPathRightFromEnd = 29;
// Column 3: the open icon is centred between right - 23 and right - 2.
constexpr int kOpenSpanLeftFromEnd = 23;
constexpr int kOpenSpanRightFromEnd = 2;
// Column 0: the name starts this far right of the cell's left edge.
constexpr int kNameIndent = 3;

QRect centredOn(int centreX, int centreY, int width, int height)
{
    return QRect(centreX - width / 2, centreY - height / 2, width, height);
}

int centreY(const QRect& cell)
{
    return (cell.top() + cell.bottom()) / 2;
}

} // namespace vzsettingdelegate

const QColor CVZSettingDelegate::kNameColour(67, 113, 137);
const QColor CVZSettingDelegate::kPathColour(161, 162, 164);

CVZSettingDelegate::CVZSettingDelegate(CVZSettingTableView* view, QObject* parent)
    : QItemDelegate(parent), m_view(view), m_skin(CVZSkinObject::instance()),
      m_playNormal(m_skin->pixmap(kPlayNormalId)), m_playPressed(m_skin->pixmap(kPlayPressedId)),
      m_openNormal(m_skin->pixmap(kOpenNormalId)), m_openPressed(m_skin->pixmap(kOpenPressedId)),
      m_checkBoxUnchecked(
          CVZSkinObject::loadPicture(QString::fromLatin1(vzsettingdelegate::kCheckBoxUnchecked))),
      m_checkBoxChecked(CVZSkinObject::loadPicture(QString::fromLatin1(vzsettingdelegate::kCheckBoxChecked)))
{
}

QRect CVZSettingDelegate::bubbleCheckBoxRect(const QRect& cell)
{
    return vzsettingdelegate::centredOn((cell.left() + cell.right()) / 2, vzsettingdelegate::centreY(cell),
                                        kCheckBoxSize, kCheckBoxSize);
}

QRect CVZSettingDelegate::soundCheckBoxRect(const QRect& cell)
{
    const int left = cell.left();
    return vzsettingdelegate::centredOn((left + left + vzsettingdelegate::kSoundStripWidth) / 2,
                                        vzsettingdelegate::centreY(cell), kCheckBoxSize, kCheckBoxSize);
}

QRect CVZSettingDelegate::playRect(const QRect& cell)
{
    return vzsettingdelegate::centredOn((cell.left() + cell.right()) / 2, vzsettingdelegate::centreY(cell),
                                        kPlaySize, kPlaySize);
}

QRect CVZSettingDelegate::openRect(const QRect& cell)
{
    const int centreX = ((cell.right() - vzsettingdelegate::kOpenSpanLeftFromEnd) +
                         (cell.right() - vzsettingdelegate::kOpenSpanRightFromEnd)) /
                        2;
    return vzsettingdelegate::centredOn(centreX, vzsettingdelegate::centreY(cell), kOpenWidth, kOpenHeight);
}

QRect CVZSettingDelegate::pathTextRect(const QRect& cell)
{
    return QRect(QPoint(cell.left() + vzsettingdelegate::kPathLeft, cell.top()),
                 QPoint(cell.right() - vzsettingdelegate::kPathRightFromEnd, cell.bottom()));
}

QRect CVZSettingDelegate::nameTextRect(const QRect& cell)
{
    return cell.adjusted(vzsettingdelegate::kNameIndent, 0, 0, 0);
}

QString CVZSettingDelegate::shownSoundPath(const QFontMetrics& metrics, const QString& path, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QDir::separator()));
    const QString name = path.mid(cut + 1);
    const int folderRoom = width - metrics.horizontalAdvance(name);
    const QString ellipsis(QChar(0x2026));
    if (cut < 0 || folderRoom < metrics.horizontalAdvance(ellipsis))
        return metrics.elidedText(name, Qt::ElideMiddle, width);
    // The folder gives way from its start, by whole folder names: the
    // nearest folders tell the clerk most ("…/Sound/signin.wav"), never
    // fragments of names.
    const QString bare = ellipsis + path.at(cut);
    QString shownFolder = metrics.horizontalAdvance(bare) <= folderRoom ? bare : ellipsis;
    for (int from = cut; from > 0;) {
        const int previous = int(path.lastIndexOf(QLatin1Char('/'), from - 1));
        if (previous < 0)
            break;
        const QString tail = ellipsis + path.mid(previous, cut + 1 - previous);
        if (metrics.horizontalAdvance(tail) > folderRoom)
            break;
        shownFolder = tail;
        from = previous;
    }
    return shownFolder + name;
}

void CVZSettingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    auto* model = qobject_cast<CVZSettingItemModel*>(m_view != nullptr ? m_view->model() : nullptr);
    if (model == nullptr || !index.isValid())
        return;
    const SVZSettingItem& item = model->item(index.row());
    const QRect& cell = option.rect;
    const auto checkBox = [this](bool checked) -> const QPixmap& {
        return checked ? m_checkBoxChecked : m_checkBoxUnchecked;
    };
    painter->save();
    switch (index.column()) {
    case CVZSettingItemModel::kNameColumn:
        painter->setPen(kNameColour);
        painter->drawText(nameTextRect(cell), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          item.name);
        break;
    case CVZSettingItemModel::kBubbleColumn:
        painter->drawPixmap(bubbleCheckBoxRect(cell), checkBox(item.has(SVZSettingItem::kRemindWindowOn)));
        break;
    case CVZSettingItemModel::kPlayColumn:
        painter->drawPixmap(playRect(cell),
                            item.has(SVZSettingItem::kPlayPressed) ? m_playPressed : m_playNormal);
        break;
    case CVZSettingItemModel::kSoundColumn: {
        painter->drawPixmap(soundCheckBoxRect(cell), checkBox(item.has(SVZSettingItem::kSoundOn)));
        const QRect text = pathTextRect(cell);
        painter->setPen(kPathColour);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          shownSoundPath(option.fontMetrics, item.soundPath, text.width()));
        painter->drawPixmap(openRect(cell),
                            item.has(SVZSettingItem::kOpenPressed) ? m_openPressed : m_openNormal);
        break;
    }
    default:
        break;
    }
    painter->restore();
}

QSize CVZSettingDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(kCellSize, kCellSize);
}

bool CVZSettingDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    auto* model = qobject_cast<CVZSettingItemModel*>(m_view != nullptr ? m_view->model() : nullptr);
    if (model == nullptr || !index.isValid())
        return false;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        return false;
    const int column = index.column();
    if (column == CVZSettingItemModel::kNameColumn)
        return false;

    const int row = index.row();
    SVZSettingItem& item = model->item(row);
    const int before = item.flags;
    const QRect& cell = option.rect;
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    const QPoint at = mouse != nullptr ? mouse->pos() : QPoint();

    switch (event->type()) {
    case QEvent::MouseMove:
        if (!playRect(cell).contains(at))
            item.set(SVZSettingItem::kPlayPressed, false);
        else if (!openRect(cell).contains(at))
            item.set(SVZSettingItem::kOpenPressed, false);
        break;
    case QEvent::MouseButtonPress:
        if (column == CVZSettingItemModel::kBubbleColumn) {
            if (bubbleCheckBoxRect(cell).contains(at)) {
                item.set(SVZSettingItem::kRemindWindowOn, !item.has(SVZSettingItem::kRemindWindowOn));
                m_view->emitBubbleWin(row, item.has(SVZSettingItem::kRemindWindowOn));
            }
        } else if (column == CVZSettingItemModel::kPlayColumn) {
            if (item.has(SVZSettingItem::kPlayPressed) || !playRect(cell).contains(at)) {
                item.set(SVZSettingItem::kPlayPressed, false);
            } else {
                item.set(SVZSettingItem::kPlayPressed, true);
                emit m_view->signalPlaySound(index);
            }
        } else if (column == CVZSettingItemModel::kSoundColumn) {
            if (soundCheckBoxRect(cell).contains(at)) {
                item.set(SVZSettingItem::kSoundOn, !item.has(SVZSettingItem::kSoundOn));
                m_view->emitSoundEnabled(row, item.has(SVZSettingItem::kSoundOn));
            }
            if (!item.has(SVZSettingItem::kOpenPressed) && openRect(cell).contains(at)) {
                // Drawn pressed while the file dialog is up.
                item.set(SVZSettingItem::kOpenPressed, true);
                model->rowChanged(row);
                emit m_view->signalOpenFilder(index);
                return true;
            }
            item.set(SVZSettingItem::kOpenPressed, false);
        }
        break;
    default:
        item.set(SVZSettingItem::kPlayPressed, false);
        item.set(SVZSettingItem::kOpenPressed, false);
        break;
    }
    if (model->item(row).flags != before)
        model->rowChanged(row);
    return true;
}
