#pragma once
// The screenshot tool: a frameless, stay-on-top modal dialog over the whole
// desktop that shows a frozen, dimmed picture of it. The clerk drags a
// selection (shown at full brightness), moves it, resizes it at eight
// handles, clears it with a right click outside it and draws it again. A
// double click or Return puts the selected part of the undimmed picture on
// the clipboard and accepts; Escape, or a right click or Return with no
// selection, rejects and leaves the clipboard alone.
//
// The picture comes from the process-wide screen grabber (VZScreenGrabber.h),
// so tests give it a picture of their own. grabScreen() must run before each
// exec(); the object is kept between uses. The chat panel makes it without a
// parent, as a top-level window, and owns it. GUI thread only.

#include <QCursor>
#include <QDialog>
#include <QImage>
#include <QKeySequence>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

class CVZShotScreen : public QDialog
{
    Q_OBJECT

public:
    // Where the pointer is, for the cursor and for what a left press does.
    enum EVZHitCode
    {
        HitNone = 0, // no selection, or outside it
        HitTopLeft = 1,
        HitBottomRight = 2,
        HitBottomLeft = 3,
        HitTopRight = 4,
        HitTop = 5,
        HitBottom = 6,
        HitLeft = 7,
        HitRight = 8,
        HitInside = 9,
    };

    static constexpr int kHandleSize = 5;
    // The information box is at least this large and grows with its text
    // (a translation, a larger font) to keep kInfoPadding round it.
    static constexpr int kInfoBoxWidth = 150;
    static constexpr int kInfoBoxHeight = 60;
    static constexpr int kInfoBoxGap = 6; // between the box and the selection's top
    static constexpr int kInfoPadding = 6;
    static constexpr int kInfoFontPixels = 12;
    // The hint stands this much further below the two readouts.
    static constexpr int kInfoHintGap = 8;
    static const QColor kDimColour;       // over the whole grab
    static const QColor kSelectionColour; // outline and handles
    // Nearly opaque: the desktop under it would cross the text's lines.
    static const QColor kInfoBoxColour;
    static const char* const kCursorPicture; // ":/Skins/screenshot.png", hot spot (0, 0)

    explicit CVZShotScreen(QWidget* parent = nullptr);
    ~CVZShotScreen() override;

    // Takes a new picture of the desktop and forgets the last selection.
    void grabScreen();

    // The selection, both edges included; empty when left equals right or top
    // equals bottom.
    QRect selection() const { return QRect(QPoint(m_left, m_top), QPoint(m_right, m_bottom)); }
    bool isSelectionEmpty() const { return m_left == m_right || m_top == m_bottom; }
    int hitCode() const { return m_hitCode; }
    bool selectionDone() const { return m_selectionDone; }
    // The information box beside the selection: above it, or inside it near
    // its top when above would leave the screen; kept on the screen
    // sideways. Its three lines and their baselines, from the box's top.
    QRect infoBox() const;
    QPoint infoBoxTopLeft() const { return infoBox().topLeft(); }
    QStringList infoLines() const;
    QVector<int> infoBaselines() const;
    const QPixmap& desktopPicture() const { return m_grab; }
    const QPixmap& dimmedPicture() const { return m_dimmedGrab; }
    const QCursor& toolCursor() const { return m_toolCursor; }
    // The code of the point for the current selection.
    int hitTest(const QPoint& point) const;

    // The settings' hot-key text ("Win+", "Ctrl+", "Alt+", "Shift+", then one
    // key name such as "PageUp" or "F12") as a key sequence Qt matches.
    static QKeySequence hotKeySequence(const QString& text);

public slots:
    void finishScreenShot();
    void cancelScreenShot();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The grab's own pixels under an area of the dialog.
    QRect grabPart(const QRect& area) const;
    void resetSelection();
    void setCorners(int left, int top, int right, int bottom);
    // A new selection from the anchor to `pointer`.
    void drawTo(const QPoint& pointer);
    void resizeTo(const QPoint& pointer);
    // False when the selection stayed where it was.
    bool moveBy(const QPoint& delta);
    QPoint fixedPointOf(int code) const;
    QRect handleAt(const QPoint& centre) const;
    QVector<QPoint> handleCentres() const;
    void showCursorFor(int code);

    QPixmap m_grab;
    QImage m_grabImage; // the grab's pixels for the colour readout
    QPixmap m_dimmedGrab;
    QCursor m_toolCursor;

    bool m_pressed = false;
    bool m_selectionDone = false;
    bool m_moving = false;
    bool m_resizing = false;

    QPoint m_anchor;
    QPoint m_current;
    QPoint m_dragReference; // moving: the last pointer; resizing: the fixed point
    QPoint m_lastPointer;

    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    int m_hitCode = HitNone;
};
