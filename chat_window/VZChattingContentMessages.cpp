// The chat panel's lines in the log: chat lines, history lines, tips,
// notices and the typing preview.
//
// Every outside text that goes into a line (names, tip arguments, notice
// texts, a line that is not a chat message) is HTML-escaped here; message
// bodies come escaped from the chat-message renderer; the line reaches the
// page only through the chat log's insertMsg, which carries it as one script
// string literal.
#include "VZChattingContent.h"
#include "VZPictureTwin.h"

#include "VZChatingLogWidget.h"
#include "VZChattingMsg.h"
#include "VZEmotionSet.h"
#include "VZInputtingWordWidget.h"
#include "VZMessageWindow.h"
#include "VZRecords.h"
#include "VZScriptText.h"
#include "VZSkinnedMessageBox.h"
#include "VZUIUtility.h"
#include "VZVisitorText.h"

#include <QDateTime>
#include <QLabel>
#include <QUrl>

namespace vzchatlines {

constexpr const char* kOwnSenderName = "我";
constexpr const char* kSentToPhoneText = "此消息已发送了手机短信。";
constexpr const char* kFromPhoneText = "此消息来自对方手机。";
constexpr const char* kSentToPhoneIcon = "SendSMS.png";
constexpr const char* kFromPhoneIcon = "ReceiveSMS.png";
constexpr const char* kLastChatBefore = "以下是客服";
constexpr const char* kLastChatAfter = "与该访客的对话记录";
constexpr const char* kInviteRefused = "对方拒绝了您的会话邀请!";
constexpr const char* kCardBoxTitle = "提示";
constexpr const char* kCardFailed = "修改访客名片失败";
constexpr const char* kTipMarker = "@@";

// Chat-message types of a line that came from the visitor's phone.
constexpr int kMessageTypePhone = 3;
constexpr int kMessageTypePhoneReply = 4;

// A picture of the program's skin folder as the page loads it.
QString skinIconSource(const char* file)
{
    return QUrl::fromLocalFile(uiSkinFolder() + QLatin1String(file)).toString(QUrl::FullyEncoded);
}

QString phoneIcon(const char* file, const char* text)
{
    return QStringLiteral("<img src=\"%1\" width=\"12\" height=\"12\" alt=\"%2\" />")
        .arg(htmlAttributeEscaped(skinIconSource(file)), htmlAttributeEscaped(QString::fromUtf8(text)));
}

QString sentToPhoneMark()
{
    return phoneIcon(kSentToPhoneIcon, kSentToPhoneText);
}

QString fromPhoneMark()
{
    return phoneIcon(kFromPhoneIcon, kFromPhoneText);
}

QString tipIconFile(int type)
{
    switch (type) {
    case CVZChattingContent::TipSucceed:
        return QStringLiteral("Tip_Succeed.png");
    case CVZChattingContent::TipFalse:
        return QStringLiteral("Tip_False.png");
    case CVZChattingContent::TipNotice:
        return QStringLiteral("Tip_Notice.png");
    default:
        return QStringLiteral("Tip_Remind.png");
    }
}

// A name beside the client's own words (the id after it, the words of a
// tip): one line without direction controls, in a box of its own (the class
// "name" of the page's style, an inline-block). In this WebKit neither
// <bdi>, a mark nor an isolating span keeps an Arabic word followed by
// digits from being drawn over the id after it; the box does, whatever
// script the name is in.
QString nameHtml(const QString& name)
{
    return QStringLiteral("<span class=\"name\">%1</span>").arg(htmlEscaped(vzvisitortext::plainLine(name)));
}

// A sender as the header shows it: its name, and its id after it when known.
QString senderHtml(const QString& name, const QString& id = QString())
{
    return id.isEmpty() ? nameHtml(name) : nameHtml(name) + QStringLiteral("(%1)").arg(id);
}

// Sender and time of a line's header; the sender comes as HTML (senderHtml).
QString lineHeader(bool ownClasses, const QString& sender, const QString& time,
                   const QString& icon = QString())
{
    const QString senderClass = ownClasses ? QStringLiteral("sender_me") : QStringLiteral("sender");
    const QString timeClass = ownClasses ? QStringLiteral("time_me") : QStringLiteral("time");
    // One pass of arg(): a name holding "%1" or "%2" stays as written.
    return QStringLiteral("<div class=\"%1\">%2</div><div class=\"%3\">%4%5</div>")
        .arg(senderClass, sender, timeClass, time, icon);
}

// The emoticon's picture by symbol, from the global emoticon set.
QString chatLineEmotionPicture(const QString& symbol)
{
    SVZEmotionItem item;
    return CVZEmotionSet::findBySymbol(symbol, item) ? item.picPath() : QString();
}

// The body of a line. A document that does not parse as chat-message XML is
// shown as the text it is, so that the line is not lost, without direction
// controls as every line.
QString lineBody(const std::string& xmlUtf8, bool plain, int& messageType)
{
    CVZChatMessageFormat message;
    QString body;
    if (!message.toHtml(xmlUtf8, body, &chatLineEmotionPicture, plain)) {
        messageType = 0;
        return QStringLiteral("<div class=\"content\">%1</div>")
            .arg(plainToRichText(
                withoutBidiControls(QString::fromUtf8(xmlUtf8.data(), static_cast<int>(xmlUtf8.size())))));
    }
    messageType = message.type();
    return body;
}

// The tip line's text: each "@@" in turn takes the next argument, without
// its direction controls. The search goes on after the argument put in, so
// an argument holding "@@" is shown as written and takes nothing of the next
// one.
QString fillTipMarkers(const QString& format, const QStringList& args)
{
    QString text = htmlEscaped(format);
    const QString marker = QLatin1String(kTipMarker);
    int from = 0;
    for (const QString& arg : args) {
        const int at = text.indexOf(marker, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        const QString span =
            QStringLiteral("<span class=\"F1\">%1</span>").arg(htmlEscaped(withoutBidiControls(arg)));
        text.replace(at, marker.size(), span);
        from = at + span.size();
    }
    return text;
}

QDateTime clockNow()
{
    return QDateTime::fromMSecsSinceEpoch(vzplat::utcMilliseconds());
}

// The failed visitor-card change: a box with OK alone, its text a centred
// paragraph (no outside text in it).
int runCardFailedBox(const QString& title, const QString& text)
{
    CVZMessageBox box(title, QString(), CVZMessageBox::kOk);
    box.textLabel()->setTextFormat(Qt::RichText);
    box.textLabel()->setText(text);
    return box.exec();
}

} // namespace vzchatlines

int CVZChattingContent::insertLogEntry(const QString& html, int number)
{
    if (m_chatLog == nullptr)
        return -1;
    m_chatLog->insertMsg(html, number);
    return 0;
}

bool CVZChattingContent::isOwnContact(const SVZContactKey& key) const
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    return core != nullptr && key == core->signedInUserKey();
}

int CVZChattingContent::currentServerTime() const
{
    IVZOnlineClerkMainDialogHandler* core = handler();
    return core != nullptr ? core->serverTime() : static_cast<int>(vzplat::utcMilliseconds() / 1000);
}

void CVZChattingContent::formatChatLine(TVZContactRefer sender, const QString& xml, const QDateTime& time,
                                        QString& html, int kind)
{
    if (kind == LineNone)
        return;
    const SVZContactKey key = sender->key();
    const QString id = QString::number(key.id);
    const QString ownName = QString::fromStdString(sender->name());
    QString name = vzchatlines::senderHtml(ownName);
    bool unnamed = ownName.isEmpty();
    if (key.kind == CVZContact::KindVisitor) {
        name = vzchatlines::senderHtml(ownName, id);
        unnamed = false;
    } else if (key.kind == CVZContact::KindClerk) {
        IVZOnlineClerkMainDialogHandler* core = handler();
        const TVZClerkRefer clerk = core != nullptr ? core->findClerk(key) : TVZClerkRefer();
        if (clerk->key().id != -1) {
            const std::string nick = clerk->nickName();
            name = vzchatlines::senderHtml(QString::fromStdString(nick.empty() ? clerk->name() : nick), id);
            unnamed = false;
        }
    }
    const QString timeText = formatDateTimeRelative(time, vzchatlines::clockNow());
    const bool own = isOwnContact(key);

    int messageType = 0;
    const bool plain = !own && kind == LineFromPhone;
    const QString body = vzchatlines::lineBody(xml.toStdString(), plain, messageType);

    QString header;
    if (own) {
        if (kind == LineSentToPhone) {
            header = vzchatlines::lineHeader(true, name, timeText, vzchatlines::sentToPhoneMark());
        } else if (kind == LineFromPhone) {
            header = vzchatlines::lineHeader(false, name, timeText, vzchatlines::fromPhoneMark());
        } else {
            header = vzchatlines::lineHeader(
                true, unnamed ? htmlEscaped(tr(vzchatlines::kOwnSenderName)) : name, timeText);
        }
    } else if (kind == LineSentToPhone) {
        header =
            vzchatlines::lineHeader(true, name, timeText + QLatin1Char(' ') + vzchatlines::sentToPhoneMark());
    } else if (kind == LineFromPhone ||
               (kind == LineOrdinary && (messageType == vzchatlines::kMessageTypePhone ||
                                         messageType == vzchatlines::kMessageTypePhoneReply))) {
        header =
            vzchatlines::lineHeader(false, name, timeText + QLatin1Char(' ') + vzchatlines::fromPhoneMark());
    } else {
        header = vzchatlines::lineHeader(false, name, timeText);
    }
    html = header + body;
}

void CVZChattingContent::formatHistoryLine(const QString& senderName, const std::string& xml, int time,
                                           QString& html, int kind)
{
    if (kind == LineNone)
        return;
    const QString timeText = formatTime(time, false);
    int messageType = 0;
    const QString body = vzchatlines::lineBody(xml, false, messageType);
    QString icon;
    if (kind == LineSentToPhone)
        icon = vzchatlines::sentToPhoneMark();
    else if (kind == LineFromPhone)
        icon = vzchatlines::fromPhoneMark();
    html = vzchatlines::lineHeader(false, vzchatlines::senderHtml(senderName), timeText, icon) + body;
}

int CVZChattingContent::showChatRecord(TVZContactRefer sender, TVZChattingMsgRefer record)
{
    m_currentContact = sender;
    QString html;
    formatChatLine(sender, QString::fromStdString(record->text), QDateTime::fromSecsSinceEpoch(record->time),
                   html, LineOrdinary);
    if (html.isEmpty())
        return -1;
    insertLogEntry(html, m_messageCounter);
    ++m_messageCounter;
    return 0;
}

int CVZChattingContent::appendHistoryMessage(const SVZChatHistoryRecord& record)
{
    if (record.type == LineNone)
        return -1;
    if (record.type < LineOrdinary || record.type > LineFromPhone)
        return -2;
    QString html;
    formatHistoryLine(QString::fromStdString(record.name), record.content, record.time, html, record.type);
    ++m_messageCounter;
    insertLogEntry(html, m_messageCounter);
    return 0;
}

QString CVZChattingContent::formatHistoryMessage(const SVZChatHistoryRecord& record)
{
    if (record.type < LineOrdinary || record.type > LineFromPhone)
        return QString();
    QString html;
    formatHistoryLine(QString::fromStdString(record.name), record.content, record.time, html, record.type);
    return html;
}

int CVZChattingContent::appendMessageHtml(const SVZContactKey& key, const QString& html, int32_t flag)
{
    // A line kept for the shown visitor would be lost: the cache entry is
    // replaced by the shown page when the clerk leaves it.
    if (flag != 0 || key == m_currentContact->key()) {
        ++m_messageCounter;
        insertLogEntry(html, m_messageCounter);
        return 0;
    }
    return appendToVisitorLog(key, html);
}

QString CVZChattingContent::lastChatTipHtml(const QString& clerkName) const
{
    // "100%%" is the page's own text, kept as it stands.
    return QStringLiteral("<div class=\"LastChattingHistroyTip\"><div><hr class=\"Line2\" size=\"1\" "
                          "width=\"100%%\"></div>%1<span class=\"Clerk\">%2</span>%3</div>")
        .arg(tr(vzchatlines::kLastChatBefore), htmlEscaped(clerkName), tr(vzchatlines::kLastChatAfter));
}

int CVZChattingContent::showLastChatTip(const QString& clerkName)
{
    ++m_messageCounter;
    insertLogEntry(lastChatTipHtml(clerkName), m_messageCounter);
    return 0;
}

QString CVZChattingContent::formatLastChatTip(const QString& clerkName)
{
    return lastChatTipHtml(clerkName);
}

QString CVZChattingContent::tipLineHtml(int32_t time, const QString& format, const QStringList& args) const
{
    const int now = currentServerTime();
    const QString timeText = time != 0 ? formatTimeRelative(time, now) : formatTime(now, false);
    return QStringLiteral("<div class=\"TipInfo\"><span class=\"TipInfoTime\">%1</span>%2</div>")
        .arg(timeText, vzchatlines::fillTipMarkers(format, args));
}

int CVZChattingContent::showTipInfo(int32_t type, int32_t time, const QString& format,
                                    const QStringList& args)
{
    if (type != TipLine) {
        if (type < TipSucceed || type > TipNotice)
            return 1;
        return showFriendTip(type, format, 0);
    }
    return insertLogEntry(tipLineHtml(time, format, args), m_messageCounter);
}

int CVZChattingContent::showTipInfoCurrent(const SVZContactKey& key, int32_t time, const QString& format,
                                           const QStringList& args)
{
    const QString html = tipLineHtml(time, format, args);
    // Shown at once for the shown visitor: its cache entry is replaced by
    // the shown page when the clerk leaves it.
    if (key == m_currentContact->key())
        return insertLogEntry(html, m_messageCounter);
    return appendToVisitorLog(key, html);
}

int CVZChattingContent::showFriendTip(int type, const QString& text, int)
{
    const QString path = uiSkinFolder() + vzchatlines::tipIconFile(type);
    const QString icon = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    const QString html =
        QStringLiteral("<div class=\"FriendTip\"><table><tr><td align=\"left\" valign=\"top\">"
                       "<img src=\"%1\"%3/></td><td class=\"FriendTip\">%2</td></tr></table></div>")
            .arg(htmlAttributeEscaped(icon), htmlEscaped(text), vztwin::twinStyleAttribute(path));
    return insertLogEntry(html, m_messageCounter);
}

int CVZChattingContent::onInviteReply(const SVZContactKey& key, const QString& text)
{
    if (key != m_currentContact->key())
        return 1;
    showTipInfo(TipFalse, currentServerTime(), text.isEmpty() ? tr(vzchatlines::kInviteRefused) : text,
                QStringList());
    return 0;
}

int CVZChattingContent::onModifyVisitorCardFailed(const SVZContactKey&, int32_t code)
{
    vzchatlines::runCardFailedBox(tr(vzchatlines::kCardBoxTitle),
                                  QStringLiteral("<p align=\"center\">%1(%2)。</p>")
                                      .arg(tr(vzchatlines::kCardFailed), QString::number(code)));
    return 0;
}

int CVZChattingContent::showVisitorInputting(const SVZContactKey& key, const QString& text)
{
    if (text.isEmpty()) {
        m_inputtingTimer.stop();
        if (m_inputtingPreview != nullptr) {
            m_inputtingPreview->hide();
            m_inputtingPreview->setInputtingWord(QString());
        }
        return 0;
    }
    if (key != m_currentContact->key())
        return 1;
    m_inputtingTimer.start(kInputtingTimeoutMs);
    if (m_inputtingPreview != nullptr) {
        m_inputtingPreview->setInputtingWord(text);
        m_inputtingPreview->show();
    }
    return 0;
}

void CVZChattingContent::onInputTimeOutEvent()
{
    m_inputtingTimer.stop();
    if (m_inputtingPreview != nullptr && !m_inputtingPreview->isHidden())
        m_inputtingPreview->hide();
}
