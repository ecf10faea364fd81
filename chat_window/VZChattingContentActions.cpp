// The chat panel's actions: opening a chat, notices, and what the clerk does
// to the shown visitor (transfer, invitation, direct chat, block), and
// the history page of the centre tool bar.
#include "VZChattingContent.h"

#include "VZChatCenterToolBar.h"
#include "VZChatWindowTitle.h"
#include "VZChatingLogWidget.h"
#include "VZChattingMsg.h"
#include "VZCompanyClerkManagement.h"
#include "VZDataModule.h"
#include "VZEmotionSet.h"
#include "VZMessageWindow.h"
#include "VZTransferWidget.h"
#include "VZUIUtility.h"

#include <QDateTime>
#include <QPointer>

namespace vzchatactions {

const char* const kActionsNoticeBody = "<div class=\"content\">%1</div>";

// The core's fixed notices (the block list's), listed for the catalogue: a
// notice reads in the clerk's language like the buttons beside it.
const char* const kCoreNotices[] = {
    QT_TRANSLATE_NOOP("CVZChattingContent", "访客已被屏蔽！"),
    QT_TRANSLATE_NOOP("CVZChattingContent", "访客已解除屏蔽！"),
};

QString noticeText(const QString& text)
{
    for (const char* notice : kCoreNotices) {
        if (text == QString::fromUtf8(notice))
            return CVZChattingContent::tr(notice);
    }
    return text;
}

enum EVZBlockState
{
    BlockLifted = 0,
    BlockSet = 1,
};

// An emoticon's picture by symbol, from the global emoticon set.
QString emotionPicture(const QString& symbol)
{
    SVZEmotionItem item;
    return CVZEmotionSet::findBySymbol(symbol, item) ? item.picPath() : QString();
}

} // namespace vzchatactions

int CVZChattingContent::openChat(TVZContactRefer visitor, const std::list<TVZChattingMsgRefer>& queued)
{
    const SVZContactKey shown = m_currentContact->key();
    const SVZContactKey key = visitor->key();
    // The conversation already shown keeps its page; any other comes back with
    // every line it had, and the one shown until now is kept.
    const bool another = shown != key;
    if (another && shown.kind != CVZContact::KindNone && m_chatLog != nullptr)
        storeVisitorLog(shown, m_chatLog->pageHtml());
    if (visitor.holder() != m_currentContact.holder())
        m_currentContact = visitor;
    setInputDisabled(false);
    if (another) {
        if (m_centerToolBar != nullptr)
            m_centerToolBar->closeHistory();
        if (m_chatLog != nullptr)
            m_chatLog->clearMsg();
        restoreVisitorLog(key);
    }
    showVisitorInTitle(key);
    if (another)
        showTransfersEndedAway(key);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(vzplat::timerClock().utcNow());
    for (const TVZChattingMsgRefer& message : queued) {
        const std::string& xml = message->text;
        QString line;
        formatChatLine(m_currentContact, QString::fromUtf8(xml.data(), static_cast<int>(xml.size())), now,
                       line, LineOrdinary);
        if (line.isEmpty())
            continue;
        insertLogEntry(line, m_messageCounter);
        ++m_messageCounter;
    }
    refreshVisitorState(m_currentContact->key());
    return 0;
}

int CVZChattingContent::showChatNotice(int32_t, int32_t, int32_t type, const QString& text,
                                       const QString& xml)
{
    if (type >= TipSucceed && type <= TipNotice)
        showFriendTip(type, vzchatactions::noticeText(text), 0);
    if (!xml.isEmpty()) {
        CVZChatMessageFormat message;
        QString html;
        if (!message.toHtml(xml.toUtf8().toStdString(), html, &vzchatactions::emotionPicture, true)) {
            // Not a chat message: shown as the text it is.
            html = QString::fromUtf8(vzchatactions::kActionsNoticeBody).arg(plainToRichText(xml));
        }
        insertLogEntry(html, m_messageCounter);
    }
    return 0;
}

void CVZChattingContent::onTransferClerkEvent()
{
    if (m_currentContact->key().id == -1)
        return;
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core == nullptr)
        return;
    // The visitor is taken now: the core may show another while the dialog is open.
    const TVZVisitorRefer visitor(m_currentContact);
    // The dialog's clerk list asks the core for its address and bookkeeping.
    CVZCompanyClerkManagement::instance()->setHandler(core);
    CVZTransferWidget dialog(visitor->websiteId());
    // The window and this panel may go while the dialog runs (the account
    // signed in elsewhere): nothing of them is used after that.
    const QPointer<CVZChattingContent> self(this);
    if (dialog.exec() != QDialog::Accepted || self.isNull())
        return;
    core = handler();
    if (core == nullptr)
        return;
    // The core names the chosen colleague itself (the dialog empties the name).
    core->transferVisitor(dialog.selectedClerkKey(), visitor->key(), dialog.reason().toUtf8().toStdString());
}

void CVZChattingContent::onActiveVisitorEvent(CVZContact::SVZContactKey key)
{
    if (m_workArea == nullptr)
        return;
    const TVZVisitorRefer visitor = CVZDataModule::instance()->visitorByKey(key);
    if (visitor->key().kind != -1)
        emit activeVisitorSignal(visitor);
}

void CVZChattingContent::onInviteVisitorEvent(CVZContact::SVZContactKey key)
{
    if (m_workArea == nullptr)
        return;
    const TVZVisitorRefer visitor = CVZDataModule::instance()->visitorByKey(key);
    if (visitor->key().kind != -1)
        emit inviteVisitorSignal(visitor);
}

void CVZChattingContent::onShieldedVisitorEvent()
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core == nullptr)
        return;
    if (core->setVisitorBlocked(m_currentContact->key().id, vzchatactions::BlockSet) == 0 &&
        m_title != nullptr)
        m_title->setShieldedState(true);
}

void CVZChattingContent::onEnabledVisitorEvent()
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core == nullptr)
        return;
    if (core->setVisitorBlocked(m_currentContact->key().id, vzchatactions::BlockLifted) == 0 &&
        m_title != nullptr)
        m_title->setShieldedState(false);
}

void CVZChattingContent::onHistoryClickEvent(bool checked)
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core == nullptr)
        return;
    const std::string url = core->visitorPageUrl(m_currentContact->key());
    emit onHistoryClicked(checked, QString::fromUtf8(url.data(), static_cast<int>(url.size())));
}
