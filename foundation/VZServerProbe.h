#pragma once
// Probing the candidate hosts of a privately hosted installation. The probe
// itself is an HTTP request (http/ supplies it); the configuration only starts
// probes and takes their results.

#include <string>

class IVZServerProbe
{
public:
    virtual ~IVZServerProbe() = default;
    // Starts one probe of "http://" + host + "/api/api.action.php" and returns
    // at once; the answer must reach CVZGlobalConfig::onServerProbeResult on
    // the GUI thread.
    virtual void probe(const std::string& host) = 0;
};

// One Server element of an edition-100 server.xml.
struct SVZServerEntry
{
    std::string host;        // the element's text
    std::string description; // UTF-8, at most 99 UTF-16 units
    std::string interface;   // the Interface attribute, or empty
};
