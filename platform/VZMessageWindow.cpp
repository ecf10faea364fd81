#include "VZMessageWindow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <unordered_map>

namespace vzplat {
namespace {

const QEvent::Type kMessageEvent = QEvent::Type(QEvent::registerEventType());

class MessageEvent : public QEvent
{
public:
    MessageEvent(HWND w, UINT m, WPARAM wp, LPARAM lp)
        : QEvent(kMessageEvent), window(w), message(m), wParam(wp), lParam(lp)
    {
    }
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Receives every posted message on the GUI thread; also carries the wake-up
// timer of the real clock. A child of the application object, so it goes away
// with it.
class Dispatcher : public QObject
{
public:
    Dispatcher();
    ~Dispatcher() override;
    bool event(QEvent* e) override;
    void wakeIn(std::int64_t ms);
    void stopWake() { m_wake.stop(); }

private:
    QTimer m_wake;
};

struct Window
{
    std::shared_ptr<WindowProc> proc;
    std::string title;
};

struct Timer
{
    HWND window;
    UINT_PTR id;
    unsigned period;
    std::int64_t due;
    std::uint64_t order; // ties of due times fire in the order the timers were (re)armed
    std::shared_ptr<TimerProc> proc;
};

class RealClock : public TimerClock
{
public:
    RealClock() { m_elapsed.start(); }
    std::int64_t now() const override { return m_elapsed.elapsed(); }
    std::int64_t utcNow() const override { return QDateTime::currentMSecsSinceEpoch(); }
    void wakeAt(std::int64_t due) override;

private:
    QElapsedTimer m_elapsed;
};

std::atomic<Dispatcher*> g_dispatcher{nullptr};
std::atomic<HWND> g_nextWindow{1};
std::uint64_t g_timerOrder = 0;

// Never destroyed: windows and timers of static objects go away during exit,
// in an order no translation unit controls.
std::unordered_map<HWND, Window>& windows() // GUI thread only
{
    static auto* instance = new std::unordered_map<HWND, Window>;
    return *instance;
}

std::vector<Timer>& timers() // GUI thread only
{
    static auto* instance = new std::vector<Timer>;
    return *instance;
}

RealClock& realClock()
{
    static auto* clock = new RealClock;
    return *clock;
}

std::atomic<TimerClock*> g_clock{nullptr};

bool onGuiThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

Dispatcher* dispatcher()
{
    Dispatcher* d = g_dispatcher.load();
    if (!d && onGuiThread()) {
        d = new Dispatcher; // owned by the application object
        g_dispatcher.store(d);
    }
    return d;
}

Dispatcher::Dispatcher() : QObject(QCoreApplication::instance())
{
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_wake, &QTimer::timeout, [] { fireDueTimers(); });
}

Dispatcher::~Dispatcher()
{
    g_dispatcher.store(nullptr);
}

bool Dispatcher::event(QEvent* e)
{
    if (e->type() != kMessageEvent) {
        return QObject::event(e);
    }
    auto* m = static_cast<MessageEvent*>(e);
    sendMessage(m->window, m->message, m->wParam, m->lParam);
    return true;
}

void Dispatcher::wakeIn(std::int64_t ms)
{
    m_wake.start(int(std::clamp<std::int64_t>(ms, 0, 24 * 3600 * 1000)));
}

void RealClock::wakeAt(std::int64_t due)
{
    Dispatcher* d = dispatcher();
    if (!d) {
        return;
    }
    if (due < 0) {
        d->stopWake();
    } else {
        d->wakeIn(due - now());
    }
}

void rewake()
{
    std::int64_t earliest = -1;
    for (const Timer& t : timers()) {
        if (earliest < 0 || t.due < earliest) {
            earliest = t.due;
        }
    }
    timerClock().wakeAt(earliest);
}

std::vector<Timer>::iterator findTimer(HWND window, UINT_PTR id)
{
    return std::find_if(timers().begin(), timers().end(),
                        [&](const Timer& t) { return t.window == window && t.id == id; });
}

} // namespace

HWND createWindow(WindowProc proc, const std::string& title)
{
    if (!dispatcher()) {
        return 0;
    }
    HWND handle = g_nextWindow.fetch_add(1);
    windows().emplace(handle, Window{std::make_shared<WindowProc>(std::move(proc)), title});
    return handle;
}

bool destroyWindow(HWND window)
{
    if (windows().erase(window) == 0) {
        return false;
    }
    const auto before = timers().size();
    timers().erase(std::remove_if(timers().begin(), timers().end(),
                                  [window](const Timer& t) { return t.window == window; }),
                   timers().end());
    if (timers().size() != before) {
        rewake();
    }
    return true;
}

bool isWindow(HWND window)
{
    return windows().count(window) != 0;
}

std::string windowTitle(HWND window)
{
    auto it = windows().find(window);
    return it == windows().end() ? std::string() : it->second.title;
}

bool postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Dispatcher* d = g_dispatcher.load();
    if (!d || window == 0) {
        return false;
    }
    QCoreApplication::postEvent(d, new MessageEvent(window, message, wParam, lParam));
    return true;
}

LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto it = windows().find(window);
    if (it == windows().end()) {
        return 0;
    }
    // A copy: the procedure may destroy its own window.
    std::shared_ptr<WindowProc> proc = it->second.proc;
    return (*proc) ? (*proc)(window, message, wParam, lParam) : 0;
}

LRESULT defWindowProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

bool setTimer(HWND window, UINT_PTR id, unsigned elapse, TimerProc proc)
{
    if (!isWindow(window) || !proc) {
        return false;
    }
    const unsigned period = std::max(elapse, USER_TIMER_MINIMUM);
    Timer timer{window,         id,
                period,         timerClock().now() + period,
                ++g_timerOrder, std::make_shared<TimerProc>(std::move(proc))};
    auto it = findTimer(window, id);
    if (it != timers().end()) {
        *it = std::move(timer);
    } else {
        timers().push_back(std::move(timer));
    }
    rewake();
    return true;
}

bool killTimer(HWND window, UINT_PTR id)
{
    auto it = findTimer(window, id);
    if (it == timers().end()) {
        return false;
    }
    timers().erase(it);
    rewake();
    return true;
}

void fireDueTimers()
{
    for (;;) {
        const std::int64_t now = timerClock().now();
        auto next = timers().end();
        for (auto it = timers().begin(); it != timers().end(); ++it) {
            if (it->due <= now && (next == timers().end() || it->due < next->due ||
                                   (it->due == next->due && it->order < next->order))) {
                next = it;
            }
        }
        if (next == timers().end()) {
            break;
        }
        // Like WM_TIMER, a late timer fires once and does not catch up.
        next->due += next->period;
        if (next->due <= now) {
            next->due = now + next->period;
        }
        next->order = ++g_timerOrder;
        const HWND window = next->window;
        const UINT_PTR id = next->id;
        std::shared_ptr<TimerProc> proc = next->proc; // the procedure may kill or reset its timer
        (*proc)(window, id);
    }
    rewake();
}

void installTimerClock(TimerClock* clock)
{
    TimerClock& previous = timerClock();
    TimerClock& next = clock ? *clock : realClock();
    if (&previous == &next) {
        return;
    }
    const std::int64_t from = previous.now();
    const std::int64_t to = next.now();
    for (Timer& t : timers()) {
        t.due = to + (t.due - from);
    }
    previous.wakeAt(-1);
    g_clock.store(clock);
    rewake();
}

TimerClock& timerClock()
{
    TimerClock* clock = g_clock.load();
    return clock ? *clock : realClock();
}

std::int64_t utcMilliseconds()
{
    return timerClock().utcNow();
}

ManualTimerClock::ManualTimerClock(std::int64_t utcStart)
    : m_utcStart(utcStart < 0 ? QDateTime::currentMSecsSinceEpoch() : utcStart)
{
    installTimerClock(this);
}

ManualTimerClock::~ManualTimerClock()
{
    if (&timerClock() == this) {
        installTimerClock(nullptr);
    }
}

void ManualTimerClock::advance(std::int64_t ms)
{
    const std::int64_t target = m_now + std::max<std::int64_t>(ms, 0);
    while (&timerClock() == this && m_due >= 0 && m_due <= target) {
        m_now = std::max(m_now, m_due);
        fireDueTimers();
    }
    m_now = target;
}

} // namespace vzplat
