#pragma once
// The typing preview's text: a label that always draws its text as plain
// text, breaking lines at any character so that long words and Chinese text
// wrap. A line feed in the text is a line break. GUI thread only.

#include <QLabel>

class CVZInputLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CVZInputLabel(const QString& text, QWidget* parent = nullptr,
                           Qt::WindowFlags f = Qt::WindowFlags());
    explicit CVZInputLabel(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());

protected:
    void paintEvent(QPaintEvent* event) override;
};
