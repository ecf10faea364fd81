// Shots of the skin: the chooser, every skin id on one sheet, and the
// pictures that style sheets name by resource path.
#include "ScreenshotRegistry.h"

#include "VZSkinObject.h"
#include "VZSkinPreviewWidget.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A grid of pictures with their captions, on a light chequer so transparent
// parts show.
std::unique_ptr<QWidget> sheet(const std::vector<std::pair<QString, QPixmap>>& pictures, int columns)
{
    auto widget = std::make_unique<QWidget>();
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(0xf4, 0xf4, 0xf4));
    widget->setPalette(palette);
    auto* grid = new QGridLayout(widget.get());
    grid->setSpacing(6);
    int i = 0;
    for (const auto& [caption, picture] : pictures) {
        auto* cell = new QWidget(widget.get());
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(2, 2, 2, 2);
        auto* image = new QLabel(cell);
        image->setPixmap(picture.width() > 160 ? picture.scaledToWidth(160) : picture);
        image->setAlignment(Qt::AlignCenter);
        image->setStyleSheet(QStringLiteral("background:#dde6ee"));
        auto* label = new QLabel(caption, cell);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("font-size:9px;color:#333"));
        column->addWidget(image);
        column->addWidget(label);
        grid->addWidget(cell, i / columns, i % columns);
        ++i;
    }
    widget->adjustSize();
    return widget;
}

} // namespace

KWZKF_SCREENSHOT(skin_chooser)
{
    return std::make_unique<CVZSkinPreviewWidget>(CVZSkinObject::instance()->thumbnailPixmap(4));
}

KWZKF_SCREENSHOT(skin_ids)
{
    CVZSkinObject* skin = CVZSkinObject::instance();
    std::vector<std::pair<QString, QPixmap>> pictures;
    for (int id = 0; id <= 210; ++id) {
        const QPixmap picture = id <= 2   ? skin->titlePixmap(id)
                                : id <= 7 ? skin->edgePixmap(id)
                                          : skin->pixmap(id);
        pictures.emplace_back(QString::number(id), picture);
    }
    return sheet(pictures, 18);
}

KWZKF_SCREENSHOT(skin_named_pictures)
{
    std::vector<std::pair<QString, QPixmap>> pictures;
    const QDir folder(QStringLiteral(":/Skins"));
    for (const QString& name :
         folder.entryList({QStringLiteral("*.png"), QStringLiteral("*.gif")}, QDir::Files))
        pictures.emplace_back(name, QPixmap(folder.filePath(name)));
    return sheet(pictures, 10);
}
