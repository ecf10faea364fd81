#pragma once
// Skinned button of the search field: a pointing hand while the mouse is
// over it. GUI thread only.

#include "VZSystemButton.h"

class CVZSearchButton : public CVZSystemButton
{
    Q_OBJECT

public:
    using CVZSystemButton::CVZSystemButton;
    ~CVZSearchButton() override = default;

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
