// The recorder keeps only its last lines, and a reader's positions stay
// valid across what it drops.
#include "VZHeadlessDriver.h"
#include "VZHeadlessRecorder.h"
#include "VZOnlineClerkClient.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

class HeadlessRecorder : public ::testing::Test
{
protected:
    void SetUp() override { recorder.clear(); }
    void TearDown() override
    {
        recorder.setMaxLines(CVZHeadlessRecorder::kDefaultMaxLines);
        recorder.clear();
    }

    void recordCalls(int first, int count)
    {
        for (int i = first; i < first + count; ++i)
            recorder.record("w", "op", std::to_string(i));
    }

    static std::string line(int i) { return "w.op(" + std::to_string(i) + ")"; }

    CVZHeadlessRecorder& recorder = CVZHeadlessRecorder::instance();
};

TEST_F(HeadlessRecorder, KeepsTheLastLinesAndCountsTheDroppedOnes)
{
    recorder.setMaxLines(3);
    recordCalls(0, 5);
    EXPECT_EQ(recorder.count(), 5u);
    EXPECT_EQ(recorder.dropped(), 2u);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{line(2), line(3), line(4)}));
}

TEST_F(HeadlessRecorder, ALineMadeInTheBufferOfADroppedOneHoldsOnlyItself)
{
    recorder.setMaxLines(2);
    const std::string longer(2000, 'L');
    const std::string shorter(300, 's');
    recorder.record("w", "op", longer);
    recorder.record("w", "op", shorter);
    recorder.record("w", "op", ""); // takes the longer line's place
    recorder.record("w", "op", "1");
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{"w.op()", "w.op(1)"}));
}

TEST_F(HeadlessRecorder, PositionsCountEveryLineEverRecorded)
{
    recorder.setMaxLines(4);
    recordCalls(0, 3);
    const size_t mark = recorder.count();
    recordCalls(3, 6); // drops lines 0..4
    struct Case
    {
        const char* what;
        size_t from;
        std::vector<std::string> expected;
    } const cases[] = {
        {"a mark before the dropped lines gives every kept line", mark, {line(5), line(6), line(7), line(8)}},
        {"a kept position gives the lines from it", 7, {line(7), line(8)}},
        {"the end gives nothing", 9, {}},
        {"beyond the end gives nothing", 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(recorder.lines(c.from), c.expected);
    }
}

TEST_F(HeadlessRecorder, ALowerBoundDropsAtOnceAndClearStartsAgain)
{
    recordCalls(0, 10);
    recorder.setMaxLines(0); // raised to one line
    EXPECT_EQ(recorder.maxLines(), 1u);
    EXPECT_EQ(recorder.lines(), std::vector<std::string>{line(9)});
    EXPECT_EQ(recorder.dropped(), 9u);

    recorder.clear();
    EXPECT_EQ(recorder.count(), 0u);
    EXPECT_EQ(recorder.dropped(), 0u);
    recordCalls(20, 1);
    EXPECT_EQ(recorder.lines(0), std::vector<std::string>{line(20)});
}

// Dropped lines leave their room to the new ones in steps: across many of
// them, every kept line and the echo read exactly as recorded, whatever the
// lengths (none, a long one, one holding a NUL).
TEST_F(HeadlessRecorder, LinesOfEveryLengthReadAsRecordedAcrossManyDrops)
{
    std::FILE* echo = std::tmpfile();
    ASSERT_NE(echo, nullptr);
    recorder.setEcho(echo);
    recorder.setMaxLines(50);
    std::deque<std::string> kept;
    std::string echoed;
    std::mt19937 random(38);
    for (int i = 0; i < 3000; ++i) {
        std::string arguments(random() % 200, char('a' + i % 26));
        if (i % 500 == 7)
            arguments.assign(100000, 'L');
        if (i % 300 == 11)
            arguments = std::string("before") + '\0' + "after";
        recorder.record("w", "op", arguments);
        const std::string line = "w.op(" + arguments + ")";
        kept.push_back(line);
        if (kept.size() > 50)
            kept.pop_front();
        echoed += "ui: " + std::string(line.c_str()) + "\n";
        if (i % 97 == 0 || i == 2999) {
            SCOPED_TRACE(i);
            ASSERT_EQ(recorder.lines(), std::vector<std::string>(kept.begin(), kept.end()));
            ASSERT_EQ(recorder.count(), size_t(i) + 1);
            ASSERT_EQ(recorder.dropped(), recorder.count() - kept.size());
            ASSERT_EQ(recorder.lines(recorder.count() - 1), std::vector<std::string>{kept.back()});
        }
    }
    recorder.setEcho(nullptr);
    std::rewind(echo);
    std::string written;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, echo)) > 0;)
        written.append(buffer, n);
    std::fclose(echo);
    EXPECT_EQ(written, echoed);
}

// Readers split a recorded line at its quotes: a text's quote, backslash
// and line ends are escaped wherever they stand, the rest left as it is.
TEST(HeadlessRecordedTexts, QuotesBackslashesAndLineEndsAreEscapedWhereverTheyStand)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string expected;
    } const cases[] = {
        {"empty", "", R"("")"},
        {"nothing to escape", "访客 12, a b", R"("访客 12, a b")"},
        {"each escape", "\"\\\n\r", R"("\"\\\n\r")"},
        {"at both ends", "\"a\"", R"("\"a\"")"},
        {"between runs", "a\nb\\c", R"("a\nb\\c")"},
        {"other control bytes stay", std::string("a\tb") + '\0' + "c", std::string("\"a\tb") + '\0' + "c\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(::quoted(c.text), c.expected);
        std::string appended = "x";
        appendQuoted(appended, c.text);
        EXPECT_EQ(appended, "x" + c.expected);
    }
}

// The end-to-end tests read by position: the driver says where the lines
// it sends begin, so a reader can tell the dropped ones from the rest.
TEST_F(HeadlessRecorder, DriverSendsThePositionOfTheFirstLineItSends)
{
    CVZOnlineClerkClient client;
    CVZHeadlessDriver driver(nullptr, client);
    recorder.setMaxLines(3);
    recordCalls(0, 5);
    struct Case
    {
        const char* what;
        const char* command;
        std::vector<std::string> expected;
    } const cases[] = {
        {"from the start: the kept lines", "events 0", {"ok 3 5 2", line(2), line(3), line(4)}},
        {"from a kept line", "events 4", {"ok 1 5 4", line(4)}},
        {"from the end", "events 5", {"ok 0 5 5"}},
        {"blanks of every kind around the words", "\t events \v\f 4\r\n", {"ok 1 5 4", line(4)}},
        {"only blanks", " \t\r\n", {"error empty command"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(driver.execute(c.command), c.expected);
    }
}

} // namespace
