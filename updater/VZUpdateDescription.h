#pragma once
// The XML files the updater reads: the update description "kwzupdate.xml" and
// the configuration files whose version it compares, each with a root "vzkt"
// and a "version" element holding a decimal number.

#include "VZUpdateSettings.h"
#include "VZXmlDocument.h"

#include <string>
#include <tinyxml.h>

namespace vzupdate {

// Largest configuration file read (the installation's own files).
constexpr long long kConfigMaxBytes = kVZXmlLocalFileMaxBytes;

class CVZUpdateXml
{
public:
    // False when the file is missing, not a regular file, larger than
    // maxBytes, or not well-formed.
    // Nesting deeper than kVZXmlMaxDepth is refused before it is parsed.
    bool load(const std::string& path, long long maxBytes = kConfigMaxBytes);
    // Why the last load failed (EVZXmlFault::None after a success).
    EVZXmlFault fault() const { return m_fault; }

    // The first "version" node of the first "vzkt" node, when it is an element
    // with text; null otherwise (a version without a number counts as none).
    const TiXmlElement* versionElement() const;
    // An attribute of the version element; null when absent (or no element).
    const char* attribute(const char* name) const;
    // The file name of the package when it is a bare name (see isBareFileName),
    // else "": a name that could leave the work folder counts as no name.
    std::string packageName() const;

private:
    TiXmlDocument m_document;
    EVZXmlFault m_fault = EVZXmlFault::None;
};

int versionOf(const TiXmlElement& version);

// A name that stays inside the folder it is joined to: not empty, not "." or
// "..", no '/' or '\\', no control character (NUL included), at most 255 bytes.
bool isBareFileName(const std::string& name);
// Exactly 32 hexadecimal digits, either case.
bool isMd5Text(const char* text);
// The announced digest is well-formed and equals the file's MD5, ignoring case.
// An unreadable or empty file matches nothing.
bool digestMatches(const char* md5Sum, const std::string& path);
// "ForceUpdate" is exactly "1".
bool isForceUpdate(const char* value);

// The transfer settings of the installation's config.xml (see
// SVZTransferSettings); defaults when the file or the elements are missing.
// A relative UpdateCAFile is taken from programDir (ends in "/").
SVZTransferSettings readTransferSettings(const std::string& configPath, const std::string& programDir);

} // namespace vzupdate
