#pragma once
// Skinned text button with a fourth picture for the disabled state. When it
// is checkable, a press flips the check state, and a checked button keeps
// its pressed picture (also under the mouse) and emits no clicked until it
// is unchecked. GUI thread only.

#include "VZButton.h"

class CVZPushButton : public CVZButton
{
    Q_OBJECT

public:
    CVZPushButton(QWidget* parent, int normalId, int pressedId, int hoverId, int disabledId);
    ~CVZPushButton() override = default;

    int disabledId() const { return m_disabledId; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void onCheckStateSet(bool checked);

    int m_disabledId;
    bool m_hovered = false;
};
