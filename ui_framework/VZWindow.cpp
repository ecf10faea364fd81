#include "VZWindow.h"

#include "VZDialogResizeHandler.h"
#include "VZMainWinTitleBar.h"
#include "VZPanelWidget.h"
#include "VZSkinObject.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Slots of the frame arrays, named after the skin id each holds.
enum
{
    kId0,
    kId1,
    kId2,
    kId3,
    kId4,
    kId6,
    kId5,
    kId7,
    kId8
};
const int kInitialWidth = 850;
const int kInitialHeight = 600;
} // namespace

CVZWindow::CVZWindow(QWidget* parent)
    : CVZWindowBase(parent), m_titleBar(nullptr), m_panel(nullptr), m_resizeHandler(nullptr)
{
    m_titleBar = new CVZMainWinTitleBar;
    m_panel = new CVZPanelWidget;

    m_frame[kId0] = m_skin->titlePixmap(0);
    m_frame[kId1] = m_skin->titlePixmap(1);
    m_frame[kId2] = m_skin->titlePixmap(2);
    m_frame[kId3] = m_skin->edgePixmap(3);
    m_frame[kId4] = m_skin->edgePixmap(4);
    m_frame[kId6] = m_skin->edgePixmap(6);
    m_frame[kId5] = m_skin->edgePixmap(5);
    m_frame[kId7] = m_skin->edgePixmap(7);
    m_frame[kId8] = m_skin->pixmap(8);
    // The handler's band follows the frame, so the frame comes first.
    m_resizeHandler = new CVZDialogResizeHandler(this, this, this);
    m_titleBar->setButtonFlags(m_titleBar->buttonFlags());

    auto* outer = new QVBoxLayout;
    outer->setSpacing(0);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->addWidget(m_titleBar);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(3, 0, 3, 3);
    inner->addWidget(m_panel);
    outer->addLayout(inner);
    setLayout(outer);
    resize(kInitialWidth, kInitialHeight);
    updateMaskForSize();

    connect(m_titleBar, &CVZTitleBar::showMaxSize, this, &CVZWindow::showMaxSize);
    connect(m_titleBar, &CVZTitleBar::showMixSize, this, &CVZWindow::showMinSize);
    connect(m_titleBar, &CVZTitleBar::restoreWindow, this, &CVZWindow::showRestore);
    connect(m_titleBar, &CVZMainWinTitleBar::showSimple, this, &CVZWindow::showSimple);
    connect(m_titleBar, &CVZTitleBar::closeWindow, this, &CVZWindow::closeWindow);
    connect(m_titleBar, &CVZMainWinTitleBar::showSkinPreview, this, &CVZWindow::showSkinPreview);
    connect(m_titleBar, &CVZTitleBar::moveWindow, this, &CVZWindow::moveWindow);
}

int CVZWindow::frameBorderWidth() const
{
    return CVZSkinObject::logicalSize(m_frame[kId1]).width();
}

void CVZWindow::paintEvent(QPaintEvent* event)
{
    drawWindowFrame(event->region());
}

void CVZWindow::resizeEvent(QResizeEvent* event)
{
    CVZWindowBase::resizeEvent(event);
    updateMaskForSize();
}

void CVZWindow::updateMaskForSize()
{
    if (size() == m_maskSize)
        return;
    m_maskSize = size();
    setWindowMask();
}

void CVZWindow::invalidateWindowPicture()
{
    m_windowPicture = QPixmap();
    update();
}

const QPixmap& CVZWindow::windowPicture()
{
    // Composed at the screen's pixels, so a high-DPI frame stays sharp.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    if (!m_windowPicture.isNull() && m_windowPicture.size() == pixels &&
        qFuzzyCompare(m_windowPicture.devicePixelRatioF(), ratio))
        return m_windowPicture;
    QPixmap composed(pixels);
    if (composed.isNull()) {
        m_windowPicture = QPixmap();
        return m_windowPicture;
    }
    composed.setDevicePixelRatio(ratio);
    composed.fill(Qt::white);
    {
        QPainter painter(&composed);
        composeWindowPicture(painter, size());
    }
    m_windowPicture = composed;
    return m_windowPicture;
}

void CVZWindow::composeWindowPicture(QPainter& painter, const QSize& size)
{
    const int w = size.width();
    const int h = size.height();
    auto fw = [this](int slot) { return CVZSkinObject::logicalSize(m_frame[slot]).width(); };
    auto fh = [this](int slot) { return CVZSkinObject::logicalSize(m_frame[slot]).height(); };

    m_frameRects[kId1] = QRect(0, 0, fw(kId1), fh(kId1));
    m_frameRects[kId0] = QRect(fw(kId1), 0, w - fw(kId1) - fw(kId2), fh(kId0));
    m_frameRects[kId2] = QRect(w - fw(kId2), 0, fw(kId2), fh(kId2));
    m_frameRects[kId3] = QRect(0, fh(kId1), fw(kId3), h - fh(kId1) - fh(kId4));
    m_frameRects[kId4] = QRect(0, h - fh(kId4), fw(kId4), fh(kId4));
    m_frameRects[kId5] = QRect(w - fw(kId5), fh(kId2), fw(kId5), h - fh(kId2) - fh(kId7));
    m_frameRects[kId7] = QRect(w - fw(kId7), h - fh(kId7), fw(kId7), fh(kId7));
    m_frameRects[kId6] = QRect(fw(kId4), h - fh(kId6), w - fw(kId4) - fw(kId7), fh(kId6));
    // The centre takes the top edge's width and the left edge's height.
    m_frameRects[kId8] = QRect(fw(kId3), fh(kId1), w - fw(kId1) - fw(kId2), h - fh(kId1) - fh(kId4));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int slot : {kId8, kId0, kId1, kId2, kId3, kId4, kId5, kId7, kId6}) {
        if (!m_frame[slot].isNull() && m_frameRects[slot].isValid())
            painter.drawPixmap(m_frameRects[slot], m_frame[slot]);
    }
    painter.restore();
}

void CVZWindow::drawWindowFrame(const QRegion& region)
{
    const QPixmap& picture = windowPicture();
    if (picture.isNull())
        return;
    const qreal ratio = picture.devicePixelRatioF();
    QPainter painter(this);
    for (const QRect& r : region.intersected(rect())) {
        painter.drawPixmap(QRectF(r), picture,
                           QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
    }
}

void CVZWindow::showMaxSize()
{
    if (m_maximized) {
        showRestore();
        return;
    }
    m_titleBar->setButtonFlags((m_titleBar->buttonFlags() | CVZTitleBar::kRestore) ^ CVZTitleBar::kMaximize);
    m_maximized = true;
    m_savedPos = pos();
    m_savedSize = size();
    // The screen the window stands on: on a second monitor it fills that one.
    const QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr)
        setGeometry(screen->availableGeometry());
}

void CVZWindow::showMinSize()
{
    m_savedPos = pos();
    m_savedSize = size();
    showMinimized();
}

void CVZWindow::showRestore()
{
    if (!m_maximized)
        return;
    m_titleBar->setButtonFlags((m_titleBar->buttonFlags() | CVZTitleBar::kMaximize) ^ CVZTitleBar::kRestore);
    move(m_savedPos);
    resize(m_savedSize);
    m_maximized = false;
}

void CVZWindow::showProfession()
{
}

void CVZWindow::showSimple()
{
}

void CVZWindow::showSkinPreview()
{
}

void CVZWindow::setWindowSkin(int)
{
}

void CVZWindow::closeWindow()
{
}

void CVZWindow::moveWindow(int dx, int dy)
{
    if (!m_maximized)
        move(pos() + QPoint(dx, dy));
}
