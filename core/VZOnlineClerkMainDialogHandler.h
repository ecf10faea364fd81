#pragma once
// The main window's handler. This build forwards what the session needs
// (closing, hiding, the clerk's state, downloads); the conversation
// operations answer -1 (or an empty list) until the conversation managers
// exist. Owned by the main window's dialog; the controller and the clerk
// module are not owned. GUI thread only.

#include "VZDialogInterfaces.h"

class CVZOnlineClerkClient;
class CVZOnlineClerkModule;

class CVZOnlineClerkMainDialogHandler : public IVZOnlineClerkMainDialogHandler
{
public:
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
    int acceptFile(SVZContactKey visitor, TVZFrequentFileRefer offer, std::string path) override;

private:
    CVZOnlineClerkClient* m_client = nullptr;
    CVZOnlineClerkModule* m_module = nullptr;
};
