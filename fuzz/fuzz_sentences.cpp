// The web API's sentence replies on untrusted bytes: the personal list and
// change replies of every kind, a web site's list and the two upload results
// are read without reading outside the reply or crashing, and applied to a
// management that has no module (so nothing leaves the process).
#include "VZFrequentSentenceManagement.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    const CVZHttpResponse response("HTTP/1.1 200 OK\r\n\r\n", body);
    CVZFrequentSentenceManagement manager;

    // Each request deletes itself at the end of onResponse; kind 8 does not exist.
    for (int kind = 1; kind <= 8; ++kind) {
        auto* request = new CVZMyFrequentSentenceRequest(manager.requestOwner(), kind);
        request->setPhraseArgs(3, 4, 5, "t", "c");
        request->onResponse(0, response);
    }
    (new CVZFrequentSentenceRequest(manager.requestOwner(), 3))->onResponse(0, response);
    for (int kind = 1; kind <= 3; ++kind) {
        (new CVZFrequentSentenceUploadRequest(kind, manager.requestOwner(), 0))->onResponse(0, response);
    }

    TiXmlDocument document;
    if (vzsentences::readApiReply(0, 200, body, document).code == vzsentences::kReplyOk) {
        const TiXmlElement& root = *document.RootElement();
        vzsentences::readGroupResults(root);
        vzsentences::readPhraseResults(root);
    }
    for (const auto& group : manager.personalGroups()) {
        manager.personalPhrases(group->id());
    }
    return 0;
}
