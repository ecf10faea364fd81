"""The service's wire code against the client's, both directions.

Drives the client's `kwzkf_wire_tool` (path in KWZKF_WIRE_TOOL) over a pipe:
one request line, one answer line.  Byte strings travel as hex, 64-bit
numbers as decimal strings.  The tool must also exit clean (sanitizers).
"""

import dataclasses
import json
import os
import random
import struct
import subprocess
import tempfile
import unittest
from typing import Any, Dict, List

from . import wire
from .textcodec import DEFAULT_TEXT_CIPHER_KEY, TextCipher, base64_decode, base64_encode, url_encode
from .wire import (
    ContactKey,
    Package,
    Param,
    ParamType,
    SendTextMessageCommand,
    SockAddr,
    UserCommand,
    WireError,
    text_bytes,
)

TOOL_VARIABLE = "KWZKF_WIRE_TOOL"
FRAME_FIELDS = ("receiver", "sender", "sequence", "time")
# Command fields of 64 bits: decimal strings in the tool's JSON.
U64_FIELDS = ("file_size", "offset")
CHINESE = "访客您好，请问有什么可以帮您？"
SEED = 20240614


class ToolError(RuntimeError):
    pass


class WireTool:
    def __init__(self, path: str):
        self._stderr = tempfile.TemporaryFile()
        self._proc = subprocess.Popen(
            [path],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=self._stderr,
            text=True,
            encoding="utf-8",
            errors="replace",
        )

    def call(self, op: str, arg: Any) -> Dict[str, Any]:
        text = arg if isinstance(arg, str) else json.dumps(arg, ensure_ascii=True, separators=(",", ":"))
        self._proc.stdin.write(f"{op} {text}\n")
        self._proc.stdin.flush()
        answer = self._proc.stdout.readline()
        if not answer:
            raise ToolError(f"wire tool stopped (exit {self._proc.wait()}): {self.stderr()[-4000:]}")
        status, _, payload = answer.rstrip("\n").partition(" ")
        if status != "ok":
            raise ToolError(f"{op}: {payload}")
        return json.loads(payload)

    def stderr(self) -> str:
        self._stderr.seek(0)
        return self._stderr.read().decode("utf-8", "replace")

    def close(self) -> None:
        self._proc.stdin.close()
        code = self._proc.wait(timeout=120)
        report = self.stderr()
        self._proc.stdout.close()
        self._stderr.close()
        if code != 0 or "Sanitizer" in report or "runtime error" in report:
            raise AssertionError(f"wire tool exited with {code}:\n{report[-8000:]}")


tool: WireTool = None  # type: ignore[assignment]  # started by setUpModule


def setUpModule():
    global tool
    path = os.environ.get(TOOL_VARIABLE)
    if not path:
        raise unittest.SkipTest(
            f"{TOOL_VARIABLE} is not set: build the kwzkf_wire_tool target and point {TOOL_VARIABLE} at it "
            "(ctest's service_python test does this)"
        )
    tool = WireTool(path)


def tearDownModule():
    tool.close()


# ------------------------------------------------------------- conversions


def key_json(key: ContactKey) -> List[int]:
    return [key.kind, key.id]


def command_json(cmd: UserCommand) -> Dict[str, Any]:
    out: Dict[str, Any] = {"tag": cmd.tag}
    for f in dataclasses.fields(cmd):
        value = getattr(cmd, f.name)
        if isinstance(value, ContactKey):
            value = key_json(value)
        elif isinstance(value, str):
            value = text_bytes(value).hex()
        elif isinstance(value, (bytes, bytearray)):
            value = bytes(value).hex()
        elif f.name in U64_FIELDS:
            value = str(value)
        out[f.name] = value
    return out


def param_json(p: Param) -> Dict[str, Any]:
    """How the tool should build `p` with the client's typed constructors."""
    raw = {"type": p.type, "value": p.value.hex()}
    if p.type == ParamType.INT and len(p.value) == 4:
        return {"int": p.as_int()}
    if p.type == ParamType.INT64 and len(p.value) == 8:
        return {"int64": str(p.as_int64())}
    if p.type == ParamType.TEXT and p.value.endswith(b"\0") and b"\0" not in p.value[:-1]:
        return {"text": p.value[:-1].hex()}
    if p.type == ParamType.BOOL and p.value in (b"\0", b"\1"):
        return {"bool": p.value[0]}
    if p.type == ParamType.LIST and Param.of_list(p.as_list()) == p:
        return {"items": [param_json(item) for item in p.as_list()]}
    if p.type == ParamType.CONTACT_KEY and len(p.value) == 8:
        return {"key": key_json(p.as_key())}
    if p.type == ParamType.SOCKADDR and len(p.value) == 6:
        addr = p.as_sockaddr()
        return {"addr": {"host": addr.host, "port": addr.port}}
    return raw


class InteropCase(unittest.TestCase):
    maxDiff = None

    def assertItemMatches(self, cpp: Dict[str, Any], p: Param) -> None:
        """The client's reading of an item equals ours."""
        self.assertEqual(cpp["type"], p.type)
        self.assertEqual(cpp["value"], p.value.hex())
        self.assertEqual(cpp["size"], p.size())
        self.assertEqual(cpp["bool"], p.as_bool())
        if p.type == ParamType.INT and len(p.value) >= 4:
            self.assertEqual(cpp["int"], p.as_int())
        if p.type == ParamType.INT64 and len(p.value) >= 8:
            self.assertEqual(int(cpp["int64"]), p.as_int64())
        if p.type == ParamType.TEXT:
            self.assertEqual(bytes.fromhex(cpp["text"]), p.value.split(b"\0", 1)[0])
        if p.type == ParamType.LIST:
            items = p.as_list()
            self.assertEqual(len(cpp["items"]), len(items))
            for cpp_item, item in zip(cpp["items"], items):
                self.assertItemMatches(cpp_item, item)
        if p.type == ParamType.CONTACT_KEY and len(p.value) >= 8:
            self.assertEqual(cpp["key"], key_json(p.as_key()))
        if p.type == ParamType.SOCKADDR and len(p.value) >= 6:
            addr = p.as_sockaddr()
            self.assertEqual(cpp["addr"], {"valid": True, "host": addr.host, "port": addr.port})
        if p.type == ParamType.COMMAND:
            self.assertCommandMatches(cpp["command"], p.value)

    def assertCommandMatches(self, cpp: Dict[str, Any], data: bytes) -> None:
        """The client's parse of a command agrees with ours: same success, same fields."""
        try:
            ours = wire.decode_command(data)
        except WireError:
            ours = None
        if ours is None or isinstance(ours, wire.RawCommand):
            self.assertFalse(cpp.get("known") and cpp["parsed"], f"client parsed what we refused: {cpp}")
            return
        self.assertTrue(cpp["parsed"], f"client refused {type(ours).__name__} {data.hex()}")
        expected = command_json(ours)
        self.assertEqual({k: cpp.get(k) for k in expected}, expected)
        if isinstance(ours, wire.AssistantCheckoutMemberListCommand):
            self.assertEqual(cpp["member_first"], [first for first, _ in ours.members])
            self.assertEqual(cpp["member_kinds"], [key.kind for _, key in ours.members])


# ---------------------------------------------------------------- TLV items


def sample_command() -> UserCommand:
    return SendTextMessageCommand(ContactKey(1, 77), ContactKey(0, 5), 12, 1700000000, text=CHINESE, text_type=2)


def sample_params() -> List[Param]:
    inner = Param.of_list([Param.of_text(CHINESE), Param.of_list([])])
    nested = Param.of_list([Param.of_int(1), inner, Param.of_bool(True)])
    return [
        Param.of_int(0),
        Param.of_int(-1),
        Param.of_int(2**31 - 1),
        Param.of_int(-(2**31)),
        Param.of_int64(0),
        Param.of_int64(-1),
        Param.of_int64(2**63),
        Param.of_int64(0x8000000000000001),
        Param.of_int64(4294967298),
        Param.of_text(""),
        Param.of_text("abc"),
        Param.of_text(CHINESE),
        Param.of_bool(True),
        Param.of_bool(False),
        Param.of_list([]),
        nested,
        ContactKey().to_param(),
        ContactKey(1, 258).to_param(),
        ContactKey(-(2**31), 2**31 - 1).to_param(),
        SockAddr("192.168.0.10", 9009).to_param(),
        SockAddr("0.0.0.0", 0).to_param(),
        SockAddr("10.1.2.3", 65535).to_param(),
        Param(ParamType.MESSAGE_BODY, b"\x00\xff" * 40),
        Param(ParamType.MESSAGE_BODY),
        sample_command().to_param(),
    ]


class TlvInteropTest(InteropCase):
    def test_python_encodes_client_reads(self):
        for p in sample_params():
            data = p.encode()
            with self.subTest(item=data[:24].hex()):
                answer = tool.call("decode-tlv", data.hex())
                self.assertEqual(answer["used"], len(data))
                self.assertItemMatches(answer["item"], p)
                again = tool.call("encode-tlv", {"type": p.type, "value": p.value.hex()})
                self.assertEqual(again["hex"], data.hex())

    def test_client_encodes_python_reads(self):
        descs = [param_json(p) for p in sample_params()]
        descs.append({"command": command_json(sample_command())})
        expected = sample_params() + [sample_command().to_param()]
        for desc, p in zip(descs, expected):
            with self.subTest(desc=json.dumps(desc)[:80]):
                data = bytes.fromhex(tool.call("encode-tlv", desc)["hex"])
                self.assertEqual(Param.parse(data), (p, len(data)))

    def test_bool_built_from_a_word(self):
        for word, byte in [(1, 1), (0, 0), (2, 0), (257, 1), (256, 0), (-1, 0)]:
            with self.subTest(word=word):
                data = bytes.fromhex(tool.call("encode-tlv", {"bool": word})["hex"])
                self.assertEqual(data, Param.of_bool(byte == 1).encode())

    def test_both_readers_agree_on_damaged_items(self):
        good_list = Param.of_list([Param.of_int(1), Param.of_text("x")]).value
        cases = [
            "",
            "00000001000000",
            "0000001800000005 01020304",
            "0000001800000005 0102030405",
            "0000001800000005 010203040506",
            "0000001800000000 ff",
            "0000001880000001 ff",
            "00000018ffffffff",
            "00000004%08x %s 00000001000000" % (len(good_list) + 7, good_list.hex()),
            "00000004%08x %s 0000" % (len(good_list) + 2, good_list.hex()),
            "0000000100000002 0001",
            "0000001900000004 00000001",
            "0000001200000004 0a000001",
        ]
        for case in cases:
            data = bytes.fromhex(case.replace(" ", ""))
            with self.subTest(data=case):
                answer = tool.call("decode-tlv", data.hex())
                try:
                    ours, used = Param.parse(data)
                except WireError:
                    self.assertEqual(answer["used"], -1)
                    continue
                self.assertEqual(answer["used"], used)
                cpp = answer["item"]
                self.assertEqual((cpp["type"], cpp["value"]), (ours.type, ours.value.hex()))
                if ours.type == ParamType.LIST:
                    self.assertItemMatches(cpp, ours)
                if ours.type == ParamType.SOCKADDR and len(ours.value) < 6:
                    self.assertFalse(cpp["addr"]["valid"])


# ------------------------------------------------- keys, addresses, packages


class ContactKeyInteropTest(InteropCase):
    def test_both_directions(self):
        for key in [ContactKey(), ContactKey(1, 258), ContactKey(0, 0), ContactKey(-(2**31), 2**31 - 1)]:
            with self.subTest(key=key):
                answer = tool.call("encode-key", key_json(key))
                self.assertEqual((answer["result"], answer["hex"]), (8, key.encode().hex()))
                back = tool.call("decode-key", key.encode().hex())
                self.assertEqual((back["result"], back["kind"], back["id"]), (8, key.kind, key.id))
                self.assertEqual(back["valid"], key.is_valid)

    def test_short_input_is_refused(self):
        for data in ["", "000000", "00000001000002"]:
            with self.subTest(data=data):
                self.assertEqual(tool.call("decode-key", data)["result"], -1)
                self.assertRaises(WireError, ContactKey.decode, bytes.fromhex(data))


class SockAddrInteropTest(InteropCase):
    def test_both_directions(self):
        for addr in [SockAddr("192.168.0.10", 9009), SockAddr("10.1.2.3", 80), SockAddr("0.0.0.0", 0),
                     SockAddr("127.0.0.1", 65535), SockAddr("1.2.3.255", 1)]:
            with self.subTest(addr=addr):
                self.assertEqual(tool.call("encode-sockaddr", {"host": addr.host, "port": addr.port})["hex"],
                                 addr.encode().hex())
                back = tool.call("decode-sockaddr", addr.encode().hex())
                self.assertEqual(back, {"valid": True, "host": addr.host, "port": addr.port})

    def test_short_value_is_invalid(self):
        self.assertFalse(tool.call("decode-sockaddr", "0a00a8c023")["valid"])


def sample_packages() -> List[Package]:
    return [
        Package(8, 0, 5),
        Package(1, 0, 2, [Param.of_int(7)]),
        Package(wire.fourcc("TUNL"), wire.fourcc("NOER"), 0xFFFFFFFF, sample_params()),
        Package(3, 200, 0x80000000,
                [Param.of_list([Param.of_list([]), ContactKey(1, 3).to_param()]), Param.of_text("")]),
    ]


class PackageInteropTest(InteropCase):
    def assertPackageMatches(self, cpp: Dict[str, Any], package: Package, used: int) -> None:
        self.assertEqual(cpp["used"], used)
        self.assertTrue(cpp["valid"])
        self.assertEqual((cpp["type"], cpp["status"], cpp["sequence"]),
                         (package.type, package.status, package.sequence))
        self.assertEqual((cpp["count"], cpp["size"]), (len(package.params), package.size()))
        self.assertTrue(cpp["past_end_is_null"])
        for cpp_item, item in zip(cpp["params"], package.params):
            self.assertItemMatches(cpp_item, item)

    def package_json(self, package: Package) -> Dict[str, Any]:
        return {"type": package.type, "status": package.status, "sequence": package.sequence,
                "params": [param_json(p) for p in package.params]}

    def test_python_encodes_client_reads(self):
        for package in sample_packages():
            data = package.encode()
            with self.subTest(type=package.type, items=len(package.params)):
                self.assertPackageMatches(tool.call("decode-package", (data + b"trailing").hex()), package, len(data))

    def test_client_encodes_python_reads(self):
        for package in sample_packages():
            with self.subTest(type=package.type, items=len(package.params)):
                answer = tool.call("encode-package", self.package_json(package))
                self.assertEqual(answer["result"], package.size())
                self.assertEqual(Package.decode(bytes.fromhex(answer["hex"])), package)

    def test_invalid_package_is_not_serialised(self):
        self.assertEqual(tool.call("encode-package", {"valid": False, "type": 8})["result"], -1)

    def test_both_readers_refuse_cut_packages(self):
        one_item = Param.of_int(1).encode()
        header = bytes.fromhex("00000008 00000000 00000005".replace(" ", ""))
        for data in [header + b"\0", header + b"\0\2" + one_item, header + b"\0\1" + one_item[:-1]]:
            with self.subTest(data=data.hex()):
                answer = tool.call("decode-package", data.hex())
                self.assertEqual((answer["used"], answer["valid"], answer["params"]), (-1, False, []))
                self.assertRaises(WireError, Package.parse, data)


# ------------------------------------------------------------------ commands


def frame_of(cmd: UserCommand) -> UserCommand:
    cmd.receiver, cmd.sender = ContactKey(1, 2**31 - 1), ContactKey(0, 42)
    cmd.sequence, cmd.time = 0xFFFFFFFE, 0x80000001
    return cmd


def sample_commands() -> List[UserCommand]:
    w = wire
    return [frame_of(cmd) for cmd in [
        w.VisitorSignInNotifyCommand(visitor_id=0xFFFFFFFF, referrer="https://例子.cn/页?a=1", second_text="",
                                     sign_in_value=0x80000000, website_id=9, visitor_info="<value><i4>1</i4></value>",
                                     visitor_state=CHINESE, web_record="", visit_count="<value>3</value>"),
        w.VisitorSignInNotifyCommand(),
        w.ClerkInviteNotifyCommand(),
        w.ClerkFileTransmitNotifyCommand(file_url="http://files.example/1/报表.xlsx", file_name="报表.xlsx"),
        w.ClerkFileTransmitNotifyCommand(),
        w.TransferClerkNotifyCommand(visitor=ContactKey(1, 8), from_clerk=ContactKey(0, 2), to_clerk=ContactKey(0, 3),
                                     reason=CHINESE, transfer_kind=2),
        w.TransferClerkNotifyCommand(visitor=ContactKey(1, -5), reason=""),
        w.StatusNotifyCommand(state=0xFFFFFFFF, contact=ContactKey(1, 6)),
        w.StatusNotifyCommand(state=1, contact=ContactKey(-1, -1)),
        w.InputContentNotifyCommand(text=CHINESE),
        w.InputContentNotifyCommand(),
        w.VisitorCloseNotifyCommand(),
        w.InviteReplyNotifyCommand(reply=0x80000000),
        w.VisitorSessionCloseNotifyCommand(visitor_id=0xFFFFFFFF),
        w.VisitorSessionReOpenNotifyCommand(visitor_id=123456),
        w.SendTextMessageCommand(text=CHINESE * 50, text_type=0xFFFFFFFF),
        w.SendTextMessageCommand(text=""),
        w.BindProcessConfirmCommand(process_value=0x01020304, text="客服窗口"),
        w.BindProcessConfirmCommand(),
        w.AssistantAddMemberCommand(first_value=1, second_value=0xFFFFFFFF, text=CHINESE),
        w.AssistantAddMemberNotifyCommand(first_value=3, second_value=4),
        w.AssistantRemoveMemberCommand(first_value=5, second_value=6),
        w.AssistantRemoveMemberNotifyCommand(first_value=7, second_value=8),
        w.AssistantCheckoutMemberListCommand(value=9, member_ids=[10, 0xFFFFFFFF, 12]),
        w.AssistantCheckoutMemberListCommand(),
        w.SendFileCommand.offer(10 * 2**30 + 7, "报表 2024.xlsx"),
        w.SendFileCommand.offer(0, "emoji \U0001f600.txt"),
        w.SendFileCommand(file_size=2**64 - 1, code_page_name=b"\xff\x80ab", utf8_name=""),
        w.SendFileCommand(),
        w.ReceiveFileCommand(transfer_id=0xFFFFFFFF, accept=True, host="192.168.100.200", port=65535),
        w.ReceiveFileCommand(host="h" * 63),
        w.LanTransferCommand(transfer_id=7, host="10.0.0.1", port=4321, lan_available=False),
        w.LanTransferCommand(),
        w.FileCancelCommand(transfer_id=0x80000000),
        w.SendOfflineFileCommand(file_size=2**40, file_name="离线.doc", result=0, transfer_id=3),
        w.SendOfflineFileCommand(),
        w.FileProxyCommand(transfer_id=9, offset=2**33, data=bytes(range(256)) * 3),
        w.FileProxyCommand(),
        w.MatchPeerRequestCommand(connection_id=0xFFFFFFFF, transfer_id=1),
        w.MatchPeerResponseCommand(connection_id=2, transfer_id=0x7FFFFFFF),
        w.UdpProxyCommand(host="127.0.0.1", port=9000, data=b"\0" * 40),
        w.UdpProxyCommand(),
    ]]


class CommandInteropTest(InteropCase):
    def test_every_tag_is_covered(self):
        self.assertEqual({type(c) for c in sample_commands()}, set(wire.all_command_classes()))

    def test_python_encodes_client_reads(self):
        for cmd in sample_commands():
            data = cmd.encode()
            with self.subTest(tag=cmd.tag):
                self.assertCommandMatches(tool.call("decode-command", data.hex()), data)

    def test_client_encodes_python_reads(self):
        for cmd in sample_commands():
            with self.subTest(tag=cmd.tag):
                answer = tool.call("encode-command", command_json(cmd))
                data = bytes.fromhex(answer["hex"])
                self.assertEqual(answer["size"], len(data))
                self.assertEqual(data, cmd.encode())
                self.assertEqual(wire.decode_command(data), cmd)

    def test_building_defaults_agree(self):
        for cls in wire.all_command_classes():
            with self.subTest(tag=cls.TAG):
                cmd = frame_of(cls())
                frame = {k: v for k, v in command_json(cmd).items() if k in FRAME_FIELDS or k == "tag"}
                self.assertEqual(tool.call("encode-command", frame)["hex"], cmd.encode().hex())

    def test_command_inside_an_item(self):
        for cmd in sample_commands()[:4]:
            with self.subTest(tag=cmd.tag):
                answer = tool.call("decode-tlv", cmd.to_param().encode().hex())
                self.assertTrue(answer["item"]["command_frame_parsed"])
                self.assertItemMatches(answer["item"], cmd.to_param())

    def test_both_readers_agree_on_edge_frames(self):
        def frame(tag: bytes, body: bytes, trailer: bytes = b"VZ\0\0\0\0") -> bytes:
            return bytes.fromhex("00000007ff0000002a0000000009") + tag.ljust(8, b"\0") + bytes(4) + body + trailer

        lt = lambda raw: struct.pack(">I", len(raw)) + raw  # noqa: E731
        sign_in = bytes.fromhex("00000005") + lt(b"r") + lt(b"") + bytes.fromhex("00000001")
        texts = lt(b"a") + lt("中".encode()) + lt(b"") + lt(b"d")
        cases = [
            ("25 bytes", frame(b"CLEINVIT", b"", b"")[:25]),
            ("26 bytes", frame(b"CLEINVIT", b"", b"")),
            ("unknown tag", frame(b"NEWTHING", b"\1\2", b"")),
            ("INVIREPY 3 bytes", frame(b"INVIREPY", b"\0\0\1", b"")),
            ("INVIREPY 4 bytes", frame(b"INVIREPY", b"\0\0\0\1", b"")),
            ("TRANCLER without kind", frame(b"TRANCLER", bytes(12) + lt(b"why"), b"")),
            ("TRANCLER without kind, with trailer", frame(b"TRANCLER", bytes(12) + lt(b"why"))),
            ("TRANCLER kind and trailer", frame(b"TRANCLER", bytes(12) + lt(b"why") + b"\0\0\0\2")),
            ("TRANCLER one byte and trailer", frame(b"TRANCLER", bytes(12) + lt(b"why") + b"\7")),
            ("TRANCLER text past end", frame(b"TRANCLER", bytes(12) + b"\0\0\0\9abc", b"")),
            ("CLESIGN no extension", frame(b"CLESIGN", sign_in, b"")),
            ("CLESIGN v1", frame(b"CLESIGN", sign_in + b"\0\0\0\3", b"VZ\0\0\0\1")),
            ("CLESIGN v1 with texts", frame(b"CLESIGN", sign_in + b"\0\0\0\3" + texts, b"VZ\0\0\0\1")),
            ("CLESIGN v2 id only", frame(b"CLESIGN", sign_in + b"\0\0\0\3", b"VZ\0\0\0\2")),
            ("CLESIGN v2", frame(b"CLESIGN", sign_in + b"\0\0\0\3" + texts, b"VZ\0\0\0\2")),
            ("CLESIGN v3", frame(b"CLESIGN", sign_in + b"\0\0\0\3" + texts, b"VZ\0\0\0\3")),
            ("CLESIGN negative version", frame(b"CLESIGN", sign_in + b"\0\0\0\3" + texts, b"VZ\xff\xff\xff\xfe")),
            ("CLESIGN foreign trailer", frame(b"CLESIGN", sign_in + b"\0\0\0\3", b"ZV\0\0\0\2")),
            ("SDTXTMSG no extension", frame(b"SDTXTMSG", b"\0\1A", b"")),
            ("SDTXTMSG trailer only", frame(b"SDTXTMSG", b"\0\1A", b"VZ\0\0\0\1")),
            ("SDTXTMSG type 4", frame(b"SDTXTMSG", b"\0\1A\0\0\0\4", b"VZ\0\0\0\1")),
            ("SDTXTMSG version 0", frame(b"SDTXTMSG", b"\0\1A\0\0\0\4", b"VZ\0\0\0\0")),
            ("SDTXTMSG short extension", frame(b"SDTXTMSG", b"\0\1A\0\0\4", b"VZ\0\0\0\1")),
            ("SDTXTMSG text past end", frame(b"SDTXTMSG", b"\0\5AB", b"")),
            ("INPUTCLE embedded NUL", frame(b"INPUTCLE", lt(b"ab\0cd"))),
            ("ASSICHEL short list", frame(b"ASSICHEL", bytes.fromhex("00000000" "00000002" "00000001"), b"")),
            ("ASSICHEL huge count", frame(b"ASSICHEL", bytes.fromhex("00000000" "ffffffff"), b"")),
            ("OCBIPCCF", frame(b"OCBIPCCF", b"\4\3\2\1\2\0\0\0ab")),
            ("OCBIPCCF text past end", frame(b"OCBIPCCF", b"\4\3\2\1\5\0\0\0ab", b"")),
            ("CLESTATU short", frame(b"CLESTATU", bytes(8), b"")),
            ("SENDFILE version 1", frame(b"SENDFILE", bytes(8) + b"\0\2ab" + b"\0\2cd", b"VZ\0\0\0\1")),
            ("SENDFILE version 2", frame(b"SENDFILE", bytes(8) + b"\0\2ab" + b"\0\2cd", b"VZ\0\0\0\2")),
            ("SENDFILE name past end", frame(b"SENDFILE", bytes(8) + b"\0\9ab", b"")),
            ("SENDFILE broken extension", frame(b"SENDFILE", bytes(8) + b"\0\2ab" + b"\0\9cd", b"VZ\0\0\0\2")),
            ("RECVFILE 72 bytes", frame(b"RECVFILE", bytes(72), b"")),
            ("RECVFILE flag 2", frame(b"RECVFILE", b"\0\0\0\1\2" + bytes(68))),
            ("RECVFILE host without NUL", frame(b"RECVFILE", b"\0\0\0\1\1" + b"x" * 64 + b"\0\1\0\1")),
            ("TRANSFER port above 16 bits", frame(b"TRANSFER", bytes(4) + bytes(64) + b"\0\1\0\2\1")),
            ("TRANSFER 72 bytes", frame(b"TRANSFER", bytes(72), b"")),
            ("FILECANC 3 bytes", frame(b"FILECANC", b"\0\0\1", b"")),
            ("ILEPROXY empty", frame(b"ILEPROXY", bytes(16), b"")),
            ("ILEPROXY count past end", frame(b"ILEPROXY", bytes(12) + b"\0\0\0\5abcd", b"")),
            ("ILEPROXY huge count", frame(b"ILEPROXY", bytes(12) + b"\xff\xff\xff\xff", b"")),
            ("PEERREQU 4 bytes", frame(b"PEERREQU", bytes(4), b"")),
            ("PEERRESP", frame(b"PEERRESP", b"\0\0\0\1\0\0\0\2")),
            ("OFFLFILE short", frame(b"OFFLFILE", bytes(8) + b"\0\1a" + bytes(7), b"")),
            ("UDPPROXY with trailer", frame(b"UDPPROXY", lt(b"h") + b"\0\1\0\0\0\2ab", b"VZ\0\0\0\1")),
            ("UDPPROXY count past end", frame(b"UDPPROXY", lt(b"h") + b"\0\1\0\0\0\3ab", b"")),
            ("UDPPROXY host past end", frame(b"UDPPROXY", b"\0\0\1\0h", b"")),
        ]
        for name, data in cases:
            with self.subTest(name):
                self.assertCommandMatches(tool.call("decode-command", data.hex()), data)

    def test_offer_names_in_the_code_page(self):
        # The code-page name is GBK on both sides; what GBK cannot hold is "_".
        cases = [("报表.xlsx", "报表.xlsx"), ("ascii.txt", "ascii.txt"), ("smile\U0001f600.txt", "smile_.txt"),
                 ("café ü.doc", "café ü.doc")]
        for name, cp_text in cases:
            with self.subTest(name=name):
                answer = tool.call("encode-command", {"tag": "SENDFILE", "file_size": "5",
                                                      "file_name": name.encode().hex()})
                data = bytes.fromhex(answer["hex"])
                ours = wire.SendFileCommand.decode(data)
                expected_cp = wire.code_page_name(name)
                self.assertEqual((ours.utf8_name, ours.code_page_name), (name, expected_cp))
                self.assertEqual(ours, wire.SendFileCommand.offer(5, name, sequence=ours.sequence, time=ours.time))
                self.assertEqual(wire.name_from_code_page(expected_cp), cp_text)
                # The client converts a code-page name read from the wire alike.
                cmd = wire.SendFileCommand(file_size=5, code_page_name=expected_cp)
                v1 = cmd.encode()[:-4] + b"\0\0\0\1"
                read = tool.call("decode-command", v1.hex())
                self.assertEqual(bytes.fromhex(read["file_name"]).decode(), cp_text)

    def test_long_chat_text_is_cut_at_a_character(self):
        # Our encoder refuses a text beyond 65 535 bytes; the client cuts it
        # without splitting a character. Both must still give a readable frame.
        text = "中" * 30000  # 90 000 bytes
        self.assertRaises(ValueError, SendTextMessageCommand(text=text).encode)
        data = bytes.fromhex(tool.call("encode-command", {"tag": "SDTXTMSG", "text": text.encode().hex()})["hex"])
        cmd = SendTextMessageCommand.decode(data)
        self.assertEqual(cmd.text, "中" * 21845)
        self.assertEqual(len(data), 26 + 2 + 65535 + 4 + 6)


# ------------------------------------------------------------- text codecs


class TextCodecInteropTest(InteropCase):
    texts = [b"", b"a b&c", "中文 text-_.~".encode(), bytes(range(256)), CHINESE.encode() * 20]

    def test_url_encode(self):
        for raw in self.texts:
            with self.subTest(raw=raw[:16]):
                self.assertEqual(bytes.fromhex(tool.call("urlencode", raw.hex())["hex"]).decode(), url_encode(raw))

    def test_base64(self):
        for raw in self.texts + [b"f", b"fo", b"foo"]:
            with self.subTest(raw=raw[:16]):
                encoded = bytes.fromhex(tool.call("base64-encode", raw.hex())["hex"]).decode()
                self.assertEqual(encoded, base64_encode(raw))
        tolerated = ["Zm9v", "Zm9vYg", "Zm9vYg==", "Zm9vYmE", "Zm9vY", "Zm9v\nYmFy", "Zm8=Zm9v",
                     "*", "", "Zg", "YWJj ZGVm"]
        for text in tolerated:
            with self.subTest(text=text):
                decoded = bytes.fromhex(tool.call("base64-decode", text.encode().hex())["hex"])
                self.assertEqual(decoded, base64_decode(text))

    def test_cipher_both_directions(self):
        cipher = TextCipher(DEFAULT_TEXT_CIPHER_KEY)
        keys = ["", DEFAULT_TEXT_CIPHER_KEY, "10086", "4294967295"]
        for key in keys:
            for raw in self.texts:
                with self.subTest(key=key, raw=raw[:16]):
                    ours = cipher.encipher(raw, key)
                    theirs = bytes.fromhex(tool.call("encipher", {"text": raw.hex(), "key": key.encode().hex()})["hex"])
                    # The scheme has no randomness: both sides must write the same text.
                    self.assertEqual(theirs.decode(), ours)
                    back = tool.call("decipher", {"text": ours.encode().hex(), "key": key.encode().hex()})
                    self.assertEqual(bytes.fromhex(back["hex"]), raw)
                    self.assertEqual(cipher.decipher(theirs, key), raw)

    def test_wrong_key_or_damage_gives_empty_on_both_sides(self):
        cipher = TextCipher(DEFAULT_TEXT_CIPHER_KEY)
        enciphered = cipher.encipher(CHINESE, "10086")
        for text, key in [(enciphered, "10087"), (enciphered[:-4], "10086"), (enciphered[:5], "10086"), ("%%%", "")]:
            with self.subTest(text=text[:12], key=key):
                answer = tool.call("decipher", {"text": text.encode().hex(), "key": key.encode().hex()})
                self.assertEqual(answer["hex"], "")
                self.assertEqual(cipher.decipher(text, key), b"")


# --------------------------------------------------------------- fuzz-like


class FuzzRoundTripTest(InteropCase):
    """Random values with a fixed seed; both sides must read each other's bytes alike."""

    def setUp(self):
        self.rng = random.Random(SEED)

    def random_text(self) -> str:
        pools = ["abcXYZ09 ", "中文访客您好", "\u00e9\u00fc\U0001f600", "<>&\"'"]
        pool = self.rng.choice(pools)
        return "".join(self.rng.choice(pool) for _ in range(self.rng.randrange(0, 40)))

    def random_u32(self) -> int:
        return self.rng.choice([0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, self.rng.getrandbits(32)])

    def random_param(self, depth: int = 0) -> Param:
        kind = self.rng.randrange(8 if depth < 3 else 7)
        if kind == 0:
            return Param.of_int(wire.to_signed(self.random_u32()))
        if kind == 1:
            return Param.of_int64(wire.to_signed(self.rng.getrandbits(64), 64))
        if kind == 2:
            return Param.of_text(self.random_text())
        if kind == 3:
            return Param.of_bool(self.rng.random() < 0.5)
        if kind == 4:
            return ContactKey(self.rng.choice([-1, 0, 1]), wire.to_signed(self.random_u32())).to_param()
        if kind == 5:
            host = ".".join(str(self.rng.randrange(256)) for _ in range(4))
            return SockAddr(host, self.rng.randrange(65536)).to_param()
        if kind == 6:
            return Param(ParamType.MESSAGE_BODY, bytes(self.rng.getrandbits(8) for _ in range(self.rng.randrange(30))))
        return Param.of_list([self.random_param(depth + 1) for _ in range(self.rng.randrange(5))])

    def random_command(self) -> UserCommand:
        cls = self.rng.choice(wire.all_command_classes())
        defaults = cls()
        values: Dict[str, Any] = {}
        for f in dataclasses.fields(cls):
            if f.name in FRAME_FIELDS:
                continue
            default = getattr(defaults, f.name)
            if f.name == "host":
                values[f.name] = ".".join(str(self.rng.randrange(256)) for _ in range(4))
            elif f.name == "port":
                values[f.name] = self.rng.randrange(65536)
            elif f.name in U64_FIELDS:
                values[f.name] = self.rng.choice([0, 1, 2**63, 2**64 - 1, self.rng.getrandbits(64)])
                if f.name == "offset":
                    values[f.name] = wire.to_signed(values[f.name], 64)
            elif isinstance(default, bool):
                values[f.name] = self.rng.random() < 0.5
            elif isinstance(default, bytes):
                values[f.name] = bytes(self.rng.getrandbits(8) for _ in range(self.rng.randrange(40)))
            elif isinstance(default, str):
                values[f.name] = self.random_text()
            elif isinstance(default, ContactKey):
                # Only "CLESTATU" carries the kind; the others imply it.
                kind = self.rng.choice([-1, 0, 1]) if f.name == "contact" else default.kind
                values[f.name] = ContactKey(kind, wire.to_signed(self.random_u32()))
            elif isinstance(default, list):
                values[f.name] = [self.random_u32() for _ in range(self.rng.randrange(6))]
            elif f.name == "transfer_kind":
                values[f.name] = wire.to_signed(self.random_u32())
            else:
                values[f.name] = self.random_u32()
        return cls(
            ContactKey(self.rng.choice([-1, 0, 1]), wire.to_signed(self.random_u32())),
            ContactKey(self.rng.choice([-1, 0, 1]), wire.to_signed(self.random_u32())),
            self.random_u32(),
            self.random_u32(),
            **values,
        )

    def test_random_items(self):
        for n in range(60):
            p = self.random_param()
            data = p.encode()
            with self.subTest(n=n):
                answer = tool.call("decode-tlv", data.hex())
                self.assertEqual(answer["used"], len(data))
                self.assertItemMatches(answer["item"], p)
                self.assertEqual(bytes.fromhex(tool.call("encode-tlv", param_json(p))["hex"]), data)

    def test_random_packages(self):
        for n in range(25):
            package = Package(self.random_u32(), self.random_u32(), self.random_u32(),
                              [self.random_param() for _ in range(self.rng.randrange(8))])
            with self.subTest(n=n):
                desc = {"type": package.type, "status": package.status, "sequence": package.sequence,
                        "params": [param_json(p) for p in package.params]}
                self.assertEqual(tool.call("encode-package", desc)["hex"], package.encode().hex())
                answer = tool.call("decode-package", package.encode().hex())
                self.assertEqual((answer["used"], answer["count"]), (package.size(), len(package.params)))
                for cpp_item, item in zip(answer["params"], package.params):
                    self.assertItemMatches(cpp_item, item)

    def test_random_commands(self):
        for n in range(80):
            cmd = self.random_command()
            data = cmd.encode()
            with self.subTest(n=n, tag=cmd.tag):
                self.assertCommandMatches(tool.call("decode-command", data.hex()), data)
                self.assertEqual(tool.call("encode-command", command_json(cmd))["hex"], data.hex())

    def test_damaged_commands_are_read_alike(self):
        for n in range(150):
            data = bytearray(self.random_command().encode())
            action = self.rng.randrange(3)
            if action == 0:
                del data[self.rng.randrange(len(data)) :]
            elif action == 1:
                for _ in range(self.rng.randrange(1, 4)):
                    data[self.rng.randrange(26, len(data))] = self.rng.getrandbits(8)
            else:
                pos = self.rng.randrange(26, len(data) + 1)
                data[pos:pos] = bytes(self.rng.getrandbits(8) for _ in range(self.rng.randrange(1, 6)))
            with self.subTest(n=n, data=bytes(data[:40]).hex()):
                self.assertCommandMatches(tool.call("decode-command", bytes(data).hex()), bytes(data))

    def test_damaged_packages_are_read_alike(self):
        for n in range(80):
            package = Package(1, 0, n, [self.random_param() for _ in range(self.rng.randrange(1, 5))])
            data = bytearray(package.encode())
            if self.rng.random() < 0.5:
                del data[self.rng.randrange(len(data)) :]
            else:
                data[self.rng.randrange(len(data))] = self.rng.getrandbits(8)
            with self.subTest(n=n, data=bytes(data[:40]).hex()):
                answer = tool.call("decode-package", bytes(data).hex())
                try:
                    ours, used = Package.parse(bytes(data))
                except WireError:
                    self.assertEqual((answer["used"], answer["valid"]), (-1, False))
                    continue
                self.assertEqual((answer["used"], answer["count"]), (used, len(ours.params)))
                for cpp_item, item in zip(answer["params"], ours.params):
                    self.assertEqual((cpp_item["type"], cpp_item["value"]), (item.type, item.value.hex()))


if __name__ == "__main__":
    unittest.main()
