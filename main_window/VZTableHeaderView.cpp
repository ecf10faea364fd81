#include "VZTableHeaderView.h"

#include <QAbstractItemModel>
#include <QPainter>
#include <QStyleOptionHeader>

CVZTableHeaderView::CVZTableHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
}

void CVZTableHeaderView::setLabelInsets(int padded, int least)
{
    m_labelInset = padded;
    m_leastLabelInset = least;
    viewport()->update();
}

QString CVZTableHeaderView::shownLabel(int section) const
{
    if (model() == nullptr)
        return QString();
    const QString label = model()->headerData(section, orientation(), Qt::DisplayRole).toString();
    return fontMetrics().elidedText(label, Qt::ElideRight, sectionSize(section) - 2 * m_leastLabelInset);
}

int CVZTableHeaderView::labelWidthNeeded(const QString& label) const
{
    return fontMetrics().horizontalAdvance(label) + 2 * m_labelInset;
}

void CVZTableHeaderView::paintSection(QPainter* painter, const QRect& rect, int section) const
{
    if (!rect.isValid() || model() == nullptr)
        return;
    // The style draws the section as QHeaderView would, without its label:
    // it would clip a label to the section less border and padding, where a
    // label that needs the padding belongs.
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = section;
    if (window()->isActiveWindow())
        option.state |= QStyle::State_Active;
    const QVariant alignment = model()->headerData(section, orientation(), Qt::TextAlignmentRole);
    option.textAlignment = alignment.isValid() ? Qt::Alignment(alignment.toInt()) : defaultAlignment();
    option.iconAlignment = Qt::AlignVCenter;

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

    painter->save();
    // The style sheet's style leaves an empty clip behind.
    painter->setClipRect(rect);
    painter->setFont(font());
    painter->setPen(option.palette.color(QPalette::ButtonText));
    painter->drawText(rect.adjusted(m_leastLabelInset, 0, -m_leastLabelInset, 0),
                      int(option.textAlignment) | Qt::TextSingleLine | Qt::TextDontClip, shownLabel(section));
    painter->restore();
}
