#include "VZVisitorSignInTexts.h"
#include "VZXmlDocument.h"

#include "VZClerkCommands.h"
#include "VZLogFile.h"
#include "XmlRpcException.h"

#include <tinyxml.h>

namespace vzrpc {

namespace {

// The codec reads cut-short text forgivingly (an unfinished struct, or a
// number cut in two, still parses), which would name the wrong visitor; a
// notice text must be one whole, well-formed <value> element.
bool isWholeValueElement(const std::string& text)
{
    TiXmlDocument document;
    parseXmlText(document, text, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = document.RootElement();
    return !document.Error() && root && root->ValueStr() == "value" && !root->NextSiblingElement();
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
    XmlRpc::XmlRpcValue value;
    int offset = 0;
    if (!isWholeValueElement(text) || !value.fromXml(text, &offset))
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

std::optional<SVZVisitorSignIn> decodeVisitorSignIn(const CVZVisitorSignInNotifyCommand& notice,
                                                    CVZLogFile* log)
{
    SVZVisitorSignIn result;
    std::string why;
    const char* which = nullptr;
    if (!decodeSignInText(notice.visitorInfoText(), result.visitorInfo, &why))
        which = "visitor card";
    else if (!decodeSignInText(notice.visitorStateText(), result.visitorState, &why))
        which = "visitor state";
    else if (!decodeSignInText(notice.webRecordText(), result.webRecord, &why))
        which = "visited page";
    else if (!decodeSignInText(notice.visitCountText(), result.visitCount, &why))
        which = "visit count";
    if (!which)
        return result;
    if (log)
        log->write(0, "visitor sign-in notice of visitor " + std::to_string(notice.visitorId()) +
                          " dropped: its " + which + " text " + why);
    return std::nullopt;
}

} // namespace vzrpc
