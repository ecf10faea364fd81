#include "VZClerkCommands.h"

#include "VZCommandTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vzcmdtest;
using Key = CVZContact::SVZContactKey;

namespace {

// Gives a built command the frame fields of header().
template <class T> T stamped(T command)
{
    command.setTo(Key(0, 7));
    command.setFrom(Key(1, 9));
    command.setSequence(0x11223344);
    command.setTime(0x55667788);
    return command;
}

template <class T> T parse(const CFrame& f)
{
    return T(f.data(), f.size());
}

void expectEncodes(const CVZUserCommand& command, const CFrame& expected)
{
    EXPECT_EQ(command.encodedSize(), expected.size());
    EXPECT_EQ(toHex(command.encoded()), toHex(expected.bytes()));
}

} // namespace

// ------------------------------------------------------------------ round trip of every command

namespace {

struct SRoundTripCase
{
    const char* name;
    std::function<std::unique_ptr<CVZUserCommand>()> build;
    std::function<std::unique_ptr<CVZUserCommand>(const Bytes&)> parse;
    // Compares the fields of the parsed command with those of the built one.
    std::function<void(const CVZUserCommand& built, const CVZUserCommand& parsed)> check;
};

template <class T> std::unique_ptr<CVZUserCommand> parseAs(const Bytes& b)
{
    return std::make_unique<T>(b.data(), static_cast<int>(b.size()));
}

template <class T> bool parsesAs(const Bytes& b)
{
    return T(b.data(), static_cast<int>(b.size())).isParsed();
}

template <class T>
SRoundTripCase makeCase(const char* name, std::function<void(T&)> fill,
                        std::function<void(const T&, const T&)> check)
{
    return {name,
            [fill] {
                auto command = std::make_unique<T>();
                command->setTo(Key(1, 31337));
                command->setFrom(Key(0, 42));
                fill(*command);
                return command;
            },
            parseAs<T>,
            [check](const CVZUserCommand& built, const CVZUserCommand& parsed) {
                check(dynamic_cast<const T&>(built), dynamic_cast<const T&>(parsed));
            }};
}

const std::string kChinese = "访客来自「北京」的网站";
const std::string kMixed = "Grüße, señor — ☃ 😀";

std::vector<SRoundTripCase> roundTripCases()
{
    return {
        makeCase<CVZVisitorSignInNotifyCommand>(
            "CLESIGN",
            [](auto& c) {
                c.setVisitorId(123456);
                c.setReferrer("https://例子.测试/页面?q=" + kMixed);
                c.setSecondText(kChinese);
                c.setSignInValue(0xFEDCBA98);
                c.setWebSiteId(9001);
                c.setVisitorInfoText("<value><struct><member><name>名字</name></member></struct></value>");
                c.setVisitorStateText(kMixed);
                c.setWebRecordText("");
                c.setVisitCountText("<value><int>3</int></value>");
            },
            [](const auto& a, const auto& b) {
                EXPECT_EQ(b.visitorId(), a.visitorId());
                EXPECT_EQ(b.referrer(), a.referrer());
                EXPECT_EQ(b.secondText(), a.secondText());
                EXPECT_EQ(b.signInValue(), a.signInValue());
                EXPECT_EQ(b.webSiteId(), a.webSiteId());
                EXPECT_EQ(b.visitorInfoText(), a.visitorInfoText());
                EXPECT_EQ(b.visitorStateText(), a.visitorStateText());
                EXPECT_EQ(b.webRecordText(), a.webRecordText());
                EXPECT_EQ(b.visitCountText(), a.visitCountText());
            }),
        makeCase<CVZClerkInviteNotifyCommand>(
            "CLEINVIT", [](auto&) {}, [](const auto&, const auto&) {}),
        makeCase<CVZClerkFileTransmitNotifyCommand>(
            "CLEFILET",
            [](auto& c) {
                c.setFileUrl("https://files.example/下载/报告.pdf");
                c.setFileName("报告 é.pdf");
            },
            [](const auto& a, const auto& b) {
                EXPECT_EQ(b.fileUrl(), a.fileUrl());
                EXPECT_EQ(b.fileName(), a.fileName());
            }),
        makeCase<CVZTransferClerkNotifyCommand>(
            "TRANCLER",
            [](auto& c) {
                c.setVisitor(Key(1, 5000));
                c.setHandingClerk(Key(0, 17));
                c.setReceivingClerk(Key(0, 18));
                c.setReason("转接给 " + kMixed);
                c.setTransferKind(3);
            },
            [](const auto& a, const auto& b) {
                EXPECT_EQ(b.visitor(), a.visitor());
                EXPECT_EQ(b.handingClerk(), a.handingClerk());
                EXPECT_EQ(b.receivingClerk(), a.receivingClerk());
                EXPECT_EQ(b.reason(), a.reason());
                EXPECT_EQ(b.transferKind(), 3);
            }),
        makeCase<CVZStatusNotifyCommand>(
            "CLESTATU",
            [](auto& c) {
                c.setState(4);
                c.setContact(Key(1, 0x7FFFFFFF));
            },
            [](const auto& a, const auto& b) {
                EXPECT_EQ(b.state(), a.state());
                EXPECT_EQ(b.contact(), a.contact());
            }),
        makeCase<CVZInputContentNotifyCommand>(
            "INPUTCLE", [](auto& c) { c.setContent("正在输入… " + kMixed); },
            [](const auto& a, const auto& b) { EXPECT_EQ(b.content(), a.content()); }),
        makeCase<CVZVistorCloseNotifyCommand>(
            "CLECLOSE", [](auto&) {}, [](const auto&, const auto&) {}),
        makeCase<CVZInviteReplyNotifyCommand>(
            "INVIREPY", [](auto& c) { c.setReply(2); },
            [](const auto& a, const auto& b) { EXPECT_EQ(b.reply(), a.reply()); }),
        makeCase<CVZVisitorSessionCloseNotifyCommand>(
            "SESSCLOS", [](auto& c) { c.setVisitorId(-5); },
            [](const auto& a, const auto& b) { EXPECT_EQ(b.visitorId(), a.visitorId()); }),
        makeCase<CVZVisitorSessionReOpenNotifyCommand>(
            "SESSOPEN", [](auto& c) { c.setVisitorId(777); },
            [](const auto& a, const auto& b) { EXPECT_EQ(b.visitorId(), a.visitorId()); }),
        makeCase<CVZCMDSendTextMessageBase>(
            "SDTXTMSG base",
            [](auto& c) {
                c.setText("<msg font=\"宋体\">你好 " + kMixed + "</msg>");
                c.setTextType(7);
            },
            [](const auto& a, const auto& b) {
                EXPECT_EQ(b.text(), a.text());
                EXPECT_EQ(b.textType(), 7u);
            }),
        makeCase<CVZCMDSendTextMessage>(
            "SDTXTMSG", [](auto& c) { c.setText(kChinese); },
            [](const auto& a, const auto& b) {
                EXPECT_EQ(b.text(), a.text());
                EXPECT_EQ(b.textType(), 1u);
            }),
        makeCase<CVZCMDBindProcessConfirm>(
            "OCBIPCCF",
            [](auto& c) {
                c.setProcessId(0x00012345);
                c.setWindowName("客服窗口-" + kMixed);
            },
            [](const auto& a, const auto& b) {
                EXPECT_EQ(b.processId(), a.processId());
                EXPECT_EQ(b.windowName(), a.windowName());
            }),
        makeCase<CVZAssistantAddMemberCommand>(
            "ASSIA",
            [](auto& c) {
                c.setFirstValue(1);
                c.setSecondValue(0xFFFFFFFF);
                c.setText("助手 " + kMixed);
            },
            [](const auto& a, const auto& b) {
                EXPECT_EQ(b.firstValue(), a.firstValue());
                EXPECT_EQ(b.secondValue(), a.secondValue());
                EXPECT_EQ(b.text(), a.text());
            }),
        makeCase<CVZAssistantAddMemberNotifyCommand>(
            "ASSIAN",
            [](auto& c) {
                c.setFirstValue(11);
                c.setSecondValue(12);
            },
            [](const auto& a, const auto& b) {
                EXPECT_EQ(b.firstValue(), a.firstValue());
                EXPECT_EQ(b.secondValue(), a.secondValue());
            }),
        makeCase<CVZAssistantRemoveMemberCommand>(
            "ASSIR",
            [](auto& c) {
                c.setFirstValue(21);
                c.setSecondValue(22);
            },
            [](const auto& a, const auto& b) {
                EXPECT_EQ(b.firstValue(), a.firstValue());
                EXPECT_EQ(b.secondValue(), a.secondValue());
            }),
        makeCase<CVZAssistantRemoveMemberNotifyCommand>(
            "ASSIRN",
            [](auto& c) {
                c.setFirstValue(31);
                c.setSecondValue(32);
            },
            [](const auto& a, const auto& b) {
                EXPECT_EQ(b.firstValue(), a.firstValue());
                EXPECT_EQ(b.secondValue(), a.secondValue());
            }),
        makeCase<CVZAssistantCheckoutMemberListCommand>(
            "ASSICHEL",
            [](auto& c) {
                c.setValue(99);
                c.setMembers({{true, Key(0, 10)}, {false, Key(0, 20)}, {false, Key(0, 30)}});
            },
            [](const auto& a, const auto& b) {
                EXPECT_EQ(b.value(), a.value());
                ASSERT_EQ(b.members().size(), 3u);
                for (size_t i = 0; i < 3; ++i) {
                    EXPECT_EQ(b.members()[i].key, a.members()[i].key);
                    EXPECT_EQ(b.members()[i].isFirst, i == 0);
                }
            }),
    };
}

} // namespace

TEST(ClerkCommandsRoundTrip, EveryCommandReadsBackWhatItWrote)
{
    for (const SRoundTripCase& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        const auto built = c.build();
        std::vector<uint8_t> buffer(static_cast<size_t>(built->encodedSize()));
        ASSERT_EQ(built->encode(buffer.data()), built->encodedSize());

        const auto parsed = c.parse(buffer);
        ASSERT_TRUE(parsed->isParsed());
        EXPECT_STREQ(parsed->tag(), built->tag());
        EXPECT_EQ(parsed->to(), Key(1, 31337));
        EXPECT_EQ(parsed->from(), Key(0, 42));
        EXPECT_EQ(parsed->sequence(), built->sequence());
        EXPECT_EQ(parsed->time(), built->time());
        c.check(*built, *parsed);
        // Nothing is lost: the parsed command writes the same bytes again.
        EXPECT_EQ(toHex(parsed->encoded()), toHex(buffer));
    }
}

TEST(ClerkCommandsRoundTrip, EveryCutShortEncodingIsReadInsideItsBytes)
{
    for (const SRoundTripCase& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        const Bytes full = c.build()->encoded();
        for (size_t n = 0; n < full.size(); ++n) {
            // Exactly n bytes on the heap, so that ASan reports any read past them.
            const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            const auto parsed = c.parse(cut);
            if (n < 26) {
                EXPECT_FALSE(parsed->isParsed()) << n;
            }
        }
    }
}

TEST(ClerkCommandsRoundTrip, NoCommandAcceptsAnotherCommandsTag)
{
    const auto cases = roundTripCases();
    for (const SRoundTripCase& from : cases) {
        const auto sent = from.build();
        const Bytes bytes = sent->encoded();
        for (const SRoundTripCase& as : cases) {
            if (as.build()->hasTag(sent->tag()))
                continue;
            EXPECT_FALSE(as.parse(bytes)->isParsed()) << from.name << " read as " << as.name;
        }
    }
}

// ------------------------------------------------------------------ exact bytes, one per body shape

TEST(ClerkCommandsBytes, EmptyBodies)
{
    expectEncodes(stamped(CVZClerkInviteNotifyCommand()), header("CLEINVIT").trailer(0));
    expectEncodes(stamped(CVZVistorCloseNotifyCommand()), header("CLECLOSE").trailer(0));
    CVZVistorCloseNotifyCommand parsed = parse<CVZVistorCloseNotifyCommand>(header("CLECLOSE"));
    EXPECT_TRUE(parsed.isParsed());
}

TEST(ClerkCommandsBytes, SingleNumberBodies)
{
    CVZInviteReplyNotifyCommand reply;
    reply.setReply(0x01020304);
    expectEncodes(stamped(reply), header("INVIREPY").u32(0x01020304).trailer(0));

    CVZVisitorSessionCloseNotifyCommand close;
    close.setVisitorId(-2);
    expectEncodes(stamped(close), header("SESSCLOS").u32(0xFFFFFFFE).trailer(0));

    CVZVisitorSessionReOpenNotifyCommand reopen;
    reopen.setVisitorId(258);
    expectEncodes(stamped(reopen), header("SESSOPEN").u32(258).trailer(0));
}

TEST(ClerkCommandsBytes, StatusCarriesStateIdAndKind)
{
    CVZStatusNotifyCommand status;
    EXPECT_EQ(status.contact(), Key(0, 0));
    status.setState(3);
    status.setContact(Key(1, 0x0A0B0C0D));
    expectEncodes(stamped(status), header("CLESTATU").u32(3).u32(0x0A0B0C0D).u32(1).trailer(0));

    const auto parsed = parse<CVZStatusNotifyCommand>(header("CLESTATU").u32(9).u32(44).u32(0xFFFFFFFF));
    ASSERT_TRUE(parsed.isParsed());
    EXPECT_EQ(parsed.state(), 9u);
    EXPECT_EQ(parsed.contact(), Key(-1, 44));
}

TEST(ClerkCommandsBytes, TwoValueBodiesAreFortyBytes)
{
    CVZAssistantAddMemberNotifyCommand notify;
    notify.setFirstValue(0x11);
    notify.setSecondValue(0x22);
    const CFrame expected = header("ASSIAN").u32(0x11).u32(0x22).trailer(0);
    EXPECT_EQ(expected.size(), 40);
    expectEncodes(stamped(notify), expected);
    EXPECT_EQ(CVZAssistantAddMemberNotifyCommand().encodedSize(), 40);
    EXPECT_EQ(CVZAssistantRemoveMemberCommand().encodedSize(), 40);
    EXPECT_EQ(CVZAssistantRemoveMemberNotifyCommand().encodedSize(), 40);
    EXPECT_STREQ(CVZAssistantRemoveMemberCommand().tag(), "ASSIR");

    const auto parsed = parse<CVZAssistantRemoveMemberNotifyCommand>(header("ASSIRN").u32(5).u32(6));
    ASSERT_TRUE(parsed.isParsed());
    EXPECT_EQ(parsed.firstValue(), 5u);
    EXPECT_EQ(parsed.secondValue(), 6u);
    EXPECT_FALSE(parse<CVZAssistantRemoveMemberNotifyCommand>(header("ASSIRN").u32(5).u16(6)).isParsed());
}

TEST(ClerkCommandsBytes, LongTextBodies)
{
    CVZClerkFileTransmitNotifyCommand file;
    file.setFileUrl("http://h/文");
    file.setFileName("f.txt");
    expectEncodes(stamped(file), header("CLEFILET").longText("http://h/文").longText("f.txt").trailer(0));

    CVZInputContentNotifyCommand input;
    expectEncodes(stamped(input), header("INPUTCLE").u32(0).trailer(0));

    CVZAssistantAddMemberCommand add;
    add.setFirstValue(1);
    add.setSecondValue(2);
    add.setText("ü");
    expectEncodes(stamped(add), header("ASSIA").u32(1).u32(2).u32(2).u8(0xC3).u8(0xBC).trailer(0));
}

TEST(ClerkCommandsBytes, TransferWritesIdsReasonAndKind)
{
    CVZTransferClerkNotifyCommand transfer;
    EXPECT_EQ(transfer.transferKind(), -1);
    transfer.setVisitor(Key(1, 100));
    transfer.setHandingClerk(Key(0, 200));
    transfer.setReceivingClerk(Key(0, 300));
    transfer.setReason("忙");
    expectEncodes(stamped(transfer),
                  header("TRANCLER").u32(100).u32(200).u32(300).longText("忙").u32(0xFFFFFFFF).trailer(0));
}

TEST(ClerkCommandsBytes, SignInIsWrittenInOneRunWithVersionTwo)
{
    CVZVisitorSignInNotifyCommand signIn;
    signIn.setVisitorId(55);
    signIn.setReferrer("r");
    signIn.setSecondText("s");
    signIn.setSignInValue(6);
    signIn.setWebSiteId(77);
    signIn.setVisitorInfoText("a");
    signIn.setVisitorStateText("bb");
    signIn.setWebRecordText("");
    signIn.setVisitCountText("d");
    EXPECT_EQ(signIn.extensionSize(), 0);
    EXPECT_EQ(signIn.extensionVersion(), 2);
    expectEncodes(stamped(signIn), header("CLESIGN")
                                       .u32(55)
                                       .longText("r")
                                       .longText("s")
                                       .u32(6)
                                       .u32(77)
                                       .longText("a")
                                       .longText("bb")
                                       .longText("")
                                       .longText("d")
                                       .trailer(2));
}

TEST(ClerkCommandsBytes, TextMessageCarriesShortTextAndTextType)
{
    CVZCMDSendTextMessage message("héllo");
    EXPECT_EQ(message.textType(), 1u);
    EXPECT_EQ(message.textLength(), 6);
    expectEncodes(stamped(message), header("SDTXTMSG").shortText("héllo").u32(1).trailer(1));
    message.setTextType(0x0102);
    expectEncodes(stamped(message), header("SDTXTMSG").shortText("héllo").u32(0x0102).trailer(1));

    CVZCMDSendTextMessage copy(message);
    EXPECT_EQ(copy.sequence(), message.sequence());
    EXPECT_EQ(copy.text(), "héllo");
    EXPECT_EQ(copy.textType(), 0x0102u);
}

TEST(ClerkCommandsBytes, BindConfirmNumbersAreLittleEndian)
{
    CVZCMDBindProcessConfirm confirm;
    confirm.setProcessId(0x01020304);
    confirm.setWindowName("窗");
    expectEncodes(stamped(confirm),
                  header("OCBIPCCF").raw(hex("04 03 02 01  03 00 00 00")).raw("窗").trailer(0));

    const auto parsed =
        parse<CVZCMDBindProcessConfirm>(header("OCBIPCCF").le32(4242).le32(4).raw("wind").trailer(0));
    ASSERT_TRUE(parsed.isParsed());
    EXPECT_EQ(parsed.processId(), 4242u);
    EXPECT_EQ(parsed.windowName(), "wind");
}

TEST(ClerkCommandsBytes, MemberListCarriesCountAndIds)
{
    CVZAssistantCheckoutMemberListCommand list;
    list.setValue(8);
    list.setMembers({{true, Key(0, 1)}, {false, Key(0, 0x01000000)}});
    expectEncodes(stamped(list), header("ASSICHEL").u32(8).u32(2).u32(1).u32(0x01000000).trailer(0));

    const auto empty =
        parse<CVZAssistantCheckoutMemberListCommand>(header("ASSICHEL").u32(8).u32(0).trailer(0));
    ASSERT_TRUE(empty.isParsed());
    EXPECT_TRUE(empty.members().empty());

    const auto two =
        parse<CVZAssistantCheckoutMemberListCommand>(header("ASSICHEL").u32(3).u32(2).u32(5).u32(6));
    ASSERT_TRUE(two.isParsed());
    EXPECT_EQ(two.value(), 3u);
    ASSERT_EQ(two.members().size(), 2u);
    EXPECT_TRUE(two.members()[0].isFirst);
    EXPECT_EQ(two.members()[0].key, Key(0, 5));
    EXPECT_FALSE(two.members()[1].isFirst);
    EXPECT_EQ(two.members()[1].key, Key(0, 6));
}

// ------------------------------------------------------------------ optional fields and extensions

TEST(ClerkCommandsReading, InviteReplyNeedsFourBodyBytes)
{
    EXPECT_FALSE(parse<CVZInviteReplyNotifyCommand>(header("INVIREPY").u16(0).u8(2)).isParsed());
    const auto reply = parse<CVZInviteReplyNotifyCommand>(header("INVIREPY").u32(2));
    ASSERT_TRUE(reply.isParsed());
    EXPECT_EQ(reply.reply(), 2u);
}

TEST(ClerkCommandsReading, TransferKindIsOptional)
{
    const CFrame withoutKind = header("TRANCLER").u32(1).u32(2).u32(3).longText("因为");
    const auto bare = parse<CVZTransferClerkNotifyCommand>(withoutKind);
    ASSERT_TRUE(bare.isParsed());
    EXPECT_EQ(bare.visitor(), Key(1, 1));
    EXPECT_EQ(bare.handingClerk(), Key(0, 2));
    EXPECT_EQ(bare.receivingClerk(), Key(0, 3));
    EXPECT_EQ(bare.reason(), "因为");
    EXPECT_EQ(bare.transferKind(), -1);

    // The trailer that follows such a body is not taken for a transfer kind.
    const auto trailed = parse<CVZTransferClerkNotifyCommand>(CFrame(withoutKind).trailer(0));
    ASSERT_TRUE(trailed.isParsed());
    EXPECT_EQ(trailed.transferKind(), -1);

    // Fewer than 4 bytes after the reason leave the kind unset too.
    const auto partial = parse<CVZTransferClerkNotifyCommand>(CFrame(withoutKind).u16(7));
    ASSERT_TRUE(partial.isParsed());
    EXPECT_EQ(partial.transferKind(), -1);

    const auto kind = parse<CVZTransferClerkNotifyCommand>(CFrame(withoutKind).u32(2).trailer(0));
    ASSERT_TRUE(kind.isParsed());
    EXPECT_EQ(kind.transferKind(), 2);

    // Without the reason the body is unreadable.
    EXPECT_FALSE(parse<CVZTransferClerkNotifyCommand>(header("TRANCLER").u32(1).u32(2).u32(3)).isParsed());
}

namespace {

CFrame signInBody()
{
    return header("CLESIGN").u32(55).longText("来源").longText("ignored").u32(6);
}

CFrame signInExtension()
{
    return CFrame().u32(77).longText("info").longText("state").longText("record").longText("count");
}

} // namespace

TEST(ClerkCommandsReading, SignInReadsTheExtensionOfItsVersion)
{
    struct SCase
    {
        const char* name;
        CFrame frame;
        uint32_t webSiteId;
        bool texts;
    };
    const std::vector<SCase> cases = {
        {"no trailer", signInBody(), 0, false},
        {"version 0", signInBody().raw(signInExtension().bytes()).trailer(0), 0, false},
        {"negative version", signInBody().raw(signInExtension().bytes()).trailer(0x80000000), 0, false},
        {"version 1, site id only", signInBody().u32(77).trailer(1), 77, false},
        {"version 1, all written", signInBody().raw(signInExtension().bytes()).trailer(1), 77, false},
        {"version 2", signInBody().raw(signInExtension().bytes()).trailer(2), 77, true},
        {"version 3", signInBody().raw(signInExtension().bytes()).trailer(3), 77, true},
        {"version 2, site id only", signInBody().u32(77).trailer(2), 77, false},
        {"version 2, texts cut short", signInBody().u32(77).longText("info").u32(5).raw("st").trailer(2), 77,
         false},
        {"version 1, site id cut short", signInBody().u16(77).u8(0).trailer(1), 0, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto signIn = parse<CVZVisitorSignInNotifyCommand>(c.frame);
        ASSERT_TRUE(signIn.isParsed());
        EXPECT_EQ(signIn.visitorId(), 55);
        EXPECT_EQ(signIn.referrer(), "来源");
        EXPECT_EQ(signIn.secondText(), "ignored");
        EXPECT_EQ(signIn.signInValue(), 6u);
        EXPECT_EQ(signIn.webSiteId(), c.webSiteId);
        EXPECT_EQ(signIn.visitorInfoText(), c.texts ? "info" : "");
        EXPECT_EQ(signIn.visitorStateText(), c.texts ? "state" : "");
        EXPECT_EQ(signIn.webRecordText(), c.texts ? "record" : "");
        EXPECT_EQ(signIn.visitCountText(), c.texts ? "count" : "");
    }
    EXPECT_FALSE(parse<CVZVisitorSignInNotifyCommand>(header("CLESIGN").u32(55).longText("r").longText("s"))
                     .isParsed());
}

TEST(ClerkCommandsReading, TextTypeDefaultsToOne)
{
    struct SCase
    {
        const char* name;
        CFrame frame;
        uint32_t textType;
    };
    const std::vector<SCase> cases = {
        {"no trailer", header("SDTXTMSG").shortText("hi"), 1},
        {"trailer right after the body", header("SDTXTMSG").shortText("hi").trailer(1), 1},
        {"version 0", header("SDTXTMSG").shortText("hi").u32(9).trailer(0), 1},
        {"version 1", header("SDTXTMSG").shortText("hi").u32(9).trailer(1), 9},
        {"version 4", header("SDTXTMSG").shortText("hi").u32(9).trailer(4), 9},
        {"extension cut short", header("SDTXTMSG").shortText("hi").u16(9).trailer(1), 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = parse<CVZCMDSendTextMessage>(c.frame);
        ASSERT_TRUE(message.isParsed());
        EXPECT_EQ(message.text(), "hi");
        EXPECT_EQ(message.textType(), c.textType);
    }
}

TEST(ClerkCommandsReading, TextsEndAtTheirFirstNul)
{
    const auto file = parse<CVZClerkFileTransmitNotifyCommand>(
        header("CLEFILET").longText(std::string("http://a\0junk", 13)).longText("名"));
    ASSERT_TRUE(file.isParsed());
    EXPECT_EQ(file.fileUrl(), "http://a");
    EXPECT_EQ(file.fileName(), "名");

    const auto message = parse<CVZCMDSendTextMessage>(header("SDTXTMSG").shortText(std::string("ab\0c", 4)));
    ASSERT_TRUE(message.isParsed());
    EXPECT_EQ(message.text(), "ab");
}

// ------------------------------------------------------------------ limits and hostile lengths

TEST(ClerkCommandsLimits, ShortTextIsCutAt65535BytesOnACharacterBoundary)
{
    struct SCase
    {
        const char* name;
        std::string text;
        size_t kept;
    };
    std::string twoByte;
    for (int i = 0; i < 40000; ++i)
        twoByte += "é";
    const std::vector<SCase> cases = {
        {"exactly the limit", std::string(65535, 'a'), 65535},
        {"ASCII over the limit", std::string(70000, 'a'), 65535},
        {"two-byte characters", twoByte, 65534},
        {"boundary on the limit", "a" + twoByte, 65535},
        {"not UTF-8", std::string(70000, '\x80'), 65535},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVZCMDSendTextMessage message(c.text);
        ASSERT_EQ(message.text().size(), c.kept);
        EXPECT_EQ(message.text(), c.text.substr(0, c.kept));
        EXPECT_EQ(message.textLength(), static_cast<uint16_t>(c.kept));
        const Bytes bytes = message.encoded();
        ASSERT_EQ(bytes.size(), 26 + 2 + c.kept + 4 + 6);
        EXPECT_EQ(bytes[26] << 8 | bytes[27], static_cast<int>(c.kept));
        const CVZCMDSendTextMessage back(bytes.data(), static_cast<int>(bytes.size()));
        ASSERT_TRUE(back.isParsed());
        EXPECT_EQ(back.text(), message.text());
        EXPECT_EQ(back.textType(), 1u);
    }
}

TEST(ClerkCommandsLimits, LengthsPastTheInputMakeTheBodyUnreadable)
{
    struct SCase
    {
        const char* name;
        std::function<bool(const Bytes&)> parses;
        CFrame frame;
    };
    const auto input = parsesAs<CVZInputContentNotifyCommand>;
    const auto file = parsesAs<CVZClerkFileTransmitNotifyCommand>;
    const auto text = parsesAs<CVZCMDSendTextMessage>;
    const auto transfer = parsesAs<CVZTransferClerkNotifyCommand>;
    const auto signIn = parsesAs<CVZVisitorSignInNotifyCommand>;
    const auto assist = parsesAs<CVZAssistantAddMemberCommand>;
    const auto list = parsesAs<CVZAssistantCheckoutMemberListCommand>;
    const auto bind = parsesAs<CVZCMDBindProcessConfirm>;

    const std::vector<SCase> cases = {
        {"long text of 4 GiB - 1", input, header("INPUTCLE").u32(0xFFFFFFFF).raw("abc").trailer(0)},
        {"long text that would wrap a pointer", input,
         header("INPUTCLE").u32(0xFFFFFFE6).raw("abc").trailer(0)},
        {"long text one byte too long", input, header("INPUTCLE").u32(4).raw("abc")},
        {"long text with its count cut", input, header("INPUTCLE").u16(0)},
        {"second long text too long", file, header("CLEFILET").longText("u").u32(0x80000000).raw("n")},
        {"short text too long", text, header("SDTXTMSG").u16(0xFFFF).raw("0123456789")},
        {"short text one byte too long", text, header("SDTXTMSG").u16(3).raw("ab")},
        {"reason too long", transfer, header("TRANCLER").u32(1).u32(2).u32(3).u32(0xFFFFFFF0).u32(0)},
        {"referrer too long", signIn, header("CLESIGN").u32(1).u32(0xFFFFFFFC).u32(0).u32(0).trailer(2)},
        {"assistant text too long", assist, header("ASSIA").u32(1).u32(2).u32(0x7FFFFFFF).raw("x")},
        {"member count of 4 GiB - 1", list, header("ASSICHEL").u32(1).u32(0xFFFFFFFF).u32(5).trailer(0)},
        // 4 x n wraps to 0 and to 4 in 32 bits.
        {"member count wrapping to 0", list, header("ASSICHEL").u32(1).u32(0x40000000).trailer(0)},
        {"member count wrapping to 4", list, header("ASSICHEL").u32(1).u32(0x40000001).u32(5)},
        {"one member id missing", list, header("ASSICHEL").u32(1).u32(3).u32(5).u32(6)},
        {"member count cut", list, header("ASSICHEL").u32(1).u16(0)},
        {"window name of 4 GiB - 1", bind, header("OCBIPCCF").le32(1).le32(0xFFFFFFFF).raw("abc").trailer(0)},
        {"window name one byte too long", bind, header("OCBIPCCF").le32(1).le32(4).raw("abc")},
        {"window name length cut", bind, header("OCBIPCCF").le32(1).u16(0)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A heap copy of exactly the frame's bytes, so that ASan sees any read past them.
        const Bytes exact(c.frame.bytes().begin(), c.frame.bytes().end());
        EXPECT_FALSE(c.parses(exact));
    }

    // The sign-in extension ignores a text that is too long and keeps the body.
    const auto ext = parse<CVZVisitorSignInNotifyCommand>(
        signInBody().u32(77).u32(0xFFFFFFFF).raw("info").longText("").longText("").longText("").trailer(2));
    ASSERT_TRUE(ext.isParsed());
    EXPECT_EQ(ext.webSiteId(), 77u);
    EXPECT_EQ(ext.visitorInfoText(), "");
}
