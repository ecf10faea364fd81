#include "VZTabButton.h"

#include "VZSkinObject.h"

#include <QMouseEvent>
#include <QPainter>

CVZTabButton::CVZTabButton(QWidget* parent, int normalId, int pressedId, int hoverId)
    : CVZSystemButton(parent, normalId, pressedId, hoverId)
{
    setCheckable(true);
}

void CVZTabButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setPaintState(kHover);
    repaint();
    emit clicked(false);
    emit onTabButtonClick(this);
}

void CVZTabButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), isChecked() ? m_skin->pixmap(pressedId()) : statePixmap(paintState()));
    if (text().isEmpty())
        return;
    const QString shown = painter.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 6);
    painter.setPen(QColor(37, 101, 128));
    painter.drawText(rect().adjusted(2, 2, -2, -2), Qt::AlignCenter, shown);
}
