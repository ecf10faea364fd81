#include "VZAnimateButton.h"

#include "VZSkinObject.h"

#include <QIcon>

CVZAnimateButton::CVZAnimateButton(QWidget* parent, int normalId, int pressedId, int hoverId)
    : QPushButton(parent), m_skin(CVZSkinObject::instance()), m_normalId(normalId), m_hoverId(hoverId),
      m_pressedId(pressedId), m_iconId(normalId)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    const QPixmap normal = m_skin->pixmap(m_normalId);
    setIcon(QIcon(normal));
    setIconSize(CVZSkinObject::logicalSize(normal));
}

void CVZAnimateButton::showPicture(int skinId)
{
    m_iconId = skinId;
    setIcon(QIcon(m_skin->pixmap(skinId)));
}

void CVZAnimateButton::enterEvent(QEvent*)
{
    showPicture(m_hoverId);
}

void CVZAnimateButton::leaveEvent(QEvent*)
{
    showPicture(m_normalId);
}

void CVZAnimateButton::mousePressEvent(QMouseEvent*)
{
    showPicture(m_pressedId);
}

void CVZAnimateButton::mouseReleaseEvent(QMouseEvent*)
{
    showPicture(m_hoverId);
    emit clicked(false);
}
