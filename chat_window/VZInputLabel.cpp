#include "VZInputLabel.h"

#include <QPainter>
#include <QTextOption>

CVZInputLabel::CVZInputLabel(const QString& text, QWidget* parent, Qt::WindowFlags f)
    : QLabel(text, parent, f)
{
    setTextFormat(Qt::PlainText);
}

CVZInputLabel::CVZInputLabel(QWidget* parent, Qt::WindowFlags f) : QLabel(parent, f)
{
    setTextFormat(Qt::PlainText);
}

void CVZInputLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAnywhere);
    painter.drawText(QRectF(rect()), text(), option);
}
