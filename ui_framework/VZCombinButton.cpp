#include "VZCombinButton.h"

#include "VZSkinObject.h"

#include <QMouseEvent>
#include <QPainter>

CVZCombinButton::CVZCombinButton(int a, int b, int c, int d, int e, int f, int g, int h, int l, int m,
                                 QWidget* parent)
    : QPushButton(parent), m_skin(CVZSkinObject::instance())
{
    const int ids[kPictureCount] = {a, b, c, d, e, f, g, h, l, m};
    for (int i = 0; i < kPictureCount; ++i)
        m_pictures[i] = m_skin->pixmap(ids[i]);
    const QPixmap& left = m_pictures[kA];
    const QPixmap& right = m_pictures[kF];
    const QSize leftSize = CVZSkinObject::logicalSize(left);
    const QSize rightSize = CVZSkinObject::logicalSize(right);
    m_leftRect = QRect(QPoint(0, 0), leftSize);
    m_rightRect = QRect(QPoint(leftSize.width(), 0), rightSize);
    setFixedSize(leftSize.width() + rightSize.width(), leftSize.height());
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

std::pair<int, int> CVZCombinButton::currentPictures() const
{
    if (!isEnabled())
        return {kE, kM};
    if (!m_entered)
        return {kA, kF};
    if (m_leftPressed)
        return {kB, kH};
    if (m_rightPressed)
        return {kC, kG};
    if (m_hoverLeft)
        return {kD, kH};
    if (m_hoverRight)
        return {kC, kL};
    return {kA, kF};
}

void CVZCombinButton::enterEvent(QEvent*)
{
    m_entered = true;
}

void CVZCombinButton::leaveEvent(QEvent*)
{
    m_hoverLeft = m_hoverRight = m_entered = m_leftPressed = m_rightPressed = false;
    update();
}

void CVZCombinButton::mouseMoveEvent(QMouseEvent* event)
{
    if (m_leftRect.contains(event->pos())) {
        m_hoverLeft = true;
        m_hoverRight = false;
    } else if (m_rightRect.contains(event->pos())) {
        m_hoverRight = true;
        m_hoverLeft = false;
    }
    update();
}

void CVZCombinButton::mousePressEvent(QMouseEvent* event)
{
    if (m_leftRect.contains(event->pos())) {
        m_leftPressed = true;
        m_rightPressed = false;
    } else if (m_rightRect.contains(event->pos())) {
        m_rightPressed = true;
        m_leftPressed = false;
    }
    update();
}

void CVZCombinButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_leftRect.contains(event->pos()) && m_leftPressed) {
        m_leftPressed = false;
        update();
        emit signalLeftButtonClick();
    } else if (m_rightRect.contains(event->pos()) && m_rightPressed) {
        m_rightPressed = false;
        update();
        emit signalRightButtonClick();
    }
}

void CVZCombinButton::paintEvent(QPaintEvent*)
{
    const std::pair<int, int> shown = currentPictures();
    QPixmap composed(size());
    if (composed.isNull())
        return;
    composed.fill(Qt::transparent);
    {
        QPainter painter(&composed);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawPixmap(m_leftRect, m_pictures[shown.first]);
        painter.drawPixmap(m_rightRect, m_pictures[shown.second]);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, composed);
}
