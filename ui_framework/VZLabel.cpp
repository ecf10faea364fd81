#include "VZLabel.h"

#include <QMouseEvent>

CVZLabel::CVZLabel(QWidget* parent) : QLabel(parent)
{
}

void CVZLabel::enterEvent(QEvent* event)
{
    setCursor(Qt::PointingHandCursor);
    QLabel::enterEvent(event);
}

void CVZLabel::leaveEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    QLabel::leaveEvent(event);
}

void CVZLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
    }
    QLabel::mousePressEvent(event);
}

void CVZLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Also after a press elsewhere: the release alone counts as a click.
    if (event->button() == Qt::LeftButton) {
        m_pressed = false;
        emit onLabelClicked();
    }
    QLabel::mouseReleaseEvent(event);
}
