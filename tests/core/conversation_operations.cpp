// The controller's conversation operations and the main window's handler
// with the real work managers and a main window that records its tips and
// notices. No service: what goes to the message server is dropped by a
// session that never signed in, and remote calls fail at once.
#include "VZClerkWorkManagerSet.h"
#include "VZHttpRequestAsync.h"
#include "VZOnlineClerkClient.h"
#include "VZOnlineClerkMainDialogHandler.h"
#include "VZOnlineClerkModule.h"

#include "../managers/recording_main_dialog.h"
#include "vztest_http.h"
#include "vztest_pump.h"
#include "vztest_web_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <fstream>
#include <set>

namespace {

constexpr int kStateTalking = 2;

// Keeps the texts of tips and notices.
class TipWindow : public TipRecordingMainDialog
{
public:
    int showChatNotice(int32_t, int32_t id, int32_t type, std::string text, std::string) override
    {
        notices.push_back(std::to_string(id) + " " + std::to_string(type) + " " + text);
        return 0;
    }
    int onFileSent(std::string name) override
    {
        sentFiles.push_back(name);
        return 0;
    }
    int isWindowShown() override { return 1; }
    int setFileTransmitState(TVZFileTransmiterRefer transfer, int32_t state) override
    {
        transferStates.push_back(state);
        return NameRecordingMainDialog::setFileTransmitState(std::move(transfer), state);
    }

    std::vector<std::string> notices;
    std::vector<std::string> sentFiles;
    std::vector<int> transferStates;
};

vzuibase::CVZDialogBase* makeTipWindow()
{
    return new TipWindow;
}

class ConversationOperations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vzuibase::registerCreator(typeid(CVZOnlineClerkMainDialogBase), &makeTipWindow);
        client = std::make_unique<CVZOnlineClerkClient>();
        module = &client->clerkModule();
        auto owned = std::make_unique<CVZClerkWorkManagers>(module);
        managers = owned.get();
        module->setWorkManagers(std::move(owned));
        CVZUserInfo user;
        user.setKey(0, 5001);
        module->setUserInfo(user);
        ASSERT_EQ(client->createMainDialog(), 0);
        window = dynamic_cast<TipWindow*>(client->mainDialog());
        ASSERT_NE(window, nullptr);
        managers->setMainDialog(window);
    }

    void TearDown() override
    {
        // The card and product requests of a test run on pool workers.
        EXPECT_TRUE(vztest::httpPoolSettled());
        managers->setMainDialog(nullptr);
        delete window; // its handler goes with it and tells the controller
        client.reset();
        vzuibase::registerCreator(typeid(CVZOnlineClerkMainDialogBase), nullptr);
    }

    // A listed visitor; served by this clerk (whose own record has not
    // arrived, so its clerk id is the initial -1) when talking.
    TVZVisitorRefer visitor(int id, int state, int receptionClerkId = -1)
    {
        TVZVisitorRefer v;
        v->setKey(1, id);
        v->setName("访客" + std::to_string(id));
        v->setState(state);
        v->setReceptionClerkId(receptionClerkId);
        v->setWebsiteId(301);
        managers->visitors().addVisitor(v);
        return managers->findVisitor(SVZContactKey(1, id));
    }

    std::set<int> productIds(int visitorId)
    {
        std::set<int> ids;
        for (const CVZProduct& p : client->visitorProducts(visitorId))
            ids.insert(p.id());
        return ids;
    }

    IVZOnlineClerkMainDialogHandler* handler()
    {
        return dynamic_cast<IVZOnlineClerkMainDialogHandler*>(window->handler());
    }

    std::unique_ptr<CVZOnlineClerkClient> client;
    CVZOnlineClerkModule* module = nullptr;
    CVZClerkWorkManagers* managers = nullptr;
    TipWindow* window = nullptr;
};

TEST_F(ConversationOperations, TransferIsRefusedUnlessThisClerkServesTheVisitorInConversation)
{
    const std::string refused = std::string("2 ") + CVZOnlineClerkClient::kTransferRefusedTip;
    struct Case
    {
        const char* what;
        int state;
        int receptionClerkId;
        bool listed;
    };
    const Case cases[] = {{"browsing", 1, -1, true},
                          {"served by a colleague", kStateTalking, 9002, true},
                          {"not listed", kStateTalking, -1, false}};
    int id = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->tips.clear();
        const SVZContactKey key(1, ++id);
        if (c.listed) {
            // A line of the conversation so far: a refusal must not end it.
            CVZCMDSendTextMessage line("<m t=\"hi\"/>");
            line.setFrom(key);
            line.setTo(SVZContactKey(0, 5001));
            managers->queueChatMessage(visitor(id, c.state, c.receptionClerkId), line);
        }
        EXPECT_EQ(client->transferVisitor(SVZContactKey(0, 5002), key, "", "王五"), -1);
        EXPECT_EQ(window->tips, std::vector<std::string>{refused});
        EXPECT_EQ(managers->transferred().visitorsOf(SVZContactKey(0, 5002)).size(), 0u);
        EXPECT_FALSE(managers->chatRecords().hasHeldTransfer(key)) << "nothing is to follow an upload";
        EXPECT_EQ(managers->chatRecords().hasPendingMessages(key), c.listed) << "the conversation goes on";
    }

    // Handed over once, the visitor is the colleague's: a second transfer,
    // to anyone, is refused and leaves the first one's target.
    TVZVisitorRefer served = visitor(++id, kStateTalking);
    ASSERT_EQ(client->transferVisitor(SVZContactKey(0, 5002), served->key(), "", "王五"), 0);
    window->tips.clear();
    EXPECT_EQ(client->transferVisitor(SVZContactKey(0, 5003), served->key(), "", "赵六"), -1);
    EXPECT_EQ(window->tips, std::vector<std::string>{refused});
    EXPECT_TRUE(managers->transferred().visitorsOf(SVZContactKey(0, 5003)).empty());
    EXPECT_EQ(managers->transferred().visitorsOf(SVZContactKey(0, 5002)),
              std::vector<SVZContactKey>{served->key()});
}

TEST_F(ConversationOperations, TransferNamesAListedColleagueByNickAndAnUnlistedOneByTheGivenName)
{
    TVZClerkRefer colleague;
    colleague->setKey(0, 5002);
    colleague->setClerkId(9002);
    colleague->setNickName("小王");
    managers->clerks().addOrUpdateClerk(colleague);

    struct Case
    {
        SVZContactKey target;
        const char* tip;
        int receptionAfter; // -1: left to the chat records' held transfer
    };
    const Case cases[] = {
        {SVZContactKey(0, 5002), "0 您已经把访客@@转交给客服@@，不能再继续给该访客发送信息。|访客801|小王",
         9002},
        {SVZContactKey(0, 5099), "0 您已经把访客@@转交给员工@@，不能再继续给该访客发送信息。|访客802|王五",
         -1},
    };
    int id = 800;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        window->tips.clear();
        TVZVisitorRefer v = visitor(++id, kStateTalking);
        ASSERT_EQ(managers->chatting().setCurrentChat(v->key()), 0);
        EXPECT_EQ(client->transferVisitor(c.target, v->key(), "", "王五"), 0);
        ASSERT_EQ(window->tips.size(), 1u);
        EXPECT_EQ(window->tips[0], c.tip);
        if (c.receptionAfter != -1) {
            EXPECT_EQ(v->receptionClerkId(), c.receptionAfter);
        }
        EXPECT_EQ(managers->transferred().visitorsOf(c.target), std::vector<SVZContactKey>{v->key()});
    }

    // Not in front: no tip, yet the target is remembered.
    window->tips.clear();
    TVZVisitorRefer back = visitor(890, kStateTalking);
    EXPECT_EQ(client->transferVisitor(SVZContactKey(0, 5002), back->key(), "忙", ""), 0);
    EXPECT_TRUE(window->tips.empty());
    EXPECT_EQ(managers->transferred().countForClerk(SVZContactKey(0, 5002)), 2);
}

TEST_F(ConversationOperations, SavingTheCardChangesOnlyTheProductsThatDiffer)
{
    struct Case
    {
        const char* what;
        std::vector<int> before;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"one swapped", {801, 802}, {802, 803}},
        {"unchanged", {801}, {801}},
        {"all removed", {801, 802, 803}, {}},
    };
    int id = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SVZContactKey key(1, ++id);
        visitor(id, 1);
        for (int product : c.before)
            managers->products().addVisitorProduct(key, product);
        std::vector<CVZProduct> chosen;
        for (int product : c.after) {
            CVZProduct p;
            p.setId(product);
            chosen.push_back(p);
        }
        EXPECT_EQ(
            client->saveVisitorCard(key, "名", "010", "139", "", "", "", "a@b.c", "北京", "公司", "", chosen),
            0);
        EXPECT_EQ(productIds(id), std::set<int>(c.after.begin(), c.after.end()));
    }
}

TEST_F(ConversationOperations, OpeningAChatMakesItCurrentOnlyWhenTheListTookIt)
{
    TVZVisitorRefer known = visitor(950, kStateTalking);
    EXPECT_EQ(client->openChat(known), 0);
    EXPECT_TRUE(managers->chatting().isCurrentChat(known->key()));

    TVZVisitorRefer unknown; // not listed: key (-1, -1)
    const int result = client->openChat(unknown);
    EXPECT_LT(result, 0);
    EXPECT_TRUE(managers->chatting().isCurrentChat(known->key())) << "the current chat stays";
}

TEST_F(ConversationOperations, FileNoticeNeedsAValidKeyAndASession)
{
    TVZFrequentFileRefer file;
    file->setFileName("价目表.pdf");
    file->setFileUrl("http://files.example.com/list.pdf");
    for (const SVZContactKey& bad : {SVZContactKey(-1, 5), SVZContactKey(1, -1)})
        EXPECT_EQ(client->sendFileNotice(bad, file), -1);
    EXPECT_TRUE(window->sentFiles.empty());
    // Signed out the offer cannot go: the chat says so instead of naming the file.
    ASSERT_NE(module->sessionState(), CVZOnlineClerkModule::kSignedIn);
    EXPECT_EQ(handler()->sendFileNotice(SVZContactKey(1, 960), file), 1);
    EXPECT_TRUE(window->sentFiles.empty());
    EXPECT_EQ(window->notices, std::vector<std::string>{std::string("960 2 ") +
                                                        CVZOnlineClerkMainDialogHandler::kNotSentNotice});
}

TEST_F(ConversationOperations, InvitingAVisitorInConversationOnlyShowsTheNotice)
{
    visitor(970, kStateTalking, 9002);
    EXPECT_EQ(handler()->inviteVisitor(SVZContactKey(1, 970)), 0);
    EXPECT_EQ(window->notices, std::vector<std::string>{std::string("970 2 ") +
                                                        CVZOnlineClerkMainDialogHandler::kVisitorBusyNotice});
    EXPECT_EQ(managers->findVisitor(SVZContactKey(1, 970))->state(), kStateTalking);
}

TEST_F(ConversationOperations, FileThatCannotBeOpenedIsNotSentAndSaysSo)
{
    TVZContactRefer contact(*visitor(980, kStateTalking));
    EXPECT_EQ(handler()->sendFile(contact, "/nonexistent/offer.pdf"), 1);
    EXPECT_EQ(window->notices, std::vector<std::string>{std::string("980 2 ") +
                                                        CVZOnlineClerkMainDialogHandler::kOpenFileFailed});
}

// The upload went through but the session is down: the offer cannot reach
// the visitor, so the chat must not show the file as sent.
TEST_F(ConversationOperations, UploadedFileWhoseOfferCannotGoIsNotShownAsSent)
{
    ASSERT_NE(module->sessionState(), CVZOnlineClerkModule::kSignedIn);
    CVZContact contact(*visitor(985, kStateTalking));
    auto* files = dynamic_cast<IVZClerkFileHandler*>(window->handler());
    ASSERT_NE(files, nullptr);
    files->onSendResult(0, "/home/clerk/报价.pdf", "/upload/1/报价.pdf", &contact, 42);
    EXPECT_EQ(window->notices, std::vector<std::string>{std::string("985 2 ") +
                                                        CVZOnlineClerkMainDialogHandler::kNotSentNotice});
    EXPECT_EQ(window->transferStates, std::vector<int>{7});
    EXPECT_EQ(window->count("onFileTransmitFinished"), 0);
    EXPECT_EQ(window->count("onPictureUploaded"), 1);
}

TEST_F(ConversationOperations, AnOfferedFileWithAForeignAddressOrAPathInItsNameFetchesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string target = folder.path().toStdString() + "/";
    visitor(990, kStateTalking);
    TVZFrequentFileRefer offer;
    offer->setFileName("../../etc/evil.txt");
    offer->setFileUrl("file:///etc/passwd");
    EXPECT_EQ(client->acceptFile(SVZContactKey(1, 990), offer, target + "picked.txt"), 0);
    ASSERT_TRUE(vztest::pumpUntil([&] { return !window->tips.empty(); }));
    ASSERT_EQ(window->tips.size(), 1u);
    EXPECT_EQ(window->tips[0],
              std::string("2 ") + CVZOnlineClerkMainDialogHandler::kFileReceiveFailed + "(5)。");
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty())
        << "nothing written for a refused address";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(target + "../../etc/evil.txt")));
}

// An offered address that streams without end: the download stops at the
// received-file bound, its partial file goes, and the chat says the file was
// not received.
TEST_F(ConversationOperations, AnOfferThatNeverEndsStopsAtItsBoundLeavesNoFileAndIsToldInTheChat)
{
    vztest::WebServices services;
    ASSERT_TRUE(services.start());
    ASSERT_EQ(services.control("fault?mode=endless"), "ok");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::vector<std::string> log;
    setHttpLogSink([&](const std::string& line) { log.push_back(line); });
    setHttpReceivedFileBound(1024 * 1024);
    visitor(997, kStateTalking);
    TVZFrequentFileRefer offer;
    offer->setFileName("endless.bin");
    offer->setFileUrl(services.url("/files/endless.bin"));
    const int accepted =
        client->acceptFile(SVZContactKey(1, 997), offer, folder.path().toStdString() + "/endless.bin");
    setHttpReceivedFileBound(0);
    EXPECT_EQ(accepted, 0);
    EXPECT_TRUE(vztest::httpPoolSettled());
    setHttpLogSink(nullptr);
    EXPECT_EQ(window->tips,
              std::vector<std::string>{std::string("2 ") +
                                       CVZOnlineClerkMainDialogHandler::kFileReceiveFailed + "(5)。"});
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty()) << "the partial file is removed";
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("received-file bound of 1048576 bytes"), std::string::npos) << log[0];
}

// A download that cannot start must not be answered as started: without a
// main window (no one to report to) or in a folder that takes no new file,
// accepting answers -1, fetches nothing and creates nothing.
TEST_F(ConversationOperations, AcceptingAFileThatCannotBeDownloadedAnswersMinusOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string target = folder.path().toStdString() + "/";
    visitor(996, kStateTalking);
    TVZFrequentFileRefer offer;
    offer->setFileName("price.txt");
    offer->setFileUrl("http://127.0.0.1:" + std::to_string(vztest::unusedPort()) + "/files/price.txt");

    // Nothing completes without the event loop: a started download would show in the pool.
    const int freeSlots = CVZHttpRequestAsync::freeSlots();
    const std::size_t waiting = CVZHttpRequestAsync::waitingCount();
    EXPECT_EQ(client->acceptFile(SVZContactKey(1, 996), offer, target + "no/such/folder/price.txt"), -1);
    EXPECT_EQ(CVZHttpRequestAsync::freeSlots(), freeSlots);
    EXPECT_EQ(CVZHttpRequestAsync::waitingCount(), waiting);

    managers->setMainDialog(nullptr);
    module->setMainDialog(nullptr);
    EXPECT_EQ(client->acceptFile(SVZContactKey(1, 996), offer, target + "price.txt"), -1);
    EXPECT_EQ(CVZHttpRequestAsync::freeSlots(), freeSlots);
    EXPECT_EQ(CVZHttpRequestAsync::waitingCount(), waiting);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(window->tips.empty());
}

TEST_F(ConversationOperations, TransfersStillRunningWhenTheMainWindowClosesEndWithoutIt)
{
    // The window's handler goes with the window; an upload and a download it
    // started end afterwards and must not report to it.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string target = folder.path().toStdString() + "/";
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(vztest::unusedPort()) + "/";
    const std::string path = target + "offer.pdf";
    std::ofstream(path, std::ios::binary) << "%PDF offer";
    client->userCenter().client().setServerUrl(nowhere + "api/api.action.php");

    TVZContactRefer contact(*visitor(995, kStateTalking));
    ASSERT_EQ(handler()->sendFile(contact, path), 0);
    TVZFrequentFileRefer offer;
    offer->setFileName("price.txt");
    offer->setFileUrl(nowhere + "files/price.txt");
    ASSERT_EQ(client->acceptFile(SVZContactKey(1, 995), offer, target + "price.txt"), 0);
    EXPECT_EQ(client->userCenter().client().pendingCount(), 1u);

    managers->setMainDialog(nullptr);
    delete window;
    window = nullptr;
    EXPECT_EQ(client->mainDialog(), nullptr);
    ASSERT_TRUE(vztest::httpPoolSettled());
    EXPECT_EQ(client->userCenter().client().pendingCount(), 0u);
}

} // namespace

TEST_F(ConversationOperations, TheDealOfAConversationIsKeptForItsRecordAsHandledByThisClerk)
{
    const SVZContactKey key(1, 70101);
    EXPECT_EQ(client->saveChatDeal(key, 12, 3, "回访"), 0);
    const SVZChatDealInfo deal = managers->chatRecords().getDealInfo(key);
    EXPECT_EQ(deal.chatTypeId, 12);
    EXPECT_EQ(deal.dealStatus, 3);
    EXPECT_EQ(deal.remark, "回访");
    EXPECT_EQ(deal.clerkId, module->myClerkInfo().clerk().clerkId());
    EXPECT_TRUE(client->frequentFiles(301).empty()) << "nothing loaded for the site";
    EXPECT_TRUE(handler()->frequentFileGroups(301).empty());
}
