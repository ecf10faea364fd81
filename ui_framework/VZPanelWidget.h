#pragma once
// The client area of the skinned window, which the derived window fills.
// GUI thread only.

#include <QWidget>

class CVZPanelWidget : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    ~CVZPanelWidget() override = default;
};
