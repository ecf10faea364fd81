#include "VZScriptTimeLimit.h"

#include "VZClerkWait.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

const char* const kWatchdogVariable = "JSC_watchdog";
// The class of the engine's work-queue items, whose timers carry its watchdog.
const char* const kWorkItemClass = "WTF::WorkQueue::WorkItemQt";
// The engine's own limit: it stops nothing earlier, so a way out that must
// stop a script waits no longer than this; the page's limit is the hold.
constexpr int kEngineLimitMs = 2000;
// A held item looks again this soon (a way out may have begun meanwhile).
constexpr qint64 kLookAgainMs = 250;
constexpr qint64 kNsPerMs = 1000 * 1000;

bool g_engineStarted = false;
std::atomic<bool> g_inForce{false};
std::atomic<int> g_limitMs{vzweb::kScriptRunLimitMs};
std::atomic<int> g_itemsArmed{0};
std::atomic<int> g_engineLimitMs{kEngineLimitMs};
std::atomic<int> g_ownScripts{0};
std::atomic<bool> g_stopNow{false};
// Where the script the engine armed for last began (steady clock, ns).
std::atomic<qint64> g_scriptStartNs{0};
// The GUI thread's last turn of its event loop: no script of its own
// started before it.
std::atomic<qint64> g_lastTurnNs{0};
// GUI thread: the engine's items given out since that turn, and the pages
// whose scripts were stopped for the rest of it.
int g_armedThisTurn = 0;
bool g_turnStopped = false;
QList<QPointer<QWebPage>> g_stoppedForTheTurn;

// Keeps a page's MutationObserver callbacks to what the page may run: the
// engine runs them whether its scripts are on or not, record after record
// within one turn, while it asks before each event listener. So a callback
// runs only when a listener of the realm's own would run now. Uses only what
// it took here, before any script of the page ran.
const char kGuardMutationCallbacksScript[] = R"JS((function () {
  var Observer = window.MutationObserver;
  if (typeof Observer !== 'function')
    return false;
  var call = Function.prototype.call;
  var apply = call.bind(Function.prototype.apply);
  var probe = document.createTextNode('');
  var dispatch = call.bind(probe.dispatchEvent);
  var MakeEvent = Event;
  var ran = false;
  probe.addEventListener('run', function () { ran = true; });
  function mayRun() {
    ran = false;
    dispatch(probe, new MakeEvent('run'));
    return ran;
  }
  function MutationObserver(callback) {
    return new Observer(typeof callback !== 'function' ? callback : function () {
      if (mayRun())
        return apply(callback, this, arguments);
    });
  }
  MutationObserver.prototype = Observer.prototype;
  Object.defineProperty(Observer.prototype, 'constructor',
                        { value: MutationObserver, writable: true, configurable: true });
  ['MutationObserver', 'WebKitMutationObserver'].forEach(function (name) {
    if (window[name] === Observer)
      Object.defineProperty(window, name, { value: MutationObserver, writable: true, configurable: true });
  });
  return true;
})())JS";

// The sanitizer cannot follow the type of objects of libraries built without
// their type data (the engine's items, here and below).
__attribute__((no_sanitize("vptr"))) bool isEngineWorkItem(QObject* object)
{
    return std::strcmp(object->metaObject()->className(), kWorkItemClass) == 0;
}

// The item was just given its timer and is about to go to the queue's thread.
__attribute__((no_sanitize("vptr"))) void armPrecisely(QObject* item)
{
    if (item->thread() != QThread::currentThread())
        return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr)
        return;
    for (const QAbstractEventDispatcher::TimerInfo& timer : dispatcher->registeredTimers(item)) {
        // Never before the engine's own deadline: the interval it gives is
        // its time cut down to whole milliseconds (the toolkit made a short
        // one precise already, but not a millisecond longer).
        item->killTimer(timer.timerId);
        item->startTimer(timer.interval + 1, Qt::PreciseTimer);
        g_itemsArmed.fetch_add(1);
        // The engine's deadline is its script's start and its own limit.
        g_scriptStartNs.store(vzclerkwait::steadyNowNs() +
                              (qint64(timer.interval) - g_engineLimitMs.load()) * kNsPerMs);
    }
}

// How long the engine's item is held yet; 0 lets it go.
qint64 holdMs()
{
    if (g_stopNow.load())
        return 0;
    if (g_ownScripts.load() > 0)
        return kLookAgainMs;
    const qint64 from = std::max(g_scriptStartNs.load(), vzclerkwait::lastSeenWaitingNs());
    const qint64 due = from + qint64(g_limitMs.load()) * kNsPerMs;
    const qint64 now = vzclerkwait::steadyNowNs();
    return due > now ? std::min((due - now + kNsPerMs - 1) / kNsPerMs, kLookAgainMs) : 0;
}

// The pages of the web: the pages in a view of the client's own page class.
QList<QWebPage*> pagesOfTheWeb()
{
    QList<QWebPage*> pages;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* view = qobject_cast<QWebView*>(widget);
        if (view != nullptr && view->page()->inherits("CVZWebPage"))
            pages << view->page();
    }
    return pages;
}

// The engine armed its watchdog for a script (GUI thread, inside the engine).
// A chain of short scripts within one turn (each callback of an observer of
// mutations, each message of a channel) arms it again once its previous
// deadline passed, never holding it long enough to be stopped: once the
// turn's scripts ran past the limit, no page of the web runs a script until
// the next turn (the first script of a turn is never counted: the turn may
// have gone to something else).
void onEngineArmed()
{
    const bool armedBefore = g_armedThisTurn++ > 0;
    if (g_turnStopped)
        return;
    const bool overran = armedBefore && g_inForce.load() && vzweb::scriptRunTimeLeftMs() == 0;
    if (!overran && !g_stopNow.load())
        return;
    g_turnStopped = true;
    for (QWebPage* page : pagesOfTheWeb()) {
        QWebSettings* settings = page->settings();
        if (settings->testAttribute(QWebSettings::JavascriptEnabled)) {
            settings->setAttribute(QWebSettings::JavascriptEnabled, false);
            g_stoppedForTheTurn << page;
        }
    }
    if (overran) {
        qWarning().noquote() << "web page: a page's scripts ran on by themselves for more than"
                             << g_limitMs.load() << "ms within one turn and were stopped";
    }
}

// The toolkit's hook for every event of every thread: data holds the
// receiver, the event and where the result goes; true takes the event.
__attribute__((no_sanitize("vptr"))) bool onEvent(void** data)
{
    auto* receiver = static_cast<QObject*>(data[0]);
    auto* event = static_cast<QEvent*>(data[1]);
    if (receiver == nullptr || event == nullptr)
        return false;
    const QEvent::Type type = event->type();
    if ((type != QEvent::Timer && type != QEvent::ThreadChange) || !isEngineWorkItem(receiver))
        return false;
    if (type == QEvent::ThreadChange) {
        armPrecisely(receiver);
        const QCoreApplication* app = QCoreApplication::instance();
        if (app != nullptr && QThread::currentThread() == app->thread())
            onEngineArmed();
        return false;
    }
    const qint64 hold = holdMs();
    if (hold <= 0)
        return false;
    // On the queue's thread, the item's own: it fires once more, later.
    receiver->killTimer(static_cast<QTimerEvent*>(event)->timerId());
    receiver->startTimer(int(hold) + 1, Qt::PreciseTimer);
    *static_cast<bool*>(data[2]) = true;
    return true;
}

void noteTurn()
{
    g_lastTurnNs.store(vzclerkwait::steadyNowNs());
    g_armedThisTurn = 0;
    if (!g_turnStopped)
        return;
    g_turnStopped = false;
    // Once a way out began, they stay stopped.
    if (!g_stopNow.load()) {
        for (const QPointer<QWebPage>& page : g_stoppedForTheTurn) {
            if (page)
                page->settings()->setAttribute(QWebSettings::JavascriptEnabled, true);
        }
    }
    g_stoppedForTheTurn.clear();
}

} // namespace

namespace vzweb {

bool limitScriptRunTime(int limitMs)
{
    if (g_engineStarted)
        return g_inForce.load();
    g_engineStarted = true;
    g_limitMs.store(limitMs);
    g_engineLimitMs.store(std::min(limitMs, kEngineLimitMs));
    const bool hooked = QInternal::registerCallback(QInternal::EventNotifyCallback, &onEvent);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &noteTurn);
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &noteTurn);
    }

    const QByteArray before = qgetenv(kWatchdogVariable);
    const bool wasSet = qEnvironmentVariableIsSet(kWatchdogVariable);
    qputenv(kWatchdogVariable, QByteArray::number(g_engineLimitMs.load()));
    // The engine reads its options as it starts, which the global settings do.
    QWebSettings::globalSettings();
    if (wasSet)
        qputenv(kWatchdogVariable, before);
    else
        qunsetenv(kWatchdogVariable);

    // A script of a page of nobody's: the engine arms its watchdog for it.
    {
        QWebPage probe;
        probe.mainFrame()->evaluateJavaScript(QStringLiteral("0"));
    }
    g_inForce.store(hooked && g_itemsArmed.load() > 0);
    if (!g_inForce.load()) {
        qWarning().noquote() << "web page: the script time limit is not in force ("
                             << (hooked ? "the engine armed no watchdog" : "no event hook")
                             << "): a page's script that never ends holds the client";
    }
    return g_inForce.load();
}

bool scriptRunLimitInForce()
{
    return g_inForce.load();
}

int scriptRunTimeLeftMs()
{
    const qint64 limitNs = qint64(g_limitMs.load()) * kNsPerMs;
    const qint64 from = std::max(g_lastTurnNs.load(), vzclerkwait::lastSeenWaitingNs());
    if (!g_inForce.load() || from == 0)
        return g_limitMs.load();
    const qint64 left = limitNs - (vzclerkwait::steadyNowNs() - from);
    return int(std::clamp<qint64>(left / kNsPerMs, 0, g_limitMs.load()));
}

void stopScriptsNow()
{
    g_stopNow.store(true);
}

bool scriptsToStop()
{
    return g_stopNow.load();
}

void stopPageScripts()
{
    stopScriptsNow();
    for (QWebPage* page : pagesOfTheWeb())
        page->settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
}

void guardMutationCallbacks(QWebFrame* frame)
{
    if (frame == nullptr)
        return;
    if (!frame->evaluateJavaScript(QString::fromLatin1(kGuardMutationCallbacksScript)).toBool())
        qWarning() << "web page: a realm's observers of mutations are not held to the script limit";
}

CVZOwnScriptScope::CVZOwnScriptScope()
{
    g_ownScripts.fetch_add(1);
}

CVZOwnScriptScope::~CVZOwnScriptScope()
{
    g_ownScripts.fetch_sub(1);
}

} // namespace vzweb
