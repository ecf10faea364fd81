#pragma once
// Two-part push button (the chat send button and its drop-down arrow): a
// left part and a right part, five state pictures each, taken once at
// construction. A press and a release in the same part emit that part's
// signal; a press in one part and a release in the other emits nothing and
// the press stays recorded until the mouse leaves. GUI thread only.

#include <QPixmap>
#include <QPushButton>
#include <QRect>

#include <utility>

class CVZSkinObject;

class CVZCombinButton : public QPushButton
{
    Q_OBJECT

public:
    // Left part: a at rest, b pressed, c while the right part is active, d
    // hovered, e disabled. Right part: f at rest, g pressed, h while the left
    // part is active, l hovered, m disabled.
    CVZCombinButton(int a, int b, int c, int d, int e, int f, int g, int h, int l, int m,
                    QWidget* parent = nullptr);
    ~CVZCombinButton() override = default;

    QRect leftRect() const { return m_leftRect; }
    QRect rightRect() const { return m_rightRect; }
    // The pictures painted now, left and right (indices 0-9 for a to m).
    std::pair<int, int> currentPictures() const;

signals:
    void signalLeftButtonClick();
    void signalRightButtonClick();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum
    {
        kA,
        kB,
        kC,
        kD,
        kE,
        kF,
        kG,
        kH,
        kL,
        kM,
        kPictureCount
    };

    QRect m_leftRect;
    QRect m_rightRect;
    bool m_hoverLeft = false;
    bool m_hoverRight = false;
    bool m_entered = false;
    bool m_leftPressed = false;
    bool m_rightPressed = false;
    CVZSkinObject* m_skin; // not owned
    QPixmap m_pictures[kPictureCount];
};
