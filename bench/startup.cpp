// How long the client takes to start, and how much memory, beside a bare Qt
// program measured in the same run. One simulated service
// (tests/service/launch.py) serves every run; then, round after round (the
// kinds interleaved, so that the load of the machine falls on all of them
// alike), each of:
//
//   bare    bench_bare_qapp: a QCoreApplication that starts and quits at once
//   login   KWZKF without an account (headless windows) until its login
//           window is shown ("login.showControl"), then closed from the
//           login window (driver "close-login")
//   signin  KWZKF with the demo account on its command line until the clerk
//           is signed in (the tray's menu turns to state 3, after the login
//           window's 1500 ms auto-login), then the tray's exit sequence
//           (driver "exit yes")
//
// Every program runs as a child of this one: wall time from the fork to the
// recorded window call (the headless windows echo each call to stdout) and
// to the child's end; peak RSS as VmHWM at that call and as the child's
// ru_maxrss (wait4) for its whole life. The client runs on the real clock, as
// a clerk's would. The first round warms the caches and is not counted.
//
// Usage: bench_startup [--runs N]   (default 10; or BENCH_STARTUP_RUNS)

#include "vztest_service.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>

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
                if (line.rfind(prefix, 0) == 0)
                    return m_lineTime;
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

    const std::string& seen() const { return m_seen; }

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
    std::printf("  %-48s %8.1f [%7.1f .. %7.1f] x%-6.1f", what, t.median, t.min, t.max,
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

} // namespace

int main(int argc, char** argv)
{
    // The service helper uses QProcess, which wants an application object.
    QCoreApplication app(argc, argv);
    const int runs = runsFromArguments(argc, argv);
    QTemporaryDir folder(QDir::tempPath() + "/kwzkf-bench-XXXXXX");
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    StartupBench bench(folder.path());
    if (!bench.startService())
        return 1;

    const std::string loadBefore = loadAverage();
    std::map<std::string, std::vector<Sample>> samples;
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

    auto column = [&](const char* kind, auto field) {
        std::vector<double> out;
        for (const Sample& s : samples[kind])
            out.push_back(double(field(s)));
        return out;
    };
    const auto total = [](const Sample& s) { return s.totalMs; };
    const auto toSignal = [](const Sample& s) { return s.signalMs; };
    const auto chain = [](const Sample& s) { return s.signalMs - s.startMs; };
    const auto hwm = [](const Sample& s) { return s.hwmKiB; };
    const auto maxRss = [](const Sample& s) { return s.maxRssKiB; };

    const Spread bareMs = spread(column("bare", total));
    const Spread bareKib = spread(column("bare", maxRss));
    std::printf("startup: %d counted rounds (plus one warm-up), kinds interleaved; %ld CPUs, "
                "load average %s before, %s after\n",
                runs, ::sysconf(_SC_NPROCESSORS_ONLN), loadBefore.c_str(), loadAfter.c_str());
    std::printf("  %-48s %-29s %-7s  %-26s %s\n", "", "wall ms: median [min .. max]", "/bare",
                "peak RSS MiB: med [min .. max]", "/bare");
    printRow("bare QCoreApplication: start, quit", column("bare", total), column("bare", maxRss), bareMs,
             bareKib);
    printRow("KWZKF: start to login window shown", column("login", toSignal), column("login", hwm), bareMs,
             bareKib);
    printRow("KWZKF: ... whole run, closed from login", column("login", total), column("login", maxRss),
             bareMs, bareKib);
    printRow("KWZKF: start to signed in (1500 ms auto-login)", column("signin", toSignal),
             column("signin", hwm), bareMs, bareKib);
    printRow("KWZKF: ... auto-login fires to signed in", column("signin", chain), {}, bareMs, bareKib);
    printRow("KWZKF: ... whole run, with the tray's exit", column("signin", total), column("signin", maxRss),
             bareMs, bareKib);
    std::printf("  (peak RSS: at the awaited window call (VmHWM) on the \"start to\" lines, the child's "
                "ru_maxrss on the others)\n");
    return 0;
}
