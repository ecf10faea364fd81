#include "VZDialogResizeHandler.h"

#include "VZSystemMove.h"
#include "VZWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace {
const int kMinimumBand = 5;
} // namespace

CVZDialogResizeHandler::CVZDialogResizeHandler(CVZWindow* window, QObject* parent, QWidget* child)
    : QObject(parent), m_window(window), m_widget(window), m_child(child ? child : window)
{
    m_widget->setMouseTracking(true);
    m_band = qMax(kMinimumBand, m_window->frameBorderWidth() / 2);
    m_sizeProtect = true;
    m_movingEnabled = true;
    m_moveActive = true;
    m_resizeActive = true;
    m_widget->installEventFilter(this);
}

QSize CVZDialogResizeHandler::smartMinSize(const QWidget* widget)
{
    const QSize hint = widget->sizeHint();
    const QSize minHint = widget->minimumSizeHint();
    const QSizePolicy policy = widget->sizePolicy();
    QSize s(0, 0);
    if (policy.horizontalPolicy() != QSizePolicy::Ignored) {
        if (policy.horizontalPolicy() & QSizePolicy::ShrinkFlag)
            s.setWidth(minHint.width());
        else
            s.setWidth(qMax(hint.width(), minHint.width()));
    }
    if (policy.verticalPolicy() != QSizePolicy::Ignored) {
        if (policy.verticalPolicy() & QSizePolicy::ShrinkFlag)
            s.setHeight(minHint.height());
        else
            s.setHeight(qMax(hint.height(), minHint.height()));
    }
    s = s.boundedTo(widget->maximumSize());
    if (widget->minimumWidth() > 0)
        s.setWidth(widget->minimumWidth());
    if (widget->minimumHeight() > 0)
        s.setHeight(widget->minimumHeight());
    return s.expandedTo(QSize(0, 0));
}

bool CVZDialogResizeHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (!(m_moveActive || m_resizeActive) || watched != m_widget)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return false;
    auto* e = static_cast<QMouseEvent*>(event);

    if (QApplication::activePopupWidget()) {
        if (type == QEvent::MouseButtonRelease)
            m_buttonDown = false;
        return false;
    }

    switch (type) {
    case QEvent::MouseButtonPress: {
        if (m_window->isWindowMaximized() || !m_widget->rect().contains(e->pos()) ||
            e->button() != Qt::LeftButton)
            return false;
        m_window->mousePressEvent(e);
        m_buttonDown = false;
        emit activate();
        const bool movingEnabled = m_movingEnabled;
        m_movingEnabled = movingEnabled && watched == m_widget;
        moveStep(e);
        m_movingEnabled = movingEnabled;
        // Under a window manager the desktop resizes the window as it resizes
        // its own; elsewhere, or when the pointer already moved on, the moves
        // below do.
        if (startSystemResize(*e))
            return true;
        m_buttonDown = true;
        m_moveOffset = m_widget->mapFromGlobal(e->globalPos());
        m_invertedMoveOffset = m_widget->rect().bottomRight() - m_moveOffset;
        return m_zone != kCentre || m_movingEnabled;
    }
    case QEvent::MouseButtonRelease:
        m_window->mouseReleaseEvent(e);
        if (m_window->isWindowMaximized() || e->button() != Qt::LeftButton)
            return false;
        m_buttonDown = false;
        m_moveResizeMode = false;
        m_widget->releaseMouse();
        m_widget->releaseKeyboard();
        return m_zone != kCentre || m_movingEnabled;
    default: {
        if (m_window->isWindowMaximized())
            return false;
        m_buttonDown = m_buttonDown && (e->buttons() & Qt::LeftButton);
        const bool movingEnabled = m_movingEnabled;
        m_movingEnabled = movingEnabled && watched == m_widget && (m_buttonDown || m_moveResizeMode);
        moveStep(e);
        m_movingEnabled = movingEnabled;
        return m_zone != kCentre || m_movingEnabled;
    }
    }
}

void CVZDialogResizeHandler::moveStep(QMouseEvent* e)
{
    if (!m_buttonDown && !m_moveResizeMode) {
        setZone(e->pos());
        setZoneCursor();
        return;
    }
    if (m_zone == kCentre || m_widget->testAttribute(Qt::WA_WState_ConfigPending))
        return;

    const QPoint g = e->globalPos();
    const QPoint p = g + m_invertedMoveOffset;
    const QPoint pp = g - m_moveOffset;
    const QSize smartMin = smartMinSize(m_child);
    int mw = smartMin.width();
    int mh = smartMin.height();
    if (m_child != m_widget) {
        mw += 2 * m_frameWidth;
        mh += 2 * m_frameWidth + m_extraHeight;
    }
    const QSize maxSize = m_child->maximumSize();

    const QRect current = m_widget->geometry();
    QSize mpsize(current.right() - pp.x() + 1, current.bottom() - pp.y() + 1);
    mpsize = mpsize.expandedTo(m_widget->minimumSize()).expandedTo(QSize(mw, mh)).boundedTo(maxSize);
    const QPoint mp(current.right() - mpsize.width() + 1, current.bottom() - mpsize.height() + 1);

    QRect geom = current;
    switch (m_zone) {
    case kTopLeft:
        geom = QRect(mp, current.bottomRight());
        break;
    case kBottomRight:
        geom = QRect(current.topLeft(), p);
        break;
    case kBottomLeft:
        geom = QRect(QPoint(mp.x(), current.y()), QPoint(current.right(), p.y()));
        break;
    case kTopRight:
        geom = QRect(QPoint(current.x(), mp.y()), QPoint(p.x(), current.bottom()));
        break;
    case kTop:
        geom = QRect(QPoint(current.left(), mp.y()), current.bottomRight());
        break;
    case kBottom:
        geom = QRect(current.topLeft(), QPoint(current.right(), p.y()));
        break;
    case kLeft:
        geom = QRect(QPoint(mp.x(), current.top()), current.bottomRight());
        break;
    case kRight:
        geom = QRect(current.topLeft(), QPoint(p.x(), current.bottom()));
        break;
    default:
        break;
    }

    geom =
        QRect(geom.topLeft(),
              geom.size().expandedTo(m_widget->minimumSize()).expandedTo(QSize(mw, mh)).boundedTo(maxSize));
    if (geom != current)
        m_widget->setGeometry(geom);
}

bool CVZDialogResizeHandler::startSystemResize(const QMouseEvent& event)
{
    Qt::Edges edges;
    switch (m_zone) {
    case kTopLeft:
        edges = Qt::TopEdge | Qt::LeftEdge;
        break;
    case kBottomRight:
        edges = Qt::BottomEdge | Qt::RightEdge;
        break;
    case kBottomLeft:
        edges = Qt::BottomEdge | Qt::LeftEdge;
        break;
    case kTopRight:
        edges = Qt::TopEdge | Qt::RightEdge;
        break;
    case kTop:
        edges = Qt::TopEdge;
        break;
    case kBottom:
        edges = Qt::BottomEdge;
        break;
    case kLeft:
        edges = Qt::LeftEdge;
        break;
    case kRight:
        edges = Qt::RightEdge;
        break;
    default:
        return false;
    }
    return vzsystemmove::handOver(*m_widget, event, event.windowPos(), true, edges);
}

void CVZDialogResizeHandler::setZone(const QPoint& pos)
{
    const int x = pos.x();
    const int y = pos.y();
    const int w = m_widget->width();
    const int h = m_widget->height();
    const int r = m_band;
    if (y <= r && x <= r)
        m_zone = kTopLeft;
    else if (y >= h - r && x >= w - r)
        m_zone = kBottomRight;
    else if (y >= h - r && x <= r)
        m_zone = kBottomLeft;
    else if (y <= r && x >= w - r)
        m_zone = kTopRight;
    else if (y <= r)
        m_zone = kTop;
    else if (y >= h - r)
        m_zone = kBottom;
    else if (x <= r)
        m_zone = kLeft;
    else if (x >= w - r)
        m_zone = kRight;
    else if (m_widget->rect().contains(pos))
        m_zone = kCentre;
    else
        m_zone = kNowhere;
    if (m_window->isWindowMaximized() || !m_resizeActive)
        m_zone = kCentre;
}

void CVZDialogResizeHandler::setZoneCursor()
{
    for (QObject* object : m_widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->testAttribute(Qt::WA_SetCursor) && !child->inherits("QWorkspaceTitleBar"))
            child->setCursor(Qt::ArrowCursor);
    }
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (m_zone) {
    case kTopLeft:
    case kBottomRight:
        shape = Qt::SizeFDiagCursor;
        break;
    case kBottomLeft:
    case kTopRight:
        shape = Qt::SizeBDiagCursor;
        break;
    case kTop:
    case kBottom:
        shape = Qt::SizeVerCursor;
        break;
    case kLeft:
    case kRight:
        shape = Qt::SizeHorCursor;
        break;
    default:
        break;
    }
    m_widget->setCursor(shape);
}
