#include "VZMainMenu.h"

#include "VZMenuItemButton.h"
#include "VZSkinObject.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace {

struct RowSpec
{
    const char* text;
    int iconId;
};

const RowSpec kRows[CVZMainMenu::RowCount] = {
    {"在线", 197}, {"忙碌", 198}, {"离开", 199}, {"关于Tavril", 200}, {"系统设置", 201}, {"退出", 202},
};

const char* const kBackground = ":/Skins/menu_bg.png";
constexpr int kBackgroundLeft = 30;
constexpr int kBackgroundTop = 1;
constexpr int kBackgroundRight = 7;
constexpr int kBackgroundBottom = 1;
constexpr int kLayoutMargin = 2;
constexpr int kLayoutSpacing = 5;

} // namespace

CVZMainMenu::CVZMainMenu(QWidget* parent) : CVZWidget(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setBorderMargins(kBackgroundLeft, kBackgroundTop, kBackgroundRight, kBackgroundBottom);

    CVZSkinObject* skin = CVZSkinObject::instance();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kLayoutMargin, kLayoutMargin, kLayoutMargin, kLayoutMargin);
    layout->setSpacing(kLayoutSpacing);
    for (int row = 0; row < RowCount; ++row) {
        auto* item = new CVZMenuItemButton(skin->pixmap(kRows[row].iconId), tr(kRows[row].text), this);
        item->setFixedSize(kRowWidth, kRowHeight);
        layout->addWidget(item);
        m_items.emplace(row, item);
        connect(item, &CVZMenuItemButton::signalItemClick, this, [this, row] {
            hide();
            emitRowSignal(row);
        });
    }
    setMode(ModeSignedOut);
    setBorderPixmap(CVZSkinObject::loadPicture(QString::fromLatin1(kBackground)));
}

void CVZMainMenu::setMode(int mode)
{
    m_mode = mode;
    for (const auto& entry : m_items)
        entry.second->setVisible(entry.first == RowExit || mode == ModeSignedIn);
    setFixedSize(kRowWidth + 2 * kLayoutMargin, visibleHeight());
}

int CVZMainMenu::visibleHeight() const
{
    int height = 0;
    for (const auto& entry : m_items) {
        if (!entry.second->isHidden())
            height += kVisibleRowHeight;
    }
    return height;
}

QPoint CVZMainMenu::popupPosition(const QPoint& point, int height, const QRect& screen)
{
    int x = point.x();
    if (x + kPopupShift > screen.right())
        x -= kPopupShift;
    int y = point.y() - height;
    // A panel at the top of the screen: the menu opens below the point
    // rather than off the screen.
    if (y < screen.top())
        y = point.y();
    return QPoint(x, y);
}

void CVZMainMenu::popupMenu(const QPoint& point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const QRect geometry = screen != nullptr ? screen->geometry() : QRect();
    move(popupPosition(point, visibleHeight(), geometry));
    show();
    activateWindow();
}

CVZMenuItemButton* CVZMainMenu::item(int row) const
{
    const auto found = m_items.find(row);
    return found != m_items.end() ? found->second : nullptr;
}

void CVZMainMenu::emitRowSignal(int row)
{
    switch (row) {
    case RowOnline:
        emit signalOnlineItemClick();
        break;
    case RowBusy:
        emit signalBusyItemClick();
        break;
    case RowAway:
        emit signalLeaveItemClick();
        break;
    case RowAbout:
        emit signalAboutItemClick();
        break;
    case RowSettings:
        emit signalSettingItemClick();
        break;
    case RowExit:
        emit signalExitItemClick();
        break;
    default:
        break;
    }
}
