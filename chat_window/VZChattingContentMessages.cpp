// The chat panel's lines in the log: chat lines, history lines, tips,
// notices and the typing preview.
#include "VZChattingContent.h"

#include "VZChattingMsg.h"

#include <QDateTime>

int CVZChattingContent::insertLogEntry(const QString&, int)
{
    return -1;
}

void CVZChattingContent::formatChatLine(TVZContactRefer, const QString&, const QDateTime&, QString&, int)
{
}

void CVZChattingContent::formatHistoryLine(const QString&, const std::string&, int, QString&, int)
{
}

int CVZChattingContent::showChatRecord(TVZContactRefer sender, TVZChattingMsgRefer)
{
    m_currentContact = sender;
    return -1;
}

int CVZChattingContent::appendHistoryMessage(const SVZChatHistoryRecord&)
{
    return -1;
}

QString CVZChattingContent::formatHistoryMessage(const SVZChatHistoryRecord&)
{
    return QString();
}

int CVZChattingContent::appendMessageHtml(const SVZContactKey& key, const QString& html, int32_t flag)
{
    if (flag != 0) {
        ++m_messageCounter;
        return insertLogEntry(html, m_messageCounter);
    }
    return appendToVisitorLog(key, html);
}

int CVZChattingContent::showLastChatTip(const QString&)
{
    return 0;
}

QString CVZChattingContent::formatLastChatTip(const QString&)
{
    return QString();
}

int CVZChattingContent::showTipInfo(int32_t, int32_t, const QString&, const QStringList&)
{
    return -1;
}

int CVZChattingContent::showTipInfoCurrent(const SVZContactKey&, int32_t, const QString&, const QStringList&)
{
    return 0;
}

int CVZChattingContent::showFriendTip(int, const QString&, int)
{
    return -1;
}

int CVZChattingContent::onInviteReply(const SVZContactKey& key, const QString&)
{
    return key == m_currentContact->key() ? 0 : 1;
}

int CVZChattingContent::onModifyVisitorCardFailed(const SVZContactKey&, int32_t)
{
    return 0;
}

int CVZChattingContent::showVisitorInputting(const SVZContactKey&, const QString&)
{
    return 1;
}

void CVZChattingContent::onInputTimeOutEvent()
{
    m_inputtingTimer.stop();
}
