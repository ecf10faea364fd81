#pragma once
// Readers of the web API's sentence replies ("userFrequentPhrase" and
// "getFrequentPhrase"): the envelope (transfer, status, a "data" root, an
// errorInfo) and the lists and results inside it. Pure functions over the
// reply text: no state, callable from any thread; every value that is
// missing reads as 0 or "", and nothing is trusted to be well formed.

#include "VZFrequentSentence.h"
#include "VZXmlDocument.h"

#include <map>
#include <string>
#include <vector>

namespace vzsentences {

// Failure codes of the sentence requests; any other non-zero code is the
// service's own number from errorInfo.
enum EVZReplyCode
{
    kReplyOk = 0,
    kReplyNotData = 1,        // not XML with a root element, or the root is not "data"
    kReplyTransfer = 2,       // transfer failed, status not 200, empty body, unknown kind
    kReplyNoNumber = 3,       // errorInfo without "no"
    kReplyNoMemory = 4,       // kept for the code table; this build never runs out quietly
    kReplyUploadFirst = 1502, // the personal list waits for the one-time upload
};

struct SVZApiReply
{
    int code = kReplyOk;
    std::string message;   // errorInfo's "message"
    bool hasError = false; // an errorInfo came, even one numbered 0: the data is not applied
};

// The envelope. On kReplyOk the document holds the reply and its root is the
// "data" element (name compared without regard to case).
SVZApiReply readApiReply(int transferCode, int httpStatus, const std::string& body, TiXmlDocument& document);

// The text of a child element; "" when the element or its text is missing.
std::string childText(const TiXmlElement& parent, const char* name);
// The decimal number of a child element; 0 when missing or empty.
int childNumber(const TiXmlElement& parent, const char* name);

struct SVZSentenceList
{
    std::vector<CVZFrequentSentenceGroup> groups;
    std::vector<CVZFrequentSentence> phrases; // in reply order, each with its group id
};

// data/UserFrequentPhraseGroup: personal groups (web site -1) and sentences
// (personal 1).
SVZSentenceList readPersonalList(const TiXmlElement& data);
// data/frequentPhraseGroup: web-site groups and sentences (personal 0), each
// with the web site the reply names.
SVZSentenceList readWebsiteList(const TiXmlElement& data);
// The id of data/<parent>/<child> of the change replies; false when the
// parent element is missing.
bool readChangedId(const TiXmlElement& data, const char* parent, const char* child, int& id);

struct SVZGroupResult
{
    int localGid = 0;
    int serverGroupId = 0;
    int result = 0;
};
struct SVZPhraseResult
{
    int localPid = 0;
    int serverPhraseId = 0;
    int serverGroupId = 0;
    int result = 0;
};
// Results of the one-time upload, keyed by the local id (a later item with
// the same key wins). data/phraseGroup and data/phrase respectively.
std::map<int, SVZGroupResult> readGroupResults(const TiXmlElement& data);
std::map<int, SVZPhraseResult> readPhraseResults(const TiXmlElement& data);

} // namespace vzsentences
