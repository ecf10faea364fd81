// Service endpoints: built-in defaults, server.xml editions 1, 2 and 100, the
// probes of custom servers, and name resolution with fallbacks.

#include "VZGlobalConfig.h"
#include "config_test_env.h"

#include <algorithm>
#include <map>

namespace {

using Values = std::map<std::string, std::string>;

const char* const kAllKeys[] = {"ApiURL",
                                "ApiServer",
                                "ApiServerIP",
                                "ApiHttpsURL",
                                "MessageDispatchServer",
                                "MessageDispatchServerIP",
                                "MessageDispatchPort",
                                "OnlineClerkMessageServer",
                                "OnlineClerkMessageServerIP",
                                "OnlineClerkMessagePort",
                                "OnlineClerkUnicomServerIP",
                                "DiscussionGroupServer",
                                "DiscussionGroupServerIP",
                                "DiscussionGroupPort",
                                "TunServer",
                                "TunServerIP",
                                "TunPort",
                                "FileManagementServer",
                                "FileManagementServerIP",
                                "FileManagementPort",
                                "FileUploadServer",
                                "FileUploadServerIP",
                                "FileUploadPort",
                                "FileDownloadServer",
                                "FileDownloadServerIP",
                                "FileDownloadServerPort",
                                "TempFileUploadServer",
                                "TempFileUploadServerIP",
                                "TempFileUploadPort",
                                "TempFileDownloadServer",
                                "TempFileDownloadServerIP",
                                "TempFileDownloadServerPort",
                                "TcpFileTransmitServer",
                                "TcpFileTransmitServerIP",
                                "TcpFileTransmitPort",
                                "WebSiteURL",
                                "WebManagementURL",
                                "SignUpURL",
                                "FindPasswordURL",
                                "ContactSupportURL",
                                "GetPictureURL",
                                "HelpURL",
                                "CgiServerURL",
                                "ZJReaderURL",
                                "UpdateConfigURL",
                                "KefuRPCServer",
                                "TempFileRPCServer",
                                "FileServer",
                                "PRCDiscussionGroupServer",
                                "UserStateServer",
                                "BuddyServer",
                                "AttributesServer",
                                "QuestionServer",
                                "SurveyServer",
                                "CreateCompanyURL",
                                "KefuModuleURL",
                                "KefuModuleLoginURL",
                                "KefuModuleFeedbackURL",
                                "KefuModuleEnterpriseURL",
                                "KefuModuleUserCenterURL",
                                "KefuModuleChatLogURL",
                                "IndividualModuleURL",
                                "UserURL",
                                "UserCostChatService"};

Values snapshot()
{
    Values values;
    for (const char* key : kAllKeys)
        values[key] = CVZGlobalConfig::endpointValue(key);
    values["mailSystemUrl"] = CVZGlobalConfig::mailSystemUrl();
    values["productPageUrl"] = CVZGlobalConfig::productPageUrl();
    values["localCgiUrl"] = CVZGlobalConfig::localCgiUrl();
    return values;
}

// The differences of `now` from `before`, as key -> new value.
Values changes(const Values& before, const Values& now)
{
    Values diff;
    for (const auto& [key, value] : now) {
        if (before.at(key) != value)
            diff[key] = value;
    }
    return diff;
}

class FakeProbe : public IVZServerProbe
{
public:
    void probe(const std::string& host) override { hosts.push_back(host); }
    std::vector<std::string> hosts;
};

class ServerConfig : public vztest::ConfigTestEnv
{
protected:
    void SetUp() override
    {
        vztest::ConfigTestEnv::SetUp();
        CVZGlobalConfig::setServerProbe(&probe);
        // No test may reach a real resolver: known names only.
        CVZGlobalConfig::setNameLookup([this](const std::string& host, std::string& address) {
            lookups.push_back(host);
            const auto it = dns.find(host);
            if (it == dns.end())
                return false;
            address = it->second;
            return true;
        });
    }

    void serverXml(const std::string& body)
    {
        writeFile(program + "server.xml", "<zjserver>" + body + "</zjserver>");
    }

    FakeProbe probe;
    std::map<std::string, std::string> dns;
    std::vector<std::string> lookups;
};

TEST_F(ServerConfig, EveryEndpointHasItsDefault)
{
    const Values expected = {
        {"ApiURL", "http://api.kwzkf.example.com/api.action.php"},
        {"ApiServer", "http://api.kwzkf.example.com/api.action.php"},
        {"ApiServerIP", "http://api.kwzkf.example.com/api.action.php"},
        {"ApiHttpsURL", "https://api.kwzkf.example.com/api.action.php"},
        {"MessageDispatchServer", "msg.kwzkf.example.com"},
        {"MessageDispatchServerIP", "msg.kwzkf.example.com"},
        {"MessageDispatchPort", "9100"},
        {"OnlineClerkMessageServer", ""},
        {"OnlineClerkMessageServerIP", ""},
        {"OnlineClerkMessagePort", "10000"},
        {"OnlineClerkUnicomServerIP", ""},
        {"DiscussionGroupServer", "group.kwzkf.example.com"},
        {"DiscussionGroupServerIP", "group.kwzkf.example.com"},
        {"DiscussionGroupPort", "9101"},
        {"TunServer", "tun.kwzkf.example.com"},
        {"TunServerIP", "tun.kwzkf.example.com"},
        {"TunPort", "9300"},
        {"FileManagementServer", "file.kwzkf.example.com"},
        {"FileManagementServerIP", "file.kwzkf.example.com"},
        {"FileManagementPort", "9103"},
        {"FileUploadServer", "file.kwzkf.example.com"},
        {"FileUploadServerIP", "file.kwzkf.example.com"},
        {"FileUploadPort", "9110"},
        {"FileDownloadServer", "file.kwzkf.example.com"},
        {"FileDownloadServerIP", "file.kwzkf.example.com"},
        {"FileDownloadServerPort", "9104"},
        {"TempFileUploadServer", "file.kwzkf.example.com"},
        {"TempFileUploadServerIP", "file.kwzkf.example.com"},
        {"TempFileUploadPort", "9122"},
        {"TempFileDownloadServer", "file.kwzkf.example.com"},
        {"TempFileDownloadServerIP", "file.kwzkf.example.com"},
        {"TempFileDownloadServerPort", "9121"},
        {"TcpFileTransmitServer", "file.kwzkf.example.com"},
        {"TcpFileTransmitServerIP", "file.kwzkf.example.com"},
        {"TcpFileTransmitPort", "9120"},
        {"WebSiteURL", "http://www.kwzkf.example.com/"},
        {"WebManagementURL", "http://uc.kwzkf.example.com/synlogin.php?tokenkey="},
        {"SignUpURL", "http://www.kwzkf.example.com/user.php?action=register"},
        {"FindPasswordURL", "http://www.kwzkf.example.com/user.php?action=getpwd"},
        {"ContactSupportURL", ""},
        {"GetPictureURL", "http://uc.kwzkf.example.com/"},
        {"HelpURL", "http://www.kwzkf.example.com/zj/help_list_0_1.html"},
        {"CgiServerURL", "http://msgapi.kwzkf.example.com/cgi-bin/"},
        {"ZJReaderURL", "http://doc.kwzkf.example.com/?filepath=%s&filename=&ownerid=zj&key="},
        {"UpdateConfigURL", ""},
        {"KefuRPCServer", ""},
        {"TempFileRPCServer", ""},
        {"FileServer", ""},
        {"PRCDiscussionGroupServer", ""},
        {"UserStateServer", ""},
        {"BuddyServer", "http://cgi.kwzkf.example.com/cgi-bin/vzcustomgroupserver"},
        {"AttributesServer", "http://cgi.kwzkf.example.com/cgi-bin/vzzjattributesserver"},
        {"QuestionServer", "http://www.kwzkf.example.com"},
        {"SurveyServer", "http://www.kwzkf.example.com"},
        {"CreateCompanyURL",
         "https://user.kwzkf.example.com/index.php?mp=user_manage.php?act=create&tokenkey="},
        {"KefuModuleURL", ""},
        {"KefuModuleLoginURL", ""},
        {"KefuModuleFeedbackURL", ""},
        {"KefuModuleEnterpriseURL", ""},
        {"KefuModuleUserCenterURL", ""},
        {"KefuModuleChatLogURL", ""},
        {"IndividualModuleURL", ""},
        {"UserURL", ""},
        {"UserCostChatService", ""},
        {"mailSystemUrl", "http://www.kwzkf.example.com/mailsys/action.caogaoyoujian.php?userId=6,9"},
        {"productPageUrl", "http://www.kwzkf.example.com/zj/index_1_4.html"},
        {"localCgiUrl", ""},
    };
    EXPECT_EQ(snapshot(), expected);
    EXPECT_EQ(CVZGlobalConfig::serverEdition(), 1);
    EXPECT_EQ(CVZGlobalConfig::port9999(), 9999);
    EXPECT_EQ(CVZGlobalConfig::port9102(), 9102);
    EXPECT_EQ(CVZGlobalConfig::port9998(), 9998);
    EXPECT_EQ(CVZGlobalConfig::server(), "");
    EXPECT_EQ(CVZGlobalConfig::customServer(), "");
}

TEST_F(ServerConfig, MissingOrMalformedFileShowsItsMessage)
{
    const struct
    {
        const char* content; // nullptr: no file
        const char* message;
    } cases[] = {
        {nullptr, "file server.xml load fail!"},
        {"<zjserver><ServerEdition>1</ServerEdition>", "file server.xml load fail!"},
        {"<zjserver><ApiURL>x</Api></zjserver>", "file server.xml load fail!"},
        {"<vzkt><ServerEdition>2</ServerEdition></vzkt>", "file server.xml format incorrect!"},
    };
    const Values defaults = snapshot();
    for (const auto& c : cases) {
        std::remove((program + "server.xml").c_str());
        if (c.content != nullptr)
            writeFile(program + "server.xml", c.content);
        messages.clear();
        EXPECT_FALSE(CVZGlobalConfig::loadServerXml()) << (c.content ? c.content : "(none)");
        EXPECT_EQ(messages, (std::vector<std::string>{c.message}));
    }
    EXPECT_EQ(snapshot(), defaults);
    EXPECT_EQ(CVZGlobalConfig::productName(), "ZOze");
}

TEST_F(ServerConfig, EditionOneWithOnlyItsEditionKeepsEveryDefault)
{
    const Values defaults = snapshot();
    serverXml("<ServerEdition>1</ServerEdition>");
    EXPECT_TRUE(CVZGlobalConfig::loadServerXml());
    EXPECT_EQ(snapshot(), defaults);
    EXPECT_EQ(CVZGlobalConfig::serverEdition(), 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ServerConfig, EditionOneReadsEveryKeyThatHoldsText)
{
    const Values before = snapshot();
    std::string body = "<ServerEdition>1</ServerEdition>";
    Values expected;
    for (const char* key : kAllKeys) {
        const std::string name = key;
        const bool isPort = name.size() > 4 && name.compare(name.size() - 4, 4, "Port") == 0;
        const std::string value = isPort ? std::to_string(20000 + expected.size()) : "v-" + name + "&amp;";
        body += "<" + name + ">" + value + "</" + name + ">";
        expected[name] = isPort ? value : "v-" + name + "&";
    }
    serverXml(body);
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    Values now = snapshot();
    for (const auto& [key, value] : expected)
        EXPECT_EQ(now[key], value) << key;
    EXPECT_EQ(now["localCgiUrl"], before.at("localCgiUrl"));
    EXPECT_EQ(CVZGlobalConfig::onlineClerkMessageServerIP(), "v-OnlineClerkMessageServerIP&");
}

TEST_F(ServerConfig, PortsAndEmptyElements)
{
    serverXml("<MessageDispatchPort>abc</MessageDispatchPort><TunPort>70000</TunPort>"
              "<FileUploadPort>-1</FileUploadPort><DiscussionGroupPort></DiscussionGroupPort>"
              "<ApiURL></ApiURL><HelpURL/>");
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    EXPECT_EQ(CVZGlobalConfig::messageDispatchPort(), 0);
    EXPECT_EQ(CVZGlobalConfig::tunPort(), 70000 & 0xFFFF);
    EXPECT_EQ(CVZGlobalConfig::fileUploadPort(), 65535);
    EXPECT_EQ(CVZGlobalConfig::discussionGroupPort(), 9101);
    EXPECT_EQ(CVZGlobalConfig::apiURL(), "http://api.kwzkf.example.com/api.action.php");
    EXPECT_EQ(CVZGlobalConfig::helpURL(), "http://www.kwzkf.example.com/zj/help_list_0_1.html");
}

TEST_F(ServerConfig, EditionTwoMarksTheNameUnlessConfigXmlNamesIt)
{
    serverXml(
        "<ServerEdition>2</ServerEdition><KefuRPCServer>http://rpc.example.org/cgi-bin/</KefuRPCServer>");
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    EXPECT_EQ(CVZGlobalConfig::serverEdition(), 2);
    EXPECT_EQ(CVZGlobalConfig::productName(), "ZOze-内测版");
    EXPECT_EQ(CVZGlobalConfig::kefuRPCServer(), "http://rpc.example.org/cgi-bin/");

    writeFile(program + "config.xml", "<vzkt><AppNameEn>K</AppNameEn></vzkt>");
    ASSERT_TRUE(CVZGlobalConfig::loadAppNames());
    EXPECT_EQ(CVZGlobalConfig::productName(), "ZOze-内测版");
    writeFile(program + "config.xml", "<vzkt><AppName>Named</AppName></vzkt>");
    ASSERT_TRUE(CVZGlobalConfig::loadAppNames());
    EXPECT_EQ(CVZGlobalConfig::productName(), "Named");
}

TEST_F(ServerConfig, EditionHundredWithOneServerDerivesEverythingFromIt)
{
    const Values before = snapshot();
    serverXml("<ServerEdition>100</ServerEdition><Server>kf.example.org</Server>"
              "<ApiURL>ignored</ApiURL><TunPort>1</TunPort>");
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    const std::string h = "kf.example.org";
    const Values expected = {
        {"ApiURL", "http://" + h + "/api/api.action.php"},
        {"ApiHttpsURL", "http://" + h + "/api/api.action.php"},
        {"MessageDispatchServer", h},
        {"OnlineClerkMessageServer", h},
        {"DiscussionGroupServer", h},
        {"TunServer", h},
        {"FileManagementServer", h},
        {"FileUploadServer", h},
        {"FileDownloadServer", h},
        {"TempFileUploadServer", h},
        {"TempFileDownloadServer", h},
        {"TcpFileTransmitServer", h},
        {"WebSiteURL", "http://" + h},
        {"WebManagementURL", "http://" + h + "/uc/synlogin.php?tokenkey="},
        {"SignUpURL", "http://" + h},
        {"FindPasswordURL", "http://" + h},
        {"ContactSupportURL", "http://" + h},
        {"GetPictureURL", "http://" + h + "/uc/"},
        {"HelpURL", "http://" + h},
        {"CgiServerURL", "http://" + h + "/cgi-bin/"},
        {"ZJReaderURL", "http://" + h + "/zjreader/?filepath=%s&amp;filename=&amp;ownerid=zj&amp;key="},
        {"KefuRPCServer", "http://" + h + "/cgi-bin/"},
        {"TempFileRPCServer", "http://" + h + "/cgi-bin/"},
        {"FileServer", "http://" + h + "/cgi-bin/"},
        {"PRCDiscussionGroupServer", "http://" + h + "/cgi-bin/"},
        {"UserStateServer", "http://" + h + "/cgi-bin/"},
        {"BuddyServer", h},
        {"KefuModuleURL", "http://" + h + "/"},
        {"KefuModuleLoginURL", "http://" + h + "/kf/synlogin.php?cfgid=%d&tokenkey=%s"},
        {"KefuModuleFeedbackURL", "http://" + h + "/feedback/feedback_add.php?product_id=2"},
        {"KefuModuleEnterpriseURL", "http://" + h + "/synlogin.php?tokenkey=%s&amp;url=%s"},
        {"KefuModuleUserCenterURL", "http://" + h + "/synlogin.php?tokenkey=%s"},
        {"KefuModuleChatLogURL",
         "http://" + h + "/kf/chat.php?tokenkey=%s&cfgid=%d&visitorid=%d&web_id=%d&clerkid=%s"},
        {"IndividualModuleURL", "http://" + h + "/mini_index.php?tokenkey="},
        {"UserURL", "http://" + h + "/synlogin.php?url=/user/&amp;tokenkey="},
        {"localCgiUrl", "http://127.0.0.1/cgi-bin/"},
    };
    EXPECT_EQ(changes(before, snapshot()), expected);
    EXPECT_EQ(CVZGlobalConfig::serverEdition(), 100);
    EXPECT_EQ(CVZGlobalConfig::server(), h);
    EXPECT_EQ(CVZGlobalConfig::customServer(), h);
    EXPECT_FALSE(CVZGlobalConfig::hasCustomServer());
    EXPECT_TRUE(probe.hosts.empty());
    EXPECT_FALSE(exists(globalDb())); // nothing saved
}

TEST_F(ServerConfig, EditionHundredWithARememberedServerUsesItAndProbesNothing)
{
    CVZGlobalConfig::setCustomServer("remembered.example.org");
    g_globalConfig.save();
    CVZGlobalConfig::resetProcessValues();
    CVZGlobalConfig::setServerProbe(&probe);
    CVZGlobalConfig config;
    config.load();
    serverXml(
        "<ServerEdition>100</ServerEdition><Server>a.example.org</Server><Server>b.example.org</Server>");
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    EXPECT_EQ(CVZGlobalConfig::apiURL(), "http://remembered.example.org/api/api.action.php");
    EXPECT_EQ(CVZGlobalConfig::server(), "a.example.org");
    EXPECT_TRUE(probe.hosts.empty());
    EXPECT_EQ(CVZGlobalConfig::serverEntries().size(), 2u);
}

TEST_F(ServerConfig, EditionHundredProbesEveryCandidateAndTheLastSuccessDecides)
{
    serverXml(
        "<ServerEdition>100</ServerEdition>"
        "<Server Description=\"主站\" Interface=\"eth0\">a.example.org</Server>"
        "<Other>x</Other><Server></Server><Server>b.example.org</Server><Server>c.example.org</Server>");
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    EXPECT_EQ(probe.hosts, (std::vector<std::string>{"a.example.org", "b.example.org", "c.example.org"}));
    const std::vector<SVZServerEntry>& entries = CVZGlobalConfig::serverEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].description, "主站");
    EXPECT_EQ(entries[0].interface, "eth0");
    EXPECT_EQ(entries[1].description, "b.example.org");
    EXPECT_EQ(entries[1].interface, "");

    const struct
    {
        const char* host;
        int code;
        const char* header;
        const char* customAfter;
    } answers[] = {
        {"a.example.org", 7, "", ""},
        {"a.example.org", 0, "", ""},
        {"a.example.org", 0, "HTTP/1.1 404 Not Found\r\n", ""},
        {"a.example.org", 28, "HTTP/1.1 200 OK\r\n", ""}, // transfer failed after the status line
        {"b.example.org", 0, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "b.example.org"},
        {"c.example.org", 0, "HTTP/1.0 200 OK\r\n", "c.example.org"},
    };
    for (const auto& a : answers) {
        CVZGlobalConfig::onServerProbeResult(a.host, a.code, a.header);
        EXPECT_EQ(CVZGlobalConfig::hasCustomServer() ? CVZGlobalConfig::customServer() : "", a.customAfter)
            << a.host << " " << a.code << " " << a.header;
    }
    EXPECT_EQ(CVZGlobalConfig::apiURL(), "http://c.example.org/api/api.action.php");
    EXPECT_EQ(query(globalDb(), "SELECT ConfigValue FROM TConfig WHERE ConfigName='CustomServer'"),
              (std::vector<std::string>{"c.example.org"}));
}

TEST_F(ServerConfig, EditionHundredWithAnEmptyFirstServerKeepsTheDefaults)
{
    const Values defaults = snapshot();
    serverXml("<ServerEdition>100</ServerEdition><Server/><Server>b.example.org</Server>");
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    EXPECT_EQ(snapshot(), defaults);
    ASSERT_EQ(CVZGlobalConfig::serverEntries().size(), 1u);
    EXPECT_EQ(CVZGlobalConfig::serverEntries()[0].host, "b.example.org");
    EXPECT_TRUE(probe.hosts.empty()); // one candidate only

    CVZGlobalConfig::resetProcessValues();
    CVZGlobalConfig::setServerProbe(&probe);
    serverXml("<ServerEdition>100</ServerEdition>");
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    EXPECT_TRUE(CVZGlobalConfig::serverEntries().empty());
    EXPECT_TRUE(probe.hosts.empty());
}

TEST_F(ServerConfig, BuildEndpointsWithAnEmptyHostUsesTheServerValueAndLeavesTheRest)
{
    serverXml("<ServerEdition>100</ServerEdition><Server>s.example.org</Server>");
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    CVZGlobalConfig::buildEndpoints("other.example.org");
    CVZGlobalConfig::buildEndpoints("");
    EXPECT_EQ(CVZGlobalConfig::tunServer(), "s.example.org");
    EXPECT_EQ(CVZGlobalConfig::tunPort(), 9300);
    EXPECT_EQ(CVZGlobalConfig::endpointValue("TunServerIP"), "tun.kwzkf.example.com");
    EXPECT_EQ(CVZGlobalConfig::attributesServer(),
              "http://cgi.kwzkf.example.com/cgi-bin/vzzjattributesserver");
    EXPECT_EQ(CVZGlobalConfig::createCompanyURL(),
              "https://user.kwzkf.example.com/index.php?mp=user_manage.php?act=create&tokenkey=");
}

// The template an installation lays down names one placeholder host: the
// client knows it is not filled in and asks nothing of that host, while the
// same file filled in is looked up as any other.
TEST_F(ServerConfig, TheInstalledTemplateIsUnfilledAndItsHostIsNeitherLookedUpNorProbed)
{
    const std::string placeholder = CVZGlobalConfig::kTemplateHost;
    std::string text = readFile(KWZKF_SOURCE_DIR "/cmake/program_folder/server.xml");
    ASSERT_NE(text.find("<zjserver>"), std::string::npos);
    writeFile(program + "server.xml", text);
    dns = {{placeholder, "10.0.0.1"}, {"kf.filled.test", "10.0.0.2"}};
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    EXPECT_TRUE(CVZGlobalConfig::serverXmlUnfilled());
    EXPECT_TRUE(CVZGlobalConfig::resolveApiServer());
    EXPECT_TRUE(lookups.empty()) << lookups.front();
    std::string address = "unchanged";
    EXPECT_FALSE(CVZGlobalConfig::resolveHost(placeholder, address));
    EXPECT_EQ(address, "unchanged");
    EXPECT_TRUE(lookups.empty());
    // Left as they were: nothing signs in with them.
    EXPECT_EQ(CVZGlobalConfig::onlineClerkMessageServer(), placeholder);

    // Filled in, the same file is looked up host by host.
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at))
        text.replace(at, placeholder.size(), "kf.filled.test");
    writeFile(program + "server.xml", text);
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    EXPECT_FALSE(CVZGlobalConfig::serverXmlUnfilled());
    CVZGlobalConfig::resolveApiServer();
    EXPECT_FALSE(lookups.empty());
    EXPECT_EQ(std::count(lookups.begin(), lookups.end(), "kf.filled.test"),
              static_cast<std::ptrdiff_t>(lookups.size()));
    EXPECT_EQ(CVZGlobalConfig::onlineClerkMessageServer(), "10.0.0.2");

    // A privately hosted service whose candidates still hold the
    // placeholder: the others are probed, it is not.
    serverXml("<ServerEdition>100</ServerEdition><Server>a.example.org</Server><Server>" + placeholder +
              "</Server><Server>b.example.org</Server>");
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    EXPECT_TRUE(CVZGlobalConfig::serverXmlUnfilled());
    EXPECT_EQ(probe.hosts, (std::vector<std::string>{"a.example.org", "b.example.org"}));
}

TEST_F(ServerConfig, ResolveHost)
{
    dns = {{"named.test", "10.1.2.3"}, {"broadcast.test", "255.255.255.255"}};
    std::string address = "unchanged";
    EXPECT_TRUE(CVZGlobalConfig::resolveHost("192.0.2.7", address));
    EXPECT_EQ(address, "192.0.2.7");
    EXPECT_TRUE(lookups.empty()); // dotted text needs no resolver
    EXPECT_TRUE(CVZGlobalConfig::resolveHost("named.test", address));
    EXPECT_EQ(address, "10.1.2.3");
    address = "unchanged";
    EXPECT_FALSE(CVZGlobalConfig::resolveHost("broadcast.test", address));
    EXPECT_FALSE(CVZGlobalConfig::resolveHost("unknown.test", address));
    EXPECT_FALSE(CVZGlobalConfig::resolveHost("255.255.255.255", address));
    EXPECT_EQ(address, "unchanged");
}

TEST_F(ServerConfig, ResolveHostThroughTheSystemResolverForLocalhost)
{
    CVZGlobalConfig::setNameLookup(nullptr);
    std::string address;
    ASSERT_TRUE(CVZGlobalConfig::resolveHost("localhost", address));
    EXPECT_EQ(address, "127.0.0.1");
}

TEST_F(ServerConfig, ResolveApiServerFallsBackPerHost)
{
    dns = {{"msg.test", "10.0.0.1"}, {"tun.test", "10.0.0.3"}, {"clerk.test", "10.0.0.9"}};
    serverXml("<ApiServer>api.unresolvable</ApiServer><ApiServerIP>192.0.2.1</ApiServerIP>"
              "<ApiURL>http://api.unresolvable/api.action.php?x=api.unresolvable</ApiURL>"
              "<ApiHttpsURL>https://other/api.action.php</ApiHttpsURL>"
              "<MessageDispatchServer>msg.test</MessageDispatchServer>"
              "<MessageDispatchServerIP>192.0.2.2</MessageDispatchServerIP>"
              "<DiscussionGroupServer>dg.unresolvable</DiscussionGroupServer>"
              "<DiscussionGroupServerIP>192.0.2.3</DiscussionGroupServerIP>"
              "<TunServer>tun.test</TunServer>"
              "<OnlineClerkMessageServer>clerk.unresolvable</OnlineClerkMessageServer>"
              "<OnlineClerkMessageServerIP>192.0.2.9</OnlineClerkMessageServerIP>");
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    EXPECT_TRUE(CVZGlobalConfig::resolveApiServer());
    EXPECT_EQ(CVZGlobalConfig::apiURL(), "http://192.0.2.1/api.action.php?x=api.unresolvable");
    EXPECT_EQ(CVZGlobalConfig::apiHttpsURL(), "https://other/api.action.php");
    EXPECT_EQ(CVZGlobalConfig::messageDispatchServer(), "10.0.0.1");
    EXPECT_EQ(CVZGlobalConfig::discussionGroupServer(), "192.0.2.3");
    EXPECT_EQ(CVZGlobalConfig::tunServer(), "10.0.0.3");
    // Unresolvable default hosts take their fallback texts, names themselves.
    EXPECT_EQ(CVZGlobalConfig::fileUploadServer(), "file.kwzkf.example.com");
    EXPECT_EQ(CVZGlobalConfig::onlineClerkMessageServer(), "192.0.2.9");
    EXPECT_EQ(lookups.front(), "api.unresolvable");
}

TEST_F(ServerConfig, ResolvableApiServerLeavesTheUrlsAlone)
{
    dns = {{"api.test", "10.0.0.5"}};
    serverXml("<ApiServer>api.test</ApiServer><ApiServerIP>192.0.2.1</ApiServerIP>"
              "<ApiURL>http://api.test/api.action.php</ApiURL>");
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    CVZGlobalConfig::resolveApiServer();
    EXPECT_EQ(CVZGlobalConfig::apiURL(), "http://api.test/api.action.php");
}

TEST_F(ServerConfig, ResolveServerIpsStopsAtTheFirstFailure)
{
    dns = {{"msg.kwzkf.example.com", "10.0.0.1"}};
    EXPECT_FALSE(CVZGlobalConfig::resolveServerIps());
    EXPECT_EQ(CVZGlobalConfig::messageDispatchServer(), "10.0.0.1");
    EXPECT_EQ(CVZGlobalConfig::discussionGroupServer(), "group.kwzkf.example.com");
    EXPECT_EQ(lookups, (std::vector<std::string>{"msg.kwzkf.example.com", "group.kwzkf.example.com"}));

    serverXml("<ServerEdition>100</ServerEdition><Server>10.9.9.9</Server>");
    ASSERT_TRUE(CVZGlobalConfig::loadServerXml());
    EXPECT_TRUE(CVZGlobalConfig::resolveServerIps());
    EXPECT_EQ(CVZGlobalConfig::onlineClerkMessageServer(), "10.9.9.9");
}

} // namespace
