#pragma once
// Fakes of the main-window tests: a handler that writes down what the window
// asks of the core and answers from its fields, chat and frequent panels
// that write down what the work area hands them, and a scope that makes the
// work area build those panels.

#include "VZChatPanel.h"
#include "VZFrequentPanel.h"
#include "VZRecords.h"
#include "VZWorkAreaPanelFactory.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace vztest {

// The handler is owned by the window; what it saw outlives it here.
struct HandlerLog
{
    std::vector<std::string> calls;
    int count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call ? 1 : 0;
        return n;
    }
};

class RecordingMainHandler : public IVZOnlineClerkMainDialogHandler
{
public:
    explicit RecordingMainHandler(HandlerLog& log) : m_log(log) {}

    int clerkState = 1;
    int clerkId = 501;
    std::vector<TVZVisitorRefer> visitors;
    std::string managementUrl = "https://desk.example.com/manage?desk=1";
    std::string enterprise = "https://uc.example.com/enterprise/new";
    std::string userCentre = "https://uc.example.com/";
    std::string userName = "clerk01";
    bool ctrlEnter = true;
    std::string shotHotKey;
    std::vector<int> blockedVisitors;
    // setVisitorBlocked's answer; 0 changes blockedVisitors.
    int blockAnswer = 0;
    // visitorPageUrl: this followed by the visitor id.
    std::string historyPage = "https://desk.example.com/chatlog?visitor=";
    std::vector<std::string> clerkLog;
    SVZChatFont storedFont;
    CVZContact ownClerk;
    // Chat lines and picture uploads as the window handed them over.
    struct SentLine
    {
        SVZContactKey visitor;
        std::string xml;
    };
    std::vector<SentLine> sentLines;
    int sendResult = 0;
    struct Upload
    {
        std::string path;
        SVZContactKey contact;
    };
    std::vector<Upload> uploads;
    int uploadResult = 0;
    // Runs inside exitSignedInElsewhere (the core closes the window there).
    std::function<void()> onExit;

    int closeMainWindow() override { return note("closeMainWindow"); }
    int inviteVisitor(SVZContactKey v) override { return note("inviteVisitor " + std::to_string(v.id)); }
    int directChatVisitor(SVZContactKey v) override
    {
        return note("directChatVisitor " + std::to_string(v.id));
    }
    int openChat(SVZContactKey c, int) override { return note("openChat " + std::to_string(c.id)); }
    int selectContact(SVZContactKey, int) override { return note("selectContact"); }
    int endChat(const SVZContactKey&) override { return note("endChat"); }
    int onBoundProcessData(const char* bytes, int length) override
    {
        return note("onBoundProcessData " + std::string(bytes, static_cast<size_t>(length)));
    }
    int sendTextMessage(SVZContactKey v, const char* xml) override
    {
        sentLines.push_back({v, xml != nullptr ? xml : ""});
        note("sendTextMessage");
        return sendResult;
    }
    int downloadFile(std::string, std::string) override { return note("downloadFile"); }
    int uploadPicture(std::string path, TVZContactRefer contact) override
    {
        uploads.push_back({path, contact->key()});
        note("uploadPicture");
        return uploadResult;
    }
    int visitorRecords(SVZContactKey, std::vector<SVZVisitorPageRecord>&) override
    {
        return note("visitorRecords");
    }
    int modifyVisitorCard(const SVZContactKey&, std::string, std::string, std::string, std::string,
                          std::string, std::string, std::string, std::string, std::string,
                          std::string) override
    {
        return note("modifyVisitorCard");
    }
    // The visitors whose card was asked for, in order.
    std::vector<SVZContactKey> cardRequests;
    int refreshProducts(const SVZContactKey& visitor) override
    {
        cardRequests.push_back(visitor);
        return note("refreshProducts");
    }
    int setClerkState(int state) override { return note("setClerkState " + std::to_string(state)); }
    std::map<int, TVZFrequentFileRefer> frequentFiles(int) override { return {}; }
    std::map<int, TVZFrequentFileGroupRefer> frequentFileGroups(int) override { return {}; }
    std::list<TVZFrequentSentenceGroupRefer> frequentSentencesById(int) override { return {}; }
    std::list<TVZFrequentSentenceRefer> frequentSentencesByKey(int) override { return {}; }
    std::list<TVZFrequentSentenceGroupRefer> frequentSentenceGroups() override { return {}; }
    std::list<TVZFrequentSentenceRefer> frequentSentencesOfGroup(int) override { return {}; }
    int closeVisitorChat(const SVZContactKey& v) override
    {
        return note("closeVisitorChat " + std::to_string(v.id));
    }
    int transferVisitor(const SVZContactKey& clerk, const SVZContactKey& visitor, std::string reason) override
    {
        return note("transferVisitor " + std::to_string(clerk.id) + " " + std::to_string(visitor.id) + " " +
                    reason);
    }
    int sendFileNotice(const SVZContactKey&, TVZFrequentFileRefer) override { return note("sendFileNotice"); }
    int sendFile(const TVZContactRefer&, std::string) override { return note("sendFile"); }
    int setCurrentChat(const SVZContactKey& v) override
    {
        return note("setCurrentChat " + std::to_string(v.id));
    }
    int hideIfIdle() override { return note("hideIfIdle"); }
    bool ctrlEnterSends() override
    {
        note("ctrlEnterSends");
        return ctrlEnter;
    }
    int setCtrlEnterSends(bool value) override
    {
        ctrlEnter = value;
        return note(std::string("setCtrlEnterSends ") + (value ? "1" : "0"));
    }
    std::string screenShotHotKey() override
    {
        note("screenShotHotKey");
        return shotHotKey;
    }
    bool isVisitorBlocked(int visitorId) override
    {
        note("isVisitorBlocked " + std::to_string(visitorId));
        return std::find(blockedVisitors.begin(), blockedVisitors.end(), visitorId) != blockedVisitors.end();
    }
    int writeClerkLog(const std::string& text) override
    {
        clerkLog.push_back(text);
        return note("writeClerkLog");
    }
    int ownClerkState() override
    {
        note("ownClerkState");
        return clerkState;
    }
    int ownClerkId() override
    {
        note("ownClerkId");
        return clerkId;
    }
    TVZVisitorRefer findVisitor(const SVZContactKey& key) override
    {
        note("findVisitor " + std::to_string(key.id));
        for (const TVZVisitorRefer& v : visitors) {
            if (v->key() == key)
                return TVZVisitorRefer(*v);
        }
        return TVZVisitorRefer();
    }
    std::string managementPageUrl() override
    {
        note("managementPageUrl");
        return managementUrl;
    }
    std::string enterpriseUrl() override
    {
        note("enterpriseUrl");
        return enterprise;
    }
    std::string userCenterPageUrl() override
    {
        note("userCenterPageUrl");
        return userCentre;
    }
    int openSettingsWindow() override { return note("openSettingsWindow"); }
    SVZChatFont chatFont() override
    {
        note("chatFont");
        return storedFont;
    }
    int setChatFont(const SVZChatFont& font) override
    {
        storedFont = font;
        return note("setChatFont");
    }
    TVZContactRefer ownClerkContact() override
    {
        note("ownClerkContact");
        return TVZContactRefer(ownClerk);
    }
    int listAndOpenChat(const SVZContactKey& v) override
    {
        return note("listAndOpenChat " + std::to_string(v.id));
    }
    // The colleagues findClerk knows, and the time serverTime answers.
    std::vector<TVZClerkRefer> clerks;
    int serverNow = 1765800000;
    TVZClerkRefer findClerk(const SVZContactKey& key) override
    {
        note("findClerk " + std::to_string(key.id));
        for (const TVZClerkRefer& c : clerks) {
            if (c->key() == key)
                return c;
        }
        return TVZClerkRefer();
    }
    int serverTime() override
    {
        note("serverTime");
        return serverNow;
    }
    // The signed-in user's key: the chat lines it sent are the clerk's own.
    SVZContactKey ownKey;
    SVZContactKey signedInUserKey() override { return ownKey; }
    int acceptFile(SVZContactKey, TVZFrequentFileRefer, std::string) override { return note("acceptFile"); }
    int acceptOffer(TVZFileTransmiterRefer, std::string) override { return note("acceptOffer"); }
    int windowShown() override { return note("windowShown"); }
    std::string signedInUserName() override
    {
        note("signedInUserName");
        return userName;
    }
    int setVisitorBlocked(int visitorId, int state) override
    {
        note("setVisitorBlocked " + std::to_string(visitorId) + " " + std::to_string(state));
        if (blockAnswer != 0)
            return blockAnswer;
        blockedVisitors.erase(std::remove(blockedVisitors.begin(), blockedVisitors.end(), visitorId),
                              blockedVisitors.end());
        if (state != 0)
            blockedVisitors.push_back(visitorId);
        return 0;
    }
    // The visitor card's products: the company's list, and those stored per
    // visitor id.
    std::vector<CVZProduct> companyProducts;
    std::map<int, std::vector<CVZProduct>> visitorProducts;
    int visitorCardProducts(int visitorId, std::vector<CVZProduct>& company,
                            std::vector<CVZProduct>& visitor) override
    {
        note("visitorCardProducts " + std::to_string(visitorId));
        company = companyProducts;
        if (!company.empty())
            visitor = visitorProducts[visitorId];
        return 0;
    }
    // Saved cards as the window handed them over: the ten texts in the
    // order of the call, and the checked products' ids.
    struct SavedCard
    {
        SVZContactKey visitor;
        std::vector<std::string> texts;
        std::vector<int> productIds;
    };
    std::vector<SavedCard> savedCards;
    int saveVisitorCard(const SVZContactKey& visitor, std::string name, std::string telephone,
                        std::string mobilePhone, std::string fax, std::string qq, std::string msn,
                        std::string email, std::string address, std::string company, std::string remarks,
                        const std::vector<CVZProduct>& products) override
    {
        SavedCard card{
            visitor, {name, telephone, mobilePhone, fax, qq, msn, email, address, company, remarks}, {}};
        for (const CVZProduct& product : products)
            card.productIds.push_back(product.id());
        savedCards.push_back(card);
        return note("saveVisitorCard " + std::to_string(visitor.id));
    }
    std::string visitorPageUrl(const SVZContactKey& visitor) override
    {
        note("visitorPageUrl " + std::to_string(visitor.id));
        return visitor.id == -1 ? std::string() : historyPage + std::to_string(visitor.id);
    }
    // chatTypeNames answers chatTypes for any site.
    std::map<int, std::string> chatTypes;
    std::map<int, std::string> chatTypeNames(int websiteId) override
    {
        note("chatTypeNames " + std::to_string(websiteId));
        return chatTypes;
    }
    int saveChatDeal(const SVZContactKey& visitor, int chatTypeId, int state, std::string remark) override
    {
        return note("saveChatDeal " + std::to_string(visitor.id) + " " + std::to_string(chatTypeId) + " " +
                    std::to_string(state) + " " + remark);
    }
    bool remindClassify = true;
    bool remindClassification() override
    {
        note("remindClassification");
        return remindClassify;
    }
    int setRemindClassification(bool on) override
    {
        remindClassify = on;
        return note(std::string("setRemindClassification ") + (on ? "1" : "0"));
    }
    SVZContactKey handledConversation; // kind none: the core names none
    SVZContactKey conversationBeingHandled() override
    {
        note("conversationBeingHandled");
        return handledConversation;
    }
    // The sentence panel's requests; each answers what the test set.
    int sentenceAddAnswer = 0;
    bool sentenceChangeAnswer = true;
    int addFrequentSentence(int groupId, std::string title, std::string content) override
    {
        note("addFrequentSentence " + std::to_string(groupId) + " " + title + "|" + content);
        return sentenceAddAnswer;
    }
    int addFrequentSentenceGroup(std::string name) override
    {
        note("addFrequentSentenceGroup " + name);
        return sentenceAddAnswer;
    }
    bool updateFrequentSentenceGroup(int groupId, std::string name) override
    {
        note("updateFrequentSentenceGroup " + std::to_string(groupId) + " " + name);
        return sentenceChangeAnswer;
    }
    bool deleteFrequentSentenceGroup(int groupId) override
    {
        note("deleteFrequentSentenceGroup " + std::to_string(groupId));
        return sentenceChangeAnswer;
    }
    bool updateFrequentSentence(int oldGroupId, int newGroupId, int sentenceId, std::string title,
                                std::string content) override
    {
        note("updateFrequentSentence " + std::to_string(oldGroupId) + " " + std::to_string(newGroupId) + " " +
             std::to_string(sentenceId) + " " + title + "|" + content);
        return sentenceChangeAnswer;
    }
    bool deleteFrequentSentence(int groupId, int sentenceId) override
    {
        note("deleteFrequentSentence " + std::to_string(groupId) + " " + std::to_string(sentenceId));
        return sentenceChangeAnswer;
    }
    int checkoutWebsiteSentences(int websiteId) override
    {
        return note("checkoutWebsiteSentences " + std::to_string(websiteId));
    }
    int checkoutMySentences() override { return note("checkoutMySentences"); }
    int uploadLocalSentences() override { return note("uploadLocalSentences"); }
    int exitSignedInElsewhere() override
    {
        note("exitSignedInElsewhere");
        if (onExit)
            onExit();
        return 0;
    }

private:
    int note(const std::string& call)
    {
        m_log.calls.push_back(call);
        return 0;
    }

    HandlerLog& m_log;
};

// A chat panel that writes down each call and answers `result`; it has the
// signals and slots the work area and the window connect by signature.
class RecordingChatPanel : public QWidget, public IVZChatPanel
{
    Q_OBJECT

signals:
    void inviteVisitorSignal(TVZVisitorRefer visitor);
    void activeVisitorSignal(TVZVisitorRefer visitor);
    void onHistoryClicked(bool shown, QString key);

public slots:
    void onSentenceClick(QString text) { note("onSentenceClick " + text.toStdString()); }
    void onFrequentFileClick(TVZFrequentFileRefer file) { note("onFrequentFileClick " + file->fileName()); }
    void onFrequentFileDownClick(TVZFrequentFileRefer file)
    {
        note("onFrequentFileDownClick " + file->fileName());
    }
    void onSelectFaceEvent(QString symbol) { note("onSelectFaceEvent " + symbol.toStdString()); }

public:
    std::vector<std::string> calls;
    std::vector<QStringList> tipTexts;
    int result = 7;

    QWidget* widget() override { return this; }
    void setWorkArea(CVZPlatformContent*) override { note("setWorkArea"); }
    int showChatRecord(TVZContactRefer, TVZChattingMsgRefer) override { return note("showChatRecord"); }
    void setVisitorCard(int32_t, TVZVisitorRefer) override { note("setVisitorCard"); }
    int openChat(TVZContactRefer c, const std::list<TVZChattingMsgRefer>&) override
    {
        return note("openChat " + std::to_string(c->key().id));
    }
    int disableChat(TVZContactRefer, int32_t) override { return note("disableChat"); }
    int showChatNotice(int32_t, int32_t, int32_t, const QString&, const QString&) override
    {
        return note("showChatNotice");
    }
    int showTipInfo(int32_t type, int32_t, const QString& format, const QStringList& texts) override
    {
        tipTexts.push_back(texts);
        return note("showTipInfo " + std::to_string(type) + " " + format.toStdString());
    }
    int showTipInfoCurrent(const SVZContactKey& key, int32_t, const QString&,
                           const QStringList& texts) override
    {
        tipTexts.push_back(texts);
        return note("showTipInfoCurrent " + std::to_string(key.id));
    }
    void showConversationHandle(int32_t) override { note("showConversationHandle"); }
    void onPictureUploaded(int32_t, const QString&, const QString&, TVZContactRefer) override
    {
        note("onPictureUploaded");
    }
    int refreshVisitorState(const SVZContactKey& key) override
    {
        return note("refreshVisitorState " + std::to_string(key.id));
    }
    int setFileTransmitState(TVZFileTransmiterRefer, int32_t) override
    {
        return note("setFileTransmitState");
    }
    bool onFileTransmitFinished(TVZFileTransmiterRefer, int32_t) override
    {
        note("onFileTransmitFinished");
        return true;
    }
    int onFileSendStart(const TVZContactRefer&, TVZFileTransmiterRefer, const QString&) override
    {
        return note("onFileSendStart");
    }
    int onFileTransmitEvent(int32_t, TVZFileTransmiterRefer) override { return note("onFileTransmitEvent"); }
    int showVisitorInputting(const SVZContactKey&, const QString&) override
    {
        return note("showVisitorInputting");
    }
    int switchChatVisitor(const SVZContactKey& key) override
    {
        return note("switchChatVisitor " + std::to_string(key.id));
    }
    int reloadSendKeySetting() override { return note("reloadSendKeySetting"); }
    int onInviteReply(const SVZContactKey&, const QString&) override { return note("onInviteReply"); }
    int updateVisitorInfo(const SVZContactKey&) override { return note("updateVisitorInfo"); }
    int appendHistoryMessage(const SVZChatHistoryRecord&) override { return note("appendHistoryMessage"); }
    int showLastChatTip(const QString&) override { return note("showLastChatTip"); }
    int onFileSent(const QString&) override { return note("onFileSent"); }
    int closeChat(const SVZContactKey& key) override { return note("closeChat " + std::to_string(key.id)); }
    QString formatHistoryMessage(const SVZChatHistoryRecord&) override
    {
        note("formatHistoryMessage");
        return "<p>history</p>";
    }
    QString formatLastChatTip(const QString&) override
    {
        note("formatLastChatTip");
        return "<p>last</p>";
    }
    int appendMessageHtml(const SVZContactKey&, const QString&, int32_t) override
    {
        return note("appendMessageHtml");
    }
    int onModifyVisitorCardFailed(const SVZContactKey&, int32_t) override
    {
        return note("onModifyVisitorCardFailed");
    }
    void applyFontSetting() override { note("applyFontSetting"); }
    int setAdvertInfo(const SVZAdvertInfo&) override { return note("setAdvertInfo"); }
    int forgetConversation(const SVZContactKey& key) override
    {
        return note("forgetConversation " + std::to_string(key.id));
    }

private:
    int note(const std::string& call)
    {
        calls.push_back(call);
        return result;
    }
};

class RecordingFrequentPanel : public QWidget, public IVZFrequentPanel
{
    Q_OBJECT

signals:
    void onSentenceClick(QString text);
    void onFrequentFileClick(TVZFrequentFileRefer file);
    void onFrequentFileDownClick(TVZFrequentFileRefer file);

public slots:
    void onHistoryClicked(bool shown, QString key)
    {
        note(std::string("onHistoryClicked ") + (shown ? "1 " : "0 ") + key.toStdString());
    }

public:
    std::vector<std::string> calls;
    int shownVisitor = -1;
    int result = 9;

    QWidget* widget() override { return this; }
    int accessTrackVisitorId() override { return shownVisitor; }
    void addAccessTrackPage(int32_t time, const QString& title, const QString& url) override
    {
        note("addAccessTrackPage " + std::to_string(time) + " " + title.toStdString() + " " +
             url.toStdString());
    }
    void loadAccessTrackVisitor(TVZVisitorRefer v) override
    {
        note("loadAccessTrackVisitor " + std::to_string(v->key().id));
    }
    void setChatContact(TVZContactRefer c) override { note("setChatContact " + std::to_string(c->key().id)); }
    void clearTabs() override { note("clearTabs"); }
    int onFrequentSentencesLoaded(int32_t) override { return note("onFrequentSentencesLoaded"); }
    int onPublicSentenceError(int32_t, int32_t) override { return note("onPublicSentenceError"); }
    void onFrequentSentenceError(int32_t, int32_t, const QString&) override
    {
        note("onFrequentSentenceError");
    }
    void onFrequentSentenceAdded(int32_t, int32_t, const QString&, const QString&) override
    {
        note("onFrequentSentenceAdded");
    }
    void onFrequentSentenceModified(int32_t, int32_t, const QString&, const QString&) override
    {
        note("onFrequentSentenceModified");
    }
    void onFrequentSentenceDeleted(int32_t, int32_t) override { note("onFrequentSentenceDeleted"); }
    void onFrequentSentenceGroupAdded(int32_t, const QString&) override
    {
        note("onFrequentSentenceGroupAdded");
    }
    void onFrequentSentenceGroupModified(int32_t, const QString&) override
    {
        note("onFrequentSentenceGroupModified");
    }
    void onFrequentSentenceGroupDeleted(int32_t) override { note("onFrequentSentenceGroupDeleted"); }
    void askSynchronizeSentences() override { note("askSynchronizeSentences"); }
    void reloadFrequentSentences() override { note("reloadFrequentSentences"); }

private:
    int note(const std::string& call)
    {
        calls.push_back(call);
        return result;
    }
};

// While it lives, work areas are built with a recording chat and frequent
// panel; the last ones made are kept (owned by their work area).
class RecordingPanelsScope : public IVZWorkAreaPanelFactory
{
public:
    RecordingPanelsScope() { setWorkAreaPanelFactory(this); }
    ~RecordingPanelsScope() override { setWorkAreaPanelFactory(nullptr); }
    RecordingPanelsScope(const RecordingPanelsScope&) = delete;
    RecordingPanelsScope& operator=(const RecordingPanelsScope&) = delete;

    IVZChatPanel* createChatPanel() override { return chat = new RecordingChatPanel; }
    IVZFrequentPanel* createFrequentPanel() override { return frequent = new RecordingFrequentPanel; }

    RecordingChatPanel* chat = nullptr;
    RecordingFrequentPanel* frequent = nullptr;
};

} // namespace vztest
