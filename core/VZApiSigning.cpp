#include "VZApiSigning.h"

#include "VZMD5.h"
#include "VZTextUtil.h"

namespace vzcore {

const char* const kDefaultApiSigningKey = "5e0a1c7b93d4";

namespace {

std::string& signingKeySetting()
{
    static std::string key = kDefaultApiSigningKey;
    return key;
}

std::string signatureOf(const std::string& text)
{
    return urlEncode(CVZMD5::hex(text));
}

std::string formHead(int clerkId, int companyId, int visitorId, int websiteId)
{
    return "clerkid=" + std::to_string(clerkId) + "&companyid=" + std::to_string(companyId) +
           "&visitorid=" + std::to_string(visitorId) + "&websiteid=" + std::to_string(websiteId) +
           "&signature=" + wechatSignature(clerkId, companyId, visitorId, websiteId);
}

} // namespace

std::string apiSigningKey()
{
    return signingKeySetting();
}

void setApiSigningKey(std::string key)
{
    signingKeySetting() = key.empty() ? std::string(kDefaultApiSigningKey) : std::move(key);
}

std::string frequentPhraseSignature(int userId, int companyId, int time)
{
    return signatureOf(std::to_string(userId) + std::to_string(companyId) + apiSigningKey() +
                       std::to_string(time));
}

std::string wechatSignature(int clerkId, int companyId, int visitorId, int websiteId)
{
    return signatureOf(std::to_string(clerkId) + std::to_string(companyId) + apiSigningKey() +
                       std::to_string(visitorId) + std::to_string(websiteId));
}

std::string wechatMessageBody(int clerkId, int companyId, int visitorId, int websiteId,
                              const std::string& text)
{
    return formHead(clerkId, companyId, visitorId, websiteId) + "&msgcontent=" + urlEncode(text);
}

std::string wechatEndDialogBody(int clerkId, int companyId, int visitorId, int websiteId)
{
    return formHead(clerkId, companyId, visitorId, websiteId) + "&act=ENDDIALOG";
}

} // namespace vzcore
