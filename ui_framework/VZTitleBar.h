#pragma once
// The title bar of every frameless window: icon, white title text, the four
// system buttons chosen by a flag word, and dragging of the window by the
// bar. The bar only emits signals; the owning window moves, maximises,
// restores, minimises or closes itself. The owner calls initLayout once
// after construction. A child of its window. GUI thread only.

#include <QFrame>
#include <QPointF>

class CVZSkinObject;
class CVZSystemButton;
class QHBoxLayout;
class QLabel;

class CVZTitleBar : public QFrame
{
    Q_OBJECT

public:
    // Bits of the button flag word.
    enum EVZButtonFlag
    {
        kClose = 0x1,
        kMinimize = 0x2,
        kMaximize = 0x4,
        kRestore = 0x8,
    };

    explicit CVZTitleBar(QWidget* parent = nullptr);
    ~CVZTitleBar() override = default;

    virtual void initLayout();
    // Shows the buttons whose bits are set, hides the others.
    virtual void showButtons(int flags);
    // The width of the buttons whose bits are set in the stored flags.
    virtual int buttonsWidth();

    void setButtonFlags(int flags);
    int buttonFlags() const { return m_buttonFlags; }
    // Gives new skin ids to the button of the lowest of the bits 1-8 in flag.
    void setButtonSkinIds(int flag, int normalId, int pressedId, int hoverId);
    void setTitleIcon(const QPixmap& icon);
    void setTitleText(const QString& text);

    CVZSystemButton* closeButton() const { return m_closeButton; }
    CVZSystemButton* minimizeButton() const { return m_minButton; }
    CVZSystemButton* maximizeButton() const { return m_maxButton; }
    CVZSystemButton* restoreButton() const { return m_restoreButton; }
    QLabel* iconLabel() const { return m_iconLabel; }
    QLabel* titleLabel() const { return m_titleLabel; }

signals:
    void showMaxSize();
    // The minimise request.
    void showMixSize();
    void restoreWindow();
    void closeWindow();
    void moveWindow(int dx, int dy);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    // True over the buttons at the right end of the bar.
    bool inButtonZone(int x);

    int m_buttonFlags = kClose | kMinimize | kMaximize;
    // Where the press took the window, in the window.
    QPointF m_pressInWindow;
    bool m_dragging = false;
    // The window followed the mouse by itself in this drag.
    bool m_followed = false;
    CVZSkinObject* m_skin; // not owned
    CVZSystemButton* m_closeButton;
    CVZSystemButton* m_minButton;
    CVZSystemButton* m_maxButton;
    CVZSystemButton* m_restoreButton;
    QHBoxLayout* m_layout = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_titleLabel = nullptr;
};
