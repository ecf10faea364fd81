// The writers of XML on any text: an XML-RPC call and a chat record written
// with the input as a string, a member name, a line and a name are XML a
// conforming parser reads, whatever the bytes: only characters XML allows,
// every "&" an entity or a reference to such a character, and the text reads
// back as the input with what XML cannot hold replaced.
#include "VZChatRecordXml.h"
#include "VZClerkCommands.h"
#include "VZXmlText.h"
#include "XmlRpc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

bool hexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool allowedCodePoint(unsigned long cp)
{
    return cp == 0x9 || cp == 0xa || cp == 0xd || (cp >= 0x20 && cp <= 0xd7ff) ||
           (cp >= 0xe000 && cp <= 0xfffd) || (cp >= 0x10000 && cp <= 0x10ffff);
}

// Characters and references as XML 1.0 has them.
void checkXmlText(const std::string& text)
{
    if (!vzxml::isXmlText(text))
        std::abort();
    for (size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
        const char* p = text.c_str() + at + 1;
        bool known = false;
        for (const char* entity : {"lt;", "gt;", "amp;", "apos;", "quot;"})
            known = known || std::strncmp(p, entity, std::strlen(entity)) == 0;
        if (known)
            continue;
        if (*p++ != '#')
            std::abort();
        const bool hex = *p == 'x';
        p += hex;
        unsigned long cp = 0;
        const char* digits = p;
        for (; hex ? hexDigit(*p) : (*p >= '0' && *p <= '9'); ++p) {
            cp = cp * (hex ? 16 : 10) +
                 static_cast<unsigned long>(std::strtoul(std::string(1, *p).c_str(), nullptr, 16));
            if (cp > 0x10ffff)
                std::abort();
        }
        if (p == digits || *p != ';' || !allowedCodePoint(cp))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string expected = vzxml::xmlText(text);

    XmlRpc::XmlRpcValue call;
    call["this"]["contentstr"] = XmlRpc::XmlRpcValue(text);
    call["names"][text] = 1;
    const std::string written = call.toXml();
    checkXmlText(written);
    if (written.size() != call.xmlLength())
        std::abort();
    int offset = 0;
    XmlRpc::XmlRpcValue back;
    if (!back.fromXml(written, &offset) || !back.hasMember("this") || !back.hasMember("names") ||
        back["names"].size() != 1 || !(back["this"]["contentstr"] == XmlRpc::XmlRpcValue(expected)))
        std::abort();

    std::deque<CVZCMDSendTextMessage> messages;
    CVZCMDSendTextMessage line(text);
    line.setFrom(CVZContact::SVZContactKey(1, 5));
    line.setTo(CVZContact::SVZContactKey(0, 9));
    messages.push_back(line);
    const std::string record = vzchatrecord::writeChatRecord(messages, text, text);
    checkXmlText(record);
    std::vector<vzchatrecord::SVZChatRecordLine> lines;
    if (!vzchatrecord::readChatRecord(record, lines) || lines.size() != 1 || lines[0].fromName != expected)
        std::abort();
    return 0;
}
