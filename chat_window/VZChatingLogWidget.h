#pragma once
// The chat log: a web view on the compiled-in page ":/ChattingMsgTemplate.html"
// into which the chat panel inserts the conversation line by line, a context
// menu to copy or save a picture and to copy or select text, web links handed
// to the browser, and the page kept scrolled to its end. The panel keeps one
// page per conversation through pageHtml/setPageHtml/templateHtml.
//
// Rules a caller must know:
// - Every script the widget runs is built with vzscript::jsString; callers
//   pass HTML and numbers, never script. insertMsg is how a line goes in.
//   HTML passed here must already have its outside text escaped.
// - The page reaches the client only through the bridge object
//   "objectPreview" (VZChatLogBridge.h). Files are opened or previewed only
//   when the client recorded them (recordFile, showFileLinks) or wrote them
//   into the signed-in user's picture folder.
// GUI thread only; scripts run synchronously inside the calls.

#include <QFrame>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWebHitTestResult>

#include <set>

class CVZChatLogBridge;
class QAction;
class QMenu;
class QWebSettings;
class QWebView;

class CVZChatingLogWidget : public QFrame
{
    Q_OBJECT

public:
    // The page template's resource path and the address it is loaded from.
    static const char* const kTemplateResource;
    static const char* const kTemplateUrl;
    // The script object's name in the page.
    static const char* const kBridgeName;

    explicit CVZChatingLogWidget(QWidget* parent = nullptr);
    ~CVZChatingLogWidget() override;

    // Runs a script in the page's main frame; its result is dropped. The
    // script must have been built with vzscript::jsString for every text.
    // One the engine stopped is said in the log and run again, the scripts
    // after it waiting behind it, until it went in.
    void runJavaScript(const QString& script);
    // Whether stopped scripts wait to run again.
    bool hasStoppedScripts() const { return !m_waitingScripts.isEmpty(); }
    // runJavaScript, then scrolls to the bottom.
    void insertScript(const QString& script);
    // Appends one line: InsertMsg(html, id), then scrolls to the bottom.
    // A long html (a downloaded history) becomes one line too, in order,
    // but goes in by parts: its last part at once, the earlier ones a part
    // a turn before it, until signalAllLinesShown; each of its lines in a
    // block of its own, which looks and copies as the line did.
    void insertMsg(const QString& html, int id);
    // Whether parts of a long insert still wait to go in.
    bool hasWaitingLines() const;
    void clearMsg();
    // 0 to the top, 1 to the bottom, anything else nothing.
    void scrollTo(int where);

    // File transfer lines. Request and progress lines take the transfer's id
    // and are removed by it; link lines take a line number like messages.
    // The file name and path are outside text, escaped here; the progress
    // message is HTML whose outside text the caller escaped.
    void showFileRequest(int id, const QString& fileName);
    // The request line of that id shown again in place with its three links
    // (an accepted file that failed to arrive), or saying that the file
    // arrives, or waits for its turn, with 取消 alone.
    void showFileRequestAgain(int id, const QString& fileName);
    void showFileComing(int id, const QString& fileName, bool waiting);
    void createProgress(int id, const QString& message);
    void removeElement(int id);
    void showFileLinks(int id, const QString& path);

    // The whole page, for the per-conversation cache (with every part of a
    // long insert).
    void setPageHtml(const QString& html);
    QString pageHtml();
    // The page as it stood when the template finished loading: the start of
    // a conversation's page (restored pages do not change it).
    QString templateHtml() const;

    // Files the client itself wrote or was given by the clerk; the page may
    // ask to open only these. Links shown by showFileLinks are recorded
    // there.
    void recordFile(const QString& path);
    bool isRecordedFile(const QString& path) const;
    // The signed-in user's picture folder with a trailing "/" (chat pictures
    // and their "mini_" copies, copies made by "copy picture"); empty while
    // there is none. It is the foundation's user folder unless one was set
    // (tests).
    void setUserEmotionsFolder(const QString& folder);
    QString userEmotionsFolder() const;

    // What the page's script object does (VZChatLogBridge.h forwards here).
    void receiveFile(int id);
    void saveFileAs(int id);
    void cancelFileTransmit(int id);
    void previewImg(const QString& src);
    void openCurrentFile(const QString& path);
    void openCurrentFolder(const QString& path);

    CVZChatLogBridge* bridge() const { return m_bridge; }
    QWebView* view() const { return m_view; }
    QMenu* menu() const { return m_menu; }
    QAction* copyPictureAction() const { return m_copyPictureAction; }
    QAction* savePictureAction() const { return m_savePictureAction; }
    QAction* copyAction() const { return m_copyAction; }
    QAction* selectAllAction() const { return m_selectAllAction; }

    // The family of the log's own text: the first of the template's body
    // fonts that is installed, else the page's sans-serif family.
    static QString chatFontFamily(const QWebSettings& settings);
    // Picture addresses: the file name with its thumbnail prefix removed,
    // and the full picture's address beside a thumbnail (decoded for
    // preview and copy, unchanged for saving).
    static QString stripMiniPrefix(const QString& fileName);
    static QString fullPictureUrl(const QString& address);
    static QString fullPicturePath(const QString& address);
    // The full picture beside a shown one: a local path for a file address,
    // else the decoded address.
    static QString fullPictureOf(const QString& address);
    // The bare file name of a shown picture without its thumbnail prefix;
    // empty when there is none.
    static QString pictureNameOf(const QString& address);

signals:
    void signalAcceptFileTransmit(int id);
    void signalFileSaveAsTransmit(int id);
    void signalRejectTransmit(int id);
    void signalPreviewImg(QString address);
    void signalOpenFile(QString path);
    void signalOpenFolder(QString path);
    // The last waiting lines of a long insert were shown.
    void signalAllLinesShown();

public slots:
    // Runs the menu at a position of the view (also what a right click does).
    void customerMenuEvent(const QPoint& position);

private slots:
    void finishloadEvent(bool ok);
    void addObjectToJs();
    void openNewLinks(const QUrl& url);
    void onContentChangeEvent(const QSize& size);
    void pixmapSaveAsEvent();
    void pixmapCopyEvent();
    void insertNextEarlierPart();

private:
    // The element id of a transfer's request or progress line.
    static QString transferElementId(int id);
    void appendTransferLine(const QString& elementId, const QString& html);
    // A line's content replaced where it stands; nothing when it is gone.
    void replaceTransferLine(const QString& elementId, const QString& html);
    QString fileRequestHtml(int id, const QString& fileName);
    // An offer's line: lead, the file's name and tail, then its three
    // actions, all of them links while the offer is open.
    QString offerLineHtml(int id, const QString& lead, const QString& fileName, const QString& tail,
                          bool open);
    // A transfer line's text laid out as a notice, with or without its icon.
    static QString transferNotice(const QString& html, bool withIcon);
    // A local path for a file URL, the text itself otherwise.
    static QString localPathOf(const QString& address);
    // The form a path is recorded, checked and handed on in.
    static QString cleanFilePath(const QString& path);
    bool mayOpen(const QString& path) const;
    // Puts count (all for -1) of the waiting parts into the page.
    void insertEarlierParts(int count);
    // Runs the scripts that wait, in order, until one is stopped; true when
    // none is left.
    bool runWaitingScripts();
    // False when the engine stopped the script.
    bool runOnce(const QString& script);

    QWebView* m_view = nullptr; // child
    QString m_templateHtml;
    QMenu* m_menu = nullptr; // child
    QAction* m_copyPictureAction = nullptr;
    QAction* m_savePictureAction = nullptr;
    QAction* m_copyAction = nullptr;      // the page's own
    QAction* m_selectAllAction = nullptr; // the page's own
    CVZChatLogBridge* m_bridge = nullptr; // child
    QWebHitTestResult m_menuHit;          // where the menu was opened
    std::set<QString> m_recordedFiles;
    QString m_userEmotionsFolder; // set in place of the user's
    QStringList m_earlierParts;   // of a long insert, to go in the latest first
    QTimer m_earlierPartsTimer;
    QStringList m_waitingScripts; // the first was stopped, or runs now
    QTimer m_waitingScriptsTimer;
    bool m_scriptsHeld = false; // said in the log
};
