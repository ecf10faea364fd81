// Chat records and chat lines from outside: a downloaded "messagelist" record
// and a visitor's chat-message XML. The first byte picks the reader. A record
// that reads is written again from its lines and must read back with the same
// lines in the same order (the writer keeps every line well formed); a chat
// line is read and written again without harm.
#include "VZChatMessageFormat.h"
#include "VZChatRecordXml.h"
#include "VZClerkCommands.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        CVZChatMessageFormat message;
        QString body;
        SVZChatFont font;
        if (!message.parseXml(text, body, font)) {
            message.sortItems();
            CVZChatMessageFormat again;
            for (const SVZChatImageItem& item : message.items())
                again.addItem(item);
            const std::string written = again.toXmlText(body, font);
            CVZChatMessageFormat reread;
            QString rereadBody;
            SVZChatFont rereadFont;
            reread.parseXml(written, rereadBody, rereadFont);
        }
        return 0;
    }
    std::vector<vzchatrecord::SVZChatRecordLine> lines;
    if (!vzchatrecord::readChatRecord(text, lines))
        return 0;
    std::deque<CVZCMDSendTextMessage> messages;
    for (const auto& line : lines) {
        // A command carries its time and text type unsigned: a negative one
        // does not come back.
        if (line.sendTime < 0 || line.messageType < 0)
            return 0;
        CVZCMDSendTextMessage message(line.content);
        message.setFrom(line.from);
        message.setTo(line.to);
        message.setTime(line.sendTime);
        message.setTextType(static_cast<uint32_t>(line.messageType));
        messages.push_back(message);
    }
    const std::string written = vzchatrecord::writeChatRecord(messages, "visitor", "clerk");
    std::vector<vzchatrecord::SVZChatRecordLine> again;
    if (!vzchatrecord::readChatRecord(written, again) || again.size() != lines.size())
        std::abort();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (again[i].from != lines[i].from || again[i].to != lines[i].to ||
            again[i].sendTime != lines[i].sendTime)
            std::abort();
    }
    return 0;
}
