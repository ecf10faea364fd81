// How outside text appears in a log line (the clerk log and the updater's
// log): every control character escaped, a backslash doubled.
#include "VZLogText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LogText, OutsideTextsCannotStartOrForgeALine)
{
    const struct
    {
        std::string text;
        std::string shown;
    } cases[] = {
        {"setup.run", "setup.run"},
        {"安装程序.run", "安装程序.run"},
        {"a\nb", "a\\nb"},
        {"a\r\n2030-01-01 00:00:00 forged", "a\\r\\n2030-01-01 00:00:00 forged"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b[2J\x7f", "\\x1b[2J\\x7f"},
        {"next\xc2\x85line", "next\\u0085line"},   // NEL
        {"\xc2\x9f|\xc2\xa0", "\\u009f|\xc2\xa0"}, // C1 ends at U+009F; NBSP stays
        {"C:\\dir\\n", "C:\\\\dir\\\\n"},          // a backslash is doubled, so "\n" stays unambiguous
        {"cut\xc2", "cut\xc2"},                    // a lead byte at the end is no control character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escapedForLog(c.text), c.shown);
        const std::string shown = escapedForLog(c.text);
        EXPECT_FALSE(hasControlCharacter(shown));
    }
    EXPECT_TRUE(hasControlCharacter("a\nb"));
    EXPECT_TRUE(hasControlCharacter("\xc2\x85"));
    EXPECT_FALSE(hasControlCharacter("安装 程序.run"));
}

} // namespace
