#include "VZSearchButton.h"

void CVZSearchButton::enterEvent(QEvent* event)
{
    setCursor(Qt::PointingHandCursor);
    CVZSystemButton::enterEvent(event);
}

void CVZSearchButton::leaveEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    CVZSystemButton::leaveEvent(event);
}
