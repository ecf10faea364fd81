// The clerk's own record against the simulated remote API: the state chosen
// at login reaches the server once the clerk id is known, and a state change
// the server refuses is retried at once three times and then by the 30-s
// clerk-state timer until the server takes it.

#include "VZMessageWindow.h"
#include "VZOnlineClerkModule.h"

#include "../remote_api/rpc_service.h"
#include "clerk_module_env.h"
#include "vztest_work_managers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using moduletest::kWaitMs;

// Work managers that know one visitor and two colleagues and record requests.
class RecordingManagers : public vztest::NullWorkManagers
{
public:
    std::vector<SVZContactKey> visitorKeys() override { return {SVZContactKey(1, 700)}; }
    std::vector<SVZContactKey> colleagueKeys() override
    {
        return {SVZContactKey(0, 5001), SVZContactKey(0, 5002)};
    }
    void setColleagueState(const SVZContactKey& clerk, int state) override
    {
        colleagueStates.push_back({clerk.id, state});
    }
    void checkoutWebsiteList(int clerkId) override { websiteRequests.push_back(clerkId); }
    void checkoutProduct(int companyId) override { productRequests.push_back(companyId); }

    std::vector<std::pair<int, int>> colleagueStates;
    std::vector<int> websiteRequests;
    std::vector<int> productRequests;
};

// The tray as the core sees it: the clerk's texts and state picture.
class RecordingTray : public CVZSystemTrayIconBase
{
public:
    vzuibase::IVZUIControlBase* getUIControl() override { return nullptr; }
    void showTrayIcon() override {}
    void hideTrayIcon() override {}
    void destroyTrayIcon() override {}
    int updateMenu() override { return 0; }
    void setStateIcon(int state) override { states.push_back(state); }
    void setUserText(std::string name, std::string text) override { texts.push_back(name + "|" + text); }
    void startBlink(int) override {}
    void setToolTip(std::string) override {}
    void stopBlink() override {}

    std::vector<int> states;
    std::vector<std::string> texts;
};

class ClerkState : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        rpc = new vztest::RpcService;
        ASSERT_TRUE(rpc->start()) << "the remote API did not start";
    }
    static void TearDownTestSuite()
    {
        delete rpc;
        rpc = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(rpc, nullptr);
        rpc->reset();
        vzrpc::setServerUrl(rpc->baseUrl() + "vzwebsiteclerkserver");
        rpc->script("CVZBaseClerkInfo__checkoutInfoByUserId",
                    QJsonArray{QJsonObject{{"kind", "reply"},
                                           {"value", QJsonObject{{"this", QJsonObject{{"id", 9001},
                                                                                      {"userid", 5001},
                                                                                      {"name", "Demo"},
                                                                                      {"nickname", "Dee"},
                                                                                      {"websiteid", 12}}},
                                                                 {"err", 0},
                                                                 {"state", 0}}}}});
        auto owned = std::make_unique<RecordingManagers>();
        managers = owned.get();
        module.setWorkManagers(std::move(owned));
        CVZUserInfo user;
        user.setKey(0, 5001);
        user.setCompanyId(77);
        user.setUserName("demo");
        controller.loginState = 3;
        module.setController(&controller);
        module.setUserInfo(user);
        module.setTokenKey("token-5001");
        module.setMainDialog(&dialog);
    }

    void TearDown() override { module.setMainDialog(nullptr); }

    // The clerk-state records sent so far: (state, visitors, clerk id).
    std::vector<std::tuple<int, int, int>> stateRecords()
    {
        std::vector<std::tuple<int, int, int>> records;
        for (const QJsonValue& call : rpc->calls()) {
            const QJsonObject object = call.toObject();
            if (object.value("method").toString() != "CVZBaseClerkState__Alter") {
                continue;
            }
            const QJsonObject self =
                object.value("params").toArray().at(0).toObject().value("this").toObject();
            records.push_back({self.value("state").toInt(), self.value("visitornum").toInt(),
                               self.value("clerkid").toInt()});
        }
        return records;
    }

    bool waitFor(const std::function<bool()>& done) { return vztest::pumpUntil(done, kWaitMs); }

    // The record arrived and the server confirmed its first state.
    void clerkKnown()
    {
        module.myClerkInfo().checkoutClerkInfo(0);
        ASSERT_TRUE(waitFor([&] { return module.myClerkInfo().currentState() != 0; }));
        ASSERT_EQ(module.myClerkInfo().clerk().clerkId(), 9001);
    }

    static vztest::RpcService* rpc;

    vzplat::ManualTimerClock clock;
    moduletest::FakeController controller;
    moduletest::RecordingMainDialog dialog;
    CVZOnlineClerkModule module;
    RecordingManagers* managers = nullptr; // owned by the module
};

vztest::RpcService* ClerkState::rpc = nullptr;

TEST_F(ClerkState, StateChosenAtLoginIsStoredOnceTheClerkIsKnown)
{
    module.setClerkState(2); // as the controller does when the sign-in succeeded
    vztest::pumpFor(100);
    EXPECT_TRUE(stateRecords().empty()) << "a state record without clerk id";
    EXPECT_EQ(module.myClerkInfo().pendingState(), 2);
    clerkKnown();
    EXPECT_EQ(stateRecords(), (std::vector<std::tuple<int, int, int>>{{2, 0, 9001}}));
    EXPECT_EQ(module.myClerkInfo().currentState(), 2);
    EXPECT_EQ(module.myClerkInfo().pendingState(), -1);
    EXPECT_EQ(managers->websiteRequests, std::vector<int>{9001});
    EXPECT_EQ(managers->productRequests, std::vector<int>{77});
    EXPECT_EQ(managers->colleagueStates, (std::vector<std::pair<int, int>>{{5001, 2}}));
    // The main window shows the clerk when the record arrives and when the
    // server confirms the state.
    EXPECT_EQ(dialog.heads, (std::vector<std::pair<int, std::string>>{{0, "Dee"}, {2, "Dee"}}));
}

TEST_F(ClerkState, RecordWithoutAChosenStateSendsOnLine)
{
    clerkKnown();
    EXPECT_EQ(stateRecords(), (std::vector<std::tuple<int, int, int>>{{1, 0, 9001}}));
}

TEST_F(ClerkState, RefusedChangeIsRetriedThreeTimesThenByTheTimerUntilTaken)
{
    clerkKnown();
    const QJsonObject refused{{"kind", "echo"}, {"err", 7}};
    rpc->script("CVZBaseClerkState__Alter", QJsonArray{refused, refused, refused, refused, refused});
    module.setClerkState(3);
    // The request and three immediate retries, all of the state asked for.
    ASSERT_TRUE(waitFor([&] { return module.timerManager().isStateRetryRunning(); }));
    using Records = std::vector<std::tuple<int, int, int>>;
    EXPECT_EQ(stateRecords(),
              (Records{{1, 0, 9001}, {3, 0, 9001}, {3, 0, 9001}, {3, 0, 9001}, {3, 0, 9001}}));
    EXPECT_EQ(module.myClerkInfo().currentState(), 1);

    clock.advance(29900);
    vztest::pumpFor(100);
    EXPECT_EQ(stateRecords().size(), 5u) << "the timer resent early";
    clock.advance(100);
    ASSERT_TRUE(waitFor([&] { return stateRecords().size() == 6u; }));
    EXPECT_EQ(std::get<0>(stateRecords().back()), 3);
    vztest::pumpFor(100);
    EXPECT_TRUE(module.timerManager().isStateRetryRunning());

    // The sixth try is taken: the state holds, the timer stops.
    clock.advance(30000);
    ASSERT_TRUE(waitFor([&] { return module.myClerkInfo().currentState() == 3; }));
    EXPECT_EQ(stateRecords().size(), 7u);
    EXPECT_FALSE(module.timerManager().isStateRetryRunning());
    clock.advance(90000);
    vztest::pumpFor(100);
    EXPECT_EQ(stateRecords().size(), 7u);
}

TEST_F(ClerkState, LogoutSendsTheOffLineRecordTwiceAndForgetsTheClerk)
{
    clerkKnown();
    module.logout(0);
    ASSERT_TRUE(waitFor([&] { return stateRecords().size() == 3u; }));
    using Records = std::vector<std::tuple<int, int, int>>;
    EXPECT_EQ(stateRecords(), (Records{{1, 0, 9001}, {0, 0, 9001}, {0, 0, 9001}}));
    EXPECT_EQ(module.myClerkInfo().clerk().clerkId(), -1);
    EXPECT_EQ(module.myClerkInfo().currentState(), 0);
    // A state asked for now waits for the next record instead.
    module.setClerkState(1);
    vztest::pumpFor(100);
    EXPECT_EQ(stateRecords().size(), 3u);
}

TEST_F(ClerkState, TheTrayShowsTheClerkAndItsStateWithoutAMainWindow)
{
    RecordingTray tray;
    module.setTrayIcon(&tray);
    module.setMainDialog(nullptr); // before sign-in, or after the window went
    module.setClerkState(2);
    clerkKnown();
    EXPECT_EQ(tray.texts, std::vector<std::string>{"Demo|Dee"});
    EXPECT_EQ(tray.states, std::vector<int>{2});
    EXPECT_TRUE(dialog.heads.empty());
    module.setTrayIcon(nullptr);
}

} // namespace
