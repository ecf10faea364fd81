#pragma once
// The chat panel of the work area: one visitor at a time (the current
// contact), with the HTML chat log, the input box and its tool bars, the send
// bar, the typing preview, the float tip and the operator panel that stands in
// for the input while the visitor is not in a conversation with this clerk.
// The logs of the other visitors are kept as whole page HTML in a per-visitor
// cache that lives as long as the panel.
//
// The main window reaches the panel only through IVZChatPanel (the work area
// forwards its operations); the panel answers the core through the main
// window's handler, which it reaches through the work area. Until setWorkArea
// is called, operations that need the handler, the emoticon picker or the
// data store do nothing.
//
// One class in four files: this header and VZChattingContent.cpp (the panel,
// its layout, the cache, the send key, the visitor state),
// VZChattingContentMessages.cpp (the lines shown in the log),
// VZChattingContentSending.cpp (sending and the chat font) and
// VZChattingContentActions.cpp (opening a chat, notices and the clerk's
// actions on the visitor).
//
// The child widgets belong to the panel through its layout; the panel is
// owned by the work area's chat stack once placed there. GUI thread only.

#include "VZChatMessageFormat.h"
#include "VZChatPanel.h"
#include "VZDialogInterfaces.h"
#include "VZTimer.h"
#include "VZUserConfig.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <cstdint>
#include <list>
#include <vector>

class CVZButtonBox;
class CVZChatCenterToolBar;
class CVZChatFontToolBar;
class CVZChatingLogWidget;
class CVZChatOperatorPanel;
class CVZChatWindowTitle;
class CVZFloatTipPanel;
class CVZInputtingWordWidget;
class CVZPlatformContent;
class CVZRichEditWidget;
class CVZShotScreen;
class CVZVisitorCardWidget;
class QAction;
class QActionGroup;
class QDateTime;
class QEvent;
class QMenu;
class QMimeData;
class QPoint;
class QStackedWidget;

// A sent message that waits for its pictures to be uploaded.
struct SVZPendingPictureMessage
{
    int number = 0;               // the message counter when it was sent
    CVZChatMessageFormat message; // emoticons, and each picture once uploaded
    QString text;
    QString xml;                               // as built at send time
    QVector<SVZChatImageItem> waitingPictures; // content: the local file name
    SVZContactKey visitor;                     // whom it goes to once complete
};

class CVZChattingContent : public QWidget, public IVZChatPanel
{
    Q_OBJECT

public:
    // The typing preview's timer: runs on the platform clock (the manual
    // clock in tests) and calls the panel's onInputTimeOutEvent.
    class CInputtingTimer : public CVZTimer
    {
    public:
        explicit CInputtingTimer(CVZChattingContent* owner) : m_owner(owner) {}
        // Starts or restarts the count.
        void start(unsigned ms) { m_active = CVZTimer::start(ms); }
        void stop()
        {
            CVZTimer::stop();
            m_active = false;
        }
        bool isActive() const { return m_active; }
        void onTimer() override { m_owner->onInputTimeOutEvent(); }

    private:
        CVZChattingContent* m_owner; // owns this timer
        bool m_active = false;
    };

    // Line kinds of a chat line.
    enum EVZLineKind
    {
        LineNone = 0,
        LineOrdinary = 1,
        LineSentToPhone = 2,
        LineFromPhone = 3,
    };

    // Tip types of a notice tip.
    enum EVZTipType
    {
        TipLine = 0, // a time-stamped tip line, not a notice
        TipSucceed = 1,
        TipFalse = 2,
        TipRemind = 3,
        TipNotice = 4,
    };

    // Pages of the input stack.
    enum EVZInputPage
    {
        PageInput = 0,
        PageOperatorPanel = 1,
    };

    static constexpr int kMinimumWidth = 435;
    static constexpr int kInputHeight = 85;
    static constexpr int kOperatorPanelHeight = 85;
    static constexpr int kButtonBoxTopMargin = 5;
    // Below the buttons: the panel's bottom is the window's frame.
    static constexpr int kButtonBoxBottomMargin = 5;
    static constexpr int kInputtingTimeoutMs = 25000;
    static constexpr int kEmotionPickerRise = 200; // the picker opens above the tool bar

    static CVZChattingContent* create(QWidget* parent = nullptr);
    explicit CVZChattingContent(QWidget* parent = nullptr);
    ~CVZChattingContent() override;

    // ---- IVZChatPanel ----
    QWidget* widget() override { return this; }
    void setWorkArea(CVZPlatformContent* workArea) override;

    int openChat(TVZContactRefer visitor, const std::list<TVZChattingMsgRefer>& queued) override;
    int switchChatVisitor(const SVZContactKey& key) override;
    int closeChat(const SVZContactKey& key) override;
    int disableChat(TVZContactRefer contact, int32_t value) override;
    // No result of its own: always 0, which is what the core's other state
    // notices answer through it.
    int refreshVisitorState(const SVZContactKey& key) override;
    int updateVisitorInfo(const SVZContactKey& key) override;
    void setVisitorCard(int32_t code, TVZVisitorRefer visitor) override;
    int showChatRecord(TVZContactRefer sender, TVZChattingMsgRefer record) override;
    int appendHistoryMessage(const SVZChatHistoryRecord& record) override;
    int showLastChatTip(const QString& clerkName) override;
    QString formatHistoryMessage(const SVZChatHistoryRecord& record) override;
    QString formatLastChatTip(const QString& clerkName) override;
    // flag not 0: shown now.
    int appendMessageHtml(const SVZContactKey& key, const QString& html, int32_t flag) override;
    int showChatNotice(int32_t kind, int32_t id, int32_t type, const QString& text,
                       const QString& xml) override;
    int showTipInfo(int32_t type, int32_t time, const QString& format, const QStringList& args) override;
    int showTipInfoCurrent(const SVZContactKey& key, int32_t time, const QString& format,
                           const QStringList& args) override;
    int onInviteReply(const SVZContactKey& key, const QString& text) override;
    int showVisitorInputting(const SVZContactKey& key, const QString& text) override;
    int onModifyVisitorCardFailed(const SVZContactKey& key, int32_t code) override;
    int reloadSendKeySetting() override;
    void applyFontSetting() override;
    int setAdvertInfo(const SVZAdvertInfo& advert) override;
    void showConversationHandle(int32_t value) override;
    void onPictureUploaded(int32_t status, const QString& url, const QString& localPath,
                           TVZContactRefer contact) override;
    int onFileSendStart(const TVZContactRefer& contact, TVZFileTransmiterRefer transfer,
                        const QString& fileName) override;
    int setFileTransmitState(TVZFileTransmiterRefer transfer, int32_t state) override;
    bool onFileTransmitFinished(TVZFileTransmiterRefer transfer, int32_t value) override;
    int onFileSent(const QString& fileName) override;
    int onFileTransmitEvent(int32_t event, TVZFileTransmiterRefer transfer) override;
    int forgetConversation(const SVZContactKey& key) override;

    // ---- the panel's own operations ----
    // The core's other visitor-state notices; each answers 0.
    int refreshVisitorState61(const SVZContactKey& key);
    int refreshVisitorState67(const SVZContactKey& key);
    int refreshVisitorState68(const SVZContactKey& key);
    int refreshVisitorState71(const SVZContactKey& key);
    int refreshVisitorState72(const SVZContactKey& key);
    int refreshVisitorState73(const SVZContactKey& key);
    int refreshVisitorState74(const SVZContactKey& key);
    int reserved46(int value);
    int reserved47(int value);
    int reserved48(int value);
    int reserved51(int a, int b);
    int reserved53(int a, int b, int c, int d); // -1

    // setInputDisabled(true); 0.
    int disableInput(TVZContactRefer contact, int value);
    // 1 for a visitor the core does not know, else 0.
    int updateTitle(const SVZContactKey& key);
    void showVisitorInTitle(const SVZContactKey& key);
    bool isTalkingWithMe(const SVZContactKey& key);
    void setInputDisabled(bool disabled);

    // The per-visitor log cache. An empty page is never stored (1).
    int storeVisitorLog(const SVZContactKey& key, const QString& html);
    QString cachedVisitorLog(const SVZContactKey& key) const;
    void restoreVisitorLog(const SVZContactKey& key);
    // One entry into the cached page of a visitor who is not shown.
    int appendToVisitorLog(const SVZContactKey& key, const QString& html);
    static QString insertBeforeLastDiv(const QString& page, const QString& entry);

    void applyInputStyle();
    void applyScreenShotShortcut(const QString& text);
    void insertInputPicture(const QString& name, const QString& path);

    // Lines shown in the log (VZChattingContentMessages.cpp).
    int insertLogEntry(const QString& html, int number);
    void formatChatLine(TVZContactRefer sender, const QString& xml, const QDateTime& time, QString& html,
                        int kind);
    void formatHistoryLine(const QString& senderName, const std::string& xml, int time, QString& html,
                           int kind);
    int showFriendTip(int type, const QString& text, int value);

    // ---- parts, for the work area, the driver and the tests ----
    CVZChatWindowTitle* title() const { return m_title; }
    CVZChatingLogWidget* chatLog() const { return m_chatLog; }
    CVZChatFontToolBar* fontToolBar() const { return m_fontToolBar; }
    CVZChatCenterToolBar* centerToolBar() const { return m_centerToolBar; }
    CVZRichEditWidget* input() const { return m_input; }
    CVZButtonBox* buttonBox() const { return m_buttonBox; }
    CVZPlatformContent* workArea() const { return m_workArea; }
    CVZChatOperatorPanel* operatorPanel() const { return m_operatorPanel; }
    CVZInputtingWordWidget* inputtingPreview() const { return m_inputtingPreview; }
    CVZFloatTipPanel* floatTip() const { return m_floatTip; }
    QMenu* sendKeyMenu() const { return m_sendKeyMenu; }
    QAction* enterSendAction() const { return m_enterSendAction; }
    QAction* ctrlEnterSendAction() const { return m_ctrlEnterSendAction; }
    QStackedWidget* inputStack() const { return m_inputStack; }
    const TVZContactRefer& currentContact() const { return m_currentContact; }
    int messageCounter() const { return m_messageCounter; }
    bool inputDisabled() const { return m_inputDisabled; }
    const SVZChatFont& chatFont() const { return m_chatFont; }
    const std::vector<SVZPendingPictureMessage>& pendingPictureMessages() const
    {
        return m_pendingPictureMessages;
    }
    const CInputtingTimer& inputtingTimer() const { return m_inputtingTimer; }

signals:
    void onHistoryClicked(bool shown, QString key);
    void inviteVisitorSignal(TVZVisitorRefer visitor);
    void activeVisitorSignal(TVZVisitorRefer visitor);

public slots:
    void onFontClick(bool checked);
    void onFontBoldEvent(bool bold);
    void onItalicEvent(bool italic);
    void onUnderLineEvent(bool underline);
    void onFaceEvent();
    void onScreenShotEvent();
    void onSendPictureEvent();
    void onFontColorEvent();
    void onFontSizeEvent(int points);
    void onFontNameEvent(QString name);
    void onSendText();
    void onEndChatting();
    void onSelectFaceEvent(QString symbol);
    void onSendFrequentFileEvent();
    void onSendLocalFileEvent();
    void onTransferClerkEvent();
    void onHistoryClickEvent(bool checked);
    void onRunCalcClickEvent();
    void onSentenceClick(QString text);
    void onShowVisitorCard();
    void onFrequentFileClick(TVZFrequentFileRefer file);
    void onFrequentFileDownClick(TVZFrequentFileRefer file);
    void onActiveVisitorEvent(CVZContact::SVZContactKey key);
    void onInviteVisitorEvent(CVZContact::SVZContactKey key);
    void onInputTimeOutEvent();
    void OnChangeKeyEvent(QPoint pos);
    void onCheckSendKeyEvent(QAction* action);
    void onAcceptFileTransmit(int id);
    void onFileSaveAsTransmit(int id);
    void onRejectTransmit(int id);
    void onPreviewImg(QString path);
    void onShieldedVisitorEvent();
    void onEnabledVisitorEvent();
    void onOpenCurrentFileEvent(QString path);
    void onOpenCurrentFileFolderEvent(QString path);
    void onInsertExternalEmotion(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initSendKeySetting();
    void showSendKeyChoice(bool ctrlEnterSends);
    // The main window's handler; null without a work area or handler.
    IVZOnlineClerkMainDialogHandler* handler() const;

    CVZChatWindowTitle* m_title = nullptr;
    CVZChatingLogWidget* m_chatLog = nullptr;
    CVZChatFontToolBar* m_fontToolBar = nullptr;
    CVZChatCenterToolBar* m_centerToolBar = nullptr;
    CVZRichEditWidget* m_input = nullptr;
    CVZButtonBox* m_buttonBox = nullptr;
    CVZPlatformContent* m_workArea = nullptr; // not owned
    CVZVisitorCardWidget* m_visitorCard = nullptr;
    CVZChatOperatorPanel* m_operatorPanel = nullptr;
    CVZInputtingWordWidget* m_inputtingPreview = nullptr;
    CVZFloatTipPanel* m_floatTip = nullptr;
    QMenu* m_sendKeyMenu = nullptr;
    QAction* m_enterSendAction = nullptr;
    QAction* m_ctrlEnterSendAction = nullptr;
    QActionGroup* m_sendKeyGroup = nullptr;
    TVZContactRefer m_currentContact; // key (-1,-1): no visitor shown
    QStackedWidget* m_inputStack = nullptr;
    int m_messageCounter = 1; // only grows
    // The last handling the clerk submitted, per visitor: a dialog starts
    // from that visitor's own choice, never from another's.
    struct SHandleChoice
    {
        int chatTypeIndex = 0;
        int stateIndex = 0;
        QString remark;
    };
    QMap<SVZContactKey, SHandleChoice> m_handleChoices;
    std::vector<SVZPendingPictureMessage> m_pendingPictureMessages;
    bool m_inputDisabled = false;
    CInputtingTimer m_inputtingTimer{this};
    SVZChatFont m_chatFont;
    QMap<SVZContactKey, QString> m_visitorLogs;
    QMap<int, TVZFileTransmiterRefer> m_transfers;
    QMap<int, int> m_transferElements;

    // Showing lines (VZChattingContentMessages.cpp)
    // The line was written by the signed-in clerk.
    bool isOwnContact(const SVZContactKey& key) const;
    int currentServerTime() const;
    QString lastChatTipHtml(const QString& clerkName) const;
    // A time-stamped tip line; its texts are escaped here.
    QString tipLineHtml(int32_t time, const QString& format, const QStringList& args) const;

    // Sending (VZChattingContentSending.cpp)
    // The input's emoticons and pictures as items of message, and each
    // object character of text as a space; true when a picture is among them.
    bool collectInputItems(CVZChatMessageFormat& message, QString& text) const;
    // Starts the uploads of the message's pictures and queues it; false
    // (nothing queued) when an upload could not start.
    bool queuePictureMessage(const std::string& xml);
    // Sends a queued message whose last picture has reported.
    void sendPictureMessage(SVZPendingPictureMessage& record);
    // The note of a line that did not go, shown in the log of `visitor`.
    QString unsentNoteHtml(const QString& text) const;
    void showUnsentNote(const SVZContactKey& visitor, const QString& text);
    // A changed chat font: stored through the core, then shown in the input.
    void storeChatFont();

    // Actions (VZChattingContentActions.cpp)

    // Pictures (VZChattingContentPictures.cpp): screenshots, chosen picture
    // files and dropped or pasted images, each kept in the user's picture
    // folder under a fresh name with its "mini_" log copy.
public:
    // The screenshot tool, made at its first use and kept while the panel lives.
    CVZShotScreen* shotScreen();
    // A picture file the clerk chose, copied into the picture folder (its
    // log copy beside it) and put into the input; false when nothing went in.
    bool insertPictureFile(const QString& path);

private:
    struct SShotScreenCleanup
    {
        static void cleanup(CVZShotScreen* screen);
    };
    // "<counter>_<seconds>.<suffix>", not yet taken in the folder.
    QString newInputPictureName(const QString& folder, const QString& suffix) const;
    // No wider than the chat log shows it.
    QPixmap logCopyOf(const QPixmap& picture) const;

public:
    // The log copy's width in pixels for a picture that wide: the log's
    // width in its screen's pixels at most, so a dense screen shows it
    // sharp (the page fits a wider picture into the log's width); 0 keeps
    // the picture as it is.
    static int logCopyWidth(int pictureWidth, int logWidth, qreal devicePixelRatio);

private:
    // A top-level window of its own: it has no parent to free it.
    QScopedPointer<CVZShotScreen, SShotScreenCleanup> m_shotScreen;

    // Visitor card (VZChattingContentCard.cpp)
public:
    // Made at its first opening, with this panel as its Qt parent, so it
    // goes with the panel; nullptr until then.
    CVZVisitorCardWidget* visitorCard() const { return m_visitorCard; }

private:
    // The visitor whose card is open; (-1, -1) while none is. Answers of
    // the core for anyone else do not reach the card.
    SVZContactKey m_cardVisitor;

    // Conversation handling (VZChattingContentHandle.cpp)

    // Files (VZChattingContentFiles.cpp): the clerk's local and frequent
    // files, a visitor's offers (accept, save as, refuse) and the lines of
    // each transfer of the current chat. A visitor's file name is saved and
    // shown as vzreceivedfile::safeFileName makes it; a receiver never
    // replaces a file that is there.
public:
    // A larger local file is refused.
    static constexpr qint64 kMaxSendFileBytes = 2147483647;
    // The transfers with a line in the log, by transfer id, and the element
    // number of each one's line.
    const QMap<int, TVZFileTransmiterRefer>& transfers() const { return m_transfers; }
    const QMap<int, int>& transferElements() const { return m_transferElements; }
    // The lines of transfers that ended while their visitor's chat was not
    // shown, written into that chat now that it is.
    void showTransfersEndedAway(const SVZContactKey& visitor);

private:
    // The done line of a transfer whose line is in the shown log.
    void showTransferEnd(int id);
    void forgetTransfer(int id);
    // Every transfer with a line in that visitor's chat, whose page goes.
    void forgetTransfersOf(const SVZContactKey& visitor);
    // The visitor in whose chat each transfer's line stands.
    QMap<int, SVZContactKey> m_transferVisitors;
    // Transfers that ended while their visitor's chat was not shown.
    QSet<int> m_transfersEndedAway;
    // The transfer whose line has that element number; false when none has.
    bool transferOfElement(int element, int& id, TVZFileTransmiterRefer& transfer) const;
    // Has the core receive the offer into folder under name (reduced to a
    // safe name first); the write-error box when it cannot start.
    void receiveInto(int id, TVZFileTransmiterRefer& transfer, const QString& folder, const QString& name);
    // The offer's line says that its file arrives or waits for its turn.
    void showOfferComing(int id, bool waiting);
    // The line of an offer shown as its state is: coming, or offered (again).
    void showTransferLine(int id);
    // Accepted offers whose file is on its way: true while it waits for a worker.
    QMap<int, bool> m_transfersComing;
    // Asks where to save a file offered under name; empty when the clerk
    // chose nothing.
    QString askSavePath(const QString& name);
    // The clock of the file lines, as "hh:mm:ss" in local time.
    QString fileLineTime() const;
};
