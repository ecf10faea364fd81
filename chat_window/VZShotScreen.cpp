#include "VZShotScreen.h"

#include "VZScreenGrabber.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

const QColor CVZShotScreen::kDimColour(50, 50, 50, 80);
const QColor CVZShotScreen::kSelectionColour(166, 29, 223);
const QColor CVZShotScreen::kInfoBoxColour(50, 50, 50, 235);
const char* const CVZShotScreen::kCursorPicture = ":/Skins/screenshot.png";

namespace {

const char* const kShotSizeLine = "%3:%1*%2";
const char* const kShotColourLine = "%4(%1,%2,%3)";
const char* const kShotSizeLabel = "区域大小";
const char* const kShotColourLabel = "当前RGB";
const char* const kShotHint = "双击可以快速完成截图。";

// The settings name some keys otherwise than Qt's key sequences do.
const struct
{
    const char* setting;
    const char* qt;
} kShotKeyNames[] = {{"Win", "Meta"}, {"PageUp", "PgUp"}, {"PageDown", "PgDown"}};

} // namespace

CVZShotScreen::CVZShotScreen(QWidget* parent) : QDialog(parent)
{
    setObjectName("shotScreen");
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setMouseTracking(true);
    QFont infoFont = font();
    infoFont.setPixelSize(kInfoFontPixels);
    setFont(infoFont);
    m_toolCursor = QCursor(QPixmap(QString::fromLatin1(kCursorPicture)), 0, 0);
    setFixedSize(vzScreenGrabber().desktopSize());
}

CVZShotScreen::~CVZShotScreen() = default;

void CVZShotScreen::grabScreen()
{
    resetSelection();
    m_pressed = false;
    m_selectionDone = false;
    m_moving = false;
    m_resizing = false;
    m_hitCode = HitNone;
    // A screen may have come or gone since the last use.
    IVZScreenGrabber& grabber = vzScreenGrabber();
    setFixedSize(grabber.desktopSize());
    move(0, 0);
    m_grab = grabber.grabDesktop(size());
    m_grabImage = m_grab.toImage();
    m_dimmedGrab = m_grab;
    if (!m_dimmedGrab.isNull()) {
        QPainter dim(&m_dimmedGrab);
        dim.fillRect(m_dimmedGrab.rect(), kDimColour);
    }
    setCursor(m_toolCursor);
}

void CVZShotScreen::finishScreenShot()
{
    if (QClipboard* clipboard = QApplication::clipboard()) {
        clipboard->clear(QClipboard::Clipboard);
        clipboard->setPixmap(m_grab.copy(grabPart(selection())), QClipboard::Clipboard);
    }
    accept();
}

void CVZShotScreen::cancelScreenShot()
{
    reject();
}

// On a scaled screen the grab holds more pixels than the dialog has points.
QRect CVZShotScreen::grabPart(const QRect& area) const
{
    const qreal ratio = m_grab.devicePixelRatio();
    if (qFuzzyCompare(ratio, qreal(1)))
        return area;
    return QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toAlignedRect();
}

// ---- selection ----

void CVZShotScreen::resetSelection()
{
    setCorners(0, 0, 0, 0);
}

void CVZShotScreen::setCorners(int left, int top, int right, int bottom)
{
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
}

void CVZShotScreen::drawTo(const QPoint& pointer)
{
    const QPoint& a = m_anchor;
    const QPoint& p = pointer;
    if (p.x() > a.x() && p.y() > a.y())
        setCorners(a.x(), a.y(), p.x(), p.y());
    else if (p.x() < a.x() && p.y() < a.y())
        setCorners(p.x(), p.y(), a.x(), a.y());
    else if (p.x() < a.x())
        setCorners(p.x(), a.y(), a.x(), p.y());
    else if (p.y() < a.y())
        setCorners(a.x(), p.y(), p.x(), a.y());
    // On the anchor's row to its right, or straight below it: no change.
}

void CVZShotScreen::resizeTo(const QPoint& pointer)
{
    const QPoint& f = m_dragReference;
    const QPoint& p = pointer;
    switch (m_hitCode) {
    case HitTop:
    case HitBottom:
        if (p.y() < f.y())
            setCorners(f.x(), p.y(), m_right, f.y());
        else
            setCorners(f.x(), f.y(), m_right, p.y());
        break;
    case HitLeft:
    case HitRight:
        if (f.x() < p.x())
            setCorners(f.x(), f.y(), p.x(), m_bottom);
        else
            setCorners(p.x(), f.y(), f.x(), m_bottom);
        break;
    case HitTopLeft:
    case HitBottomRight:
    case HitBottomLeft:
    case HitTopRight:
        if (f.x() < p.x() && p.y() < f.y())
            setCorners(f.x(), p.y(), p.x(), f.y());
        else if (p.x() < f.x() && f.y() < p.y())
            setCorners(p.x(), f.y(), f.x(), p.y());
        else if (f.y() < p.y())
            setCorners(f.x(), f.y(), p.x(), p.y());
        else if (p.x() < f.x())
            setCorners(p.x(), p.y(), f.x(), f.y());
        // Straight above the fixed point, or on its row to its right: no change.
        break;
    default:
        break;
    }
}

bool CVZShotScreen::moveBy(const QPoint& delta)
{
    const QRect screen = rect();
    const QPoint topLeft = QPoint(m_left, m_top) + delta;
    const QPoint topRight = QPoint(m_right, m_top) + delta;
    const QPoint bottomLeft = QPoint(m_left, m_bottom) + delta;
    const QPoint bottomRight = QPoint(m_right, m_bottom) + delta;
    const auto leftOf = [&screen](const QPoint& p) { return p.x() < screen.left(); };
    const auto rightOf = [&screen](const QPoint& p) { return p.x() > screen.right(); };
    const auto above = [&screen](const QPoint& p) { return p.y() < screen.top(); };
    const auto below = [&screen](const QPoint& p) { return p.y() > screen.bottom(); };

    QPoint applied;
    if (screen.contains(topLeft) && screen.contains(topRight) && screen.contains(bottomLeft) &&
        screen.contains(bottomRight))
        applied = delta;
    else if ((leftOf(topLeft) && above(topLeft)) || (rightOf(topRight) && above(topRight)) ||
             (leftOf(bottomLeft) && below(bottomLeft)) || (rightOf(bottomRight) && below(bottomRight)))
        return false;
    // Against an edge the selection slides along it.
    else if ((above(topLeft) && above(topRight)) || (below(bottomLeft) && below(bottomRight)))
        applied = QPoint(delta.x(), 0);
    else if ((leftOf(topLeft) && leftOf(bottomLeft)) || (rightOf(topRight) && rightOf(bottomRight)))
        applied = QPoint(0, delta.y());
    else
        return false;
    if (applied.isNull())
        return false;
    setCorners(m_left + applied.x(), m_top + applied.y(), m_right + applied.x(), m_bottom + applied.y());
    return true;
}

QPoint CVZShotScreen::fixedPointOf(int code) const
{
    switch (code) {
    case HitTopLeft:
        return QPoint(m_right, m_bottom);
    case HitBottomRight:
    case HitBottom:
    case HitRight:
        return QPoint(m_left, m_top);
    case HitBottomLeft:
    case HitLeft:
        return QPoint(m_right, m_top);
    case HitTopRight:
    case HitTop:
        return QPoint(m_left, m_bottom);
    default:
        return QPoint();
    }
}

QRect CVZShotScreen::handleAt(const QPoint& centre) const
{
    return QRect(centre.x() - kHandleSize / 2, centre.y() - kHandleSize / 2, kHandleSize, kHandleSize);
}

// In the order the hit test tries them, each with its code.
QVector<QPoint> CVZShotScreen::handleCentres() const
{
    const int middleX = (m_left + m_right) / 2;
    const int middleY = (m_top + m_bottom) / 2;
    return {QPoint(m_left, m_top),    QPoint(middleX, m_top),    QPoint(m_right, m_top),
            QPoint(m_left, m_bottom), QPoint(middleX, m_bottom), QPoint(m_right, m_bottom),
            QPoint(m_left, middleY),  QPoint(m_right, middleY)};
}

int CVZShotScreen::hitTest(const QPoint& point) const
{
    static constexpr int handleCodes[] = {HitTopLeft, HitTop,         HitTopRight, HitBottomLeft,
                                          HitBottom,  HitBottomRight, HitLeft,     HitRight};
    if (isSelectionEmpty())
        return HitNone;
    const QVector<QPoint> centres = handleCentres();
    for (int i = 0; i < centres.size(); ++i) {
        if (handleAt(centres[i]).contains(point))
            return handleCodes[i];
    }
    if (!selection().contains(point))
        return HitNone;
    if (point.x() == m_left)
        return HitLeft;
    if (point.y() == m_top)
        return HitTop;
    if (point.x() == m_right)
        return HitRight;
    if (point.y() == m_bottom)
        return HitBottom;
    return HitInside;
}

void CVZShotScreen::showCursorFor(int code)
{
    switch (code) {
    case HitTopLeft:
    case HitBottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case HitBottomLeft:
    case HitTopRight:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case HitTop:
    case HitBottom:
        setCursor(Qt::SizeVerCursor);
        break;
    case HitLeft:
    case HitRight:
        setCursor(Qt::SizeHorCursor);
        break;
    case HitInside:
        setCursor(Qt::SizeAllCursor);
        break;
    default:
        setCursor(m_toolCursor);
        break;
    }
}

// ---- mouse and keys ----

void CVZShotScreen::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->pos();
    m_pressed = true;
    if (isSelectionEmpty() && !selection().contains(at)) {
        m_anchor = at;
        m_selectionDone = false;
    }
    m_hitCode = hitTest(at);
    if (m_hitCode == HitNone)
        return;
    if (m_hitCode == HitInside) {
        m_moving = true;
        m_dragReference = at;
        return;
    }
    m_resizing = true;
    m_dragReference = fixedPointOf(m_hitCode);
}

void CVZShotScreen::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->pos();
    m_lastPointer = at;
    if (!m_pressed) {
        m_hitCode = hitTest(at);
        showCursorFor(m_hitCode);
    } else if (!m_selectionDone && !m_moving && !m_resizing) {
        m_current = at;
        drawTo(m_current);
        update();
    } else if (m_resizing) {
        // The code found at the press holds for the whole drag.
        if (m_hitCode != HitNone) {
            resizeTo(at);
            update();
        }
    } else if (m_moving) {
        const bool moved = moveBy(at - m_dragReference);
        m_dragReference = at;
        if (moved)
            update();
    }
}

void CVZShotScreen::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    m_moving = false;
    m_resizing = false;
    m_selectionDone = true;
    if (event->button() != Qt::RightButton)
        return;
    if (isSelectionEmpty())
        reject();
    if (!selection().contains(event->pos())) {
        resetSelection();
        update();
    }
}

void CVZShotScreen::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_selectionDone && !isSelectionEmpty())
        finishScreenShot();
    else
        reject();
}

void CVZShotScreen::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        break;
    case Qt::Key_Return:
        if (m_selectionDone && !isSelectionEmpty())
            finishScreenShot();
        else
            reject();
        break;
    default:
        event->ignore();
        break;
    }
}

// ---- painting ----

QVector<int> CVZShotScreen::infoBaselines() const
{
    const QFontMetrics metrics(font());
    const int first = kInfoPadding + metrics.ascent();
    const int second = first + metrics.lineSpacing();
    return {first, second, second + metrics.lineSpacing() + kInfoHintGap};
}

QRect CVZShotScreen::infoBox() const
{
    const QFontMetrics metrics(font());
    int textWidth = 0;
    for (const QString& line : infoLines())
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    const QSize size(std::max(kInfoBoxWidth, textWidth + 2 * kInfoPadding),
                     std::max(kInfoBoxHeight, infoBaselines().last() + metrics.descent() + kInfoPadding));
    const int above = m_top - kInfoBoxGap - size.height();
    const int x = std::max(rect().left(), std::min(m_left, rect().right() + 1 - size.width()));
    return QRect(QPoint(x, above < rect().top() ? m_top + kInfoBoxGap : above), size);
}

QStringList CVZShotScreen::infoLines() const
{
    const QPoint pixelAt = grabPart(QRect(m_lastPointer, QSize(1, 1))).topLeft();
    const QColor pixel = m_grabImage.valid(pixelAt) ? QColor(m_grabImage.pixel(pixelAt)) : QColor(Qt::black);
    return {QString::fromLatin1(kShotSizeLine)
                .arg(std::abs(m_right - m_left))
                .arg(std::abs(m_bottom - m_top))
                .arg(tr(kShotSizeLabel)),
            QString::fromLatin1(kShotColourLine)
                .arg(pixel.red())
                .arg(pixel.green())
                .arg(pixel.blue())
                .arg(tr(kShotColourLabel)),
            tr(kShotHint)};
}

void CVZShotScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_dimmedGrab);
    if (isSelectionEmpty())
        return;
    painter.save();
    const QRect selected = selection();
    painter.drawPixmap(QRectF(selected), m_grab, QRectF(grabPart(selected)));
    painter.setPen(kSelectionColour);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_left, m_top, m_right - m_left, m_bottom - m_top);
    for (const QPoint& centre : handleCentres())
        painter.fillRect(handleAt(centre), kSelectionColour);

    const QRect box = infoBox();
    painter.fillRect(box, kInfoBoxColour);
    painter.setFont(font());
    painter.setPen(Qt::white);
    const QStringList lines = infoLines();
    const QVector<int> baselines = infoBaselines();
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(box.left() + kInfoPadding, box.top() + baselines[i], lines[i]);
    painter.restore();
}

// ---- hot key ----

QKeySequence CVZShotScreen::hotKeySequence(const QString& text)
{
    QStringList parts = text.split(QLatin1Char('+'));
    for (QString& part : parts) {
        for (const auto& name : kShotKeyNames) {
            if (part.compare(QLatin1String(name.setting), Qt::CaseInsensitive) == 0)
                part = QString::fromLatin1(name.qt);
        }
    }
    return QKeySequence(parts.join(QLatin1Char('+')), QKeySequence::PortableText);
}
