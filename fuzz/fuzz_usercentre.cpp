// User-centre replies on untrusted bytes: the reply checks, deciphering, the
// XML envelope, the user and module readers and the masking of reported texts
// never read outside the input and never crash, whatever the body holds.
#include "VZModuleManagementClient.h"
#include "VZUserCentreProtocol.h"
#include "VZUserManagementClient.h"

#include <tinyxml.h>

#include <cstdint>
#include <string>

namespace {

void readChildren(const CVZUserCentreReply& reply)
{
    if (!reply.root())
        return;
    for (const TiXmlElement* e = reply.root()->FirstChildElement(); e; e = e->NextSiblingElement()) {
        CVZUserInfo info;
        readUserInfo(e, info);
        CVZWebAppModule module;
        readWebAppModule(e, "token", module);
        vzuc::textAttribute(e, "message");
        vzuc::numberAttribute(e, "no");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    const CVZHttpResponse response("HTTP/1.1 200 OK\r\n\r\n", body);

    CVZUserCentreReply plain;
    if (plain.check(0, response) == VZUC_OK) {
        plain.usePlainText(response);
        plain.parse();
        readChildren(plain);
        maskReplySecrets(plain.text());
    }

    CVZUserCentreReply enciphered;
    enciphered.decipher(response, userCentreTextKey());
    enciphered.parse();
    readChildren(enciphered);
    maskReplySecrets(enciphered.text());
    return 0;
}
