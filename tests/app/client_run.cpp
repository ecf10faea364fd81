// The programs' shared start-up and what each program carries.
#include "VZClientRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

std::string programBytes(const char* name)
{
    std::ifstream in(std::string(KWZKF_BINARY_DIR) + "/app/" + name, std::ios::binary | std::ios::ate);
    std::string bytes(in ? static_cast<size_t>(in.tellg()) : 0, '\0');
    in.seekg(0);
    in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

TEST(ClientRun, OnlyTheTestProgramsCarryTheDriver)
{
    // The driver's class (its type information) and the variable naming its socket.
    const std::string marks[] = {"17CVZHeadlessDriver", "KWZKF_HEADLESS_CONTROL"};
    const struct
    {
        const char* program;
        bool driver;
    } cases[] = {{"KWZKF", false}, {"kwzkf_headless", true}, {"kwzkf_e2e", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string bytes = programBytes(c.program);
        ASSERT_FALSE(bytes.empty());
        for (const std::string& mark : marks)
            EXPECT_EQ(bytes.find(mark) != std::string::npos, c.driver) << mark;
    }
}

} // namespace
