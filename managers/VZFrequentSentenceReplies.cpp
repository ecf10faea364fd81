#include "VZFrequentSentenceReplies.h"

#include "VZTextUtil.h"

namespace vzsentences {
namespace {

// The items of a list element: its first child element and every sibling
// element after it, whatever their names.
template <class F> void forEachChild(const TiXmlElement* list, F&& visit)
{
    if (!list) {
        return;
    }
    for (const TiXmlElement* item = list->FirstChildElement(); item; item = item->NextSiblingElement()) {
        visit(*item);
    }
}

// The sentences of one group: the element "item" under G/phrase and every
// sibling element after it.
template <class F> void forEachPhrase(const TiXmlElement& group, F&& visit)
{
    const TiXmlElement* phrases = group.FirstChildElement("phrase");
    if (!phrases) {
        return;
    }
    for (const TiXmlElement* item = phrases->FirstChildElement("item"); item;
         item = item->NextSiblingElement()) {
        visit(*item);
    }
}

// The groups under `listName` with their sentences; a web site's groups and
// sentences also name their web site, and its groups their count.
SVZSentenceList readList(const TiXmlElement& data, const char* listName, bool personal)
{
    SVZSentenceList list;
    forEachChild(data.FirstChildElement(listName), [&](const TiXmlElement& g) {
        CVZFrequentSentenceGroup group;
        group.setId(childNumber(g, "id"));
        group.setName(childText(g, "name"));
        if (!personal) {
            group.setCount(childNumber(g, "count"));
            group.setWebsiteId(childNumber(g, "websiteid"));
        }
        list.groups.push_back(group);
        forEachPhrase(g, [&](const TiXmlElement& item) {
            CVZFrequentSentence phrase;
            phrase.setId(childNumber(item, "id"));
            if (!personal) {
                phrase.setWebsiteId(childNumber(item, "websiteid"));
            }
            phrase.setGroupId(childNumber(item, "groupid"));
            phrase.setContent(childText(item, "content"));
            phrase.setTitle(childText(item, "title"));
            phrase.setPersonal(personal ? 1 : 0);
            list.phrases.push_back(phrase);
        });
    });
    return list;
}

} // namespace

SVZApiReply readApiReply(int transferCode, int httpStatus, const std::string& body, TiXmlDocument& document)
{
    SVZApiReply reply;
    if (transferCode != 0 || httpStatus != 200 || body.empty()) {
        reply.code = kReplyTransfer;
        return reply;
    }
    parseXmlText(document, body, TIXML_ENCODING_UTF8, kVZXmlServiceReplyMaxBytes);
    const TiXmlElement* root = document.RootElement();
    if (document.Error() || !root || compareNoCase(root->ValueStr(), "data") != 0) {
        reply.code = kReplyNotData;
        return reply;
    }
    if (const TiXmlElement* error = root->FirstChildElement("errorInfo")) {
        reply.hasError = true;
        const char* number = error->Attribute("no");
        reply.code = number ? decimalValue(number) : kReplyNoNumber;
        if (number) {
            const char* message = error->Attribute("message");
            reply.message = message ? message : "";
        }
    }
    return reply;
}

std::string childText(const TiXmlElement& parent, const char* name)
{
    const TiXmlElement* child = parent.FirstChildElement(name);
    const char* text = child ? child->GetText() : nullptr;
    return text ? text : "";
}

int childNumber(const TiXmlElement& parent, const char* name)
{
    return decimalValue(childText(parent, name).c_str());
}

SVZSentenceList readPersonalList(const TiXmlElement& data)
{
    return readList(data, "UserFrequentPhraseGroup", true);
}

SVZSentenceList readWebsiteList(const TiXmlElement& data)
{
    return readList(data, "frequentPhraseGroup", false);
}

bool readChangedId(const TiXmlElement& data, const char* parent, const char* child, int& id)
{
    const TiXmlElement* element = data.FirstChildElement(parent);
    if (!element) {
        return false;
    }
    id = childNumber(*element, child);
    return true;
}

std::map<int, SVZGroupResult> readGroupResults(const TiXmlElement& data)
{
    std::map<int, SVZGroupResult> results;
    forEachChild(data.FirstChildElement("phraseGroup"), [&](const TiXmlElement& item) {
        SVZGroupResult r;
        r.localGid = childNumber(item, "localGid");
        r.serverGroupId = childNumber(item, "serverGroupId");
        r.result = childNumber(item, "result");
        results[r.localGid] = r;
    });
    return results;
}

std::map<int, SVZPhraseResult> readPhraseResults(const TiXmlElement& data)
{
    std::map<int, SVZPhraseResult> results;
    forEachChild(data.FirstChildElement("phrase"), [&](const TiXmlElement& item) {
        SVZPhraseResult r;
        r.localPid = childNumber(item, "localPid");
        r.serverPhraseId = childNumber(item, "serverPhraseId");
        r.serverGroupId = childNumber(item, "serverGroupId");
        r.result = childNumber(item, "result");
        results[r.localPid] = r;
    });
    return results;
}

} // namespace vzsentences
