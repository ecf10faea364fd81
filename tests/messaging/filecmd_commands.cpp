#include "VZFileCommands.h"

#include "VZClerkCommands.h"
#include "VZCommandTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vzcmdtest;
using Key = CVZContact::SVZContactKey;

namespace {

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

template <class T> T parse(const Bytes& b)
{
    return T(b.data(), static_cast<int>(b.size()));
}

void expectEncodes(const CVZUserCommand& command, const CFrame& expected)
{
    EXPECT_EQ(command.encodedSize(), expected.size());
    EXPECT_EQ(toHex(command.encoded()), toHex(expected.bytes()));
}

const std::string kChineseName = "\xe6\x8a\xa5\xe8\xa1\xa8.xlsx"; // 报表.xlsx
const std::string kChineseGbk = "\xb1\xa8\xb1\xed.xlsx";

CFrame truncated(const CFrame& frame, size_t size)
{
    return CFrame().raw(Bytes(frame.bytes().begin(), frame.bytes().begin() + static_cast<long>(size)));
}

} // namespace

// ------------------------------------------------------------------ exact bytes

TEST(FileCommandBytes, SendFileWritesBothNamesInOneRunWithVersionTwo)
{
    CVZCMDSendFile cmd;
    cmd.setFileSize(0x0102030405ULL);
    cmd.setFileName(kChineseName);
    EXPECT_EQ(cmd.codePageName(), kChineseGbk);
    EXPECT_EQ(cmd.utf8Name(), kChineseName);
    expectEncodes(stamped(cmd), header("SENDFILE")
                                    .u32(0x01)
                                    .u32(0x02030405)
                                    .shortText(kChineseGbk)
                                    .shortText(kChineseName)
                                    .trailer(2));
    EXPECT_EQ(cmd.bodySize(),
              10 + static_cast<int>(kChineseGbk.size()) + 2 + static_cast<int>(kChineseName.size()));
}

TEST(FileCommandBytes, AnswerAndLanOfferAre105BytesWithTheirOwnFieldOrder)
{
    CVZCMDReceiveFile answer;
    answer.setTransferId(5);
    answer.setAccepted(true);
    answer.setHost("192.168.100.200");
    answer.setPort(0xBEEF);
    std::string host64 = "192.168.100.200";
    host64.resize(64, '\0');
    const CFrame answerBytes = header("RECVFILE").u32(5).u8(1).raw(host64).u32(0xBEEF).trailer(0);
    expectEncodes(stamped(answer), answerBytes);
    EXPECT_EQ(answerBytes.size(), 105);

    CVZCMDLanTransfer lan;
    EXPECT_TRUE(lan.isLanAvailable());
    lan.setTransferId(5);
    lan.setHost("192.168.100.200"); // 15 characters: bytes 4..18, NUL at 19
    lan.setPort(0xBEEF);
    const Bytes out = stamped(lan).encoded();
    ASSERT_EQ(out.size(), 105u);
    const uint8_t* body = out.data() + 26;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body + 4), 15), "192.168.100.200");
    EXPECT_EQ(body[19], 0);
    EXPECT_EQ(toHex(Bytes(body + 68, body + 73)), "00 00 be ef 01");
}

TEST(FileCommandBytes, SmallCommands)
{
    CVZCMDFileCancel cancel;
    cancel.setTransferId(0x80000001);
    expectEncodes(stamped(cancel), header("FILECANC").u32(0x80000001).trailer(0));

    CVZCMDSendOfflineFile offline;
    offline.setFileSize(3);
    offline.setFileName("a");
    offline.setResult(1);
    offline.setTransferId(2);
    expectEncodes(stamped(offline), header("OFFLFILE").u32(0).u32(3).shortText("a").u32(1).u32(2).trailer(0));

    CVZCMDFileProxy proxy;
    EXPECT_EQ(proxy.offset(), -1);
    proxy.setTransferId(1);
    proxy.setOffset(0x100000000LL);
    proxy.setData("xyz", 3);
    expectEncodes(stamped(proxy), header("ILEPROXY").u32(1).u32(1).u32(0).u32(3).raw("xyz").trailer(0));

    CVZCMDMatchPeerRequest request;
    request.setConnectionId(7);
    request.setTransferId(8);
    expectEncodes(stamped(request), header("PEERREQU").u32(7).u32(8).trailer(0));
    CVZCMDMatchPeerResponse response;
    response.setConnectionId(9);
    response.setTransferId(8);
    expectEncodes(stamped(response), header("PEERRESP").u32(9).u32(8).trailer(0));

    const CVZUdpProxyCommand udp("10.0.0.1", 53, "dg", 2);
    expectEncodes(stamped(udp), header("UDPPROXY").longText("10.0.0.1").u16(53).u32(2).raw("dg").trailer(0));
}

// ------------------------------------------------------------------ round trips

namespace {

struct SRoundTrip
{
    const char* name;
    std::function<std::unique_ptr<CVZUserCommand>()> build;
    std::function<std::unique_ptr<CVZUserCommand>(const Bytes&)> parse;
};

template <class T> std::unique_ptr<CVZUserCommand> parseAs(const Bytes& b)
{
    return std::make_unique<T>(b.data(), static_cast<int>(b.size()));
}

} // namespace

TEST(FileCommandRoundTrip, EveryCommandReadsBackToTheSameBytes)
{
    const std::vector<SRoundTrip> cases = {
        {"SENDFILE",
         [] {
             auto c = std::make_unique<CVZCMDSendFile>();
             c->setFileSize(~0ULL);
             c->setFileName(kChineseName);
             return std::unique_ptr<CVZUserCommand>(std::move(c));
         },
         parseAs<CVZCMDSendFile>},
        {"RECVFILE",
         [] {
             auto c = std::make_unique<CVZCMDReceiveFile>();
             c->setTransferId(0xFFFFFFFF);
             c->setAccepted(true);
             c->setHost(std::string(63, 'h'));
             c->setPort(65535);
             return std::unique_ptr<CVZUserCommand>(std::move(c));
         },
         parseAs<CVZCMDReceiveFile>},
        {"TRANSFER",
         [] {
             auto c = std::make_unique<CVZCMDLanTransfer>();
             c->setTransferId(3);
             c->setHost("10.1.2.3");
             c->setLanAvailable(false);
             return std::unique_ptr<CVZUserCommand>(std::move(c));
         },
         parseAs<CVZCMDLanTransfer>},
        {"FILECANC", [] { return std::unique_ptr<CVZUserCommand>(std::make_unique<CVZCMDFileCancel>()); },
         parseAs<CVZCMDFileCancel>},
        {"OFFLFILE",
         [] {
             auto c = std::make_unique<CVZCMDSendOfflineFile>();
             c->setFileName(kChineseGbk);
             c->setFileSize(1ULL << 40);
             return std::unique_ptr<CVZUserCommand>(std::move(c));
         },
         parseAs<CVZCMDSendOfflineFile>},
        {"ILEPROXY empty",
         [] { return std::unique_ptr<CVZUserCommand>(std::make_unique<CVZCMDFileProxy>()); },
         parseAs<CVZCMDFileProxy>},
        {"ILEPROXY 64 KiB",
         [] {
             auto c = std::make_unique<CVZCMDFileProxy>();
             Bytes data(65536);
             for (size_t i = 0; i < data.size(); ++i)
                 data[i] = static_cast<uint8_t>(i * 7);
             c->setData(data.data(), static_cast<int>(data.size()));
             c->setOffset(12345);
             return std::unique_ptr<CVZUserCommand>(std::move(c));
         },
         parseAs<CVZCMDFileProxy>},
        {"PEERREQU",
         [] { return std::unique_ptr<CVZUserCommand>(std::make_unique<CVZCMDMatchPeerRequest>()); },
         parseAs<CVZCMDMatchPeerRequest>},
        {"PEERRESP",
         [] { return std::unique_ptr<CVZUserCommand>(std::make_unique<CVZCMDMatchPeerResponse>()); },
         parseAs<CVZCMDMatchPeerResponse>},
        {"UDPPROXY",
         [] {
             const Bytes dg(1400, 0xA5);
             return std::unique_ptr<CVZUserCommand>(std::make_unique<CVZUdpProxyCommand>(
                 "127.0.0.1", 9000, dg.data(), static_cast<int>(dg.size())));
         },
         parseAs<CVZUdpProxyCommand>},
    };
    for (const SRoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CVZUserCommand> built = c.build();
        const Bytes out = built->encoded();
        ASSERT_EQ(static_cast<int>(out.size()), built->encodedSize());
        const std::unique_ptr<CVZUserCommand> parsed = c.parse(out);
        ASSERT_TRUE(parsed->isParsed());
        EXPECT_EQ(parsed->sequence(), built->sequence());
        EXPECT_EQ(parsed->encoded(), out);
    }
}

TEST(FileCommandRoundTrip, FieldsSurvive)
{
    CVZCMDSendFile offer;
    offer.setFileSize(10);
    offer.setFileName(kChineseName);
    const auto readOffer = parse<CVZCMDSendFile>(offer.encoded());
    EXPECT_EQ(readOffer.fileSize(), 10u);
    EXPECT_EQ(readOffer.fileName(), kChineseName);
    EXPECT_EQ(readOffer.codePageName(), kChineseGbk);

    const CVZUdpProxyCommand udp("example.host", 4000, "\x00\x01\x02", 3);
    const auto readUdp = parse<CVZUdpProxyCommand>(udp.encoded());
    EXPECT_EQ(readUdp.host(), "example.host");
    EXPECT_EQ(readUdp.port(), 4000);
    EXPECT_EQ(readUdp.data(), (Bytes{0, 1, 2}));

    CVZCMDReceiveFile answer;
    answer.setHost(std::string(80, 'x')); // the fixed field holds 63 bytes
    EXPECT_EQ(answer.host().size(), 63u);
    EXPECT_EQ(parse<CVZCMDReceiveFile>(answer.encoded()).host(), std::string(63, 'x'));
}

// ------------------------------------------------------------------ hostile and short input

TEST(FileCommandParse, ShortAndLyingBodiesStayUnparsed)
{
    struct SCase
    {
        const char* name;
        CFrame frame;
        std::function<bool(const CFrame&)> parses;
        bool expected;
    };
    const auto recv = [](const CFrame& f) { return parse<CVZCMDReceiveFile>(f).isParsed(); };
    const auto lan = [](const CFrame& f) { return parse<CVZCMDLanTransfer>(f).isParsed(); };
    const auto proxy = [](const CFrame& f) { return parse<CVZCMDFileProxy>(f).isParsed(); };
    const auto udp = [](const CFrame& f) { return parse<CVZUdpProxyCommand>(f).isParsed(); };
    const auto offer = [](const CFrame& f) { return parse<CVZCMDSendFile>(f).isParsed(); };
    const auto peer = [](const CFrame& f) { return parse<CVZCMDMatchPeerRequest>(f).isParsed(); };
    const auto offline = [](const CFrame& f) { return parse<CVZCMDSendOfflineFile>(f).isParsed(); };
    const auto cancel = [](const CFrame& f) { return parse<CVZCMDFileCancel>(f).isParsed(); };

    const std::vector<SCase> cases = {
        {"RECVFILE 72 bytes", header("RECVFILE").raw(std::string(72, '\0')), recv, false},
        {"RECVFILE 73 bytes", header("RECVFILE").raw(std::string(73, '\0')), recv, true},
        {"TRANSFER 72 bytes", header("TRANSFER").raw(std::string(72, '\0')), lan, false},
        {"ILEPROXY n = 0", header("ILEPROXY").raw(std::string(16, '\0')), proxy, true},
        {"ILEPROXY count past end", header("ILEPROXY").u32(1).u32(0).u32(0).u32(5).raw("abcd"), proxy, false},
        {"ILEPROXY count 4 GiB", header("ILEPROXY").u32(1).u32(0).u32(0).u32(0xFFFFFFFF), proxy, false},
        {"UDPPROXY count past end", header("UDPPROXY").longText("h").u16(1).u32(3).raw("ab"), udp, false},
        {"UDPPROXY host past end", header("UDPPROXY").u32(0x7FFFFFFF).raw("h"), udp, false},
        {"UDPPROXY port cut", header("UDPPROXY").longText("h").u8(1), udp, false},
        {"SENDFILE name past end", header("SENDFILE").u32(0).u32(1).u16(9).raw("ab"), offer, false},
        {"SENDFILE size cut", header("SENDFILE").u32(0).u16(1), offer, false},
        {"PEERREQU 4 bytes", header("PEERREQU").u32(1), peer, false},
        {"PEERREQU other tag", header("PEERRESP").u32(1).u32(2), peer, false},
        {"OFFLFILE id cut", header("OFFLFILE").u32(0).u32(1).shortText("a").u32(0).u16(0), offline, false},
        {"FILECANC 3 bytes", header("FILECANC").u16(0).u8(1), cancel, false},
        {"frame of 25 bytes", truncated(header("FILECANC").u32(1), 25), cancel, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.parses(c.frame), c.expected);
    }
}

TEST(FileCommandParse, PortsAndFlagsAreReadAsTheWireHasThem)
{
    std::string host = "10.0.0.9";
    host.resize(64, '\0');
    // Port 0x00012345 keeps its 16 bits; a flag byte of 2 is not "yes".
    const auto answer = parse<CVZCMDReceiveFile>(header("RECVFILE").u32(4).u8(2).raw(host).u32(0x12345));
    ASSERT_TRUE(answer.isParsed());
    EXPECT_FALSE(answer.isAccepted());
    EXPECT_EQ(answer.port(), 0x2345);
    EXPECT_EQ(answer.host(), "10.0.0.9");

    // Bytes after the NUL of the host carry nothing.
    std::string dirty = "1.2.3.4";
    dirty.resize(64, 'Z');
    dirty[7] = '\0';
    const auto lan = parse<CVZCMDLanTransfer>(header("TRANSFER").u32(4).raw(dirty).u32(80).u8(0));
    ASSERT_TRUE(lan.isParsed());
    EXPECT_EQ(lan.host(), "1.2.3.4");
    EXPECT_FALSE(lan.isLanAvailable());
}

TEST(FileCommandParse, OfferExtensionIsReadOnlyForVersionTwo)
{
    const auto frame = [](uint32_t version) {
        return header("SENDFILE").u32(0).u32(7).shortText("ab").shortText("cd").trailer(version);
    };
    EXPECT_EQ(parse<CVZCMDSendFile>(frame(2)).utf8Name(), "cd");
    for (const uint32_t version : {0u, 1u, 3u, 0xFFFFFFFFu}) {
        const auto read = parse<CVZCMDSendFile>(frame(version));
        ASSERT_TRUE(read.isParsed());
        EXPECT_EQ(read.fileSize(), 7u);
        EXPECT_EQ(read.utf8Name(), "");
        EXPECT_EQ(read.fileName(), "ab");
    }
    // A broken extension leaves the body as read.
    const auto broken =
        parse<CVZCMDSendFile>(header("SENDFILE").u32(0).u32(7).shortText("ab").u16(50).raw("cd").trailer(2));
    ASSERT_TRUE(broken.isParsed());
    EXPECT_EQ(broken.fileName(), "ab");
}

TEST(FileCommandParse, UdpProxyNeverReadsAnExtension)
{
    // A trailer and stray bytes after the datagram change nothing.
    const auto read = parse<CVZUdpProxyCommand>(
        header("UDPPROXY").longText("h").u16(7).u32(2).raw("ab").raw("junk").trailer(9));
    ASSERT_TRUE(read.isParsed());
    EXPECT_EQ(read.data(), (Bytes{'a', 'b'}));
    EXPECT_EQ(read.port(), 7);
}

// ------------------------------------------------------------------ names in the code page

TEST(FileCommandNames, NamesOutsideTheCodePageStillGiveAUsableName)
{
    struct SCase
    {
        const char* name;
        std::string utf8;
        std::string gbk;
    };
    const std::vector<SCase> cases = {
        {"plain", "report.txt", "report.txt"},
        {"Chinese", kChineseName, kChineseGbk},
        {"pinyin letter", "caf\xc3\xa9.doc", "caf\xa8\xa6.doc"},
        {"emoji is one underscore", "a\xf0\x9f\x98\x80.txt", "a_.txt"},
        {"Korean is outside", "\xed\x95\x9c.txt", "_.txt"},
        {"broken UTF-8", "a\xff.txt", "a_.txt"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVZCMDSendFile offer;
        offer.setFileName(c.utf8);
        EXPECT_EQ(offer.codePageName(), c.gbk);
    }
}

TEST(FileCommandNames, CodePageNameIsConvertedWhenNoUtf8NameCame)
{
    CVZCMDSendFile offer;
    offer.setCodePageName(kChineseGbk);
    EXPECT_EQ(offer.fileName(), kChineseName);
    // Bytes that are not GBK become "_", never raw bytes in a UTF-8 name.
    offer.setCodePageName("a\x81");
    EXPECT_EQ(offer.fileName(), "a_");
    // A UTF-8 name that is not UTF-8 is not trusted over the code-page name.
    offer.setCodePageName("b.txt");
    offer.setUtf8Name("\xc3(");
    EXPECT_EQ(offer.fileName(), "b.txt");
    // A hostile name is carried as it came; reducing it is the receiver's job.
    offer.setFileName("../../etc/passwd");
    EXPECT_EQ(parse<CVZCMDSendFile>(offer.encoded()).fileName(), "../../etc/passwd");
}

TEST(FileCommandNames, LongNamesAreCutToWhatAShortTextHolds)
{
    CVZCMDSendFile offer;
    std::string longName;
    for (int i = 0; i < 30000; ++i)
        longName += "\xe4\xb8\xad"; // 90 000 bytes
    offer.setFileName(longName);
    const Bytes out = offer.encoded();
    EXPECT_EQ(static_cast<int>(out.size()), offer.encodedSize());
    const auto read = parse<CVZCMDSendFile>(out);
    ASSERT_TRUE(read.isParsed());
    EXPECT_EQ(read.utf8Name().size(), 65535u - 65535u % 3);
}
