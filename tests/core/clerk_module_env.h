#pragma once
// Shared pieces of the clerk-module tests: a private configuration (HOME,
// program folder with a server.xml of the test's choosing, the user folder),
// the Python message server started on up to three loopback hosts that share
// one port, a controller stand-in and a main window that record what the
// module asks of them, and a listener that records the session's events.

#include "VZAppFolders.h"
#include "VZClerkCommands.h"
#include "VZClerkModuleOwner.h"
#include "VZDialogInterfaces.h"
#include "VZGlobalConfig.h"
#include "VZMessageBox.h"
#include "VZMessageDispatchClient.h"
#include "VZSocketApi.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include "vztest_message_server.h"
#include "vztest_pump.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace moduletest {

// How long a step may take.
constexpr int kWaitMs = 20000;

// The demo clerk's user id in the simulated service.
constexpr int kUserId = 5001;

// HOME, XDG folders and the program folder in a fresh temporary folder.
class ConfigHome
{
public:
    ConfigHome()
    {
        char pattern[] = "/tmp/kwzkf-module-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            ADD_FAILURE() << "mkdtemp";
            return;
        }
        root = std::string(pattern) + "/";
        program = root + "program/";
        QDir().mkpath(QString::fromStdString(root + "home/"));
        QDir().mkpath(QString::fromStdString(program));
        save("HOME");
        save("XDG_CONFIG_HOME");
        save("XDG_DATA_HOME");
        save("KWZKF_PROGRAM_DIR");
        ::setenv("HOME", (root + "home/").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "config/").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "data/").c_str(), 1);
        ::unsetenv("KWZKF_PROGRAM_DIR");
        CVZGlobalConfig::resetProcessValues();
        setProgramFolderOverride(program);
        resetFolders();
        setMessageBoxFunction(
            [this](const std::string& text, const std::string&) { messages.push_back(text); });
        applicationFolders();
    }

    ~ConfigHome()
    {
        setMessageBoxFunction(nullptr);
        CVZGlobalConfig::resetProcessValues();
        setProgramFolderOverride(std::string());
        resetFolders();
        for (const auto& [name, value] : saved) {
            if (value.first)
                ::setenv(name.c_str(), value.second.c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        if (!root.empty())
            QDir(QString::fromStdString(root)).removeRecursively();
    }

    // server.xml from element name/text pairs; loads it.
    bool loadServerXml(const std::map<std::string, std::string>& values)
    {
        std::string body = "<zjserver>";
        for (const auto& [name, text] : values)
            body += "<" + name + ">" + text + "</" + name + ">";
        body += "</zjserver>";
        std::ofstream(program + "server.xml", std::ios::binary | std::ios::trunc) << body;
        return CVZGlobalConfig::loadServerXml();
    }

    std::string root;
    std::string program;
    std::vector<std::string> messages;

private:
    void save(const char* name)
    {
        const char* value = std::getenv(name);
        saved[name] = {value != nullptr, value ? value : ""};
    }

    std::map<std::string, std::pair<bool, std::string>> saved;
};

// `python3 -m service.message_server` on one loopback host, with its JSON
// control socket.
class MessageServer : public vztest::MessageServerProcess
{
public:
    bool start(const std::string& host, uint16_t udpPort)
    {
        this->host = host;
        return MessageServerProcess::start(
            {"--host", QString::fromStdString(host), "--port", QString::number(udpPort)}, host);
    }

    // How the server answers sign-ins and pulses from now on.
    void answerSignIn(int status)
    {
        call("config", {{"signin", QJsonObject{{"mode", "answer"}, {"status", status}}}});
    }
    void silentSignIn() { call("config", {{"signin", QJsonObject{{"mode", "silent"}}}}); }
    // An outage: every datagram is ignored, nothing acknowledged.
    void setDeaf(bool deaf) { call("config", {{"deaf", deaf}}); }
    void answerPulse(int status)
    {
        call("config", {{"pulse", QJsonObject{{"mode", "answer"}, {"status", status}, {"number", 0}}}});
    }

    // Sequences of the packages of one type received so far (each once).
    std::vector<int> sequences(int type)
    {
        std::vector<int> out;
        const QJsonArray items = call("received", {{"type", type}}).value("items").toArray();
        for (const QJsonValue& item : items) {
            const int sequence = item.toObject().value("sequence").toInt();
            if (std::find(out.begin(), out.end(), sequence) == out.end())
                out.push_back(sequence);
        }
        return out;
    }

    QJsonArray received(int type) { return call("received", {{"type", type}}).value("items").toArray(); }

    std::string host;
};

// The controller as the module sees it; records every call.
class FakeController : public IVZClerkModuleOwner
{
public:
    int onSignedIn(int flag) override
    {
        signedIn.push_back(flag);
        loginState = 3;
        return signedInAnswer;
    }
    int onSignInFailed(int code, std::string message, int flag) override
    {
        signInFailures.push_back(code);
        EXPECT_TRUE(message.empty());
        EXPECT_EQ(flag, 0);
        return 0;
    }
    bool isSignedIn() const override { return loginState == 3; }
    IVZUserManagement* userManagement() override { return nullptr; }
    sqlite3* localDatabase() override { return nullptr; }
    std::wstring headImagePath() override { return L"/head.bmp"; }
    int onVisitorSignedIn(const SVZContactKey&) override { return 0; }
    bool chatLogTableExists(std::string) override { return false; }
    int onMessageRemind(TVZVisitorRefer, int, std::string) override { return 0; }

    int loginState = 1;
    int signedInAnswer = 0;
    std::vector<int> signedIn;
    std::vector<int> signInFailures;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// A main window that does nothing but count the calls the session makes.
class RecordingMainDialog : public CVZOnlineClerkMainDialogBase
{
public:
    vzuibase::IVZUIControlBase* getUIControl() override { return nullptr; }
    int onConnectionLost() override
    {
        ++connectionLost;
        return 0;
    }
    void onLoggedInElsewhere(std::string host) override { elsewhere.push_back(host); }
    int clearAllData() override
    {
        ++cleared;
        return 0;
    }
    void setClerkHeadInfo(std::wstring headImagePath, int32_t state, std::string nickName) override
    {
        heads.push_back({state, nickName});
    }

    int connectionLost = 0;
    int cleared = 0;
    std::vector<std::string> elsewhere;
    std::vector<std::pair<int, std::string>> heads;

    int createDataRecvDialog(const wchar_t* title) override { return {}; }
    int clearWebsiteFilter() override { return {}; }
    int addVisitor(TVZVisitorRefer visitor) override { return {}; }
    int deleteVisitor(TVZVisitorRefer visitor) override { return {}; }
    int updateVisitor(TVZVisitorRefer visitor) override { return {}; }
    int setVisitorAccessTrack(TVZVisitorRefer visitor,
                              const std::vector<SVZVisitorPageRecord>& pages) override
    {
        return {};
    }
    int reservedVisitorValue(TVZVisitorRefer visitor, int32_t value) override { return {}; }
    int addClerkGroup(TVZClerkGroupRefer group) override { return {}; }
    int deleteClerkGroup(TVZClerkGroupRefer group) override { return {}; }
    int updateClerkGroup(TVZClerkGroupRefer group) override { return {}; }
    int addClerk(TVZClerkRefer clerk) override { return {}; }
    int deleteClerk(TVZClerkRefer clerk) override { return {}; }
    int updateClerk(TVZClerkRefer clerk) override { return {}; }
    int updateClerkStatus(TVZClerkRefer clerk, int32_t previousStatus) override { return {}; }
    int addWebsite(TVZWebsiteRefer website) override { return {}; }
    int deleteWebsite(TVZWebsiteRefer website) override { return {}; }
    int updateWebsite(TVZWebsiteRefer website) override { return {}; }
    int showChatRecord(TVZContactRefer sender, TVZChattingMsgRefer record) override { return {}; }
    int addUnreadMsgVisitor(TVZVisitorRefer visitor, int32_t count) override { return {}; }
    int deleteUnreadMsgVisitor(TVZVisitorRefer visitor) override { return {}; }
    int updateUnreadMsgVisitor(TVZVisitorRefer visitor, int32_t count) override { return {}; }
    int addUnreadMsgClerk(TVZClerkRefer clerk, int32_t count) override { return {}; }
    int deleteUnreadMsgClerk(TVZClerkRefer clerk) override { return {}; }
    int updateUnreadMsgClerk(TVZClerkRefer clerk, int32_t count) override { return {}; }
    void setVisitorCard(int32_t value, TVZVisitorRefer visitor) override {}
    int onVisitCountChecked(TVZVisitorRefer visitor, TVZClerkRefer clerk) override { return {}; }
    int onVisitorStateChecked(TVZVisitorRefer visitor, TVZClerkRefer clerk) override { return {}; }
    int openChat(TVZContactRefer contact, const std::list<TVZChattingMsgRefer>& queued) override
    {
        return {};
    }
    int disableChat(TVZContactRefer contact, int32_t value) override { return {}; }
    int reservedQuery() override { return {}; }
    int showChatNotice(int32_t kind, int32_t id, int32_t noticeType, std::string text,
                       std::string extraText) override
    {
        notices.push_back({kind, id, noticeType, text});
        return {};
    }
    std::vector<std::tuple<int, int, int, std::string>> notices;
    int showTipInfo(int32_t type, int32_t time, std::string format, ...) override { return {}; }
    int showLoginError(SVZLoginResult result) override { return {}; }
    void showConversationHandle(int32_t value) override {}
    void onPictureUploaded(int32_t status, std::string pictureUrl, std::string localPath,
                           TVZContactRefer contact) override
    {
    }
    void refreshVisitorState(const SVZContactKey& key) override {}
    bool isWindowActive() override { return {}; }
    int isWindowShown() override { return {}; }
    int onIntiveChatting(const SVZContactKey& key) override { return {}; }
    int onActiveChatting(const SVZContactKey& key) override { return {}; }
    int setFileTransmitState(TVZFileTransmiterRefer transfer, int32_t state) override { return {}; }
    bool onFileTransmitFinished(TVZFileTransmiterRefer transfer, int32_t value) override { return {}; }
    int onFileSendDone(int32_t transferId) override { return {}; }
    int reservedChatValueA(int32_t a, int32_t b) override { return {}; }
    int reservedChatValueB(int32_t a, int32_t b) override { return {}; }
    int reservedChatValueC(int32_t a, int32_t b) override { return {}; }
    int onFileSendStart(const TVZContactRefer& contact, TVZFileTransmiterRefer transfer,
                        std::string fileName) override
    {
        return {};
    }
    int reservedPair(int32_t a, int32_t b) override { return {}; }
    int reservedChatPair(int32_t a, int32_t b) override { return {}; }
    int onFileHandlerEvent(const SVZContactKey& key, int32_t a, int32_t b, int32_t c) override { return {}; }
    int reservedChatQuad(int32_t a, int32_t b, int32_t c, int32_t d) override { return {}; }
    int onFileTransmitEvent(int32_t event, TVZFileTransmiterRefer transfer) override { return {}; }
    int showVisitorInputting(const SVZContactKey& key, std::string text) override { return {}; }
    int switchChatVisitor(const TVZContactRefer& contact) override { return {}; }
    int flashWindow() override { return {}; }
    int reservedSettingFlag(int32_t value) override { return {}; }
    int reloadSendKeySetting() override { return {}; }
    int onInviteReply(const SVZContactKey& key, std::string reply) override { return {}; }
    int onVisitorTalkingWithMe(const SVZContactKey& key) override { return {}; }
    int updateVisitorInfo(const SVZContactKey& key) override { return {}; }
    int addTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status) override { return {}; }
    int updateTalkingVisitor(TVZVisitorRefer visitor, TVZTalkListStatus status) override { return {}; }
    int deleteTalkingVisitorByKey(const SVZContactKey& key) override { return {}; }
    int deleteTalkingVisitor(TVZVisitorRefer visitor) override { return {}; }
    int onVisitorTransferred(const SVZContactKey& key) override { return {}; }
    int refreshVisitorStateSpare(const SVZContactKey& key) override { return {}; }
    int appendHistoryMessage(SVZChatHistoryRecord record) override { return {}; }
    int showLastChatTip(std::string clerkName) override { return {}; }
    int onCloseVisitorSession(const SVZContactKey& key) override { return {}; }
    int onVisitorStateRefreshed(const SVZContactKey& key) override { return {}; }
    int refreshVisitorStateExtra(const SVZContactKey& key) override { return {}; }
    int onVisitorSessionClosed(const SVZContactKey& key) override { return {}; }
    int onFileSent(std::string fileName) override { return {}; }
    int onFrequentSentencesLoaded(int32_t websiteId) override { return {}; }
    int onPublicSentenceError(int32_t websiteId, int32_t errorCode) override { return {}; }
    int closeChat(const SVZContactKey& key) override { return {}; }
    int showTipInfoCurrent(const SVZContactKey& key, int32_t time, std::string format, ...) override
    {
        return {};
    }
    std::string formatHistoryMessage(SVZChatHistoryRecord record) override { return {}; }
    std::string formatLastChatTip(std::string clerkName) override { return {}; }
    int appendMessageHtml(const SVZContactKey& key, std::string html, int32_t flag) override { return {}; }
    int onModifyVisitorCardFailed(const SVZContactKey& key, int32_t errorCode) override { return {}; }
    void applyFontSetting() override {}
    int setAdvertInfo(const SVZAdvertInfo& advert) override { return {}; }
    int showNewsWindow(const SVZSpreadInfo& page) override { return {}; }
    int showWindow() override { return {}; }
    void onFrequentSentenceError(int32_t operation, int32_t errorCode, const std::string& message) override {}
    void onFrequentSentenceAdded(int32_t groupId, int32_t sentenceId, const std::string& title,
                                 const std::string& content) override
    {
    }
    void onFrequentSentenceModified(int32_t groupId, int32_t sentenceId, const std::string& title,
                                    const std::string& content) override
    {
    }
    void onFrequentSentenceDeleted(int32_t groupId, int32_t sentenceId) override {}
    void onFrequentSentenceGroupAdded(int32_t groupId, const std::string& name) override {}
    void onFrequentSentenceGroupModified(int32_t groupId, const std::string& name) override {}
    void onFrequentSentenceGroupDeleted(int32_t groupId) override {}
    void askSynchronizeSentences() override {}
    int reloadFrequentSentences() override { return {}; }
};
#pragma GCC diagnostic pop

// Every sign-in and pulse result the session reports.
class SessionEvents : public CVZMessageDispatchClientDefaultHandler
{
public:
    void OnSignIn(int code, int64_t) override { signIns.push_back(code); }
    void onPulse(int code, int) override { pulses.push_back(code); }
    void onReSign(std::string host) override { reSigns.push_back(host); }

    std::vector<int> signIns;
    std::vector<int> pulses;
    std::vector<std::string> reSigns;
};

} // namespace moduletest
