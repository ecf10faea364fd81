#pragma once
// A fixture whose test suite shares one helper server of type S (anything with
// bool start()), started before the suite's first test and stopped after its
// last.

#include <gtest/gtest.h>

#include <memory>

namespace vztest {

template <class S> class SharedServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<S>();
        ASSERT_TRUE(s_server->start());
    }
    static void TearDownTestSuite() { s_server.reset(); }

    static inline std::unique_ptr<S> s_server;
};

} // namespace vztest
