#pragma once
// The simulated web endpoints (tests/service/web_services.py) as a child
// process, and the owner objects that the service requests report to.

#include "VZServiceRequests.h"
#include "services_fake_dialog.h"
#include "vztest_child.h"
#include "vztest_http.h"
#include "vztest_pump.h"
#include "vztest_shared_server.h"
#include "vztest_web_services.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace servicetest {

using vztest::unusedPort;
using vztest::WebServices;

// Runs the event loop until every transfer of the pool has ended.
inline bool waitForPool(int timeoutMs = 20000)
{
    return vztest::httpPoolSettled(timeoutMs);
}

struct MiniWinSettings : IVZWebsiteMiniWinSettings
{
    std::map<int, bool> flags;
    std::vector<std::pair<int, std::string>> results;
    void setMiniWinEnabled(int websiteId, bool enabled) override { flags[websiteId] = enabled; }
    void onMiniWinSetInfo(int code, std::string message) override { results.emplace_back(code, message); }
};

struct Owner : IVZServiceRequestOwner
{
    RecordingMainDialog dialog;
    MiniWinSettings sites;
    bool withDialog = true;
    bool withSites = true;
    std::string advert;
    std::string spread;
    CVZOnlineClerkMainDialogBase* mainDialog() override { return withDialog ? &dialog : nullptr; }
    std::int64_t serverTime() override { return 1700000000; }
    std::string advertUrl() override { return advert; }
    std::string spreadInfoUrl() override { return spread; }
    IVZWebsiteMiniWinSettings* websiteManagement() override { return withSites ? &sites : nullptr; }
};

} // namespace servicetest
