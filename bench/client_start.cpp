// Start-up of the client program, as a clerk sees it: from the start of the
// process to the login window (headless stand-in windows), and to the signed-in
// clerk against the local simulated service. Wall time and peak RSS of the
// process, beside the same figures for a bare QCoreApplication that does
// nothing (this program started with --bare), measured in the same run.
//
// The client's stdout carries the recorded window calls; the moment a line
// starts with the awaited prefix ends the measurement, then the process is
// ended and its peak RSS read from wait4.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string g_self;
std::string g_client = KWZKF_BINARY_DIR "/core/KWZKF";

struct SRun
{
    double seconds = -1;
    long peakKb = 0;
};

// Starts argv with env added, waits for a stdout line starting with prefix
// (empty: for the end of the process), ends the process and reaps it.
SRun runUntil(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const std::string& prefix)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    SRun run;
    std::string buffer;
    bool found = prefix.empty();
    while (!found) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0)
            break;
        char chunk[4096];
        const ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n <= 0)
            break;
        buffer.append(chunk, size_t(n));
        size_t nl;
        while (!found && (nl = buffer.find('\n')) != std::string::npos) {
            found = buffer.compare(0, prefix.size(), prefix) == 0;
            buffer.erase(0, nl + 1);
        }
    }
    if (found && !prefix.empty())
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!prefix.empty())
        kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (prefix.empty() && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(out[0]);
    run.peakKb = usage.ru_maxrss;
    return run;
}

// The simulated service for the whole run, started on first use.
class CService
{
public:
    static CService& instance()
    {
        static CService service;
        return service;
    }
    bool ok() const { return !m_description.isEmpty(); }
    std::map<std::string, std::string> clientEnvironment() const
    {
        std::map<std::string, std::string> env;
        const QJsonObject entries = m_description.value("clients").toObject().value("a").toObject();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            env[it.key().toStdString()] = it.value().toString().toStdString();
        env["KWZKF_HEADLESS_QUIET"] = "0";
        return env;
    }
    ~CService()
    {
        if (m_pid > 0) {
            close(m_input);
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    CService()
    {
        char folder[] = "/tmp/kwzkf-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            if (chdir(KWZKF_SOURCE_DIR "/tests") != 0)
                _exit(127);
            const std::string run = std::string(folder) + "/run";
            execlp("python3", "python3", "-m", "service.launch", "--folder", run.c_str(), "--clients", "a",
                   "--exit-on-eof", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_input = in[1];
        std::string line;
        char c;
        pollfd p{out[0], POLLIN, 0};
        while (poll(&p, 1, 60000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        m_description = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    }

    pid_t m_pid = -1;
    int m_input = -1;
    QJsonObject m_description;
};

void report(benchmark::State& state, const SRun& run, long& peak)
{
    if (run.seconds < 0) {
        state.SkipWithError("the awaited moment did not come");
        return;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakKb);
}

void BareQCoreApplication(benchmark::State& state)
{
    long peak = 0;
    for (auto _ : state)
        report(state, runUntil({g_self, "--bare"}, {}, ""), peak);
    state.counters["peak_rss_kB"] = double(peak);
}

void StartToLoginWindow(benchmark::State& state)
{
    CService& service = CService::instance();
    if (!service.ok()) {
        state.SkipWithError("the simulated service did not start");
        return;
    }
    long peak = 0;
    for (auto _ : state)
        report(state, runUntil({g_client}, service.clientEnvironment(), "ui: login.showControl()"), peak);
    state.counters["peak_rss_kB"] = double(peak);
}

void StartToSignedIn(benchmark::State& state)
{
    CService& service = CService::instance();
    if (!service.ok()) {
        state.SkipWithError("the simulated service did not start");
        return;
    }
    long peak = 0;
    for (auto _ : state)
        report(state,
               runUntil({g_client, "demo", "demo-pass"}, service.clientEnvironment(),
                        "ui: tray.updateMenu(state=3"),
               peak);
    state.counters["peak_rss_kB"] = double(peak);
}

BENCHMARK(BareQCoreApplication)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(StartToLoginWindow)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(StartToSignedIn)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--bare") == 0) {
        QCoreApplication app(argc, argv);
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return app.exec();
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    g_self = n > 0 ? std::string(self, size_t(n)) : argv[0];
    if (const char* client = std::getenv("KWZKF_CLIENT"))
        g_client = client;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
