#pragma once
// Downloads of the description and the package: libcurl, blocking, into a
// temporary file beside the target that replaces the target only once the
// transfer is complete.

#include "VZUpdateSettings.h"

#include <string>

namespace vzupdate {

struct SVZTransferResult
{
    // 0 on success; else the libcurl code of the failed transfer, or -1 when
    // the local file could not be written or moved into place.
    int result = 0;
    // The HTTP status when the server answered, else the system error number
    // (0 when there is none).
    int errorCode = 0;

    bool ok() const { return result == 0; }
};

// Fetches url into path. Only https (and http when the settings allow it),
// also across redirects; TLS peer and host are always verified. fresh asks
// caches on the way for a new copy. On failure the target is left as it was.
SVZTransferResult downloadToFile(const std::string& url, const std::string& path,
                                 const SVZTransferSettings& settings, bool fresh);

} // namespace vzupdate
