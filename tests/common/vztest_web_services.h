#pragma once
// The simulated web endpoints (tests/service/web_services.py) as a child
// process: the API the clerk module calls, the files it downloads, and the
// control calls with which a test sets up faults and reads what arrived.

#include "VZHttpRequest.h"
#include "vztest_child.h"

#include <cstdlib>
#include <string>

namespace vztest {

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
        if (!m_child.start({python3(), KWZKF_SOURCE_DIR "/tests/service/web_services.py"}))
            return false;
        m_port = std::atoi(m_child.startLine("the web services").c_str());
        return m_port > 0;
    }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // The API address of `action`; more of the query may follow it.
    std::string api(const std::string& action) const { return url("/index.php?c=ApiClient&a=" + action); }
    // Body of a control call ("fault?mode=500" ...); "" when it failed.
    std::string control(const std::string& what) const
    {
        ControlRequest request;
        request.setUrl(url("/control/" + what));
        return request.perform() == 0 ? request.body() : std::string();
    }

private:
    ChildProcess m_child;
    int m_port = 0;
};

} // namespace vztest
