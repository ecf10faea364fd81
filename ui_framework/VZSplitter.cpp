#include "VZSplitter.h"

CVZSplitter::CVZSplitter(QWidget* parent) : QSplitter(parent)
{
}

CVZSplitter::CVZSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
}

QSplitterHandle* CVZSplitter::createHandle()
{
    return new CVZSplitterHandle(orientation(), this);
}

CVZSplitterHandle::CVZSplitterHandle(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent)
{
    QPalette transparent = palette();
    transparent.setColor(QPalette::All, QPalette::Window, QColor(0, 255, 0, 0));
    setPalette(transparent);
}
