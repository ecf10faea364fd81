#pragma once
// Flat push button painted from three skin pictures (normal, pressed, hover),
// fixed to the size of its normal picture. Its own mouse handlers drive the
// paint state and emit clicked(false) at every left release, wherever the
// release happens; Qt's pressed/released machinery is not used. Pictures are
// read from the shared skin manager at every paint. A child of its parent
// widget, freed with it. GUI thread only.

#include <QPushButton>

class CVZSkinObject;

class CVZSystemButton : public QPushButton
{
    Q_OBJECT

public:
    enum EVZPaintState
    {
        kNormal = 0,
        kPressed = 1,
        kHover = 2
    };

    CVZSystemButton(QWidget* parent, int normalId, int pressedId, int hoverId);
    ~CVZSystemButton() override = default;

    // Takes the size of the new normal picture.
    void setSkinIds(int normalId, int pressedId, int hoverId);

    int paintState() const { return m_paintState; }
    int normalId() const { return m_normalId; }
    int pressedId() const { return m_pressedId; }
    int hoverId() const { return m_hoverId; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    void setPaintState(int state);
    // The picture of a paint state (normal for an unknown one).
    QPixmap statePixmap(int state) const;

    CVZSkinObject* m_skin; // not owned

private:
    int m_paintState = kNormal;
    int m_normalId;
    int m_pressedId;
    int m_hoverId;
};
