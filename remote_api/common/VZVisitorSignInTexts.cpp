#include "VZVisitorSignInTexts.h"
#include "VZXmlDocument.h"

#include "VZClerkCommands.h"
#include "VZLogFile.h"
#include "XmlRpcException.h"

#include <algorithm>
#include <vector>

namespace vzrpc {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where the one element that starts text ends (just past its end tag), or
// npos when the text is cut short, its tags do not pair, or it is not a
// <value> element. Only the markup counts: the bytes of text content (UTF-8
// cut short, GBK, anything) play no part, as in the codec.
std::size_t wholeValueEnd(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    std::vector<std::string> open;
    while (at < text.size()) {
        if (text[at] != '<') {
            at = text.find('<', at);
            continue;
        }
        const std::size_t close = text.find('>', at);
        if (close == std::string::npos)
            return std::string::npos;
        std::string tag = text.substr(at + 1, close - at - 1);
        at = close + 1;
        if (tag.empty() || tag[0] == '?' || tag[0] == '!')
            return std::string::npos;
        if (tag[0] == '/') {
            tag.erase(0, 1);
            while (!tag.empty() && isBlank(tag.back()))
                tag.pop_back();
            if (open.empty() || open.back() != tag)
                return std::string::npos;
            open.pop_back();
        } else if (tag.back() != '/') {
            tag.erase(std::find_if(tag.begin(), tag.end(), isBlank), tag.end());
            if (open.empty() && tag != "value")
                return std::string::npos;
            open.push_back(tag);
            if (int(open.size()) > kVZXmlMaxDepth)
                return std::string::npos;
        } else if (open.empty()) {
            return std::string::npos; // <value/> holds no struct
        }
        if (open.empty())
            return at;
    }
    return std::string::npos;
}

// The codec reads cut-short text forgivingly (an unfinished struct, or a
// number cut in two, still parses), which would name the wrong visitor: a
// notice text must be one whole <value> element, read by the codec to its
// end tag, with nothing but blanks after it.
bool readWholeValue(const std::string& text, XmlRpc::XmlRpcValue& value)
{
    const std::size_t end = wholeValueEnd(text);
    if (end == std::string::npos)
        return false;
    for (std::size_t i = end; i < text.size(); ++i) {
        if (!isBlank(text[i]))
            return false;
    }
    int offset = 0;
    return value.fromXml(text, &offset) && std::size_t(offset) == end;
}

} // namespace

template <class E> bool decodeSignInText(const std::string& text, std::optional<E>& out, std::string* why)
{
    out.reset();
    if (text.empty())
        return true;
    auto fail = [why](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (text.size() > kVZXmlSignInTextMaxBytes)
        return fail("is too large");
    XmlRpc::XmlRpcValue value;
    if (!readWholeValue(text, value))
        return fail("is no XML-RPC value");
    if (value.getType() != XmlRpc::XmlRpcValue::TypeStruct)
        return fail("holds no struct");
    E entity;
    try {
        entity.fromXml(value);
    } catch (const XmlRpc::XmlRpcException&) {
        return fail("has a member of the wrong type");
    }
    if (entity.visitorid > 0)
        out = std::move(entity);
    return true;
}

template bool decodeSignInText<CVZBaseVisitorInfo>(const std::string&, std::optional<CVZBaseVisitorInfo>&,
                                                   std::string*);
template bool decodeSignInText<CVZBaseVisitorState>(const std::string&, std::optional<CVZBaseVisitorState>&,
                                                    std::string*);
template bool decodeSignInText<CVZBaseWebRecord>(const std::string&, std::optional<CVZBaseWebRecord>&,
                                                 std::string*);
template bool decodeSignInText<CVZBaseVisitCount>(const std::string&, std::optional<CVZBaseVisitCount>&,
                                                  std::string*);

SVZVisitorSignIn decodeVisitorSignIn(const CVZVisitorSignInNotifyCommand& notice, CVZLogFile* log)
{
    SVZVisitorSignIn result;
    auto decode = [&](const std::string& text, auto& out, const char* which) {
        std::string why;
        if (decodeSignInText(text, out, &why) || !log)
            return;
        log->write(0, "visitor sign-in notice of visitor " + std::to_string(notice.visitorId()) + ": its " +
                          which + " text " + why + ", left out");
    };
    decode(notice.visitorInfoText(), result.visitorInfo, "visitor card");
    decode(notice.visitorStateText(), result.visitorState, "visitor state");
    decode(notice.webRecordText(), result.webRecord, "visited page");
    decode(notice.visitCountText(), result.visitCount, "visit count");
    return result;
}

} // namespace vzrpc
