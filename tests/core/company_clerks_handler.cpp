// What the main window's handler gives the transfer dialog's clerk list: the
// list's address, the colleague bookkeeping and the signed-in user's key;
// and what a handler without controller answers.
#include "VZClerkWorkManagerSet.h"
#include "VZOnlineClerkClient.h"
#include "VZOnlineClerkMainDialogHandler.h"
#include "VZOnlineClerkModule.h"

#include "../managers/recording_main_dialog.h"
#include "clerk_module_env.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

vzuibase::CVZDialogBase* makeWindow()
{
    return new TipRecordingMainDialog;
}

class CompanyClerksHandler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.loadServerXml({{"KefuModuleURL", "https://svc.example/kf"}}));
        vzuibase::registerCreator(typeid(CVZOnlineClerkMainDialogBase), &makeWindow);
        client = std::make_unique<CVZOnlineClerkClient>();
        module = &client->clerkModule();
        auto owned = std::make_unique<CVZClerkWorkManagers>(module);
        managers = owned.get();
        module->setWorkManagers(std::move(owned));
        module->setTokenKey("t+k/=");
        client->userCenter().userInfo().setKey(0, 5001);
        ASSERT_EQ(client->createMainDialog(), 0);
        window = client->mainDialog();
        ASSERT_NE(window, nullptr);
        handler = dynamic_cast<IVZOnlineClerkMainDialogHandler*>(window->handler());
        ASSERT_NE(handler, nullptr);
    }
    void TearDown() override
    {
        delete window; // its handler goes with it and tells the controller
        client.reset();
        vzuibase::registerCreator(typeid(CVZOnlineClerkMainDialogBase), nullptr);
    }

    moduletest::ConfigHome home;
    std::unique_ptr<CVZOnlineClerkClient> client;
    CVZOnlineClerkModule* module = nullptr;
    CVZClerkWorkManagers* managers = nullptr;
    CVZOnlineClerkMainDialogBase* window = nullptr;
    IVZOnlineClerkMainDialogHandler* handler = nullptr;
};

TEST_F(CompanyClerksHandler, TheAddressIsTheModulesWithTheEncodedToken)
{
    EXPECT_EQ(handler->clerkListUrl(), module->clerkListUrl());
    EXPECT_EQ(handler->clerkListUrl(),
              "https://svc.example/kf?c=ApiClient&a=getClerkList&tokenkey=t%2Bk%2F%3D&cfgid=0");
}

TEST_F(CompanyClerksHandler, AListedClerkIsKeptOnceAndAKnownOneTakesItsState)
{
    TVZClerkRefer listed;
    listed->setKey(CVZContact::KindClerk, 5002);
    listed->setClerkId(9002);
    listed->setNickName("华华");
    listed->setStatus(1);
    EXPECT_EQ(handler->addOrUpdateClerk(listed), 0);
    TVZClerkRefer kept = managers->clerks().findClerk(SVZContactKey(0, 5002));
    ASSERT_EQ(kept->key().id, 5002);
    EXPECT_EQ(kept->clerkId(), 9002);
    EXPECT_EQ(kept->status(), 1);

    TVZClerkRefer again;
    again->setKey(CVZContact::KindClerk, 5002);
    again->setClerkId(1);
    again->setNickName("other");
    again->setStatus(3);
    EXPECT_EQ(handler->addOrUpdateClerk(again), 0);
    kept = managers->clerks().findClerk(SVZContactKey(0, 5002));
    EXPECT_EQ(kept->status(), 3);
    EXPECT_EQ(kept->nickName(), "华华") << "only the state is taken over";
}

TEST_F(CompanyClerksHandler, TheSignedInUsersKeyIsTheUserCentresOne)
{
    EXPECT_EQ(handler->signedInUserKey(), SVZContactKey(0, 5001));
}

TEST(CompanyClerksHandlerAlone, WithoutControllerTheHandlerGivesNothing)
{
    CVZOnlineClerkMainDialogHandler handler;
    EXPECT_EQ(handler.clerkListUrl(), "");
    EXPECT_EQ(handler.addOrUpdateClerk(TVZClerkRefer()), -1);
    EXPECT_EQ(handler.signedInUserKey(), SVZContactKey());
}

} // namespace
