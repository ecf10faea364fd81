#pragma once
// The main window's handler: forwards each of the clerk's actions to the
// controller or the clerk module, and does a few jobs itself: it sends the
// clerk's chat lines, refuses an invitation to a visitor already in a
// conversation, uploads a file the clerk sends and loads a visitor's card.
// As the clerk's file handler it reports uploads and downloads in the chat;
// transfers still running when it goes away (with its window) end without
// reporting, since they hold it only through a CVZClerkFileHandlerRef.
//
// An operation answers -1 while the controller or module it needs is not
// set. Owned by the main window's dialog; the controller and the clerk
// module are not owned. GUI thread only.

#include "VZClerkFileHandler.h"
#include "VZDialogInterfaces.h"

#include "VZRemoteCall.h"

#include <memory>

namespace vzrpc {
class CVZBaseProducts;
class CVZBaseVisitorInfo;
} // namespace vzrpc

class CVZOnlineClerkClient;
class CVZOnlineClerkModule;

class CVZOnlineClerkMainDialogHandler : public IVZOnlineClerkMainDialogHandler, public CVZClerkFileHandler
{
public:
    // The notices of the chat.
    static const char* const kVisitorBusyNotice; // invitation to a visitor in conversation
    static const char* const kOpenFileFailed;    // a file to send cannot be read
    static const char* const kFileSendFailed;    // followed by "(code)。"
    static const char* const kFileReceiveFailed; // followed by "(code)。"
    static const char* const kNotSentNotice; // a line or file offer that could not go: the session is down

    CVZOnlineClerkMainDialogHandler() = default;
    // Tells the controller that its main window is gone.
    ~CVZOnlineClerkMainDialogHandler() override;

    void setClient(CVZOnlineClerkClient* client) { m_client = client; }
    void setModule(CVZOnlineClerkModule* module) { m_module = module; }

    int closeMainWindow() override;
    int inviteVisitor(SVZContactKey visitor) override;
    int directChatVisitor(SVZContactKey visitor) override;
    int openChat(SVZContactKey contact, int flag) override;
    int selectContact(SVZContactKey contact, int flag) override;
    int endChat(const SVZContactKey& visitor) override;
    int onBoundProcessData(const char* bytes, int length) override;
    int sendTextMessage(SVZContactKey visitor, const char* chatXml) override;
    int downloadFile(std::string url, std::string localPath) override;
    int uploadPicture(std::string path, TVZContactRefer contact) override;
    int visitorRecords(SVZContactKey visitor, std::vector<SVZVisitorPageRecord>& out) override;
    int modifyVisitorCard(const SVZContactKey& visitor, std::string name, std::string telephone,
                          std::string mobilePhone, std::string fax, std::string qq, std::string msn,
                          std::string email, std::string address, std::string company,
                          std::string remarks) override;
    int refreshProducts(const SVZContactKey& visitor) override;
    int setClerkState(int state) override;
    std::map<int, TVZFrequentFileRefer> frequentFiles(int websiteId) override;
    std::map<int, TVZFrequentFileGroupRefer> frequentFileGroups(int websiteId) override;
    std::list<TVZFrequentSentenceGroupRefer> frequentSentencesById(int id) override;
    std::list<TVZFrequentSentenceRefer> frequentSentencesByKey(int key) override;
    std::list<TVZFrequentSentenceGroupRefer> frequentSentenceGroups() override;
    std::list<TVZFrequentSentenceRefer> frequentSentencesOfGroup(int key) override;
    int closeVisitorChat(const SVZContactKey& visitor) override;
    int transferVisitor(const SVZContactKey& clerk, const SVZContactKey& visitor,
                        std::string reason) override;
    int sendFileNotice(const SVZContactKey& visitor, TVZFrequentFileRefer file) override;
    int sendFile(const TVZContactRefer& visitor, std::string path) override;
    int setCurrentChat(const SVZContactKey& visitor) override;
    // The close button: hides a shown main window (0), else 1.
    int hideIfIdle() override;
    bool ctrlEnterSends() override;
    int setCtrlEnterSends(bool ctrlEnter) override;
    std::string screenShotHotKey() override;
    bool isVisitorBlocked(int visitorId) override;
    int writeClerkLog(const std::string& text) override;
    int ownClerkState() override;
    int ownClerkId() override;
    TVZVisitorRefer findVisitor(const SVZContactKey& visitor) override;
    std::string managementPageUrl() override;
    std::string enterpriseUrl() override;
    std::string userCenterPageUrl() override;
    int openSettingsWindow() override;
    SVZChatFont chatFont() override;
    int setChatFont(const SVZChatFont& font) override;
    TVZContactRefer ownClerkContact() override;
    int listAndOpenChat(const SVZContactKey& visitor) override;
    TVZClerkRefer findClerk(const SVZContactKey& clerk) override;
    int serverTime() override;
    int acceptFile(SVZContactKey visitor, TVZFrequentFileRefer offer, std::string path) override;
    int acceptOffer(TVZFileTransmiterRefer offer, std::string path) override;
    int windowShown() override;
    std::string signedInUserName() override;
    int setVisitorBlocked(int visitorId, int state) override;
    int visitorCardProducts(int visitorId, std::vector<CVZProduct>& company,
                            std::vector<CVZProduct>& visitor) override;
    int saveVisitorCard(const SVZContactKey& visitor, std::string name, std::string telephone,
                        std::string mobilePhone, std::string fax, std::string qq, std::string msn,
                        std::string email, std::string address, std::string company, std::string remarks,
                        const std::vector<CVZProduct>& products) override;
    std::string visitorPageUrl(const SVZContactKey& visitor) override;
    std::map<int, std::string> chatTypeNames(int websiteId) override;
    int saveChatDeal(const SVZContactKey& visitor, int chatTypeId, int state, std::string remark) override;
    bool remindClassification() override;
    int setRemindClassification(bool on) override;
    SVZContactKey conversationBeingHandled() override;
    int addFrequentSentence(int groupId, std::string title, std::string content) override;
    int addFrequentSentenceGroup(std::string name) override;
    bool updateFrequentSentenceGroup(int groupId, std::string name) override;
    bool deleteFrequentSentenceGroup(int groupId) override;
    bool updateFrequentSentence(int oldGroupId, int newGroupId, int sentenceId, std::string title,
                                std::string content) override;
    bool deleteFrequentSentence(int groupId, int sentenceId) override;
    int checkoutWebsiteSentences(int websiteId) override;
    int checkoutMySentences() override;
    int uploadLocalSentences() override;
    int exitSignedInElsewhere() override;
    std::string clerkListUrl() override;
    int addOrUpdateClerk(TVZClerkRefer clerk) override;
    SVZContactKey signedInUserKey() override;

    // IVZClerkFileHandler
    void onSendResult(int code, std::string localPath, std::string url, CVZContact* visitor,
                      int transferId) override;
    void onSendProgress(int, int, int, CVZContact*) override {}
    void onReceiveResult(int code, std::string localPath, std::string secondText, CVZContact* visitor,
                         int transferId) override;
    void onReceiveProgress(int transferId, int done, int total, CVZContact* visitor) override;
    void onReceiveStarted(int transferId, CVZContact* visitor) override;

    // Replies of the card load (public for the reply guard).
    void onVisitorCard(vzrpc::CVZBaseVisitorInfo& record, int& err);
    void onVisitorProducts(vzrpc::CVZBaseVisitorInfo& record, int& err,
                           std::vector<vzrpc::CVZBaseProducts>& products);

private:
    CVZOnlineClerkMainDialogBase* mainDialog() const;
    // The window a card or product reply goes to; a failure code reaches it
    // here and gives nullptr, as does a module or window that is gone.
    CVZOnlineClerkMainDialogBase* cardWindow(int err) const;

    CVZOnlineClerkClient* m_client = nullptr;
    CVZOnlineClerkModule* m_module = nullptr;
    // Card replies that come after the window went only free their record.
    TVZReplyGuard<CVZOnlineClerkMainDialogHandler> m_guard{this};
};
