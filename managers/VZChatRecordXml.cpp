#include "VZChatRecordXml.h"

#include "VZChatMessageFormat.h"
#include "VZClerkCommands.h"
#include "VZDialogInterfaces.h"
#include "VZXmlDocument.h"
#include "VZXmlText.h"

#include <cctype>
#include <climits>
#include <memory>

namespace vzchatrecord {

namespace {

constexpr const char* kRoot = "messagelist";
constexpr const char* kMessage = "message";

bool isMessageElement(const TiXmlElement* element)
{
    const std::string name = element->ValueStr();
    return name.size() == 1 && std::tolower(static_cast<unsigned char>(name[0])) == 'm';
}

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The line's text when it is one well-formed element (a chat message, a file
// notice, whatever its name), else a plain text message holding the text.
// Anything beside the element but blanks (a declaration, a comment, text
// after it) would be lost by inserting the element alone, and what inside it
// is neither element nor text, or a name XML does not take, TinyXML would
// print back as no XML reads it: such a text is kept whole as plain text.
std::unique_ptr<TiXmlNode> messageElement(const std::string& text)
{
    TiXmlDocument parsed;
    const size_t first = text.find_first_not_of(" \t\n\r");
    if (first != std::string::npos && text[first] == '<' &&
        parseXmlText(parsed, text, TIXML_ENCODING_UTF8, kVZXmlChatMessageMaxBytes) && parsed.RootElement() &&
        parsed.FirstChild() == parsed.RootElement() && parsed.LastChild() == parsed.RootElement()) {
        // The same parse once more, to learn where the element ends.
        auto element = std::make_unique<TiXmlElement>("");
        const char* begin = text.c_str() + first;
        const char* end = element->Parse(begin, nullptr, TIXML_ENCODING_UTF8);
        const char* const last = text.c_str() + text.size();
        while (end && end < last && blank(*end)) {
            ++end;
        }
        if (end == last && vzxml::printsWellFormed(*element)) {
            return element;
        }
    }
    auto plain = std::make_unique<TiXmlElement>(vzchatxml::kMessage);
    plain->SetAttribute(vzchatxml::kType, 0);
    plain->SetAttribute(std::string(vzchatxml::kText), text);
    return plain;
}

// A decimal int as a text stream reads it: blanks, an optional sign, digits;
// false without digits or when it does not fit.
bool leadingInt(const char* text, int& value)
{
    if (!text) {
        return false;
    }
    while (std::isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    if (*text < '0' || *text > '9') {
        return false;
    }
    long long number = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        number = number * 10 + (*text - '0');
        if (number > static_cast<long long>(INT_MAX) + 1) {
            return false;
        }
    }
    number = negative ? -number : number;
    if (number > INT_MAX || number < INT_MIN) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

} // namespace

std::string writeChatRecord(const std::deque<CVZCMDSendTextMessage>& messages, const std::string& visitorName,
                            const std::string& clerkName)
{
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
    auto* root = new TiXmlElement(kRoot);
    document.LinkEndChild(root);
    const auto nameOf = [&](const CVZContact::SVZContactKey& key) {
        return key.kind == CVZContact::KindVisitor ? visitorName : clerkName;
    };
    for (const CVZCMDSendTextMessage& message : messages) {
        auto* element = new TiXmlElement(kMessage);
        root->LinkEndChild(element);
        element->SetAttribute("from", message.from().id);
        element->SetAttribute("fromtype", message.from().kind);
        element->SetAttribute(std::string("fromname"), nameOf(message.from()));
        element->SetAttribute("to", message.to().id);
        element->SetAttribute("totype", message.to().kind);
        element->SetAttribute(std::string("toname"), nameOf(message.to()));
        element->SetAttribute("sendtime", std::to_string(message.time()).c_str());
        element->SetAttribute("messagetype", std::to_string(message.textType()).c_str());
        element->LinkEndChild(messageElement(message.text()).release());
    }
    vzxml::prepareForPrinter(document);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.CStr();
}

bool readChatRecord(const std::string& text, std::vector<SVZChatRecordLine>& lines)
{
    lines.clear();
    TiXmlDocument document;
    if (!parseXmlText(document, text, TIXML_ENCODING_UTF8, kVZXmlChatRecordMaxBytes)) {
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (!root) {
        return false;
    }
    for (const TiXmlElement* element = root->FirstChildElement(kMessage); element;
         element = element->NextSiblingElement(kMessage)) {
        SVZChatRecordLine line;
        const char* fromName = element->Attribute("fromname");
        const char* toName = element->Attribute("toname");
        // The chat message, else the one element a line may be instead (a
        // file notice).
        const TiXmlElement* body = element->FirstChildElement();
        while (body && !isMessageElement(body)) {
            body = body->NextSiblingElement();
        }
        if (!body) {
            body = element->FirstChildElement();
        }
        if (!leadingInt(element->Attribute("from"), line.from.id) ||
            !leadingInt(element->Attribute("fromtype"), line.from.kind) ||
            !leadingInt(element->Attribute("to"), line.to.id) ||
            !leadingInt(element->Attribute("totype"), line.to.kind) ||
            !leadingInt(element->Attribute("messagetype"), line.messageType) ||
            !leadingInt(element->Attribute("sendtime"), line.sendTime) || !fromName || !toName || !body) {
            lines.clear();
            return false;
        }
        line.fromName = fromName;
        line.toName = toName;
        TiXmlPrinter printer;
        body->Accept(&printer);
        line.content = printer.CStr();
        lines.push_back(std::move(line));
    }
    return true;
}

bool sameAsStored(const std::string& sent, const std::string& stored)
{
    return sent == stored || vzxml::asDelivered(sent) == vzxml::asDelivered(stored);
}

std::string historyHtml(const std::string& text, const CVZContact::SVZContactKey& own,
                        CVZOnlineClerkMainDialogBase& dialog)
{
    std::vector<SVZChatRecordLine> lines;
    if (!readChatRecord(text, lines)) {
        return std::string();
    }
    for (const SVZChatRecordLine& line : lines) {
        if (line.from == own || line.to == own) {
            return std::string(); // this clerk's own conversation
        }
    }
    std::string html;
    bool first = true;
    for (const SVZChatRecordLine& line : lines) {
        if (first) {
            first = false;
            html = dialog.formatLastChatTip(line.from.kind != CVZContact::KindClerk ? line.toName
                                                                                    : line.fromName);
        }
        SVZChatHistoryRecord record;
        record.name = line.fromName;
        record.content = line.content;
        record.time = line.sendTime;
        record.type = line.messageType;
        html += dialog.formatHistoryMessage(record);
    }
    return html;
}

} // namespace vzchatrecord
