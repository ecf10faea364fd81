#pragma once
// Lets the clerk resize a frameless skinned window by dragging its border.
// It filters the window's own mouse events: a band along the border (half
// the frame width, at least 5 pixels) is split into eight zones with their
// resize cursors; a left press in a zone starts a resize, bounded by the
// window's minimum size, its smart minimum size and its maximum size. A
// press inside the window starts nothing (the title bar moves the window)
// but still reaches the window's mousePressEvent. Nothing happens while the
// window is maximised. A Qt child of the window. GUI thread only.

#include <QObject>
#include <QPoint>

class CVZWindow;
class QMouseEvent;
class QWidget;

class CVZDialogResizeHandler : public QObject
{
    Q_OBJECT

public:
    enum EVZZone
    {
        kNowhere = 0,
        kTopLeft = 1,
        kBottomRight = 2,
        kBottomLeft = 3,
        kTopRight = 4,
        kTop = 5,
        kBottom = 6,
        kLeft = 7,
        kRight = 8,
        kCentre = 9,
    };

    // A null child widget stands for the watched window.
    CVZDialogResizeHandler(CVZWindow* window, QObject* parent, QWidget* child);
    ~CVZDialogResizeHandler() override = default;

    int band() const { return m_band; }
    int zone() const { return m_zone; }

    // The smallest size a widget's layout lets it take.
    static QSize smartMinSize(const QWidget* widget);

signals:
    void activate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveStep(QMouseEvent* event);
    // Hands the border drag of that press to the window manager; false where
    // there is none.
    bool startSystemResize(const QMouseEvent& event);
    void setZone(const QPoint& pos);
    void setZoneCursor();

    CVZWindow* m_window;
    QWidget* m_widget;
    QWidget* m_child;
    QPoint m_moveOffset;
    QPoint m_invertedMoveOffset;
    int m_zone = kNowhere;
    // Would widen the child's limits were the child not the window itself.
    int m_frameWidth = 0;
    int m_extraHeight = 0;
    int m_band = 0;
    bool m_buttonDown = false;
    bool m_moveResizeMode = false;
    bool m_resizeActive = false;
    bool m_sizeProtect = false;
    bool m_movingEnabled = false;
    bool m_moveActive = false;
};
