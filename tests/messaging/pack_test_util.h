#pragma once
// Byte-level helpers of the package and parameter tests.

#include "VZPackParam.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace packtest {

using Bytes = std::vector<uint8_t>;

inline Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes serialized(const CVZPackParam& param)
{
    Bytes out(static_cast<size_t>(param.size()));
    EXPECT_EQ(param.serialize(out.data()), param.size());
    return out;
}

} // namespace packtest
