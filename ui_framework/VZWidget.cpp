#include "VZWidget.h"

#include <QPainter>

CVZWidget::CVZWidget(QWidget* parent) : QWidget(parent)
{
}

void CVZWidget::setBorderMargins(int left, int top, int right, int bottom)
{
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
}

void CVZWidget::setBorderPixmap(const QPixmap& source)
{
    // The margins are logical pixels; a picture drawn for a high-DPI screen
    // is cut at its device pixels and its slices keep its ratio.
    const qreal ratio = source.devicePixelRatio();
    const int pw = source.width();
    const int ph = source.height();
    const int l = qRound(m_left * ratio), t = qRound(m_top * ratio), r = qRound(m_right * ratio),
              b = qRound(m_bottom * ratio);
    const QRect cuts[kSliceCount] = {
        {0, 0, l, t},          {0, t, l, ph - t - b},      {0, ph - b, l, b},
        {pw - r, 0, r, t},     {pw - r, t, r, ph - t - b}, {pw - r, ph - b, r, b},
        {l, 0, pw - l - r, t}, {l, ph - b, pw - l - r, b}, {l, t, pw - l - r, ph - t - b},
    };
    for (int i = 0; i < kSliceCount; ++i) {
        m_slices[i] = cuts[i].isValid() ? source.copy(cuts[i]) : QPixmap();
        m_slices[i].setDevicePixelRatio(ratio);
    }
    composeBackground();
}

void CVZWidget::composeBackground()
{
    const int w = width();
    const int h = height();
    // Composed at the screen's pixels, so a high-DPI frame stays sharp.
    const qreal ratio = devicePixelRatioF();
    QPixmap composed(size() * ratio);
    composed.setDevicePixelRatio(ratio);
    if (!composed.isNull()) {
        composed.fill(Qt::transparent);
        const int l = m_left, t = m_top, r = m_right, b = m_bottom;
        const QRect targets[kSliceCount] = {
            {0, 0, l, t},         {0, t, l, h - t - b},     {0, h - b, l, b},
            {w - r, 0, r, t},     {w - r, t, r, h - t - b}, {w - r, h - b, r, b},
            {l, 0, w - l - r, t}, {l, h - b, w - l - r, b}, {l, t, w - l - r, h - t - b},
        };
        QPainter painter(&composed);
        for (int i = 0; i < kSliceCount; ++i) {
            // A widget smaller than its margins has no room for some slices:
            // an inverted target would paint them mirrored.
            if (m_slices[i].isNull() || !targets[i].isValid())
                continue;
            painter.drawPixmap(targets[i], m_slices[i]);
        }
    }
    m_background = composed;
}

void CVZWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    composeBackground();
    update();
}

void CVZWidget::paintEvent(QPaintEvent* event)
{
    if (m_background.isNull()) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(rect(), m_background);
}
