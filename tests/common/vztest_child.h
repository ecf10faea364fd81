#pragma once
// A helper process for a test (typically a Python server of tests/service/):
// started with an argument list (no shell), its first stdout line read with a
// time-out, killed and reaped when the object goes away. The child also gets
// SIGTERM when the test process dies. Its stderr is the test's own.
//
// A loaded CI machine can take many seconds to start an interpreter, so a
// start waits kStartTimeoutMs and, when the child never gets there, fails the
// test with what the child printed and how it ended.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vztest {

constexpr int kStartTimeoutMs = 60000;

// "exited with 1", "killed by signal 9" from a waitpid status.
inline std::string describeExit(int status)
{
    if (WIFEXITED(status))
        return "exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return "ended with status " + std::to_string(status);
}

// The Python interpreter for the service: $KWZKF_PYTHON3, else Debian's.
inline std::string python3()
{
    const char* env = std::getenv("KWZKF_PYTHON3");
    if (env && *env)
        return env;
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// True when every thread of the process waits for an event (state S in
// /proc): it has done all it was given and is not merely waiting for a core.
inline bool asleep(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return false;
    bool sleeping = true;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t end = text.rfind(')'); // the name may hold blanks and parentheses
        if (end != std::string::npos && end + 2 < text.size() && text[end + 2] != 'S')
            sleeping = false;
    }
    closedir(dir);
    return sleeping;
}

// True when no UDP socket bound to the port on this host has a datagram waiting.
inline bool udpQueueEmpty(uint16_t port)
{
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        // "  sl: local_address rem_address st tx_queue:rx_queue ..." in hex
        unsigned localPort = 0, queued = 0;
        char local[16], remote[32], state[8];
        unsigned transmit = 0;
        if (std::sscanf(line.c_str(), "%*d: %15[0-9A-Fa-f]:%x %31s %7s %x:%x", local, &localPort, remote,
                        state, &transmit, &queued) == 6 &&
            localPort == port && queued != 0)
            return false;
    }
    return true;
}

class ChildProcess
{
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { stop(); }

    // Starts argv[0] (searched in PATH) with the arguments; false on failure.
    bool start(const std::vector<std::string>& argv)
    {
        int out[2];
        if (argv.empty() || pipe2(out, O_CLOEXEC) != 0)
            return false;
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid < 0) {
            close(out[0]);
            close(out[1]);
            return false;
        }
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            dup2(out[1], STDOUT_FILENO);
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        close(out[1]);
        m_out = out[0];
        return true;
    }

    // The next stdout line (without its newline); "" after timeoutMs or at EOF.
    std::string readLine(int timeoutMs = kStartTimeoutMs)
    {
        std::string line;
        while (m_out >= 0) {
            const std::size_t nl = m_buffer.find('\n');
            if (nl != std::string::npos) {
                line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return line;
            }
            pollfd p{m_out, POLLIN, 0};
            const int ready = poll(&p, 1, timeoutMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0) {
                m_failure = "printed no line within " + std::to_string(timeoutMs / 1000) + " s";
                return "";
            }
            char chunk[512];
            const ssize_t n = read(m_out, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_failure = "closed its output";
                return "";
            }
            m_buffer.append(chunk, std::size_t(n));
        }
        return line;
    }

    // The first line a server prints once it is ready (its port, typically).
    // Without one within kStartTimeoutMs the test fails, naming `what`, what
    // the child printed and whether it is still running.
    std::string startLine(const std::string& what)
    {
        const std::string line = readLine(kStartTimeoutMs);
        if (line.empty())
            ADD_FAILURE() << what << " did not start: " << m_failure << "; " << describe()
                          << " (its stderr, if any, is in the output above)";
        return line;
    }

    // Whether it runs and what it printed on stdout that was not read yet.
    std::string describe()
    {
        std::string state = "not started";
        if (m_pid > 0) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                state = describeExit(status);
            } else {
                state = "still running";
            }
        }
        return state + ", stdout \"" + m_buffer + "\"";
    }

    void stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            for (int i = 0; i < 200; ++i) { // up to 2 s, then SIGKILL
                if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                    m_pid = -1;
                    break;
                }
                usleep(10000);
            }
            if (m_pid > 0) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
                m_pid = -1;
            }
        }
        if (m_out >= 0) {
            close(m_out);
            m_out = -1;
        }
    }

    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
    std::string m_failure;
};

} // namespace vztest
