// The chat panel's part in classifying a conversation: the handling dialog,
// opened when the core asks, with the choice the clerk made last time, and
// the handling it reports to the core.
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

    CVZConversationsHandleWidget dialog(core);
    dialog.setConversationInfo(m_chatTypeIndex, chatTypes, m_handleStateIndex, m_handleRemark);
    // The window, its core handler and this panel may go while the dialog
    // runs (the account signed in elsewhere): nothing of them is used after.
    const QPointer<CVZChattingContent> self(this);
    connect(this, &QObject::destroyed, &dialog, &CVZConversationsHandleWidget::onOpenerGone);
    if (dialog.exec() != QDialog::Accepted || self.isNull())
        return;

    m_chatTypeIndex = dialog.classificationIndex();
    m_handleStateIndex = dialog.handleStateIndex();
    m_handleRemark = dialog.handleRemark();
    const int state = m_handleStateIndex == CVZConversationsHandleWidget::StateIndexNotHandled
                          ? vzchathandle::DealNotHandled
                          : m_handleStateIndex;
    const std::string remark = m_handleRemark.toUtf8().toStdString();
    core = handler();
    if (core == nullptr)
        return;
    if (m_chatTypeIndex == -1) {
        core->saveChatDeal(key, -1, state, remark);
        return;
    }
    // An index beyond the site's chat types names none: nothing is saved.
    if (m_chatTypeIndex < 0 || m_chatTypeIndex >= static_cast<int>(chatTypes.size()))
        return;
    core->saveChatDeal(key, std::next(chatTypes.begin(), m_chatTypeIndex)->first, state, remark);
}
