#pragma once
// A main window that does nothing but record the calls the service requests
// make (tips, advertisement, news pop-up).

#include "VZDialogInterfaces.h"
#include "VZServiceRequests.h"

#include <cstdarg>
#include <string>
#include <vector>

struct RecordedTip
{
    int type;
    int time;
    std::string format;
    std::vector<std::string> args;
};

class RecordingMainDialog : public CVZOnlineClerkMainDialogBase
{
public:
    std::vector<RecordedTip> tips;
    std::vector<SVZAdvertInfo> adverts;
    std::vector<SVZSpreadInfo> news;

    vzuibase::IVZUIControlBase* getUIControl() override { return nullptr; }
    int showTipInfo(int32_t type, int32_t time, std::string format, ...) override
    {
        RecordedTip tip{type, time, format, {}};
        va_list args;
        va_start(args, format);
        for (int i = 0; i < 16; ++i) {
            const char* text = va_arg(args, const char*);
            if (text && std::string(text) == "end")
                break;
            tip.args.push_back(text ? text : "NULL");
        }
        va_end(args);
        tips.push_back(tip);
        return 0;
    }
    int setAdvertInfo(const SVZAdvertInfo& advert) override
    {
        adverts.push_back(advert);
        return 0;
    }
    int showNewsWindow(const SVZSpreadInfo& page) override
    {
        news.push_back(page);
        return 0;
    }
    int createDataRecvDialog(const wchar_t*) override { return 0; }
    int clearWebsiteFilter() override { return 0; }
    void setClerkHeadInfo(std::wstring, int32_t, std::string) override {}
    int addVisitor(TVZVisitorRefer) override { return 0; }
    int deleteVisitor(TVZVisitorRefer) override { return 0; }
    int updateVisitor(TVZVisitorRefer) override { return 0; }
    int setVisitorAccessTrack(TVZVisitorRefer, const std::vector<SVZVisitorPageRecord>&) override
    {
        return 0;
    }
    int reservedVisitorValue(TVZVisitorRefer, int32_t) override { return 0; }
    int addClerkGroup(TVZClerkGroupRefer) override { return 0; }
    int deleteClerkGroup(TVZClerkGroupRefer) override { return 0; }
    int updateClerkGroup(TVZClerkGroupRefer) override { return 0; }
    int addClerk(TVZClerkRefer) override { return 0; }
    int deleteClerk(TVZClerkRefer) override { return 0; }
    int updateClerk(TVZClerkRefer) override { return 0; }
    int updateClerkStatus(TVZClerkRefer, int32_t) override { return 0; }
    int addWebsite(TVZWebsiteRefer) override { return 0; }
    int deleteWebsite(TVZWebsiteRefer) override { return 0; }
    int updateWebsite(TVZWebsiteRefer) override { return 0; }
    int showChatRecord(TVZContactRefer, TVZChattingMsgRefer) override { return 0; }
    int addUnreadMsgVisitor(TVZVisitorRefer, int32_t) override { return 0; }
    int deleteUnreadMsgVisitor(TVZVisitorRefer) override { return 0; }
    int updateUnreadMsgVisitor(TVZVisitorRefer, int32_t) override { return 0; }
    int addUnreadMsgClerk(TVZClerkRefer, int32_t) override { return 0; }
    int deleteUnreadMsgClerk(TVZClerkRefer) override { return 0; }
    int updateUnreadMsgClerk(TVZClerkRefer, int32_t) override { return 0; }
    void setVisitorCard(int32_t, TVZVisitorRefer) override {}
    int onVisitCountChecked(TVZVisitorRefer, TVZClerkRefer) override { return 0; }
    int onVisitorStateChecked(TVZVisitorRefer, TVZClerkRefer) override { return 0; }
    int openChat(TVZContactRefer, const std::list<TVZChattingMsgRefer>&) override { return 0; }
    int disableChat(TVZContactRefer, int32_t) override { return 0; }
    int reservedQuery() override { return 0; }
    int showChatNotice(int32_t, int32_t, int32_t, std::string, std::string) override { return 0; }
    int showLoginError(SVZLoginResult) override { return 0; }
    void showConversationHandle(int32_t) override {}
    void onPictureUploaded(int32_t, std::string, std::string, TVZContactRefer) override {}
    void refreshVisitorState(const SVZContactKey&) override {}
    bool isWindowActive() override { return false; }
    int isWindowShown() override { return 0; }
    int onIntiveChatting(const SVZContactKey&) override { return 0; }
    int onActiveChatting(const SVZContactKey&) override { return 0; }
    int setFileTransmitState(TVZFileTransmiterRefer, int32_t) override { return 0; }
    bool onFileTransmitFinished(TVZFileTransmiterRefer, int32_t) override { return false; }
    int onFileSendDone(int32_t) override { return 0; }
    int reservedChatValueA(int32_t, int32_t) override { return 0; }
    int reservedChatValueB(int32_t, int32_t) override { return 0; }
    int reservedChatValueC(int32_t, int32_t) override { return 0; }
    int onFileSendStart(const TVZContactRefer&, TVZFileTransmiterRefer, std::string) override { return 0; }
    int reservedPair(int32_t, int32_t) override { return 0; }
    int reservedChatPair(int32_t, int32_t) override { return 0; }
    int onFileHandlerEvent(const SVZContactKey&, int32_t, int32_t, int32_t) override { return 0; }
    int reservedChatQuad(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int onFileTransmitEvent(int32_t, TVZFileTransmiterRefer) override { return 0; }
    int showVisitorInputting(const SVZContactKey&, std::string) override { return 0; }
    int switchChatVisitor(const TVZContactRefer&) override { return 0; }
    int flashWindow() override { return 0; }
    int reservedSettingFlag(int32_t) override { return 0; }
    int reloadSendKeySetting() override { return 0; }
    int onInviteReply(const SVZContactKey&, std::string) override { return 0; }
    int onVisitorTalkingWithMe(const SVZContactKey&) override { return 0; }
    int updateVisitorInfo(const SVZContactKey&) override { return 0; }
    int addTalkingVisitor(TVZVisitorRefer, TVZTalkListStatus) override { return 0; }
    int updateTalkingVisitor(TVZVisitorRefer, TVZTalkListStatus) override { return 0; }
    int deleteTalkingVisitorByKey(const SVZContactKey&) override { return 0; }
    int deleteTalkingVisitor(TVZVisitorRefer) override { return 0; }
    int onVisitorTransferred(const SVZContactKey&) override { return 0; }
    int refreshVisitorStateSpare(const SVZContactKey&) override { return 0; }
    int appendHistoryMessage(SVZChatHistoryRecord) override { return 0; }
    int showLastChatTip(std::string) override { return 0; }
    int onCloseVisitorSession(const SVZContactKey&) override { return 0; }
    int onVisitorStateRefreshed(const SVZContactKey&) override { return 0; }
    int refreshVisitorStateExtra(const SVZContactKey&) override { return 0; }
    int onVisitorSessionClosed(const SVZContactKey&) override { return 0; }
    int onFileSent(std::string) override { return 0; }
    int onFrequentSentencesLoaded(int32_t) override { return 0; }
    int onPublicSentenceError(int32_t, int32_t) override { return 0; }
    int closeChat(const SVZContactKey&) override { return 0; }
    int showTipInfoCurrent(const SVZContactKey&, int32_t, std::string, ...) override { return 0; }
    std::string formatHistoryMessage(SVZChatHistoryRecord) override { return std::string(); }
    std::string formatLastChatTip(std::string) override { return std::string(); }
    int appendMessageHtml(const SVZContactKey&, std::string, int32_t) override { return 0; }
    int clearAllData() override { return 0; }
    int onModifyVisitorCardFailed(const SVZContactKey&, int32_t) override { return 0; }
    int onConnectionLost() override { return 0; }
    void applyFontSetting() override {}
    void onLoggedInElsewhere(std::string) override {}
    int showWindow() override { return 0; }
    void onFrequentSentenceError(int32_t, int32_t, const std::string&) override {}
    void onFrequentSentenceAdded(int32_t, int32_t, const std::string&, const std::string&) override {}
    void onFrequentSentenceModified(int32_t, int32_t, const std::string&, const std::string&) override {}
    void onFrequentSentenceDeleted(int32_t, int32_t) override {}
    void onFrequentSentenceGroupAdded(int32_t, const std::string&) override {}
    void onFrequentSentenceGroupModified(int32_t, const std::string&) override {}
    void onFrequentSentenceGroupDeleted(int32_t) override {}
    void askSynchronizeSentences() override {}
    int reloadFrequentSentences() override { return 0; }
};
