// The screenshot tool over a desktop of our own drawing: the frozen picture
// dimmed, a selection at full brightness in its frame with the eight handles,
// and the information box with the size, the colour under the pointer and
// the hint.
#include "ScreenshotRegistry.h"

#include "VZScreenGrabber.h"
#include "VZShotScreen.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kShotShotWidth = 900;
constexpr int kShotShotHeight = 560;

// A desktop with one window: a title bar, a few lines of a conversation and
// a picture in it.
QPixmap shotShotDesktop()
{
    QPixmap desktop(kShotShotWidth, kShotShotHeight);
    QPainter painter(&desktop);
    QLinearGradient sky(0, 0, 0, kShotShotHeight);
    sky.setColorAt(0, QColor(54, 123, 156));
    sky.setColorAt(1, QColor(150, 196, 214));
    painter.fillRect(desktop.rect(), sky);

    const QRect window(120, 70, 560, 400);
    painter.fillRect(window, Qt::white);
    painter.fillRect(QRect(window.topLeft(), QSize(window.width(), 30)), QColor(54, 123, 156));
    painter.setPen(Qt::white);
    painter.drawText(QRect(window.left() + 10, window.top(), 300, 30), Qt::AlignVCenter,
                     QStringLiteral("与访客 刘女士 对话中"));
    const QStringList lines = {
        QStringLiteral("刘女士 10:02:11"), QStringLiteral("你好，请问智能手表有货吗？"),
        QStringLiteral("客服小王 10:02:30"), QStringLiteral("有的，这是我们新到的款式，请看图片：")};
    for (int i = 0; i < lines.size(); ++i) {
        painter.setPen(i % 2 == 0 ? QColor(0, 128, 64) : QColor(40, 40, 40));
        painter.drawText(window.left() + 20, window.top() + 60 + i * 24, lines[i]);
    }
    const QRect picture(window.left() + 20, window.top() + 170, 200, 130);
    painter.fillRect(picture, QColor(245, 222, 179));
    painter.setBrush(QColor(60, 60, 70));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(picture.adjusted(70, 20, -70, -20), 14, 14);
    painter.setBrush(QColor(120, 200, 255));
    painter.drawRoundedRect(picture.adjusted(78, 30, -78, -30), 8, 8);
    return desktop;
}

void shotShotMouse(QWidget& tool, QEvent::Type type, const QPoint& at, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, tool.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&tool, &event);
}

} // namespace

// The picture in the conversation selected, the pointer on its screen.
KWZKF_SCREENSHOT(shot_screen_selection)
{
    CVZPictureScreenGrabber grabber(shotShotDesktop());
    CVZScreenGrabberScope scope(grabber);
    auto shot = std::make_unique<CVZShotScreen>();
    shot->grabScreen();
    const QPoint from(130, 230);
    const QPoint to(370, 390);
    shotShotMouse(*shot, QEvent::MouseButtonPress, from, Qt::LeftButton);
    shotShotMouse(*shot, QEvent::MouseMove, to, Qt::LeftButton);
    shotShotMouse(*shot, QEvent::MouseButtonRelease, to, Qt::NoButton);
    shotShotMouse(*shot, QEvent::MouseMove, QPoint(250, 320), Qt::NoButton);
    shot->update();
    return shot;
}
