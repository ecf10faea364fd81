#include "VZPushButton.h"

#include "VZSkinObject.h"

#include <QMouseEvent>
#include <QPainter>

CVZPushButton::CVZPushButton(QWidget* parent, int normalId, int pressedId, int hoverId, int disabledId)
    : CVZButton(parent, normalId, pressedId, hoverId), m_disabledId(disabledId)
{
    connect(this, &QAbstractButton::toggled, this, &CVZPushButton::onCheckStateSet);
}

void CVZPushButton::onCheckStateSet(bool checked)
{
    if (checked)
        setPaintState(kPressed);
    else if (!m_hovered)
        setPaintState(kNormal);
}

void CVZPushButton::enterEvent(QEvent* event)
{
    if (!isEnabled())
        return;
    m_hovered = true;
    if (isChecked())
        setPaintState(kPressed);
    else
        CVZButton::enterEvent(event);
}

void CVZPushButton::leaveEvent(QEvent* event)
{
    if (!isEnabled())
        return;
    m_hovered = false;
    if (isChecked())
        setPaintState(kPressed);
    else
        CVZButton::leaveEvent(event);
}

void CVZPushButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    if (isCheckable())
        setChecked(!isChecked());
    if (isChecked())
        setPaintState(kPressed);
    else
        CVZButton::mousePressEvent(event);
}

void CVZPushButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    if (isChecked())
        setPaintState(kPressed);
    else
        CVZButton::mouseReleaseEvent(event);
}

void CVZPushButton::paintEvent(QPaintEvent* event)
{
    if (isEnabled()) {
        CVZButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(rect(), m_skin->pixmap(m_disabledId));
    paintText(painter, QColor(120, 120, 120));
}
