#include "VZMenuItemButton.h"

#include "VZSkinObject.h"

#include <QPainter>

namespace {
const int kMenuSelectedId = 196;
const int kIconCentreX = 15;
const int kTextLeft = 33;
} // namespace

CVZMenuItemButton::CVZMenuItemButton(const QPixmap& icon, const QString& text, QWidget* menu)
    : QWidget(menu), m_skin(CVZSkinObject::instance()), m_icon(icon),
      m_mark(CVZSkinObject::instance()->pixmap(kMenuSelectedId)), m_text(text)
{
}

void CVZMenuItemButton::enterEvent(QEvent*)
{
    m_hovered = 1;
    update();
}

void CVZMenuItemButton::leaveEvent(QEvent*)
{
    m_hovered = 0;
    update();
}

void CVZMenuItemButton::mouseReleaseEvent(QMouseEvent*)
{
    if (m_hovered) {
        emit signalItemClick();
        m_hovered = 0;
    }
}

void CVZMenuItemButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect row = rect();
    if (m_hovered && !m_mark.isNull())
        painter.drawPixmap(row, m_mark);
    painter.setPen(m_hovered ? Qt::white : Qt::black);
    if (!m_icon.isNull()) {
        m_iconRect = QRect(QPoint(0, 0), CVZSkinObject::logicalSize(m_icon));
        m_iconRect.moveCenter(QPoint(row.left() + kIconCentreX, row.center().y()));
        painter.drawPixmap(m_iconRect, m_icon);
    }
    if (!m_text.isEmpty()) {
        m_textRect = row.adjusted(kTextLeft, 0, 0, 0);
        painter.drawText(m_textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
    }
}
