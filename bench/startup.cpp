// How long the client takes to start, and how much memory, beside a bare Qt
// program measured in the same run. Two parts, each with its own simulated
// service (tests/service/launch.py) and its own baseline; within a part,
// round after round (the kinds interleaved, so that the load of the machine
// falls on all of them alike), each of:
//
// headless: kwzkf_headless (the core with its recording stand-in windows)
//   bare    bench_bare_qapp: a QCoreApplication that starts and quits at once
//   login   the client without an account until its login window is shown
//           ("login.showControl"), then closed from the login window
//           (driver "close-login")
//   signin  the client with the demo account on its command line until the
//           clerk is signed in (the tray's menu turns to state 3, after the
//           login window's 1500 ms auto-login), then the tray's exit
//           sequence (driver "exit yes")
// Wall time from the fork to the recorded window call (the headless windows
// echo each call to stdout) and to the child's end; peak RSS as VmHWM at that
// call and as the child's ru_maxrss (wait4) for its whole life.
//
// windows: KWZKF itself, the program a clerk runs, on an Xvfb (1920x1080)
// this benchmark starts, against a company of 1,000 visitors on line
// (launch.py --scale 2,20,1000); each start with a new user's HOME and XDG
// folders, as on a machine where the client never ran
//   bare    bench_bare_widgets: a QApplication showing one plain window
//   login   KWZKF without an account until its login window is shown
//   signin  KWZKF with the demo account until it is signed in with the
//           visitors loaded: the main window shown and the service quiet
//           (nothing in flight and no new remote-API call for 500 ms; the
//           time of its last call counts)
// A window counts as shown when the X server maps it (the benchmark watches
// the root window); KWZKF has no driver, so each child is ended with SIGTERM
// once measured. Peak RSS is VmHWM at that moment. Goal: the login window
// within twice the bare program's time.
//
// The client runs on the real clock, as a clerk's would. The first round
// warms the caches and is not counted; its figures print apart, as the cold
// start.
//
// Usage: bench_startup [--runs N] [--part headless|windows]
//        (default 10 rounds, or BENCH_STARTUP_RUNS; both parts)

#include "vztest_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 60000; // generous: the machine may be loaded

double msSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Peak resident set of a live process so far, in KiB (VmHWM); -1 if unknown.
long highWaterKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

// One driver command over the client's control socket; its first answer line.
std::string driverCommand(const std::string& socketPath, const std::string& command)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return "error socket";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return "error connect: " + std::string(std::strerror(errno));
    }
    const std::string line = command + "\n";
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size())) {
        ::close(fd);
        return "error send";
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    char c = 0;
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n <= 0 || c == '\n')
            break;
        reply += c;
    }
    ::close(fd);
    return reply;
}

struct Sample
{
    bool ok = false;
    std::string failure;
    double signalMs = -1; // fork to the awaited window call
    double startMs = -1;  // fork to the first marker of interest (auto-login)
    double totalMs = -1;  // fork to the child's end
    long hwmKiB = -1;     // VmHWM at the awaited call
    long maxRssKiB = -1;  // ru_maxrss of the whole child
    int calls = -1;       // remote-API calls the service answered meanwhile
};

// A child program with its stdout on a pipe, read line by line.
class Child
{
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            reap(nullptr);
        }
        if (m_out >= 0)
            ::close(m_out);
    }

    bool start(const std::string& program, const std::vector<std::string>& arguments,
               const QProcessEnvironment& environment, const std::string& stderrPath)
    {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> envp;
        for (const QString& entry : environment.toStringList())
            envp.push_back(entry.toStdString());
        std::vector<char*> args;
        std::vector<char*> env;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        for (std::string& e : envp)
            env.push_back(e.data());
        env.push_back(nullptr);

        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return false;
        const pid_t parent = ::getpid();
        m_start = Clock::now();
        m_pid = ::fork();
        if (m_pid < 0) {
            ::close(out[0]);
            ::close(out[1]);
            return false;
        }
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                _exit(127);
            ::dup2(out[1], STDOUT_FILENO);
            const int err = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err >= 0)
                ::dup2(err, STDERR_FILENO);
            ::execve(args[0], args.data(), env.data());
            _exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
        return true;
    }

    pid_t pid() const { return m_pid; }
    Clock::time_point started() const { return m_start; }

    // Reads until a line starting with prefix arrives; its arrival time.
    std::optional<Clock::time_point> waitForLine(const std::string& prefix)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
        for (;;) {
            size_t nl;
            while ((nl = m_buffer.find('\n')) != std::string::npos) {
                const std::string line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                m_seen += line + "\n";
                if (line.rfind(prefix, 0) == 0) {
                    m_lastLine = line;
                    return m_lineTime;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd p{m_out, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(std::min<long long>(left.count(), 1000)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return std::nullopt; // the child ended first
            m_lineTime = Clock::now();
            m_buffer.append(chunk, size_t(n));
        }
    }

    // Reads stdout to its end and reaps the child: exit status, end time, ru_maxrss.
    int finish(Clock::time_point* end, long* maxRssKiB)
    {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            m_seen.append(chunk, size_t(n));
        }
        rusage usage{};
        const int status = reap(&usage);
        *end = Clock::now();
        *maxRssKiB = usage.ru_maxrss;
        return status;
    }

    // Ends the child with signum (if it still runs) and reaps it.
    int stop(int signum, Clock::time_point* end, long* maxRssKiB)
    {
        if (m_pid > 0)
            ::kill(m_pid, signum);
        return finish(end, maxRssKiB);
    }

    const std::string& seen() const { return m_seen; }
    // The line waitForLine found last.
    const std::string& lastLine() const { return m_lastLine; }

private:
    int reap(rusage* usage)
    {
        int status = -1;
        rusage ignored{};
        while (::wait4(m_pid, &status, 0, usage != nullptr ? usage : &ignored) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return status;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    Clock::time_point m_start;
    Clock::time_point m_lineTime;
    std::string m_buffer;
    std::string m_seen;
    std::string m_lastLine;
};

std::string tail(const std::string& text, size_t lines = 15)
{
    size_t pos = text.size();
    for (size_t i = 0; i <= lines && pos != std::string::npos && pos > 0; ++i)
        pos = text.rfind('\n', pos - 1);
    return pos == std::string::npos ? text : text.substr(pos + 1);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string describeStatus(int status)
{
    if (WIFEXITED(status))
        return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

class StartupBench
{
public:
    explicit StartupBench(const QString& folder) : m_folder(folder.toStdString()) {}

    bool startService()
    {
        vztest::SimulatedService::Options options;
        options.clients = QStringList{"login", "signin"};
        if (!m_service.start(options)) {
            std::fprintf(stderr, "the simulated service did not start: %s\n", qPrintable(m_service.error()));
            return false;
        }
        m_account = m_service.account().value("name").toString().toStdString();
        m_password = m_service.account().value("password").toString().toStdString();
        return true;
    }

    Sample bare()
    {
        Sample s;
        Child child;
        const std::string err = m_folder + "/bare.err";
        if (!child.start(BARE_QAPP_PROGRAM, {}, environment("login", ""), err))
            return failed(s, "cannot start " BARE_QAPP_PROGRAM);
        Clock::time_point end;
        const int status = child.finish(&end, &s.maxRssKiB);
        s.totalMs = s.signalMs = msSince(child.started(), end);
        if (status != 0)
            return failed(s, "bare program: " + describeStatus(status) + "\n" + readFile(err));
        s.ok = true;
        return s;
    }

    // KWZKF until its login window shows; closed from there.
    Sample loginWindow()
    {
        Sample s;
        Child child;
        const std::string socket = m_folder + "/login.sock";
        const std::string err = m_folder + "/login.err";
        if (!child.start(KWZKF_PROGRAM, {}, environment("login", socket), err))
            return failed(s, "cannot start " KWZKF_PROGRAM);
        const auto shown = child.waitForLine("ui: login.showControl(");
        if (!shown)
            return failed(s, "no login window:\n" + tail(child.seen()) + readFile(err));
        s.hwmKiB = highWaterKiB(child.pid());
        s.signalMs = msSince(child.started(), *shown);
        const std::string reply = driverCommand(socket, "close-login");
        Clock::time_point end;
        const int status = child.finish(&end, &s.maxRssKiB);
        s.totalMs = msSince(child.started(), end);
        if (reply != "ok" || status != 0)
            return failed(s, "close-login answered \"" + reply + "\", " + describeStatus(status) + ":\n" +
                                 tail(child.seen()) + readFile(err));
        s.ok = true;
        return s;
    }

    // KWZKF with the demo account until signed in; then the tray's exit.
    Sample signIn()
    {
        Sample s;
        Child child;
        const std::string socket = m_folder + "/signin.sock";
        const std::string err = m_folder + "/signin.err";
        const int mark = m_service.mark();
        if (!child.start(KWZKF_PROGRAM, {m_account, m_password}, environment("signin", socket), err))
            return failed(s, "cannot start " KWZKF_PROGRAM);
        const auto autoLogin = child.waitForLine("ui: login.autoLogin(");
        const auto signedIn = autoLogin ? child.waitForLine("ui: tray.updateMenu(state=3") : std::nullopt;
        if (!signedIn)
            return failed(s, "not signed in:\n" + tail(child.seen()) + readFile(err));
        s.hwmKiB = highWaterKiB(child.pid());
        s.startMs = msSince(child.started(), *autoLogin);
        s.signalMs = msSince(child.started(), *signedIn);
        const std::string reply = driverCommand(socket, "exit yes");
        Clock::time_point end;
        const int status = child.finish(&end, &s.maxRssKiB);
        s.totalMs = msSince(child.started(), end);
        if (reply != "ok 0" || status != 0)
            return failed(s, "exit answered \"" + reply + "\", " + describeStatus(status) + ":\n" +
                                 tail(child.seen()) + readFile(err));
        // The service's side of it, outside the timing: the message server
        // took the sign-in, and the exit signed out.
        if (m_service
                .waitFor(QJsonObject{{"service", "message_server"}, {"kind", "sign_in"}, {"status", 0}}, mark)
                .isEmpty())
            return failed(s,
                          "the message server saw no accepted sign-in: " + m_service.error().toStdString());
        if (m_service.waitFor(QJsonObject{{"service", "message_server"}, {"kind", "sign_out"}}, mark)
                .isEmpty())
            return failed(s, "the message server saw no sign-out: " + m_service.error().toStdString());
        s.ok = true;
        return s;
    }

private:
    static Sample failed(Sample s, const std::string& why)
    {
        s.ok = false;
        s.failure = why;
        return s;
    }

    // The client's own HOME and XDG folders; the real clock; every window
    // call echoed (the markers), the driver at socket ("" : none).
    QProcessEnvironment environment(const QString& client, const std::string& socket)
    {
        QProcessEnvironment env = m_service.clientEnvironment(client);
        env.remove("KWZKF_HEADLESS_CLOCK");
        env.remove("KWZKF_HEADLESS_QUIET");
        env.remove("KWZKF_HEADLESS_CONTROL");
        if (!socket.empty())
            env.insert("KWZKF_HEADLESS_CONTROL", QString::fromStdString(socket));
        return env;
    }

    std::string m_folder;
    vztest::SimulatedService m_service;
    std::string m_account;
    std::string m_password;
};

// ---- the window part ----

// The path of a program on the PATH, or "".
std::string findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

// A zombie or a reaped child is gone for the waits below.
bool startupChildGone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z';
}

// An Xvfb of the benchmark's own, at a display number the server picks.
class StartupXvfb
{
public:
    ~StartupXvfb() { stop(); }

    bool start(const std::string& folder, std::string& error)
    {
        const std::string program = findOnPath("Xvfb");
        if (program.empty()) {
            error = "Xvfb is not installed (apt-get install xvfb)";
            return false;
        }
        // -displayfd 1: the number comes on stdout once the server takes clients.
        if (!m_server.start(
                program, {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"},
                QProcessEnvironment::systemEnvironment(), folder + "/xvfb.log")) {
            error = "cannot start " + program;
            return false;
        }
        if (!m_server.waitForLine("")) {
            error = "Xvfb gave no display number:\n" + readFile(folder + "/xvfb.log");
            return false;
        }
        m_display = ":" + m_server.lastLine();
        return true;
    }

    void stop()
    {
        if (m_server.pid() <= 0)
            return;
        Clock::time_point end;
        long rss = 0;
        m_server.stop(SIGTERM, &end, &rss);
    }

    const std::string& display() const { return m_display; }

private:
    Child m_server;
    std::string m_display;
};

int startupIgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The windows the X server maps at the top level: with no window manager,
// every shown top-level window of a program is one.
class StartupWindowWatch
{
public:
    ~StartupWindowWatch()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }

    bool open(const std::string& name)
    {
        XSetErrorHandler(&startupIgnoreXErrors);
        m_display = XOpenDisplay(name.c_str());
        if (m_display == nullptr)
            return false;
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        XSync(m_display, False);
        return true;
    }

    // Forgets what was mapped so far.
    void drain()
    {
        XSync(m_display, False);
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
    }

    // The next top-level window mapped other than except: when it was seen,
    // and which; nothing when pid ended or after kWaitMs.
    std::optional<std::pair<Clock::time_point, Window>> waitForMap(Window except, pid_t pid)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
        for (;;) {
            const Clock::time_point seen = Clock::now();
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == MapNotify && event.xmap.override_redirect == False &&
                    event.xmap.window != except)
                    return std::make_pair(seen, event.xmap.window);
            }
            if (Clock::now() > deadline || startupChildGone(pid))
                return std::nullopt;
            pollfd p{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&p, 1, 100);
        }
    }

private:
    Display* m_display = nullptr;
};

class WindowStartupBench
{
public:
    static constexpr const char* kScale = "2,20,1000";
    static constexpr int kQuietMs = 500;

    explicit WindowStartupBench(const QString& folder) : m_folder(folder.toStdString()) {}

    bool start(std::string& error)
    {
        if (!m_xvfb.start(m_folder, error))
            return false;
        if (!m_windows.open(m_xvfb.display())) {
            error = "cannot open the display " + m_xvfb.display();
            return false;
        }
        vztest::SimulatedService::Options options;
        options.clients = QStringList{"w0"};
        options.scale = kScale;
        // The program folder holds the artwork, sounds and emoticons as an installed client's does.
        for (const char* name : {"Emotions", "Skins", "Sound"})
            options.link << QString("%1=%2/%1").arg(name, QFileInfo(KWZKF_CLIENT_PROGRAM).absolutePath());
        if (!m_service.start(options)) {
            error = "the simulated service did not start: " + m_service.error().toStdString();
            return false;
        }
        m_account = m_service.account().value("name").toString().toStdString();
        m_password = m_service.account().value("password").toString().toStdString();
        return true;
    }

    const std::string& display() const { return m_xvfb.display(); }

    Sample bare()
    {
        Sample s;
        Child child;
        const std::string err = m_folder + "/bare_widgets.err";
        m_windows.drain();
        if (!child.start(BARE_WIDGETS_PROGRAM, {}, environment(), err))
            return failed(s, "cannot start " BARE_WIDGETS_PROGRAM);
        const auto shown = m_windows.waitForMap(0, child.pid());
        if (!shown)
            return failed(s, "the bare window was not shown:\n" + readFile(err));
        s.signalMs = msSince(child.started(), shown->first);
        s.hwmKiB = highWaterKiB(child.pid());
        return end(s, child, err);
    }

    Sample loginWindow()
    {
        Sample s;
        Child child;
        const std::string err = m_folder + "/kwzkf_login.err";
        m_windows.drain();
        if (!child.start(KWZKF_CLIENT_PROGRAM, {}, environment(), err))
            return failed(s, "cannot start " KWZKF_CLIENT_PROGRAM);
        const auto shown = m_windows.waitForMap(0, child.pid());
        if (!shown)
            return failed(s, "no login window:\n" + readFile(err));
        s.signalMs = msSince(child.started(), shown->first);
        s.hwmKiB = highWaterKiB(child.pid());
        return end(s, child, err);
    }

    // startMs: the login window shown; signalMs: signed in and loaded.
    Sample signIn(double* mainShownMs)
    {
        Sample s;
        Child child;
        const std::string err = m_folder + "/kwzkf_signin.err";
        const int mark = m_service.mark();
        const int callsBefore = remoteApiCalls();
        m_windows.drain();
        if (!child.start(KWZKF_CLIENT_PROGRAM, {m_account, m_password}, environment(), err))
            return failed(s, "cannot start " KWZKF_CLIENT_PROGRAM);
        const auto login = m_windows.waitForMap(0, child.pid());
        const auto main = login ? m_windows.waitForMap(login->second, child.pid()) : std::nullopt;
        if (!main)
            return failed(s,
                          std::string(login ? "no main window" : "no login window") + ":\n" + readFile(err));
        int callsAfter = -1;
        const auto quiet = waitQuiet(child.pid(), &callsAfter);
        if (!quiet)
            return failed(s, "the loading did not end:\n" + readFile(err));
        s.calls = callsAfter - callsBefore;
        s.hwmKiB = highWaterKiB(child.pid());
        s.startMs = msSince(child.started(), login->first);
        *mainShownMs = msSince(child.started(), main->first);
        s.signalMs = msSince(child.started(), std::max(main->first, *quiet));
        Sample ended = end(s, child, err);
        // The service's side of it, outside the timing: the sign-in was taken,
        // and the company's visitors were read.
        if (m_service
                .waitFor(QJsonObject{{"service", "message_server"}, {"kind", "sign_in"}, {"status", 0}}, mark)
                .isEmpty())
            return failed(ended, "the message server saw no accepted sign-in");
        return ended;
    }

private:
    static Sample failed(Sample s, const std::string& why)
    {
        s.ok = false;
        s.failure = why;
        return s;
    }

    // KWZKF has no driver and the bare program no end of its own: each is
    // ended once measured.
    static Sample end(Sample s, Child& child, const std::string& err)
    {
        Clock::time_point end;
        const int status = child.stop(SIGTERM, &end, &s.maxRssKiB);
        s.totalMs = msSince(child.started(), end);
        if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) && status != 0)
            return failed(s, "ended with " + describeStatus(status) + ":\n" + readFile(err));
        s.ok = true;
        return s;
    }

    // Nothing in flight at the remote API and no new call for kQuietMs: the
    // time of the last change, once the client is quiet.
    int remoteApiCalls()
    {
        return m_service.call(QJsonObject{{"cmd", "remote_api"}, {"command", QJsonObject{{"cmd", "stats"}}}})
            .value("answer")
            .toObject()
            .value("calls")
            .toInt(-1);
    }

    std::optional<Clock::time_point> waitQuiet(pid_t pid, int* callsAnswered)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(10 * kWaitMs);
        int lastCalls = -1;
        Clock::time_point changed = Clock::now();
        for (;;) {
            const QJsonObject stats =
                m_service.call(QJsonObject{{"cmd", "remote_api"}, {"command", QJsonObject{{"cmd", "stats"}}}})
                    .value("answer")
                    .toObject();
            const int calls = stats.value("calls").toInt(-1);
            const Clock::time_point now = Clock::now();
            if (calls != lastCalls || stats.value("in_flight").toInt() != 0) {
                lastCalls = calls;
                changed = now;
            } else if (now - changed >= std::chrono::milliseconds(kQuietMs)) {
                *callsAnswered = lastCalls;
                return changed;
            }
            if (now > deadline || startupChildGone(pid))
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // A new user's HOME and XDG folders for each start; the benchmark's display.
    QProcessEnvironment environment()
    {
        QProcessEnvironment env = m_service.clientEnvironment(QString("w%1").arg(++m_starts));
        for (const char* name : {"KWZKF_HEADLESS_CLOCK", "KWZKF_HEADLESS_QUIET", "KWZKF_HEADLESS_CONTROL",
                                 "WAYLAND_DISPLAY", "QT_SCALE_FACTOR"})
            env.remove(name);
        env.insert("DISPLAY", QString::fromStdString(m_xvfb.display()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        return env;
    }

    std::string m_folder;
    StartupXvfb m_xvfb;
    StartupWindowWatch m_windows;
    vztest::SimulatedService m_service;
    std::string m_account;
    std::string m_password;
    int m_starts = 0;
};

struct Spread
{
    double median = 0, min = 0, max = 0;
};

Spread spread(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.median = n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.min = values.front();
    s.max = values.back();
    return s;
}

std::string loadAverage()
{
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) != 3)
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

// One line of the table: wall time and peak RSS, median [min .. max], and
// both medians as multiples of the bare program's.
void printRow(const char* what, const std::vector<double>& ms, const std::vector<double>& kib,
              const Spread& bareMs, const Spread& bareKib)
{
    const Spread t = spread(ms);
    std::printf("  %-52s %8.1f [%7.1f .. %7.1f] x%-6.1f", what, t.median, t.min, t.max,
                bareMs.median > 0 ? t.median / bareMs.median : 0.0);
    if (kib.empty()) {
        std::printf("\n");
        return;
    }
    const Spread m = spread(kib);
    std::printf("  %6.1f [%6.1f .. %6.1f] x%.1f\n", m.median / 1024, m.min / 1024, m.max / 1024,
                bareKib.median > 0 ? m.median / bareKib.median : 0.0);
}

int runsFromArguments(int argc, char** argv)
{
    int runs = 10;
    if (const char* env = std::getenv("BENCH_STARTUP_RUNS"))
        runs = std::atoi(env);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
    }
    return std::max(runs, 1);
}

// "" for both parts, else the one named after --part.
std::string partFromArguments(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--part") == 0)
            return argv[i + 1];
    }
    return std::string();
}

using StartupSamples = std::map<std::string, std::vector<Sample>>;

std::vector<double> startupColumn(StartupSamples& samples, const char* kind, double (*field)(const Sample&))
{
    std::vector<double> out;
    for (const Sample& s : samples[kind])
        out.push_back(field(s));
    return out;
}

double sampleTotal(const Sample& s)
{
    return s.totalMs;
}
double sampleSignal(const Sample& s)
{
    return s.signalMs;
}
double sampleStart(const Sample& s)
{
    return s.startMs;
}
double sampleChain(const Sample& s)
{
    return s.signalMs - s.startMs;
}
double sampleHwm(const Sample& s)
{
    return double(s.hwmKiB);
}
double sampleMaxRss(const Sample& s)
{
    return double(s.maxRssKiB);
}

void printHeader()
{
    std::printf("  %-52s %-29s %-7s  %-26s %s\n", "", "wall ms: median [min .. max]", "/bare",
                "peak RSS MiB: med [min .. max]", "/bare");
}

int runHeadlessPart(int runs)
{
    QTemporaryDir folder(QDir::tempPath() + "/kwzkf-bench-XXXXXX");
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    StartupBench bench(folder.path());
    if (!bench.startService())
        return 1;

    const std::string loadBefore = loadAverage();
    StartupSamples samples;
    for (int round = 0; round <= runs; ++round) {
        const std::pair<const char*, Sample> results[] = {
            {"bare", bench.bare()}, {"login", bench.loginWindow()}, {"signin", bench.signIn()}};
        for (const auto& [kind, sample] : results) {
            if (!sample.ok) {
                std::fprintf(stderr, "%s, round %d: %s\n", kind, round, sample.failure.c_str());
                return 1;
            }
            if (round > 0) // round 0 warms the caches
                samples[kind].push_back(sample);
        }
    }
    const std::string loadAfter = loadAverage();

    const auto column = [&](const char* kind, double (*field)(const Sample&)) {
        return startupColumn(samples, kind, field);
    };
    const Spread bareMs = spread(column("bare", sampleTotal));
    const Spread bareKib = spread(column("bare", sampleMaxRss));
    std::printf(
        "startup, headless (kwzkf_headless): %d counted rounds (plus one warm-up), kinds interleaved; "
        "%ld CPUs, load average %s before, %s after\n",
        runs, ::sysconf(_SC_NPROCESSORS_ONLN), loadBefore.c_str(), loadAfter.c_str());
    printHeader();
    printRow("bare QCoreApplication: start, quit", column("bare", sampleTotal), column("bare", sampleMaxRss),
             bareMs, bareKib);
    printRow("client: start to login window shown", column("login", sampleSignal), column("login", sampleHwm),
             bareMs, bareKib);
    printRow("client: ... whole run, closed from login", column("login", sampleTotal),
             column("login", sampleMaxRss), bareMs, bareKib);
    printRow("client: start to signed in (1500 ms auto-login)", column("signin", sampleSignal),
             column("signin", sampleHwm), bareMs, bareKib);
    printRow("client: ... auto-login fires to signed in", column("signin", sampleChain), {}, bareMs, bareKib);
    printRow("client: ... whole run, with the tray's exit", column("signin", sampleTotal),
             column("signin", sampleMaxRss), bareMs, bareKib);
    std::printf("  (peak RSS: at the awaited window call (VmHWM) on the \"start to\" lines, the child's "
                "ru_maxrss on the others)\n");
    return 0;
}

int runWindowPart(int runs)
{
    QTemporaryDir folder(QDir::tempPath() + "/kwzkf-bench-XXXXXX");
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    WindowStartupBench bench(folder.path());
    std::string error;
    if (!bench.start(error)) {
        std::fprintf(stderr, "startup, windows: %s\n", error.c_str());
        return 1;
    }

    const std::string loadBefore = loadAverage();
    StartupSamples samples;
    StartupSamples cold;
    std::vector<double> mainShown;
    for (int round = 0; round <= runs; ++round) {
        double mainMs = -1;
        const std::pair<const char*, Sample> results[] = {
            {"bare", bench.bare()}, {"login", bench.loginWindow()}, {"signin", bench.signIn(&mainMs)}};
        for (const auto& [kind, sample] : results) {
            if (!sample.ok) {
                std::fprintf(stderr, "windows %s, round %d: %s\n", kind, round, sample.failure.c_str());
                return 1;
            }
            (round > 0 ? samples : cold)[kind].push_back(sample);
        }
        if (round > 0)
            mainShown.push_back(mainMs);
        else
            cold["main"].push_back(Sample{true, "", mainMs, -1, -1, -1, -1});
    }
    const std::string loadAfter = loadAverage();

    const auto column = [&](const char* kind, double (*field)(const Sample&)) {
        return startupColumn(samples, kind, field);
    };
    const auto first = [&](const char* kind, double (*field)(const Sample&)) {
        return startupColumn(cold, kind, field);
    };
    const Spread bareMs = spread(column("bare", sampleSignal));
    const Spread bareKib = spread(column("bare", sampleHwm));
    const Spread coldBareMs = spread(first("bare", sampleSignal));
    const Spread coldBareKib = spread(first("bare", sampleHwm));
    std::printf(
        "startup, windows (KWZKF on Xvfb %s, 1920x1080; %s web sites, colleagues, visitors): %d "
        "counted rounds (plus the cold first), kinds interleaved; %ld CPUs, load average %s before, %s "
        "after\n",
        bench.display().c_str(), WindowStartupBench::kScale, runs, ::sysconf(_SC_NPROCESSORS_ONLN),
        loadBefore.c_str(), loadAfter.c_str());
    printHeader();
    printRow("bare Qt Widgets: start to its window shown", column("bare", sampleSignal),
             column("bare", sampleHwm), bareMs, bareKib);
    printRow("KWZKF: start to login window shown", column("login", sampleSignal), column("login", sampleHwm),
             bareMs, bareKib);
    printRow("KWZKF: start to signed in, 1,000 visitors loaded", column("signin", sampleSignal),
             column("signin", sampleHwm), bareMs, bareKib);
    printRow("KWZKF: ... its login window shown", column("signin", sampleStart), {}, bareMs, bareKib);
    printRow("KWZKF: ... its main window shown", mainShown, {}, bareMs, bareKib);
    const Spread calls = spread(column("signin", [](const Sample& s) { return double(s.calls); }));
    std::printf("  %-52s %8.0f [%7.0f .. %7.0f]\n", "KWZKF: ... remote-API calls until loaded", calls.median,
                calls.min, calls.max);
    std::printf("  the cold first round:\n");
    printRow("bare Qt Widgets: start to its window shown", first("bare", sampleSignal),
             first("bare", sampleHwm), coldBareMs, coldBareKib);
    printRow("KWZKF: start to login window shown", first("login", sampleSignal), first("login", sampleHwm),
             coldBareMs, coldBareKib);
    printRow("KWZKF: start to signed in, 1,000 visitors loaded", first("signin", sampleSignal),
             first("signin", sampleHwm), coldBareMs, coldBareKib);
    printRow("KWZKF: ... its main window shown", first("main", sampleSignal), {}, coldBareMs, coldBareKib);
    const Spread login = spread(column("login", sampleSignal));
    std::printf("  goal, the login window within 2x the bare program's time: %s (x%.2f)\n",
                bareMs.median > 0 && login.median <= 2 * bareMs.median ? "met" : "NOT met",
                bareMs.median > 0 ? login.median / bareMs.median : 0.0);
    std::printf("  (shown: mapped by the X server; loaded: the main window shown and the service's last "
                "remote-API call before %d ms of quiet; peak RSS: VmHWM then)\n",
                WindowStartupBench::kQuietMs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The service helper uses QProcess, which wants an application object.
    QCoreApplication app(argc, argv);
    const int runs = runsFromArguments(argc, argv);
    const std::string part = partFromArguments(argc, argv);
    if (!part.empty() && part != "headless" && part != "windows") {
        std::fprintf(stderr, "usage: bench_startup [--runs N] [--part headless|windows]\n");
        return 2;
    }
    if (part.empty() || part == "headless") {
        if (const int status = runHeadlessPart(runs))
            return status;
    }
    if (part.empty() || part == "windows")
        return runWindowPart(runs);
    return 0;
}
