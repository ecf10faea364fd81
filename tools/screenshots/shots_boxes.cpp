// Shots of the send bar and the small widgets, the message boxes, the
// emoticon picker, the tips and the overlays.
#include "ScreenshotRegistry.h"

#include "UntranslatedTexts.h"
#include "VZBubbleTipWidget.h"
#include "VZButtonBox.h"
#include "VZComboBox.h"
#include "VZCustomErrorMessageBox.h"
#include "VZEmotionSet.h"
#include "VZEmotionWidget.h"
#include "VZLightBoxWidget.h"
#include "VZSearchLineEdit.h"
#include "VZServiceRequests.h"
#include "VZSkinnedMessageBox.h"
#include "VZSynchronousMessageBox.h"
#include "VZSystemTrayIconManagement.h"
#include "VZTabPageWidget.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// A plain panel with a few lines of text, for the overlays to cover.
std::unique_ptr<QWidget> panel()
{
    auto widget = std::make_unique<QWidget>();
    widget->resize(300, 220);
    widget->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(widget.get());
    for (const char* line : {"欢迎光临", "请问有什么可以帮您？", "发货时间", "退换货说明"}) {
        column->addWidget(new QLabel(QString::fromUtf8(line), widget.get()));
    }
    return widget;
}

// The program's own emoticon set, as the build drew it.
void loadShippedEmotions()
{
    if (!CVZEmotionSet::isLoaded()) {
        CVZEmotionSet::setLoaded(true);
        CVZEmotionSet::loadFrom(QStringLiteral(KWZKF_ARTWORK_DIR "/program/Emotions/"));
    }
}

} // namespace

// The boxes' texts are the client's, in its translation contexts: the
// catalogue decides how they read, as in the client.

KWZKF_SCREENSHOT(box_message_ok_cancel)
{
    // The tray's exit while two transferred visitors still talk.
    return CVZSystemTrayIconManagement::createExitQuestion(2);
}

KWZKF_SCREENSHOT(box_message_ok)
{
    // The sentence panel's add without a group to add to.
    return std::make_unique<CVZMessageBox>(
        QCoreApplication::translate("CVZFrequentSentenceWidget", "提示"),
        QCoreApplication::translate("CVZFrequentSentenceWidget",
                                    "您还没有添加常用语分组，无法添加常用语。请先添加常用语分组！"),
        CVZMessageBox::kOk);
}

KWZKF_SCREENSHOT(box_synchronous)
{
    return std::make_unique<CVZSynchronousMessageBox>();
}

KWZKF_SCREENSHOT(box_custom_error)
{
    auto box = std::make_unique<CVZCustomErrorMessageBox>();
    box->setText(QStringLiteral("登录失败：账号或密码错误。<br/><br/>忘记密码？请<a "
                                "href=\"https://help.example/password\">找回密码</a>，或联系管理员。"));
    return box;
}

KWZKF_SCREENSHOT(emotion_picker)
{
    loadShippedEmotions();
    return std::make_unique<CVZEmotionWidget>();
}

KWZKF_SCREENSHOT(send_bar)
{
    auto bar = std::make_unique<CVZButtonBox>();
    SVZAdvertInfo advert;
    advert.setAdContent("新客户首单立减二十元");
    advert.setAdLinkUrl("https://shop.example/offer");
    advert.setAdTitle("活动详情");
    bar->setAdvert(advert);
    bar->resize(520, bar->sizeHint().height());
    bar->setStyleSheet(QStringLiteral("CVZButtonBox{background:#2f7bb0;}"));
    bar->setAttribute(Qt::WA_StyledBackground);
    return bar;
}

KWZKF_SCREENSHOT(send_bar_disabled)
{
    auto bar = std::make_unique<CVZButtonBox>();
    bar->setButtonsDisabled(true);
    bar->resize(520, bar->sizeHint().height());
    return bar;
}

KWZKF_SCREENSHOT(search_field)
{
    auto holder = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(holder.get());
    column->addWidget(new CVZSearchLineEdit(holder.get()));
    auto* filled = new CVZSearchLineEdit(holder.get());
    filled->setText(QStringLiteral("客服甲"));
    column->addWidget(filled);
    holder->resize(220, holder->sizeHint().height());
    return holder;
}

KWZKF_SCREENSHOT(tab_pages)
{
    // The side tabs' first three, as the chat's side shows them.
    auto tabs = std::make_unique<CVZTabPageWidget>();
    for (const char* title : {"常用语", "常用文件", "访客轨迹"}) {
        tabs->addTab(new QWidget, QCoreApplication::translate("CVZFrequentContent", title));
    }
    tabs->installEventFilter(new CVZTabPageResizeFilter(tabs.get()));
    tabs->resize(301, 160);
    return tabs;
}

KWZKF_SCREENSHOT(combo_login_rows)
{
    auto list = std::make_unique<QListView>();
    auto* model = new QStandardItemModel(list.get());
    for (const char* account : {"kefu01", "客服甲", "service@shop.example"}) {
        model->appendRow(new QStandardItem(QString::fromUtf8(account)));
    }
    list->setModel(model);
    auto* owner = new CVZComboBox(list.get());
    owner->hide();
    list->setItemDelegate(new CVZComboboxLoginItemDelegate(owner));
    list->setCurrentIndex(model->index(1, 0));
    list->resize(200, 3 * 24 + 4);
    return list;
}

KWZKF_SCREENSHOT(bubble_tip)
{
    // A tip closes on the next thing that happens: its picture is taken at once.
    // It deletes itself when it closes, so it lives on the heap.
    // The login window's tip at an empty account box.
    QPointer<CVZBubbleTipWidget> tip = new CVZBubbleTipWidget();
    tip->setText(QCoreApplication::translate("CVZOnlineClerkLoginWindow", "请输入账号再登录"));
    tip->resize(tip->sizeHint());
    auto label = std::make_unique<QLabel>();
    label->setPixmap(tip->grab());
    keepShownTexts(label.get(), tip);
    if (tip) {
        tip->closeTip();
    }
    label->setStyleSheet(QStringLiteral("background:#e8eef3"));
    label->adjustSize();
    return label;
}

KWZKF_SCREENSHOT(overlay_loading)
{
    auto covered = panel();
    auto* overlay = new CVZSynchronousLoadingWidget(covered.get());
    overlay->start();
    return covered;
}

KWZKF_SCREENSHOT(overlay_light_box)
{
    auto covered = panel();
    auto* box = new CVZLightBoxWidget(covered.get(), false);
    box->refreshBackground();
    return covered;
}
