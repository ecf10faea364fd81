#pragma once
// The company clerk list reply of the web API, read from untrusted bytes
// whatever its root element is called: the root's first child decides
// between a service error ("errorInfo") and a list whose every child element
// is one clerk, described by its attributes. Bounded in size, nesting and
// clerks; no state, any thread.

#include "VZRecords.h"

#include <cstddef>
#include <string>
#include <vector>

// Largest reply read; a longer one is refused.
constexpr std::size_t kVZClerkListMaxBytes = 2 * 1024 * 1024;
// Most clerks taken from one reply.
constexpr std::size_t kVZClerkListMaxClerks = 10000;

// What a company clerk list reply held.
struct SVZCompanyClerkList
{
    enum EVZKind
    {
        Clerks = 0,   // the root's child elements, read as clerks
        ServiceError, // the first child element is "errorInfo"
        Empty,        // a root without child elements
        Unreadable,   // not XML, too large or too deep
    };

    EVZKind kind = Unreadable;
    std::vector<CVZClerk> clerks; // Clerks only, in document order
    int errorNo = 0;              // ServiceError: the service's number
    std::string errorMessage;     // ServiceError: its text (UTF-8)
    std::size_t skipped = 0;      // clerk elements left out: no usable user id, or past the cap
};

// A clerk element whose "UserId" is missing, not a decimal number or not
// above 0 names no clerk and is left out; other numbers that do not read are
// 0, missing texts empty. Texts are kept as the reply's UTF-8 bytes.
SVZCompanyClerkList readCompanyClerkList(const std::string& body);
