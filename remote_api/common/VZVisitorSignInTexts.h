#pragma once
// The visitor sign-in notice ("CLESIGN") carries the visitor's card, state,
// visited page and visit count, each as the text of one XML-RPC value that
// holds a struct. These functions read them into the remote entities.
//
// The texts come from the message server and are not trusted: a text that is
// no whole XML-RPC struct (cut short, say), or whose members have the wrong
// type, is reported and never read half-way; a text that names no usable
// visitor gives no entity. The bytes inside strings are taken as they come: a
// character the service cut short or a GBK text spoils nothing.

#include "clerks/VZBaseVisitorInfo.h"
#include "messages/VZBaseVisitCount.h"
#include "messages/VZBaseWebRecord.h"
#include "records/VZBaseVisitorState.h"

#include <optional>
#include <string>

class CVZLogFile;
class CVZVisitorSignInNotifyCommand;

namespace vzrpc {

// Reads one value text into a default entity; members that the text lacks
// keep their defaults. True with `out` set when the entity names a visitor
// (visitorid above 0); true with `out` empty for an empty text or one without
// a usable visitor id; false with `why` set (when given) when the text is
// larger than a notice text may be, is no whole XML-RPC value, its value is no
// struct or a member has the wrong type.
template <class E>
bool decodeSignInText(const std::string& text, std::optional<E>& out, std::string* why = nullptr);

extern template bool decodeSignInText<CVZBaseVisitorInfo>(const std::string&,
                                                          std::optional<CVZBaseVisitorInfo>&, std::string*);
extern template bool decodeSignInText<CVZBaseVisitorState>(const std::string&,
                                                           std::optional<CVZBaseVisitorState>&, std::string*);
extern template bool decodeSignInText<CVZBaseWebRecord>(const std::string&, std::optional<CVZBaseWebRecord>&,
                                                        std::string*);
extern template bool decodeSignInText<CVZBaseVisitCount>(const std::string&,
                                                         std::optional<CVZBaseVisitCount>&, std::string*);

// The four entities of one notice; each is present only when its text named
// a visitor.
struct SVZVisitorSignIn
{
    std::optional<CVZBaseVisitorInfo> visitorInfo;
    std::optional<CVZBaseVisitorState> visitorState;
    std::optional<CVZBaseWebRecord> webRecord;
    std::optional<CVZBaseVisitCount> visitCount;
};

// All four texts of a notice. Each text is read on its own, as each is
// applied on its own: an unusable one is left out (its entity absent, one line
// in `log` when given) and the others still arrive.
SVZVisitorSignIn decodeVisitorSignIn(const CVZVisitorSignInNotifyCommand& notice, CVZLogFile* log = nullptr);

} // namespace vzrpc
