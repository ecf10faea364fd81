#pragma once
// Chat-message documents that are not one whole document: cut short, or with
// something after the root that TinyXML would stop at without an error. None
// of them may be read as a message.

#include <string>
#include <vector>

namespace vztest {

struct SMalformedChatMessage
{
    const char* what;
    std::string xml;
};

inline const std::vector<SMalformedChatMessage>& malformedChatMessages()
{
    static const std::vector<SMalformedChatMessage> documents = {
        {"text that is not XML", "hello <b>world</b>"},
        {"empty", ""},
        {"cut short in an attribute", "<m type=\"0\" t=\"hello"},
        {"cut short before the end tag", "<m t=\"hello\"><f p=\"0\" c=\"/wx\" b=\"1\"/>"},
        {"markup after a CRLF", "<m t=\"hello\"/>\r\n<script>alert(1)</script>"},
        {"text after a CRLF", "<m t=\"hello\"/>\r\nmore text"},
        {"text after the root", "<m t=\"hello\"/>tail"},
        {"a broken element after the root", "<m t=\"hello\"/><m t=\""},
        {"a NUL and text after the root", std::string("<m t=\"hello\"/>") + std::string(1, '\0') + "tail"},
        {"a second root", "<m t=\"hello\"/><m t=\"again\"/>"},
        {"a file notice cut short", "<savefile type=\"1\" path=\"a"},
        {"a file notice with text after it", "<savefile type=\"1\" path=\"a\" size=\"1\"/>\r\nx"},
    };
    return documents;
}

} // namespace vztest
