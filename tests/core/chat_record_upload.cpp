// The module's chat records on the manual clock, with the real work managers
// against the simulated remote API: an upload that keeps failing starts the
// module's 60 s timer, whose tick sends every failed record again until the
// service stores them; the exit paths' upload of everything reports when no
// upload waits for its reply any more.

#include "VZClerkCommands.h"
#include "VZMessageWindow.h"
#include "VZOnlineClerkModule.h"

#include "../remote_api/rpc_service.h"
#include "vztest_pump.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

constexpr int kUploadWaitMs = 20000;
constexpr const char* kUpload = "CVZBaseChatRecord__Add";

class ChatRecordUpload : public vztest::RpcServiceTest
{
protected:
    void TearDown() override
    {
        RpcServiceTest::TearDown();
        module.reset();
    }

    int uploads()
    {
        int n = 0;
        for (const auto& call : s_server->calls())
            n += call.toObject().value("method").toString() == kUpload ? 1 : 0;
        return n;
    }
    bool waitForUploads(int count)
    {
        return vztest::pumpUntil([&] { return uploads() >= count; }, kUploadWaitMs);
    }
    // Waits until no request is in flight, so that every reply was handled.
    bool settle()
    {
        return vztest::pumpUntil([] { return vzrpc::g_webSiteClerkModule.pendingCount() == 0; },
                                 kUploadWaitMs);
    }
    void converse(int visitorId)
    {
        TVZVisitorRefer visitor;
        visitor->setKey(1, visitorId);
        visitor->setWebsiteId(12);
        CVZCMDSendTextMessage line("<m t=\"hello\"/>");
        line.setFrom(visitor->key());
        line.setTo(SVZContactKey(0, 900));
        line.setTime(1700000000);
        module->workManagers().queueChatMessage(visitor, line);
        module->workManagers().commitVisitorChat(visitor);
    }
    static QJsonObject http500() { return {{"kind", "status"}, {"status", 500}}; }
    static QJsonObject stored(int id)
    {
        return {{"kind", "reply"}, {"value", QJsonObject{{"this", QJsonObject{{"id", id}}}, {"err", 0}}}};
    }

    vzplat::ManualTimerClock clock;
    std::unique_ptr<CVZOnlineClerkModule> module = std::make_unique<CVZOnlineClerkModule>();
};

TEST_F(ChatRecordUpload, TheMinuteTickSendsEveryFailedRecordUntilTheServiceStoresThem)
{
    QJsonArray failures;
    for (int i = 0; i < 8; ++i)
        failures.append(http500());
    s_server->script(kUpload, failures);
    converse(1);
    converse(2);
    ASSERT_TRUE(waitForUploads(6)); // each: the first attempt and two at once
    ASSERT_TRUE(settle());
    EXPECT_EQ(module->unsentChatRecordCount(), 2);

    clock.advance(59000);
    vztest::pumpFor(50);
    EXPECT_EQ(uploads(), 6);
    clock.advance(1000); // both failed records, in one tick; both fail again
    ASSERT_TRUE(waitForUploads(8));
    ASSERT_TRUE(settle());

    s_server->script(kUpload, {stored(31), stored(32)});
    clock.advance(60000);
    ASSERT_TRUE(waitForUploads(10));
    ASSERT_TRUE(vztest::pumpUntil([&] { return module->unsentChatRecordCount() == 0; }, kUploadWaitMs));
    ASSERT_TRUE(settle());
    clock.advance(120000); // nothing failed: the timer stopped
    vztest::pumpFor(50);
    EXPECT_EQ(uploads(), 10);
}

TEST_F(ChatRecordUpload, UploadingEverythingReportsOnceNoUploadWaitsForItsReply)
{
    // Whichever record arrives first is stored; the other fails three times.
    s_server->script(kUpload, {stored(40), http500(), http500(), http500()});
    for (int visitor : {3, 4}) {
        TVZVisitorRefer record;
        record->setKey(1, visitor);
        CVZCMDSendTextMessage line("<m t=\"bye\"/>");
        line.setFrom(record->key());
        line.setTo(SVZContactKey(0, 900));
        module->workManagers().queueChatMessage(record, line);
    }
    int settledWith = -1;
    module->uploadAllChatMessages([&](int unsent) { settledWith = unsent; });
    ASSERT_TRUE(vztest::pumpUntil([&] { return settledWith != -1; }, kUploadWaitMs));
    // One record stored, one past its immediate resends and waiting for the tick.
    EXPECT_EQ(settledWith, 1);
    EXPECT_EQ(uploads(), 4);
}

} // namespace
