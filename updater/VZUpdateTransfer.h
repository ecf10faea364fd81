#pragma once
// Downloads of the description and the package: libcurl, blocking, into a new
// file in the updater's private folder. The caller checks the finished file
// there before it moves it anywhere; a failed transfer leaves no file.

#include "VZUpdateSettings.h"

#include <string>

namespace vzupdate {

// Why a transfer was given up, when it is not the network's own error.
enum class EVZTransferStop
{
    None,
    TimeLimit,        // the whole transfer took longer than its limit
    SizeLimit,        // the body was (or was announced) larger than its limit
    PlainHttpRefused, // an http URL or redirect while config.xml allows only https
    LocalFile         // the file could not be created or written
};

struct SVZTransferResult
{
    // 0 on success; else the libcurl code of the failed transfer, or -1 when
    // the local file could not be written.
    int result = 0;
    // The HTTP status when the server answered, else the system error number
    // (0 when there is none).
    int errorCode = 0;
    EVZTransferStop stop = EVZTransferStop::None;
    // libcurl's words for a failure of its own (a CA file it cannot read, a
    // certificate it does not trust, a host it cannot find).
    std::string reason;

    bool ok() const { return result == 0; }
};

// Fetches url into a new file at path (created exclusively, 0600; it must not
// exist). Only https (and http when the settings allow it), also across
// redirects; TLS peer and host are always verified; the limits bound the
// whole transfer. fresh asks caches on the way for a new copy. On success the
// file is complete and synced; on failure it is removed.
SVZTransferResult downloadToFile(const std::string& url, const std::string& path,
                                 const SVZTransferSettings& settings, const SVZTransferLimits& limits,
                                 bool fresh);

// One line that says why a transfer failed ("" when it did not, or nothing
// more is known than its code).
std::string transferStopText(const SVZTransferResult& result, const SVZTransferLimits& limits);

} // namespace vzupdate
