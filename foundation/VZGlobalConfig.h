#pragma once
// What the client keeps per machine: the main-window rectangle, automatic
// update, the remembered accounts, the product names of config.xml, start
// with the session, and (process-wide) the service endpoints of server.xml.
//
// Start order: applicationFolders(), g_globalConfig.load(), loadServerXml()
// (false ends the start), loadAppNames() (result ignored), resolveApiServer().
// resolveApiServer() resolves host names with the system resolver and blocks
// the calling (GUI) thread for as long as that takes.
//
// Texts and paths are UTF-8. GUI thread only.

#include "VZConfigBase.h"
#include "VZServerProbe.h"
#include "VZSqliteDB.h"
#include "VZUserLoginInfo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CVZGlobalConfig : public CVZConfigBase
{
public:
    CVZGlobalConfig();
    ~CVZGlobalConfig() override;
    CVZGlobalConfig(const CVZGlobalConfig&) = delete;
    CVZGlobalConfig& operator=(const CVZGlobalConfig&) = delete;

    // Settings and the remembered accounts (appended to the list) from
    // "全局配置.db"; missing keys keep the values held before.
    void load() override;
    // Settings and the custom server host; not the account list.
    void save() override;

    // Row callback of the account query; argument = the configuration.
    static int readLoginRow(void* config, int columnCount, char** values, char** columnNames);

    // Most recently used account first.
    std::vector<SVZUserLoginInfo>& loginList() { return m_loginList; }
    // Moves the account to the front (replacing an entry whose name differs
    // only in ASCII case), makes it the last login user and rewrites the table.
    void saveLoginUser(SVZUserLoginInfo info);
    // Forgets the first entry whose name equals info's ignoring ASCII case; the
    // table row goes only on an exact match.
    void deleteLoginUser(SVZUserLoginInfo info);
    void saveLoginList();

    void setLastLoginUser(std::string userName);
    std::string lastLoginUser() const { return m_lastLoginUser; }
    void setWindowRect(int left, int top, int right, int bottom);
    int windowLeft() const { return m_left; }
    int windowTop() const { return m_top; }
    int windowRight() const { return m_right; }
    int windowBottom() const { return m_bottom; }
    void setAutoUpdate(bool autoUpdate) { m_autoUpdate = autoUpdate; }
    bool autoUpdate() const { return m_autoUpdate; }

    // One key of the settings file, opened and closed around the call.
    std::string getValue(std::string key);
    void setValue(std::string key, std::string value);

    // config.xml in the program folder: AppName and AppNameEn. False (after a
    // message box) when the file is missing, unreadable or has no vzkt root.
    static bool loadAppNames();
    static std::string productName();
    static std::string productShortName();

    // The installed program's path ("" when not installed through a package
    // that records it).
    std::string installPath();
    // Whether the session's autostart entry starts this program or its launcher.
    bool isAutoRun();
    void setAutoRun(bool on);
    // "<main>.<sub>" into the installed program's record; 0, or -1 for a text
    // without an inner '.' or when nothing is installed.
    int writeVersion(std::string version);

    // ---- Service endpoints (process-wide) ----

    // server.xml in the program folder; false (after a message box) only when
    // it cannot be loaded or has no zjserver root.
    static bool loadServerXml();
    // The host every address of the template an installation lays down
    // names. It stands for the company's own and is never asked anything: no
    // name lookup, probe, sign-in or update check goes to it.
    static constexpr const char* kTemplateHost = "kf.company.example";
    static bool namesTemplateHost(const std::string& text);
    // True when the loaded server.xml still names kTemplateHost: nothing can
    // sign in.
    static bool serverXmlUnfilled();
    // Every endpoint from one host (the Server value when host is empty).
    static void buildEndpoints(std::string host);
    // The remembered custom server host, else the Server value.
    static std::string customServer();
    static void setCustomServer(std::string host);
    static bool hasCustomServer();
    // Dotted address (or the unchanged dotted text) of a host; false when it
    // does not resolve, and at once for the template's host. Blocks while the
    // resolver works.
    static bool resolveHost(const std::string& host, std::string& address);
    // Unresolvable hosts give way to their fallback addresses; always true.
    static bool resolveApiServer();
    static bool resolveServerIps();

    // Probes start through this (not owned; null: no probes). GUI thread.
    static void setServerProbe(IVZServerProbe* probe);
    // The answer of a probe: a transfer code 0 whose header text holds
    // "200 OK" makes host the custom server and saves g_globalConfig.
    static void onServerProbeResult(const std::string& host, int code, const std::string& headerText);

    static int serverEdition();
    static std::string server();
    static const std::vector<SVZServerEntry>& serverEntries();

    static std::string apiURL();
    static std::string apiHttpsURL();
    static std::string messageDispatchServer();
    static uint16_t messageDispatchPort();
    static std::string onlineClerkMessageServer();
    static std::string onlineClerkMessageServerIP();
    static uint16_t onlineClerkMessagePort();
    static std::string onlineClerkUnicomServerIP();
    static std::string discussionGroupServer();
    static uint16_t discussionGroupPort();
    static std::string tunServer();
    static uint16_t tunPort();
    static std::string fileManagementServer();
    static uint16_t fileManagementPort();
    static std::string fileUploadServer();
    static uint16_t fileUploadPort();
    static std::string fileDownloadServer();
    static uint16_t fileDownloadServerPort();
    static std::string tempFileUploadServer();
    static uint16_t tempFileUploadPort();
    static std::string tempFileDownloadServer();
    static uint16_t tempFileDownloadServerPort();
    static std::string tcpFileTransmitServer();
    static uint16_t tcpFileTransmitPort();
    static std::string webSiteURL();
    static std::string webManagementURL();
    static std::string signUpURL();
    static std::string findPasswordURL();
    static std::string contactSupportURL();
    static std::string getPictureURL();
    static std::string helpURL();
    static std::string cgiServerURL();
    static std::string zjReaderURL();
    static std::string updateConfigURL();
    static std::string kefuRPCServer();
    static std::string tempFileRPCServer();
    static std::string fileServer();
    static std::string pRCDiscussionGroupServer();
    static std::string userStateServer();
    static std::string buddyServer();
    static std::string attributesServer();
    static std::string questionServer();
    static std::string surveyServer();
    static std::string createCompanyURL();
    static std::string kefuModuleURL();
    static std::string kefuModuleLoginURL();
    static std::string kefuModuleFeedbackURL();
    static std::string kefuModuleEnterpriseURL();
    static std::string kefuModuleUserCenterURL();
    static std::string kefuModuleChatLogURL();
    static std::string individualModuleURL();
    static std::string userURL();
    static std::string userCostChatService();
    static std::string mailSystemUrl();
    static std::string productPageUrl();
    static std::string localCgiUrl();
    static uint16_t port9999();
    static uint16_t port9102();
    static uint16_t port9998();

    // Value of a server.xml key as held now ("" for an unknown key; ports in
    // decimal). For tests and diagnostics.
    static std::string endpointValue(const std::string& key);

    // Test seams. The lookup replaces the system resolver for names that are
    // not dotted addresses: it gives the first IPv4 address as dotted text.
    using NameLookup = std::function<bool(const std::string& host, std::string& address)>;
    static void setNameLookup(NameLookup lookup);
    // Every process-wide value back to its state at start (names, edition,
    // endpoints, custom server, server list, newest login time, probe, lookup).
    static void resetProcessValues();

private:
    CVZGlobalConfigDB m_database;
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    std::vector<SVZUserLoginInfo> m_loginList;
    bool m_autoUpdate = true;
    std::string m_lastLoginUser;
};

// The one machine-wide configuration, built before main.
extern CVZGlobalConfig g_globalConfig;
