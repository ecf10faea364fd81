#include "VZUserCommand.h"

#include "VZClerkCommands.h"
#include "VZCommandTestUtil.h"
#include "VZPackParam.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace vzcmdtest;
using Key = CVZContact::SVZContactKey;

namespace {

// A command with a fixed-size body and an extension, counting the calls of
// its extension decoder and remembering what it was given.
class CSpyCommand : public CVZUserCommand
{
public:
    static constexpr const char* kTag = "SPYCMD";

    CSpyCommand() : CVZUserCommand(kTag) {}
    CSpyCommand(const void* data, int length) : CVZUserCommand(data, length)
    {
        parseTagged(data, length, kTag);
    }

    int bodySize() const override { return 2; }
    int decodeBody(const uint8_t* data, int length) override
    {
        if (length < 2)
            return -1;
        body = static_cast<uint16_t>(data[0] << 8 | data[1]);
        return 2;
    }
    int encodeBody(uint8_t* out) const override
    {
        out[0] = static_cast<uint8_t>(body >> 8);
        out[1] = static_cast<uint8_t>(body);
        return 2;
    }
    int extensionSize() const override { return static_cast<int>(extension.size()); }
    int32_t extensionVersion() const override { return version; }
    int decodeExtension(const uint8_t* data, int length, int32_t v) override
    {
        ++extensionCalls;
        version = v;
        extension.assign(data, data + length);
        return length;
    }
    int encodeExtension(uint8_t* out) const override
    {
        std::copy(extension.begin(), extension.end(), out);
        return static_cast<int>(extension.size());
    }

    uint16_t body = 0;
    Bytes extension;
    int32_t version = 0;
    int extensionCalls = 0;
};

} // namespace

TEST(UserCommandFrame, DefaultCommandEncodesToThe32ByteFrame)
{
    const auto before = static_cast<uint32_t>(std::time(nullptr));
    CVZUserCommand command;
    const auto after = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_STREQ(command.tag(), "UNDEFINE");
    EXPECT_GE(command.time(), before);
    EXPECT_LE(command.time(), after);
    EXPECT_EQ(command.from(), Key(-1, -1));
    EXPECT_EQ(command.to(), Key(-1, -1));
    EXPECT_EQ(command.headerSize(), 26);
    EXPECT_EQ(command.encodedSize(), 32);

    command.setSequence(0x01020304);
    command.setTime(0x1A0B0C0DLL + (7LL << 32)); // only the low 32 bits travel
    EXPECT_EQ(command.time(), 0x1A0B0C0Du);
    std::vector<uint8_t> out(32, 0xEE);
    EXPECT_EQ(command.encode(out.data()), 32);
    EXPECT_EQ(toHex(out), toHex(hex("ff ff ff ff ff  ff ff ff ff ff  01 02 03 04"
                                    "55 4e 44 45 46 49 4e 45  1a 0b 0c 0d  56 5a  00 00 00 00")));
    EXPECT_EQ(command.encoded(), out);
}

TEST(UserCommandFrame, HeaderCarriesKeysAsIdThenSignedKindByte)
{
    CVZUserCommand command("ASSIA", Key(1, 0x01020304), Key(0, -2));
    command.setSequence(0xA0B0C0D0);
    command.setTime(0);
    EXPECT_EQ(toHex(command.encoded()),
              toHex(hex("01 02 03 04 01  ff ff ff fe 00  a0 b0 c0 d0"
                        "41 53 53 49 41 00 00 00  00 00 00 00  56 5a 00 00 00 00")));
    // Setters replace what the constructor was given.
    command.setTo(Key(-1, 3));
    command.setFrom(Key(1, 4));
    const Bytes bytes = command.encoded();
    CVZUserCommand parsed(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(parsed.to(), Key(-1, 3));
    EXPECT_EQ(parsed.from(), Key(1, 4));
}

TEST(UserCommandFrame, TagIsCutToEightCharactersAndComparedOverEightBytes)
{
    CVZUserCommand longTag("TOOLONGTAG");
    EXPECT_STREQ(longTag.tag(), "TOOLONGT");
    CVZUserCommand shortTag("ASSIA");
    EXPECT_TRUE(shortTag.hasTag("ASSIA"));
    EXPECT_FALSE(shortTag.hasTag("ASSIAN"));
    EXPECT_FALSE(shortTag.hasTag("ASSI"));

    // Bytes after a NUL inside the tag field still take part in the comparison.
    CFrame f = header("ASSIA");
    Bytes bytes = f.bytes();
    bytes[14 + 6] = 'X';
    CVZUserCommand odd(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_TRUE(odd.isParsed());
    EXPECT_STREQ(odd.tag(), "ASSIA");
    EXPECT_FALSE(odd.hasTag("ASSIA"));
}

TEST(UserCommandFrame, ParsesEveryHeaderField)
{
    CFrame f;
    f.u32(0xFFFFFFFF).u8(0xFF).u32(42).u8(0x80).u32(0xDEADBEEF).raw("SDTXTMSG").u32(0xCAFEBABE);
    CVZUserCommand command(f.data(), f.size());
    ASSERT_TRUE(command.isParsed());
    EXPECT_EQ(command.to(), Key(-1, -1)); // 0xFF is kind -1
    EXPECT_EQ(command.from(), Key(-128, 42));
    EXPECT_EQ(command.sequence(), 0xDEADBEEFu);
    EXPECT_STREQ(command.tag(), "SDTXTMSG");
    EXPECT_EQ(command.time(), 0xCAFEBABEu);
}

TEST(UserCommandFrame, EveryCutShortHeaderFailsAndTwentySixBytesParse)
{
    const CFrame f = header("CLEINVIT");
    ASSERT_EQ(f.size(), 26);
    for (int n = 0; n < 26; ++n) {
        // A fresh copy of exactly n bytes, so that ASan sees any read past them.
        const Bytes cut(f.bytes().begin(), f.bytes().begin() + n);
        CVZUserCommand base(cut.data(), n);
        EXPECT_FALSE(base.isParsed()) << n;
        CVZClerkInviteNotifyCommand invite(cut.data(), n);
        EXPECT_FALSE(invite.isParsed()) << n;
    }
    CVZUserCommand base(f.data(), 26);
    EXPECT_TRUE(base.isParsed());
    EXPECT_EQ(base.decode(f.data(), 26), 26);
    CVZClerkInviteNotifyCommand invite(f.data(), 26);
    EXPECT_TRUE(invite.isParsed());
    EXPECT_EQ(invite.from(), Key(1, 9));
    CVZUserCommand none(nullptr, 0);
    EXPECT_FALSE(none.isParsed());
    CVZUserCommand negative(f.data(), -1);
    EXPECT_FALSE(negative.isParsed());
}

TEST(UserCommandFrame, WrongTagLeavesTheCommandUnparsed)
{
    CFrame f = header("SDTXTMSG");
    f.shortText("hi").trailer(0);
    CVZClerkInviteNotifyCommand invite(f.data(), f.size()); // any body would do for it
    EXPECT_FALSE(invite.isParsed());
    EXPECT_STREQ(invite.tag(), "SDTXTMSG");
    CVZVisitorSignInNotifyCommand signIn(f.data(), f.size());
    EXPECT_FALSE(signIn.isParsed());
    CVZCMDSendTextMessage text(f.data(), f.size());
    EXPECT_TRUE(text.isParsed());
    EXPECT_EQ(text.text(), "hi");
}

TEST(UserCommandFrame, ExtensionIsReadOnlyWhenBytesLieBetweenBodyAndTrailer)
{
    // "VZ" and the version right after the body: no extension.
    CFrame bare = header(CSpyCommand::kTag);
    bare.u16(0x1234).trailer(9);
    CSpyCommand noExt(bare.data(), bare.size());
    ASSERT_TRUE(noExt.isParsed());
    EXPECT_EQ(noExt.body, 0x1234);
    EXPECT_EQ(noExt.extensionCalls, 0);

    // One byte of extension: read, without the trailer, with the trailer's version.
    CFrame one = header(CSpyCommand::kTag);
    one.u16(1).u8(0x77).trailer(0xFFFFFFFE);
    CSpyCommand withExt(one.data(), one.size());
    ASSERT_TRUE(withExt.isParsed());
    EXPECT_EQ(withExt.extensionCalls, 1);
    EXPECT_EQ(withExt.extension, Bytes{0x77});
    EXPECT_EQ(withExt.version, -2); // the version is handed on as a signed number

    // No trailer mark, or a foreign one: the bytes after the body are ignored.
    CFrame foreign = header(CSpyCommand::kTag);
    foreign.u16(1).raw("abcdefgh");
    CSpyCommand ignored(foreign.data(), foreign.size());
    EXPECT_TRUE(ignored.isParsed());
    EXPECT_EQ(ignored.extensionCalls, 0);

    // Body cut short.
    CFrame cut = header(CSpyCommand::kTag);
    cut.u8(1);
    CSpyCommand unparsed(cut.data(), cut.size());
    EXPECT_FALSE(unparsed.isParsed());
}

TEST(UserCommandFrame, EncodeWritesBodyExtensionAndVersionedTrailer)
{
    CSpyCommand spy;
    spy.body = 0xABCD;
    spy.extension = {1, 2, 3};
    spy.version = 5;
    spy.setTo(Key(0, 7));
    spy.setFrom(Key(1, 9));
    spy.setSequence(0x11223344);
    spy.setTime(0x55667788);
    CFrame expected = header(CSpyCommand::kTag);
    expected.u16(0xABCD).u8(1).u8(2).u8(3).trailer(5);
    EXPECT_EQ(spy.encodedSize(), 26 + 2 + 3 + 6);
    EXPECT_EQ(toHex(spy.encoded()), toHex(expected.bytes()));

    // The base decoder reads the same frame through the subclass's operations.
    CSpyCommand reader;
    EXPECT_EQ(reader.decode(expected.data(), expected.size()), 26 + 2 + 3);
    EXPECT_EQ(reader.body, 0xABCD);
    EXPECT_EQ(reader.extension, (Bytes{1, 2, 3}));
    EXPECT_EQ(reader.version, 5);
}

TEST(UserCommandFrame, CopyKeepsEveryFrameField)
{
    CVZUserCommand original("CLESTATU", Key(1, 2), Key(0, 3));
    original.setTime(12345);
    CVZUserCommand copy(original);
    EXPECT_EQ(copy.sequence(), original.sequence());
    EXPECT_EQ(copy.to(), Key(1, 2));
    EXPECT_EQ(copy.from(), Key(0, 3));
    EXPECT_STREQ(copy.tag(), "CLESTATU");
    EXPECT_EQ(copy.time(), 12345u);
    EXPECT_EQ(copy.encoded(), original.encoded());
}

TEST(UserCommandFrame, TravelsAsTypeFifteenItem)
{
    CVZCMDSendTextMessage text("héllo");
    text.setTo(Key(1, 77));
    const CVZPackParam param = text.toPackParam();
    EXPECT_EQ(param.type(), 15u);
    ASSERT_EQ(param.length(), text.encodedSize());
    const Bytes encoded = text.encoded();
    EXPECT_EQ(Bytes(param.value(), param.value() + param.length()), encoded);

    CVZUserCommand back(param);
    EXPECT_TRUE(back.isParsed());
    EXPECT_TRUE(back.hasTag("SDTXTMSG"));
    EXPECT_EQ(back.to(), Key(1, 77));
    EXPECT_EQ(back.sequence(), text.sequence());

    CVZPackParam other;
    other.setValue(encoded.data(), static_cast<int>(encoded.size()));
    other.setType(24);
    EXPECT_FALSE(CVZUserCommand(other).isParsed());
    EXPECT_FALSE(CVZUserCommand(CVZPackParam()).isParsed());
    CVZPackParam empty;
    empty.setType(15);
    EXPECT_FALSE(CVZUserCommand(empty).isParsed());
}
