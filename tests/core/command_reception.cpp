// The clerk's incoming commands against the Python message server, with the
// real work managers and a main window that records what it is shown: a
// visitor's sign-in notice, the status notice, a dialogue reopened and closed
// by the visitor, the acceptance rule for the receiver of a command, and the
// visited pages the module keeps per visitor.

#include "VZClerkWorkManagerSet.h"
#include "VZMessageWindow.h"
#include "VZOnlineClerkModule.h"

#include "../managers/recording_main_dialog.h"
#include "clerk_module_env.h"

#include <QByteArray>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include <cstdarg>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using moduletest::kUserId;
using moduletest::kWaitMs;

const SVZContactKey kOwnKey(0, kUserId);

// The real managers; the colleague and visitor refetches are recorded too.
class ObservedManagers : public CVZClerkWorkManagers
{
public:
    using CVZClerkWorkManagers::CVZClerkWorkManagers;
    void checkoutClerkInfo(const SVZContactKey& clerk) override
    {
        clerkFetches.push_back(clerk);
        CVZClerkWorkManagers::checkoutClerkInfo(clerk);
    }
    void checkoutVisitorInfo(const SVZContactKey& visitor) override
    {
        visitorFetches.push_back(visitor);
        CVZClerkWorkManagers::checkoutVisitorInfo(visitor);
    }
    std::vector<SVZContactKey> clerkFetches;
    std::vector<SVZContactKey> visitorFetches;
};

// Records the arrival boxes; its per-user database lives in memory.
class ArrivalController : public moduletest::FakeController
{
public:
    ArrivalController() { sqlite3_open(":memory:", &database); }
    ~ArrivalController() { sqlite3_close(database); }
    sqlite3* localDatabase() override { return database; }
    sqlite3* database = nullptr;

    int onVisitorSignedIn(const SVZContactKey& visitor) override
    {
        arrivals.push_back(visitor);
        return 0;
    }
    std::vector<SVZContactKey> arrivals;
};

class ShownMainWindow : public NameRecordingMainDialog
{
public:
    int isWindowShown() override
    {
        note("isWindowShown");
        return 1;
    }
    // The tips of the chat with their texts, "format|text|text".
    int showTipInfo(int32_t, int32_t, std::string format, ...) override
    {
        va_list args;
        va_start(args, format);
        tips.push_back(tipLine(format, args));
        va_end(args);
        return 0;
    }
    int showTipInfoCurrent(const SVZContactKey&, int32_t, std::string format, ...) override
    {
        va_list args;
        va_start(args, format);
        keptTips.push_back(tipLine(format, args));
        va_end(args);
        return 0;
    }
    int onInviteReply(const SVZContactKey&, std::string text) override
    {
        inviteReplies.push_back(text);
        return 0;
    }
    std::vector<std::string> tips;
    std::vector<std::string> keptTips;
    std::vector<std::string> inviteReplies;

private:
    static std::string tipLine(const std::string& format, va_list args)
    {
        std::string line = format;
        for (const char* text = va_arg(args, const char*); text && std::strcmp(text, "end") != 0;
             text = va_arg(args, const char*))
            line += "|" + std::string(text);
        return line;
    }
};

// One XML-RPC struct value of int and string members.
std::string structText(const std::vector<std::pair<std::string, int>>& ints,
                       const std::vector<std::pair<std::string, std::string>>& texts = {})
{
    std::string out = "<value><struct>";
    for (const auto& [name, value] : ints)
        out += "<member><name>" + name + "</name><value><int>" + std::to_string(value) +
               "</int></value></member>";
    for (const auto& [name, value] : texts)
        out += "<member><name>" + name + "</name><value><string>" + value + "</string></value></member>";
    return out + "</struct></value>";
}

CVZVisitorSignInNotifyCommand signInNotice(int visitorId, int websiteId)
{
    CVZVisitorSignInNotifyCommand command;
    command.setTo(kOwnKey);
    command.setFrom(SVZContactKey(1, visitorId));
    command.setVisitorId(visitorId);
    command.setReferrer("http://search.example.com/?q=shoes");
    command.setSignInValue(33);
    command.setWebSiteId(static_cast<uint32_t>(websiteId));
    command.setVisitorInfoText(structText({{"visitorid", visitorId}, {"websiteid", websiteId}}));
    command.setVisitorStateText(structText({{"visitorid", visitorId}, {"state", 1}}));
    command.setWebRecordText(
        structText({{"visitorid", visitorId}, {"websiteid", websiteId}, {"inserttime", 1700000100}},
                   {{"webname", "首页"}, {"weburl", "http://shop.example.com/"}}));
    command.setVisitCountText(structText({{"visitorid", visitorId}, {"vistimes", 4}}));
    return command;
}

class CommandReception : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(registerAsyncSocketWindowClass(), 0);
        server = std::make_unique<moduletest::MessageServer>();
        ASSERT_TRUE(server->start("127.0.0.1", 0)) << "message server did not start";
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(server);
        server->call("reset");
        ASSERT_TRUE(home.loadServerXml({
            {"OnlineClerkMessageServer", "127.0.0.1"},
            {"OnlineClerkUnicomServerIP", "127.0.0.1"},
            {"OnlineClerkMessageServerIP", "127.0.0.1"},
            {"OnlineClerkMessagePort", std::to_string(server->port)},
            // No remote API listens here: the requests the commands start fail at once.
            {"KefuRPCServer", "http://127.0.0.1:9/"},
        }));
        userFolders("demo");
        CVZUserInfo user;
        user.setKey(0, kUserId);
        user.setUserName("demo");
        auto owned = std::make_unique<ObservedManagers>(&module);
        managers = owned.get();
        module.setWorkManagers(std::move(owned));
        module.setController(&controller);
        module.setUserInfo(user);
        module.setTokenKey("token-5001");
        module.setMainDialog(&window);
        module.startSession(501);
        ASSERT_TRUE(waitFor([&] { return module.sessionState() == CVZOnlineClerkModule::kSignedIn; }));
    }

    void TearDown() override
    {
        module.logout(0);
        module.setMainDialog(nullptr);
    }

    bool waitFor(const std::function<bool()>& done) { return vztest::pumpUntil(done, kWaitMs); }

    // The server hands the command to the clerk as if `from` had sent it.
    void push(const CVZUserCommand& command, const SVZContactKey& from, bool secondFlag = false)
    {
        const std::vector<uint8_t> bytes = command.encoded();
        const QByteArray hex =
            QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())).toHex();
        server->call("inject", {{"to", QJsonArray{kOwnKey.kind, kOwnKey.id}},
                                {"from", QJsonArray{from.kind, from.id}},
                                {"plain_hex", QString::fromLatin1(hex)},
                                {"flag", secondFlag}});
    }

    bool known(int visitorId) { return module.findVisitor(SVZContactKey(1, visitorId))->key().isValid(); }

    // The colleague 5002 (clerk 9002, "小王") in the clerk list.
    void addColleague()
    {
        TVZClerkRefer colleague;
        colleague->setKey(0, 5002);
        colleague->setClerkId(9002);
        colleague->setNickName("小王");
        managers->clerks().addOrUpdateClerk(colleague);
    }

    // A transfer of the visitor by `handing` to `receiving`, sent by `handing`.
    static CVZTransferClerkNotifyCommand transferCommand(int visitorId, const SVZContactKey& handing,
                                                         const SVZContactKey& receiving)
    {
        CVZTransferClerkNotifyCommand command;
        command.setTo(kOwnKey);
        command.setFrom(handing);
        command.setVisitor(SVZContactKey(1, visitorId));
        command.setHandingClerk(handing);
        command.setReceivingClerk(receiving);
        return command;
    }

    // A dialogue request that reaches the clerk; waits until it was taken.
    void reopen(int visitorId, const SVZContactKey& receiver = kOwnKey)
    {
        CVZVisitorSessionReOpenNotifyCommand command;
        command.setTo(receiver);
        command.setFrom(SVZContactKey(1, visitorId));
        command.setVisitorId(visitorId);
        push(command, SVZContactKey(1, visitorId));
    }

    static std::unique_ptr<moduletest::MessageServer> server;
    vzplat::ManualTimerClock clock;
    moduletest::ConfigHome home;
    ArrivalController controller;
    ShownMainWindow window;
    CVZOnlineClerkModule module;
    ObservedManagers* managers = nullptr; // owned by the module
};

std::unique_ptr<moduletest::MessageServer> CommandReception::server;

TEST_F(CommandReception, VisitorSignInShowsTheVisitorOpensTheArrivalBoxAndKeepsThePage)
{
    push(signInNotice(700, 12), SVZContactKey(1, 700));
    ASSERT_TRUE(waitFor([&] { return !controller.arrivals.empty(); }));
    EXPECT_EQ(controller.arrivals, std::vector<SVZContactKey>{SVZContactKey(1, 700)});

    const TVZVisitorRefer visitor = module.findVisitor(SVZContactKey(1, 700));
    ASSERT_TRUE(visitor->key().isValid());
    EXPECT_EQ(visitor->websiteId(), 12);
    EXPECT_EQ(visitor->signInValue(), 33);
    EXPECT_EQ(visitor->state(), 1);
    EXPECT_TRUE(visitor->visitRecordLoaded());
    EXPECT_EQ(visitor->pageTitle(), "首页");
    EXPECT_GE(window.count("addVisitor"), 1) << "the visitor reaches the main window";

    std::vector<SVZVisitorPageRecord> pages;
    EXPECT_EQ(module.visitorRecords(SVZContactKey(1, 700), pages), 0);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].insertTime, 1700000100);
    EXPECT_EQ(pages[0].getWebName(), "首页");
    EXPECT_EQ(pages[0].getWebUrl(), "http://shop.example.com/");
    EXPECT_EQ(pages[0].websiteId, 12);

    // The same visit again: the known visitor is updated, the page kept once.
    push(signInNotice(700, 12), SVZContactKey(1, 700));
    ASSERT_TRUE(waitFor([&] { return controller.arrivals.size() == 2; }));
    pages.clear();
    EXPECT_EQ(module.visitorRecords(SVZContactKey(1, 700), pages), 0);
    EXPECT_EQ(pages.size(), 1u);

    std::vector<SVZVisitorPageRecord> none;
    EXPECT_EQ(module.visitorRecords(SVZContactKey(1, 799), none), -1) << "unknown visitor";
}

TEST_F(CommandReception, BlockedVisitorIsRecordedButOpensNothing)
{
    ASSERT_TRUE(module.workManagers().setVisitorBlocked(740, 1));
    push(signInNotice(740, 3), SVZContactKey(1, 740));
    reopen(740);
    push(signInNotice(741, 3), SVZContactKey(1, 741));
    ASSERT_TRUE(waitFor([&] { return !controller.arrivals.empty(); }));
    EXPECT_EQ(controller.arrivals, std::vector<SVZContactKey>{SVZContactKey(1, 741)});
    EXPECT_TRUE(known(740)) << "the visitor's data is kept";
    std::vector<SVZVisitorPageRecord> pages;
    EXPECT_EQ(module.visitorRecords(SVZContactKey(1, 740), pages), 0);
    EXPECT_EQ(pages.size(), 1u) << "the access track stays complete";
    EXPECT_EQ(window.count("addTalkingVisitor"), 0);
    EXPECT_EQ(window.count("flashWindow"), 0);
    EXPECT_EQ(module.findVisitor(SVZContactKey(1, 740))->state(), 1);
}

TEST_F(CommandReception, SignInTextNamingAnotherVisitorIsIgnored)
{
    CVZVisitorSignInNotifyCommand command = signInNotice(702, 7);
    command.setVisitorInfoText(structText({{"visitorid", 703}, {"websiteid", 7}}));
    command.setWebRecordText(structText({{"visitorid", 703}, {"inserttime", 5}}, {{"webname", "x"}}));
    push(command, SVZContactKey(1, 702));
    ASSERT_TRUE(waitFor([&] { return !controller.arrivals.empty(); }));
    EXPECT_TRUE(known(702));
    EXPECT_FALSE(known(703)) << "a text of another visitor created it";
    std::vector<SVZVisitorPageRecord> pages;
    EXPECT_EQ(module.visitorRecords(SVZContactKey(1, 702), pages), 0);
    EXPECT_TRUE(pages.empty());
}

TEST_F(CommandReception, OnlyCommandsForThisClerkAreTaken)
{
    struct Case
    {
        int visitorId;
        SVZContactKey receiver;
        bool taken;
    };
    const Case cases[] = {
        {720, SVZContactKey(0, 5002), false},    // another clerk
        {721, SVZContactKey(1, kUserId), false}, // same id, other kind
        {722, SVZContactKey(0, -1), true},       // any receiver id
        {723, SVZContactKey(5, 1), true},        // receiver kind 5
        {724, kOwnKey, true},
    };
    for (const Case& c : cases)
        reopen(c.visitorId, c.receiver);
    // The last one is taken; everything sent before it has been handled.
    ASSERT_TRUE(waitFor([&] { return known(724); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visitorId);
        EXPECT_EQ(known(c.visitorId), c.taken);
    }
}

TEST_F(CommandReception, DialogueReopenedThenClosedByTheVisitor)
{
    reopen(710);
    ASSERT_TRUE(waitFor([&] { return known(710); }));
    const SVZContactKey key(1, 710);
    EXPECT_EQ(module.findVisitor(key)->state(), 2) << "talking with this clerk";
    EXPECT_EQ(window.count("addTalkingVisitor"), 1);
    EXPECT_EQ(window.count("flashWindow"), 1);
    EXPECT_EQ(window.count("refreshVisitorState"), 0) << "was not the current chat";
    ASSERT_TRUE(managers->isCurrentChat(key)) << "the first of the list comes to the front";

    CVZVisitorSessionCloseNotifyCommand close;
    close.setTo(kOwnKey);
    close.setVisitorId(710);
    push(close, key);
    ASSERT_TRUE(waitFor([&] { return module.findVisitor(key)->state() == 1; }));
    EXPECT_EQ(window.count("onVisitorSessionClosed"), 1);

    // A close for a visitor who is not talking, or not known, changes nothing.
    push(close, key);
    close.setVisitorId(711);
    push(close, SVZContactKey(1, 711));
    // The current visitor asks again: seen at once in the shown window.
    reopen(710);
    ASSERT_TRUE(waitFor([&] { return window.count("refreshVisitorState") == 1; }));
    EXPECT_FALSE(known(711));
    EXPECT_EQ(window.count("onVisitorSessionClosed"), 1);
    EXPECT_EQ(module.findVisitor(key)->state(), 2);
    EXPECT_EQ(window.count("flashWindow"), 2);
}

TEST_F(CommandReception, StatusNoticeRefetchesKnownContactsOnly)
{
    TVZClerkRefer colleague;
    colleague->setKey(0, 5002);
    managers->clerks().addOrUpdateClerk(colleague);
    push(signInNotice(730, 3), SVZContactKey(1, 730));
    ASSERT_TRUE(waitFor([&] { return known(730); }));

    const SVZContactKey contacts[] = {SVZContactKey(0, 5003), SVZContactKey(1, 731), SVZContactKey(3, 5002),
                                      SVZContactKey(0, 5002), SVZContactKey(1, 730)};
    for (const SVZContactKey& contact : contacts) {
        CVZStatusNotifyCommand notice;
        notice.setTo(kOwnKey);
        notice.setState(2);
        notice.setContact(contact);
        push(notice, contact.kind == 1 ? contact : SVZContactKey(0, 5002));
    }
    ASSERT_TRUE(waitFor([&] { return !managers->visitorFetches.empty(); }));
    EXPECT_EQ(managers->clerkFetches, std::vector<SVZContactKey>{SVZContactKey(0, 5002)});
    EXPECT_EQ(managers->visitorFetches, std::vector<SVZContactKey>{SVZContactKey(1, 730)});
}

// The visited-page map on its own.
TEST(VisitorPageRecords, OneRecordPerVisitorAndTimeInAscendingTime)
{
    CVZVisitorPageRecords records;
    SVZVisitorPageRecord page;
    page.setVisitorId(0);
    EXPECT_FALSE(records.addRecord(page)) << "no visitor";
    page.setVisitorId(9);
    page.setInsertTime(20);
    page.setWebName("later");
    EXPECT_TRUE(records.addRecord(page));
    page.setWebName("replacement");
    EXPECT_FALSE(records.addRecord(page)) << "same time kept";
    page.setInsertTime(10);
    page.setWebName("earlier");
    EXPECT_TRUE(records.addRecord(page));

    std::vector<SVZVisitorPageRecord> out;
    EXPECT_FALSE(records.collect(8, out));
    ASSERT_TRUE(records.collect(9, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].getWebName(), "earlier");
    EXPECT_EQ(out[1].getWebName(), "later");
    records.clear();
    out.clear();
    EXPECT_FALSE(records.collect(9, out));
}

} // namespace

TEST_F(CommandReception, LineOfAnUnknownVisitorCreatesItAndOnlyAFirstLineMarksItAsTalking)
{
    struct Case
    {
        const char* what;
        SVZContactKey sender;
        bool secondFlag;
        int state; // the visitor's state afterwards
    };
    const Case cases[] = {
        {"a visitor of the other kind", SVZContactKey(6, 750), false, 2},
        {"the second message flag", SVZContactKey(1, 751), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVZCMDSendTextMessage line("<m t=\"hello\"/>");
        line.setTo(kOwnKey);
        line.setFrom(c.sender);
        const int before = window.count("addTalkingVisitor");
        push(line, c.sender, c.secondFlag);
        ASSERT_TRUE(waitFor([&] { return window.count("addTalkingVisitor") > before; }));
        const TVZVisitorRefer visitor = module.findVisitor(SVZContactKey(1, c.sender.id));
        ASSERT_TRUE(visitor->key().isValid()) << "created from the line";
        EXPECT_EQ(visitor->state(), c.state);
    }
}

TEST_F(CommandReception, TransferToAColleagueOnlyChangesTheClerkIdsAndOneToThisClerkTellsWhy)
{
    push(signInNotice(760, 12), SVZContactKey(1, 760));
    ASSERT_TRUE(waitFor([&] { return known(760); }));
    addColleague();

    // To the colleague: no conversation, no tip.
    const CVZTransferClerkNotifyCommand away =
        transferCommand(760, SVZContactKey(0, 5003), SVZContactKey(0, 5002));
    const int updates = window.count("updateVisitor");
    push(away, SVZContactKey(0, 5003));
    ASSERT_TRUE(waitFor([&] { return window.count("updateVisitor") > updates; }));
    EXPECT_EQ(module.findVisitor(SVZContactKey(1, 760))->receptionClerkId(), 9002);
    EXPECT_EQ(window.count("addTalkingVisitor"), 0);
    EXPECT_TRUE(window.keptTips.empty());

    // To this clerk, from the colleague, with and without a reason: the tip
    // is kept for the visitor's chat, or shown when that chat is in front.
    const std::string name = module.findVisitor(SVZContactKey(1, 760))->name();
    struct Case
    {
        std::string reason;
        std::string tip;
    };
    const Case cases[] = {
        {"", "客服@@将该访客@@转交给您。|小王|" + name},
        {"下班", "客服@@因@@事由已将该访客@@转交给您。|小王|下班|" + name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const size_t before = window.keptTips.size() + window.tips.size();
        CVZTransferClerkNotifyCommand here = transferCommand(760, SVZContactKey(0, 5002), kOwnKey);
        here.setReason(c.reason);
        push(here, SVZContactKey(0, 5002));
        ASSERT_TRUE(waitFor([&] { return window.keptTips.size() + window.tips.size() > before; }));
        const std::vector<std::string>& shown = window.tips.empty() ? window.keptTips : window.tips;
        EXPECT_EQ(shown.back(), c.tip);
        EXPECT_EQ(module.findVisitor(SVZContactKey(1, 760))->lastClerkId(), 9002);
    }
    EXPECT_EQ(window.keptTips.size(), 1u) << "the first transfer's tip waits for the chat";
}

TEST_F(CommandReception, TransferNotSentByTheClerkItNamesIsDropped)
{
    push(signInNotice(765, 12), SVZContactKey(1, 765));
    ASSERT_TRUE(waitFor([&] { return known(765); }));
    addColleague();

    CVZTransferClerkNotifyCommand transfer = transferCommand(765, SVZContactKey(0, 5002), kOwnKey);
    transfer.setReason("伪造");
    // The service names the session that sent each: a visitor, and another
    // clerk than the one the header claims.
    for (const SVZContactKey& sender : {SVZContactKey(1, 765), SVZContactKey(0, 5003)}) {
        push(transfer, sender);
    }
    // The genuine one comes after them on the same session: once it is
    // handled, the forged ones were handled (and dropped) before it.
    transfer.setReason("下班");
    push(transfer, SVZContactKey(0, 5002));
    ASSERT_TRUE(waitFor([&] { return window.keptTips.size() + window.tips.size() > 0; }));
    const std::vector<std::string> shown = window.tips.empty() ? window.keptTips : window.tips;
    const std::string name = module.findVisitor(SVZContactKey(1, 765))->name();
    EXPECT_EQ(shown, std::vector<std::string>{"客服@@因@@事由已将该访客@@转交给您。|小王|下班|" + name});
    EXPECT_EQ(window.keptTips.size() + window.tips.size(), 1u);
    EXPECT_EQ(window.count("addTalkingVisitor"), 1);
}

TEST_F(CommandReception, InvitationLimitIsShownOnlyInTheChatInFront)
{
    for (int id : {770, 771}) {
        push(signInNotice(id, 12), SVZContactKey(1, id));
        ASSERT_TRUE(waitFor([&] { return known(id); }));
    }
    managers->chatting().setCurrentChat(SVZContactKey(1, 770));
    ASSERT_TRUE(managers->chatting().isCurrentChat(SVZContactKey(1, 770)));
    for (int id : {771, 770}) {
        CVZInviteReplyNotifyCommand reply;
        reply.setTo(kOwnKey);
        reply.setFrom(SVZContactKey(1, id));
        reply.setReply(2);
        push(reply, SVZContactKey(1, id));
        ASSERT_TRUE(waitFor([&] { return module.findVisitor(SVZContactKey(1, id))->state() == 3; }));
    }
    EXPECT_EQ(window.inviteReplies, std::vector<std::string>{CVZMessageReceiveClient::kInviteLimitText});
}

namespace {

// The clerk log written since `from` (a byte offset), line by line, without the time stamps.
std::vector<std::string> clerkLogSince(std::size_t from)
{
    std::ifstream in(userFolder() + "ZJClerkLog.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::istringstream rest(from < log.size() ? log.substr(from) : std::string());
    for (std::string line; std::getline(rest, line);)
        lines.push_back(line.size() > 20 ? line.substr(20) : line);
    return lines;
}

std::size_t clerkLogSize()
{
    std::ifstream in(userFolder() + "ZJClerkLog.log", std::ios::binary | std::ios::ate);
    return in ? static_cast<std::size_t>(in.tellg()) : 0;
}

} // namespace

TEST_F(CommandReception, VisitorTheServerNamesCannotSpeakForAnotherVisitor)
{
    const std::size_t start = clerkLogSize();
    const SVZContactKey a(1, 801);
    const SVZContactKey b(1, 802);
    push(signInNotice(801, 12), a);
    reopen(802); // b talks with this clerk: a close in its name would end it
    ASSERT_TRUE(waitFor([&] { return known(801) && module.findVisitor(b)->state() == 2; }));
    addColleague();
    const std::string bName = module.findVisitor(b)->name();
    const int bSite = module.findVisitor(b)->websiteId();

    auto line = [](const SVZContactKey& from) {
        auto command = std::make_shared<CVZCMDSendTextMessage>("<m t=\"我是B\"/>");
        command->setFrom(from);
        return command;
    };
    auto typing = [](const SVZContactKey& from) {
        auto command = std::make_shared<CVZInputContentNotifyCommand>();
        command->setFrom(from);
        command->setContent("我是B");
        return command;
    };
    auto signIn = [](const SVZContactKey& from, int visitorId) {
        auto command = std::make_shared<CVZVisitorSignInNotifyCommand>(signInNotice(visitorId, 99));
        command->setFrom(from);
        return command;
    };
    auto status = [](const SVZContactKey& from, const SVZContactKey& contact) {
        auto command = std::make_shared<CVZStatusNotifyCommand>();
        command->setFrom(from);
        command->setContact(contact);
        return command;
    };
    auto invitation = [](const SVZContactKey& from) {
        auto command = std::make_shared<CVZInviteReplyNotifyCommand>();
        command->setFrom(from);
        command->setReply(2);
        return command;
    };
    auto file = [](const SVZContactKey& from) {
        auto command = std::make_shared<CVZClerkFileTransmitNotifyCommand>();
        command->setFrom(from);
        command->setFileUrl("http://127.0.0.1:9/a.exe");
        command->setFileName("a.exe");
        return command;
    };
    auto close = [](const SVZContactKey& from, int visitorId) {
        auto command = std::make_shared<CVZVisitorSessionCloseNotifyCommand>();
        command->setFrom(from);
        command->setVisitorId(visitorId);
        return command;
    };
    auto reopenCommand = [](const SVZContactKey& from, int visitorId) {
        auto command = std::make_shared<CVZVisitorSessionReOpenNotifyCommand>();
        command->setFrom(from);
        command->setVisitorId(visitorId);
        return command;
    };
    auto transfer = [](const SVZContactKey& from) {
        auto command = std::make_shared<CVZTransferClerkNotifyCommand>(
            transferCommand(802, SVZContactKey(0, 5002), kOwnKey));
        command->setFrom(from);
        return command;
    };

    const char* const kLine = ">>RecvTextMessage";
    const char* const kTyping = ">>RecvInputContentNotifyCommand";
    const char* const kSignIn = ">>RecvVisitorSignInNotifyCommand";
    const char* const kStatus = ">>RecvStatusNotifyCommand";
    struct Case
    {
        const char* what;
        SVZContactKey sender; // the one the message server names
        std::shared_ptr<CVZUserCommand> command;
        const char* handled; // the log line of its handler
        bool taken;
    };
    const SVZContactKey a6(6, 801);
    const SVZContactKey b6(6, 802);
    const SVZContactKey colleague(0, 5002);
    // The service's notice of b keeps b talking, so that a forged close shows.
    const std::shared_ptr<CVZVisitorSignInNotifyCommand> serviceSignIn = signIn(SVZContactKey(2, 0), 802);
    serviceSignIn->setVisitorStateText(structText({{"visitorid", 802}, {"state", 2}}));
    const Case cases[] = {
        {"a chat line as b", a, line(b), kLine, false},
        {"a chat line as b, both of the other visitor kind", a6, line(b6), kLine, false},
        {"a typing preview as b", a, typing(b), kTyping, false},
        {"b's sign-in", a, signIn(a, 802), kSignIn, false},
        {"b's sign-in under b's header", a, signIn(b, 802), kSignIn, false},
        {"a status notice of b", a, status(a, b), kStatus, false},
        {"an invitation reply as b", a, invitation(b), ">>RecvInviteReplyNotifyCommand", false},
        {"a file offer as b", a, file(b), ">>RecvFileTransmitNotifyCommand", false},
        {"b's session closed", a, close(a, 802), ">>RecvVisitorSessionCloseNotifyCommand", false},
        {"b's dialogue request", a, reopenCommand(a, 802), ">>RecvVisitorSessionReOpenCommand", false},
        {"a transfer of b", a, transfer(colleague), ">>RecvTransferClerkNotifyCommand", false},
        // What a visitor says of itself, and what others say, is taken.
        {"a's own line under the other visitor kind", a6, line(a), kLine, true},
        {"a's own typing", a, typing(a6), kTyping, true},
        {"a's own sign-in", a, signIn(a, 801), kSignIn, true},
        {"a's own status", a, status(a, a), kStatus, true},
        {"a status notice of a colleague", a, status(a, colleague), kStatus, true},
        {"a colleague's notice of b", colleague, status(colleague, b), kStatus, true},
        {"b's sign-in from the service", SVZContactKey(2, 0), serviceSignIn, kSignIn, true},
    };
    // A status notice of a contact of no known kind changes nothing; sent
    // after each case on the same session, it tells when the case is done.
    const std::shared_ptr<CVZUserCommand> marker = status(colleague, SVZContactKey(3, 1));
    marker->setTo(kOwnKey);
    auto count = [](const std::vector<std::string>& lines, const std::string& text) {
        return std::count(lines.begin(), lines.end(), text);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t from = clerkLogSize();
        c.command->setTo(kOwnKey);
        push(*c.command, c.sender);
        push(*marker, colleague);
        const std::string handled = std::string(" 0 ") + c.handled;
        const std::string done = std::string(" 0 ") + kStatus;
        const long markers = 1 + (c.taken && handled == done ? 1 : 0);
        std::vector<std::string> lines;
        ASSERT_TRUE(waitFor([&] {
            lines = clerkLogSince(from);
            return count(lines, done) == markers;
        }));
        const long drops = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind(" -1 ", 0) == 0 && l.find("naming another visitor dropped") != std::string::npos;
        });
        const long transferDrops = count(lines, " -1 transfer not sent by the clerk it names dropped");
        if (c.taken) {
            EXPECT_EQ(count(lines, handled), handled == done ? 2 : 1);
            EXPECT_EQ(drops, 0);
        } else {
            EXPECT_EQ(count(lines, handled), handled == done ? 1 : 0) << "handled";
            EXPECT_EQ(drops + transferDrops, 1) << "one log line";
        }
    }
    EXPECT_EQ(count(clerkLogSince(start), " -1 SDTXTMSG of visitor 801 naming another visitor dropped"), 2);

    const TVZVisitorRefer visitorB = module.findVisitor(b);
    EXPECT_EQ(visitorB->state(), 2) << "b's session was closed";
    EXPECT_EQ(visitorB->name(), bName);
    EXPECT_EQ(visitorB->websiteId(), 99) << "the service's own sign-in notice of b was taken";
    EXPECT_NE(bSite, 99);
    EXPECT_EQ(window.count("onVisitorSessionClosed"), 0);
    EXPECT_EQ(window.count("onFileSendStart"), 0);
    EXPECT_TRUE(window.inviteReplies.empty());
    EXPECT_TRUE(window.tips.empty() && window.keptTips.empty()) << "a transfer was taken";
    EXPECT_EQ(managers->chatRecords().hasPendingMessages(b), false) << "a line was kept as b's";
}
