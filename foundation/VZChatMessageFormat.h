#pragma once
// Chat-message XML: the small document that carries one chat line between
// clerk and visitor and is kept as one line of a chat record. A text message
// is a root "m" with the text, the chat font and one "f" child per picture or
// emoticon; a file message is an "m" of type 1 or 2 with a path and a size,
// a file notice a root "savefile". Root and child names compare without
// regard to case.
//
// CVZChatMessageFormat holds one message while it is written or read; one
// object serves one message (toXml consumes the items, parseXml and toHtml
// add to them). Documents come from outside: they are checked for size and
// nesting before TinyXML sees them, and a document that does not parse to its
// end is not read as a message. Plain values; used on the GUI thread.
//
// toHtml (VZChatMessageHtml.cpp) makes the chat log's HTML of a line. Its
// output is meant for the log page's script calls, which carry it as one
// vzscript::jsString: backslashes stay single, every text is HTML-escaped
// and loses its direction controls (no override reorders the line), font
// values that are not a face, a size or a colour are dropped, and a
// picture is shown only from an http or https address or from a file in the
// user's picture folder (local pictures as file: URLs).

#include "VZUserConfig.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>

class TiXmlElement;
class TiXmlPrinter;

// Largest chat-message document read: a line carries at most 64 KiB of text.
constexpr size_t kVZXmlChatMessageMaxBytes = 128 * 1024;

// The message types ("type" of "m", of "savefile" only the two file types).
enum EVZChatMessageType
{
    kChatMessageText = 0,
    kChatMessageFile = 1,
    kChatMessageFileOther = 2,
    kChatMessagePhone = 3,
    kChatMessagePhoneOther = 4,
    kChatMessageState = 5,
};
inline bool isFileMessageType(int type)
{
    return type == kChatMessageFile || type == kChatMessageFileOther;
}

// The element and attribute names of chat-message XML.
namespace vzchatxml {
constexpr const char* kMessage = "m";
constexpr const char* kSaveFile = "savefile";
constexpr const char* kItem = "f";
constexpr const char* kType = "type";
constexpr const char* kPath = "path";
constexpr const char* kSize = "size";
constexpr const char* kText = "t";
constexpr const char* kFace = "f";
constexpr const char* kWeight = "w";
constexpr const char* kHeight = "h";
constexpr const char* kColor = "c";
constexpr const char* kCharSet = "cs";
constexpr const char* kBold = "b";
constexpr const char* kItalic = "i";
constexpr const char* kUnderline = "u";
constexpr const char* kStrikeOut = "s";
constexpr const char* kState = "st";
constexpr const char* kTime = "time";
constexpr const char* kItemPosition = "p";
constexpr const char* kItemContent = "c";
constexpr const char* kItemEmotion = "b";

// Element and attribute names compare without regard to (ASCII) case.
bool sameName(const char* name, const char* wanted);
// Integers as C's atoi reads them (blanks, sign, digits; 0 without digits),
// clamped to the int range instead of overflowing.
int readInt(const char* text);
// "rrggbb" <-> 0x00BBGGRR; a digit that is missing or not hexadecimal is 0.
std::string colorText(uint32_t color);
uint32_t colorValue(const char* text);
} // namespace vzchatxml

class SVZChatImageItem
{
public:
    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; }
    const QString& content() const { return m_content; }
    void setContent(const QString& content) { m_content = content; }
    const QString& textSymbol() const { return m_textSymbol; }
    void setTextSymbol(const QString& symbol) { m_textSymbol = symbol; }
    bool isEmotion() const { return m_isEmotion; }
    void setIsEmotion(bool emotion) { m_isEmotion = emotion; }

    // False for a missing element; readXml also when "p" is absent.
    bool writeXml(TiXmlElement* element) const;
    bool readXml(const TiXmlElement* element);

private:
    int m_position = 0;
    QString m_content;
    QString m_textSymbol; // never written
    bool m_isEmotion = false;
};

class CVZChatMessageFormat
{
public:
    // An emoticon symbol -> its text symbol, "" when the set has none. The
    // emoticon set lives above this library; the UI installs the look-up.
    using TVZEmotionLookup = std::function<QString(const QString& symbol)>;
    static void setEmotionLookup(TVZEmotionLookup lookup);
    // An emoticon symbol -> the full path of its picture, "" when the set has
    // none. The chat log passes a look-up in the global set (the picPath of
    // CVZEmotionSet::findBySymbol's item).
    using TVZEmotionPicture = std::function<QString(const QString& symbol)>;

    void setType(int type) { m_type = type; }
    int type() const { return m_type; }
    void addItem(const SVZChatImageItem& item);
    QList<SVZChatImageItem>& items() { return m_items; }
    bool hasPicture() const { return m_hasPicture; }
    bool takeFirstItem(SVZChatImageItem& item);
    // Orders the items by position; of two at one position the first stays.
    void sortItems();

    const std::string& path() const { return m_path; }
    void setPath(std::string path) { m_path = std::move(path); }
    int size() const { return m_size; }
    void setSize(int size) { m_size = size; }
    const std::string& stateText() const { return m_stateText; }
    int state() const { return m_st; }
    int time() const { return m_time; }

    // Writes one document into printer (TinyXML's default layout, no
    // declaration); consumes the items. False only when nothing was written.
    bool toXml(const QString& text, const SVZChatFont& font, TiXmlPrinter& printer);
    // The same, as UTF-8 text.
    std::string toXmlText(const QString& text, const SVZChatFont& font);
    // True for a file notice (type, path and size filled); false for
    // everything else, text messages (text, font and items filled) included.
    // font is zeroed with its size 116 first.
    bool parseXml(const QString& xml, QString& text, SVZChatFont& font);
    bool parseXml(const std::string& xmlUtf8, QString& text, SVZChatFont& font);

    // The line's HTML, "<div class=\"content\"...>body</div>", into html. False
    // (html untouched) for a document that does not parse whole. True for
    // everything else; for a file message or file notice (type 1 or 2) and a
    // state notice (type 5) html stays untouched and the record holds their
    // fields. plain leaves the font out. Items whose position is not inside
    // the text are not drawn.
    bool toHtml(const std::string& xmlUtf8, QString& html, const TVZEmotionPicture& emotions, bool plain);
    bool toHtml(const QString& xml, QString& html, const TVZEmotionPicture& emotions, bool plain);

private:
    QList<SVZChatImageItem> m_items;
    bool m_hasPicture = false;
    std::string m_path;
    std::string m_stateText;
    int m_size = 0;
    int m_st = 0;
    int m_time = 0;
    int m_type = 0;
};
