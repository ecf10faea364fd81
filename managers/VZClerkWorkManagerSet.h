#pragma once
// The work managers of one clerk module: conversations, the UI bridge,
// colleagues and their groups, web sites, products and the per-site data
// queue. The module owns one set and reaches it through IVZClerkWorkManagers;
// the managers reach the module through IVZClerkModuleContext, which outlives
// the set. GUI thread only.

#include "VZChatRecordManagement.h"
#include "VZClerkDataManagement.h"
#include "VZClerkGroupList.h"
#include "VZClerkModuleContext.h"
#include "VZClerkRpcDataQueue.h"
#include "VZClerkWorkManagers.h"
#include "VZFrequentFileManagement.h"
#include "VZFrequentSentenceManagement.h"
#include "VZOnlineClerkChattingManagement.h"
#include "VZOnlineClerkModuleUI.h"
#include "VZProductDataManagement.h"
#include "VZVisitorBlockList.h"
#include "VZVisitorDataManagement.h"
#include "VZWebsiteDataManagement.h"

class CVZClerkWorkManagers : public IVZClerkWorkManagers
{
public:
    explicit CVZClerkWorkManagers(IVZClerkModuleContext* module);
    ~CVZClerkWorkManagers() override;

    void startSession(sqlite3* localDatabase) override;
    void stopSession() override;
    void clear() override;
    void setMainDialog(CVZOnlineClerkMainDialogBase* dialog) override;
    std::vector<SVZContactKey> visitorKeys() override { return m_visitors.visitorKeys(); }
    void checkoutVisitorList(int websiteId) override { m_visitors.checkoutVisitorList(websiteId); }
    void changeVisitorState(const SVZContactKey& visitor, int state) override
    {
        m_visitors.changeVisitorState(visitor, state);
    }
    void refreshMarkedVisitor(const SVZContactKey& visitor) override
    {
        m_visitors.refreshMarkedVisitor(visitor);
    }
    TVZVisitorRefer findVisitor(const SVZContactKey& visitor) override
    {
        return m_visitors.findVisitor(visitor);
    }
    int countChatsTransferredTo(const SVZContactKey& own) override;
    std::vector<SVZContactKey> colleagueKeys() override { return m_clerks.clerkKeys(); }
    void setColleagueState(const SVZContactKey& clerk, int state) override
    {
        m_clerks.setClerkState(clerk, state);
    }
    std::vector<int> websiteIds() override { return m_websites.websiteIds(); }
    void checkoutWebsiteList(int clerkId) override { m_websites.checkoutWebsiteList(clerkId); }
    void checkoutProduct(int companyId) override { m_products.checkoutProduct(companyId); }
    void runNextFetch() override
    {
        m_queue.onRetryTick();
        m_queue.runNext();
    }
    TVZClerkRefer findClerk(const SVZContactKey& clerk) override { return m_clerks.findClerk(clerk); }
    bool isCurrentChat(const SVZContactKey& visitor) override { return m_chatting.isCurrentChat(visitor); }
    void forgetRememberedChat(const SVZContactKey& visitor) override { m_chatting.forgetLastActive(visitor); }

    CVZOnlineClerkChattingManagement* chattingManagement() override { return &m_chatting; }
    CVZVisitorDataManagement* visitorManagement() override { return &m_visitors; }
    CVZProductDataManagement* productManagement() override { return &m_products; }
    CVZTransferredVisitorList* transferredVisitors() override { return &m_transferred; }
    CVZClerkDataManagement* clerkManagement() override { return &m_clerks; }

    CVZOnlineClerkChattingManagement& chatting() { return m_chatting; }
    CVZOnlineClerkModuleUI& ui() { return m_ui; }
    CVZClerkRpcDataQueue& dataQueue() { return m_queue; }
    CVZClerkGroupList& clerkGroups() { return m_groups; }
    CVZClerkDataManagement& clerks() { return m_clerks; }
    CVZWebsiteDataManagement& websites() { return m_websites; }
    CVZProductDataManagement& products() { return m_products; }
    IVZClerkModuleContext* module() const { return m_module; }
    CVZVisitorDataManagement& visitors() { return m_visitors; }
    CVZFrequentFileGroupManagement& frequentFileGroups() { return m_fileGroups; }
    CVZFrequentFileManagement& frequentFiles() { return m_files; }
    std::map<int, TVZFrequentFileRefer> frequentFilesOf(int websiteId) override
    {
        return m_files.copyToModel(websiteId);
    }
    std::map<int, TVZFrequentFileGroupRefer> frequentFileGroupsOf(int websiteId) override
    {
        return m_fileGroups.copyToModel(websiteId);
    }
    CVZFrequentSentenceManagement& frequentSentences() { return m_sentences; }
    CVZFrequentSentenceManagement* sentenceManagement() override { return &m_sentences; }
    // The online visitors of a site.
    std::vector<TVZVisitorRefer> visitorsOfWebsite(int websiteId);
    // The transferred-visitor list: a visitor in conversation and its clerk.
    void setTransferTarget(const SVZContactKey& visitor, const SVZContactKey& clerk)
    {
        m_transferred.setTarget(visitor, clerk);
    }
    void removeTransferred(const SVZContactKey& visitor) { m_transferred.remove(visitor); }
    CVZTransferredVisitorList& transferred() { return m_transferred; }
    CVZVisitorBlockList& blockList() { return m_blockList; }
    CVZChatRecordManagement& chatRecords() { return m_records; }

    // The chat records.
    void queueChatMessage(TVZVisitorRefer visitor, const CVZCMDSendTextMessage& message) override
    {
        m_records.queueChatMessage(visitor, message);
    }
    void unqueueChatMessage(const SVZContactKey& visitor, const CVZCMDSendTextMessage& message) override
    {
        m_records.unqueueChatMessage(visitor, message);
    }
    void storeTransferCommand(const CVZTransferClerkNotifyCommand& command) override
    {
        m_records.storeTransferCommand(command);
    }
    bool downloadChatMessage(TVZVisitorRefer visitor) override
    {
        return m_records.downloadChatMessage(visitor);
    }
    void setDealInfo(const SVZContactKey& visitor, const SVZChatDealInfo& info) override
    {
        m_records.setDealInfo(visitor, info);
    }
    SVZContactKey conversationBeingHandled() override { return m_records.conversationBeingHandled(); }
    std::vector<SVZChatTypeItem> getChatTypes(int websiteId) override
    {
        return m_records.getChatTypes(websiteId);
    }
    bool hasPendingMessages(const SVZContactKey& visitor) override
    {
        return m_records.hasPendingMessages(visitor);
    }
    void commitVisitorChat(TVZVisitorRefer visitor) override { m_records.commitVisitorChat(visitor); }
    void uploadAllChatMessages() override { m_records.uploadAllChatMessages(); }
    void uploadAllChatMessages(TVZChatUploadsSettled settled) override
    {
        m_records.uploadAllChatMessages(std::move(settled));
    }
    int unsentChatRecordCount() override { return m_records.unsentCount(); }
    void resendFailedChatRecord() override { m_records.resendFailedChatRecord(); }
    void workingClockTick() override { m_records.workingClockTick(); }
    int getBlockState(int visitorId) override { return m_blockList.getBlockState(visitorId); }
    bool setVisitorBlocked(int visitorId, int state) override
    {
        return m_blockList.setVisitorBlocked(visitorId, state);
    }
    void closeChatsTransferredTo(const SVZContactKey& own) override;
    void onVisitorSignedIn(const SVZContactKey& visitor);

    void addVisitor(TVZVisitorRefer visitor) override { m_visitors.addVisitor(visitor); }
    void updateVisitor(TVZVisitorRefer visitor) override { m_ui.updateVisitor(visitor); }
    bool setVisitorTalkingWithMe(const SVZContactKey& visitor) override
    {
        return m_visitors.setVisitorTalkingWithMe(visitor);
    }
    int addTalkingVisitor(const SVZContactKey& visitor, int status) override
    {
        return m_chatting.addTalkingVisitor(visitor, status);
    }
    void applySignInNotify(TVZVisitorRefer visitor) override { m_visitors.applySignInNotify(visitor); }
    void applySignInVisitorInfo(const std::string& text) override { m_visitors.applySignInVisitorInfo(text); }
    void applySignInVisitCount(const std::string& text) override { m_visitors.applySignInVisitCount(text); }
    void applySignInVisitorState(const std::string& text) override
    {
        m_visitors.applySignInVisitorState(text);
    }
    void applySignInWebRecord(const std::string& text) override { m_visitors.applySignInWebRecord(text); }
    void checkoutClerkInfo(const SVZContactKey& clerk) override { m_clerks.checkoutClerkInfo(clerk); }
    void checkoutVisitorInfo(const SVZContactKey& visitor) override
    {
        m_visitors.checkoutVisitorInfo(visitor);
    }

private:
    bool startQueued(int kind, int websiteId);

    IVZClerkModuleContext* m_module = nullptr; // not owned
    CVZOnlineClerkModuleUI m_ui;
    CVZOnlineClerkChattingManagement m_chatting;
    CVZClerkRpcDataQueue m_queue;
    CVZClerkGroupList m_groups;
    CVZClerkDataManagement m_clerks;
    CVZWebsiteDataManagement m_websites;
    CVZProductDataManagement m_products;
    CVZVisitorDataManagement m_visitors;
    CVZFrequentFileGroupManagement m_fileGroups;
    CVZFrequentFileManagement m_files;
    CVZFrequentSentenceManagement m_sentences;
    CVZTransferredVisitorList m_transferred;
    CVZVisitorBlockList m_blockList;
    CVZChatRecordManagement m_records;
};
