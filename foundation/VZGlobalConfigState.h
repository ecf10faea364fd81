#pragma once
// Process-wide values of the machine-wide configuration, shared by its two
// source files. Not for use elsewhere: go through CVZGlobalConfig.

#include "VZGlobalConfig.h"

#include <cstdint>
#include <string>
#include <vector>

struct SVZEndpointValues
{
    std::string apiURL, apiServer, apiServerIP, apiHttpsURL;
    std::string messageDispatchServer, messageDispatchServerIP;
    uint16_t messageDispatchPort = 0;
    std::string onlineClerkMessageServer, onlineClerkMessageServerIP;
    // Second copy of the fallback address; only name resolution reads it.
    std::string onlineClerkMessageServerIP2;
    uint16_t onlineClerkMessagePort = 0;
    std::string onlineClerkUnicomServerIP;
    std::string discussionGroupServer, discussionGroupServerIP;
    uint16_t discussionGroupPort = 0;
    std::string tunServer, tunServerIP;
    uint16_t tunPort = 0;
    std::string fileManagementServer, fileManagementServerIP;
    uint16_t fileManagementPort = 0;
    std::string fileUploadServer, fileUploadServerIP;
    uint16_t fileUploadPort = 0;
    std::string fileDownloadServer, fileDownloadServerIP;
    uint16_t fileDownloadServerPort = 0;
    std::string tempFileUploadServer, tempFileUploadServerIP;
    uint16_t tempFileUploadPort = 0;
    std::string tempFileDownloadServer, tempFileDownloadServerIP;
    uint16_t tempFileDownloadServerPort = 0;
    std::string tcpFileTransmitServer, tcpFileTransmitServerIP;
    uint16_t tcpFileTransmitPort = 0;
    std::string webSiteURL, webManagementURL, signUpURL, findPasswordURL, contactSupportURL;
    std::string getPictureURL, helpURL, cgiServerURL, zjReaderURL, updateConfigURL;
    std::string kefuRPCServer, tempFileRPCServer, fileServer, pRCDiscussionGroupServer, userStateServer;
    std::string buddyServer, attributesServer, questionServer, surveyServer, createCompanyURL;
    std::string kefuModuleURL, kefuModuleLoginURL, kefuModuleFeedbackURL, kefuModuleEnterpriseURL;
    std::string kefuModuleUserCenterURL, kefuModuleChatLogURL, individualModuleURL, userURL;
    std::string userCostChatService;
    std::string mailSystemUrl, productPageUrl, localCgiUrl;
    uint16_t port9999 = 9999;
    uint16_t port9102 = 9102;
    uint16_t port9998 = 9998;

    // The built-in defaults.
    static SVZEndpointValues defaults();
};

struct SVZGlobalConfigState
{
    std::string productName = "ZOze";
    std::string productShortName = "ZJKF";
    // Persisted under "CustomServer".
    std::string g_customServer;
    int64_t newestLoginTime = 0;

    int edition = 1;
    // server.xml still names the template's host.
    bool unfilledServerXml = false;
    std::string server;
    std::vector<SVZServerEntry> g_serverEntries;
    SVZEndpointValues endpoints = SVZEndpointValues::defaults();
    IVZServerProbe* probe = nullptr;
    CVZGlobalConfig::NameLookup lookup;
};

SVZGlobalConfigState& globalConfigState();
