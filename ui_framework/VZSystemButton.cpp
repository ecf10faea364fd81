#include "VZSystemButton.h"

#include "VZSkinObject.h"

#include <QMouseEvent>
#include <QPainter>

CVZSystemButton::CVZSystemButton(QWidget* parent, int normalId, int pressedId, int hoverId)
    : QPushButton(parent), m_skin(CVZSkinObject::instance()), m_normalId(normalId), m_pressedId(pressedId),
      m_hoverId(hoverId)
{
    setFlat(true);
    setFixedSize(CVZSkinObject::logicalSize(m_skin->pixmap(m_normalId)));
}

void CVZSystemButton::setSkinIds(int normalId, int pressedId, int hoverId)
{
    m_normalId = normalId;
    m_pressedId = pressedId;
    m_hoverId = hoverId;
    setFixedSize(CVZSkinObject::logicalSize(m_skin->pixmap(m_normalId)));
    update();
}

void CVZSystemButton::setPaintState(int state)
{
    m_paintState = state;
    update();
}

void CVZSystemButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isEnabled())
        setPaintState(kPressed);
}

void CVZSystemButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isEnabled()) {
        setPaintState(kHover);
        emit clicked(false);
    }
}

void CVZSystemButton::enterEvent(QEvent*)
{
    if (isEnabled())
        setPaintState(kHover);
}

void CVZSystemButton::leaveEvent(QEvent*)
{
    if (isEnabled())
        setPaintState(kNormal);
}

QPixmap CVZSystemButton::statePixmap(int state) const
{
    switch (state) {
    case kPressed:
        return m_skin->pixmap(m_pressedId);
    case kHover:
        return m_skin->pixmap(m_hoverId);
    default:
        return m_skin->pixmap(m_normalId);
    }
}

void CVZSystemButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), statePixmap(m_paintState));
}
