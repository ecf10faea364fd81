#pragma once
// The resizable skinned window the main window derives from: a frame of nine
// skin pictures, the main title bar, a client panel, and maximise, minimise,
// restore and move for a window without a system frame. The border is
// dragged through a resize handler that watches the window's own mouse
// events; while maximised the window neither moves nor resizes. The title
// bar, panel and handler are Qt children of the window. GUI thread only.
// The frame is composed once per size (and per picture a subclass adds) and
// painted only where a paint asks; the corner mask follows the size.

#include "VZWindowBase.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <array>

class CVZDialogResizeHandler;
class CVZMainWinTitleBar;
class CVZPanelWidget;
class QPainter;

class CVZWindow : public CVZWindowBase
{
    Q_OBJECT

public:
    explicit CVZWindow(QWidget* parent = nullptr);
    ~CVZWindow() override = default;

    // Paints the window picture (the frame, and what a subclass adds to it)
    // over the region, from the picture composed for the current size.
    virtual void drawWindowFrame(const QRegion& region);

    // The width of the top-left frame picture; the resize band follows it.
    int frameBorderWidth() const;
    bool isWindowMaximized() const { return m_maximized; }

    CVZMainWinTitleBar* titleBar() const { return m_titleBar; }
    CVZPanelWidget* panel() const { return m_panel; }
    CVZDialogResizeHandler* resizeHandler() const { return m_resizeHandler; }

public slots:
    virtual void showMaxSize();
    virtual void showMinSize();
    virtual void showRestore();
    virtual void showProfession();
    virtual void showSimple();
    virtual void showSkinPreview();
    virtual void setWindowSkin(int skin);
    virtual void closeWindow();
    virtual void moveWindow(int dx, int dy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Draws the whole window picture for a size on a white picture; a
    // subclass that paints over the frame extends it and calls
    // invalidateWindowPicture when what it adds changes.
    virtual void composeWindowPicture(QPainter& painter, const QSize& size);
    void invalidateWindowPicture();

private:
    // The resize handler passes the window's own presses and releases on.
    friend class CVZDialogResizeHandler;

    // Frame pictures in the order of skin ids 0, 1, 2, 3, 4, 6, 5, 7, 8.
    enum
    {
        kFrameCount = 9
    };

    CVZMainWinTitleBar* m_titleBar;
    CVZPanelWidget* m_panel;
    CVZDialogResizeHandler* m_resizeHandler;
    QSize m_savedSize{-1, -1};
    bool m_maximized = false;
    QPoint m_savedPos{0, 0};
    std::array<QPixmap, kFrameCount> m_frame;
    std::array<QRect, kFrameCount> m_frameRects;
    // The composed window picture, at the screen's pixels, and the size the
    // mask was last cut for.
    QPixmap m_windowPicture;
    QSize m_maskSize;

    const QPixmap& windowPicture();
    void updateMaskForSize();
};
