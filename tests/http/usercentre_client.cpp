// The user-centre client against the simulated user centre: every action, its
// form as the server decodes it, and every result code the action can give.

#include "VZTextUtil.h"
#include "VZUserCentreProtocol.h"
#include "usercentre_service.h"

#include <gtest/gtest.h>

#include <memory>

using uctest::paramNames;
using uctest::paramRaw;
using uctest::paramValue;

using uctest::kToken;

namespace {

const char* const kUnknownError = "抱歉，发现未知错误。";

class UserCentreClient : public vztest::SharedServerTest<uctest::UserCentreService>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(s_server, nullptr);
        service().reset();
        client = std::make_unique<CVZUserManagementClient>();
        client->setServerUrl(service().apiUrl());
        client->addHandler(&handler);
    }
    void TearDown() override
    {
        if (client)
            client->removeHandler(&handler);
    }

    uctest::UserCentreService& service() { return *s_server; }

    // Signs in as clerk1 and forgets the events and requests of that.
    void signIn()
    {
        client->login("clerk1", "secret", 1);
        ASSERT_TRUE(handler.waitFor(1));
        ASSERT_EQ(handler.last().code, 0);
        handler.events.clear();
        service().command({{"cmd", "requests"}});
    }

    // Runs one operation and returns its one event.
    template <typename Op> uctest::UserEvent runOne(Op op)
    {
        handler.events.clear();
        op();
        EXPECT_TRUE(handler.waitFor(1));
        vztest::pumpFor(20); // a second event would show here
        EXPECT_EQ(handler.events.size(), 1u);
        return handler.events.empty() ? uctest::UserEvent{} : handler.events.front();
    }

    std::unique_ptr<CVZUserManagementClient> client;
    uctest::RecordingHandler handler;
};

QJsonObject action(const char* kind)
{
    return QJsonObject{{"kind", kind}};
}

QJsonObject xml(const char* text)
{
    return QJsonObject{{"kind", "xml"}, {"xml", text}};
}

} // namespace

TEST_F(UserCentreClient, LoginSendsItsFormAndKeepsUidAndToken)
{
    const uctest::UserEvent e = runOne([&] { client->login("clerk1", "secret", 1); });
    EXPECT_EQ(e.code, VZUC_OK);
    EXPECT_EQ(e.message, "登录成功。");
    EXPECT_EQ(client->userId(), 1001);
    EXPECT_EQ(client->tokenKey(), kToken);

    const QJsonObject r = service().lastRequest();
    EXPECT_EQ(paramNames(r), (std::vector<std::string>{"myaction", "uip", "mcfgid", "sign", "key",
                                                       "vzusername", "vzpassword"}));
    EXPECT_TRUE(r.value("sign_ok").toBool());
    EXPECT_EQ(r.value("action").toString(), "login");
    EXPECT_EQ(paramValue(r, "vzusername"), "clerk1");
    EXPECT_EQ(paramValue(r, "vzpassword"), "secret");
    EXPECT_EQ(paramRaw(r, "uip"), "0.0.0.0");
    EXPECT_EQ(paramRaw(r, "mcfgid"), "1");
    EXPECT_EQ(paramRaw(r, "key"), "");
    // Nothing of the account travels in the clear.
    const QByteArray body = QByteArray::fromBase64(r.value("body").toString().toLatin1());
    EXPECT_FALSE(body.contains("secret"));
    EXPECT_FALSE(body.contains("clerk1"));
    EXPECT_FALSE(body.contains("login"));
}

TEST_F(UserCentreClient, LoginWithAnAccountBeyondAscii)
{
    const uctest::UserEvent e = runOne([&] { client->login("王小明", "密码123", 1); });
    EXPECT_EQ(e.code, VZUC_OK);
    EXPECT_EQ(client->userId(), 1002);
    EXPECT_TRUE(service().lastRequest().value("sign_ok").toBool());
}

TEST_F(UserCentreClient, LoginRefusedAndWithoutServerUrl)
{
    uctest::UserEvent e = runOne([&] { client->login("clerk1", "wrong", 1); });
    EXPECT_EQ(e.code, VZUC_LOGIN_REFUSED);
    EXPECT_EQ(e.message, "用户名或密码错误。");
    EXPECT_EQ(client->userId(), -1);

    const int before = service().requests().size();
    client->setServerUrl("");
    e = runOne([&] { client->login("clerk1", "secret", 1); });
    EXPECT_EQ(e.code, VZUC_NO_SERVER_URL);
    EXPECT_EQ(e.message, "抱歉，程序发现异常。");
    EXPECT_EQ(int(service().requests().size()), before);
}

TEST_F(UserCentreClient, LoginRepliesThatFail)
{
    struct Case
    {
        QJsonObject script;
        int code;
        std::string message; // "" = the deciphered reply is reported
        int userId;
    } cases[] = {
        {QJsonObject{{"kind", "status"}, {"status", 500}}, VZUC_TRANSFER_FAILED, kUnknownError, -1},
        {action("close"), VZUC_TRANSFER_FAILED, kUnknownError, -1},
        {action("garbage"), VZUC_BAD_REPLY, kUnknownError, -1},
        {action("empty"), VZUC_BAD_REPLY, kUnknownError, -1},
        {xml("<datas><login uid='5' tokenkey='t'/></datas>"), VZUC_BAD_REPLY, kUnknownError, -1},
        {xml("<data><other/></data>"), VZUC_BAD_REPLY, "<data><other/></data>", -1},
        {xml("<data><login tokenkey='leak'/></data>"), VZUC_BAD_REPLY, "<data><login tokenkey='***'/></data>",
         -1},
        // The user id is taken before the token is looked for.
        {xml("<data><login uid='77'/></data>"), VZUC_BAD_REPLY, "<data><login uid='77'/></data>", 77},
    };
    for (const Case& c : cases) {
        client->setUserId(-1);
        service().script("login", QJsonArray{c.script});
        const uctest::UserEvent e = runOne([&] { client->login("clerk1", "secret", 1); });
        EXPECT_EQ(e.code, c.code) << c.message;
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(client->userId(), c.userId) << c.message;
    }
}

TEST_F(UserCentreClient, LoginRepliesThatSucceedAnyway)
{
    struct Case
    {
        const char* xml;
        int userId;
    } cases[] = {
        {"<DATA><login uid='8' tokenkey='k8'/></DATA>", 8},
        {"<data><errorInfo message='no'/><login uid='9' tokenkey='k9'/></data>", 9},
        {"<data><login uid='abc' tokenkey='k0'/></data>", 0},
        {"<data><login uid='12xyz' tokenkey='k12'/></data>", 12},
    };
    for (const Case& c : cases) {
        service().script("login", QJsonArray{xml(c.xml)});
        const uctest::UserEvent e = runOne([&] { client->login("clerk1", "secret", 1); });
        EXPECT_EQ(e.code, VZUC_OK) << c.xml;
        EXPECT_EQ(client->userId(), c.userId) << c.xml;
    }
    EXPECT_EQ(client->tokenKey(), "k12");
}

TEST_F(UserCentreClient, UnreachableServiceIsATransferFailure)
{
    client->setServerUrl("http://127.0.0.1:" + std::to_string(vztest::unusedPort()) + "/api/api.action.php");
    uctest::UserEvent e = runOne([&] { client->login("clerk1", "secret", 1); });
    EXPECT_EQ(e.code, VZUC_TRANSFER_FAILED);
    EXPECT_EQ(e.message, kUnknownError);
    client->setUserId(1);
    e = runOne([&] { client->checkLogin(1); });
    EXPECT_EQ(e.code, VZUC_TRANSFER_FAILED);
    EXPECT_EQ(e.message, "curl error number is 7!");
}

TEST_F(UserCentreClient, NothingIsSentWhileNobodyIsSignedIn)
{
    const int before = service().requests().size();
    uctest::UserEvent e = runOne([&] { client->checkLogin(1); });
    EXPECT_EQ(e.kind, "check");
    EXPECT_EQ(e.code, VZUC_REFUSED);
    EXPECT_EQ(e.message, "UserID is -1!");
    e = runOne([&] { client->logout(1); });
    EXPECT_EQ(e.kind, "logout");
    EXPECT_EQ(e.code, VZUC_REFUSED);
    e = runOne([&] { client->getUserInfo(55, 1); });
    EXPECT_EQ(e.kind, "info");
    EXPECT_EQ(e.code, VZUC_REFUSED);
    EXPECT_EQ(e.userId, 55);
    EXPECT_EQ(e.info.key().id, -1);
    EXPECT_EQ(e.message, "");
    e = runOne([&] { client->getUserRights(1); });
    EXPECT_EQ(e.kind, "rights");
    EXPECT_EQ(e.code, VZUC_REFUSED);
    EXPECT_TRUE(e.rights.empty());
    e = runOne([&] { client->findUser("x", 1, 10, 1); });
    EXPECT_EQ(e.kind, "find");
    EXPECT_EQ(e.code, VZUC_REFUSED);
    EXPECT_EQ(int(service().requests().size()), before);
}

TEST_F(UserCentreClient, SessionCheckFormAndReplies)
{
    signIn();
    uctest::UserEvent e = runOne([&] { client->checkLogin(1); });
    EXPECT_EQ(e.code, VZUC_OK);
    EXPECT_EQ(e.message, "");
    const QJsonObject r = service().lastRequest();
    EXPECT_EQ(paramNames(r), (std::vector<std::string>{"myaction", "uip", "mcfgid", "key", "sign"}));
    EXPECT_TRUE(r.value("sign_ok").toBool());
    EXPECT_EQ(paramRaw(r, "key"), urlEncode(kToken));
    EXPECT_EQ(paramRaw(r, "key"), "Tk%2B9%2Fa+b%3Dc");
    EXPECT_EQ(paramValue(r, "key"), kToken);

    struct Case
    {
        QJsonObject script;
        int code;
        std::string message;
    } cases[] = {
        {QJsonObject{{"kind", "status"}, {"status", 500}}, VZUC_TRANSFER_FAILED, "status is 500!"},
        {action("empty"), VZUC_TRANSFER_FAILED, "The body length of httpresponse is zero."},
        {action("close"), VZUC_TRANSFER_FAILED, "curl error number is 52!"},
        {action("garbage"), VZUC_BAD_REPLY, ""},
        {xml("<data><checklogin/><errorInfo message='expired'/></data>"), VZUC_REFUSED, "expired"},
        {xml("<data><errorInfo/></data>"), VZUC_REFUSED, ""},
        {xml("<data><login/></data>"), VZUC_BAD_REPLY, "<data><login/></data>"},
        {QJsonObject{{"kind", "error"}, {"message", "请先登录。"}}, VZUC_REFUSED, "请先登录。"},
    };
    for (const Case& c : cases) {
        service().script("checklogin", QJsonArray{c.script});
        e = runOne([&] { client->checkLogin(1); });
        EXPECT_EQ(e.code, c.code) << c.message;
        EXPECT_EQ(e.message, c.message);
    }
}

TEST_F(UserCentreClient, LogoutJudgesTheTextWithoutParsing)
{
    signIn();
    struct Case
    {
        QJsonObject script;
        int code;
    } cases[] = {
        {action("garbage"), VZUC_OK},
        {xml("not xml"), VZUC_OK},
        {xml("<data><x message='errorInfo'/></data>"), VZUC_REFUSED},
        {QJsonObject{{"kind", "status"}, {"status", 404}}, VZUC_TRANSFER_FAILED},
        {action("empty"), VZUC_TRANSFER_FAILED},
    };
    for (const Case& c : cases) {
        service().script("logout", QJsonArray{c.script});
        EXPECT_EQ(runOne([&] { client->logout(1); }).code, c.code);
    }
    const uctest::UserEvent e = runOne([&] { client->logout(1); });
    EXPECT_EQ(e.code, VZUC_OK);
    const QJsonObject r = service().lastRequest();
    EXPECT_EQ(paramNames(r), (std::vector<std::string>{"myaction", "uip", "mcfgid", "key", "sign"}));
    EXPECT_EQ(paramRaw(r, "sign"), "52CA13D898A17460516FA3ACBEC7A4FD");
    // Logout keeps what the core may still need.
    EXPECT_EQ(client->userId(), 1001);
    EXPECT_EQ(client->tokenKey(), kToken);
    // The service ended the session.
    EXPECT_EQ(runOne([&] { client->logout(1); }).code, VZUC_REFUSED);
}

TEST_F(UserCentreClient, UserInformationFillsTheRecord)
{
    signIn();
    uctest::UserEvent e = runOne([&] { client->getUserInfo(1001, 1); });
    EXPECT_EQ(e.code, VZUC_OK);
    EXPECT_EQ(e.userId, 1001);
    EXPECT_EQ(e.info.key(), CVZContact::SVZContactKey(0, 1001));
    EXPECT_EQ(e.info.userName(), "clerk1");
    EXPECT_EQ(e.info.companyName(), "示例公司");
    EXPECT_EQ(e.info.companyId(), 77);
    EXPECT_EQ(e.info.realName(), "张三");
    EXPECT_EQ(e.info.cityId(), 755);
    EXPECT_EQ(e.info.integral(), 350);
    EXPECT_EQ(e.info.homepage(), "http://c1.example.com/");
    const QJsonObject r = service().lastRequest();
    EXPECT_EQ(paramNames(r),
              (std::vector<std::string>{"myaction", "uip", "mcfgid", "key", "getids", "sign"}));
    EXPECT_EQ(paramValue(r, "getids"), "1001");
    EXPECT_TRUE(r.value("sign_ok").toBool());

    e = runOne([&] { client->getUserInfo(4242, 1); });
    EXPECT_EQ(e.code, VZUC_REFUSED);
    EXPECT_EQ(e.userId, 4242);
    EXPECT_EQ(e.message, "用户不存在。");

    struct Case
    {
        QJsonObject script;
        int code;
        std::string message;
    } cases[] = {
        {QJsonObject{{"kind", "status"}, {"status", 500}}, VZUC_TRANSFER_FAILED, ""},
        {action("empty"), VZUC_TRANSFER_FAILED, ""},
        {action("garbage"), VZUC_BAD_REPLY, ""},
        {xml("<data><userids username='x'/></data>"), VZUC_BAD_REPLY, "<data><userids username='x'/></data>"},
        {xml("<data/>"), VZUC_BAD_REPLY, "<data/>"},
    };
    for (const Case& c : cases) {
        service().script("userids", QJsonArray{c.script});
        e = runOne([&] { client->getUserInfo(-7, 3); });
        EXPECT_EQ(e.code, c.code) << c.message;
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.userId, -7);
        EXPECT_EQ(e.info.key().id, -1);
    }
    const QJsonObject last = service().lastRequest();
    EXPECT_EQ(paramValue(last, "getids"), "-7");
    EXPECT_EQ(paramRaw(last, "mcfgid"), "3");
}

TEST_F(UserCentreClient, RightsAreTrimmedAndMerged)
{
    signIn();
    uctest::UserEvent e = runOne([&] { client->getUserRights(1); });
    EXPECT_EQ(e.code, VZUC_OK);
    EXPECT_EQ(e.rights, (std::set<std::string>{"chat", "invite", "report", "transfer"}));
    EXPECT_EQ(paramNames(service().lastRequest()),
              (std::vector<std::string>{"myaction", "uip", "mcfgid", "key", "sign"}));

    struct Case
    {
        QJsonObject script;
        int code;
        std::set<std::string> rights;
    } cases[] = {
        {xml("<data><get_user_right ur_rights='a, b,,c ,a' sg_action_list='c,d'/></data>"),
         VZUC_OK,
         {"a", "b", "c", "d"}},
        {xml("<data><get_user_right ur_rights=' ,\t,' /></data>"), VZUC_OK, {}},
        {xml("<data><get_user_right/></data>"), VZUC_OK, {}},
        {xml("<data><get_user_right ur_rights='a'/><errorInfo message='m'/></data>"), VZUC_REFUSED, {}},
        {xml("<data><x v='errorInfo'/></data>"), VZUC_REFUSED, {}},
        {xml("<data><other/></data>"), VZUC_BAD_REPLY, {}},
        {action("garbage"), VZUC_BAD_REPLY, {}},
        {QJsonObject{{"kind", "status"}, {"status", 502}}, VZUC_TRANSFER_FAILED, {}},
        {action("empty"), VZUC_TRANSFER_FAILED, {}},
    };
    for (const Case& c : cases) {
        service().script("get_user_right", QJsonArray{c.script});
        e = runOne([&] { client->getUserRights(1); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.rights, c.rights);
    }
}

TEST_F(UserCentreClient, SearchSendsItsPagesAndReadsTheUsers)
{
    signIn();
    uctest::UserEvent e = runOne([&] { client->findUser("", 1, 10, 1); });
    EXPECT_EQ(e.code, VZUC_OK);
    ASSERT_EQ(e.users.size(), 3u);
    EXPECT_EQ(e.users[0].key().id, 1001);
    EXPECT_EQ(e.users[2].realName(), "李四");
    QJsonObject r = service().lastRequest();
    EXPECT_EQ(paramNames(r), (std::vector<std::string>{"myaction", "uip", "mcfgid", "key", "searchkey",
                                                       "page", "pagesize", "sign"}));
    EXPECT_TRUE(r.value("sign_ok").toBool());
    EXPECT_EQ(paramValue(r, "searchkey"), "");
    EXPECT_FALSE(paramRaw(r, "searchkey").empty());

    e = runOne([&] { client->findUser("王", 1, 5, 1); });
    EXPECT_EQ(e.code, VZUC_OK);
    ASSERT_EQ(e.users.size(), 1u);
    EXPECT_EQ(e.users[0].key().id, 1002);

    e = runOne([&] { client->findUser("c", 2, 1, 1); });
    r = service().lastRequest();
    EXPECT_EQ(paramValue(r, "page"), "2");
    EXPECT_EQ(paramValue(r, "pagesize"), "1");
    ASSERT_EQ(e.users.size(), 1u);
    EXPECT_EQ(e.users[0].key().id, 1003);

    struct Case
    {
        QJsonObject script;
        int code;
        std::vector<int> ids;
    } cases[] = {
        {xml("<data><usersearch uid='1'/><usersearch real_name='x'/><usersearch uid='3'/></data>"),
         VZUC_OK,
         {1, 3}},
        {xml("<data/>"), VZUC_OK, {}},
        {xml("<data><usersearch uid='1'/><errorInfo/></data>"), VZUC_REFUSED, {}},
        {xml("<root/>"), VZUC_BAD_REPLY, {}},
        {action("garbage"), VZUC_BAD_REPLY, {}},
        {QJsonObject{{"kind", "status"}, {"status", 500}}, VZUC_TRANSFER_FAILED, {}},
    };
    for (const Case& c : cases) {
        service().script("usersearch", QJsonArray{c.script});
        e = runOne([&] { client->findUser("q", -1, 300, 1); });
        EXPECT_EQ(e.code, c.code);
        std::vector<int> ids;
        for (const CVZUserInfo& u : e.users)
            ids.push_back(u.key().id);
        EXPECT_EQ(ids, c.ids);
    }
    EXPECT_EQ(paramValue(service().lastRequest(), "page"), "-1");
}

namespace {
// Starts the user-information request from inside the login event, as the
// application core does.
class ChainingHandler : public CVZUserManagementClientHandlerDefault
{
public:
    explicit ChainingHandler(CVZUserManagementClient& client) : m_client(client) {}
    void onLogin(int code, std::string) override
    {
        if (code == 0)
            m_client.getUserInfo(m_client.userId(), 1);
    }
    void onUserInfo(int code, int, CVZUserInfo* info, std::string) override
    {
        infoCode = code;
        userName = info->userName();
    }
    int infoCode = -1;
    std::string userName;

private:
    CVZUserManagementClient& m_client;
};
} // namespace

TEST_F(UserCentreClient, HandlersMayStartRequestsFromAnEvent)
{
    ChainingHandler chain(*client);
    client->addHandler(&chain);
    client->login("clerk1", "secret", 1);
    ASSERT_TRUE(vztest::pumpUntil([&] { return chain.infoCode != -1; }, 10000));
    EXPECT_EQ(chain.infoCode, 0);
    EXPECT_EQ(chain.userName, "clerk1");
    client->removeHandler(&chain);
}

TEST_F(UserCentreClient, PendingRequestsEndSilently)
{
    signIn();
    service().script(
        "checklogin",
        QJsonArray{QJsonObject{{"kind", "xml"}, {"xml", "<data><checklogin/></data>"}, {"delay", 0.2}}});
    client->checkLogin(1);
    client->getUserRights(1);
    EXPECT_EQ(client->pendingCount(), 2u);
    client->cancelAllRequests();
    vztest::pumpFor(400);
    EXPECT_TRUE(handler.events.empty());

    // A client destroyed with requests in flight: they end without reaching it.
    client->checkLogin(1);
    client->findUser("", 1, 10, 1);
    client->removeHandler(&handler);
    client.reset();
    vztest::pumpFor(300);
    EXPECT_TRUE(handler.events.empty());
}
