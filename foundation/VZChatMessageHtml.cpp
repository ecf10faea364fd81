// The chat log's HTML of one chat message (CVZChatMessageFormat::toHtml).

#include "VZAppFolders.h"
#include "VZChatMessageFormat.h"
#include "VZPictureTwin.h"
#include "VZScriptText.h"
#include "VZServicePicture.h"
#include "VZXmlDocument.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QLatin1String kChatHtmlPlainOpen("<div class=\"content\">");
const QLatin1String kChatHtmlStyledOpen("<div class=\"content\" style=\"");
const QLatin1String kChatHtmlClose("</div>");
const QLatin1String kChatHtmlLineBreak("<br/>");
const QLatin1String kChatHtmlThumbnailPrefix("mini_");
constexpr int kChatHtmlBoldWeight = 700;

// Web addresses in a line: http, https, ftp or ftps up to the first blank,
// quote, angle bracket or CJK ideograph. The blanks are those of
// QChar::isSpace, listed: PCRE's own \s also takes U+180E, which is no
// blank.
const QRegularExpression& chatHtmlAddressPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("[h|f]t[t|p]p?s?:\\/\\/[^<>\"\\x{201C}\\x{201D}\\x{4E00}-\\x{9FA5}"
                       "\\t\\n\\x{0B}\\f\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}"
                       "\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}]*"));
    return pattern;
}

// The text as the address pattern reads it: a surrogate without its partner
// stands as U+FFFD (the matcher refuses text that is not valid UTF-16, and
// U+FFFD is, like the lone half, no character that ends an address). The
// length and every other unit stay, so matches index the original text.
QString chatHtmlMatchableText(const QString& text)
{
    QString out = text;
    const int size = out.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < size && out.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            out[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}

// Text for the line's body: HTML-escaped, blanks kept, and a line breaks
// between words (and inside a word only when the word is longer than the
// line). A blank between two words on one line is a plain one, the break;
// every other blank is a non-breaking one, so that runs of blanks and
// blanks at a line's start or end show as written. A blank at either end of
// a piece (beside a link or a picture) is followed by a break opportunity
// instead. Elements in the line only there: a break element after every
// blank made a long line's layout several times slower. Backslashes stay
// single: the page gets the line through one script string. Direction
// controls are left out: a peer's override would reverse the rest of the
// line (a file name that reads as another type).
QString chatHtmlEscaped(const QString& text)
{
    const QString escaped = htmlEscaped(withoutBidiControls(text));
    const int size = escaped.size();
    const auto lineEnd = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    QString out;
    out.reserve(size + size / 4);
    for (int i = 0; i < size; ++i) {
        const QChar c = escaped.at(i);
        if (c != QLatin1Char(' ')) {
            out += c;
        } else if (i == 0 || i + 1 == size) {
            out += QLatin1String("&nbsp;<wbr>");
        } else if (!lineEnd(escaped.at(i - 1)) && escaped.at(i + 1) != QLatin1Char(' ') &&
                   !lineEnd(escaped.at(i + 1))) {
            out += c;
        } else {
            out += QLatin1String("&nbsp;");
        }
    }
    return out;
}

QString chatHtmlLinked(const QString& text)
{
    QString out;
    int index = 0;
    QRegularExpressionMatchIterator matches =
        chatHtmlAddressPattern().globalMatch(chatHtmlMatchableText(text));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += chatHtmlEscaped(text.mid(index, match.capturedStart() - index));
        const QString address = chatHtmlEscaped(text.mid(match.capturedStart(), match.capturedLength()));
        out +=
            QLatin1String("<a href=\"") + address + QLatin1String("\" >") + address + QLatin1String("</a>");
        index = match.capturedEnd();
    }
    if (index < text.size()) {
        out += chatHtmlEscaped(text.mid(index));
    }
    return out;
}

// A picture path as the page loads it: the page itself comes from the
// program's resources, so a local file is named by a file: URL.
QString chatHtmlPictureUrl(const QString& path)
{
    return QDir::isAbsolutePath(path) ? QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) : path;
}

QString chatHtmlImageTag(const QString& source, bool preview, const QString& twinStyle = QString())
{
    QString tag = QLatin1String("<img src=\"") + htmlAttributeEscaped(source) +
                  QLatin1String("\" class=\"emotion\" alt=\"\"");
    if (preview) {
        tag += QLatin1String(" ondblclick=\"img_preview(this)\"");
    }
    return tag + twinStyle + QLatin1String(" />");
}

QString chatHtmlOwnPictureFolder()
{
    QString folder = QString::fromUtf8(userEmotionFolder().c_str());
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

QString chatHtmlPicture(const SVZChatImageItem& item)
{
    const QString& content = item.content();
    const QString folder = chatHtmlOwnPictureFolder();
    if (!folder.isEmpty()) {
        // The file name alone, whichever separator a peer used.
        const QString name = lastPathSegment(content);
        if (!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")) {
            QString local;
            if (QFile::exists(folder + name)) {
                local = folder + name;
            }
            if (QFile::exists(folder + kChatHtmlThumbnailPrefix + name)) {
                local = folder + kChatHtmlThumbnailPrefix + name;
            }
            if (!local.isEmpty()) {
                return chatHtmlImageTag(chatHtmlPictureUrl(local), true);
            }
        }
    }
    if (!vzscript::isSafePictureSource(content, QStringList{folder})) {
        // The service names its uploads by a path of its own.
        const QString onService = vzpicture::serviceAddressOf(content, vzpicture::uploadServiceAddress());
        return onService.isEmpty() ? QString() : chatHtmlImageTag(onService, true);
    }
    return chatHtmlImageTag(chatHtmlPictureUrl(content), true);
}

QString chatHtmlItem(const SVZChatImageItem& item, const CVZChatMessageFormat::TVZEmotionPicture& emotions)
{
    if (!item.isEmotion()) {
        return chatHtmlPicture(item);
    }
    const QString picture = emotions ? emotions(item.content()) : QString();
    return picture.isEmpty()
               ? QString()
               : chatHtmlImageTag(chatHtmlPictureUrl(picture), false, vztwin::twinStyleAttribute(picture));
}

// The style declarations of the root's font. A face or size that could end
// its declaration is left out; a colour is read as the reader of chat
// messages reads it and printed anew, so it is always one.
QString chatHtmlStyle(const TiXmlElement& root)
{
    QString style;
    if (const char* face = root.Attribute(vzchatxml::kFace)) {
        const QString value = QString::fromUtf8(face);
        if (vzscript::isInertStyleValue(value)) {
            style += QLatin1String("font-family:") + value + QLatin1Char(';');
        }
    }
    if (const char* weight = root.Attribute(vzchatxml::kWeight)) {
        if (vzchatxml::readInt(weight) == kChatHtmlBoldWeight) {
            style += QLatin1String("font-weight: bold;");
        }
    }
    if (const char* height = root.Attribute(vzchatxml::kHeight)) {
        const QString value = QString::fromUtf8(height);
        if (vzscript::isInertStyleValue(value)) {
            style += QLatin1String("font-size:") + value + QLatin1String("pt;");
        }
    }
    if (const char* colour = root.Attribute(vzchatxml::kColor)) {
        const uint32_t value = vzchatxml::colorValue(colour);
        const auto hex = [](uint32_t byte) {
            return QStringLiteral("%1").arg(byte & 0xFFu, 2, 16, QLatin1Char('0')).toUpper();
        };
        style +=
            QLatin1String("color:#") + hex(value) + hex(value >> 8) + hex(value >> 16) + QLatin1Char(';');
    }
    if (root.Attribute(vzchatxml::kBold)) {
        style += QLatin1String("font-weight: bold;");
    }
    if (root.Attribute(vzchatxml::kItalic)) {
        style += QLatin1String("font-style: italic;");
    }
    if (root.Attribute(vzchatxml::kUnderline)) {
        style += QLatin1String("text-decoration: underline;");
    }
    return style;
}

} // namespace

bool CVZChatMessageFormat::toHtml(const QString& xml, QString& html, const TVZEmotionPicture& emotions,
                                  bool plain)
{
    const QByteArray bytes = xml.toUtf8();
    return toHtml(std::string(bytes.constData(), static_cast<size_t>(bytes.size())), html, emotions, plain);
}

bool CVZChatMessageFormat::toHtml(const std::string& xmlUtf8, QString& html,
                                  const TVZEmotionPicture& emotions, bool plain)
{
    TiXmlDocument document;
    // A document cut short or followed by other text is no message, though
    // TinyXML may have read a root element before it stopped.
    if (!parseWholeXmlText(document, xmlUtf8, TIXML_ENCODING_UTF8, kVZXmlChatMessageMaxBytes)) {
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (!root) {
        return false;
    }
    const bool isMessage = vzchatxml::sameName(root->Value(), vzchatxml::kMessage);
    if (vzchatxml::sameName(root->Value(), vzchatxml::kSaveFile)) {
        const char* type = root->Attribute(vzchatxml::kType);
        if (type && isFileMessageType(vzchatxml::readInt(type))) {
            m_type = vzchatxml::readInt(type);
            if (const char* path = root->Attribute(vzchatxml::kPath)) {
                m_path = path;
            }
            if (const char* size = root->Attribute(vzchatxml::kSize)) {
                m_size = vzchatxml::readInt(size);
            }
            return true;
        }
    } else if (isMessage) {
        m_type = vzchatxml::readInt(root->Attribute(vzchatxml::kType));
        if (isFileMessageType(m_type)) {
            if (const char* path = root->Attribute(vzchatxml::kPath)) {
                m_path = path;
            }
            if (const char* size = root->Attribute(vzchatxml::kSize)) {
                m_size = vzchatxml::readInt(size);
            }
            return true;
        }
        if (m_type == kChatMessageState) {
            m_st = vzchatxml::readInt(root->Attribute(vzchatxml::kState));
            m_time = vzchatxml::readInt(root->Attribute(vzchatxml::kTime));
            if (const char* text = root->Attribute(vzchatxml::kText)) {
                m_stateText = text;
            }
            return true;
        }
    }

    QString text;
    QString open = plain ? QString(kChatHtmlPlainOpen) : kChatHtmlStyledOpen + QLatin1String("\">");
    if (isMessage) {
        if (const char* t = root->Attribute(vzchatxml::kText)) {
            text = QString::fromUtf8(t);
            if (!plain) {
                open = kChatHtmlStyledOpen + chatHtmlStyle(*root) + QLatin1String("\">");
            }
        }
    }
    for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        SVZChatImageItem item;
        if (vzchatxml::sameName(child->Value(), vzchatxml::kItem) && item.readXml(child)) {
            addItem(item);
        }
    }
    sortItems();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));

    QString body;
    if (!text.isEmpty()) {
        int index = 0;
        for (const SVZChatImageItem& item : qAsConst(m_items)) {
            // A peer's position outside the text stands for no character.
            if (item.position() < index || item.position() >= text.size()) {
                continue;
            }
            if (item.position() > index) {
                body += chatHtmlLinked(text.mid(index, item.position() - index));
            }
            body += chatHtmlItem(item, emotions);
            index = item.position() + 1;
        }
        if (index < text.size()) {
            body += chatHtmlLinked(text.mid(index));
        }
    }
    body.remove(QLatin1Char('\r'));
    body.replace(QLatin1Char('\n'), kChatHtmlLineBreak);
    html = open + body + kChatHtmlClose;
    return true;
}
