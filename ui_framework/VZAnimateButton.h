#pragma once
// Flat platform push button whose icon follows the mouse through three skin
// pictures (normal, pressed, hover); it takes no focus and emits
// clicked(false) at every release. Pictures are read at each state change.
// GUI thread only.

#include <QPushButton>

class CVZSkinObject;

class CVZAnimateButton : public QPushButton
{
    Q_OBJECT

public:
    CVZAnimateButton(QWidget* parent, int normalId, int pressedId, int hoverId);
    ~CVZAnimateButton() override = default;

    // The skin id whose picture is the icon now.
    int iconId() const { return m_iconId; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void showPicture(int skinId);

    CVZSkinObject* m_skin; // not owned
    int m_normalId;
    int m_hoverId;
    int m_pressedId;
    int m_iconId;
};
