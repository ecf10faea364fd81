#pragma once
// Shared pieces of the manager tests: the simulated remote API (shared by a
// suite), a module stand-in that records log lines, timer starts and the
// commands sent, and a main window that records what the managers show.

#include "../remote_api/rpc_service.h"
#include "recording_main_dialog.h"
#include "vztest_pump.h"

#include "VZClerkCommands.h"
#include "VZClerkModuleContext.h"
#include "VZClerkWorkManagerSet.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace managertest {

constexpr int kWaitMs = 20000;

struct LogLine
{
    int code;
    std::string text;
};

// The message-server session: only sends are recorded.
class RecordingDispatch : public IVZMessageDispatch
{
public:
    struct Sent
    {
        SVZContactKey to;
        std::vector<uint8_t> bytes;
    };
    std::vector<Sent> sent;

    void signIn() override {}
    void fireSignIn(int, int64_t) override {}
    void fireSignOut(int) override {}
    void signOut() override {}
    void reserved4() override {}
    bool sendMessage(const VZContactKey&, const VZContactKey&, int, bool, int, const uint8_t*, int) override
    {
        return false;
    }
    void reserved6(uint32_t, uint32_t, uint32_t) override {}
    void fireMessage(const VZContactKey&, bool, int, bool, const uint8_t*, int) override {}
    void reserved8(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void reserved9(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void fireReSign(std::string) override {}
    void fireKeyValueListResult(int, int, const std::map<VZContactKey, int>&, std::string, std::string,
                                const VZContactKey&) override
    {
    }
    void fireIntResult(int, int) override {}
    void firePulse(int, int) override {}
    void fireOfflineMessages(const std::vector<CVZMessageInfo>&) override {}
    bool signedIn = true; // false: every send fails, as the session does when signed out
    bool sendMessageTo(const VZContactKey& receiver, int, bool, const uint8_t* bytes, int length) override
    {
        if (!signedIn)
            return false;
        sent.push_back({receiver, std::vector<uint8_t>(bytes, bytes + length)});
        return true;
    }
    void fireKeyListResult(int, const std::vector<VZContactKey>&) override {}
    void fireKeyListResult2(int, const std::vector<VZContactKey>&) override {}
    void fireCheckOutOfflineMessageResult(int) override {}
};

class FakeModule : public IVZClerkModuleContext, public IVZOwnClerk, public IVZClerkTimers
{
public:
    FakeModule()
    {
        own.setKey(0, 900);
        own.setClerkId(90);
    }

    std::vector<LogLine> log;
    std::vector<int> retryDelays;
    std::vector<SVZContactKey> statusNotices;
    RecordingDispatch dispatch;
    CVZOnlineClerkMainDialogBase* dialog = nullptr;
    CVZClerkInfo own;
    int state = 1;

    // IVZClerkModuleContext
    std::string tokenKey() const override { return "token-1"; }
    SVZContactKey userKey() const override { return SVZContactKey(0, 900); }
    int companyId() const override { return 77; }
    int serverTime() const override { return 1700000000; }
    IVZMessageDispatch* messageDispatch() override { return &dispatch; }
    CVZOnlineClerkMainDialogBase* mainDialog() const override { return dialog; }
    IVZOwnClerk& ownClerk() override { return *this; }
    IVZClerkTimers& clerkTimers() override { return *this; }
    std::string miniWindowSettingUrl() const override { return miniUrl; }
    std::string frequentPhraseUrl(const char* act) const override { return phraseUrl + (act ? act : ""); }
    std::string websitePhraseUrl(int websiteId) const override
    {
        return websiteUrl + std::to_string(websiteId);
    }
    std::string phraseUrl = "http://127.0.0.1:9/nowhere?act=";
    std::string websiteUrl = "http://127.0.0.1:9/nowhere?webid=";
    void writeLog(int code, std::string_view text) override { log.push_back({code, std::string(text)}); }
    int closeVisitorDialog(const SVZContactKey& visitor) override
    {
        closedDialogs.push_back(visitor);
        return 0;
    }
    std::vector<SVZContactKey> closedDialogs;
    void onVisitorSignedIn(TVZVisitorRefer visitor) override { signedIn.push_back(visitor->key()); }
    std::vector<SVZContactKey> signedIn;
    std::string miniUrl = "http://127.0.0.1:9/nowhere?c=ApiClient&a=getMiniWinSetInfo&webidstr=";

    // IVZOwnClerk
    const CVZClerkInfo& clerk() const override { return own; }
    int currentState() const override { return state; }
    std::set<SVZContactKey> chatVisitors;
    int inviteRecords = 0;
    std::vector<SVZContactKey> directUpdates;
    void addChatVisitor(const SVZContactKey& visitor) override { chatVisitors.insert(visitor); }
    void removeChatVisitor(const SVZContactKey& visitor) override { chatVisitors.erase(visitor); }
    std::function<void()> onStatusNotice; // after the notice is recorded
    void sendStatusNotifyToClerk(SVZContactKey contact) override
    {
        statusNotices.push_back(contact);
        if (onStatusNotice)
            onStatusNotice();
    }
    void addInviteRecord() override { ++inviteRecords; }

    // IVZClerkTimers
    void startRpcDataRetry(int delayMs) override { retryDelays.push_back(delayMs); }
    bool startUploadChatLog() override { return true; }
    void stopUploadChatLog() override {}
    void startWorkingClock() override {}
    void stopWorkingClock() override {}
    void startChangeVisitorStatus(const SVZContactKey&, int) override {}
    void startDirectUpdate(const SVZContactKey& visitor) override { directUpdates.push_back(visitor); }

    std::vector<std::string> logTexts() const
    {
        std::vector<std::string> texts;
        for (const LogLine& line : log)
            texts.push_back(line.text);
        return texts;
    }
    int codeOf(const std::string& text) const
    {
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->text == text)
                return it->code;
        return -999;
    }
    int countLog(const std::string& text) const
    {
        int n = 0;
        for (const LogLine& line : log)
            n += line.text == text ? 1 : 0;
        return n;
    }
};

// The main window: what it was shown, in order.
class RecordingMainWindow : public NameRecordingMainDialog
{
public:
    std::vector<TVZWebsiteRefer> websites;
    std::vector<TVZClerkGroupRefer> groups;
    std::vector<TVZClerkRefer> clerks;
    struct StatusChange
    {
        SVZContactKey key;
        int previous;
        int now;
    };
    std::vector<StatusChange> statusChanges;
    std::vector<std::pair<SVZContactKey, int>> cardFailures;

    int clearWebsiteFilter() override
    {
        note("clearWebsiteFilter");
        websites.clear();
        return 0;
    }
    int addWebsite(TVZWebsiteRefer site) override
    {
        note("addWebsite");
        websites.push_back(site);
        return 0;
    }
    int addClerkGroup(TVZClerkGroupRefer group) override
    {
        note("addClerkGroup");
        groups.push_back(group);
        return 0;
    }
    int addClerk(TVZClerkRefer clerk) override
    {
        note("addClerk");
        clerks.push_back(clerk);
        return 0;
    }
    int updateClerkStatus(TVZClerkRefer clerk, int32_t previous) override
    {
        note("updateClerkStatus");
        statusChanges.push_back({clerk->key(), previous, clerk->status()});
        return 0;
    }
    int onModifyVisitorCardFailed(const SVZContactKey& key, int32_t code) override
    {
        note("onModifyVisitorCardFailed");
        cardFailures.emplace_back(key, code);
        return 0;
    }
};

// A suite against the simulated remote API; every test starts with a fresh
// service script and ends with no request in flight.
class ServiceTest : public vztest::RpcServiceTest
{
protected:
    // The remote methods called so far, in order.
    std::vector<std::string> methods()
    {
        std::vector<std::string> names;
        for (const auto& call : service().calls())
            names.push_back(call.toObject().value("method").toString().toStdString());
        return names;
    }
    QJsonObject params(int index)
    {
        return service().calls().at(index).toObject().value("params").toArray().at(0).toObject();
    }
    bool waitForLog(const FakeModule& module, const std::string& text, int count = 1)
    {
        return vztest::pumpUntil([&] { return module.countLog(text) >= count; }, kWaitMs);
    }

    static QJsonObject reply(const QJsonObject& value) { return {{"kind", "reply"}, {"value", value}}; }
    static QJsonObject echo(int err) { return {{"kind", "echo"}, {"err", err}}; }
    static QJsonObject http500() { return {{"kind", "status"}, {"status", 500}}; }
    // The method's first call fails and its second waits at the service until
    // "release_all"; true once the service holds that second call.
    bool failThenHoldRetry(const char* method, const std::function<void()>& start)
    {
        QJsonObject held = http500();
        held["gate"] = true;
        service().script(method, {http500(), held});
        start();
        return service()
                   .command({{"cmd", "held"}, {"count", 1}, {"timeout", 30}})
                   .value("held")
                   .toArray()
                   .size() == 1;
    }
    static QJsonObject fault() { return {{"kind", "fault"}, {"code", 4}, {"string", "broken"}}; }
};

// A fake module with a recording window and the work managers built on them.
class ManagersTest : public ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        module.dialog = &window;
        configureModule();
        managers = std::make_unique<CVZClerkWorkManagers>(&module);
    }
    void TearDown() override
    {
        ServiceTest::TearDown();
        managers.reset();
    }
    // Settings the managers read when they are built.
    virtual void configureModule() {}

    FakeModule module;
    RecordingMainWindow window;
    std::unique_ptr<CVZClerkWorkManagers> managers;
};

} // namespace managertest
