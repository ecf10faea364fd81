// The data-receiving window: blocks another process hands it reach the main
// window's handler later, oldest first, each with its own length; without an
// owner they wait; a peer of another user is refused.
#include "VZCopyData.h"
#include "VZDataRecvDialog.h"
#include "VZDataRecvOwner.h"
#include "vztest_pump.h"
#include "vztest_runtime_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace data_recv_test {

// Stands for the main window: what its handler's onBoundProcessData got.
class RecordingOwner : public IVZDataRecvOwner
{
public:
    int onBoundProcessData(const char* bytes, int length) override
    {
        blocks.emplace_back(bytes, std::size_t(length));
        if (afterBlock)
            afterBlock();
        return 0;
    }
    std::vector<std::string> blocks;
    std::function<void()> afterBlock;
};

class DataRecvDialog : public ::testing::Test
{
protected:
    // Every test gets its own private runtime folder.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    static int send(const std::string& bytes) { return vzplat::sendCopyData(kTitle, 0, bytes); }

    static constexpr const char* kTitle = "4242_ClerkWnd";
    vztest::CPrivateRuntimeFolder folder;
    RecordingOwner owner;
};

TEST_F(DataRecvDialog, BlocksReachTheOwnerInSendingOrderWithTheirLengthsAfterTheSenderReturned)
{
    CDataRecvDialog dialog;
    dialog.setOwner(&owner);
    ASSERT_TRUE(dialog.startReceiving(QString::fromLatin1(kTitle)));
    EXPECT_EQ(dialog.windowTitle(), QString::fromLatin1(kTitle));
    EXPECT_TRUE(vzplat::findCopyDataWindow(kTitle));
    EXPECT_FALSE(dialog.isVisible());

    const std::string first("QT:first\0with a nul", 19);
    const std::string second = "QT:second, longer than the first block";
    ASSERT_EQ(send(first), vzplat::VZ_COPYDATA_SENT);
    ASSERT_EQ(send(second), vzplat::VZ_COPYDATA_SENT);
    ASSERT_EQ(send(std::string()), vzplat::VZ_COPYDATA_SENT);
    // Both calls returned and nothing was read yet.
    EXPECT_TRUE(owner.blocks.empty());
    EXPECT_EQ(dialog.queued(), 3u);

    ASSERT_TRUE(vztest::pumpUntil([&] { return owner.blocks.size() == 3; }));
    EXPECT_EQ(owner.blocks, (std::vector<std::string>{first, second, std::string()}));
    EXPECT_EQ(dialog.queued(), 0u);
    // The later deferred events find the queue empty.
    vztest::pumpFor(20);
    EXPECT_EQ(owner.blocks.size(), 3u);
}

TEST_F(DataRecvDialog, WithoutAnOwnerBlocksStayQueuedUntilOneIsThere)
{
    CDataRecvDialog dialog;
    ASSERT_TRUE(dialog.startReceiving(QString::fromLatin1(kTitle)));
    ASSERT_EQ(send("one"), vzplat::VZ_COPYDATA_SENT);
    ASSERT_EQ(send("two"), vzplat::VZ_COPYDATA_SENT);
    vztest::pumpFor(20);
    EXPECT_EQ(dialog.queued(), 2u);

    dialog.setOwner(&owner);
    ASSERT_EQ(send("three"), vzplat::VZ_COPYDATA_SENT);
    ASSERT_TRUE(vztest::pumpUntil([&] { return owner.blocks.size() == 3; }));
    EXPECT_EQ(owner.blocks, (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(DataRecvDialog, AnOwnerThatClosesTheWindowOnABlockEndsTheDelivery)
{
    auto* dialog = new CDataRecvDialog;
    dialog->setOwner(&owner);
    ASSERT_TRUE(dialog->startReceiving(QString::fromLatin1(kTitle)));
    owner.afterBlock = [&] { delete dialog; };
    ASSERT_EQ(send("exit"), vzplat::VZ_COPYDATA_SENT);
    ASSERT_EQ(send("late"), vzplat::VZ_COPYDATA_SENT);
    ASSERT_TRUE(vztest::pumpUntil([&] { return !owner.blocks.empty(); }));
    vztest::pumpFor(20);
    EXPECT_EQ(owner.blocks, std::vector<std::string>{"exit"});
    EXPECT_FALSE(vzplat::findCopyDataWindow(kTitle));
}

TEST_F(DataRecvDialog, OnlyTheDeferredEventDeliversAndOtherEventsGoTheirDefaultWay)
{
    CDataRecvDialog dialog;
    ASSERT_TRUE(dialog.startReceiving(QString::fromLatin1(kTitle)));
    ASSERT_EQ(send("waiting"), vzplat::VZ_COPYDATA_SENT);
    dialog.setOwner(&owner);
    QEvent other(static_cast<QEvent::Type>(CDataRecvDialog::kDeliverEvent + 1));
    QCoreApplication::sendEvent(&dialog, &other);
    dialog.setWindowTitle(QStringLiteral("renamed")); // a title change is the dialog's own
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("renamed"));
    EXPECT_TRUE(owner.blocks.empty());
    QEvent deliver(CDataRecvDialog::kDeliverEvent);
    EXPECT_TRUE(QCoreApplication::sendEvent(&dialog, &deliver));
    EXPECT_EQ(owner.blocks, std::vector<std::string>{"waiting"});
}

TEST_F(DataRecvDialog, ATitleThatIsNotABareNameOrIsTakenIsRefused)
{
    CDataRecvDialog dialog;
    EXPECT_FALSE(dialog.startReceiving(QStringLiteral("../x")));
    ASSERT_TRUE(dialog.startReceiving(QString::fromLatin1(kTitle)));
    CDataRecvDialog twin;
    EXPECT_FALSE(twin.startReceiving(QString::fromLatin1(kTitle)));
}

TEST_F(DataRecvDialog, APeerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer under another uid";
    CDataRecvDialog dialog;
    dialog.setOwner(&owner);
    ASSERT_TRUE(dialog.startReceiving(QString::fromLatin1(kTitle)));
    const std::string path = vzplat::CVZCopyDataWindow::socketPath(kTitle);
    std::string block(12, '\0');
    const std::uint32_t length = 5;
    std::memcpy(&block[8], &length, 4);
    block += "evil!";
    EXPECT_EQ(vztest::sendAsForeignPeer(folder, path, block), 0)
        << "the foreign peer was answered (or could not connect)";
    EXPECT_EQ(dialog.refusedPeers(), 1);
    vztest::pumpFor(20);
    EXPECT_TRUE(owner.blocks.empty());
    EXPECT_EQ(dialog.queued(), 0u);
}

} // namespace data_recv_test
