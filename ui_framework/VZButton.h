#pragma once
// Skinned push button with a single-line text centred over its picture and
// cut with an ellipsis when it does not fit. GUI thread only.

#include "VZSystemButton.h"

#include <QColor>
#include <QString>

class CVZButton : public CVZSystemButton
{
    Q_OBJECT

public:
    CVZButton(QWidget* parent, int normalId, int pressedId, int hoverId);
    ~CVZButton() override = default;

    void setButtonText(const QString& text);
    void setTextColor(const QColor& color);
    QString buttonText() const { return m_text; }
    QColor textColor() const { return m_textColor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The text in the colour, elided to width - 4 and centred.
    void paintText(QPainter& painter, const QColor& color) const;

private:
    QString m_text;
    QColor m_textColor{37, 101, 128};
};
