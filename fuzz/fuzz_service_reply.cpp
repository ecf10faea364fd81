// The plain-XML replies of the service's web endpoints and the enciphered
// upload reply on untrusted bytes: every request reads its reply without
// reading outside it or crashing, and hands on what it found.
#include "VZClerkFiles.h"
#include "VZServiceRequests.h"

#include <cstdint>
#include <string>

namespace {

struct Sites : IVZWebsiteMiniWinSettings
{
    void setMiniWinEnabled(int, bool) override {}
    void onMiniWinSetInfo(int, std::string) override {}
};

struct Owner : IVZServiceRequestOwner
{
    Sites sites;
    CVZOnlineClerkMainDialogBase* mainDialog() override { return nullptr; }
    std::int64_t serverTime() override { return 0; }
    std::string advertUrl() override { return std::string(); }
    std::string spreadInfoUrl() override { return std::string(); }
    IVZWebsiteMiniWinSettings* websiteManagement() override { return &sites; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    const CVZHttpResponse response("HTTP/1.1 200 OK\r\n\r\n", body);
    static Owner owner;
    static CVZClerkAdvertHolder advert;
    static CVZClerkConsultHolder news;
    static CVZClerkFileHandler handler;

    // Each request deletes itself at the end of onResponse.
    auto* wechat = new CVZWechatMessageRequest;
    wechat->setOwner(&owner);
    wechat->onResponse(0, response);

    auto* mini = new CVZInitativeConfigRequest;
    mini->setOwner(&owner);
    mini->onResponse(0, response);

    auto* ad = new CVZAdvertisementRequest;
    ad->setOwner(&advert);
    ad->onResponse(0, response);

    auto* spread = new CVZClerkConsultRequest;
    spread->setOwner(&news);
    spread->onResponse(0, response);

    auto* upload = new CVZClerkUploadFileRequest;
    upload->setFileHandler(&handler);
    upload->onResponse(0, response);
    return 0;
}
