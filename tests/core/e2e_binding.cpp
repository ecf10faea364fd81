// End to end: another local process binds to the signed-in client. It finds
// the main window's data-receiving window by the title "<client pid>_ShareWnd",
// sends the "OCBIPCCF" confirm with its own pid and window, and gets the
// client's confirm back in its window; a confirm from a process of another
// user never reaches the client, and nothing answers it.

#include "vztest_child.h"
#include "vztest_headless_client.h"
#include "vztest_service.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kPeer = KWZKF_SOURCE_DIR "/tests/service/copydata_peer.py";

class EndToEndBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_service.start()) << m_service.error().toStdString();
        m_env = m_service.clientEnvironment("a");
        const QJsonObject account = m_service.account();
        ASSERT_TRUE(
            m_client.start(m_env, {account.value("name").toString(), account.value("password").toString()}))
            << m_client.error().toStdString();
        m_client.ask("advance 1600 100"); // the login window's auto-login
        ASSERT_TRUE(m_client.waitForRecord("main.createDataRecvDialog(", 0, 5000))
            << m_client.error().toStdString();
        m_title = std::to_string(m_client.pid()) + "_ShareWnd";
        ASSERT_GE(
            m_client.findRecord("main.createDataRecvDialog(\"" + QString::fromStdString(m_title) + "\")"), 0)
            << m_client.output().toStdString();
        m_runtime = m_env.value("XDG_RUNTIME_DIR").toStdString();
    }
    void TearDown() override
    {
        if (m_client.isRunning()) {
            m_client.ask("exit yes");
            m_client.waitForExit();
        }
    }

    static QJsonObject json(const std::string& line)
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    }

    vztest::SimulatedService m_service;
    QProcessEnvironment m_env;
    vztest::HeadlessClient m_client;
    std::string m_title;
    std::string m_runtime;
};

TEST_F(EndToEndBinding, ProcessOfTheSameUserBindsAndGetsTheClientsConfirm)
{
    vztest::ChildProcess peer;
    ASSERT_TRUE(peer.start({vztest::python3(), kPeer, m_runtime, m_title, "--bind"}));
    const std::string peerTitle = peer.startLine("the binding peer");
    ASSERT_EQ(peerTitle, std::to_string(peer.pid()) + "_ShareWnd");
    EXPECT_EQ(peer.readLine(), "sent 1");

    // The client keeps the peer's pid and window and answers there with its own.
    const QJsonObject answer = json(peer.readLine());
    EXPECT_EQ(answer.value("tag").toString(), "OCBIPCCF");
    EXPECT_EQ(answer.value("process").toInt(), int(m_client.pid()));
    EXPECT_EQ(answer.value("window").toString().toStdString(), m_title);
    EXPECT_EQ(answer.value("dwData").toInt(), 0);
    ASSERT_TRUE(m_client.waitForRecord("main.boundProcessData(")) << m_client.error().toStdString();
    EXPECT_GE(m_client.findRecord("main.boundProcessData(" + QString::number(40 + peerTitle.size()) + ", 0)"),
              0)
        << m_client.output().toStdString();
}

TEST_F(EndToEndBinding, ProcessOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the peer under another uid";
    if (::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs setpriv to run the peer under another uid";
    // Open the way through the file system, so that only the uid check stands
    // between the foreign peer and the client's window: the folders above the
    // runtime folder may be passed, the runtime folder written, the socket
    // opened. The modes go back before the client sends anything itself (it
    // keeps its runtime folder private).
    std::vector<std::pair<std::string, mode_t>> modes;
    for (std::string folder = m_runtime; folder.size() > 1; folder = folder.substr(0, folder.rfind('/'))) {
        struct stat st = {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        modes.emplace_back(folder, st.st_mode & 07777);
        ASSERT_EQ(::chmod(folder.c_str(), folder == m_runtime ? 0777 : (st.st_mode & 07777) | 0001), 0);
        if (folder.rfind('/') == 0)
            break;
    }
    const std::string socket = m_runtime + "/" + m_title + ".copydata";
    ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);

    // The other user may not be able to read the source tree (a checkout in a
    // private folder): it runs a copy of the peer and its wire module from the
    // opened runtime folder.
    const std::filesystem::path peerCopy = std::filesystem::path(m_runtime) / "peer" / "service";
    std::filesystem::create_directories(peerCopy);
    const std::filesystem::path source = std::filesystem::path(kPeer).parent_path();
    for (const std::filesystem::path& folder : {peerCopy.parent_path(), peerCopy})
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0) << folder;
    for (const char* file : {"copydata_peer.py", "wire.py"}) {
        std::filesystem::copy_file(source / file, peerCopy / file);
        ASSERT_EQ(::chmod((peerCopy / file).c_str(), 0644), 0) << file;
    }

    vztest::ChildProcess foreign;
    ASSERT_TRUE(foreign.start({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                               "/usr/bin/env", "PYTHONDONTWRITEBYTECODE=1", vztest::python3(),
                               (peerCopy / "copydata_peer.py").string(), m_runtime, m_title, "--bind",
                               "foreign_ShareWnd"}));
    EXPECT_EQ(foreign.startLine("the foreign peer"), "foreign_ShareWnd");
    EXPECT_EQ(foreign.readLine(), "sent 0") << "the client took a block from another user";
    // The same way open, a process of the user is taken: what refused the
    // other was its uid, not the modes.
    vztest::ChildProcess open;
    ASSERT_TRUE(open.start({vztest::python3(), kPeer, m_runtime, m_title, "--bind", "open_ShareWnd"}));
    open.startLine("the peer while the folders are open");
    EXPECT_EQ(open.readLine(), "sent 1");
    ASSERT_TRUE(m_client.waitForRecord("main.boundProcessData(")) << m_client.error().toStdString();
    for (const auto& [folder, mode] : modes)
        ::chmod(folder.c_str(), mode);

    // Afterwards a peer of the user binds as ever; the foreign block never
    // reached the handler.
    vztest::ChildProcess peer;
    ASSERT_TRUE(peer.start({vztest::python3(), kPeer, m_runtime, m_title, "--bind"}));
    peer.startLine("the binding peer");
    EXPECT_EQ(peer.readLine(), "sent 1");
    EXPECT_EQ(json(peer.readLine()).value("process").toInt(), int(m_client.pid()));
    const QStringList records = m_client.records();
    EXPECT_EQ(records.filter("main.boundProcessData(").size(), 2) << m_client.output().toStdString();
    foreign.stop();
}

} // namespace
