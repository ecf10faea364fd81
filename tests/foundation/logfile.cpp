// The clerk log writer: line formats, outside text escaped, the size rule at
// open, closed-state writes, whole lines under concurrency, and lines that
// reach the file on a time bound (at once for errors).
#include "VZLogFile.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::time_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The held lines go to the file now, as the time bound would later.
void logFileEndTurn()
{
    CVZLogFile::flushHeldLines();
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class LogFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        log.setTimeSource([] { return localTime(2014, 3, 5, 9, 12, 44); });
    }

    std::string path(const char* name = "ZJClerkLog.log") const { return dir.filePath(name).toStdString(); }

    QTemporaryDir dir;
    CVZLogFile log;
};

} // namespace

TEST_F(LogFile, EachLineShowsTheSecondItWasWrittenIn)
{
    // Lines of one second share its time text; the next second shows its own.
    std::time_t now = localTime(2014, 12, 31, 23, 59, 59);
    log.setTimeSource([&now] { return now; });
    ASSERT_TRUE(log.open(path()));
    EXPECT_EQ(0, log.write(0, "a"));
    EXPECT_EQ(0, log.write(-7, "b"));
    ++now;
    EXPECT_EQ(0, log.write(2147483647, "c"));
    now -= 3600;
    EXPECT_EQ(0, log.write(1, "d"));
    logFileEndTurn();
    EXPECT_EQ("2014-12-31 23:59:59  0 a\n"
              "2014-12-31 23:59:59  -7 b\n"
              "2015-01-01 00:00:00  2147483647 c\n"
              "2014-12-31 23:00:00  1 d\n",
              readAll(path()));
}

TEST_F(LogFile, LineFormats)
{
    ASSERT_TRUE(log.open(path()));
    EXPECT_EQ(0, log.write(0, "call checkoutVisitorInfo"));
    // Held until the time bound, then on disk before close.
    EXPECT_EQ("", readAll(path()));
    logFileEndTurn();
    EXPECT_EQ("2014-03-05 09:12:44  0 call checkoutVisitorInfo\n", readAll(path()));

    EXPECT_EQ(0, log.writef("%d Check Update Return!ErrorMsg=%s", 3, "timeout"));
    EXPECT_EQ(0, log.write(5, "x"));
    log.close();
    EXPECT_EQ("2014-03-05 09:12:44  0 call checkoutVisitorInfo\n"
              "2014-03-05 09:12:44 3 Check Update Return!ErrorMsg=timeout\n"
              "2014-03-05 09:12:44  5 x\n",
              readAll(path()));
    EXPECT_EQ("2014-03-05 09:12:44", log.timeText());
}

TEST_F(LogFile, OutsideTextCannotForgeALineOrReachTheTerminal)
{
    // A host text of the signed-in-elsewhere notice, as a hostile service sends it.
    const std::string host = "10.9.8.7\n2014-03-05 09:12:45  0 OnlineClerkModule logout!\x1b[2J";
    ASSERT_TRUE(log.open(path()));
    log.write(0, "onReSign HostAddr=" + host);
    log.writef("onReSign HostAddr=%s", host.c_str());
    log.write(0, std::string("file a\0b\r.txt", 13));
    log.close();
    EXPECT_EQ("2014-03-05 09:12:44  0 onReSign HostAddr=10.9.8.7\\n2014-03-05 09:12:45  0 OnlineClerkModule "
              "logout!\\x1b[2J\n"
              "2014-03-05 09:12:44 onReSign HostAddr=10.9.8.7\\n2014-03-05 09:12:45  0 OnlineClerkModule "
              "logout!\\x1b[2J\n"
              "2014-03-05 09:12:44  0 file a\\x00b\\r.txt\n",
              readAll(path()));
}

TEST_F(LogFile, TimeTextOfTheRealClock)
{
    CVZLogFile plain;
    EXPECT_TRUE(std::regex_match(plain.timeText(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")))
        << plain.timeText();
}

TEST_F(LogFile, AppendsToAnExistingLog)
{
    {
        std::ofstream(path()) << "earlier line\n";
    }
    ASSERT_TRUE(log.open(path()));
    log.write(1, "later");
    logFileEndTurn();
    EXPECT_EQ("earlier line\n2014-03-05 09:12:44  1 later\n", readAll(path()));
}

TEST_F(LogFile, SizeRuleAtOpen)
{
    const std::string line = "2014-03-05 09:12:44  7 after\n";
    for (const off_t size : {off_t(10485760), off_t(10485761)}) {
        {
            std::ofstream(path(), std::ios::trunc) << "head";
        }
        ASSERT_EQ(0, ::truncate(path().c_str(), size));
        CVZLogFile log;
        log.setTimeSource([] { return localTime(2014, 3, 5, 9, 12, 44); });
        ASSERT_TRUE(log.open(path()));
        log.write(7, "after");
        logFileEndTurn();
        const std::string content = readAll(path());
        if (size == 10485760) {
            // Exactly 10 MiB is kept and appended to.
            ASSERT_EQ(size_t(size) + line.size(), content.size());
            EXPECT_EQ("head", content.substr(0, 4));
            EXPECT_EQ(line, content.substr(size_t(size)));
        } else {
            // One byte more and the log starts afresh.
            EXPECT_EQ(line, content);
        }
    }
}

TEST_F(LogFile, ClosedLogRefusesWrites)
{
    EXPECT_EQ(-1, log.write(0, "x"));
    EXPECT_EQ(-1, log.writef("%s", "x"));
    EXPECT_FALSE(log.open(""));
    EXPECT_FALSE(log.open(path("no/such/folder/log.log")));
    EXPECT_EQ(-1, log.write(0, "x"));

    ASSERT_TRUE(log.open(path()));
    EXPECT_FALSE(log.open(path("second.log"))) << "a second open while open";
    log.write(2, "kept");
    log.close();
    EXPECT_FALSE(log.isOpen());
    EXPECT_EQ(-1, log.write(0, "x"));
    EXPECT_EQ(-1, log.writef("%s", "x"));
    EXPECT_EQ("2014-03-05 09:12:44  2 kept\n", readAll(path()));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("second.log")));

    // Closed logs can be opened again.
    ASSERT_TRUE(log.open(path()));
    EXPECT_EQ(0, log.write(3, "again"));
}

TEST_F(LogFile, LongLinesAreWrittenWhole)
{
    const std::string text(5000, 'L');
    ASSERT_TRUE(log.open(path()));
    log.write(9, text);
    // The short lines after a long one keep nothing of it.
    log.write(-1, "short");
    log.write(0, "");
    log.writef("%s|%d", text.c_str(), 42);
    log.close();
    const std::vector<std::string> lines = splitLines(readAll(path()));
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("2014-03-05 09:12:44  9 " + text, lines[0]);
    EXPECT_EQ("2014-03-05 09:12:44  -1 short", lines[1]);
    EXPECT_EQ("2014-03-05 09:12:44  0 ", lines[2]);
    EXPECT_EQ("2014-03-05 09:12:44 " + text + "|42", lines[3]);
}

TEST_F(LogFile, DestructorClosesAndFlushes)
{
    {
        CVZLogFile scoped;
        scoped.setTimeSource([] { return localTime(2014, 3, 5, 9, 12, 44); });
        ASSERT_TRUE(scoped.open(path()));
        scoped.writef("unflushed %d", 1);
    }
    EXPECT_EQ("2014-03-05 09:12:44 unflushed 1\n", readAll(path()));
}

TEST_F(LogFile, ConcurrentWritersNeverInterleaveLines)
{
    ASSERT_TRUE(log.open(path()));
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            // Long enough that a split write would show.
            const std::string body(1500 + 100 * t, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i) {
                if (i % 2 == 0)
                    log.write(t, body);
                else
                    log.writef("%d %s", t, body.c_str());
                if (i % 50 == 0)
                    (void)log.timeText();
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    log.close();

    const std::vector<std::string> lines = splitLines(readAll(path()));
    ASSERT_EQ(size_t(kThreads * kLines), lines.size());
    std::vector<int> counts(kThreads, 0);
    const std::regex shape(R"(2014-03-05 09:12:44 {1,2}(\d) ([a-h]+))");
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line.substr(0, 80);
        const int t = std::stoi(m[1]);
        ASSERT_EQ(std::string(1500 + 100 * t, static_cast<char>('a' + t)), m[2].str());
        ++counts[t];
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(kLines, counts[t]);
}

// Lines of the GUI thread are held for a few hundred milliseconds, so that a
// busy event loop writes once for many turns; an error goes out at once, and
// the lines before it with it.
TEST_F(LogFile, HeldLinesGoOutOnTheTimeBoundAndAnErrorAtOnce)
{
    ASSERT_TRUE(log.open(path()));
    log.write(0, "call checkoutVisitorInfo");
    log.writef("%s", "visitors 3");
    EXPECT_EQ("", readAll(path()));
    log.write(7, "onCheckoutVisitorInfo");
    EXPECT_EQ("2014-03-05 09:12:44  0 call checkoutVisitorInfo\n"
              "2014-03-05 09:12:44 visitors 3\n"
              "2014-03-05 09:12:44  7 onCheckoutVisitorInfo\n",
              readAll(path()));

    log.write(0, "call uploadChatMessage");
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (splitLines(readAll(path())).size() == 4)
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ("2014-03-05 09:12:44  0 call uploadChatMessage", splitLines(readAll(path())).back());
}

TEST_F(LogFile, AFullBufferGoesOutBeforeTheTurnEndsAndLinesKeepTheirOrder)
{
    ASSERT_TRUE(log.open(path()));
    // More than the log holds back, and one line longer than all of it.
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        const std::string text = std::to_string(i) + " " + std::string(700, static_cast<char>('a' + i % 26));
        log.write(0, text);
        expected.push_back("2014-03-05 09:12:44  0 " + text);
    }
    const std::string huge(200 * 1024, 'H');
    log.write(0, huge);
    expected.push_back("2014-03-05 09:12:44  0 " + huge);
    log.writef("after %s", "huge");
    expected.push_back("2014-03-05 09:12:44 after huge");

    // Before the turn ends: whole lines only, the oldest first.
    const std::vector<std::string> early = splitLines(readAll(path()));
    ASSERT_FALSE(early.empty());
    ASSERT_LT(early.size(), expected.size());
    for (size_t i = 0; i < early.size(); ++i)
        ASSERT_EQ(expected[i], early[i]) << i;

    logFileEndTurn();
    EXPECT_EQ(expected, splitLines(readAll(path())));
}

TEST_F(LogFile, LogsOpenAtOnceKeepTheirOwnLines)
{
    // More logs than are held back: the later ones write each line at once.
    constexpr int kLogs = 7;
    std::vector<std::unique_ptr<CVZLogFile>> logs;
    for (int i = 0; i < kLogs; ++i) {
        logs.push_back(std::make_unique<CVZLogFile>());
        logs.back()->setTimeSource([] { return localTime(2014, 3, 5, 9, 12, 44); });
        ASSERT_TRUE(logs.back()->open(path(("log" + std::to_string(i) + ".log").c_str())));
    }
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kLogs; ++i)
            logs[i]->write(round, "log " + std::to_string(i));
        // A log closed and another opened in its place while its flush is on
        // the way.
        if (round == 0) {
            logs[0]->close();
            ASSERT_TRUE(logs[0]->open(path("log0b.log")));
        }
    }
    logFileEndTurn();
    for (int i = 0; i < kLogs; ++i) {
        SCOPED_TRACE(i);
        const std::string own = "log " + std::to_string(i);
        if (i == 0) {
            EXPECT_EQ("2014-03-05 09:12:44  0 " + own + "\n", readAll(path("log0.log")));
            EXPECT_EQ("2014-03-05 09:12:44  1 " + own + "\n", readAll(path("log0b.log")));
        } else {
            EXPECT_EQ("2014-03-05 09:12:44  0 " + own + "\n2014-03-05 09:12:44  1 " + own + "\n",
                      readAll(path(("log" + std::to_string(i) + ".log").c_str())));
        }
    }
}
