import struct
import unittest

from . import wire
from .wire import (
    AssistantAddMemberNotifyCommand,
    AssistantCheckoutMemberListCommand,
    BindProcessConfirmCommand,
    ClerkInviteNotifyCommand,
    ContactKey,
    InviteReplyNotifyCommand,
    Package,
    Param,
    ParamType,
    RawCommand,
    SendTextMessageCommand,
    SockAddr,
    StatusNotifyCommand,
    TransferClerkNotifyCommand,
    UserCommand,
    VisitorSignInNotifyCommand,
    WireError,
    decode_command,
)


def h(text: str) -> bytes:
    return bytes.fromhex(text.replace(" ", ""))


def frame(tag: bytes, body: bytes = b"", trailer: bytes = b"VZ\0\0\0\0") -> bytes:
    header = h("00000007 01 0000002a 00 00000009") + tag.ljust(8, b"\0") + h("5f5e1000")
    return header + body + trailer


class ContactKeyTest(unittest.TestCase):
    def test_wire_form(self):
        self.assertEqual(ContactKey(1, 258).encode(), h("00000001 00000102"))
        self.assertEqual(ContactKey().encode(), h("ffffffff ffffffff"))
        self.assertEqual(ContactKey.decode(h("ffffffff 80000000")), ContactKey(-1, -(2**31)))
        with self.assertRaises(WireError):
            ContactKey.decode(h("00000001 000001"))

    def test_validity_and_order(self):
        self.assertFalse(ContactKey(-1, -1).is_valid)
        self.assertTrue(ContactKey(0, 5).is_valid)
        self.assertFalse(ContactKey(1, 0).is_valid)
        self.assertLess(ContactKey(0, 9), ContactKey(1, 1))
        self.assertLess(ContactKey(1, 2), ContactKey(1, 10))
        self.assertLess(ContactKey(-1, 5), ContactKey(0, 0))

    def test_param_form(self):
        param = ContactKey(0, 77).to_param()
        self.assertEqual(param.encode(), h("00000019 00000008 00000000 0000004d"))
        self.assertEqual(param.as_key(), ContactKey(0, 77))
        with self.assertRaises(WireError):
            Param.of_int(5).as_key()


class ParamTest(unittest.TestCase):
    def test_primitive_items(self):
        cases = [
            (Param.of_int(1), "00000001 00000004 00000001"),
            (Param.of_int(-2), "00000001 00000004 fffffffe"),
            (Param.of_text("abc"), "00000002 00000004 61626300"),
            (Param.of_text(""), "00000002 00000001 00"),
            (Param.of_bool(True), "00000003 00000001 01"),
            (Param.of_bool(False), "00000003 00000001 00"),
            (Param.of_int64(4294967298), "0000000b 00000008 00000001 00000002"),
            (Param.of_int64(-1), "0000000b 00000008 ffffffff ffffffff"),
            (Param.of_list([]), "00000004 00000000"),
        ]
        for param, expected in cases:
            with self.subTest(expected=expected):
                self.assertEqual(param.encode(), h(expected))
                self.assertEqual(param.size(), len(h(expected)))
                self.assertEqual(Param.parse(h(expected)), (param, len(h(expected))))

    def test_readers(self):
        self.assertEqual(Param.of_int(-7).as_int(), -7)
        self.assertEqual(Param.of_int(0xFFFFFFFF).as_int(), -1)
        self.assertEqual(Param.of_int64(2**63).as_int64(), -(2**63))
        self.assertEqual(Param.of_text("中文").as_text(), "中文")
        self.assertEqual(Param(ParamType.TEXT, b"ab\0cd\0").as_text(), "ab")
        self.assertFalse(Param(ParamType.BOOL, b"\x02").as_bool())
        self.assertFalse(Param(ParamType.INT, b"\x01").as_bool())
        for reader in (Param.of_text("1").as_int, Param.of_int(1).as_int64, Param.of_int(1).as_text):
            with self.subTest(reader=reader), self.assertRaises(WireError):
                reader()

    def test_parse_bounds(self):
        cases = [
            ("7 bytes", "00000001 000000", None),
            ("length 5, 4 bytes", "00000018 00000005 01020304", None),
            ("length 5, 5 bytes", "00000018 00000005 0102030405", 13),
            ("length 0", "00000018 00000000 ff", 8),
            ("top bit set", "00000018 80000001 ff", 8),
            ("negative", "00000018 ffffffff", 8),
        ]
        for name, data, used in cases:
            with self.subTest(name):
                if used is None:
                    self.assertRaises(WireError, Param.parse, h(data))
                else:
                    param, n = Param.parse(h(data))
                    self.assertEqual(n, used)
                    self.assertEqual(len(param.value), max(0, used - 8))

    def test_parse_respects_a_given_end(self):
        data = Param.of_int(3).encode()
        self.assertRaises(WireError, Param.parse, data + b"xx", 0, len(data) - 1)
        self.assertEqual(Param.parse(b"xx" + data, 2)[1], 12)

    def test_nested_lists(self):
        inner = Param.of_list([Param.of_int(1), Param.of_text("二")])
        outer = Param.of_list([inner, Param.of_list([]), ContactKey(1, 9).to_param()])
        parsed, used = Param.parse(outer.encode())
        self.assertEqual(used, outer.size())
        items = parsed.as_list()
        self.assertEqual([p.type for p in items], [4, 4, 25])
        self.assertEqual(items[0].as_list()[1].as_text(), "二")
        self.assertEqual(items[1].as_list(), [])
        self.assertEqual(items[2].as_key(), ContactKey(1, 9))

    def test_list_stops_at_a_cut_element(self):
        good = [Param.of_int(1), Param.of_text("x")]
        value = b"".join(p.encode() for p in good) + Param.of_int(2).encode()[:-1]
        self.assertEqual(Param(ParamType.LIST, value).as_list(), good)
        self.assertEqual(Param(ParamType.LIST, value[:5]).as_list(), [])

    def test_out_of_range_values_are_refused(self):
        for build, value in ((Param.of_int, 2**32), (Param.of_int, -(2**31) - 1), (Param.of_int64, 2**64)):
            with self.subTest(value=value), self.assertRaises(ValueError):
                build(value)


class SockAddrTest(unittest.TestCase):
    def test_wire_form_reverses_octets(self):
        addr = SockAddr("192.168.0.10", 9009)
        self.assertEqual(addr.to_param().value, h("0A00A8C0 2331"))
        self.assertEqual(SockAddr.from_param(Param.parse(addr.to_param().encode())[0]), addr)
        self.assertEqual(SockAddr.decode(h("0302010A 0050")), SockAddr("10.1.2.3", 80))

    def test_equality_and_errors(self):
        self.assertEqual(SockAddr("1.2.3.4", 5), SockAddr("1.2.3.4", 5))
        self.assertNotEqual(SockAddr("1.2.3.4", 5), SockAddr("1.2.3.4", 6))
        self.assertRaises(WireError, SockAddr.decode, h("0302010A 00"))
        self.assertRaises(WireError, SockAddr.from_param, Param.of_int(1))
        self.assertRaises(OSError, SockAddr, "not an address", 1)


class PackageTest(unittest.TestCase):
    def test_wire_form(self):
        self.assertEqual(Package(8, 0, 5).encode(), h("00000008 00000000 00000005 0000"))
        package = Package(1, 0, 2, [Param.of_int(7)])
        self.assertEqual(len(package.encode()), 26)
        self.assertEqual(package.size(), 26)
        self.assertEqual(Package(wire.fourcc("NOER")).encode()[:4], b"NOER")

    def test_parse(self):
        items = [Param.of_text("会话"), Param.of_int64(-5), ContactKey(1, 2).to_param()]
        package = Package(3, 200, 0xFFFFFFFF, items)
        data = package.encode()
        self.assertEqual(Package.parse(data + b"extra"), (package, len(data)))
        self.assertIsNone(package.param(3))
        self.assertIsNone(package.param(0, ParamType.INT))
        self.assertEqual(package.param(1, ParamType.INT64).as_int64(), -5)

    def test_short_or_cut_packages_fail(self):
        one_item = Param.of_int(1).encode()
        cases = [
            ("13 bytes", h("00000008 00000000 00000005 00")),
            ("two announced, one present", h("00000008 00000000 00000005 0002") + one_item),
            ("item cut", h("00000008 00000000 00000005 0001") + one_item[:-1]),
        ]
        for name, data in cases:
            with self.subTest(name):
                self.assertRaises(WireError, Package.parse, data)


class CommandFrameTest(unittest.TestCase):
    def test_default_command(self):
        data = UserCommand(sequence=1, time=0x01020304).encode()
        self.assertEqual(data, h("ffffffffff ffffffffff 00000001") + b"UNDEFINE" + h("01020304") + b"VZ" + bytes(4))

    def test_header_fields(self):
        cmd = ClerkInviteNotifyCommand(ContactKey(1, 7), ContactKey(0, 42), 9, 1600000000)
        data = cmd.encode()
        self.assertEqual(data, frame(b"CLEINVIT"))
        self.assertEqual(decode_command(data), cmd)

    def test_kind_byte_is_signed(self):
        data = bytearray(frame(b"CLEINVIT"))
        data[4] = 0xFF
        self.assertEqual(decode_command(bytes(data)).receiver, ContactKey(-1, 7))

    def test_short_frames(self):
        self.assertRaises(WireError, decode_command, frame(b"CLEINVIT")[:25])
        # 26 bytes, no body, no trailer: fine for an empty body
        self.assertIsInstance(decode_command(frame(b"CLEINVIT", trailer=b"")), ClerkInviteNotifyCommand)

    def test_tag_must_match_the_class(self):
        data = SendTextMessageCommand(text="hi").encode()
        self.assertRaises(WireError, InviteReplyNotifyCommand.decode, data)
        self.assertEqual(SendTextMessageCommand.decode(data).text, "hi")

    def test_unknown_tag_is_relayed_verbatim(self):
        data = frame(b"NEWTHING", b"\x01\x02\x03", b"VZ\0\0\0\x05")
        cmd = decode_command(data)
        self.assertIsInstance(cmd, RawCommand)
        self.assertEqual(cmd.tag, "NEWTHING")
        self.assertEqual(cmd.encode(), data)

    def test_param_form(self):
        cmd = StatusNotifyCommand(ContactKey(1, 3), ContactKey(0, 4), 5, 6, state=2, contact=ContactKey(1, 3))
        param = Param.parse(cmd.to_param().encode())[0]
        self.assertEqual(param.type, ParamType.COMMAND)
        self.assertEqual(param.as_command(), cmd)


class ClerkCommandsTest(unittest.TestCase):
    def test_encoded_bodies(self):
        lt = lambda raw: struct.pack(">I", len(raw)) + raw  # noqa: E731
        cases = [
            (
                VisitorSignInNotifyCommand(visitor_id=5, referrer="r", second_text="", sign_in_value=9,
                                           website_id=3, visitor_info="a", visitor_state="b",
                                           web_record="", visit_count="1"),
                b"CLESIGN", h("00000005") + lt(b"r") + lt(b"") + h("00000009 00000003")
                + lt(b"a") + lt(b"b") + lt(b"") + lt(b"1"), 2,
            ),
            (wire.ClerkFileTransmitNotifyCommand(file_url="http://f/1", file_name="文件.txt"),
             b"CLEFILET", lt(b"http://f/1") + lt("文件.txt".encode()), 0),
            (TransferClerkNotifyCommand(visitor=ContactKey(1, 8), from_clerk=ContactKey(0, 2),
                                        to_clerk=ContactKey(0, 3), reason="busy"),
             b"TRANCLER", h("00000008 00000002 00000003") + lt(b"busy") + h("ffffffff"), 0),
            (StatusNotifyCommand(state=4, contact=ContactKey(1, 6)), b"CLESTATU", h("00000004 00000006 00000001"), 0),
            (wire.InputContentNotifyCommand(text="typing"), b"INPUTCLE", lt(b"typing"), 0),
            (ClerkInviteNotifyCommand(), b"CLEINVIT", b"", 0),
            (wire.VisitorCloseNotifyCommand(), b"CLECLOSE", b"", 0),
            (InviteReplyNotifyCommand(reply=1), b"INVIREPY", h("00000001"), 0),
            (wire.VisitorSessionCloseNotifyCommand(visitor_id=12), b"SESSCLOS", h("0000000c"), 0),
            (wire.VisitorSessionReOpenNotifyCommand(visitor_id=13), b"SESSOPEN", h("0000000d"), 0),
            (SendTextMessageCommand(text="你好"), b"SDTXTMSG", h("0006") + "你好".encode() + h("00000001"), 1),
            (BindProcessConfirmCommand(process_value=0x01020304, text="ab"), b"OCBIPCCF",
             h("04030201 02000000") + b"ab", 0),
            (wire.AssistantAddMemberCommand(first_value=1, second_value=2, text="t"), b"ASSIA",
             h("00000001 00000002") + lt(b"t"), 0),
            (AssistantAddMemberNotifyCommand(first_value=1, second_value=2), b"ASSIAN", h("00000001 00000002"), 0),
            (wire.AssistantRemoveMemberCommand(first_value=3, second_value=4), b"ASSIR", h("00000003 00000004"), 0),
            (wire.AssistantRemoveMemberNotifyCommand(first_value=5, second_value=6), b"ASSIRN",
             h("00000005 00000006"), 0),
            (AssistantCheckoutMemberListCommand(value=7, member_ids=[10, 11]), b"ASSICHEL",
             h("00000007 00000002 0000000a 0000000b"), 0),
            # file-transfer and proxy commands
            (wire.SendFileCommand.offer(0x0102030405, "报表.txt"), b"SENDFILE",
             h("0000000102030405 0008") + "报表".encode("gbk") + b".txt" + h("000a") + "报表.txt".encode(), 2),
            (wire.ReceiveFileCommand(transfer_id=5, accept=True, host="1.2.3.4", port=80), b"RECVFILE",
             h("00000005 01") + b"1.2.3.4".ljust(64, b"\0") + h("00000050"), 0),
            (wire.LanTransferCommand(transfer_id=5, host="192.168.100.200", port=0x1234), b"TRANSFER",
             h("00000005") + b"192.168.100.200".ljust(64, b"\0") + h("00001234 01"), 0),
            (wire.FileCancelCommand(transfer_id=6), b"FILECANC", h("00000006"), 0),
            (wire.SendOfflineFileCommand(file_size=3, file_name="a", result=1, transfer_id=2), b"OFFLFILE",
             h("0000000000000003 0001") + b"a" + h("00000001 00000002"), 0),
            (wire.FileProxyCommand(transfer_id=1, offset=16, data=b"xyz"), b"ILEPROXY",
             h("00000001 0000000000000010 00000003") + b"xyz", 0),
            (wire.MatchPeerRequestCommand(connection_id=7, transfer_id=8), b"PEERREQU", h("00000007 00000008"), 0),
            (wire.MatchPeerResponseCommand(connection_id=9, transfer_id=8), b"PEERRESP", h("00000009 00000008"), 0),
            (wire.UdpProxyCommand(host="h", port=53, data=b"dg"), b"UDPPROXY",
             lt(b"h") + h("0035 00000002") + b"dg", 0),
        ]
        self.assertEqual({c[1].ljust(8, b"\0") for c in cases}, set(wire.COMMANDS))
        for cmd, tag, payload, version in cases:
            cmd.receiver, cmd.sender, cmd.sequence, cmd.time = ContactKey(1, 7), ContactKey(0, 42), 9, 1600000000
            with self.subTest(tag=tag):
                data = cmd.encode()
                self.assertEqual(data, frame(tag, payload, b"VZ" + struct.pack(">I", version)))
                self.assertEqual(decode_command(data), cmd)
                self.assertEqual(type(cmd).decode(data), cmd)

    def test_assian_is_forty_bytes(self):
        self.assertEqual(len(AssistantAddMemberNotifyCommand().encode()), 40)

    def test_short_bodies(self):
        cases = [
            (InviteReplyNotifyCommand, b"INVIREPY", h("000000")),
            (wire.InputContentNotifyCommand, b"INPUTCLE", h("00000005 61626364")),
            (SendTextMessageCommand, b"SDTXTMSG", h("0003 6162")),
            (AssistantCheckoutMemberListCommand, b"ASSICHEL", h("00000000 00000002 00000001")),
            (BindProcessConfirmCommand, b"OCBIPCCF", h("00000000 05000000 61")),
            (StatusNotifyCommand, b"CLESTATU", h("00000001 00000002")),
        ]
        for cls, tag, body in cases:
            with self.subTest(tag=tag):
                self.assertRaises(WireError, cls.decode, frame(tag, body, b""))
        self.assertEqual(InviteReplyNotifyCommand.decode(frame(b"INVIREPY", h("00000004"), b"")).reply, 4)

    def test_transfer_kind_is_optional(self):
        body = h("00000008 00000002 00000003 00000000")
        cmd = TransferClerkNotifyCommand.decode(frame(b"TRANCLER", body, b""))
        self.assertEqual(cmd.visitor, ContactKey(1, 8))
        self.assertEqual((cmd.from_clerk, cmd.to_clerk), (ContactKey(0, 2), ContactKey(0, 3)))
        self.assertEqual(cmd.transfer_kind, -1)
        cases = [
            ("trailer right after the reason", body, b"VZ" + h("00000000"), -1),
            ("kind and trailer", body + h("00000002"), b"VZ" + h("00000000"), 2),
            ("kind without trailer", body + h("00000002"), b"", 2),
            ("kind that starts like a trailer", body + b"VZ\0\0", b"VZ" + h("00000000"), 0x565A0000),
        ]
        for name, payload, trailer, kind in cases:
            with self.subTest(name):
                cmd = TransferClerkNotifyCommand.decode(frame(b"TRANCLER", payload, trailer))
                self.assertEqual(cmd.transfer_kind, kind)

    def test_sign_in_extension_versions(self):
        body = h("00000005 00000000 00000000 00000001")
        texts = b"".join(struct.pack(">I", 1) + c for c in (b"a", b"b", b"c", b"d"))
        cases = [
            ("no trailer", body, b"", 0, ""),
            ("version 0", body + h("00000003"), b"VZ" + h("00000000"), 0, ""),
            ("version 1", body + h("00000003") + texts, b"VZ" + h("00000001"), 3, ""),
            ("version 2, id only", body + h("00000003"), b"VZ" + h("00000002"), 3, ""),
            ("version 2", body + h("00000003") + texts, b"VZ" + h("00000002"), 3, "a"),
            ("version 2, a text cut", body + h("00000003") + texts[:-1], b"VZ" + h("00000002"), 3, ""),
            ("version 7", body + h("00000003") + texts, b"VZ" + h("00000007"), 3, "a"),
            ("negative version", body + h("00000003") + texts, b"VZ" + h("80000002"), 0, ""),
            ("foreign trailer", body + h("00000003") + texts, b"XZ" + h("00000002"), 0, ""),
        ]
        for name, payload, trailer, site, info in cases:
            with self.subTest(name):
                cmd = VisitorSignInNotifyCommand.decode(frame(b"CLESIGN", payload, trailer))
                self.assertEqual((cmd.visitor_id, cmd.sign_in_value), (5, 1))
                self.assertEqual((cmd.website_id, cmd.visitor_info), (site, info))

    def test_text_type_extension(self):
        cases = [
            ("no extension", h("0001 41"), b"", 1),
            ("trailer right after the body", h("0001 41"), b"VZ" + h("00000001"), 1),
            ("version 1", h("0001 41 00000004"), b"VZ" + h("00000001"), 4),
            ("version 0", h("0001 41 00000004"), b"VZ" + h("00000000"), 1),
            ("extension too short", h("0001 41 000004"), b"VZ" + h("00000001"), 1),
        ]
        for name, payload, trailer, text_type in cases:
            with self.subTest(name):
                cmd = SendTextMessageCommand.decode(frame(b"SDTXTMSG", payload, trailer))
                self.assertEqual((cmd.text, cmd.text_type), ("A", text_type))

    def test_texts_end_at_first_nul(self):
        cmd = wire.InputContentNotifyCommand.decode(frame(b"INPUTCLE", h("00000005 6162006364")))
        self.assertEqual(cmd.text, "ab")

    def test_short_text_limit(self):
        SendTextMessageCommand(text="x" * 65535).encode()
        with self.assertRaises(ValueError):
            SendTextMessageCommand(text="x" * 65536).encode()

    def test_member_list(self):
        cmd = AssistantCheckoutMemberListCommand(member_ids=[4, 5, 6])
        self.assertEqual(cmd.members, [(True, ContactKey(0, 4)), (False, ContactKey(0, 5)), (False, ContactKey(0, 6))])


if __name__ == "__main__":
    unittest.main()
