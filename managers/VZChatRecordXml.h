#pragma once
// The "messagelist" document: one conversation of a visitor with a clerk as
// the content of a chat record on the service. Each "message" element carries
// the sender and receiver (id, kind, name), the send time and the text type
// as attributes, and the line's XML element (a chat message "m", a file
// notice "savefile") as its one child, inserted as it is.
// The writer is used by the uploads, the reader by the history of a
// transferred visitor. Free functions, no state: any thread.

#include "VZContact.h"

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

class CVZCMDSendTextMessage;
class CVZOnlineClerkMainDialogBase;

// A chat record downloaded from the service holds one whole conversation.
constexpr size_t kVZXmlChatRecordMaxBytes = 8 * 1024 * 1024;

namespace vzchatrecord {

// One "message" element as read back.
struct SVZChatRecordLine
{
    CVZContact::SVZContactKey from;
    CVZContact::SVZContactKey to;
    std::string fromName;
    std::string toName;
    int sendTime = 0;
    int messageType = 0;
    std::string content; // the printed element of the line
};

// The document of the messages, in their order (declaration, root
// "messagelist", TinyXML's default layout). The visitor's messages are named
// visitorName, the clerk's clerkName. A text that is one well-formed element,
// with nothing but blanks around it, is inserted as it is, whatever its name;
// any other text is kept whole as the text of a plain message, so that
// nothing a visitor typed is lost and the document stays well formed.
std::string writeChatRecord(const std::deque<CVZCMDSendTextMessage>& messages, const std::string& visitorName,
                            const std::string& clerkName);

// The lines of a record; false (and no lines) when it is not a messagelist
// whose every message has its numbers, names and a child element (its "m"
// child, else its first one).
bool readChatRecord(const std::string& text, std::vector<SVZChatRecordLine>& lines);

// The history text of a transferred visitor's last record: the last-clerk
// block and every line, formatted by the main window; "" when the record
// cannot be read or when any of its lines was sent by or to `own`.
std::string historyHtml(const std::string& text, const CVZContact::SVZContactKey& own,
                        CVZOnlineClerkMainDialogBase& dialog);

// Whether a text the service gives back is the one this client sent, as far
// as the call that carried it lets anyone tell: the XML the call was written
// in replaced what XML cannot hold and delivered line ends as LF, so a
// service keeps those and never the bytes as sent.
bool sameAsStored(const std::string& sent, const std::string& stored);

} // namespace vzchatrecord
