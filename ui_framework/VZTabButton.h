#pragma once
// Checkable skinned tab: a left press emits clicked(false) and then
// onTabButtonClick with itself; the owner decides the check state, and a
// checked tab paints its pressed picture. The button's own text is drawn
// over the picture. GUI thread only.

#include "VZSystemButton.h"

class CVZTabButton : public CVZSystemButton
{
    Q_OBJECT

public:
    CVZTabButton(QWidget* parent, int normalId, int pressedId, int hoverId);
    ~CVZTabButton() override = default;

signals:
    void onTabButtonClick(CVZTabButton* button);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
