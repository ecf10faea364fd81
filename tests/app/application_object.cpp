// What the programs with windows make as their application object and sound
// player: the client's own, with the desktop's sound command; the stand-in
// program has neither.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

std::string applicationProgramBytes(const char* name)
{
    std::ifstream in(std::string(KWZKF_BINARY_DIR) + "/app/" + name, std::ios::binary | std::ios::ate);
    std::string bytes(in ? static_cast<size_t>(in.tellg()) : 0, '\0');
    in.seekg(0);
    in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

TEST(ApplicationObject, ProgramsWithRealWindowsRunTheClientsApplicationWithTheCommandSoundPlayer)
{
    // The classes' type information.
    const std::string marks[] = {"14CVZApplication", "21CVZCommandSoundPlayer"};
    const struct
    {
        const char* program;
        bool real;
    } cases[] = {{"KWZKF", true}, {"kwzkf_headless", false}, {"kwzkf_e2e", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string bytes = applicationProgramBytes(c.program);
        ASSERT_FALSE(bytes.empty());
        for (const std::string& mark : marks)
            EXPECT_EQ(bytes.find(mark) != std::string::npos, c.real) << mark;
    }
}

} // namespace
