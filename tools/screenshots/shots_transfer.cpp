// Shots of the transfer dialog: a company with clerks in every state and a
// reason typed, the same with the clerk search's pop-up open, and the line
// that says the list could not be fetched.
#include "ScreenshotRegistry.h"

#include "VZCompanyClerkManagement.h"
#include "VZSearchClerkEdit.h"
#include "VZTransferClerkListDataModule.h"
#include "VZTransferWidget.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QTextEdit>

#include <string>

namespace {

struct SShotClerk
{
    int userId;
    const char* name;
    const char* nick;
    int status;
};

// A realistic company: online, busy, away and offline colleagues, the
// signed-in clerk among them.
void fillCompany()
{
    const SShotClerk clerks[] = {
        {5001, "演示客服", "小演", 1}, {5002, "李华", "华华", 1},      {5003, "赵磊", "磊子", 2},
        {5004, "孙丽", "丽丽", 0},     {5005, "周敏", "", 3},          {5006, "王小明", "Ming", 1},
        {5007, "陈静", "静静", 2},     {5008, "刘洋", "售后-洋洋", 0}, {5009, "Anna Lee", "anna", 3},
        {5010, "黄晓燕", "燕子", 0},   {5011, "郑凯", "凯凯", 1},
    };
    CVZTransferClerkListDataModule* model = CVZCompanyClerkManagement::instance()->clerkListModel();
    for (const SShotClerk& c : clerks) {
        TVZClerkRefer clerk;
        clerk->setKey(CVZContact::KindClerk, c.userId);
        clerk->setClerkId(c.userId + 4000);
        clerk->setName(c.name);
        clerk->setNickName(c.nick);
        clerk->setStatus(c.status);
        model->onAddClerk(clerk);
    }
}

// The dialog with a clerk chosen and a reason typed; the list's request (no
// session here) has failed and its line is hidden unless asked for.
std::unique_ptr<CVZTransferWidget> filledDialog(bool showFailure)
{
    fillCompany();
    auto dialog = std::make_unique<CVZTransferWidget>(301);
    QApplication::processEvents();
    dialog->listFailedLabel()->setVisible(showFailure);
    QAbstractItemModel* rows = dialog->clerkListView()->model();
    dialog->clerkListView()->setCurrentIndex(rows->index(2, 0));
    dialog->reasonEdit()->setPlainText(
        QString::fromUtf8("访客咨询退换货和发票事宜，属于售后范围，请售后同事继续跟进。"));
    return dialog;
}

} // namespace

KWZKF_SCREENSHOT(transfer_dialog)
{
    return filledDialog(false);
}

KWZKF_SCREENSHOT(transfer_dialog_list_failed)
{
    return filledDialog(true);
}

KWZKF_SCREENSHOT(transfer_dialog_search_popup)
{
    // The pop-up is a window of its own: both are pictured and put together
    // where the screen shows them.
    std::unique_ptr<CVZTransferWidget> dialog = filledDialog(false);
    dialog->show();
    QApplication::processEvents();
    CVZSearchClerkEdit* search = dialog->searchEdit();
    search->setText(QString::fromUtf8("小"));
    QApplication::processEvents();
    QListView* popup = search->popup();
    popup->setCurrentIndex(popup->model()->index(1, 0));
    QPixmap picture = dialog->grab();
    const QPoint at = popup->pos() - dialog->mapToGlobal(QPoint(0, 0));
    {
        QPainter painter(&picture);
        painter.drawPixmap(at, popup->grab());
    }
    popup->hide();
    dialog->hide();
    auto label = std::make_unique<QLabel>();
    label->setPixmap(picture);
    label->setFixedSize(picture.size() / picture.devicePixelRatio());
    return label;
}
