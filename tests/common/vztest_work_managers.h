#pragma once
// A work-manager set that holds nothing, for tests of the clerk module: every
// query answers "nothing" and every request does nothing. A test derives from
// it and records the few operations it looks at.

#include "VZClerkWorkManagers.h"

namespace vztest {

class NullWorkManagers : public IVZClerkWorkManagers
{
public:
    void startSession(sqlite3*) override {}
    void stopSession() override {}
    void clear() override {}
    void setMainDialog(CVZOnlineClerkMainDialogBase*) override {}
    std::vector<SVZContactKey> visitorKeys() override { return {}; }
    std::vector<SVZContactKey> colleagueKeys() override { return {}; }
    void setColleagueState(const SVZContactKey&, int) override {}
    std::vector<int> websiteIds() override { return {}; }
    void checkoutVisitorList(int) override {}
    void checkoutWebsiteList(int) override {}
    void checkoutProduct(int) override {}
    void resendFailedChatRecord() override {}
    void workingClockTick() override {}
    void runNextFetch() override {}
    void changeVisitorState(const SVZContactKey&, int) override {}
    void refreshMarkedVisitor(const SVZContactKey&) override {}
    TVZVisitorRefer findVisitor(const SVZContactKey&) override { return TVZVisitorRefer(); }
    TVZClerkRefer findClerk(const SVZContactKey&) override { return TVZClerkRefer(); }
    void commitVisitorChat(TVZVisitorRefer) override {}
    bool isCurrentChat(const SVZContactKey&) override { return false; }
    void forgetRememberedChat(const SVZContactKey&) override {}
    int countChatsTransferredTo(const SVZContactKey&) override { return 0; }
    void closeChatsTransferredTo(const SVZContactKey&) override {}
    void uploadAllChatMessages() override {}
    void queueChatMessage(TVZVisitorRefer, const CVZCMDSendTextMessage&) override {}
    void unqueueChatMessage(const SVZContactKey&, const CVZCMDSendTextMessage&) override {}
    void storeTransferCommand(const CVZTransferClerkNotifyCommand&) override {}
    bool downloadChatMessage(TVZVisitorRefer) override { return false; }
    void setDealInfo(const SVZContactKey&, const SVZChatDealInfo&) override {}
    SVZContactKey conversationBeingHandled() override { return SVZContactKey(); }
    std::vector<SVZChatTypeItem> getChatTypes(int) override { return {}; }
    bool hasPendingMessages(const SVZContactKey&) override { return false; }
    void uploadAllChatMessages(TVZChatUploadsSettled settled) override
    {
        if (settled) {
            settled(0);
        }
    }
    int unsentChatRecordCount() override { return 0; }
    int getBlockState(int) override { return 0; }
    bool setVisitorBlocked(int, int) override { return false; }
    void addVisitor(TVZVisitorRefer) override {}
    void updateVisitor(TVZVisitorRefer) override {}
    bool setVisitorTalkingWithMe(const SVZContactKey&) override { return false; }
    int addTalkingVisitor(const SVZContactKey&, int) override { return -1; }
    void applySignInNotify(TVZVisitorRefer) override {}
    void applySignInVisitorInfo(const std::string&) override {}
    void applySignInVisitCount(const std::string&) override {}
    void applySignInVisitorState(const std::string&) override {}
    void applySignInWebRecord(const std::string&) override {}
    void checkoutClerkInfo(const SVZContactKey&) override {}
    void checkoutVisitorInfo(const SVZContactKey&) override {}
    CVZFrequentSentenceManagement* sentenceManagement() override { return nullptr; }
    CVZOnlineClerkChattingManagement* chattingManagement() override { return nullptr; }
    CVZVisitorDataManagement* visitorManagement() override { return nullptr; }
    CVZProductDataManagement* productManagement() override { return nullptr; }
    CVZClerkDataManagement* clerkManagement() override { return nullptr; }
    CVZTransferredVisitorList* transferredVisitors() override { return nullptr; }
    std::map<int, TVZFrequentFileRefer> frequentFilesOf(int) override { return {}; }
    std::map<int, TVZFrequentFileGroupRefer> frequentFileGroupsOf(int) override { return {}; }
};

} // namespace vztest
