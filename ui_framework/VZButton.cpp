#include "VZButton.h"

#include <QPainter>

CVZButton::CVZButton(QWidget* parent, int normalId, int pressedId, int hoverId)
    : CVZSystemButton(parent, normalId, pressedId, hoverId)
{
}

void CVZButton::setButtonText(const QString& text)
{
    m_text = text;
    update();
}

void CVZButton::setTextColor(const QColor& color)
{
    m_textColor = color;
    update();
}

void CVZButton::paintText(QPainter& painter, const QColor& color) const
{
    if (m_text.isEmpty())
        return;
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    const QString shown = painter.fontMetrics().elidedText(m_text, Qt::ElideRight, width() - 4, flags);
    painter.setPen(color);
    painter.drawText(rect(), flags, shown);
}

void CVZButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), statePixmap(paintState()));
    paintText(painter, m_textColor);
}
