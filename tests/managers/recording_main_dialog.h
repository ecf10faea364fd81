#pragma once
// A main window that records the name of every call the managers make, in
// order; the calls whose arguments the tests read are kept in full by
// RecordingMainWindow (managers_env.h).

#include "VZDialogInterfaces.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

// A tip as "kind format|text|text": the texts that follow the format up to
// the "end" that closes them.
inline std::string tipLine(int32_t kind, const std::string& format, va_list texts)
{
    std::string line = std::to_string(kind) + " " + format;
    for (const char* text = va_arg(texts, const char*); text && std::strcmp(text, "end") != 0;
         text = va_arg(texts, const char*))
        line += "|" + std::string(text);
    return line;
}

class NameRecordingMainDialog : public CVZOnlineClerkMainDialogBase
{
public:
    std::vector<std::string> calls;
    void note(const char* name) { calls.emplace_back(name); }
    int count(const std::string& name) const
    {
        int n = 0;
        for (const std::string& call : calls)
            n += call == name ? 1 : 0;
        return n;
    }

    vzuibase::IVZUIControlBase* getUIControl() override { return nullptr; }
    int showTipInfo(int32_t, int32_t, std::string, ...) override
    {
        note("showTipInfo");
        return 0;
    }
    int setAdvertInfo(const SVZAdvertInfo&) override
    {
        note("setAdvertInfo");
        return 0;
    }
    int showNewsWindow(const SVZSpreadInfo&) override
    {
        note("showNewsWindow");
        return 0;
    }
    int createDataRecvDialog(const wchar_t*) override
    {
        note("createDataRecvDialog");
        return 0;
    }
    int clearWebsiteFilter() override
    {
        note("clearWebsiteFilter");
        return 0;
    }
    void setClerkHeadInfo(std::wstring, int32_t, std::string) override { note("setClerkHeadInfo"); }
    int addVisitor(TVZVisitorRefer) override
    {
        note("addVisitor");
        return 0;
    }
    int deleteVisitor(TVZVisitorRefer) override
    {
        note("deleteVisitor");
        return 0;
    }
    int updateVisitor(TVZVisitorRefer) override
    {
        note("updateVisitor");
        return 0;
    }
    int setVisitorAccessTrack(TVZVisitorRefer, const std::vector<SVZVisitorPageRecord>&) override
    {
        note("setVisitorAccessTrack");
        return 0;
    }
    int reservedVisitorValue(TVZVisitorRefer, int32_t) override
    {
        note("reservedVisitorValue");
        return 0;
    }
    int addClerkGroup(TVZClerkGroupRefer) override
    {
        note("addClerkGroup");
        return 0;
    }
    int deleteClerkGroup(TVZClerkGroupRefer) override
    {
        note("deleteClerkGroup");
        return 0;
    }
    int updateClerkGroup(TVZClerkGroupRefer) override
    {
        note("updateClerkGroup");
        return 0;
    }
    int addClerk(TVZClerkRefer) override
    {
        note("addClerk");
        return 0;
    }
    int deleteClerk(TVZClerkRefer) override
    {
        note("deleteClerk");
        return 0;
    }
    int updateClerk(TVZClerkRefer) override
    {
        note("updateClerk");
        return 0;
    }
    int updateClerkStatus(TVZClerkRefer, int32_t) override
    {
        note("updateClerkStatus");
        return 0;
    }
    int addWebsite(TVZWebsiteRefer) override
    {
        note("addWebsite");
        return 0;
    }
    int deleteWebsite(TVZWebsiteRefer) override
    {
        note("deleteWebsite");
        return 0;
    }
    int updateWebsite(TVZWebsiteRefer) override
    {
        note("updateWebsite");
        return 0;
    }
    int showChatRecord(TVZContactRefer, TVZChattingMsgRefer) override
    {
        note("showChatRecord");
        return 0;
    }
    int addUnreadMsgVisitor(TVZVisitorRefer, int32_t) override
    {
        note("addUnreadMsgVisitor");
        return 0;
    }
    int deleteUnreadMsgVisitor(TVZVisitorRefer) override
    {
        note("deleteUnreadMsgVisitor");
        return 0;
    }
    int updateUnreadMsgVisitor(TVZVisitorRefer, int32_t) override
    {
        note("updateUnreadMsgVisitor");
        return 0;
    }
    int addUnreadMsgClerk(TVZClerkRefer, int32_t) override
    {
        note("addUnreadMsgClerk");
        return 0;
    }
    int deleteUnreadMsgClerk(TVZClerkRefer) override
    {
        note("deleteUnreadMsgClerk");
        return 0;
    }
    int updateUnreadMsgClerk(TVZClerkRefer, int32_t) override
    {
        note("updateUnreadMsgClerk");
        return 0;
    }
    void setVisitorCard(int32_t, TVZVisitorRefer) override { note("setVisitorCard"); }
    int onVisitCountChecked(TVZVisitorRefer, TVZClerkRefer) override
    {
        note("onVisitCountChecked");
        return 0;
    }
    int onVisitorStateChecked(TVZVisitorRefer, TVZClerkRefer) override
    {
        note("onVisitorStateChecked");
        return 0;
    }
    int openChat(TVZContactRefer, const std::list<TVZChattingMsgRefer>&) override
    {
        note("openChat");
        return 0;
    }
    int disableChat(TVZContactRefer, int32_t) override
    {
        note("disableChat");
        return 0;
    }
    int reservedQuery() override
    {
        note("reservedQuery");
        return 0;
    }
    int showChatNotice(int32_t, int32_t, int32_t, std::string, std::string) override
    {
        note("showChatNotice");
        return 0;
    }
    int showLoginError(SVZLoginResult) override
    {
        note("showLoginError");
        return 0;
    }
    void showConversationHandle(int32_t) override { note("showConversationHandle"); }
    void onPictureUploaded(int32_t, std::string, std::string, TVZContactRefer) override
    {
        note("onPictureUploaded");
    }
    void refreshVisitorState(const SVZContactKey&) override { note("refreshVisitorState"); }
    bool isWindowActive() override
    {
        note("isWindowActive");
        return false;
    }
    int isWindowShown() override
    {
        note("isWindowShown");
        return 0;
    }
    int onIntiveChatting(const SVZContactKey&) override
    {
        note("onIntiveChatting");
        return 0;
    }
    int onActiveChatting(const SVZContactKey&) override
    {
        note("onActiveChatting");
        return 0;
    }
    int setFileTransmitState(TVZFileTransmiterRefer, int32_t) override
    {
        note("setFileTransmitState");
        return 0;
    }
    bool onFileTransmitFinished(TVZFileTransmiterRefer, int32_t) override
    {
        note("onFileTransmitFinished");
        return false;
    }
    int onFileSendDone(int32_t) override
    {
        note("onFileSendDone");
        return 0;
    }
    int reservedChatValueA(int32_t, int32_t) override
    {
        note("reservedChatValueA");
        return 0;
    }
    int reservedChatValueB(int32_t, int32_t) override
    {
        note("reservedChatValueB");
        return 0;
    }
    int reservedChatValueC(int32_t, int32_t) override
    {
        note("reservedChatValueC");
        return 0;
    }
    int onFileSendStart(const TVZContactRefer&, TVZFileTransmiterRefer, std::string) override
    {
        note("onFileSendStart");
        return 0;
    }
    int reservedPair(int32_t, int32_t) override
    {
        note("reservedPair");
        return 0;
    }
    int reservedChatPair(int32_t, int32_t) override
    {
        note("reservedChatPair");
        return 0;
    }
    int onFileHandlerEvent(const SVZContactKey&, int32_t, int32_t, int32_t) override
    {
        note("onFileHandlerEvent");
        return 0;
    }
    int reservedChatQuad(int32_t, int32_t, int32_t, int32_t) override
    {
        note("reservedChatQuad");
        return 0;
    }
    int onFileTransmitEvent(int32_t, TVZFileTransmiterRefer) override
    {
        note("onFileTransmitEvent");
        return 0;
    }
    int showVisitorInputting(const SVZContactKey&, std::string) override
    {
        note("showVisitorInputting");
        return 0;
    }
    int switchChatVisitor(const TVZContactRefer&) override
    {
        note("switchChatVisitor");
        return 0;
    }
    int flashWindow() override
    {
        note("flashWindow");
        return 0;
    }
    int reservedSettingFlag(int32_t) override
    {
        note("reservedSettingFlag");
        return 0;
    }
    int reloadSendKeySetting() override
    {
        note("reloadSendKeySetting");
        return 0;
    }
    int onInviteReply(const SVZContactKey&, std::string) override
    {
        note("onInviteReply");
        return 0;
    }
    int onVisitorTalkingWithMe(const SVZContactKey&) override
    {
        note("onVisitorTalkingWithMe");
        return 0;
    }
    int updateVisitorInfo(const SVZContactKey&) override
    {
        note("updateVisitorInfo");
        return 0;
    }
    int addTalkingVisitor(TVZVisitorRefer, TVZTalkListStatus) override
    {
        note("addTalkingVisitor");
        return 0;
    }
    int updateTalkingVisitor(TVZVisitorRefer, TVZTalkListStatus) override
    {
        note("updateTalkingVisitor");
        return 0;
    }
    int deleteTalkingVisitorByKey(const SVZContactKey&) override
    {
        note("deleteTalkingVisitorByKey");
        return 0;
    }
    int deleteTalkingVisitor(TVZVisitorRefer) override
    {
        note("deleteTalkingVisitor");
        return 0;
    }
    int onVisitorTransferred(const SVZContactKey&) override
    {
        note("onVisitorTransferred");
        return 0;
    }
    int refreshVisitorStateSpare(const SVZContactKey&) override
    {
        note("refreshVisitorStateSpare");
        return 0;
    }
    int appendHistoryMessage(SVZChatHistoryRecord) override
    {
        note("appendHistoryMessage");
        return 0;
    }
    int showLastChatTip(std::string) override
    {
        note("showLastChatTip");
        return 0;
    }
    int onCloseVisitorSession(const SVZContactKey&) override
    {
        note("onCloseVisitorSession");
        return 0;
    }
    int onVisitorStateRefreshed(const SVZContactKey&) override
    {
        note("onVisitorStateRefreshed");
        return 0;
    }
    int refreshVisitorStateExtra(const SVZContactKey&) override
    {
        note("refreshVisitorStateExtra");
        return 0;
    }
    int onVisitorSessionClosed(const SVZContactKey&) override
    {
        note("onVisitorSessionClosed");
        return 0;
    }
    int onFileSent(std::string) override
    {
        note("onFileSent");
        return 0;
    }
    int onFrequentSentencesLoaded(int32_t) override
    {
        note("onFrequentSentencesLoaded");
        return 0;
    }
    int onPublicSentenceError(int32_t, int32_t) override
    {
        note("onPublicSentenceError");
        return 0;
    }
    int closeChat(const SVZContactKey&) override
    {
        note("closeChat");
        return 0;
    }
    int showTipInfoCurrent(const SVZContactKey&, int32_t, std::string, ...) override
    {
        note("showTipInfoCurrent");
        return 0;
    }
    std::string formatHistoryMessage(SVZChatHistoryRecord) override
    {
        note("formatHistoryMessage");
        return std::string();
    }
    std::string formatLastChatTip(std::string) override
    {
        note("formatLastChatTip");
        return std::string();
    }
    int appendMessageHtml(const SVZContactKey&, std::string, int32_t) override
    {
        note("appendMessageHtml");
        return 0;
    }
    int clearAllData() override
    {
        note("clearAllData");
        return 0;
    }
    int onModifyVisitorCardFailed(const SVZContactKey&, int32_t) override
    {
        note("onModifyVisitorCardFailed");
        return 0;
    }
    int onConnectionLost() override
    {
        note("onConnectionLost");
        return 0;
    }
    void applyFontSetting() override { note("applyFontSetting"); }
    void onLoggedInElsewhere(std::string) override { note("onLoggedInElsewhere"); }
    int showWindow() override
    {
        note("showWindow");
        return 0;
    }
    void onFrequentSentenceError(int32_t, int32_t, const std::string&) override
    {
        note("onFrequentSentenceError");
    }
    void onFrequentSentenceAdded(int32_t, int32_t, const std::string&, const std::string&) override
    {
        note("onFrequentSentenceAdded");
    }
    void onFrequentSentenceModified(int32_t, int32_t, const std::string&, const std::string&) override
    {
        note("onFrequentSentenceModified");
    }
    void onFrequentSentenceDeleted(int32_t, int32_t) override { note("onFrequentSentenceDeleted"); }
    void onFrequentSentenceGroupAdded(int32_t, const std::string&) override
    {
        note("onFrequentSentenceGroupAdded");
    }
    void onFrequentSentenceGroupModified(int32_t, const std::string&) override
    {
        note("onFrequentSentenceGroupModified");
    }
    void onFrequentSentenceGroupDeleted(int32_t) override { note("onFrequentSentenceGroupDeleted"); }
    void askSynchronizeSentences() override { note("askSynchronizeSentences"); }
    int reloadFrequentSentences() override
    {
        note("reloadFrequentSentences");
        return 0;
    }
};

// Keeps the text of every tip as tipLine gives it.
class TipRecordingMainDialog : public NameRecordingMainDialog
{
public:
    int showTipInfo(int32_t kind, int32_t, std::string format, ...) override
    {
        va_list texts;
        va_start(texts, format);
        tips.push_back(tipLine(kind, format, texts));
        va_end(texts);
        return 0;
    }
    std::vector<std::string> tips;
};
