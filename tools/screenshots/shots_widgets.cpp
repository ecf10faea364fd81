// Shots of the window and widget bases, the skinned buttons in each state,
// the title bars and the skinned window. The captions are the shots' own;
// the buttons' texts are the client's, in its translation contexts.
#include "ScreenshotRegistry.h"

#include "UntranslatedTexts.h"
#include "VZAnimateButton.h"
#include "VZButton.h"
#include "VZClerkStates.h"
#include "VZCombinButton.h"
#include "VZMainWinTitleBar.h"
#include "VZMenuItemButton.h"
#include "VZPushButton.h"
#include "VZSkinObject.h"
#include "VZSystemButton.h"
#include "VZTabButton.h"
#include "VZTitleBar.h"
#include "VZWidget.h"
#include "VZWindow.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

void enter(QWidget* widget, QPoint at = QPoint(2, 2))
{
    QEnterEvent event(at, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

void mouse(QWidget* widget, QEvent::Type type, QPoint at = QPoint(2, 2))
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                      ? Qt::NoButton
                                      : Qt::MouseButtons(Qt::LeftButton);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A light page with one captioned row per entry.
class CShotPage : public QWidget
{
public:
    CShotPage()
    {
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QColor(0xf4, 0xf4, 0xf4));
        setPalette(palette);
        m_grid = new QGridLayout(this);
        m_grid->setHorizontalSpacing(16);
        m_grid->setVerticalSpacing(8);
    }
    // Widgets are added before the page is shown; states are set after
    // adjustSize, so that the enter and press events find their places.
    void addRow(const QString& caption, const std::vector<QWidget*>& widgets)
    {
        const int row = m_grid->rowCount();
        auto* label = new QLabel(caption, this);
        label->setObjectName(QString::fromLatin1(kShotCaption));
        m_grid->addWidget(label, row, 0);
        int column = 1;
        for (QWidget* widget : widgets)
            m_grid->addWidget(widget, row, column++, Qt::AlignLeft | Qt::AlignVCenter);
    }

private:
    QGridLayout* m_grid;
};

// The three pictures of a system button: at rest, hovered, pressed.
std::vector<QWidget*> threeStates(QWidget* parent, int normal, int pressed, int hover)
{
    auto* rest = new CVZSystemButton(parent, normal, pressed, hover);
    auto* hovered = new CVZSystemButton(parent, normal, pressed, hover);
    auto* down = new CVZSystemButton(parent, normal, pressed, hover);
    enter(hovered);
    enter(down);
    mouse(down, QEvent::MouseButtonPress);
    return {rest, hovered, down};
}

} // namespace

KWZKF_SCREENSHOT(widgets_buttons)
{
    auto page = std::make_unique<CShotPage>();
    QWidget* p = page.get();
    page->addRow(QStringLiteral("关闭 (常态, 悬停, 按下)"), threeStates(p, 21, 23, 22));
    page->addRow(QStringLiteral("最小化"), threeStates(p, 18, 20, 19));
    page->addRow(QStringLiteral("最大化"), threeStates(p, 12, 14, 13));
    page->addRow(QStringLiteral("还原"), threeStates(p, 15, 17, 16));

    std::vector<QWidget*> texts;
    for (int state = 0; state < 3; ++state) {
        auto* button = new CVZButton(p, 39, 41, 40);
        button->setButtonText(QCoreApplication::translate("CVZMessageBox", "确定"));
        if (state > 0)
            enter(button);
        if (state > 1)
            mouse(button, QEvent::MouseButtonPress);
        texts.push_back(button);
    }
    auto* elided = new CVZButton(p, 39, 41, 40);
    elided->setButtonText(QStringLiteral("一段放不下的很长很长的按钮文字"));
    texts.push_back(elided);
    page->addRow(QStringLiteral("文字按钮 (常态, 悬停, 按下, 文字过长)"), texts);

    // The send button with its send-key button on its right, as in the chat.
    const auto sendPair = [p](bool checked, bool enabled) {
        auto* pair = new QWidget(p);
        auto* row = new QHBoxLayout(pair);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* send = new CVZPushButton(pair, 43, 45, 44, 46);
        send->setButtonText(QCoreApplication::translate("CVZButtonBox", "发送(S)"));
        send->setCheckable(checked);
        send->setChecked(checked);
        auto* key = new CVZPushButton(pair, 47, 49, 48, 50);
        row->addWidget(send);
        row->addWidget(key);
        pair->setEnabled(enabled);
        return pair;
    };
    page->addRow(QStringLiteral("发送按钮 (可用, 按下, 不可用)"),
                 {sendPair(false, true), sendPair(true, true), sendPair(false, false)});

    auto* tab = new CVZTabButton(p, 51, 53, 52);
    auto* checkedTab = new CVZTabButton(p, 54, 56, 55);
    checkedTab->setChecked(true);
    page->addRow(QStringLiteral("页签 (常态, 选中)"), {tab, checkedTab});

    std::vector<QWidget*> sends;
    for (int state = 0; state < 4; ++state) {
        auto* send = new CVZCombinButton(57, 59, 58, 60, 61, 62, 64, 63, 65, 66, p);
        if (state == 1 || state == 2)
            enter(send);
        if (state == 1)
            mouse(send, QEvent::MouseMove, QPoint(10, 10));
        if (state == 2)
            mouse(send, QEvent::MouseMove, QPoint(40, 10));
        if (state == 3)
            send->setEnabled(false);
        sends.push_back(send);
    }
    page->addRow(QStringLiteral("带下拉的工具按钮 (常态, 左侧悬停, 右侧悬停, 不可用)"), sends);

    auto* skinButton = new CVZAnimateButton(p, 36, 38, 37);
    auto* menuRow = new CVZMenuItemButton(CVZSkinObject::instance()->pixmap(197),
                                          QCoreApplication::translate("CVZMainMenu", "在线"), p);
    menuRow->setFixedSize(120, 24);
    auto* hoveredRow = new CVZMenuItemButton(CVZSkinObject::instance()->pixmap(198),
                                             QCoreApplication::translate("CVZMainMenu", "忙碌"), p);
    hoveredRow->setFixedSize(120, 24);
    enter(hoveredRow);
    page->addRow(QStringLiteral("皮肤按钮, 菜单行 (常态, 悬停)"), {skinButton, menuRow, hoveredRow});
    page->adjustSize();
    return page;
}

KWZKF_SCREENSHOT(widgets_title_bar)
{
    // A dialog's title bar on the dialogs' frame, 37 pixels high.
    auto holder = std::make_unique<QWidget>();
    holder->setObjectName(QStringLiteral("titleBarShot"));
    holder->setAttribute(Qt::WA_StyledBackground);
    holder->setStyleSheet(QStringLiteral("#titleBarShot{border-width: 37px 3px 0px 3px;border-image: "
                                         "url(:/Skins/setting_bg.png) 37 3 45 3 stretch stretch;}"));
    auto* column = new QVBoxLayout(holder.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new CVZTitleBar(holder.get());
    bar->setFixedHeight(37);
    bar->setButtonFlags(bar->buttonFlags() & ~(CVZTitleBar::kMinimize | CVZTitleBar::kMaximize));
    bar->initLayout();
    bar->setTitleIcon(CVZSkinObject::instance()->pixmap(168));
    bar->setTitleText(QStringLiteral("提示 <访客> & 标题"));
    column->addWidget(bar);
    holder->resize(420, 37);
    return holder;
}

namespace widget_shots {
// The clerk's state on the status button, as the main window shows it.
void showState(CVZMainWinTitleBar* bar, int state)
{
    bar->showClerkState(CVZSkinObject::instance()->pixmap(clerkStatePicture(state)),
                        QCoreApplication::translate("CVZClerkState", clerkStateWord(state)));
}

// The main window's frame behind the bar: its title band (the frame's top
// edge), as the bar lies on it in the client.
void paintFrameBand(QWidget* holder)
{
    holder->setAutoFillBackground(true);
    QPalette palette = holder->palette();
    const QPixmap band = CVZSkinObject::instance()->titlePixmap(0);
    palette.setBrush(QPalette::Window, QBrush(band.scaled(850, band.height() / band.devicePixelRatio())));
    holder->setPalette(palette);
}
} // namespace widget_shots

KWZKF_SCREENSHOT(widgets_main_title_bar)
{
    auto holder = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(holder.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new CVZMainWinTitleBar(holder.get());
    bar->setButtonFlags(bar->buttonFlags());
    widget_shots::showState(bar, ClerkOnline);
    widget_shots::paintFrameBand(holder.get());
    column->addWidget(bar);
    holder->resize(850, 37);
    return holder;
}

KWZKF_SCREENSHOT(widgets_main_title_bar_maximised)
{
    // The main window maximised: the restore button in place of maximise,
    // the management page's tab checked and the clerk busy.
    auto holder = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(holder.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new CVZMainWinTitleBar(holder.get());
    bar->setButtonFlags((bar->buttonFlags() | CVZTitleBar::kRestore) & ~CVZTitleBar::kMaximize);
    bar->onTabButtonClick(bar->secondTab());
    widget_shots::showState(bar, ClerkBusy);
    widget_shots::paintFrameBand(holder.get());
    column->addWidget(bar);
    holder->resize(850, 37);
    return holder;
}

KWZKF_SCREENSHOT(widgets_skinned_window)
{
    // The frame the main window is drawn in, with the clerk's state on its
    // status button and the work area's tab checked, as after signing in.
    auto window = std::make_unique<CVZWindow>();
    widget_shots::showState(window->titleBar(), ClerkOnline);
    if (window->titleBar()->firstTab() != nullptr)
        window->titleBar()->firstTab()->setChecked(true);
    window->resize(850, 600);
    return window;
}

KWZKF_SCREENSHOT(widgets_nine_slice)
{
    // A rounded frame with a heavy border, stretched to three sizes.
    QPixmap source(60, 40);
    source.fill(Qt::transparent);
    {
        QPainter painter(&source);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x2b, 0x7c, 0xb8), 3));
        painter.setBrush(QColor(0xff, 0xfb, 0xe6));
        painter.drawRoundedRect(QRectF(1.5, 1.5, 57, 37), 8, 8);
    }
    auto page = std::make_unique<CShotPage>();
    std::vector<QWidget*> widgets;
    for (const QSize& size : {QSize(60, 40), QSize(200, 60), QSize(320, 140)}) {
        auto* widget = new CVZWidget(page.get());
        widget->setBorderMargins(10, 10, 10, 10);
        widget->setBorderPixmap(source);
        widget->setFixedSize(size);
        widgets.push_back(widget);
    }
    page->addRow(QStringLiteral("拉伸的边框 (三种大小)"), widgets);
    page->adjustSize();
    return page;
}
