// Shots of the window and widget bases, the skinned buttons in each state,
// the title bars and the skinned window.
#include "ScreenshotRegistry.h"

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
        m_grid->addWidget(new QLabel(caption, this), row, 0);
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
    page->addRow(QStringLiteral("close (rest, hover, pressed)"), threeStates(p, 21, 23, 22));
    page->addRow(QStringLiteral("minimise"), threeStates(p, 18, 20, 19));
    page->addRow(QStringLiteral("maximise"), threeStates(p, 12, 14, 13));
    page->addRow(QStringLiteral("restore"), threeStates(p, 15, 17, 16));

    std::vector<QWidget*> texts;
    for (int state = 0; state < 3; ++state) {
        auto* button = new CVZButton(p, 39, 41, 40);
        button->setButtonText(QStringLiteral("确定"));
        if (state > 0)
            enter(button);
        if (state > 1)
            mouse(button, QEvent::MouseButtonPress);
        texts.push_back(button);
    }
    auto* elided = new CVZButton(p, 39, 41, 40);
    elided->setButtonText(QStringLiteral("一段放不下的很长很长的按钮文字"));
    texts.push_back(elided);
    page->addRow(QStringLiteral("text button (rest, hover, pressed, elided)"), texts);

    auto* enabled = new CVZPushButton(p, 43, 45, 44, 46);
    enabled->setButtonText(QStringLiteral("发送(S)"));
    auto* checked = new CVZPushButton(p, 43, 45, 44, 46);
    checked->setButtonText(QStringLiteral("发送(S)"));
    checked->setCheckable(true);
    checked->setChecked(true);
    auto* disabled = new CVZPushButton(p, 43, 45, 44, 46);
    disabled->setButtonText(QStringLiteral("发送(S)"));
    disabled->setEnabled(false);
    page->addRow(QStringLiteral("push button (enabled, checked, disabled)"), {enabled, checked, disabled});

    auto* tab = new CVZTabButton(p, 51, 53, 52);
    auto* checkedTab = new CVZTabButton(p, 54, 56, 55);
    checkedTab->setChecked(true);
    page->addRow(QStringLiteral("tabs (rest, checked)"), {tab, checkedTab});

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
    page->addRow(QStringLiteral("send (rest, left hover, right hover, disabled)"), sends);

    auto* skinButton = new CVZAnimateButton(p, 36, 38, 37);
    auto* menuRow = new CVZMenuItemButton(CVZSkinObject::instance()->pixmap(197), QStringLiteral("在线"), p);
    menuRow->setFixedSize(120, 24);
    auto* hoveredRow =
        new CVZMenuItemButton(CVZSkinObject::instance()->pixmap(198), QStringLiteral("忙碌"), p);
    hoveredRow->setFixedSize(120, 24);
    enter(hoveredRow);
    page->addRow(QStringLiteral("skin button, menu rows (rest, hover)"), {skinButton, menuRow, hoveredRow});
    page->adjustSize();
    return page;
}

KWZKF_SCREENSHOT(widgets_title_bar)
{
    auto holder = std::make_unique<QWidget>();
    holder->setAutoFillBackground(true);
    QPalette palette = holder->palette();
    palette.setColor(QPalette::Window, QColor(0x2b, 0x7c, 0xb8));
    holder->setPalette(palette);
    auto* column = new QVBoxLayout(holder.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new CVZTitleBar(holder.get());
    bar->initLayout();
    bar->setButtonFlags(CVZTitleBar::kClose | CVZTitleBar::kMinimize);
    bar->setTitleIcon(CVZSkinObject::instance()->pixmap(168));
    bar->setTitleText(QStringLiteral("提示 <访客> & 标题"));
    bar->setFixedHeight(30);
    column->addWidget(bar);
    column->addStretch();
    holder->resize(420, 60);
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

KWZKF_SCREENSHOT(widgets_main_title_bar_all_buttons)
{
    auto holder = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(holder.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new CVZMainWinTitleBar(holder.get());
    bar->setButtonFlags(0x7f & ~CVZTitleBar::kMaximize);
    bar->onTabButtonClick(bar->secondTab());
    widget_shots::showState(bar, ClerkBusy);
    widget_shots::paintFrameBand(holder.get());
    column->addWidget(bar);
    holder->resize(850, 37);
    return holder;
}

KWZKF_SCREENSHOT(widgets_skinned_window)
{
    auto window = std::make_unique<CVZWindow>();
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
    page->addRow(QStringLiteral("nine slices, margins 10"), widgets);
    page->adjustSize();
    return page;
}
