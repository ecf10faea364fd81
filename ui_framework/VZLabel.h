#pragma once
// A label that acts as a link: a pointing hand under the mouse, and
// onLabelClicked() at every left release. Owned by its Qt parent; GUI thread.

#include <QLabel>

class CVZLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CVZLabel(QWidget* parent = nullptr);

    bool isPressed() const { return m_pressed; }

signals:
    void onLabelClicked();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};
