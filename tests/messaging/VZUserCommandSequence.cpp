// The command sequence counter is process-wide, so this binary holds the one
// test that watches it from the start of the process.

#include "VZClerkCommands.h"
#include "VZUserCommand.h"

#include <gtest/gtest.h>

TEST(UserCommandSequence, BuiltCommandsDrawFromOneProcessWideCounter)
{
    CVZUserCommand first;
    CVZInviteReplyNotifyCommand second;
    EXPECT_EQ(first.sequence(), 1u);
    EXPECT_EQ(second.sequence(), 2u);

    // Copies and parsed commands keep the sequence they carry.
    CVZUserCommand copy(second);
    EXPECT_EQ(copy.sequence(), 2u);
    const std::vector<uint8_t> bytes = first.encoded();
    CVZUserCommand parsed(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_TRUE(parsed.isParsed());
    EXPECT_EQ(parsed.sequence(), 1u);
    CVZInviteReplyNotifyCommand parsedReply(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(parsedReply.sequence(), 1u);
    CVZUserCommand fromParam(second.toPackParam());
    EXPECT_EQ(fromParam.sequence(), 2u);

    // Every building constructor draws; none of the above did.
    CVZUserCommand withTag("SDTXTMSG");
    EXPECT_EQ(withTag.sequence(), 3u);
    CVZUserCommand withKeys("CLESTATU", {1, 4}, {0, 5});
    EXPECT_EQ(withKeys.sequence(), 4u);
    CVZCMDSendTextMessage text("x");
    EXPECT_EQ(text.sequence(), 5u);
}
