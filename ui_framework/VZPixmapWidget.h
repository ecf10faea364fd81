#pragma once
// A widget that shows one picture, centred, and takes the picture's size.
// Owned by its Qt parent; GUI thread.

#include <QPixmap>
#include <QWidget>

class CVZPixmapWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CVZPixmapWidget(QWidget* parent = nullptr);

    virtual void setPixmap(const QPixmap& pixmap);
    const QPixmap& pixmap() const { return m_pixmap; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixmap;
};
