// The updater's log writer: line format, the size rule at open, cut texts,
// closed-state writes and whole lines under concurrency.
#include "VZUpdateLog.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const std::string& path, size_t size)
{
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

class UpdateLog : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::string path = dir.filePath("KWZUpdateLog.txt").toStdString();
};

TEST_F(UpdateLog, LinesCarryTheLocalTimeAndAreFlushed)
{
    CVZUpdateLog log;
    struct tm t = {};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 1;
    t.tm_mday = 29;
    t.tm_hour = 7;
    t.tm_min = 5;
    t.tm_sec = 9;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    log.setTimeSource([when] { return when; });
    ASSERT_TRUE(log.open(path.c_str()));
    EXPECT_EQ(log.write("@@@@ Start@@@@"), 0);
    EXPECT_EQ(log.write("RemoteVersion:%d,LocalVersion:%d", 7, 5), 0);
    EXPECT_EQ(log.write("a\r\nb\tc"), 0);
    // Readable before close: every line is flushed.
    EXPECT_EQ(readAll(path), "2024-02-29 07:05:09 @@@@ Start@@@@\n"
                             "2024-02-29 07:05:09 RemoteVersion:7,LocalVersion:5\n"
                             "2024-02-29 07:05:09 a\r\nb\tc\n");
}

TEST_F(UpdateLog, OpenRules)
{
    CVZUpdateLog log;
    EXPECT_EQ(log.write("nothing"), -1);
    EXPECT_FALSE(log.open(""));
    EXPECT_FALSE(log.open(nullptr));
    EXPECT_FALSE(log.open(dir.filePath("missing/folder/log.txt").toStdString().c_str()));
    ASSERT_TRUE(log.open(path.c_str()));
    EXPECT_FALSE(log.open(path.c_str()));
    log.close();
    EXPECT_FALSE(log.isOpen());
    EXPECT_EQ(log.write("after close"), -1);
}

TEST_F(UpdateLog, FileOverTheCapIsEmptiedAtOpen)
{
    const struct
    {
        size_t size;
        bool kept;
    } cases[] = {{102400, true}, {102401, false}, {0, true}};
    for (const auto& c : cases) {
        writeBytes(path, c.size);
        CVZUpdateLog log;
        log.setSizeCap(102400);
        ASSERT_TRUE(log.open(path.c_str()));
        log.write("line");
        log.close();
        const std::string text = readAll(path);
        EXPECT_EQ(text.compare(0, c.size, std::string(c.size, 'x')) == 0, c.kept) << c.size;
        EXPECT_EQ(text.size(), (c.kept ? c.size : 0) + 25) << c.size;
    }
    // The default cap before the entry sets its own.
    writeBytes(path, 512000);
    CVZUpdateLog log;
    ASSERT_TRUE(log.open(path.c_str()));
    log.close();
    EXPECT_EQ(readAll(path).size(), 512000u);
}

TEST_F(UpdateLog, LongTextsAreCutWithoutSplittingACharacter)
{
    CVZUpdateLog log;
    ASSERT_TRUE(log.open(path.c_str()));
    const std::string ascii(5000, 'a');
    log.write("%s", ascii.c_str());
    // 1022 ASCII bytes, then a three-byte character across the 1023-byte cap.
    const std::string crossing = std::string(1022, 'b') + "错误";
    log.write("%s", crossing.c_str());
    const std::string exact(1023, 'c');
    log.write("%s", exact.c_str());
    log.close();

    std::istringstream lines(readAll(path));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.substr(20), std::string(1023, 'a'));
    std::getline(lines, line);
    EXPECT_EQ(line.substr(20), std::string(1022, 'b'));
    std::getline(lines, line);
    EXPECT_EQ(line.substr(20), exact);
}

TEST_F(UpdateLog, ConcurrentLinesStayWhole)
{
    CVZUpdateLog log;
    ASSERT_TRUE(log.open(path.c_str()));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 200; ++i)
                log.write("thread %d line %d %s", t, i, std::string(200, char('a' + t)).c_str());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    log.close();

    const std::regex shape(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} thread (\d) line \d+ ([a-d])\2{199})");
    std::istringstream lines(readAll(path));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        EXPECT_EQ(m[2].str()[0], 'a' + (m[1].str()[0] - '0'));
        ++count;
    }
    EXPECT_EQ(count, 800);
}

} // namespace
