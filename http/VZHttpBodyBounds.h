#pragma once
// How much one reply of each kind of request may bring, named once here.
//
// A reply kept in memory that passes its bound ends the transfer as failed
// (CURLE_FILESIZE_EXCEEDED): the bytes already kept are freed and the log
// names the bound. Each bound lies far above any real reply of its kind (the
// list of 5,000 visitors on line is a few MB), so only a service that
// streams without end reaches one.
//
// Downloads into a file are bounded by the received-file bound instead
// (setHttpReceivedFileBound in VZHttpRequest.h), a setting of the client.

#include <cstdint>

struct SVZHttpBodyBound
{
    const char* name; // for the log line
    std::uint64_t bytes;
};

namespace vzhttp {

constexpr std::uint64_t kMiB = 1024 * 1024;

// Every request that names no bound of its own.
constexpr SVZHttpBodyBound kAnyReplyBound{"reply", 16 * kMiB};
// The XML-RPC calls of the remote API (visitor lists, chat records ...).
constexpr SVZHttpBodyBound kRemoteApiReplyBound{"remote-API reply", 64 * kMiB};
// The user centre's form replies (login, user data, uploads).
constexpr SVZHttpBodyBound kUserCentreReplyBound{"user-centre reply", 16 * kMiB};
// The module list and the opening of the clerk module.
constexpr SVZHttpBodyBound kModuleReplyBound{"module reply", 16 * kMiB};
// The small XML replies of the service's web endpoints (WeChat messages,
// mini-window settings, advertisement, news, frequent sentences).
constexpr SVZHttpBodyBound kWebApiReplyBound{"web-API reply", 16 * kMiB};
// The check of a candidate server host, which reads only the status.
constexpr SVZHttpBodyBound kServerCheckReplyBound{"server-check reply", 1 * kMiB};

// Default of the received-file bound: a clerk's own upload refuses files of
// 2 GiB and more, and transfer sizes travel as int, so no real offer reaches it.
constexpr std::uint64_t kReceivedFileBoundDefault = 2048 * kMiB;
// A download stops when the free space of its file system would fall below this.
constexpr std::uint64_t kReceivedFileDiskReserve = 64 * kMiB;

} // namespace vzhttp
