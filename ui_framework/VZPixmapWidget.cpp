#include "VZPixmapWidget.h"

#include "VZSkinObject.h"

#include <QPainter>
#include <QStyle>

CVZPixmapWidget::CVZPixmapWidget(QWidget* parent) : QWidget(parent)
{
}

void CVZPixmapWidget::setPixmap(const QPixmap& pixmap)
{
    m_pixmap = pixmap;
    resize(CVZSkinObject::logicalSize(pixmap));
    update();
}

void CVZPixmapWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemPixmap(&painter, rect(), Qt::AlignCenter, m_pixmap);
}
