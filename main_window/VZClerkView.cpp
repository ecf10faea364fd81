#include "VZClerkView.h"

#include "VZClerkViewDelegate.h"

#include <QMouseEvent>

CVZClerkView::CVZClerkView(QWidget* parent) : CVZTreeView(parent), m_delegate(new CVZClerkViewDelegate)
{
    setMouseTracking(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setUniformRowHeights(true);
    setAnimated(true);
    setExpandsOnDoubleClick(false);
    setItemDelegate(m_delegate);
    m_clickTimer.setSingleShot(true);
    connect(&m_clickTimer, &QTimer::timeout, this, &CVZClerkView::signalClickEvent);
}

CVZClerkView::~CVZClerkView()
{
    m_clickTimer.stop();
    setItemDelegate(nullptr);
    delete m_delegate;
}

void CVZClerkView::mousePressEvent(QMouseEvent* event)
{
    m_clickTimer.start(kClickDelayMs);
    // A press beside the rows forgets the last row pressed, which the
    // delayed toggle would otherwise open or close.
    m_pressed = indexAt(event->pos());
    CVZTreeView::mousePressEvent(event);
}

void CVZClerkView::signalClickEvent()
{
    m_clickTimer.stop();
    if (!m_pressed.isValid())
        return;
    setExpanded(m_pressed, !isExpanded(m_pressed));
}

void CVZClerkView::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_clickTimer.stop();
    if (m_pressed.isValid()) {
        m_pressed = indexAt(event->pos());
        emit signaldoubleClick(m_pressed);
    }
    CVZTreeView::mouseDoubleClickEvent(event);
}
