// The service endpoints of CVZGlobalConfig: defaults, server.xml, the hosts of
// a privately hosted installation, and name resolution with fallbacks.

#include "VZAppFolders.h"
#include "VZConfigText.h"
#include "VZGlobalConfig.h"
#include "VZGlobalConfigState.h"
#include "VZMessageBox.h"
#include "VZXmlDocument.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <tinyxml.h>
#include <utility>

namespace {

// Default hosts by role (ours; the paths and ports are the service's).
const std::string kApiHost = "api.kwzkf.example.com";
const std::string kMainWebHost = "www.kwzkf.example.com";
const std::string kUserCentreHost = "uc.kwzkf.example.com";
const std::string kUserManagementHost = "user.kwzkf.example.com";
const std::string kMessageHost = "msg.kwzkf.example.com";
const std::string kDiscussionGroupHost = "group.kwzkf.example.com";
const std::string kTunnelHost = "tun.kwzkf.example.com";
const std::string kFileHost = "file.kwzkf.example.com";
const std::string kCgiHost = "cgi.kwzkf.example.com";
const std::string kMessageApiHost = "msgapi.kwzkf.example.com";
const std::string kDocumentHost = "doc.kwzkf.example.com";

constexpr int kDescriptionUnits = 99;

SVZEndpointValues& values()
{
    return globalConfigState().endpoints;
}

struct SVZTextKey
{
    const char* key;
    std::string SVZEndpointValues::*member;
};

struct SVZPortKey
{
    const char* key;
    uint16_t SVZEndpointValues::*member;
};

using E = SVZEndpointValues;

// server.xml keys with text values, in the order they are read.
const SVZTextKey kTextKeys[] = {
    {"ApiURL", &E::apiURL},
    {"ApiServer", &E::apiServer},
    {"ApiServerIP", &E::apiServerIP},
    {"ApiHttpsURL", &E::apiHttpsURL},
    {"MessageDispatchServer", &E::messageDispatchServer},
    {"MessageDispatchServerIP", &E::messageDispatchServerIP},
    {"OnlineClerkMessageServer", &E::onlineClerkMessageServer},
    {"OnlineClerkMessageServerIP", &E::onlineClerkMessageServerIP},
    {"OnlineClerkUnicomServerIP", &E::onlineClerkUnicomServerIP},
    {"DiscussionGroupServer", &E::discussionGroupServer},
    {"DiscussionGroupServerIP", &E::discussionGroupServerIP},
    {"TunServer", &E::tunServer},
    {"TunServerIP", &E::tunServerIP},
    {"FileManagementServer", &E::fileManagementServer},
    {"FileManagementServerIP", &E::fileManagementServerIP},
    {"FileUploadServer", &E::fileUploadServer},
    {"FileUploadServerIP", &E::fileUploadServerIP},
    {"FileDownloadServer", &E::fileDownloadServer},
    {"FileDownloadServerIP", &E::fileDownloadServerIP},
    {"TempFileUploadServer", &E::tempFileUploadServer},
    {"TempFileUploadServerIP", &E::tempFileUploadServerIP},
    {"TempFileDownloadServer", &E::tempFileDownloadServer},
    {"TempFileDownloadServerIP", &E::tempFileDownloadServerIP},
    {"TcpFileTransmitServer", &E::tcpFileTransmitServer},
    {"TcpFileTransmitServerIP", &E::tcpFileTransmitServerIP},
    {"WebSiteURL", &E::webSiteURL},
    {"WebManagementURL", &E::webManagementURL},
    {"SignUpURL", &E::signUpURL},
    {"FindPasswordURL", &E::findPasswordURL},
    {"ContactSupportURL", &E::contactSupportURL},
    {"GetPictureURL", &E::getPictureURL},
    {"HelpURL", &E::helpURL},
    {"CgiServerURL", &E::cgiServerURL},
    {"ZJReaderURL", &E::zjReaderURL},
    {"UpdateConfigURL", &E::updateConfigURL},
    {"KefuRPCServer", &E::kefuRPCServer},
    {"TempFileRPCServer", &E::tempFileRPCServer},
    {"FileServer", &E::fileServer},
    {"PRCDiscussionGroupServer", &E::pRCDiscussionGroupServer},
    {"UserStateServer", &E::userStateServer},
    {"BuddyServer", &E::buddyServer},
    {"AttributesServer", &E::attributesServer},
    {"QuestionServer", &E::questionServer},
    {"SurveyServer", &E::surveyServer},
    {"CreateCompanyURL", &E::createCompanyURL},
    {"KefuModuleURL", &E::kefuModuleURL},
    {"KefuModuleLoginURL", &E::kefuModuleLoginURL},
    {"KefuModuleFeedbackURL", &E::kefuModuleFeedbackURL},
    {"KefuModuleEnterpriseURL", &E::kefuModuleEnterpriseURL},
    {"KefuModuleUserCenterURL", &E::kefuModuleUserCenterURL},
    {"KefuModuleChatLogURL", &E::kefuModuleChatLogURL},
    {"IndividualModuleURL", &E::individualModuleURL},
    {"UserURL", &E::userURL},
    {"UserCostChatService", &E::userCostChatService},
};

const SVZPortKey kPortKeys[] = {
    {"MessageDispatchPort", &E::messageDispatchPort},
    {"OnlineClerkMessagePort", &E::onlineClerkMessagePort},
    {"DiscussionGroupPort", &E::discussionGroupPort},
    {"TunPort", &E::tunPort},
    {"FileManagementPort", &E::fileManagementPort},
    {"FileUploadPort", &E::fileUploadPort},
    {"FileDownloadServerPort", &E::fileDownloadServerPort},
    {"TempFileUploadPort", &E::tempFileUploadPort},
    {"TempFileDownloadServerPort", &E::tempFileDownloadServerPort},
    {"TcpFileTransmitPort", &E::tcpFileTransmitPort},
};

// Host and fallback pairs of name resolution, in resolution order; the last
// falls back to the second copy of the clerk message server's address.
struct SVZResolvePair
{
    std::string SVZEndpointValues::*host;
    std::string SVZEndpointValues::*fallback;
};

const SVZResolvePair kResolvePairs[] = {
    {&E::messageDispatchServer, &E::messageDispatchServerIP},
    {&E::discussionGroupServer, &E::discussionGroupServerIP},
    {&E::tunServer, &E::tunServerIP},
    {&E::fileManagementServer, &E::fileManagementServerIP},
    {&E::fileUploadServer, &E::fileUploadServerIP},
    {&E::fileDownloadServer, &E::fileDownloadServerIP},
    {&E::tempFileUploadServer, &E::tempFileUploadServerIP},
    {&E::tempFileDownloadServer, &E::tempFileDownloadServerIP},
    {&E::tcpFileTransmitServer, &E::tcpFileTransmitServerIP},
    {&E::onlineClerkMessageServer, &E::onlineClerkMessageServerIP2},
};

// Text of an element directly under root, or null when missing or empty.
const char* elementText(const TiXmlElement* root, const char* name)
{
    const TiXmlElement* element = root->FirstChildElement(name);
    if (element == nullptr)
        return nullptr;
    const char* text = element->GetText();
    return (text != nullptr && text[0] != '\0') ? text : nullptr;
}

bool systemLookup(const std::string& host, std::string& address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr)
        return false;
    bool found = false;
    if (result->ai_addr != nullptr && result->ai_family == AF_INET) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) {
            address = text;
            found = true;
        }
    }
    ::freeaddrinfo(result);
    return found;
}

} // namespace

SVZEndpointValues SVZEndpointValues::defaults()
{
    SVZEndpointValues v;
    v.apiURL = "http://" + kApiHost + "/api.action.php";
    v.apiServer = v.apiURL;
    v.apiServerIP = v.apiURL;
    v.apiHttpsURL = "https://" + kApiHost + "/api.action.php";
    v.messageDispatchServer = v.messageDispatchServerIP = kMessageHost;
    v.messageDispatchPort = 9100;
    v.onlineClerkMessagePort = 10000;
    v.discussionGroupServer = v.discussionGroupServerIP = kDiscussionGroupHost;
    v.discussionGroupPort = 9101;
    v.tunServer = v.tunServerIP = kTunnelHost;
    v.tunPort = 9300;
    v.fileManagementServer = v.fileManagementServerIP = kFileHost;
    v.fileManagementPort = 9103;
    v.fileUploadServer = v.fileUploadServerIP = kFileHost;
    v.fileUploadPort = 9110;
    v.fileDownloadServer = v.fileDownloadServerIP = kFileHost;
    v.fileDownloadServerPort = 9104;
    v.tempFileUploadServer = v.tempFileUploadServerIP = kFileHost;
    v.tempFileUploadPort = 9122;
    v.tempFileDownloadServer = v.tempFileDownloadServerIP = kFileHost;
    v.tempFileDownloadServerPort = 9121;
    v.tcpFileTransmitServer = v.tcpFileTransmitServerIP = kFileHost;
    v.tcpFileTransmitPort = 9120;
    v.webSiteURL = "http://" + kMainWebHost + "/";
    v.webManagementURL = "http://" + kUserCentreHost + "/synlogin.php?tokenkey=";
    v.signUpURL = "http://" + kMainWebHost + "/user.php?action=register";
    v.findPasswordURL = "http://" + kMainWebHost + "/user.php?action=getpwd";
    v.getPictureURL = "http://" + kUserCentreHost + "/";
    v.helpURL = "http://" + kMainWebHost + "/zj/help_list_0_1.html";
    v.cgiServerURL = "http://" + kMessageApiHost + "/cgi-bin/";
    v.zjReaderURL = "http://" + kDocumentHost + "/?filepath=%s&filename=&ownerid=zj&key=";
    v.buddyServer = "http://" + kCgiHost + "/cgi-bin/vzcustomgroupserver";
    v.attributesServer = "http://" + kCgiHost + "/cgi-bin/vzzjattributesserver";
    v.questionServer = "http://" + kMainWebHost;
    v.surveyServer = "http://" + kMainWebHost;
    v.createCompanyURL =
        "https://" + kUserManagementHost + "/index.php?mp=user_manage.php?act=create&tokenkey=";
    v.mailSystemUrl = "http://" + kMainWebHost + "/mailsys/action.caogaoyoujian.php?userId=6,9";
    v.productPageUrl = "http://" + kMainWebHost + "/zj/index_1_4.html";
    return v;
}

bool CVZGlobalConfig::loadServerXml()
{
    const std::string path = programFolder() + "server.xml";
    TiXmlDocument document;
    if (!loadXmlFile(document, path)) {
        showMessageBox("file server.xml load fail!");
        return false;
    }
    const TiXmlElement* root = document.FirstChildElement("zjserver");
    if (root == nullptr) {
        showMessageBox("file server.xml format incorrect!");
        return false;
    }
    SVZGlobalConfigState& state = globalConfigState();
    state.unfilledServerXml = false;
    for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        const char* text = element->GetText();
        if (text != nullptr && namesTemplateHost(text))
            state.unfilledServerXml = true;
    }
    if (const char* edition = elementText(root, "ServerEdition"))
        state.edition = vzconfig::atoiText(edition);

    if (state.edition == 100) {
        const TiXmlElement* first = root->FirstChildElement("Server");
        if (first != nullptr && first->GetText() != nullptr && first->GetText()[0] != '\0') {
            state.server = first->GetText();
            buildEndpoints(customServer());
        }
        for (const TiXmlElement* element = first; element != nullptr;
             element = element->NextSiblingElement("Server")) {
            const char* text = element->GetText();
            if (text == nullptr || text[0] == '\0')
                continue;
            SVZServerEntry entry;
            entry.host = text;
            const char* description = element->Attribute("Description");
            entry.description =
                vzconfig::limitUtf16Units(description != nullptr ? description : text, kDescriptionUnits);
            const char* interface = element->Attribute("Interface");
            entry.interface = interface != nullptr ? interface : "";
            state.g_serverEntries.push_back(std::move(entry));
        }
        if (state.g_serverEntries.size() > 1 && !hasCustomServer() && state.probe != nullptr) {
            // A probe may answer before it returns; walk a copy of the hosts.
            std::vector<std::string> hosts;
            for (const SVZServerEntry& entry : state.g_serverEntries) {
                if (!namesTemplateHost(entry.host))
                    hosts.push_back(entry.host);
            }
            for (const std::string& host : hosts)
                state.probe->probe(host);
        }
        return true;
    }

    if (state.edition == 2)
        state.productName += "-内测版";
    SVZEndpointValues& v = values();
    for (const SVZTextKey& key : kTextKeys) {
        if (const char* text = elementText(root, key.key)) {
            v.*key.member = text;
            if (key.member == &E::onlineClerkMessageServerIP)
                v.onlineClerkMessageServerIP2 = text;
        }
    }
    for (const SVZPortKey& key : kPortKeys) {
        if (const char* text = elementText(root, key.key))
            v.*key.member = static_cast<uint16_t>(static_cast<unsigned>(vzconfig::atoiText(text)));
    }
    return true;
}

bool CVZGlobalConfig::namesTemplateHost(const std::string& text)
{
    return text.find(kTemplateHost) != std::string::npos;
}

bool CVZGlobalConfig::serverXmlUnfilled()
{
    return globalConfigState().unfilledServerXml;
}

void CVZGlobalConfig::buildEndpoints(std::string host)
{
    SVZGlobalConfigState& state = globalConfigState();
    const std::string h = host.empty() ? state.server : host;
    const std::string base = "http://" + h;
    SVZEndpointValues& v = values();
    v.apiURL = base + "/api/api.action.php";
    v.apiHttpsURL = base + "/api/api.action.php";
    for (std::string E::*member :
         {&E::messageDispatchServer, &E::onlineClerkMessageServer, &E::discussionGroupServer, &E::tunServer,
          &E::fileManagementServer, &E::fileUploadServer, &E::fileDownloadServer, &E::tempFileUploadServer,
          &E::tempFileDownloadServer, &E::tcpFileTransmitServer, &E::buddyServer})
        v.*member = h;
    v.webSiteURL = base;
    v.webManagementURL = base + "/uc/synlogin.php?tokenkey=";
    v.signUpURL = base;
    v.findPasswordURL = base;
    v.contactSupportURL = base;
    v.getPictureURL = base + "/uc/";
    v.helpURL = base;
    v.cgiServerURL = base + "/cgi-bin/";
    v.zjReaderURL = base + "/zjreader/?filepath=%s&amp;filename=&amp;ownerid=zj&amp;key=";
    v.kefuRPCServer = base + "/cgi-bin/";
    v.tempFileRPCServer = base + "/cgi-bin/";
    v.fileServer = base + "/cgi-bin/";
    v.pRCDiscussionGroupServer = base + "/cgi-bin/";
    v.userStateServer = base + "/cgi-bin/";
    v.kefuModuleURL = base + "/";
    v.kefuModuleLoginURL = base + "/kf/synlogin.php?cfgid=%d&tokenkey=%s";
    v.kefuModuleFeedbackURL = base + "/feedback/feedback_add.php?product_id=2";
    v.kefuModuleEnterpriseURL = base + "/synlogin.php?tokenkey=%s&amp;url=%s";
    v.kefuModuleUserCenterURL = base + "/synlogin.php?tokenkey=%s";
    v.kefuModuleChatLogURL = base + "/kf/chat.php?tokenkey=%s&cfgid=%d&visitorid=%d&web_id=%d&clerkid=%s";
    v.individualModuleURL = base + "/mini_index.php?tokenkey=";
    v.userURL = base + "/synlogin.php?url=/user/&amp;tokenkey=";
    v.localCgiUrl = "http://127.0.0.1/cgi-bin/";
}

std::string CVZGlobalConfig::customServer()
{
    const SVZGlobalConfigState& state = globalConfigState();
    return state.g_customServer.empty() ? state.server : state.g_customServer;
}

void CVZGlobalConfig::setCustomServer(std::string host)
{
    globalConfigState().g_customServer = host;
    buildEndpoints(std::move(host));
}

bool CVZGlobalConfig::hasCustomServer()
{
    return !globalConfigState().g_customServer.empty();
}

bool CVZGlobalConfig::resolveHost(const std::string& host, std::string& address)
{
    in_addr numeric{};
    // 255.255.255.255 is no usable address (the resolver is asked, as for a name).
    if (::inet_pton(AF_INET, host.c_str(), &numeric) == 1 && numeric.s_addr != INADDR_NONE) {
        address = host;
        return true;
    }
    // A placeholder: its lookup would only tell the network what is installed here.
    if (namesTemplateHost(host))
        return false;
    std::string found;
    const NameLookup& lookup = globalConfigState().lookup;
    if (!(lookup ? lookup(host, found) : systemLookup(host, found)) || found.empty())
        return false;
    in_addr parsed{};
    if (::inet_pton(AF_INET, found.c_str(), &parsed) == 1 && parsed.s_addr == INADDR_NONE)
        return false;
    address = found;
    return true;
}

bool CVZGlobalConfig::resolveApiServer()
{
    SVZEndpointValues& v = values();
    std::string address;
    if (!resolveHost(v.apiServer, address)) {
        for (std::string* url : {&v.apiURL, &v.apiHttpsURL}) {
            const size_t at = v.apiServer.empty() ? std::string::npos : url->find(v.apiServer);
            if (at != std::string::npos)
                url->replace(at, v.apiServer.size(), v.apiServerIP);
        }
    }
    for (const SVZResolvePair& pair : kResolvePairs) {
        if (resolveHost(v.*pair.host, address))
            v.*pair.host = address;
        else
            v.*pair.host = v.*pair.fallback;
    }
    return true;
}

bool CVZGlobalConfig::resolveServerIps()
{
    SVZEndpointValues& v = values();
    for (const SVZResolvePair& pair : kResolvePairs) {
        std::string address;
        if (!resolveHost(v.*pair.host, address))
            return false;
        v.*pair.host = address;
    }
    return true;
}

void CVZGlobalConfig::setServerProbe(IVZServerProbe* probe)
{
    globalConfigState().probe = probe;
}

void CVZGlobalConfig::onServerProbeResult(const std::string& host, int code, const std::string& headerText)
{
    if (code != 0 || headerText.empty() || headerText.find("200 OK") == std::string::npos)
        return;
    setCustomServer(host);
    g_globalConfig.save();
}

int CVZGlobalConfig::serverEdition()
{
    return globalConfigState().edition;
}

std::string CVZGlobalConfig::server()
{
    return globalConfigState().server;
}

const std::vector<SVZServerEntry>& CVZGlobalConfig::serverEntries()
{
    return globalConfigState().g_serverEntries;
}

std::string CVZGlobalConfig::endpointValue(const std::string& key)
{
    const SVZEndpointValues& v = values();
    for (const SVZTextKey& entry : kTextKeys) {
        if (key == entry.key)
            return v.*entry.member;
    }
    for (const SVZPortKey& entry : kPortKeys) {
        if (key == entry.key)
            return vzconfig::decimal(v.*entry.member);
    }
    return std::string();
}

void CVZGlobalConfig::setNameLookup(NameLookup lookup)
{
    globalConfigState().lookup = std::move(lookup);
}

void CVZGlobalConfig::resetProcessValues()
{
    globalConfigState() = SVZGlobalConfigState();
}

#define VZ_TEXT_ACCESSOR(name)                                                                               \
    std::string CVZGlobalConfig::name()                                                                      \
    {                                                                                                        \
        return values().name;                                                                                \
    }
#define VZ_PORT_ACCESSOR(name)                                                                               \
    uint16_t CVZGlobalConfig::name()                                                                         \
    {                                                                                                        \
        return values().name;                                                                                \
    }

VZ_TEXT_ACCESSOR(apiURL)
VZ_TEXT_ACCESSOR(apiHttpsURL)
VZ_TEXT_ACCESSOR(messageDispatchServer)
VZ_PORT_ACCESSOR(messageDispatchPort)
VZ_TEXT_ACCESSOR(onlineClerkMessageServer)
VZ_TEXT_ACCESSOR(onlineClerkMessageServerIP)
VZ_PORT_ACCESSOR(onlineClerkMessagePort)
VZ_TEXT_ACCESSOR(onlineClerkUnicomServerIP)
VZ_TEXT_ACCESSOR(discussionGroupServer)
VZ_PORT_ACCESSOR(discussionGroupPort)
VZ_TEXT_ACCESSOR(tunServer)
VZ_PORT_ACCESSOR(tunPort)
VZ_TEXT_ACCESSOR(fileManagementServer)
VZ_PORT_ACCESSOR(fileManagementPort)
VZ_TEXT_ACCESSOR(fileUploadServer)
VZ_PORT_ACCESSOR(fileUploadPort)
VZ_TEXT_ACCESSOR(fileDownloadServer)
VZ_PORT_ACCESSOR(fileDownloadServerPort)
VZ_TEXT_ACCESSOR(tempFileUploadServer)
VZ_PORT_ACCESSOR(tempFileUploadPort)
VZ_TEXT_ACCESSOR(tempFileDownloadServer)
VZ_PORT_ACCESSOR(tempFileDownloadServerPort)
VZ_TEXT_ACCESSOR(tcpFileTransmitServer)
VZ_PORT_ACCESSOR(tcpFileTransmitPort)
VZ_TEXT_ACCESSOR(webSiteURL)
VZ_TEXT_ACCESSOR(webManagementURL)
VZ_TEXT_ACCESSOR(signUpURL)
VZ_TEXT_ACCESSOR(findPasswordURL)
VZ_TEXT_ACCESSOR(contactSupportURL)
VZ_TEXT_ACCESSOR(getPictureURL)
VZ_TEXT_ACCESSOR(helpURL)
VZ_TEXT_ACCESSOR(cgiServerURL)
VZ_TEXT_ACCESSOR(zjReaderURL)
VZ_TEXT_ACCESSOR(updateConfigURL)
VZ_TEXT_ACCESSOR(kefuRPCServer)
VZ_TEXT_ACCESSOR(tempFileRPCServer)
VZ_TEXT_ACCESSOR(fileServer)
VZ_TEXT_ACCESSOR(pRCDiscussionGroupServer)
VZ_TEXT_ACCESSOR(userStateServer)
VZ_TEXT_ACCESSOR(buddyServer)
VZ_TEXT_ACCESSOR(attributesServer)
VZ_TEXT_ACCESSOR(questionServer)
VZ_TEXT_ACCESSOR(surveyServer)
VZ_TEXT_ACCESSOR(createCompanyURL)
VZ_TEXT_ACCESSOR(kefuModuleURL)
VZ_TEXT_ACCESSOR(kefuModuleLoginURL)
VZ_TEXT_ACCESSOR(kefuModuleFeedbackURL)
VZ_TEXT_ACCESSOR(kefuModuleEnterpriseURL)
VZ_TEXT_ACCESSOR(kefuModuleUserCenterURL)
VZ_TEXT_ACCESSOR(kefuModuleChatLogURL)
VZ_TEXT_ACCESSOR(individualModuleURL)
VZ_TEXT_ACCESSOR(userURL)
VZ_TEXT_ACCESSOR(userCostChatService)
VZ_TEXT_ACCESSOR(mailSystemUrl)
VZ_TEXT_ACCESSOR(productPageUrl)
VZ_TEXT_ACCESSOR(localCgiUrl)
VZ_PORT_ACCESSOR(port9999)
VZ_PORT_ACCESSOR(port9102)
VZ_PORT_ACCESSOR(port9998)
