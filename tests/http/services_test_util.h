#pragma once
// The simulated web endpoints (tests/service/web_services.py) as a child
// process, and the owner objects that the service requests report to.

#include "VZServiceRequests.h"
#include "services_fake_dialog.h"
#include "vztest_child.h"
#include "vztest_http.h"
#include "vztest_pump.h"
#include "vztest_shared_server.h"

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

// A synchronous GET for the control endpoints, on the calling thread.
class ControlRequest : public CVZHttpRequest
{
public:
    void onComplete(int, CVZHttpResponse) override {}
};

class WebServices
{
public:
    bool start()
    {
        if (!m_child.start({vztest::python3(), KWZKF_SOURCE_DIR "/tests/service/web_services.py"}))
            return false;
        m_port = std::atoi(m_child.startLine("the web services").c_str());
        return m_port > 0;
    }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::string api(const std::string& action) const { return url("/index.php?c=ApiClient&a=" + action); }
    // Body of a control call ("fault?mode=500" ...).
    std::string control(const std::string& what) const
    {
        ControlRequest request;
        request.setUrl(url("/control/" + what));
        return request.perform() == 0 ? request.body() : std::string();
    }

private:
    vztest::ChildProcess m_child;
    int m_port = 0;
};

using vztest::unusedPort;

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
