#include "VZWebPage.h"

#include "VZBoundedSyncRequest.h"
#include "VZFrameSandbox.h"
#include "VZHttpRequest.h"
#include "VZMessageWindow.h"
#include "VZModalRunner.h"
#include "VZPrimarySelectionKeeper.h"
#include "VZScriptText.h"
#include "VZScriptTimeLimit.h"
#include "VZSkinnedMessageBox.h"
#include "VZTopHistoryAsks.h"
#include "VZTopHistoryHold.h"
#include "VZUIUtility.h"
#include "VZWebCookieJar.h"

#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebHitTestResult>
#include <QWebSecurityOrigin>
#include <QWebSettings>

#include <functional>

namespace {

int defaultPort(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url.port(443);
    if (scheme == QLatin1String("http"))
        return url.port(80);
    return url.port(-1);
}

bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The system's CAs and the extra CA file of the HTTP layer; empty while there
// is no extra file (the system's CAs are then used as they are). Read again
// only when the file's path changes: listing the system's CAs is costly.
QList<QSslCertificate> authoritiesWithExtra()
{
    static std::string loadedPath;
    static QList<QSslCertificate> authorities;
    const std::string path = httpCaFile();
    if (path != loadedPath) {
        loadedPath = path;
        authorities.clear();
        const QList<QSslCertificate> extra =
            path.empty() ? QList<QSslCertificate>()
                         : QSslCertificate::fromPath(QString::fromStdString(path), QSsl::Pem,
                                                     QSslCertificate::PatternSyntax::FixedString);
        if (!extra.isEmpty())
            authorities = QSslConfiguration::systemCaCertificates() + extra;
    }
    return authorities;
}

using vzweb::originOf;

// The address a frame's script speaks for: its document's, or its origin's
// while the frame tells no address of its own.
QUrl frameAddress(QWebFrame* frame)
{
    if (frame != nullptr && !frame->url().isEmpty())
        return frame->url();
    return originOf(frame);
}

const QByteArray kRefererHeader = QByteArrayLiteral("Referer");

// Run in a frame's new document before any of its own scripts: its
// document.referrer keeps only the origin of a referrer of another origin
// than own (the frame's). WebKit reads document.referrer from its own
// copy of the request, so the network manager's Referer never reaches it.
// The getter is replaced for good in this realm, and it uses only what it
// took here, so the page cannot fetch the original back nor bend what the
// replacement calls; every frame of such an origin gets it, so another realm
// lends no original either.
const char kLimitReferrerScript[] = R"JS((function (own) {
  var proto = Document.prototype;
  var was = Object.getOwnPropertyDescriptor(proto, 'referrer');
  if (!was || typeof was.get !== 'function' || !was.configurable)
    return false;
  var call = Function.prototype.call;
  var read = call.bind(was.get);
  var exec = call.bind(RegExp.prototype.exec);
  var lower = call.bind(String.prototype.toLowerCase);
  var pattern = /^([a-z][a-z0-9+.-]*:\/\/[^\/?#]*)/i;
  Object.defineProperty(proto, 'referrer', {
    configurable: false,
    enumerable: was.enumerable,
    get: function referrer() {
      var full = read(this);
      if (full === '')
        return '';
      var origin = exec(pattern, full);
      if (origin === null)
        return '';
      return lower(origin[1]) === own ? full : origin[1] + '/';
    }
  });
  return true;
}))JS";
// The engine's error for a load it stopped by its own choice.
constexpr int kLoadStoppedForPolicy = 102;
// Marks the client's own loads of the top frame; never sent.
const QByteArray kOwnLoadHeader = QByteArrayLiteral("X-KWZKF-Own-Load");

// Every request of the pages: only http and https go out (anything else ends
// as an unknown protocol), and https verifies its peer against the system's
// CAs and the extra CA file.
class CVZWebNetworkAccessManager : public QNetworkAccessManager
{
public:
    CVZWebNetworkAccessManager(CVZWebPage* page, const QByteArray& ownMark)
        : QNetworkAccessManager(page), m_page(page), m_cookies(new CVZWebCookieJar(this)), m_ownMark(ownMark)
    {
        setCookieJar(m_cookies);
    }

    // Told of every reply before the engine handles any of it.
    std::function<void(QNetworkReply*)> onReply;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& original, QIODevice* data) override
    {
        if (!isWebScheme(original.url())) {
            qWarning() << "web page: request refused, scheme" << original.url().scheme();
            return QNetworkAccessManager::createRequest(op, QNetworkRequest(QUrl()), data);
        }
        QNetworkRequest request(original);
        m_cookies->attachCookies(request, op == GetOperation || op == HeadOperation,
                                 original.rawHeader(kOwnLoadHeader) == m_ownMark);
        request.setRawHeader(kOwnLoadHeader, QByteArray());
        // The page's own address may carry the session's token: another
        // origin learns nothing of it.
        const QByteArray referer = request.rawHeader(kRefererHeader);
        if (!referer.isEmpty() && !vzweb::sameOrigin(QUrl::fromEncoded(referer), original.url()))
            request.setRawHeader(kRefererHeader, QByteArray());
        if (original.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
            QSslConfiguration tls = request.sslConfiguration();
            tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
            const QList<QSslCertificate> authorities = authoritiesWithExtra();
            if (!authorities.isEmpty())
                tls.setCaCertificates(authorities);
            request.setSslConfiguration(tls);
        }
        QNetworkReply* reply = nullptr;
        if (vzweb::isSynchronousRequest(request)) {
            // Other frames run while it waits.
            CVZWebPage::CWaitScope waiting(m_page);
            reply = vzweb::runSynchronousRequest(this, op, request, data);
        } else {
            reply = QNetworkAccessManager::createRequest(op, request, data);
            if (onReply)
                onReply(reply);
        }
        m_cookies->keepCookiesOf(reply);
        return reply;
    }

private:
    CVZWebPage* m_page;         // the parent
    CVZWebCookieJar* m_cookies; // child of this manager
    const QByteArray m_ownMark;
};

} // namespace

namespace vzweb {

QUrl originOf(QWebFrame* frame)
{
    if (frame == nullptr)
        return QUrl();
    const QWebSecurityOrigin origin = frame->securityOrigin();
    QUrl url;
    url.setScheme(origin.scheme());
    url.setHost(origin.host());
    if (origin.port() > 0)
        url.setPort(origin.port());
    return url;
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && defaultPort(a) == defaultPort(b);
}

EVZNavigation decideNavigation(const QUrl& frameUrl, const QUrl& target, QWebPage::NavigationType type,
                               bool newWindow)
{
    if (newWindow)
        return isBrowserUrl(target) ? EVZNavigation::OpenOutside : EVZNavigation::Drop;
    if (target.scheme().compare(QLatin1String("about"), Qt::CaseInsensitive) == 0)
        return target.path() == QLatin1String("blank") ? EVZNavigation::Load : EVZNavigation::Drop;
    if (!isBrowserUrl(target))
        return EVZNavigation::Drop;
    if (type == QWebPage::NavigationTypeLinkClicked &&
        (!isWebScheme(frameUrl) || !sameOrigin(frameUrl, target)))
        return EVZNavigation::OpenOutside;
    return EVZNavigation::Load;
}

bool topNavigationAllowed(const QUrl& topUrl, const QList<QUrl>& askers, const QUrl& pressedIn)
{
    // Nothing shown yet: nothing to take over.
    if (!isWebScheme(topUrl))
        return true;
    for (const QUrl& asker : askers) {
        // A unique origin (a sandboxed frame) is nobody's.
        const bool known = isWebScheme(asker);
        if (known && sameOrigin(asker, topUrl))
            continue;
        if (known && !pressedIn.isEmpty() && sameOrigin(asker, pressedIn))
            continue;
        return false;
    }
    return true;
}

QString loggableUrl(const QUrl& url)
{
    return QString::fromStdString(maskUrlSecrets(url.toEncoded().toStdString()));
}

} // namespace vzweb

const char* const CVZWebPage::kCertificateMessage =
    QT_TRANSLATE_NOOP("CVZWebPage", "无法安全连接到 %1：该网站的证书未通过验证，页面没有加载。");

const char* const CVZWebPage::kLoadFailedMessage =
    QT_TRANSLATE_NOOP("CVZWebPage", "页面没有打开：无法连接到 %1，请稍后再试。");

const char* const CVZWebPage::kFileNotTakenMessage =
    QT_TRANSLATE_NOOP("CVZWebPage", "文件没有下载：本客户端不保存网页中的文件。");

const char* const CVZWebPage::kScriptBoxTitle = QT_TRANSLATE_NOOP("CVZWebPage", "网页消息");

const char* const CVZWebPage::kScriptBoxSite = QT_TRANSLATE_NOOP("CVZWebPage", "来自 %1 的网页：");

namespace {
// The site of a page that has no address of its own (written by the client).
const char* const kUnknownSite = QT_TRANSLATE_NOOP("CVZWebPage", "本机");
} // namespace

CVZWebPage::CVZWebPage(QObject* parent) : CVZWebPage(nullptr, false)
{
    setParent(parent);
}

CVZWebPage::CVZWebPage(CVZWebPage* owner, bool catcher) : QWebPage(owner), m_owner(owner), m_catcher(catcher)
{
    QWebSettings* web = settings();
    web->setAttribute(QWebSettings::PluginsEnabled, false);
    web->setAttribute(QWebSettings::JavaEnabled, false);
    // A catcher runs nothing: it only hears where its window was sent.
    web->setAttribute(QWebSettings::JavascriptEnabled, !catcher);
    // Only from a user's gesture, as WebKit tells it; createWindow checks
    // the same for itself.
    web->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    web->setAttribute(QWebSettings::JavascriptCanAccessClipboard, false);
    web->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    web->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    web->setAttribute(QWebSettings::XSSAuditingEnabled, true);
    web->setAttribute(QWebSettings::DeveloperExtrasEnabled, false);
    setLinkDelegationPolicy(QWebPage::DontDelegateLinks);
    m_ownMark = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    auto* network = new CVZWebNetworkAccessManager(this, m_ownMark);
    network->onReply = [this](QNetworkReply* reply) { watchClerkLoad(reply); };
    setNetworkAccessManager(network);
    connect(networkAccessManager(), &QNetworkAccessManager::sslErrors, this, &CVZWebPage::onSslErrors);
    connect(this, &QWebPage::loadStarted, this, &CVZWebPage::onLoadStarted);
    connect(this, &QWebPage::loadFinished, this, &CVZWebPage::onLoadFinished);
    // A new top document is told by the top frame's signals, which tell of
    // every frame's load and clearing as well: the top's document element
    // tells which.
    for (auto signal :
         {&QWebFrame::javaScriptWindowObjectCleared, &QWebFrame::provisionalLoad, &QWebFrame::loadStarted})
        connect(mainFrame(), signal, this, &CVZWebPage::checkTopDocument);
    connect(mainFrame(), &QWebFrame::loadFinished, this, &CVZWebPage::checkTopDocument);
    connect(mainFrame(), &QWebFrame::urlChanged, this, &CVZWebPage::checkTopDocument);
    connect(this, &QWebPage::frameCreated, this, &CVZWebPage::onFrameCreated);
    // The top's new document may be of another origin than the page that
    // sent it there.
    connect(mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this, [this] {
        vzweb::guardMutationCallbacks(mainFrame());
        limitReferrer(mainFrame());
        watchTopHistoryAsks(mainFrame());
    });
    // The engine moves the top within its own document unasked.
    if (!catcher)
        m_topHistoryHold = new CVZTopHistoryHold(
            this, [this](const QUrl& target) { return mayMoveTopInHistory(target, true); });
    connect(this, &QWebPage::focusedElementChanged, this, &CVZWebPage::onFocusedElementChanged);
    connect(this, &QWebPage::featurePermissionRequested, this, &CVZWebPage::onFeatureRequested);
    // Made before the engine writes any selection.
    CVZPrimarySelectionKeeper::instance();
    connect(this, &QWebPage::selectionChanged, this, &CVZWebPage::onSelectionChanged);
    // The engine stops the load of a file and hands its answer here.
    setForwardUnsupportedContent(true);
    connect(this, &QWebPage::unsupportedContent, this, &CVZWebPage::onUnsupportedContent);
    connect(this, &QWebPage::downloadRequested, this, &CVZWebPage::onDownloadRequested);
}

CVZWebPage::~CVZWebPage()
{
    // A page still loading reports its end from QWebPage's destructor, when
    // this part is gone already.
    disconnect(this, nullptr, this, nullptr);
    delete m_topHistoryHold;
    disconnect(mainFrame(), nullptr, this, nullptr);
    disconnect(networkAccessManager(), nullptr, this, nullptr);
}

bool CVZWebPage::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        if (!mayHaveKeyboard(currentFrame()))
            takeBackKeyboard();
        return QWebPage::event(event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd: {
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        // Typed keys go where the clerk left the keyboard, not where a
        // script took it.
        if (key && !mayHaveKeyboard(currentFrame()))
            takeBackKeyboard();
        // The clerk's own press: not the release of a key that closed a box.
        const bool press = event->type() == QEvent::MouseButtonPress ||
                           event->type() == QEvent::MouseButtonDblClick ||
                           event->type() == QEvent::KeyPress || event->type() == QEvent::TouchBegin;
        // Noted first: what the page's handler starts is of the press.
        if (press)
            notePress(event);
        // A link followed or a window opened while the event is handled is
        // the user's own doing; the release of a key is not (it may be the
        // release of the key that closed a box), not even just after a press.
        const bool ownAct = event->type() != QEvent::KeyRelease;
        if (ownAct)
            ++m_userInput;
        else
            ++m_keyRelease;
        const bool handled = QWebPage::event(event);
        if (ownAct)
            --m_userInput;
        else
            --m_keyRelease;
        if (press) {
            m_sinceUserInput.start();
            m_inputSinceBox = true;
            // Where the clerk's key (a Tab) moved the keyboard, and what the
            // press or key left focused.
            if (event->type() == QEvent::KeyPress)
                m_clerkFrame = currentFrame();
            if (mayHaveKeyboard(currentFrame()) && currentFrame() != nullptr)
                m_clerkFocus = currentFrame()->findFirstElement(QStringLiteral(":focus"));
        }
        return handled;
    }
    case QEvent::MouseMove: {
        // The clerk's drag selects.
        const bool drag = static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
        m_clerkSelecting += drag ? 1 : 0;
        const bool handled = QWebPage::event(event);
        m_clerkSelecting -= drag ? 1 : 0;
        return handled;
    }
    default:
        return QWebPage::event(event);
    }
}

void CVZWebPage::onSelectionChanged()
{
    // What a script selects stays in the page.
    if (!clerkSelected())
        CVZPrimarySelectionKeeper::instance().refuseLastWrite();
}

bool CVZWebPage::clerkSelected() const
{
    if ((!handlingUserInput() && m_clerkSelecting == 0) || !m_pressedFrame ||
        currentFrame() != m_pressedFrame.data())
        return false;
    // The engine tells no frame: what was written must be the selection of
    // the frame pressed, not one another frame's script made meanwhile.
    QString selected = selectedText();
    selected.replace(QChar(0xa0), QLatin1Char(' '));
    return selected == CVZPrimarySelectionKeeper::instance().lastWriteText();
}

bool CVZWebPage::mayHaveKeyboard(QWebFrame* frame) const
{
    return frame == nullptr || frame == m_clerkFrame.data() ||
           vzweb::sameOrigin(originOf(frame), originOf(mainFrame()));
}

void CVZWebPage::onFocusedElementChanged(const QWebElement&)
{
    QWebFrame* frame = currentFrame();
    if (mayHaveKeyboard(frame)) {
        // The old element loses the focus before a frame takes it.
        const QWebElement focused =
            frame != nullptr ? frame->findFirstElement(QStringLiteral(":focus")) : QWebElement();
        if (!focused.isNull())
            m_clerkFocus = focused;
        return;
    }
    qWarning().noquote() << "web page: a frame of" << siteOf(originOf(frame))
                         << "took the keyboard without a press of the clerk in it, given back";
    // Not from inside WebKit's own change of the focus.
    QPointer<CVZWebPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && !self->mayHaveKeyboard(self->currentFrame()))
            self->takeBackKeyboard();
    });
}

void CVZWebPage::takeBackKeyboard()
{
    QWebFrame* back = m_clerkFocus.isNull() ? nullptr : m_clerkFocus.webFrame();
    if (back != nullptr && mayHaveKeyboard(back)) {
        back->setFocus();
        m_clerkFocus.setFocus();
    } else {
        mainFrame()->setFocus();
    }
}

void CVZWebPage::notePress(QEvent* event)
{
    m_windowsThisPress = 0;
    m_outsideThisPress = 0;
    QWebFrame* frame = nullptr;
    m_pressedLink = QUrl();
    m_clerkLoads.clear();
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const QWebHitTestResult hit = mainFrame()->hitTestContent(static_cast<QMouseEvent*>(event)->pos());
        frame = hit.frame();
        leaveFocusFor(frame);
        m_pressedLink = hit.linkUrl();
        // The keyboard follows the clerk's pointer.
        m_clerkFrame = frame != nullptr ? frame : mainFrame();
    }
    if (frame == nullptr)
        frame = currentFrame();
    m_pressedFrame = frame != nullptr ? frame : mainFrame();
    m_pressedIn = originOf(m_pressedFrame);
    m_sinceUserInput.start();
}

void CVZWebPage::leaveFocusFor(QWebFrame* pressed)
{
    QWebFrame* left = currentFrame();
    if (pressed == nullptr || left == nullptr || left == pressed)
        return;
    // WebKit would blur the frame left while it handles the press, and all
    // its handlers run then would pass for the clerk's: they run now, with
    // no press (not even the last one) in force.
    m_sinceUserInput.invalidate();
    m_pressedIn = QUrl();
    m_pressedFrame = nullptr;
    const QWebElement focused = left->findFirstElement(QStringLiteral(":focus"));
    if (!focused.isNull())
        QWebElement(focused).evaluateJavaScript(QStringLiteral("this.blur()"));
    pressed->setFocus();
}

bool CVZWebPage::pressedIn(QWebFrame* frame) const
{
    return frame != nullptr && m_pressedFrame &&
           (frame == m_pressedFrame.data() || vzweb::sameOrigin(originOf(frame), m_pressedIn));
}

CVZWebPage::CWaitScope::CWaitScope(CVZWebPage* page) : m_page(page)
{
    if (m_page)
        ++m_page->m_waitingInPress;
}

CVZWebPage::CWaitScope::~CWaitScope()
{
    if (m_page)
        --m_page->m_waitingInPress;
}

void CVZWebPage::watchClerkLoad(QNetworkReply* reply)
{
    if (m_clerkLoads.isEmpty() || reply->request().originatingObject() != mainFrame() ||
        !m_clerkLoads.contains(reply->url()))
        return;
    // Heard before the engine reads the answer, so a redirect's target is
    // known when the engine asks whether to follow it.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QUrl next = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (next.isValid() && !m_clerkLoads.contains(reply->url().resolved(next)))
            m_clerkLoads << reply->url().resolved(next);
    });
}

bool CVZWebPage::pressedJustNow() const
{
    if (m_waitingInPress > 0 || m_keyRelease > 0)
        return false;
    return handlingUserInput() ||
           (m_sinceUserInput.isValid() && m_sinceUserInput.elapsed() <= kAskedWithinMs);
}

QWebPage* CVZWebPage::createWindow(WebWindowType type)
{
    if (m_catcher)
        return nullptr;
    if (type == WebModalDialog) {
        // QtWebKit would wait in a loop of its own until the dialog's page
        // is deleted, which cannot happen inside that loop.
        qWarning() << "web page: a modal dialog was refused";
        return nullptr;
    }
    if (!handlingUserInput()) {
        qWarning() << "web page: a new window without a click of the user was refused";
        return nullptr;
    }
    if (m_windowsThisPress >= 1) {
        qWarning() << "web page: a second new window on one press of the clerk was refused";
        return nullptr;
    }
    ++m_windowsThisPress;
    // Freed as soon as it caught its address, or after a while when it is
    // never sent anywhere (window.open('')).
    // The one of an earlier press hands nothing on any more.
    if (m_lastCatcher)
        m_lastCatcher->deleteLater();
    auto* catcher = new CVZWebPage(this, true);
    QTimer::singleShot(kCatcherLifetimeMs, catcher, &QObject::deleteLater);
    m_lastCatcher = catcher;
    return catcher;
}

bool CVZWebPage::acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request,
                                         NavigationType type)
{
    const QUrl target = request.url();
    if (m_catcher) {
        if (m_owner)
            m_owner->handOutside(target);
        deleteLater();
        return false;
    }
    const bool top = frame != nullptr && frame == mainFrame();
    if (frame != nullptr && !top)
        vzweb::holdFromTop(frame, target, originOf(mainFrame()));
    // Where the clerk's press sent the top, or a redirect on its way there.
    const bool clerkLoad = top && m_clerkLoads.contains(target);
    if (top && type == NavigationTypeBackOrForward && !mayMoveTopInHistory(target, false))
        return false;
    if (top && !clerkLoad && type != NavigationTypeBackOrForward && type != NavigationTypeReload &&
        !mayNavigateTop(request))
        return false;
    const QUrl frameUrl = frame ? (frame->url().isEmpty() ? frame->baseUrl() : frame->url()) : QUrl();
    switch (vzweb::decideNavigation(frameUrl, target, type, frame == nullptr)) {
    case vzweb::EVZNavigation::Load:
        // Only the link the clerk clicked, not one a script clicks meanwhile.
        if (top && type == NavigationTypeLinkClicked && handlingUserInput() && m_pressedLink == target) {
            endSilence("the clerk followed a link");
            m_clerkLoads << target;
        }
        return QWebPage::acceptNavigationRequest(frame, request, type);
    case vzweb::EVZNavigation::OpenOutside:
        // A redirect answers long after the press.
        handOutside(target, clerkLoad);
        if (clerkLoad)
            m_clerkLoads.clear();
        return false;
    case vzweb::EVZNavigation::Drop:
        break;
    }
    qWarning() << "web page: navigation dropped, scheme" << target.scheme();
    return false;
}

bool CVZWebPage::mayNavigateTop(const QNetworkRequest& request)
{
    // The client's own address and the redirects on its way: the mark goes
    // with the request WebKit keeps, and no document can set it.
    if (request.rawHeader(kOwnLoadHeader) == m_ownMark)
        return true;
    // No frame of another origin can ask: the top's origin asks.
    if (vzweb::everyOtherOriginHeld(mainFrame()))
        return true;
    const QUrl pressedIn = pressedJustNow() ? m_pressedIn : QUrl();
    const QList<QUrl> askers = askersOf(request);
    if (vzweb::topNavigationAllowed(mainFrame()->url(), askers, pressedIn))
        return true;
    QStringList sites;
    for (const QUrl& asker : askers) {
        const QString site = siteOf(asker);
        if (!sites.contains(site))
            sites << (site.isEmpty() ? QStringLiteral("?") : site);
    }
    qWarning().noquote() << "web page: the top page was not sent to" << vzweb::loggableUrl(request.url())
                         << "by a frame of" << sites.join(QStringLiteral(" or "))
                         << "- not its origin, and no press of the clerk in it";
    return false;
}

bool CVZWebPage::mayMoveTopInHistory(const QUrl& target, bool started)
{
    // The engine has moved the history's cursor to where the top goes; it
    // moves it back when the move is refused.
    const int index = history()->currentItemIndex();
    const QWebElement document = mainFrame()->documentElement();
    // The navigation bar's back and forward; what the move is redirected to
    // goes with it.
    if (m_clerkLeaving > 0) {
        if (!started) {
            m_historyAllowedIndex = index;
            m_historyAllowedIn = document;
        }
        return true;
    }
    if (index == m_historyAllowedIndex && document == m_historyAllowedIn) {
        // Within the page the document stays: what was asked is used up.
        if (started)
            m_historyAllowedIndex = -1;
        return true;
    }
    // The hold tells what it kept.
    if (started)
        return false;
    qWarning().noquote() << "web page: the top page was kept in its place in the history, not moved to"
                         << vzweb::loggableUrl(target)
                         << "- only the navigation bar and the top page's own scripts move it";
    return false;
}

void CVZWebPage::watchTopHistoryAsks(QWebFrame* frame)
{
    if (m_catcher)
        return;
    QPointer<CVZWebPage> self(this);
    CVZTopHistoryAsks::watch(frame, [self](QWebFrame* asker, int steps) {
        // Asked again by the time the move runs, or by the frame's own
        // document no longer: what it tells then is nobody's.
        if (!self || steps == 0 || !vzweb::speaksForTop(asker))
            return;
        const int target = self->history()->currentItemIndex() + steps;
        if (target < 0 || target >= self->history()->count())
            return;
        self->m_historyAllowedIndex = target;
        self->m_historyAllowedIn = self->mainFrame()->documentElement();
    });
}

QList<QUrl> CVZWebPage::askersOf(const QNetworkRequest& request) const
{
    const QUrl top = originOf(mainFrame());
    const QUrl referer = QUrl::fromEncoded(request.rawHeader(kRefererHeader));
    // A document tells only its own address, or none.
    if (isWebScheme(referer) && !vzweb::sameOrigin(referer, top))
        return {referer};
    // The link the clerk is clicking.
    if (handlingUserInput() && m_pressedLink.isValid() && m_pressedLink == request.url())
        return {m_pressedIn};
    // A child a script made asks in the top's name: its maker may have.
    QList<QUrl> askers{top};
    askers += m_childMakers;
    if (!isWebScheme(referer)) {
        // A link without referrer asks in nobody's: any frame may have.
        QList<QWebFrame*> frames{mainFrame()};
        for (int i = 0; i < frames.size(); ++i) {
            askers << originOf(frames[i]);
            frames += frames[i]->childFrames();
        }
    }
    return askers;
}

void CVZWebPage::onFrameCreated(QWebFrame* frame)
{
    // A new frame's first document belongs to the document that made it
    // (its parent) and may be gone before what it asked for is decided.
    auto* maker = qobject_cast<QWebFrame*>(frame->parent());
    if (maker == nullptr)
        return;
    // Each new document of the frame has a new realm: the signal comes
    // once it is there, before any of its scripts runs.
    connect(frame, &QWebFrame::javaScriptWindowObjectCleared, this, [this, frame] {
        vzweb::guardMutationCallbacks(frame);
        limitReferrer(frame);
        watchTopHistoryAsks(frame);
    });
    const QUrl origin = originOf(maker);
    if (!m_childMakers.contains(origin))
        m_childMakers << origin;
}

void CVZWebPage::limitReferrer(QWebFrame* frame)
{
    // Every realm: a document of the referrer's own origin reads it whole,
    // any other only its origin, whether frame or top, however it came.
    const QUrl own = originOf(frame);
    const QVariant done = frame->evaluateJavaScript(QStringLiteral("%1(%2)").arg(
        QLatin1String(kLimitReferrerScript), vzscript::jsString(own.toString(QUrl::FullyEncoded).toLower())));
    if (!done.toBool())
        qWarning().noquote() << "web page: the referrer of a frame of" << siteOf(own)
                             << "could not be limited";
}

void CVZWebPage::openAddress(const QUrl& url)
{
    endSilence("the client opened an address");
    QNetworkRequest request(url);
    request.setRawHeader(kOwnLoadHeader, m_ownMark);
    ++m_clerkLeaving;
    mainFrame()->load(request);
    --m_clerkLeaving;
}

void CVZWebPage::triggerAction(WebAction action, bool checked)
{
    switch (action) {
    case Back:
    case Forward:
    case Reload:
    case ReloadAndBypassCache:
        endSilence("the clerk navigated");
        // The page is asked whether it may be left while this runs.
        ++m_clerkLeaving;
        QWebPage::triggerAction(action, checked);
        --m_clerkLeaving;
        return;
    default:
        break;
    }
    QWebPage::triggerAction(action, checked);
}

void CVZWebPage::javaScriptAlert(QWebFrame* frame, const QString& message)
{
    if (mayShowScriptBox(frame, "alert"))
        runScriptBox(frame, message, CVZMessageBox::kOk);
}

bool CVZWebPage::javaScriptConfirm(QWebFrame* frame, const QString& message)
{
    // The question of a page being left (beforeunload) by the client's own
    // controls: they always leave.
    if (m_clerkLeaving > 0) {
        qInfo().noquote() << "web page: left without asking, for" << siteOf(frameAddress(frame));
        return true;
    }
    if (!mayShowScriptBox(frame, "confirm"))
        return false;
    return runScriptBox(frame, message, CVZMessageBox::kOk | CVZMessageBox::kCancel) == 1;
}

bool CVZWebPage::javaScriptPrompt(QWebFrame* frame, const QString&, const QString&, QString*)
{
    // A box that takes the clerk's typing looks like the client's own and
    // hands what is typed to the page: never shown.
    qWarning().noquote() << "web page: a script's prompt was refused, from" << siteOf(frameAddress(frame));
    return false;
}

QString CVZWebPage::siteOf(const QUrl& url)
{
    const QString host = url.host(QUrl::FullyEncoded);
    if (host.isEmpty())
        return QString();
    const int port = url.port(-1);
    return port < 0 || port == defaultPort(url.adjusted(QUrl::RemovePort))
               ? host
               : host + QLatin1Char(':') + QString::number(port);
}

bool CVZWebPage::mayShowScriptBox(QWebFrame* frame, const char* kind)
{
    const QString site = siteOf(frameAddress(frame));
    if (m_silenced && !scriptBoxesSilenced())
        endSilence("its silence is over");
    const char* refusal = nullptr;
    if (frame == nullptr || frame != mainFrame())
        refusal = "not the page's own top frame";
    else if (m_silenced)
        refusal = "the page is silenced";
    else if (!pressedJustNow())
        refusal = "no click or key of the clerk asked for it";
    else if (followsLastBox() && m_boxesInARow >= kBoxesInARow) {
        m_silenced = true;
        m_silencedAt = vzplat::timerClock().now();
        refusal = "the page raised one box after another and is silenced";
    }
    if (refusal == nullptr)
        return true;
    qWarning().noquote() << "web page: a script's" << kind << "was refused, from" << site << "-" << refusal;
    return false;
}

int CVZWebPage::runScriptBox(QWebFrame* frame, const QString& message, int buttons)
{
    m_boxesInARow = followsLastBox() ? m_boxesInARow + 1 : 1;
    QString shown = message;
    if (shown.size() > kMessageMaxChars)
        shown = shown.left(kMessageMaxChars) + QChar(0x2026);
    CVZMessageBox box(tr(kScriptBoxTitle), QString(), buttons, view());
    QLabel* label = box.textLabel();
    // The site comes first and stays whole in view: the message below it is
    // the page's own and may be long.
    QString site = siteOf(frameAddress(frame));
    if (site.isEmpty())
        site = tr(kUnknownSite);
    // The line wraps at its blanks; a host wider than the box loses its
    // start, as its end names who owns it.
    const QString siteLine =
        tr(kScriptBoxSite).arg(label->fontMetrics().elidedText(site, Qt::ElideLeft, label->width()));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(siteLine + QLatin1Char('\n') + shown);
    int result = 0;
    {
        CWaitScope waiting(this);
        result = box.exec();
    }
    m_sinceScriptBox.start();
    m_inputSinceBox = false;
    return result;
}

bool CVZWebPage::followsLastBox() const
{
    return !m_inputSinceBox && m_sinceScriptBox.isValid() && m_sinceScriptBox.elapsed() <= kFollowingWithinMs;
}

bool CVZWebPage::scriptBoxesSilenced() const
{
    return m_silenced && vzplat::timerClock().now() - m_silencedAt < kSilencedForMs;
}

void CVZWebPage::endSilence(const char* why)
{
    if (m_silenced)
        qInfo() << "web page: script boxes allowed again," << why;
    m_silenced = false;
    m_boxesInARow = 0;
    m_sinceScriptBox.invalidate();
}

void CVZWebPage::checkTopDocument()
{
    const QWebElement element = mainFrame()->documentElement();
    // From none to the first: the document that was there is still there.
    const bool replaced = !m_topElement.isNull() && element != m_topElement;
    m_topElement = element;
    if (replaced)
        onTopDocument();
}

void CVZWebPage::onTopDocument()
{
    m_childMakers.clear();
    m_historyAllowedIndex = -1;
    // A press belongs to the document it was made in. A silenced page stays
    // silent: it may load itself again as often as it likes.
    m_sinceUserInput.invalidate();
    m_pressedIn = QUrl();
    m_pressedLink = QUrl();
}

void CVZWebPage::onFeatureRequested(QWebFrame* frame, QWebPage::Feature feature)
{
    qWarning().noquote() << "web page: a request for"
                         << (feature == Geolocation ? "the location" : "notifications") << "was denied, from"
                         << siteOf(frameAddress(frame));
    setFeaturePermission(frame, feature, PermissionDeniedByUser);
}

QString CVZWebPage::chooseFile(QWebFrame* frame, const QString& suggestedFile)
{
    Q_UNUSED(suggestedFile);
    if (m_catcher || !handlingUserInput()) {
        qWarning().noquote() << "web page: a file chooser without a press of the clerk was refused, from"
                             << siteOf(frameAddress(frame));
        return QString();
    }
    // Only for the input pressed, or one its frame's script clicks.
    if (!pressedIn(frame)) {
        qWarning().noquote()
            << "web page: a file chooser of a frame the clerk did not press in was refused, from"
            << siteOf(frameAddress(frame));
        return QString();
    }
    CWaitScope waiting(this);
    QFileDialog dialog(view(), QString(), QDir::homePath());
    dialog.setObjectName(QStringLiteral("webPageFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (runModal(dialog) != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

void CVZWebPage::javaScriptConsoleMessage(const QString& message, int, const QString&)
{
    if (!message.contains(QLatin1String("'allow-top-navigation'")))
        return;
    // The message names the asking frame's address last.
    static const QRegularExpression from(QStringLiteral("from frame with URL '([^']*)'"));
    const QString asker = from.match(message).captured(1);
    qWarning().noquote() << "web page: the top page was not sent to where a frame of" << siteOf(QUrl(asker))
                         << "asked - a frame of another origin does not move it";
}

void CVZWebPage::handOutside(const QUrl& url, bool clerksLoad)
{
    if (!isBrowserUrl(url)) {
        qWarning() << "web page: new window dropped, scheme" << url.scheme();
        return;
    }
    // A catcher hands its address to its opener, which must still be
    // handling the user's click.
    if (!handlingUserInput() && !clerksLoad) {
        qWarning().noquote() << "web page: browser not opened without a click of the user for"
                             << vzweb::loggableUrl(url);
        return;
    }
    // One press opens the browser once, however many windows it asked for.
    if (m_outsideThisPress >= 1) {
        qWarning().noquote() << "web page: browser not opened a second time on one press for"
                             << vzweb::loggableUrl(url);
        return;
    }
    ++m_outsideThisPress;
    emit openlink(url);
}

void CVZWebPage::onSslErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    QStringList reasons;
    for (const QSslError& error : errors)
        reasons << error.errorString();
    qWarning().noquote() << "web page: certificate not accepted for" << vzweb::loggableUrl(reply->url())
                         << "-" << reasons.join(QStringLiteral("; "));
    m_certificateFailed = true;
    m_failedHost = reply->url().host();
}

void CVZWebPage::onLoadStarted()
{
    m_certificateFailed = false;
}

bool CVZWebPage::supportsExtension(Extension extension) const
{
    return extension == ErrorPageExtension;
}

bool CVZWebPage::extension(Extension extension, const ExtensionOption* option, ExtensionReturn* output)
{
    if (extension != ErrorPageExtension || option == nullptr || output == nullptr)
        return false;
    // WebKit's own failure page shows the whole address, token and all.
    const auto* failure = static_cast<const ErrorPageExtensionOption*>(option);
    // Not a failure: the engine stopped the load as the answer is a file or
    // asks to stay (204); the page stays as it was.
    if (failure->domain == WebKit && failure->error == kLoadStoppedForPolicy)
        return false;
    auto* page = static_cast<ErrorPageExtensionReturn*>(output);
    const QString message = m_certificateFailed
                                ? tr(kCertificateMessage).arg(htmlEscaped(m_failedHost))
                                : tr(kLoadFailedMessage).arg(htmlEscaped(vzweb::loggableUrl(failure->url)));
    qWarning().noquote() << "web page: load failed for" << vzweb::loggableUrl(failure->url) << "- error"
                         << failure->error;
    page->contentType = QStringLiteral("text/html");
    page->encoding = QStringLiteral("utf-8");
    page->content = messagePage(message).toUtf8();
    return true;
}

void CVZWebPage::onUnsupportedContent(QNetworkReply* reply)
{
    // Handed over by the engine; nothing more of it is read.
    reply->abort();
    reply->deleteLater();
    qWarning().noquote() << "web page: a file was not taken from" << vzweb::loggableUrl(reply->url());
    emit fileNotTaken(reply->url());
}

void CVZWebPage::onDownloadRequested(const QNetworkRequest& request)
{
    qWarning().noquote() << "web page: a file was not taken from" << vzweb::loggableUrl(request.url());
    emit fileNotTaken(request.url());
}

QString CVZWebPage::messagePage(const QString& message)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                          "<body style=\"font-family:sans-serif;color:#333333;margin:24px;\">"
                          "<p style=\"color:#b00000;font-size:14px;\">%1</p></body></html>")
        .arg(message);
}

void CVZWebPage::onLoadFinished(bool ok)
{
    if (ok || !m_certificateFailed)
        return;
    const QString html = messagePage(tr(kCertificateMessage).arg(htmlEscaped(m_failedHost)));
    QPointer<CVZWebPage> self(this);
    // Not from inside the failing load's own notification.
    QTimer::singleShot(0, this, [self, html] {
        if (!self)
            return;
        self->mainFrame()->setHtml(html);
        self->m_certificateFailed = true;
    });
}

bool CVZWebPage::shouldInterruptJavaScript()
{
    qWarning().noquote() << "web page: a script that ran too long was stopped, on"
                         << siteOf(frameAddress(mainFrame()));
    return true;
}
