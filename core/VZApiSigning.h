#pragma once
// The web API's signatures and the key they are made with. The key is a
// setting: the controller's client-settings loader reads it from config.xml
// at start and installs it with setApiSigningKey; until then the built-in
// default holds. The server checks every signature against the same key.
// The key is a secret: it is never logged or shown.
//
// A signature is the MD5 digest, in 32 lower-case hexadecimal digits, of the
// decimal ids, the key and (for URLs) the Unix time, URL-encoded for use in a
// query or form.

#include <string>

namespace vzcore {

// 12 lower-case hexadecimal characters, shared with the simulated service.
extern const char* const kDefaultApiSigningKey;

std::string apiSigningKey();
// An empty text restores the default.
void setApiSigningKey(std::string key);

// "%d%d%s%d" of (user id, company id, key, time), digested and URL-encoded.
std::string frequentPhraseSignature(int userId, int companyId, int time);
// "%d%d%s%d%d" of (clerk id, company id, key, visitor id, web-site id),
// digested and URL-encoded; it carries no time.
std::string wechatSignature(int clerkId, int companyId, int visitorId, int websiteId);

// The form bodies of the WeChat post: a chat text (URL-encoded into
// "msgcontent") and the end of a dialogue.
std::string wechatMessageBody(int clerkId, int companyId, int visitorId, int websiteId,
                              const std::string& text);
std::string wechatEndDialogBody(int clerkId, int companyId, int visitorId, int websiteId);

} // namespace vzcore
