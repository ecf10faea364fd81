// Shots of the conversation-handling dialog: as the core opens it after a
// conversation (the site's chat types, the choice kept from last time and a
// remark), and the same with the chat-type list open.
#include "ScreenshotRegistry.h"

#include "VZComboBox.h"
#include "VZConversationsHandleWidget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>

#include <map>
#include <string>

namespace {

std::unique_ptr<CVZConversationsHandleWidget> handleShotDialog()
{
    // No core here: the reminder is shown on, as whenever the core opens the dialog.
    auto dialog = std::make_unique<CVZConversationsHandleWidget>(nullptr);
    dialog->remindCheckBox()->setChecked(false);
    const std::map<int, std::string> types = {
        {3, "售前咨询"}, {4, "售后服务"}, {7, "投诉建议"}, {9, "商务合作"}, {12, "其他"}};
    dialog->setConversationInfo(1, types, CVZConversationsHandleWidget::StateIndexHandled,
                                QString::fromUtf8("访客反映收到的商品有破损，已登记换货，"
                                                  "三个工作日内寄出。\n已告知物流单号会短信通知。"));
    return dialog;
}

} // namespace

KWZKF_SCREENSHOT(handle_dialog)
{
    return handleShotDialog();
}

KWZKF_SCREENSHOT(handle_dialog_chat_types_open)
{
    // The list is a window of its own: both are pictured and put together
    // where the screen shows them.
    std::unique_ptr<CVZConversationsHandleWidget> dialog = handleShotDialog();
    dialog->show();
    QApplication::processEvents();
    CVZComboBox* combo = dialog->chatTypeCombo();
    combo->showPopup();
    QApplication::processEvents();
    QWidget* popup = combo->view()->window();
    QPixmap picture = dialog->grab();
    const QPoint at = popup->mapToGlobal(QPoint(0, 0)) - dialog->mapToGlobal(QPoint(0, 0));
    {
        QPainter painter(&picture);
        painter.drawPixmap(at, popup->grab());
    }
    combo->hidePopup();
    dialog->hide();
    auto label = std::make_unique<QLabel>();
    label->setPixmap(picture);
    label->setFixedSize(picture.size() / picture.devicePixelRatio());
    return label;
}
