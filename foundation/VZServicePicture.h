#pragma once
// Pictures the service names by its own relative address: an upload is
// answered with a path such as "/upload/1/6_2001.png", and a line carries that
// path as the picture's source. The chat log's page has no address of its
// own, so such a source is read against the service's file address, the one
// the client uploads to.

#include <QString>

namespace vzpicture {

// The picture's web address for a source that is a path from the service's
// root ("/upload/1/6_2001.png"), read against serviceAddress; empty for any
// other source (a scheme or a drive, a bare name, "." or ".." steps, a
// backslash, another host's "//") and when the result is not an http or
// https address with a host.
QString serviceAddressOf(const QString& source, const QString& serviceAddress);

// The address uploads go to (server.xml's ApiURL).
QString uploadServiceAddress();

} // namespace vzpicture
