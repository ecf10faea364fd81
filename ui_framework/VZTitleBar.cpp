#include "VZTitleBar.h"

#include "VZSkinObject.h"
#include "VZSystemButton.h"
#include "VZSystemMove.h"
#include "VZUIUtility.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

namespace {
const int kButtonSpacing = 5;
const int kRightMargin = 10;
const int kIconLeftMargin = 5;
const int kTitleLeftMargin = 3;
} // namespace

CVZTitleBar::CVZTitleBar(QWidget* parent)
    : QFrame(parent), m_skin(CVZSkinObject::instance()), m_closeButton(new CVZSystemButton(this, 21, 23, 22)),
      m_minButton(new CVZSystemButton(this, 18, 20, 19)), m_maxButton(new CVZSystemButton(this, 12, 14, 13)),
      m_restoreButton(new CVZSystemButton(this, 15, 17, 16))
{
    m_closeButton->setToolTip(tr("关闭"));
    m_minButton->setToolTip(tr("最小化"));
    m_maxButton->setToolTip(tr("最大化"));
    m_restoreButton->setToolTip(tr("向下还原"));
    connect(m_minButton, &QAbstractButton::clicked, this, &CVZTitleBar::showMixSize);
    connect(m_maxButton, &QAbstractButton::clicked, this, &CVZTitleBar::showMaxSize);
    connect(m_closeButton, &QAbstractButton::clicked, this, &CVZTitleBar::closeWindow);
    connect(m_restoreButton, &QAbstractButton::clicked, this, &CVZTitleBar::restoreWindow);
    setFocusPolicy(Qt::NoFocus);
}

void CVZTitleBar::initLayout()
{
    m_layout = new QHBoxLayout;
    m_layout->addStretch();
    m_layout->addWidget(m_minButton);
    m_layout->addWidget(m_maxButton);
    m_layout->addWidget(m_restoreButton);
    m_layout->addWidget(m_closeButton);
    m_layout->setSpacing(kButtonSpacing);
    m_layout->setContentsMargins(0, 0, kRightMargin, 0);
    setLayout(m_layout);
}

void CVZTitleBar::setButtonFlags(int flags)
{
    m_buttonFlags = flags;
    showButtons(flags);
}

void CVZTitleBar::showButtons(int flags)
{
    m_closeButton->setVisible(flags & kClose);
    m_minButton->setVisible(flags & kMinimize);
    m_maxButton->setVisible(flags & kMaximize);
    m_restoreButton->setVisible(flags & kRestore);
}

int CVZTitleBar::buttonsWidth()
{
    int width = 0;
    if (m_buttonFlags & kClose)
        width += m_closeButton->width();
    if (m_buttonFlags & kMinimize)
        width += m_minButton->width();
    if (m_buttonFlags & kMaximize)
        width += m_maxButton->width();
    if (m_buttonFlags & kRestore)
        width += m_restoreButton->width();
    return width;
}

void CVZTitleBar::setButtonSkinIds(int flag, int normalId, int pressedId, int hoverId)
{
    CVZSystemButton* button = nullptr;
    if (flag & kClose)
        button = m_closeButton;
    else if (flag & kMinimize)
        button = m_minButton;
    else if (flag & kMaximize)
        button = m_maxButton;
    else if (flag & kRestore)
        button = m_restoreButton;
    if (button)
        button->setSkinIds(normalId, pressedId, hoverId);
}

namespace {

// A title banner (a picture wider than high) drawn at the left of its
// transparent width ends where its drawing ends, so that a title text
// stands beside the drawing rather than after the blank.
QPixmap trimmedRight(const QPixmap& picture)
{
    if (picture.isNull() || picture.width() <= picture.height())
        return picture;
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    int right = image.width() - 1;
    for (; right >= 0; --right) {
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            drawn = qAlpha(image.pixel(right, y)) != 0;
        if (drawn)
            break;
    }
    if (right < 0 || right == image.width() - 1)
        return picture;
    QPixmap cut = picture.copy(0, 0, right + 1, image.height());
    cut.setDevicePixelRatio(picture.devicePixelRatio());
    return cut;
}

} // namespace

void CVZTitleBar::setTitleIcon(const QPixmap& icon)
{
    if (!m_iconLabel) {
        m_iconLabel = new QLabel(this);
        m_iconLabel->setContentsMargins(kIconLeftMargin, 0, 0, 0);
        if (m_layout)
            m_layout->insertWidget(0, m_iconLabel);
    }
    m_iconLabel->setPixmap(trimmedRight(icon));
}

void CVZTitleBar::setTitleText(const QString& text)
{
    if (!m_titleLabel) {
        m_titleLabel = new QLabel(this);
        m_titleLabel->setContentsMargins(kTitleLeftMargin, 0, 0, 0);
        m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (m_layout)
            m_layout->insertWidget(m_iconLabel ? m_layout->indexOf(m_iconLabel) + 1 : 0, m_titleLabel);
    }
    // Titles carry names from outside (visitors, sites): the label is rich
    // text, so the name is escaped before it is coloured.
    m_titleLabel->setText(QStringLiteral("<font color=\"#ffffff\">%1</font>").arg(htmlEscaped(text)));
}

bool CVZTitleBar::inButtonZone(int x)
{
    return x + buttonsWidth() >= width();
}

void CVZTitleBar::mousePressEvent(QMouseEvent* event)
{
    if (inButtonZone(event->x()))
        return;
    // A window that fills the screen is not dragged.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && width() == screen->virtualGeometry().width())
        return;
    // A maximised window stays where it is.
    if (m_buttonFlags & kRestore)
        return;
    m_pressInWindow = event->windowPos();
    m_dragging = true;
    m_followed = false;
}

void CVZTitleBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_dragging)
        return;
    // Under a window manager the desktop moves the window from here on, as
    // it moves its own windows. It starts at a move, not at the press, so
    // that a double click still reaches the bar (the desktop takes the
    // pointer until the button is let go).
    if (vzsystemmove::handOver(*this, *event, m_pressInWindow, !m_followed)) {
        m_dragging = false;
        return;
    }
    // Elsewhere, and until then, the window follows the mouse itself: the
    // point it was taken by goes under the pointer. Reckoned from the
    // pointer's place on the screen, as moves read late say where the window
    // stood before the last moves.
    const QPoint to = (event->screenPos() - m_pressInWindow).toPoint() - window()->geometry().topLeft();
    m_followed = true;
    emit moveWindow(to.x(), to.y());
}

void CVZTitleBar::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}

void CVZTitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (inButtonZone(event->x()))
        return;
    if (m_buttonFlags & kMaximize)
        emit showMaxSize();
    else if (m_buttonFlags & kRestore)
        emit restoreWindow();
}
