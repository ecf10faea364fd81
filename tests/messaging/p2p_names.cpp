// Where a received file lands: under the offered name, else the first free
// "name (n).ext" beside it, never over an existing file or through a link; and
// every byte goes through the descriptor that created the file, whatever is
// put under its name meanwhile.

#include "p2p_fixture.h"

#include "VZFreeFile.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <unistd.h>

#include <fstream>
#include <iterator>

using namespace p2ptest;

namespace {

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class P2pNames : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        CVZFileReceiver::setNextLanPort(static_cast<uint16_t>(20000 + (getpid() + 19000) % 30000));
    }
};

// The peer-to-peer receiver takes the same names as the clerk's download.
TEST_F(P2pNames, ReceiverTakesTheFirstFreeName)
{
    struct Case
    {
        const char* what;
        std::string offered;
        std::vector<std::string> existing;
        std::string expected;
    } cases[] = {
        {"free", "report.pdf", {}, "report.pdf"},
        {"taken", "report.pdf", {"report.pdf"}, "report (1).pdf"},
        {"taken twice", "report.pdf", {"report.pdf", "report (1).pdf"}, "report (2).pdf"},
        {"gap", "report.pdf", {"report.pdf", "report (2).pdf"}, "report (1).pdf"},
        {"last dot only", "a.tar.gz", {"a.tar.gz"}, "a.tar (1).gz"},
        {"no extension", "README", {"README"}, "README (1)"},
        {"leading dot", ".profile", {".profile"}, ".profile (1)"},
        {"a folder has the name", "dir.bin", {"dir.bin/"}, "dir (1).bin"},
        {"a dangling link has the name", "link.txt", {"link.txt@"}, "link (1).txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString() + "/";
        for (const std::string& name : c.existing) {
            if (name.back() == '/') {
                QDir(dir.path()).mkdir(QString::fromStdString(name));
            } else if (name.back() == '@') {
                const std::string link = folder + name.substr(0, name.size() - 1);
                ASSERT_EQ(::symlink((folder + "nowhere").c_str(), link.c_str()), 0);
            } else {
                writeText(folder + name, "kept");
            }
        }
        FakeHub hub;
        FakeSession visitor(hub, Key(1, 2));
        CVZCMDSendFile offer;
        offer.setFrom(Key(0, 1));
        offer.setTo(visitor.key());
        offer.setFileName(c.offered);
        offer.setFileSize(10);
        CVZFileReceiver receiver;
        receiver.initFromSendFile(offer);
        receiver.setSession(&visitor);
        receiver.setLocalAddress("127.0.0.1");
        ASSERT_TRUE(receiver.start(folder + receiver.path()));
        EXPECT_EQ(receiver.path(), folder + c.expected);
        EXPECT_EQ(receiver.fileName(), c.expected);
        for (const std::string& name : c.existing) {
            if (name.back() != '/' && name.back() != '@') {
                EXPECT_EQ(readAll(folder + name), "kept") << name;
            }
        }
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "nowhere")));
        receiver.closeAll();
    }
}

// A second offer of the same name, while the first file is still arriving,
// lands beside it and both arrive whole.
TEST_F(P2pNames, TwoOffersOfOneNameLandSideBySide)
{
    Transfer<> first;
    Transfer<> second;
    ASSERT_TRUE(first.offer("same.bin", 64 * 1024));
    ASSERT_TRUE(second.offer("same.bin", 32 * 1024));
    // The second transfer writes into the first one's folder.
    const std::string folder = first.target("");
    ASSERT_TRUE(first.accept());
    second.receiver = std::make_unique<CVZFileReceiver>();
    second.receiver->initFromSendFile(second.catcher.offers.back());
    second.receiver->setSession(&second.visitor);
    second.receiver->setEvents(&second.received);
    second.receiver->setLocalAddress("127.0.0.1");
    ASSERT_TRUE(second.receiver->start(folder + "same.bin"));
    EXPECT_EQ(first.receiver->path(), folder + "same.bin");
    EXPECT_EQ(second.receiver->path(), folder + "same (1).bin");
    ASSERT_TRUE(vztest::pumpUntil([&] { return first.bothEnded() && second.bothEnded(); }, 60000));
    EXPECT_EQ(first.received.finished, 1);
    EXPECT_EQ(second.received.finished, 1);
    EXPECT_EQ(md5Of(first.source("same.bin")), md5Of(folder + "same.bin"));
    EXPECT_EQ(md5Of(second.source("same.bin")), md5Of(folder + "same (1).bin"));
}

// A link swapped in under the name after the file was created is never
// followed: the bytes go to the file that was created.
TEST_F(P2pNames, LinkSwappedInAfterCreationIsNotFollowed)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string victim = folder + "/victim.txt";
    writeText(victim, "untouched");

    SVZFreeFile created = createFreeFile(folder, "swap.txt");
    ASSERT_TRUE(created.file);
    ASSERT_EQ(::rename(created.path.c_str(), (folder + "/moved.txt").c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), created.path.c_str()), 0);
    ASSERT_EQ(std::fputs("received", created.file.get()), 1);
    created.file.reset();
    EXPECT_EQ(readAll(victim), "untouched");
    EXPECT_EQ(readAll(folder + "/moved.txt"), "received");

    // The same for a whole transfer.
    Transfer<> t;
    ASSERT_TRUE(t.offer("swapped.bin", 200 * 1024));
    ASSERT_TRUE(t.accept());
    const std::string target = t.receiver->path();
    ASSERT_EQ(::rename(target.c_str(), t.target("moved.bin").c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), target.c_str()), 0);
    ASSERT_TRUE(vztest::pumpUntil([&] { return t.bothEnded(); }, 60000));
    EXPECT_EQ(t.received.finished, 1);
    EXPECT_EQ(readAll(victim), "untouched");
    EXPECT_EQ(md5Of(t.source("swapped.bin")), md5Of(t.target("moved.bin")));
}

TEST_F(P2pNames, StartRefusesWhereNoFileCanBeCreated)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    for (const std::string& path :
         {std::string(), folder, folder + ".", folder + "..", folder + "no/such/x.bin"}) {
        SCOPED_TRACE(path);
        CVZCMDSendFile offer;
        offer.setFileName("x.bin");
        offer.setFileSize(10);
        CVZFileReceiver receiver;
        receiver.initFromSendFile(offer);
        EXPECT_FALSE(receiver.start(path));
        EXPECT_EQ(receiver.file(), nullptr);
        EXPECT_EQ(receiver.state(), CVZFileTransmiter::kOfferReceived);
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

} // namespace
