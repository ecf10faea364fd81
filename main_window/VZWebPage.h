#pragma once
// The page class of every embedded web view (the management tab, the news
// pop-up, the sign-up page, the chat-history page). It keeps the client's own
// view on the page it was given:
// - a link or script that asks for a new window never gets one: the address
//   goes to openlink (http and https only, anything else is dropped) and the
//   page stays where it is;
// - a link the user follows out of the frame's own origin goes to openlink
//   too; addresses that are neither http nor https are never loaded;
// - a modal dialog (showModalDialog) is never opened: QtWebKit would run a
//   loop of its own until the dialog's page is gone, which stops the page's
//   timers and leaves the loop to be ended from a deleted page at the exit;
// - a frame sends the top page elsewhere only when it is of the top page's
//   origin, or the clerk pressed inside that frame just before; a press
//   belongs to the top document it was made in and ends with it. WebKit
//   does not tell which document asked: a Referer of another origin names
//   it, but a document without an address of its own (a child a script
//   made) asks in the top's name or in nobody's, so then every origin that
//   could have asked must be allowed to;
// - the top page moves back or forward through the tab's history only by the
//   navigation bar or by a script of its own origin (VZTopHistoryAsks.h):
//   a frame's history moves its own frame, never the top, as a frame of
//   another origin moves the top no other way either, not even between the
//   entries of the top's own document (VZTopHistoryHold.h);
// - the keyboard goes to a frame of another origin only after the clerk
//   pressed in it (or moved there with a key): a frame that takes the focus
//   by script gives it back at once, and the clerk's keys go where the clerk
//   clicked;
// - a file chooser opens only on the clerk's press, through the modal
//   runner; location and notification requests are denied;
// - openlink is emitted only while the page handles a click or key of the
//   user: a script alone (window.open, a scripted click(), a timer) never
//   opens the browser, and one press opens it at most once; the page made
//   to catch a new window's address goes once it caught it, or soon;
// - an answer that is a file (an attachment, a type no page shows, a link
//   with download) is not taken: the page stays as it was, and
//   fileNotTaken tells its address;
// - certificates are verified (the extra CA file of the HTTP layer is
//   trusted besides the system's); a page whose certificate fails is not
//   loaded and the view says so instead of staying blank; a page that fails
//   otherwise is replaced by a message naming its address masked;
// - a script speaks to the clerk only when asked: its alert and confirm are
//   shown only for the page's own top frame, while or shortly after the
//   clerk clicked or typed in the page, as the client's own message box
//   (plain text, through the modal runner) that names the site speaking; a
//   page that raises them one after another, unasked in between, is
//   silenced until the clerk navigates the tab (a link, the navigation bar,
//   a new address) or for kSilencedForMs, not merely until the page loads
//   itself again; prompt is never shown and answers as cancelled; a refused
//   alert shows nothing and a refused confirm answers as cancelled; the
//   navigation bar and the client's own addresses always leave the page
//   (its beforeunload question is answered "leave" unseen); a key's release
//   and a script's click are never the clerk's;
// - a press is the act of the frame it lands in: the frame it takes the
//   focus from loses it before the press is handled, a file chooser opens
//   only for that frame, and what runs while the client waits in a box, a
//   dialog or a request inside the press is nobody's press; a link the
//   clerk followed still opens outside when it redirects to another origin;
// - a request to another origin carries no Referer, and a document (a
//   frame's or the top's, however it got there) reads in document.referrer
//   at most the origin of a referrer of another origin than its own (the
//   page's address may hold the session's token);
// - cookies go with a request as a current browser sends them, by their
//   SameSite and the frames the request comes through (VZWebCookieJar.h);
// - only a selection the clerk made (a press, a drag, a key) in the frame
//   pressed reaches the primary selection; a script's is kept from it, also
//   one another frame's script makes during the clerk's press;
// - plug-ins and Java are off; addresses are logged only masked.
// GUI thread only.

#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>

class CVZTopHistoryHold;
class QNetworkReply;
class QSslError;

namespace vzweb {

// What becomes of an address the page is asked to go to.
enum class EVZNavigation
{
    Load,        // the frame loads it
    OpenOutside, // handed to the system browser, the frame stays
    Drop,        // neither
};

// The decision for a navigation of the given type from a frame showing
// frameUrl; newWindow when the request asks for a new window.
EVZNavigation decideNavigation(const QUrl& frameUrl, const QUrl& target, QWebPage::NavigationType type,
                               bool newWindow);

// Same scheme, host and port (default ports filled in).
bool sameOrigin(const QUrl& a, const QUrl& b);

// The origin of a frame's document as an address (scheme, host, port); empty
// for no frame.
QUrl originOf(QWebFrame* frame);

// Whether a navigation of the top frame that showed topUrl may go on:
// askers are the origins of every document that may have asked for it (one
// when the asker is known); pressedIn the origin of the frame the clerk
// pressed in just before, empty when there was no such press. Every asker
// must be of the top's origin or the one pressed in, whatever the address.
bool topNavigationAllowed(const QUrl& topUrl, const QList<QUrl>& askers, const QUrl& pressedIn);

// An address as it may be logged: secrets in the query and the user info masked.
QString loggableUrl(const QUrl& url);

} // namespace vzweb

class CVZWebPage : public QWebPage
{
    Q_OBJECT

public:
    // The text the view shows in place of a page whose certificate failed;
    // %1 is the host.
    static const char* const kCertificateMessage;
    // The text the view shows in place of a page that could not be loaded;
    // %1 is its address with its secrets masked.
    static const char* const kLoadFailedMessage;
    // What the clerk is told when a page offered a file.
    static const char* const kFileNotTakenMessage;
    // The title of a script's message box.
    static const char* const kScriptBoxTitle;
    // The first line of a script's message box; %1 is the site that speaks.
    static const char* const kScriptBoxSite;
    // How long after the clerk's click or key in the page a script's box
    // still counts as asked for (the few seconds browsers give a click).
    static constexpr int kAskedWithinMs = 5000;
    // A box asked for this soon after the page's previous one closed, with
    // no click or key of the clerk in the page in between, follows it; the
    // page may show this many in a row, the next silences it.
    static constexpr int kFollowingWithinMs = 3000;
    static constexpr int kBoxesInARow = 2;
    // How long a silenced page stays silent when the clerk does not navigate
    // the tab (by the platform's timer clock).
    static constexpr qint64 kSilencedForMs = 5 * 60 * 1000;
    // How long the page made to catch a new window's address lives when it
    // is sent nowhere.
    static constexpr int kCatcherLifetimeMs = 5000;
    // The longest message a box shows; the rest is cut off.
    static constexpr int kMessageMaxChars = 500;

    explicit CVZWebPage(QObject* parent = nullptr);
    ~CVZWebPage() override;

    // True while the last load failed on a certificate (the view shows the
    // message instead).
    bool certificateFailed() const { return m_certificateFailed; }

    // True while the page handles a mouse button or key event of the user,
    // not while it waits in one of the client's own dialogs or requests.
    bool handlingUserInput() const { return m_userInput > 0 && m_waitingInPress == 0; }

    // While one lives, what runs (a box, a dialog, a request's own loop:
    // other frames' timers and loads) is not the clerk's act.
    class CWaitScope
    {
    public:
        explicit CWaitScope(CVZWebPage* page);
        ~CWaitScope();
        CWaitScope(const CWaitScope&) = delete;
        CWaitScope& operator=(const CWaitScope&) = delete;

    private:
        QPointer<CVZWebPage> m_page;
    };

    // True once the page raised boxes one after another: it shows none until
    // the clerk navigates the tab or kSilencedForMs passed.
    bool scriptBoxesSilenced() const;

    // Loads an address of the client's own (home, a pop-up's page) into the
    // top frame, whatever frame is in it; a silenced page speaks again.
    void openAddress(const QUrl& url);

    // The navigation bar's back, forward and reload are the clerk's own
    // navigation: a silenced page speaks again.
    void triggerAction(WebAction action, bool checked = false) override;

    // The site of an address as a box names it: the host (its ASCII form),
    // with the port when it is not the scheme's own.
    static QString siteOf(const QUrl& url);

    // A script that runs too long is stopped, never with a box asking the
    // clerk (the base class would ask); the engine's own limit stops it
    // where this is not asked (VZScriptTimeLimit.h).
    bool shouldInterruptJavaScript() override;

signals:
    // An address to open in the system browser; always http or https.
    void openlink(QUrl url);
    // A file the page offered was not taken.
    void fileNotTaken(QUrl url);

protected:
    bool event(QEvent* event) override;
    QWebPage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request,
                                 NavigationType type) override;
    void javaScriptAlert(QWebFrame* frame, const QString& message) override;
    bool javaScriptConfirm(QWebFrame* frame, const QString& message) override;
    bool javaScriptPrompt(QWebFrame* frame, const QString& message, const QString& defaultValue,
                          QString* result) override;
    QString chooseFile(QWebFrame* frame, const QString& suggestedFile) override;
    // Where the engine held a frame from the top, the log says so.
    void javaScriptConsoleMessage(const QString& message, int lineNumber, const QString& sourceID) override;
    bool supportsExtension(Extension extension) const override;
    bool extension(Extension extension, const ExtensionOption* option, ExtensionReturn* output) override;

private slots:
    void onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);
    void onLoadStarted();
    void onLoadFinished(bool ok);
    void onFeatureRequested(QWebFrame* frame, QWebPage::Feature feature);
    void onFocusedElementChanged(const QWebElement& element);
    void onUnsupportedContent(QNetworkReply* reply);
    void onDownloadRequested(const QNetworkRequest& request);
    void onSelectionChanged();

private:
    // A page that only catches the first address a script's new window is
    // sent to and hands it to owner.
    CVZWebPage(CVZWebPage* owner, bool catcher);
    // clerksLoad: the clerk's press sent the top there, some time ago.
    void handOutside(const QUrl& url, bool clerksLoad = false);
    // A page of one message in place of one that did not load.
    static QString messagePage(const QString& message);
    // Whether a script box of frame may be shown now; says why not in the log.
    bool mayShowScriptBox(QWebFrame* frame, const char* kind);
    // Runs the box of a script of frame; its result code.
    int runScriptBox(QWebFrame* frame, const QString& message, int buttons);
    void checkTopDocument();
    void onTopDocument();
    // True when a box now would follow the last one (see kFollowingWithinMs).
    bool followsLastBox() const;
    // True while or shortly after a press of the clerk in the top document.
    bool pressedJustNow() const;
    // Notes where a press of the clerk lands, before the page handles it.
    void notePress(QEvent* event);
    // Whether frame is where the clerk's press landed, or of its origin.
    bool pressedIn(QWebFrame* frame) const;
    // Whether the selection just written is the clerk's: made while the
    // clerk presses, drags or types in the frame pressed, and of that frame.
    bool clerkSelected() const;
    // Moves the focus to the frame a press lands in before the press is
    // handled: what the frame left runs on losing it is its own act.
    void leaveFocusFor(QWebFrame* pressed);
    // Follows the redirects of an address the clerk's press sent the top to.
    void watchClerkLoad(QNetworkReply* reply);
    // Whether a navigation of the top frame (not by the history) may go on.
    bool mayNavigateTop(const QNetworkRequest& request);
    // Whether a move of the top frame through the history to target may go
    // on: asked by the navigation bar or by the top's own origin. started:
    // the move is under way (within the top's document, or committing).
    bool mayMoveTopInHistory(const QUrl& target, bool started);
    // Lets the realms of frame that may speak for the top tell where they
    // ask the history to go.
    void watchTopHistoryAsks(QWebFrame* frame);
    // The origins that may have asked for a navigation of the top frame.
    QList<QUrl> askersOf(const QNetworkRequest& request) const;
    void onFrameCreated(QWebFrame* frame);
    // Gives the new document of frame only the origin of a referrer of
    // another origin than its own.
    void limitReferrer(QWebFrame* frame);
    void endSilence(const char* why);
    // Whether frame may have the keyboard: of the top's origin, or where the
    // clerk went.
    bool mayHaveKeyboard(QWebFrame* frame) const;
    // Gives the keyboard back to where the clerk left it, from a frame that
    // took it by script.
    void takeBackKeyboard();

    CVZWebPage* m_owner = nullptr; // the opener, for a catcher page; not owned
    bool m_catcher = false;
    bool m_certificateFailed = false;
    int m_userInput = 0;      // depth of user input events being handled
    int m_clerkSelecting = 0; // depth of the clerk's drags being handled
    QPointer<CVZWebPage> m_lastCatcher;
    int m_windowsThisPress = 0;         // catchers made since the clerk's last press
    int m_outsideThisPress = 0;         // browsers opened since the clerk's last press
    int m_clerkLeaving = 0;             // depth of the client's own navigations being started
    QElapsedTimer m_sinceUserInput;     // from the last press, in this top document
    QUrl m_pressedIn;                   // the origin of the frame of that press
    QUrl m_pressedLink;                 // the link under the clerk's pointer at that press
    QPointer<QWebFrame> m_pressedFrame; // the frame of that press
    int m_waitingInPress = 0;           // depth of CWaitScope
    int m_keyRelease = 0;               // depth of key releases being handled
    QList<QUrl> m_clerkLoads;           // where the clerk's press sent the top, and its redirects
    QList<QUrl> m_childMakers;          // origins of frames that made a frame, in this top document
    int m_historyAllowedIndex = -1;     // where the top may go through the history, from m_historyAllowedIn
    QWebElement m_historyAllowedIn;     // the top's document element when it was allowed
    QPointer<QWebFrame> m_clerkFrame;   // where the clerk last pressed or moved by key
    QWebElement m_clerkFocus;           // the last element focused in a frame that may have the keyboard
    QWebElement m_topElement;           // the top document's element, to tell a new document
    QByteArray m_ownMark;               // marks openAddress's requests (and their redirects)
    QElapsedTimer m_sinceScriptBox;     // from the close of the last box shown
    int m_boxesInARow = 0;
    bool m_inputSinceBox = false; // a press of the clerk since the last box closed
    bool m_silenced = false;
    qint64 m_silencedAt = 0; // timer clock
    QString m_failedHost;
    // A child; gone before the base class's destructor tells it of the page.
    QPointer<CVZTopHistoryHold> m_topHistoryHold;
};
