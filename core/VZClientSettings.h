#pragma once
// The client's secrets and trust settings, read once at start from the
// program folder's config.xml (root "vzkt"), each with the built-in value as
// its default:
//
//   <TextCipherKey>      key of the keyed text cipher (user centre)
//   <LocalDatabaseKey>   passphrase of VZ2Data.db and VZ2ClerkData.db
//   <ApiSigningKey>      key of the signed web-API addresses
//   <HttpCAFile>         PEM file of CA certificates trusted besides the
//                        system's (relative: from the program folder)
//   <ReceivedFileMaxBytes> the largest file a download may write (a
//                        positive decimal number; default 2 GiB)
//
// An element that is missing or empty, or a bound that is not a positive
// decimal number, keeps the default. None of the values
// is ever logged. GUI thread, before the first request.

#include <string>

namespace vzclient {

// Reads config.xml at path and installs the values (text cipher, page
// codec, HTTP layer, web-API signatures of VZApiSigning.h); false when the
// file cannot be read, in which case the defaults stay installed.
bool loadClientSettings(const std::string& configPath);

} // namespace vzclient
