#pragma once
// One page a visitor opened on one of the company's web sites: filled from
// the visited-page text of a visitor's sign-in notice, kept by the clerk
// module and handed to the window that shows the visitor's access track.
// A plain value.

#include <cstdint>
#include <string>

struct SVZVisitorPageRecord
{
    int32_t websiteId = 0;
    int32_t visitorId = 0;
    int32_t insertTime = 0; // Unix seconds of the visit
    std::string webName;    // page title
    std::string webUrl;

    void setWebsiteId(int32_t value) { websiteId = value; }
    void setVisitorId(int32_t value) { visitorId = value; }
    void setInsertTime(int32_t value) { insertTime = value; }
    void setWebName(std::string value) { webName = std::move(value); }
    void setWebUrl(std::string value) { webUrl = std::move(value); }
    std::string getWebName() const { return webName; }
    std::string getWebUrl() const { return webUrl; }
};
