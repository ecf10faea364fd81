#pragma once
// One row of the status menu: an icon, a text and, under the mouse, the
// selection mark stretched over the row; a release over the row emits
// signalItemClick. The pictures are copies taken at construction.
// GUI thread only.

#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

class CVZSkinObject;

class CVZMenuItemButton : public QWidget
{
    Q_OBJECT

public:
    CVZMenuItemButton(const QPixmap& icon, const QString& text, QWidget* menu);
    ~CVZMenuItemButton() override = default;

    bool isHovered() const { return m_hovered != 0; }
    const QString& text() const { return m_text; }

signals:
    void signalItemClick();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_hovered = 0;
    CVZSkinObject* m_skin; // not owned
    QPixmap m_icon;
    QPixmap m_mark;
    QString m_text;
    QRect m_iconRect;
    QRect m_textRect;
};
