// The chat panel's part in classifying a conversation: the handling dialog,
// opened when the core asks, naming the visitor and starting from the choice
// the clerk last submitted for that visitor, and the handling it reports to
// the core.
#include "VZChattingContent.h"

#include "VZConversationsHandleWidget.h"

#include <QPointer>

#include <iterator>

namespace vzchathandle {

// The handling states the core keeps with a chat record.
enum EVZDealState
{
    DealHandled = 1,
    DealNotHandled = 2,
};

} // namespace vzchathandle

void CVZChattingContent::showConversationHandle(int32_t)
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core == nullptr)
        return;
    // The conversation that ends need not be the one shown (closed from the
    // list, or passed on); the shown one is meant only when the core names
    // none. Taken now: the core may show another while the dialog is open.
    SVZContactKey key = core->conversationBeingHandled();
    TVZVisitorRefer visitor;
    if (key.kind == CVZContact::KindNone) {
        key = m_currentContact->key();
        visitor = TVZVisitorRefer(m_currentContact);
    } else {
        visitor = core->findVisitor(key);
    }
    const std::map<int, std::string> chatTypes = core->chatTypeNames(visitor->websiteId());
    const SHandleChoice last = m_handleChoices.value(key);

    CVZConversationsHandleWidget dialog(core);
    dialog.setVisitorName(QString::fromStdString(visitor->name()));
    dialog.setConversationInfo(last.chatTypeIndex, chatTypes, last.stateIndex, last.remark);
    // The window, its core handler and this panel may go while the dialog
    // runs (the account signed in elsewhere): nothing of them is used after.
    const QPointer<CVZChattingContent> self(this);
    connect(this, &QObject::destroyed, &dialog, &CVZConversationsHandleWidget::onOpenerGone);
    if (dialog.exec() != QDialog::Accepted || self.isNull())
        return;

    SHandleChoice chosen;
    chosen.chatTypeIndex = dialog.classificationIndex();
    chosen.stateIndex = dialog.handleStateIndex();
    chosen.remark = dialog.handleRemark();
    m_handleChoices.insert(key, chosen);
    const int state = chosen.stateIndex == CVZConversationsHandleWidget::StateIndexNotHandled
                          ? vzchathandle::DealNotHandled
                          : chosen.stateIndex;
    const std::string remark = chosen.remark.toUtf8().toStdString();
    core = handler();
    if (core == nullptr)
        return;
    if (chosen.chatTypeIndex == -1) {
        core->saveChatDeal(key, -1, state, remark);
        return;
    }
    // An index beyond the site's chat types names none: nothing is saved.
    if (chosen.chatTypeIndex < 0 || chosen.chatTypeIndex >= static_cast<int>(chatTypes.size()))
        return;
    core->saveChatDeal(key, std::next(chatTypes.begin(), chosen.chatTypeIndex)->first, state, remark);
}
