// The chat panel's sending: text and pictures, and the clerk's chat font.
//
// A message with pictures is shown at once and waits in the queue until each
// of its pictures has been uploaded; an upload result finds its message by
// the picture's file name (unique, see VZChatPictureName.h) and the visitor
// it was uploaded for, never by the line counter, which other lines move.
// A line the core did not take is shown as not sent.
#include "VZChattingContent.h"

#include "VZAppFolders.h"
#include "VZChatFontToolBar.h"
#include "VZConfigText.h"
#include "VZEmotionSet.h"
#include "VZFloatTipPanel.h"
#include "VZModalRunner.h"
#include "VZRichEditWidget.h"
#include "VZScriptText.h"
#include "VZUIUtility.h"

#include <QColorDialog>
#include <QDateTime>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <algorithm>

namespace {

constexpr int kSendingMaxLength = 10240;
constexpr int kSendingTwipsPerPoint = 20;
constexpr uint16_t kSendingWeightNormal = 400;
constexpr uint16_t kSendingWeightBold = 700;
const char* const kSendingEmptyTip = "发送内容不能为空，请重新输入!";
const char* const kSendingTooLongTip = "您发送的文字过长，请编辑后再发送!";
const char* const kSendingColourTitle = "请选择字体颜色";
const char* const kSendingUnsentLine = "此消息未发送。";
const char* const kSendingUnsentPictureMessage = "含图片的消息未发送。";
const char* const kSendingUnsentIcon = "Tip_False.png";
const char* const kSendingUnsentNote =
    "<div class=\"TipInfo\"><img src=\"%1\" width=\"12\" height=\"12\" alt=\"%2\" />%2</div>";

} // namespace

void CVZChattingContent::onSendText()
{
    if (m_input == nullptr)
        return;
    // Each picture or emoticon is one object character of the plain text.
    QString text = m_input->toPlainText();
    if (text.isEmpty()) {
        if (m_floatTip != nullptr)
            m_floatTip->showTip(tr(kSendingEmptyTip));
        return;
    }
    if (text.length() > kSendingMaxLength) {
        if (m_floatTip != nullptr)
            m_floatTip->showTip(tr(kSendingTooLongTip));
        return;
    }

    CVZChatMessageFormat message;
    message.setType(0);
    const bool hasPictures = collectInputItems(message, text);
    IVZOnlineClerkMainDialogHandler* core = handler();
    const SVZChatFont font = core != nullptr ? core->chatFont() : m_chatFont;
    const std::string xml = message.toXmlText(text, font);

    bool sent = true;
    if (hasPictures)
        sent = queuePictureMessage(xml);
    else
        sent = core != nullptr && core->sendTextMessage(m_currentContact->key(), xml.c_str()) == 0;

    // The clerk's own line, its pictures shown from their local copies.
    const TVZContactRefer own = core != nullptr ? core->ownClerkContact() : TVZContactRefer();
    QString html;
    formatChatLine(own, QString::fromStdString(xml), QDateTime::fromSecsSinceEpoch(currentServerTime()), html,
                   LineOrdinary);
    if (!sent)
        html += unsentNoteHtml(tr(kSendingUnsentLine));
    ++m_messageCounter;
    insertLogEntry(html, m_messageCounter);
    m_input->clearContent();
}

bool CVZChattingContent::collectInputItems(CVZChatMessageFormat& message, QString& text) const
{
    bool hasPictures = false;
    const CVZEmotionSet::List emotions = CVZEmotionSet::items();
    const QTextDocument* document = m_input->document();
    for (QTextBlock block = document->begin(); block != document->end(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            const QString name = fragment.charFormat().toImageFormat().name();
            SVZEmotionItem emotion;
            const bool isEmotion = CVZEmotionSet::findBySymbolIn(emotions, name, emotion);
            // Equal images side by side share one fragment: one item each.
            for (int i = 0; i < fragment.length(); ++i) {
                SVZChatImageItem item;
                item.setPosition(fragment.position() + i);
                item.setContent(isEmotion ? emotion.symbol() : name);
                item.setTextSymbol(isEmotion ? emotion.textSymbol() : QString());
                item.setIsEmotion(isEmotion);
                message.addItem(item);
                hasPictures = hasPictures || !isEmotion;
                if (item.position() < text.length())
                    text[item.position()] = QLatin1Char(' ');
            }
        }
    }
    return hasPictures;
}

bool CVZChattingContent::queuePictureMessage(const std::string& xml)
{
    CVZChatMessageFormat parsed;
    SVZPendingPictureMessage record;
    SVZChatFont font;
    parsed.parseXml(xml, record.text, font);
    record.number = m_messageCounter;
    record.xml = QString::fromStdString(xml);
    record.visitor = m_currentContact->key();

    IVZOnlineClerkMainDialogHandler* core = handler();
    const QString folder = QString::fromStdString(userEmotionFolder());
    bool started = core != nullptr;
    SVZChatImageItem item;
    while (parsed.takeFirstItem(item)) {
        if (item.isEmotion()) {
            record.message.addItem(item);
            continue;
        }
        // An upload that cannot start never reports: its message could
        // never go, so it is not kept waiting. Results of the pictures that
        // did start then find no message and are dropped.
        if (started) {
            const QString path = QStringLiteral("%1%2").arg(folder, item.content());
            started = core->uploadPicture(QFile::encodeName(path).toStdString(), m_currentContact) == 0;
        }
        record.waitingPictures.append(item);
    }
    if (started)
        m_pendingPictureMessages.push_back(std::move(record));
    return started;
}

void CVZChattingContent::onPictureUploaded(int32_t status, const QString& url, const QString& localPath,
                                           TVZContactRefer contact)
{
    Q_UNUSED(status); // a failed upload reports an empty url: the picture goes out empty
    const QString name = lastPathSegment(localPath);
    const SVZContactKey visitor = contact->key();
    for (auto record = m_pendingPictureMessages.begin(); record != m_pendingPictureMessages.end(); ++record) {
        if (record->visitor != visitor)
            continue;
        QVector<SVZChatImageItem>& waiting = record->waitingPictures;
        const auto picture =
            std::find_if(waiting.begin(), waiting.end(),
                         [&name](const SVZChatImageItem& item) { return item.content() == name; });
        if (picture == waiting.end())
            continue;
        SVZChatImageItem uploaded = *picture;
        uploaded.setContent(url);
        record->message.addItem(uploaded);
        waiting.erase(picture);
        if (!waiting.isEmpty())
            return;
        // Out of the queue before the core sees it, whatever the core does.
        SVZPendingPictureMessage complete = std::move(*record);
        m_pendingPictureMessages.erase(record);
        sendPictureMessage(complete);
        return;
    }
}

void CVZChattingContent::sendPictureMessage(SVZPendingPictureMessage& record)
{
    // Results come in any order; the pictures go out at their places.
    record.message.sortItems();
    const std::string xml = record.message.toXmlText(record.text, m_chatFont);
    IVZOnlineClerkMainDialogHandler* core = handler();
    if (core == nullptr || core->sendTextMessage(record.visitor, xml.c_str()) != 0)
        showUnsentNote(record.visitor, tr(kSendingUnsentPictureMessage));
}

QString CVZChattingContent::unsentNoteHtml(const QString& text) const
{
    return QString::fromUtf8(kSendingUnsentNote)
        .arg(htmlAttributeEscaped(uiSkinFolder() + QLatin1String(kSendingUnsentIcon)), htmlEscaped(text));
}

void CVZChattingContent::showUnsentNote(const SVZContactKey& visitor, const QString& text)
{
    if (visitor == m_currentContact->key())
        insertLogEntry(unsentNoteHtml(text), m_messageCounter);
    else
        appendToVisitorLog(visitor, unsentNoteHtml(text));
}

// ---- the chat font ----

void CVZChattingContent::onFontBoldEvent(bool bold)
{
    if (bold == ((m_chatFont.effects & SVZChatFont::kBold) != 0))
        return;
    if (bold) {
        m_chatFont.effects |= SVZChatFont::kBold;
        m_chatFont.weight = kSendingWeightBold;
    } else {
        m_chatFont.effects &= ~SVZChatFont::kBold;
        m_chatFont.weight = kSendingWeightNormal;
    }
    storeChatFont();
}

void CVZChattingContent::onItalicEvent(bool italic)
{
    if (italic == ((m_chatFont.effects & SVZChatFont::kItalic) != 0))
        return;
    m_chatFont.effects ^= SVZChatFont::kItalic;
    storeChatFont();
}

void CVZChattingContent::onUnderLineEvent(bool underline)
{
    if (underline == ((m_chatFont.effects & SVZChatFont::kUnderline) != 0))
        return;
    m_chatFont.effects ^= SVZChatFont::kUnderline;
    storeChatFont();
}

void CVZChattingContent::onFontSizeEvent(int points)
{
    if (points * kSendingTwipsPerPoint == m_chatFont.height)
        return;
    m_chatFont.height = points * kSendingTwipsPerPoint;
    storeChatFont();
}

void CVZChattingContent::onFontNameEvent(QString name)
{
    // The record holds 31 UTF-16 units; a longer name is kept cut there.
    const std::string face = vzconfig::limitUtf16Units(name.toStdString(), SVZChatFont::kFaceUnits);
    if (face == m_chatFont.faceName)
        return;
    m_chatFont.faceName = face;
    storeChatFont();
}

void CVZChattingContent::onFontColorEvent()
{
    QColorDialog dialog(this);
    dialog.setWindowTitle(tr(kSendingColourTitle));
    if (runModal(dialog) != QDialog::Accepted)
        return;
    const QColor colour = dialog.currentColor();
    m_chatFont.textColor = static_cast<uint32_t>(colour.red()) | static_cast<uint32_t>(colour.green()) << 8 |
                           static_cast<uint32_t>(colour.blue()) << 16;
    storeChatFont();
}

void CVZChattingContent::storeChatFont()
{
    if (IVZOnlineClerkMainDialogHandler* core = handler())
        core->setChatFont(m_chatFont);
    applyInputStyle();
}

void CVZChattingContent::applyFontSetting()
{
    if (IVZOnlineClerkMainDialogHandler* core = handler())
        m_chatFont = core->chatFont();
    if (m_fontToolBar != nullptr) {
        // The bar's buttons report their change back to the font slots,
        // which find the font already as the bar shows it.
        m_fontToolBar->setBoldChecked((m_chatFont.effects & SVZChatFont::kBold) != 0 ||
                                      m_chatFont.weight == kSendingWeightBold);
        m_fontToolBar->setItalicChecked((m_chatFont.effects & SVZChatFont::kItalic) != 0);
        m_fontToolBar->setUnderlineChecked((m_chatFont.effects & SVZChatFont::kUnderline) != 0);
        m_fontToolBar->setCurrentFont(QString::fromStdString(m_chatFont.faceName),
                                      m_chatFont.height / kSendingTwipsPerPoint);
    }
    applyInputStyle();
}
