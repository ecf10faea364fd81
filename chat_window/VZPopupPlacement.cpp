#include "VZPopupPlacement.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace vzpopup {

namespace {
TVZTrayGeometry& popupTraySource()
{
    static TVZTrayGeometry source;
    return source;
}

// The pop-ups placed as shown, oldest first; the hidden and deleted ones
// drop out whenever the list is read.
std::vector<QPointer<const QWidget>>& popupsShown()
{
    static std::vector<QPointer<const QWidget>> shown;
    return shown;
}

// The places taken by the other pop-ups still shown; the box itself joins
// the list as the newest.
std::vector<QRect> takenBesides(const QWidget& box)
{
    std::vector<QPointer<const QWidget>>& shown = popupsShown();
    std::vector<QPointer<const QWidget>> kept;
    std::vector<QRect> taken;
    for (const QPointer<const QWidget>& popup : shown) {
        if (popup.isNull() || popup == &box || !popup->isVisible())
            continue;
        kept.push_back(popup);
        taken.push_back(popup->geometry());
    }
    kept.emplace_back(&box);
    shown.swap(kept);
    return taken;
}
} // namespace

void setTrayGeometrySource(TVZTrayGeometry source)
{
    popupTraySource() = std::move(source);
}

QRect trayScreenArea()
{
    QScreen* screen = nullptr;
    if (const TVZTrayGeometry& source = popupTraySource()) {
        const QRect tray = source();
        if (tray.isValid())
            screen = QGuiApplication::screenAt(tray.center());
    }
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QPoint cornerPosition(const QSize& box, const QRect& area)
{
    // Right and bottom edges as QRect counts them are one pixel short of the
    // area's outer edge.
    const int x = area.x() + area.width() - kRightInset - box.width();
    const int y = area.y() + area.height() - kBottomInset - box.height();
    return QPoint(std::max(x, area.x()), std::max(y, area.y()));
}

QPoint trayCornerPosition(const QSize& box)
{
    return cornerPosition(box, trayScreenArea());
}

QPoint freePosition(const QSize& box, const QPoint& start, const QRect& area, const std::vector<QRect>& taken)
{
    const auto clamped = [&](const QPoint& at) {
        return QPoint(std::max(std::min(at.x(), area.x() + area.width() - box.width()), area.x()),
                      std::max(std::min(at.y(), area.y() + area.height() - box.height()), area.y()));
    };
    QPoint at = start;
    // Each round moves the box past a taken place or into the next column;
    // the rounds are bounded all the same.
    const int rounds = static_cast<int>(taken.size() + 1) * 8;
    for (int round = 0; round < rounds; ++round) {
        const QRect here(at, box);
        const QRect* covered = nullptr;
        for (const QRect& place : taken) {
            if (place.intersects(here) && (covered == nullptr || place.top() < covered->top()))
                covered = &place;
        }
        if (covered == nullptr)
            return clamped(at);
        at.setY(covered->top() - kStackGap - box.height());
        if (at.y() < area.top()) {
            // No room above: the next column to the left.
            at = QPoint(at.x() - box.width() - kStackGap, start.y());
            if (at.x() < area.left())
                break;
        }
    }
    return clamped(start);
}

QPoint stackedPosition(const QWidget& box)
{
    const QRect area = trayScreenArea();
    const std::vector<QRect> taken = takenBesides(box);
    const QSize size = box.size();
    const QPoint corner = cornerPosition(size, area);
    // The newest above the others in the corner's column, while it fits;
    // else the first free place from the corner up.
    QPoint start = corner;
    for (const QRect& place : taken) {
        if (place.left() < corner.x() + size.width() && place.right() >= corner.x())
            start.setY(std::min(start.y(), place.top() - kStackGap - size.height()));
    }
    if (start.y() < area.top())
        start = corner;
    return freePosition(size, start, area, taken);
}

QPoint besidePosition(const QWidget& card, const QWidget& owner)
{
    const QRect area = trayScreenArea();
    const std::vector<QRect> taken = takenBesides(card);
    const QRect beside = owner.geometry();
    const QSize size = card.size();
    QPoint start(beside.left() - kStackGap - size.width(), beside.bottom() + 1 - size.height());
    // No room on the left: above the owner.
    if (start.x() < area.left())
        start = QPoint(beside.right() + 1 - size.width(), beside.top() - kStackGap - size.height());
    return freePosition(size, start, area, taken);
}

void noteShown(const QWidget& box)
{
    takenBesides(box);
}

std::vector<const QWidget*> shownPopups()
{
    std::vector<const QWidget*> out;
    for (const QPointer<const QWidget>& popup : popupsShown()) {
        if (!popup.isNull() && popup->isVisible())
            out.push_back(popup.data());
    }
    return out;
}

} // namespace vzpopup
