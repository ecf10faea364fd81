#pragma once
// Base of the frameless widgets that paint a stretchable picture frame: the
// source picture is cut into nine slices by four margins, and the corners
// keep their size while the edges and the centre stretch with the widget.
// The background is recomposed at every resize and every new source picture,
// never while painting. Subclasses call setBorderMargins and setBorderPixmap
// in their constructors. GUI thread only.

#include <QPixmap>
#include <QWidget>

#include <array>

class CVZWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CVZWidget(QWidget* parent = nullptr);
    ~CVZWidget() override = default;

    // Takes effect at the next setBorderPixmap or resize.
    void setBorderMargins(int left, int top, int right, int bottom);
    void setBorderPixmap(const QPixmap& source);
    void composeBackground();

    // Null until the first composition, and at an empty size.
    const QPixmap& background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Top-left, left edge, bottom-left, top-right, right edge, bottom-right,
    // top edge, bottom edge, centre.
    enum
    {
        kSliceCount = 9
    };

    QPixmap m_background;
    std::array<QPixmap, kSliceCount> m_slices;
    int m_left = 1;
    int m_top = 1;
    int m_right = 1;
    int m_bottom = 1;
};
