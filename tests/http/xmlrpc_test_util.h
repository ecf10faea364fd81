#pragma once
// Value builders shared by the XML-RPC codec's tests.

#include "XmlRpc.h"

#include <ctime>
#include <string>

namespace xmlrpctest {

// A struct tm with exactly these fields set, as given (no normalising).
inline struct tm dateTime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t = {};
    t.tm_year = year;
    t.tm_mon = month;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

inline XmlRpc::XmlRpcValue bytesValue(const std::string& bytes)
{
    return XmlRpc::XmlRpcValue(bytes.data(), static_cast<int>(bytes.size()));
}

} // namespace xmlrpctest
