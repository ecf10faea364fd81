// Writes the glyph lines of banner_glyphs.py: one line "size char data" per
// character and size, the alpha of a size x size cell with the baseline at
// 0.88 of the size, zlib-compressed and base64-encoded. Run by hand when a
// banner needs new characters (fonts-noto-cjk installed):
//
//     g++ -std=c++17 -fPIC render_glyphs.cpp -o render_glyphs \
//         $(pkg-config --cflags --libs Qt5Gui)
//     ./render_glyphs "常用语" 13,26          # regular
//     ./render_glyphs "登录" 16,32 bold
#include <QByteArray>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CHARACTERS SIZE[,SIZE...] [bold]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString characters = QString::fromUtf8(argv[1]);
    const QStringList sizes = QString::fromUtf8(argv[2]).split(QLatin1Char(','));
    const bool bold = argc > 3 && QString::fromUtf8(argv[3]) == QLatin1String("bold");
    for (const QString& text : sizes) {
        const int size = text.toInt();
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(size);
        font.setBold(bold);
        font.setHintingPreference(QFont::PreferFullHinting);
        for (const QChar character : characters) {
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(QPointF(0, qRound(size * 0.88)), QString(character));
            painter.end();
            QByteArray alpha;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x)
                    alpha.append(char(qAlpha(image.pixel(x, y))));
            }
            // qCompress puts the length before the zlib stream.
            std::printf("%d %s %s\n", size, QString(character).toUtf8().constData(),
                        qCompress(alpha, 9).mid(4).toBase64().constData());
        }
    }
    return 0;
}
