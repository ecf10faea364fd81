#pragma once
// A skin folder of plain colour blocks for the widget tests: every cell that
// the skin manager cuts from these pictures has a colour of its own, so a
// grabbed widget shows which skin id it painted. The shared skin manager is
// switched to the folder for the fixture's life and switched back after.

#include "VZSkinObject.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace vztest {

inline std::vector<QRect> rowsOf(int width, int height, int count)
{
    std::vector<QRect> rows;
    for (int i = 0; i < count; ++i)
        rows.emplace_back(0, i * height, width, height);
    return rows;
}

class SkinFolder
{
public:
    SkinFolder()
    {
        m_saved = CVZSkinObject::instance()->skinFolder();
        write("button", 100, 96, rowsOf(100, 24, 4));
        for (const char* name : {"close_button", "mix_button", "max_button", "restore_button"})
            write(name, 25, 69, rowsOf(25, 23, 3));
        for (const char* name : {"profess_button", "simple_button"})
            write(name, 20, 60, rowsOf(20, 20, 3));
        for (const char* name : {"platform_button", "management_button"})
            write(name, 85, 96, rowsOf(85, 32, 3));
        write("system_menu", 100, 81, rowsOf(100, 27, 3));
        write("skinbutton", 60, 20, {{0, 0, 20, 20}, {20, 0, 20, 20}, {40, 0, 20, 20}});
        std::vector<QRect> send = rowsOf(32, 30, 5);
        for (int i = 0; i < 5; ++i)
            send.emplace_back(32, i * 30, 16, 30);
        write("send_file", 48, 150, send);
        write("back_ground", 48, 300,
              {{0, 0, 4, 37},
               {4, 0, 40, 37},
               {44, 0, 4, 37},
               {0, 38, 4, 254},
               {0, 296, 4, 4},
               {44, 38, 4, 254},
               {4, 296, 40, 4},
               {44, 296, 4, 4},
               {4, 38, 40, 254}});
        write("menu_selected", 120, 24, {{0, 0, 120, 24}});
        CVZSkinObject::instance()->setSkin(m_dir.path());
    }
    ~SkinFolder() { CVZSkinObject::instance()->setSkin(m_saved); }
    SkinFolder(const SkinFolder&) = delete;
    SkinFolder& operator=(const SkinFolder&) = delete;

private:
    void write(const char* name, int width, int height, const std::vector<QRect>& cells)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::black);
        for (const QRect& cell : cells) {
            // Hues far apart, so that no two cells of the fixture share a colour.
            const QColor colour = QColor::fromHsv((m_next * 47) % 360, 255, 120 + (m_next * 29) % 130);
            ++m_next;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    image.setPixel(x, y, colour.rgb());
        }
        ASSERT_TRUE(image.save(m_dir.filePath(QString::fromLatin1(name) + ".png")));
    }

    QTemporaryDir m_dir;
    QString m_saved;
    int m_next = 0;
};

// The colour of a skin picture's centre (every fixture cell is one colour).
inline QRgb skinColour(int id)
{
    const QImage image = CVZSkinObject::instance()->pixmap(id).toImage();
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

// The colour a widget paints at a point.
inline QRgb paintedColour(QWidget& widget, QPoint at)
{
    return widget.grab().toImage().pixel(at);
}

} // namespace vztest
