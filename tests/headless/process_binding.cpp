// The controller's side of the process binding, in one process: what it makes
// of the blocks that reach the main window's data-receiving window, what it
// keeps of a confirm and what it answers to the bound process's window.
#include "VZClerkCommands.h"
#include "VZCopyData.h"
#include "VZHeadless.h"
#include "VZHeadlessDataRecvWindow.h"
#include "VZHeadlessMainWindow.h"
#include "VZHeadlessRecorder.h"
#include "VZOnlineClerkClient.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string encode(const CVZUserCommand& command)
{
    const std::vector<uint8_t> bytes = command.encoded();
    return std::string(bytes.begin(), bytes.end());
}

std::string confirm(uint32_t pid, const std::string& window)
{
    CVZCMDBindProcessConfirm command;
    command.setProcessId(pid);
    command.setWindowName(window);
    return encode(command);
}

std::string repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

class ProcessBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_oldRuntime = old ? std::make_unique<std::string>(old) : nullptr;
        ::setenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8().constData(), 1);
        vzheadless::registerHeadlessCreators();
        CVZHeadlessRecorder::instance().clear();
        m_client = std::make_unique<CVZOnlineClerkClient>();
        // The bound process's window, here in this process.
        ASSERT_TRUE(m_host.create(
            "812_host", [this](std::uint64_t, const std::string& bytes) { m_answers.push_back(bytes); }));
    }
    void TearDown() override
    {
        m_client.reset();
        QCoreApplication::processEvents();
        m_host.destroy();
        if (m_oldRuntime)
            ::setenv("XDG_RUNTIME_DIR", m_oldRuntime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    std::string ownTitle() const { return std::to_string(::getpid()) + "_ShareWnd"; }

    int deliver(const std::string& bytes)
    {
        return m_client->onBoundProcessData(bytes.data(), int(bytes.size()));
    }

    QTemporaryDir m_runtime;
    std::unique_ptr<std::string> m_oldRuntime;
    std::unique_ptr<CVZOnlineClerkClient> m_client;
    vzplat::CVZCopyDataWindow m_host;
    std::vector<std::string> m_answers;
};

TEST_F(ProcessBinding, OnlyAWellFormedConfirmChangesTheBindingAndIsAnswered)
{
    std::string cut = confirm(812, "812_host");
    cut[30] = 100; // the name's length now runs past the bytes
    struct Case
    {
        const char* what;
        std::string bytes;
        int result;
    } const cases[] = {
        {"no command at all", "not a command", -1},
        {"nothing", std::string(), -1},
        {"another user command", encode(CVZUserCommand("SDTXTMSG")), 0},
        {"a confirm whose name is cut short", cut, -2},
        {"a confirm without a window name", confirm(812, ""), -2},
        {"a name longer than a window title", confirm(812, std::string(256, 'w')), -2},
        {"a name of 258 bytes but 86 characters", confirm(812, repeated("\xe7\xaa\x97", 86)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = int(m_answers.size());
        EXPECT_EQ(deliver(c.bytes), c.result);
        if (c.result != 0 || c.bytes.find("OCBIPCCF") == std::string::npos) {
            EXPECT_EQ(m_client->processBind().hostPid(), 0) << "the binding changed";
            EXPECT_EQ(m_client->processBind().bindInfo().state, 1);
            EXPECT_EQ(int(m_answers.size()), before) << "something was answered";
        }
    }
}

TEST_F(ProcessBinding, ConfirmIsKeptAndAnsweredWithOurOwnPidAndWindow)
{
    EXPECT_EQ(m_client->processBind().guestPid(), int(::getpid()));
    EXPECT_EQ(deliver(confirm(812, "812_host")), 0);
    EXPECT_EQ(m_client->processBind().hostPid(), 812);
    EXPECT_EQ(m_client->processBind().hostWindowName(), "812_host") << "the name replaces 812_ShareWnd";
    EXPECT_EQ(m_client->processBind().bindInfo().state, 3);
    ASSERT_EQ(m_answers.size(), 1u);
    const CVZCMDBindProcessConfirm answer(m_answers[0].data(), int(m_answers[0].size()));
    ASSERT_TRUE(answer.isParsed());
    EXPECT_EQ(answer.processId(), uint32_t(::getpid()));
    EXPECT_EQ(answer.windowName(), ownTitle());

    // The bound process gets any block afterwards; a window that went away
    // is reported, not blocked on.
    EXPECT_EQ(m_client->sendToBoundProcess("QT:Hello World!", 15), 0);
    ASSERT_EQ(m_answers.size(), 2u);
    EXPECT_EQ(m_answers[1], "QT:Hello World!");
    m_host.destroy();
    EXPECT_EQ(m_client->sendToBoundProcess("late", 4), -2);
}

TEST_F(ProcessBinding, MainWindowsReceivingWindowQueuesBlocksAndHandsThemOnInOrder)
{
    ASSERT_EQ(m_client->createMainDialog(), 0);
    auto* window = dynamic_cast<CVZHeadlessMainWindow*>(m_client->mainDialog());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->dataRecvWindow(), nullptr);
    EXPECT_EQ(window->dataRecvWindow()->title(), ownTitle());
    EXPECT_TRUE(vzplat::findCopyDataWindow(ownTitle()));
    // A second request keeps the one window.
    EXPECT_EQ(window->createDataRecvDialog(L"other"), 0);
    EXPECT_EQ(window->dataRecvWindow()->title(), ownTitle());

    // Two blocks before the deferred delivery: both go with it, in order.
    const std::string other = encode(CVZUserCommand("SDTXTMSG"));
    const std::string good = confirm(812, "812_host");
    ASSERT_EQ(vzplat::sendCopyData(ownTitle(), 0, other), vzplat::VZ_COPYDATA_SENT);
    ASSERT_EQ(vzplat::sendCopyData(ownTitle(), 0, good), vzplat::VZ_COPYDATA_SENT);
    EXPECT_EQ(window->dataRecvWindow()->queued(), 2u) << "the sender returns before the client reads";
    EXPECT_EQ(m_client->processBind().hostPid(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->dataRecvWindow()->queued(), 0u);
    const std::vector<std::string> lines = CVZHeadlessRecorder::instance().lines();
    std::vector<std::string> delivered;
    for (const std::string& line : lines) {
        if (line.rfind("main.boundProcessData(", 0) == 0)
            delivered.push_back(line);
    }
    EXPECT_EQ(delivered,
              (std::vector<std::string>{"main.boundProcessData(" + std::to_string(other.size()) + ", 0)",
                                        "main.boundProcessData(" + std::to_string(good.size()) + ", 0)"}));
    EXPECT_EQ(m_client->processBind().hostPid(), 812);
    EXPECT_EQ(m_answers.size(), 1u);
}

} // namespace
