#pragma once
// What the work area asks of its chat panel. The panel itself lives in a
// later window folder; it is made through the work area's panel factory
// (VZWorkAreaPanelFactory.h) and is its own widget, owned by the work area's
// chat stack once placed there. Without a panel the work area and the main
// window answer the values the core expects of a window without one.
//
// Besides these operations the work area connects, by signature, the
// widget's signals inviteVisitorSignal(TVZVisitorRefer),
// activeVisitorSignal(TVZVisitorRefer), onHistoryClicked(bool,QString) and
// its slots onSentenceClick(QString), onFrequentFileClick(TVZFrequentFileRefer),
// onFrequentFileDownClick(TVZFrequentFileRefer), onSelectFaceEvent(QString).
// GUI thread only.

#include "VZDialogInterfaces.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <list>

class CVZPlatformContent;
class QWidget;

class IVZChatPanel
{
public:
    virtual ~IVZChatPanel() = default;

    // The panel's widget; also the object of the connections above.
    virtual QWidget* widget() = 0;
    // The work area the panel sends its clerk actions through.
    virtual void setWorkArea(CVZPlatformContent* workArea) = 0;

    virtual int showChatRecord(TVZContactRefer sender, TVZChattingMsgRefer record) = 0;
    virtual void setVisitorCard(int32_t value, TVZVisitorRefer visitor) = 0;
    virtual int openChat(TVZContactRefer contact, const std::list<TVZChattingMsgRefer>& queued) = 0;
    virtual int disableChat(TVZContactRefer contact, int32_t value) = 0;
    virtual int showChatNotice(int32_t kind, int32_t id, int32_t noticeType, const QString& text,
                               const QString& extraText) = 0;
    // type 0: a tip line in the current log; other types a notice line.
    virtual int showTipInfo(int32_t type, int32_t time, const QString& format, const QStringList& texts) = 0;
    // The same for one visitor: shown when current, else kept for it.
    virtual int showTipInfoCurrent(const SVZContactKey& key, int32_t time, const QString& format,
                                   const QStringList& texts) = 0;
    virtual void showConversationHandle(int32_t value) = 0;
    virtual void onPictureUploaded(int32_t status, const QString& pictureUrl, const QString& localPath,
                                   TVZContactRefer contact) = 0;
    // The operator panel and the input recomputed from the visitor's record;
    // every state notice of the core ends here.
    virtual int refreshVisitorState(const SVZContactKey& key) = 0;
    virtual int setFileTransmitState(TVZFileTransmiterRefer transfer, int32_t state) = 0;
    virtual bool onFileTransmitFinished(TVZFileTransmiterRefer transfer, int32_t value) = 0;
    virtual int onFileSendStart(const TVZContactRefer& contact, TVZFileTransmiterRefer transfer,
                                const QString& fileName) = 0;
    virtual int onFileTransmitEvent(int32_t event, TVZFileTransmiterRefer transfer) = 0;
    // An empty text hides the preview.
    virtual int showVisitorInputting(const SVZContactKey& key, const QString& text) = 0;
    virtual int switchChatVisitor(const SVZContactKey& key) = 0;
    virtual int reloadSendKeySetting() = 0;
    virtual int onInviteReply(const SVZContactKey& key, const QString& reply) = 0;
    virtual int updateVisitorInfo(const SVZContactKey& key) = 0;
    virtual int appendHistoryMessage(const SVZChatHistoryRecord& record) = 0;
    virtual int showLastChatTip(const QString& clerkName) = 0;
    virtual int onFileSent(const QString& fileName) = 0;
    virtual int closeChat(const SVZContactKey& key) = 0;
    virtual QString formatHistoryMessage(const SVZChatHistoryRecord& record) = 0;
    virtual QString formatLastChatTip(const QString& clerkName) = 0;
    virtual int appendMessageHtml(const SVZContactKey& key, const QString& html, int32_t flag) = 0;
    virtual int onModifyVisitorCardFailed(const SVZContactKey& key, int32_t errorCode) = 0;
    virtual void applyFontSetting() = 0;
    virtual int setAdvertInfo(const SVZAdvertInfo& advert) = 0;
    // The visitor left the conversation list: its file transfers are
    // forgotten; its page stays for as long as the client runs. 1 when the
    // panel keeps no page of it.
    virtual int forgetConversation(const SVZContactKey& key) = 0;
};
