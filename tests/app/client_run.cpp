// The programs' shared start-up and what each program carries.
#include "VZClientRun.h"
#include "VZSocketApi.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(ClientRun, NetworkLayerThatDoesNotStartEndsWithExitCodeTwoBeforeAnyWindow)
{
    char program[] = "KWZKF";
    char account[] = "demo";
    char password[] = "secret";
    char* argv[] = {program, account, password, nullptr};
    bool madeApplication = false;
    bool registered = false;
    bool madeDriver = false;
    vzapp::SVZClientWindows windows;
    windows.makeApplication = [&](int&, char**) {
        madeApplication = true;
        return std::unique_ptr<QCoreApplication>();
    };
    windows.registerCreators = [&]() { registered = true; };
    windows.makeDriver = [&](vzplat::ManualTimerClock*, CVZOnlineClerkClient&) {
        madeDriver = true;
        return std::unique_ptr<QObject>();
    };

    vzplat::setStartupFailureForTesting(vzplat::WSASYSNOTREADY);
    const int code = vzapp::runClient(3, argv, windows);
    vzplat::setStartupFailureForTesting(0);

    EXPECT_EQ(code, 2);
    EXPECT_FALSE(madeApplication);
    EXPECT_FALSE(registered);
    EXPECT_FALSE(madeDriver);
    // The password left the argument memory all the same.
    EXPECT_EQ(std::string(password, sizeof(password) - 1), std::string(sizeof(password) - 1, '\0'));
    EXPECT_EQ(std::string(account), "demo");
}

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

// The stand-in program runs where no display library is installed; the
// programs with the real windows load Qt Widgets.
TEST(ClientRun, OnlyTheWindowTestProgramLoadsQtWidgets)
{
    const std::string widgets = "libQt5Widgets.so";
    const struct
    {
        const char* program;
        bool widgets;
    } cases[] = {{"KWZKF", true}, {"kwzkf_headless", false}, {"kwzkf_e2e", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string bytes = programBytes(c.program);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.find(widgets) != std::string::npos, c.widgets);
    }
}

// The programs with the real windows carry the real login and settings
// windows, and run the client's own application object with the desktop's
// sound command; the stand-in program has none of them.
TEST(ClientRun, ProgramsWithRealWindowsCarryTheRealWindowsApplicationAndSoundPlayer)
{
    const std::string marks[] = {"25CVZOnlineClerkLoginWindow", "22CVZSystemSettingWindow",
                                 "14CVZApplication", "21CVZCommandSoundPlayer"};
    const struct
    {
        const char* program;
        bool real;
    } cases[] = {{"KWZKF", true}, {"kwzkf_headless", false}, {"kwzkf_e2e", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string bytes = programBytes(c.program);
        ASSERT_FALSE(bytes.empty());
        for (const std::string& mark : marks)
            EXPECT_EQ(bytes.find(mark) != std::string::npos, c.real) << mark;
    }
}

} // namespace
