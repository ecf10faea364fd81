#pragma once
// The skin chooser: a small pop-up that offers four skins as picture buttons
// and paints the chosen skin's background tile. Emits changeSkin(i) when skin
// button i is clicked. The creator owns it (the main window sets
// delete-on-close). GUI thread.

#include <QPixmap>
#include <QWidget>

class CVZSkinObject;
class QPushButton;

class CVZSkinPreviewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CVZSkinPreviewWidget(const QPixmap& background, QWidget* parent = nullptr);

    QPushButton* skinButton(int i) const;

signals:
    void changeSkin(int i);

public slots:
    void setSkin(int i);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_background;
    CVZSkinObject* m_skin;
};
