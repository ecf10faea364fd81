#pragma once
// Probes of the candidate hosts of a privately hosted installation, over the
// HTTP worker pool. Install once at start, before server.xml is read:
//
//     static CVZServerProbeHttp probe;
//     CVZGlobalConfig::setServerProbe(&probe);

#include "VZHttpRequestAsync.h"
#include "VZServerProbe.h"

#include <string>

// One probe of one host. Allocate with new: after check() the request belongs
// to itself and is deleted once its answer has been handled.
class CVZCheckServerRequest : public CVZHttpRequestAsync
{
public:
    // GETs "http://" + host + "/api/api.action.php".
    void check(std::string host);
    void onComplete(int code, CVZHttpResponse response) override;
    std::string host() const { return m_host; }

private:
    std::string m_host;
};

class CVZServerProbeHttp : public IVZServerProbe
{
public:
    void probe(const std::string& host) override;
};
