// The module list, the open-module request and the web-app module management
// against the simulated user centre.

#include "VZGlobalConfig.h"
#include "VZUserCentreProtocol.h"
#include "VZWebAppModuleManagement.h"
#include "usercentre_service.h"

#include <gtest/gtest.h>

#include <memory>

using uctest::paramNames;
using uctest::paramRaw;

using uctest::kToken;

namespace {

struct ModuleEvent
{
    std::string kind; // "list", "open"
    int code = -1;
    std::vector<CVZWebAppModule> modules;
    std::string message;
    int cfgid = 0;
};

class RecordingModuleHandler : public CVZModuleManagementClientHandlerDefault
{
public:
    std::vector<ModuleEvent> events;
    void onModuleList(int code, std::vector<CVZWebAppModule*> modules, std::string message) override
    {
        ModuleEvent e{"list", code, {}, message, 0};
        for (CVZWebAppModule* m : modules)
            e.modules.push_back(*m);
        events.push_back(e);
    }
    void onOpenModule(int code, int cfgid, std::string message) override
    {
        events.push_back({"open", code, {}, message, cfgid});
    }
};

struct OwnerEvent
{
    std::string kind; // "list", "listFailed", "error", "created"
    int code = 0;
    std::string message;
    int context = 0;
    int cfgid = 0;
    std::vector<std::string> schemes;
};

class RecordingOwner : public IVZWebAppModuleOwner
{
public:
    std::vector<OwnerEvent> events;
    int onModuleList(int context, std::vector<CVZWebAppModule*> modules) override
    {
        OwnerEvent e{"list", 0, "", context, 0, {}};
        for (CVZWebAppModule* m : modules) {
            e.schemes.push_back(m->scheme());
            if (m->scheme() == "onlineclerk")
                e.cfgid = m->cmodule_id;
        }
        events.push_back(e);
        return 0;
    }
    int onModuleListFailed(int code, std::string message, int context) override
    {
        events.push_back({"listFailed", code, message, context, 0, {}});
        return 0;
    }
    int onModuleError(int code, std::string message, int context) override
    {
        events.push_back({"error", code, message, context, 0, {}});
        return 0;
    }
    int onModuleCreated(int cfgid, int context) override
    {
        events.push_back({"created", 0, "", context, cfgid, {}});
        return 0;
    }
};

class UserCentreModules : public vztest::SharedServerTest<uctest::UserCentreService>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(s_server, nullptr);
        s_server->reset();
        // The simulated service is the configured server.
        CVZGlobalConfig::resetProcessValues();
        CVZGlobalConfig::buildEndpoints(s_server->hostPort());
        CVZWebAppModuleManagement::resetRegistrationForTests();
        client.setServerUrl(CVZGlobalConfig::apiURL());
        client.setTokenKey(kToken);
        client.addHandler(&handler);
        // The module list asks for a session token the service knows.
        signInAtService();
    }
    void TearDown() override { CVZGlobalConfig::resetProcessValues(); }

    void signInAtService()
    {
        CVZUserManagementClient users;
        uctest::RecordingHandler h;
        users.addHandler(&h);
        users.setServerUrl(s_server->apiUrl());
        users.login("clerk1", "secret", 1);
        ASSERT_TRUE(h.waitFor(1));
        ASSERT_EQ(h.last().code, 0);
        users.removeHandler(&h);
    }

    template <typename Op> ModuleEvent runOne(Op op)
    {
        handler.events.clear();
        op();
        EXPECT_TRUE(vztest::pumpUntil([&] { return !handler.events.empty(); }, 10000));
        vztest::pumpFor(20);
        EXPECT_EQ(handler.events.size(), 1u);
        return handler.events.empty() ? ModuleEvent{} : handler.events.front();
    }

    std::string openUrl() const
    {
        return "http://" + s_server->hostPort() + "/kf/createmodule.php?tokenkey=t";
    }

    CVZModuleManagementClient client;
    RecordingModuleHandler handler;
};

QJsonObject xml(const std::string& text, const char* kind = "xml")
{
    return QJsonObject{{"kind", kind}, {"xml", QString::fromStdString(text)}};
}

} // namespace

TEST_F(UserCentreModules, ListWithTheClerkModule)
{
    const ModuleEvent e = runOne([&] { client.getModules(1); });
    EXPECT_EQ(e.code, VZUC_OK);
    EXPECT_EQ(e.message, "");
    ASSERT_EQ(e.modules.size(), 2u);
    const CVZWebAppModule& clerk = e.modules[0];
    EXPECT_EQ(clerk.scheme(), "onlineclerk");
    EXPECT_EQ(clerk.cmodule_id, 501);
    EXPECT_EQ(clerk.cmodule_name, "在线客服");
    EXPECT_EQ(clerk.module_id, 3);
    EXPECT_EQ(clerk.version_id, "2.1");
    EXPECT_EQ(clerk.default_http, "http://kf.example.com/");
    EXPECT_EQ(clerk.default_api, "http://kf.example.com/api/");
    EXPECT_EQ(clerk.isadmin, 1);
    EXPECT_EQ(clerk.small_icon, "kf.png");
    EXPECT_EQ(clerk.module_status, 1);
    EXPECT_EQ(clerk.url, "onlineclerk://kf.example.com/start");
    // A web module gets the configuration id and the token.
    EXPECT_EQ(e.modules[1].url, "http://127.0.0.1/site/index.php?cfgid=502&tokenkey=Tk%2B9%2Fa+b%3Dc");
    EXPECT_EQ(e.modules[1].module_status, 2);

    const QJsonObject r = s_server->lastRequest();
    EXPECT_EQ(r.value("action").toString(), "getmodule");
    EXPECT_EQ(paramNames(r), (std::vector<std::string>{"myaction", "uip", "mcfgid", "key", "sign"}));
    EXPECT_EQ(paramRaw(r, "mcfgid"), "1");
    EXPECT_EQ(paramRaw(r, "key"), "Tk%2B9%2Fa+b%3Dc");
    EXPECT_TRUE(r.value("sign_ok").toBool());
}

TEST_F(UserCentreModules, EveryWebModuleOpensWithTheToken)
{
    // The user centre names the module's address; the module needs the token
    // to open signed in, whatever its host.
    QJsonArray modules{
        QJsonObject{{"cmodule_id", 9}, {"module_id", 1}, {"mini_site", "http://modules.example.net/x"}},
        QJsonObject{{"cmodule_id", 10}, {"module_id", 1}, {"mini_site", "https://other.example.org/"}},
        QJsonObject{{"cmodule_id", 11}, {"module_id", 1}, {"mini_site", "onlineclerk://kf/"}}};
    s_server->config({{"modules", modules}});
    const ModuleEvent e = runOne([&] { client.getModules(1); });
    s_server->config({{"modules", QJsonArray{}}});
    ASSERT_EQ(e.modules.size(), 3u);
    EXPECT_EQ(e.modules[0].url, "http://modules.example.net/x?cfgid=9&tokenkey=Tk%2B9%2Fa+b%3Dc");
    EXPECT_EQ(e.modules[1].url, "https://other.example.org/?cfgid=10&tokenkey=Tk%2B9%2Fa+b%3Dc");
    EXPECT_EQ(e.modules[2].url, "onlineclerk://kf/");
}

TEST_F(UserCentreModules, ListFailures)
{
    const std::string longText = "<data><nothing a='" + std::string(300, 'x') + "'/></data>";
    struct Case
    {
        QJsonObject script;
        int code;
        std::string message;
        std::size_t modules;
    } cases[] = {
        {QJsonObject{{"kind", "status"}, {"status", 500}}, VZUC_TRANSFER_FAILED, "status is 500!", 0},
        {QJsonObject{{"kind", "empty"}}, VZUC_TRANSFER_FAILED, "The body length of httpresponse is zero.", 0},
        {QJsonObject{{"kind", "close"}}, VZUC_TRANSFER_FAILED, "curl error number is 52!", 0},
        {QJsonObject{{"kind", "garbage"}}, VZUC_BAD_REPLY, "", 0},
        {xml(longText), VZUC_BAD_REPLY, longText.substr(0, 200), 0},
        {xml("<data/>"), VZUC_BAD_REPLY, "<data/>", 0},
        {xml("<data><errorInfo message='过期'/></data>"), VZUC_REFUSED, "过期", 0},
        {xml("<data><errorInfo/><getmodule cmodule_id='1' module_id='2'/></data>"), VZUC_OK, "", 1},
        {xml("<data><getmodule module_id='2'/><getmodule module_id='3'/></data>"), VZUC_OK, "", 0},
        {xml("<data><getmodule cmodule_id='1'/><getmodule cmodule_id='4' module_id='5'/><other/>"
             "<getmodule cmodule_id='6' module_id='7'/></data>"),
         VZUC_OK, "", 2},
    };
    for (const Case& c : cases) {
        s_server->script("getmodule", QJsonArray{c.script});
        const ModuleEvent e = runOne([&] { client.getModules(1); });
        EXPECT_EQ(e.code, c.code) << c.message;
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.modules.size(), c.modules) << c.message;
    }

    const int before = s_server->requests().size();
    client.setUserId(-1);
    const ModuleEvent refused = runOne([&] { client.getModules(1); });
    EXPECT_EQ(refused.code, VZUC_REFUSED);
    EXPECT_EQ(int(s_server->requests().size()), before);
}

TEST_F(UserCentreModules, OpenModuleReadsThePlainReply)
{
    ModuleEvent e = runOne([&] { client.openModule(openUrl()); });
    EXPECT_EQ(e.kind, "open");
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.cfgid, 4321);
    const QJsonObject r = s_server->lastRequest();
    EXPECT_EQ(r.value("method").toString(), "GET");
    EXPECT_EQ(r.value("path").toString(), "/kf/createmodule.php?tokenkey=t");

    struct Case
    {
        QJsonObject script;
        int code;
        int cfgid;
        std::string message;
    } cases[] = {
        {xml("<data><errorInfo no='-3' message=''/></data>", "plain"), -3, 0, ""},
        {xml("<data><errorInfo no='12' message='已存在' cfgid='5'/></data>", "plain"), 12, 0, "已存在"},
        {xml("<data><errorInfo no='0' cfgid='1234'/></data>", "plain"), 0, 1234, ""},
        {xml("<Data><errorInfo no='0' cfgid='77'/></Data>", "plain"), 0, 77, ""},
        {xml("<data><errorInfo no='abc' cfgid='99'/></data>", "plain"), 0, 99, ""},
        {xml("<data><errorInfo no='0'/></data>", "plain"), VZUC_BAD_REPLY, 0, ""},
        {xml("<data><errorInfo cfgid='1'/></data>", "plain"), VZUC_BAD_REPLY, 0, ""},
        {xml("<data><other/></data>", "plain"), VZUC_BAD_REPLY, 0, ""},
        {xml("<dat><errorInfo no='0' cfgid='1'/></dat>", "plain"), VZUC_BAD_REPLY, 0, ""},
        // The enciphered form is no plain XML.
        {xml("<data><errorInfo no='0' cfgid='1'/></data>"), VZUC_BAD_REPLY, 0, ""},
        {QJsonObject{{"kind", "garbage"}}, VZUC_BAD_REPLY, 0, ""},
        {QJsonObject{{"kind", "status"}, {"status", 500}}, VZUC_TRANSFER_FAILED, 0, ""},
        {QJsonObject{{"kind", "empty"}}, VZUC_TRANSFER_FAILED, 0, ""},
    };
    for (const Case& c : cases) {
        s_server->script("openmodule", QJsonArray{c.script});
        e = runOne([&] { client.openModule(openUrl()); });
        EXPECT_EQ(e.code, c.code) << c.script.value("xml").toString().toStdString();
        EXPECT_EQ(e.cfgid, c.cfgid);
        EXPECT_EQ(e.message, c.message);
    }

    e = runOne(
        [&] { client.openModule("http://127.0.0.1:" + std::to_string(vztest::unusedPort()) + "/kf"); });
    EXPECT_EQ(e.code, VZUC_TRANSFER_FAILED);
}

TEST_F(UserCentreModules, ManagementHandsResultsToItsOwner)
{
    client.removeHandler(&handler);
    RecordingOwner owner;
    CVZWebAppModuleManagement management;
    management.setOwner(&owner);
    management.init(kToken, "ignored");
    EXPECT_EQ(management.client().getUrl(), CVZGlobalConfig::apiURL());
    EXPECT_EQ(management.client().tokenKey(), kToken);
    EXPECT_EQ(management.client().handlerCount(), 1u);

    EXPECT_EQ(management.requestModules(3), 0);
    ASSERT_TRUE(vztest::pumpUntil([&] { return owner.events.size() == 1; }, 10000));
    EXPECT_EQ(owner.events[0].kind, "list");
    EXPECT_EQ(owner.events[0].context, 3);
    EXPECT_EQ(owner.events[0].cfgid, 501); // the clerk module found by its scheme
    EXPECT_EQ(owner.events[0].schemes, (std::vector<std::string>{"onlineclerk", "http"}));

    // Two requests before the first reply: both report the second context.
    s_server->script("getmodule", QJsonArray{QJsonObject{{"kind", "error"}, {"message", "m"}}});
    management.requestModules(4);
    management.requestModules(5);
    ASSERT_TRUE(vztest::pumpUntil([&] { return owner.events.size() == 3; }, 10000));
    for (int i : {1, 2})
        EXPECT_EQ(owner.events[i].context, 5);
    const bool oneFailed = owner.events[1].kind == "listFailed" || owner.events[2].kind == "listFailed";
    EXPECT_TRUE(oneFailed);
    for (const OwnerEvent& e : owner.events) {
        if (e.kind == "listFailed") {
            EXPECT_EQ(e.code, VZUC_REFUSED);
            EXPECT_EQ(e.message, "m");
        }
    }

    // The open-module result carries the context of the last module request.
    EXPECT_EQ(management.openModule(openUrl(), 99), 0);
    ASSERT_TRUE(vztest::pumpUntil([&] { return owner.events.size() == 4; }, 10000));
    EXPECT_EQ(owner.events[3].kind, "created");
    EXPECT_EQ(owner.events[3].cfgid, 4321);
    EXPECT_EQ(owner.events[3].context, 5);

    s_server->script("openmodule", QJsonArray{xml("<data><errorInfo no='-3' message=''/></data>", "plain")});
    management.openModule(openUrl(), 0);
    ASSERT_TRUE(vztest::pumpUntil([&] { return owner.events.size() == 5; }, 10000));
    EXPECT_EQ(owner.events[4].kind, "error");
    EXPECT_EQ(owner.events[4].code, -3);
    EXPECT_EQ(owner.events[4].message, "");
    EXPECT_EQ(owner.events[4].context, 5);
}

TEST_F(UserCentreModules, RegistrationHappensOncePerProcess)
{
    client.removeHandler(&handler);
    RecordingOwner owner;
    CVZWebAppModuleManagement first;
    CVZWebAppModuleManagement second;
    first.init("a", "");
    first.init("b", "");
    second.init("c", "");
    EXPECT_EQ(first.client().handlerCount(), 1u);
    EXPECT_EQ(second.client().handlerCount(), 0u);
    EXPECT_EQ(first.client().tokenKey(), "b");
    EXPECT_EQ(second.client().tokenKey(), "c");
    EXPECT_EQ(second.client().getUrl(), CVZGlobalConfig::apiURL());

    // Without an owner results are dropped.
    first.init(kToken, "");
    first.requestModules(1);
    vztest::pumpFor(300);
    EXPECT_TRUE(owner.events.empty());
}

TEST_F(UserCentreModules, ShutdownEndsPendingRequestsWithoutEvents)
{
    client.removeHandler(&handler);
    RecordingOwner owner;
    {
        CVZWebAppModuleManagement management;
        management.setOwner(&owner);
        management.init(kToken, "");
        management.requestModules(1);
        management.openModule(openUrl(), 1);
        EXPECT_EQ(management.client().pendingCount(), 2u);
        management.shutdown(true);
        EXPECT_EQ(management.client().pendingCount(), 0u);
        vztest::pumpFor(300);
        EXPECT_TRUE(owner.events.empty());

        // Destroyed with requests in flight: they end without reaching it.
        management.requestModules(2);
        management.openModule(openUrl(), 2);
    }
    vztest::pumpFor(300);
    EXPECT_TRUE(owner.events.empty());
}
