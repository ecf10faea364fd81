#include "VZCompanyClerkList.h"

#include "VZXmlDocument.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

const char* const kErrorElement = "errorInfo";
const char* const kUserIdAttribute = "UserId";
const char* const kClerkIdAttribute = "ClerkId";
const char* const kNameAttribute = "ClerkName";
const char* const kNickNameAttribute = "ClerkNickName";
const char* const kTalkCountAttribute = "TalkVisitorCount";
const char* const kStatusAttribute = "Status";
const char* const kErrorNoAttribute = "no";
const char* const kErrorMessageAttribute = "message";

// A decimal int32 written as nothing else ("12", "-3"); false otherwise.
bool readDecimal(const char* text, int& value)
{
    if (text == nullptr || *text == '\0') {
        return false;
    }
    const char* digits = (*text == '-' || *text == '+') ? text + 1 : text;
    if (*digits == '\0') {
        return false;
    }
    for (const char* p = digits; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
    }
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

int intAttribute(const TiXmlElement& element, const char* name)
{
    int value = 0;
    return readDecimal(element.Attribute(name), value) ? value : 0;
}

std::string textAttribute(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value != nullptr ? std::string(value) : std::string();
}

} // namespace

SVZCompanyClerkList readCompanyClerkList(const std::string& body)
{
    SVZCompanyClerkList list;
    if (body.size() > kVZClerkListMaxBytes) {
        return list;
    }
    TiXmlDocument document;
    if (!parseXmlText(document, body, TIXML_ENCODING_UTF8, kVZClerkListMaxBytes)) {
        return list;
    }
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* first = root != nullptr ? root->FirstChildElement() : nullptr;
    if (first == nullptr) {
        list.kind = SVZCompanyClerkList::Empty;
        return list;
    }
    if (first->ValueStr() == kErrorElement) {
        list.kind = SVZCompanyClerkList::ServiceError;
        list.errorNo = intAttribute(*first, kErrorNoAttribute);
        list.errorMessage = textAttribute(*first, kErrorMessageAttribute);
        return list;
    }
    list.kind = SVZCompanyClerkList::Clerks;
    for (const TiXmlElement* element = first; element != nullptr; element = element->NextSiblingElement()) {
        int userId = 0;
        if (!readDecimal(element->Attribute(kUserIdAttribute), userId) || userId <= 0 ||
            list.clerks.size() >= kVZClerkListMaxClerks) {
            ++list.skipped;
            continue;
        }
        CVZClerk clerk;
        clerk.setKey(CVZContact::KindClerk, userId);
        clerk.setClerkId(intAttribute(*element, kClerkIdAttribute));
        clerk.setName(textAttribute(*element, kNameAttribute));
        clerk.setNickName(textAttribute(*element, kNickNameAttribute));
        clerk.setTalkVisitorCount(intAttribute(*element, kTalkCountAttribute));
        clerk.setStatus(intAttribute(*element, kStatusAttribute));
        list.clerks.push_back(std::move(clerk));
    }
    return list;
}
