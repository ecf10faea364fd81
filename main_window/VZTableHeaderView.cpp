#include "VZTableHeaderView.h"

#include <QAbstractItemModel>
#include <QPainter>
#include <QStyleOptionHeader>

CVZTableHeaderView::CVZTableHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
}

void CVZTableHeaderView::setLabelInset(int pixels)
{
    m_labelInset = pixels;
    viewport()->update();
}

QString CVZTableHeaderView::shownLabel(int section) const
{
    if (model() == nullptr)
        return QString();
    const QString label = model()->headerData(section, orientation(), Qt::DisplayRole).toString();
    return fontMetrics().elidedText(label, Qt::ElideRight, sectionSize(section) - 2 * m_labelInset);
}

int CVZTableHeaderView::labelWidthNeeded(const QString& label) const
{
    return fontMetrics().horizontalAdvance(label) + 2 * m_labelInset;
}

void CVZTableHeaderView::paintSection(QPainter* painter, const QRect& rect, int section) const
{
    if (!rect.isValid() || model() == nullptr)
        return;
    // As QHeaderView draws a section, with the label already shortened: the
    // style draws it in the section less border and padding, uncut.
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = section;
    if (window()->isActiveWindow())
        option.state |= QStyle::State_Active;
    const QVariant alignment = model()->headerData(section, orientation(), Qt::TextAlignmentRole);
    option.textAlignment = alignment.isValid() ? Qt::Alignment(alignment.toInt()) : defaultAlignment();
    option.iconAlignment = Qt::AlignVCenter;
    option.text = shownLabel(section);

    const int visual = visualIndex(section);
    int first = -1;
    int last = -1;
    for (int i = 0; i < count(); ++i) {
        if (isSectionHidden(logicalIndex(i)))
            continue;
        if (first < 0)
            first = i;
        last = i;
    }
    if (first == last)
        option.position = QStyleOptionHeader::OnlyOneSection;
    else if (visual == first)
        option.position = QStyleOptionHeader::Beginning;
    else if (visual == last)
        option.position = QStyleOptionHeader::End;
    else
        option.position = QStyleOptionHeader::Middle;

    const QPointF oldOrigin = painter->brushOrigin();
    painter->setBrushOrigin(option.rect.topLeft());
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->setBrushOrigin(oldOrigin);
}
