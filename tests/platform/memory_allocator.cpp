// The allocator a program with QtWebKit windows chooses: the tunables that
// ask the C library for huge pages, and the one new execution of the program
// that takes them, after which the programs it starts get the tunables they
// would have had.

#include "VZMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Where the new execution writes what it found; set only for it.
const char* const kReportVariable = "KWZKF_TEST_ALLOCATOR_REPORT";
const char* const kChildTest = "MemoryAllocatorChild.ReportsItsEnvironment";
// The exit code of a child that was not executed again.
constexpr int kNotExecutedAgain = 7;

bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// The environment a process was loaded with (setenv does not change it).
std::map<std::string, std::string> loadedEnvironment()
{
    std::ifstream file("/proc/self/environ", std::ios::binary);
    std::map<std::string, std::string> variables;
    std::string entry;
    while (std::getline(file, entry, '\0')) {
        const size_t equals = entry.find('=');
        if (equals != std::string::npos)
            variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    return variables;
}

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string("=") + value : std::string("unset");
}

TEST(MemoryAllocator, HugePagesAreAddedToTheTunablesAndAChoiceMadeThereIsKept)
{
    struct Case
    {
        const char* what;
        const char* tunables;
        const char* expected;
    };
    const Case cases[] = {
        {"none", "", "glibc.malloc.hugetlb=1"},
        {"others", "glibc.malloc.check=0:glibc.malloc.tcache_count=0",
         "glibc.malloc.check=0:glibc.malloc.tcache_count=0:glibc.malloc.hugetlb=1"},
        {"already asked", "glibc.malloc.hugetlb=1", "glibc.malloc.hugetlb=1"},
        {"refused", "glibc.malloc.check=0:glibc.malloc.hugetlb=0",
         "glibc.malloc.check=0:glibc.malloc.hugetlb=0"},
        {"a longer name", "glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
        {"a name inside a value", "x=glibc.malloc.hugetlb=0",
         "x=glibc.malloc.hugetlb=0:glibc.malloc.hugetlb=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vzplat::tunablesWithHugePages(c.tunables), c.expected);
    }
}

// Run only as the child of the test below, in the new execution.
TEST(MemoryAllocatorChild, ReportsItsEnvironment)
{
    const char* report = std::getenv(kReportVariable);
    if (report == nullptr)
        GTEST_SKIP() << "only as a child";
    const auto loaded = loadedEnvironment();
    const auto loadedValue = [&](const char* name) {
        const auto found = loaded.find(name);
        return found != loaded.end() ? "=" + found->second : std::string("unset");
    };
    char arg0[] = "unused";
    char* argv[] = {arg0, nullptr};
    vzplat::useHugePageAllocator(argv);
    std::ofstream out(report);
    out << "loaded Malloc " << loadedValue("Malloc") << "\n"
        << "loaded GLIBC_TUNABLES " << loadedValue("GLIBC_TUNABLES") << "\n"
        << "Malloc " << variable("Malloc") << "\n"
        << "GLIBC_TUNABLES " << variable("GLIBC_TUNABLES") << "\n"
        << "KWZKF_ALLOCATOR_SET " << variable("KWZKF_ALLOCATOR_SET") << "\n";
}

struct SChildRun
{
    int exitCode = -1;
    std::string report; // empty when it was not executed again
};

// A child that calls useHugePageAllocator with these variables set ("" for
// unset), as a program's main would, executing this test program again.
SChildRun runChild(const std::map<std::string, std::string>& variables)
{
    char reportName[] = "/tmp/kwzkf_allocator_XXXXXX";
    const int fd = ::mkstemp(reportName);
    EXPECT_GE(fd, 0);
    ::close(fd);
    std::remove(reportName);
    const std::string self = [] {
        char path[4096];
        const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
        return std::string(path, n > 0 ? static_cast<size_t>(n) : 0);
    }();
    const std::string filter = std::string("--gtest_filter=") + kChildTest;
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& [name, value] : variables) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        ::setenv(kReportVariable, reportName, 1);
        std::string arg0 = self;
        std::string arg1 = filter;
        char* argv[] = {arg0.data(), arg1.data(), nullptr};
        vzplat::useHugePageAllocator(argv);
        ::_exit(kNotExecutedAgain);
    }
    SChildRun run;
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(reportName);
    std::stringstream text;
    text << in.rdbuf();
    run.report = text.str();
    std::remove(reportName);
    return run;
}

TEST(MemoryAllocator, TheProgramRunsOnceAgainWithHugePagesAndHandsOnTheTunablesItWasGiven)
{
    if (sanitized())
        GTEST_SKIP() << "a sanitizer's allocator stays in charge";
    {
        SCOPED_TRACE("nothing set");
        const SChildRun run =
            runChild({{"Malloc", ""}, {"GLIBC_TUNABLES", ""}, {"KWZKF_KEEP_ALLOCATOR", ""}});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.report, "loaded Malloc =1\n"
                              "loaded GLIBC_TUNABLES =glibc.malloc.hugetlb=1\n"
                              "Malloc =1\n"
                              "GLIBC_TUNABLES unset\n"
                              "KWZKF_ALLOCATOR_SET unset\n");
    }
    {
        // The C library may shorten the tunables it was loaded with as it
        // reads them: what the child was given is what counts.
        SCOPED_TRACE("other tunables");
        const SChildRun run = runChild(
            {{"Malloc", ""}, {"GLIBC_TUNABLES", "glibc.malloc.check=0"}, {"KWZKF_KEEP_ALLOCATOR", ""}});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_NE(run.report.find("loaded Malloc =1\n"), std::string::npos) << run.report;
        EXPECT_NE(run.report.find("\nMalloc =1\n"
                                  "GLIBC_TUNABLES =glibc.malloc.check=0\n"
                                  "KWZKF_ALLOCATOR_SET unset\n"),
                  std::string::npos)
            << run.report;
    }
    // Not executed again: everything chosen already, or told to keep the
    // allocator.
    const std::map<std::string, std::string> kept[] = {
        {{"Malloc", "1"}, {"GLIBC_TUNABLES", "glibc.malloc.hugetlb=1"}, {"KWZKF_KEEP_ALLOCATOR", ""}},
        {{"Malloc", ""}, {"GLIBC_TUNABLES", ""}, {"KWZKF_KEEP_ALLOCATOR", "1"}},
    };
    for (const auto& variables : kept) {
        SCOPED_TRACE(variables.at("KWZKF_KEEP_ALLOCATOR"));
        const SChildRun run = runChild(variables);
        EXPECT_EQ(run.exitCode, kNotExecutedAgain);
        EXPECT_EQ(run.report, "");
    }
}

} // namespace

namespace {

const char* const kNameReportVariable = "KWZKF_TEST_NAME_REPORT";

std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Run only as the child of the test below, executed through /proc/self/exe.
TEST(MemoryAllocatorChild, ReportsItsName)
{
    const char* report = std::getenv(kNameReportVariable);
    if (report == nullptr)
        GTEST_SKIP() << "only as a child";
    const std::string before = readAll("/proc/self/comm");
    vzplat::nameProcessAfterProgram();
    std::ofstream(report) << before << readAll("/proc/self/comm");
}

// The new execution of a program goes through /proc/self/exe, after which
// ps -C and pgrep -x would know the client as "exe".
TEST(MemoryAllocator, AProgramExecutedAgainKeepsTheNameOfItsFile)
{
    char reportName[] = "/tmp/kwzkf_name_XXXXXX";
    const int fd = ::mkstemp(reportName);
    ASSERT_GE(fd, 0);
    ::close(fd);
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    ASSERT_GT(n, 0);
    std::string self(path, static_cast<size_t>(n));
    const std::string name = self.substr(self.rfind('/') + 1).substr(0, 15);
    std::string filter = "--gtest_filter=MemoryAllocatorChild.ReportsItsName";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv(kNameReportVariable, reportName, 1);
        char* argv[] = {self.data(), filter.data(), nullptr};
        ::execv("/proc/self/exe", argv);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string report = readAll(reportName);
    std::remove(reportName);
    EXPECT_EQ(report, "exe\n" + name + "\n");
}

} // namespace
