"""Wire formats of the message channel.

TLV items (`Param`), packages, contact keys, IPv4 socket addresses and the
tagged user commands of the clerk session.  Every number is big-endian except
the body of the local "OCBIPCCF" command.

Decoders raise `WireError` for bytes that cannot be read; the lenient rules
that peers rely on (trailing bytes ignored, a list read up to its first broken
item, a missing or broken command extension ignored) are kept.
Texts are `str`; bytes that are not UTF-8 survive a round trip through the
surrogateescape error handler.
"""

from __future__ import annotations

import socket
import struct
from dataclasses import dataclass, field
from enum import IntEnum
from typing import ClassVar, Dict, Iterable, List, Optional, Tuple, Type, TypeVar, Union

TextLike = Union[str, bytes, bytearray]


class WireError(ValueError):
    """Bytes that do not hold what the reader expected."""


def _check_range(value: int, bits: int, what: str) -> int:
    """Accepts the signed and the unsigned range of a `bits`-wide field."""
    if not -(1 << (bits - 1)) <= value < (1 << bits):
        raise ValueError(f"{what} {value} does not fit in {bits} bits")
    return value & ((1 << bits) - 1)


def to_signed(value: int, bits: int = 32) -> int:
    value &= (1 << bits) - 1
    return value - (1 << bits) if value >> (bits - 1) else value


def text_bytes(text: TextLike) -> bytes:
    if isinstance(text, str):
        return text.encode("utf-8", "surrogateescape")
    return bytes(text)


def bytes_text(raw: bytes) -> str:
    """Text of a wire field: it ends at the first NUL, like the client reads it."""
    return raw.split(b"\0", 1)[0].decode("utf-8", "surrogateescape")


def fourcc(letters: str) -> int:
    """Four ASCII letters read as one big-endian number (tunnel types, "NOER")."""
    raw = letters.encode("ascii")
    if len(raw) != 4:
        raise ValueError("a four-letter code needs four letters")
    return int.from_bytes(raw, "big")


# ---------------------------------------------------------------- byte readers


class Reader:
    """Sequential big-endian reader over a bounded slice of bytes."""

    def __init__(self, data: bytes, start: int = 0, end: Optional[int] = None):
        self.data = bytes(data)
        self.pos = start
        self.end = len(self.data) if end is None else end

    @property
    def remaining(self) -> int:
        return self.end - self.pos

    def take(self, n: int) -> bytes:
        if n < 0 or n > self.remaining:
            raise WireError(f"need {n} bytes at offset {self.pos}, {self.remaining} left")
        chunk = self.data[self.pos : self.pos + n]
        self.pos += n
        return chunk

    def unpack(self, fmt: str) -> int:
        return struct.unpack(fmt, self.take(struct.calcsize(fmt)))[0]

    def u8(self) -> int:
        return self.unpack(">B")

    def u16(self) -> int:
        return self.unpack(">H")

    def u32(self) -> int:
        return self.unpack(">I")

    def i32(self) -> int:
        return self.unpack(">i")

    def u64(self) -> int:
        return self.unpack(">Q")

    def flag(self) -> bool:
        return self.u8() == 1

    def long_text(self) -> str:
        return bytes_text(self.take(self.u32()))

    def short_text(self) -> str:
        return bytes_text(self.take(self.u16()))

    def fixed_text64(self) -> str:
        return bytes_text(self.take(64))


class Writer:
    """Big-endian writer collecting one run of bytes."""

    def __init__(self) -> None:
        self.out = bytearray()

    def getvalue(self) -> bytes:
        return bytes(self.out)

    def raw(self, data: bytes) -> "Writer":
        self.out += data
        return self

    def u8(self, v: int) -> "Writer":
        self.out += struct.pack(">B", _check_range(v, 8, "byte"))
        return self

    def u16(self, v: int) -> "Writer":
        self.out += struct.pack(">H", _check_range(v, 16, "u16"))
        return self

    def u32(self, v: int) -> "Writer":
        self.out += struct.pack(">I", _check_range(v, 32, "u32"))
        return self

    def u64(self, v: int) -> "Writer":
        self.out += struct.pack(">Q", _check_range(v, 64, "u64"))
        return self

    def flag(self, v: bool) -> "Writer":
        return self.u8(1 if v else 0)

    def long_text(self, text: TextLike) -> "Writer":
        raw = text_bytes(text)
        return self.u32(len(raw)).raw(raw)

    def short_text(self, text: TextLike) -> "Writer":
        raw = text_bytes(text)
        if len(raw) > 0xFFFF:
            raise ValueError(f"a short text holds at most 65535 bytes, not {len(raw)}")
        return self.u16(len(raw)).raw(raw)

    def fixed_text64(self, text: TextLike) -> "Writer":
        raw = text_bytes(text)
        if len(raw) > 63:
            raise ValueError("a fixed text holds at most 63 bytes")
        return self.raw(raw.ljust(64, b"\0"))


# ------------------------------------------------------------- contact keys

CLERK = 0
VISITOR = 1


@dataclass(frozen=True, order=True)
class ContactKey:
    """Identity of a party: kind (0 clerk, 1 visitor, -1 none) and id."""

    kind: int = -1
    id: int = -1

    SIZE: ClassVar[int] = 8

    def __post_init__(self) -> None:
        _check_range(self.kind, 32, "kind")
        _check_range(self.id, 32, "id")
        # Keys compare and order as signed 32-bit numbers.
        object.__setattr__(self, "kind", to_signed(self.kind))
        object.__setattr__(self, "id", to_signed(self.id))

    @classmethod
    def clerk(cls, id: int) -> "ContactKey":
        return cls(CLERK, id)

    @classmethod
    def visitor(cls, id: int) -> "ContactKey":
        return cls(VISITOR, id)

    @property
    def is_valid(self) -> bool:
        return self.kind != -1 and self.id > 0

    def encode(self) -> bytes:
        """8-byte form of the type-25 item: kind, then id."""
        return struct.pack(">ii", self.kind, self.id)

    @classmethod
    def decode(cls, data: bytes) -> "ContactKey":
        if len(data) < cls.SIZE:
            raise WireError(f"a contact key needs 8 bytes, got {len(data)}")
        return cls(*struct.unpack(">ii", data[:8]))

    def to_param(self) -> "Param":
        return Param(ParamType.CONTACT_KEY, self.encode())

    @classmethod
    def from_param(cls, param: "Param") -> "ContactKey":
        param.expect(ParamType.CONTACT_KEY)
        return cls.decode(param.value)


# --------------------------------------------------------------- TLV items


class ParamType(IntEnum):
    INT = 1
    TEXT = 2
    BOOL = 3
    LIST = 4
    INT64 = 11
    FILE_BLOCK = 14
    COMMAND = 15
    SOCKADDR = 18
    MESSAGE_BODY = 24
    CONTACT_KEY = 25
    MESSAGE_INFO = 27


@dataclass(frozen=True)
class Param:
    """One TLV item: 4-byte type, 4-byte length, value."""

    type: int
    value: bytes = b""

    HEADER_SIZE: ClassVar[int] = 8

    def __post_init__(self) -> None:
        _check_range(self.type, 32, "type")
        object.__setattr__(self, "type", self.type & 0xFFFFFFFF)
        object.__setattr__(self, "value", bytes(self.value))
        if len(self.value) > 0x7FFFFFFF:
            raise ValueError("a TLV value holds at most 2^31-1 bytes")

    # -- constructors for the primitive types

    @classmethod
    def of_int(cls, v: int) -> "Param":
        return cls(ParamType.INT, struct.pack(">I", _check_range(v, 32, "int")))

    @classmethod
    def of_int64(cls, v: int) -> "Param":
        return cls(ParamType.INT64, struct.pack(">Q", _check_range(v, 64, "int64")))

    @classmethod
    def of_text(cls, text: TextLike) -> "Param":
        return cls(ParamType.TEXT, text_bytes(text) + b"\0")

    @classmethod
    def of_bool(cls, flag: bool) -> "Param":
        return cls(ParamType.BOOL, b"\x01" if flag else b"\x00")

    @classmethod
    def of_list(cls, items: Iterable["Param"]) -> "Param":
        return cls(ParamType.LIST, b"".join(item.encode() for item in items))

    # -- wire form

    @property
    def length(self) -> int:
        return len(self.value)

    def size(self) -> int:
        return self.HEADER_SIZE + len(self.value)

    def encode(self) -> bytes:
        return struct.pack(">Ii", self.type, len(self.value)) + self.value

    @classmethod
    def parse(cls, data: bytes, start: int = 0, end: Optional[int] = None) -> Tuple["Param", int]:
        """Reads one item from data[start:end]; returns it and the bytes used.

        A length with the top bit set counts as an empty value, as peers have
        always read it.
        """
        end = len(data) if end is None else end
        if end - start < cls.HEADER_SIZE:
            raise WireError(f"a TLV header needs 8 bytes, {end - start} left")
        ptype, length = struct.unpack_from(">Ii", data, start)
        if length <= 0:
            return cls(ptype), cls.HEADER_SIZE
        if start + cls.HEADER_SIZE + length > end:
            raise WireError(f"TLV value of {length} bytes passes the end")
        value = bytes(data[start + cls.HEADER_SIZE : start + cls.HEADER_SIZE + length])
        return cls(ptype, value), cls.HEADER_SIZE + length

    # -- readers

    def expect(self, ptype: int) -> "Param":
        if self.type != ptype:
            raise WireError(f"expected a type-{int(ptype)} item, got type {self.type}")
        return self

    def _fixed(self, ptype: int, fmt: str) -> int:
        self.expect(ptype)
        size = struct.calcsize(fmt)
        if len(self.value) < size:
            raise WireError(f"type-{int(ptype)} value needs {size} bytes")
        return struct.unpack_from(fmt, self.value)[0]

    def as_int(self) -> int:
        return self._fixed(ParamType.INT, ">i")

    def as_int64(self) -> int:
        return self._fixed(ParamType.INT64, ">q")

    def as_bool(self) -> bool:
        """True only for a type-3 item whose first byte is 1."""
        return self.type == ParamType.BOOL and self.value[:1] == b"\x01"

    def as_text(self) -> str:
        self.expect(ParamType.TEXT)
        return bytes_text(self.value)

    def as_list(self) -> List["Param"]:
        """The items of a list value, up to the first one that cannot be read."""
        self.expect(ParamType.LIST)
        items, pos = [], 0
        while pos < len(self.value):
            try:
                item, used = Param.parse(self.value, pos)
            except WireError:
                break
            items.append(item)
            pos += used
        return items

    def as_key(self) -> ContactKey:
        return ContactKey.from_param(self)

    def as_sockaddr(self) -> "SockAddr":
        return SockAddr.from_param(self)

    def as_command(self) -> "UserCommand":
        self.expect(ParamType.COMMAND)
        return decode_command(self.value)


# ----------------------------------------------------------- socket address


@dataclass(frozen=True)
class SockAddr:
    """IPv4 address and port; 6 bytes on the wire with the octets reversed."""

    host: str
    port: int

    SIZE: ClassVar[int] = 6

    def __post_init__(self) -> None:
        socket.inet_aton(self.host)  # raises OSError for a bad address
        if not 0 <= self.port <= 0xFFFF:
            raise ValueError(f"port {self.port} out of range")

    def encode(self) -> bytes:
        # The client writes its network-order address word once more as
        # big-endian, so the octets travel last one first.
        return socket.inet_aton(self.host)[::-1] + struct.pack(">H", self.port)

    @classmethod
    def decode(cls, data: bytes) -> "SockAddr":
        if len(data) < cls.SIZE:
            raise WireError(f"a socket address needs 6 bytes, got {len(data)}")
        return cls(socket.inet_ntoa(bytes(data[3::-1])), struct.unpack_from(">H", data, 4)[0])

    def to_param(self) -> Param:
        return Param(ParamType.SOCKADDR, self.encode())

    @classmethod
    def from_param(cls, param: Param) -> "SockAddr":
        param.expect(ParamType.SOCKADDR)
        return cls.decode(param.value)


# ----------------------------------------------------------------- packages


@dataclass
class Package:
    """Protocol unit: type, status, sequence, item count, then the items."""

    type: int = 0
    status: int = 0
    sequence: int = 0
    params: List[Param] = field(default_factory=list)

    HEADER_SIZE: ClassVar[int] = 14
    MAX_ITEMS: ClassVar[int] = 0xFFFF

    def add(self, param: Param) -> "Package":
        self.params.append(param)
        return self

    def param(self, index: int, ptype: Optional[int] = None) -> Optional[Param]:
        """Item `index`, or None when absent or (given `ptype`) of another type."""
        if not 0 <= index < len(self.params):
            return None
        item = self.params[index]
        if ptype is not None and item.type != ptype:
            return None
        return item

    def size(self) -> int:
        return self.HEADER_SIZE + sum(p.size() for p in self.params)

    def encode(self) -> bytes:
        if len(self.params) > self.MAX_ITEMS:
            raise ValueError(f"a package holds at most {self.MAX_ITEMS} items")
        head = struct.pack(
            ">IIIH",
            _check_range(self.type, 32, "type"),
            _check_range(self.status, 32, "status"),
            _check_range(self.sequence, 32, "sequence"),
            len(self.params),
        )
        return head + b"".join(p.encode() for p in self.params)

    @classmethod
    def parse(cls, data: bytes) -> Tuple["Package", int]:
        """Reads one package; returns it and the bytes used (extra bytes ignored)."""
        if len(data) < cls.HEADER_SIZE:
            raise WireError(f"a package header needs 14 bytes, got {len(data)}")
        ptype, status, sequence, count = struct.unpack_from(">IIIH", data)
        pos, params = cls.HEADER_SIZE, []
        for _ in range(count):
            item, used = Param.parse(data, pos)
            params.append(item)
            pos += used
        return cls(ptype, status, sequence, params), pos

    @classmethod
    def decode(cls, data: bytes) -> "Package":
        return cls.parse(data)[0]


# ------------------------------------------------------------ user commands

HEADER_SIZE = 26
TRAILER_MARK = b"VZ"
TRAILER_SIZE = 6
TAG_SIZE = 8


def tag_bytes(tag: str) -> bytes:
    raw = tag.encode("ascii")
    if len(raw) > TAG_SIZE:
        raise ValueError(f"tag {tag!r} is longer than 8 characters")
    return raw.ljust(TAG_SIZE, b"\0")


@dataclass
class UserCommand:
    """Frame shared by every tagged command.

    Layout: receiver id (4), receiver kind (1), sender id (4), sender kind (1),
    sequence (4), tag (8, NUL-padded), time (4), body, extension, "VZ",
    extension version (4).  Subclasses define the body and extension.
    """

    TAG: ClassVar[str] = "UNDEFINE"

    receiver: ContactKey = field(default_factory=ContactKey)
    sender: ContactKey = field(default_factory=ContactKey)
    sequence: int = 0
    time: int = 0

    @property
    def tag(self) -> str:
        return self.TAG

    @property
    def raw_tag(self) -> bytes:
        return tag_bytes(self.TAG)

    # -- overridden per tag

    def encode_body(self, w: Writer) -> None:
        pass

    def decode_body(self, r: Reader) -> None:
        pass

    def extension_version(self) -> int:
        return 0

    def encode_extension(self, w: Writer) -> None:
        pass

    def decode_extension(self, r: Reader, version: int) -> None:
        pass

    # -- frame

    def encode_header(self) -> bytes:
        return (
            struct.pack(">Ib", self.receiver.id & 0xFFFFFFFF, _signed_byte(self.receiver.kind))
            + struct.pack(">Ib", self.sender.id & 0xFFFFFFFF, _signed_byte(self.sender.kind))
            + struct.pack(">I", _check_range(self.sequence, 32, "sequence"))
            + self.raw_tag
            + struct.pack(">I", self.time & 0xFFFFFFFF)
        )

    def encode(self) -> bytes:
        w = Writer()
        self.encode_body(w)
        self.encode_extension(w)
        w.raw(TRAILER_MARK).u32(self.extension_version())
        return self.encode_header() + w.getvalue()

    def to_param(self) -> Param:
        return Param(ParamType.COMMAND, self.encode())

    @classmethod
    def decode(cls, data: bytes) -> "UserCommand":
        """Parses a command of this class's tag (or any tag, called on UserCommand)."""
        data = bytes(data)
        if len(data) < HEADER_SIZE:
            raise WireError(f"a command frame needs 26 bytes, got {len(data)}")
        r = Reader(data)
        receiver_id, receiver_kind = r.u32(), to_signed(r.u8(), 8)
        sender_id, sender_kind = r.u32(), to_signed(r.u8(), 8)
        sequence = r.u32()
        raw_tag = r.take(TAG_SIZE)
        time = r.u32()
        frame = dict(
            receiver=ContactKey(receiver_kind, to_signed(receiver_id)),
            sender=ContactKey(sender_kind, to_signed(sender_id)),
            sequence=sequence,
            time=time,
        )
        cmd: UserCommand
        if cls is UserCommand:
            klass = COMMANDS.get(raw_tag)
            if klass is None:
                cmd = RawCommand(raw=raw_tag, payload=data[HEADER_SIZE:], **frame)
            else:
                cmd = klass(**frame)
        else:
            if raw_tag != tag_bytes(cls.TAG):
                raise WireError(f"tag {raw_tag!r} is not {cls.TAG!r}")
            cmd = cls(**frame)
        cmd.decode_body(r)
        body_end = r.pos
        n = len(data)
        # An extension is read only when bytes lie between the body and a "VZ" trailer.
        if body_end + TRAILER_SIZE < n and data[n - 6 : n - 4] == TRAILER_MARK:
            version = struct.unpack_from(">I", data, n - 4)[0]
            try:
                cmd.decode_extension(Reader(data, body_end, n - TRAILER_SIZE), version)
            except WireError:
                pass  # a broken extension leaves the body and what was read of it
        return cmd


def _signed_byte(kind: int) -> int:
    return to_signed(kind & 0xFF, 8)


@dataclass
class RawCommand(UserCommand):
    """A command of a tag this module does not know; relayed as it came."""

    raw: bytes = b"UNDEFINE"
    payload: bytes = TRAILER_MARK + bytes(4)  # body, extension and trailer as received

    @property
    def tag(self) -> str:
        return self.raw.split(b"\0", 1)[0].decode("ascii", "replace")

    @property
    def raw_tag(self) -> bytes:
        return self.raw

    def decode_body(self, r: Reader) -> None:
        r.pos = r.end  # nothing left for an extension

    def encode(self) -> bytes:
        return self.encode_header() + self.payload


COMMANDS: Dict[bytes, Type[UserCommand]] = {}
C = TypeVar("C", bound=Type[UserCommand])


def register(cls: C) -> C:
    COMMANDS[tag_bytes(cls.TAG)] = cls
    return cls


def decode_command(data: bytes) -> UserCommand:
    """Parses a command of any tag into its class (RawCommand when unknown)."""
    return UserCommand.decode(data)


# -- commands of the clerk session


@register
@dataclass
class VisitorSignInNotifyCommand(UserCommand):
    TAG: ClassVar[str] = "CLESIGN"

    visitor_id: int = 0
    referrer: str = ""
    second_text: str = ""
    sign_in_value: int = 0
    # version 1
    website_id: int = 0
    # version 2: XML-RPC value texts
    visitor_info: str = ""
    visitor_state: str = ""
    web_record: str = ""
    visit_count: str = ""

    def encode_body(self, w: Writer) -> None:
        w.u32(self.visitor_id).long_text(self.referrer).long_text(self.second_text).u32(self.sign_in_value)
        # The version-2 extension is written as part of the body run.
        w.u32(self.website_id)
        for text in (self.visitor_info, self.visitor_state, self.web_record, self.visit_count):
            w.long_text(text)

    def decode_body(self, r: Reader) -> None:
        self.visitor_id = r.u32()
        self.referrer = r.long_text()
        self.second_text = r.long_text()
        self.sign_in_value = r.u32()

    def extension_version(self) -> int:
        return 2

    def decode_extension(self, r: Reader, version: int) -> None:
        version = to_signed(version)
        if version < 1:
            return
        self.website_id = r.u32()
        if version >= 2:
            # The four texts describe one visit: take all of them or none.
            texts = [r.long_text() for _ in range(4)]
            self.visitor_info, self.visitor_state, self.web_record, self.visit_count = texts


@register
@dataclass
class ClerkInviteNotifyCommand(UserCommand):
    TAG: ClassVar[str] = "CLEINVIT"


@register
@dataclass
class ClerkFileTransmitNotifyCommand(UserCommand):
    TAG: ClassVar[str] = "CLEFILET"

    file_url: str = ""
    file_name: str = ""

    def encode_body(self, w: Writer) -> None:
        w.long_text(self.file_url).long_text(self.file_name)

    def decode_body(self, r: Reader) -> None:
        self.file_url = r.long_text()
        self.file_name = r.long_text()


@register
@dataclass
class TransferClerkNotifyCommand(UserCommand):
    TAG: ClassVar[str] = "TRANCLER"

    visitor: ContactKey = field(default_factory=lambda: ContactKey(VISITOR, 0))
    from_clerk: ContactKey = field(default_factory=lambda: ContactKey(CLERK, 0))
    to_clerk: ContactKey = field(default_factory=lambda: ContactKey(CLERK, 0))
    reason: str = ""
    transfer_kind: int = -1

    def encode_body(self, w: Writer) -> None:
        w.u32(self.visitor.id).u32(self.from_clerk.id).u32(self.to_clerk.id)
        w.long_text(self.reason).u32(self.transfer_kind)

    def decode_body(self, r: Reader) -> None:
        self.visitor = ContactKey(VISITOR, r.i32())
        self.from_clerk = ContactKey(CLERK, r.i32())
        self.to_clerk = ContactKey(CLERK, r.i32())
        self.reason = r.long_text()
        # Older peers end the body after the reason, so what follows may be the
        # trailer alone; it must not be taken for the kind.
        trailer_only = r.remaining == TRAILER_SIZE and r.data[r.pos : r.pos + 2] == TRAILER_MARK
        self.transfer_kind = r.i32() if r.remaining >= 4 and not trailer_only else -1


@register
@dataclass
class StatusNotifyCommand(UserCommand):
    TAG: ClassVar[str] = "CLESTATU"

    state: int = 0
    contact: ContactKey = field(default_factory=lambda: ContactKey(0, 0))

    def encode_body(self, w: Writer) -> None:
        w.u32(self.state).u32(self.contact.id).u32(self.contact.kind)

    def decode_body(self, r: Reader) -> None:
        self.state = r.u32()
        contact_id = r.i32()
        self.contact = ContactKey(r.i32(), contact_id)


@register
@dataclass
class InputContentNotifyCommand(UserCommand):
    TAG: ClassVar[str] = "INPUTCLE"

    text: str = ""

    def encode_body(self, w: Writer) -> None:
        w.long_text(self.text)

    def decode_body(self, r: Reader) -> None:
        self.text = r.long_text()


@register
@dataclass
class VisitorCloseNotifyCommand(UserCommand):
    TAG: ClassVar[str] = "CLECLOSE"


@register
@dataclass
class InviteReplyNotifyCommand(UserCommand):
    TAG: ClassVar[str] = "INVIREPY"

    reply: int = 0

    def encode_body(self, w: Writer) -> None:
        w.u32(self.reply)

    def decode_body(self, r: Reader) -> None:
        self.reply = r.u32()


@dataclass
class _VisitorIdCommand(UserCommand):
    visitor_id: int = 0

    def encode_body(self, w: Writer) -> None:
        w.u32(self.visitor_id)

    def decode_body(self, r: Reader) -> None:
        self.visitor_id = r.u32()


@register
@dataclass
class VisitorSessionCloseNotifyCommand(_VisitorIdCommand):
    TAG: ClassVar[str] = "SESSCLOS"


@register
@dataclass
class VisitorSessionReOpenNotifyCommand(_VisitorIdCommand):
    TAG: ClassVar[str] = "SESSOPEN"


@register
@dataclass
class SendTextMessageCommand(UserCommand):
    TAG: ClassVar[str] = "SDTXTMSG"

    text: str = ""
    text_type: int = 1  # version-1 extension

    def encode_body(self, w: Writer) -> None:
        w.short_text(self.text)

    def decode_body(self, r: Reader) -> None:
        self.text = r.short_text()

    def extension_version(self) -> int:
        return 1

    def encode_extension(self, w: Writer) -> None:
        w.u32(self.text_type)

    def decode_extension(self, r: Reader, version: int) -> None:
        if to_signed(version) > 0:
            self.text_type = r.u32()


@register
@dataclass
class BindProcessConfirmCommand(UserCommand):
    """Exchanged between local processes: its body is little-endian."""

    TAG: ClassVar[str] = "OCBIPCCF"

    process_value: int = 0
    text: str = ""

    def encode_body(self, w: Writer) -> None:
        raw = text_bytes(self.text)
        w.raw(struct.pack("<II", _check_range(self.process_value, 32, "process value"), len(raw)))
        w.raw(raw)

    def decode_body(self, r: Reader) -> None:
        self.process_value = struct.unpack("<I", r.take(4))[0]
        length = struct.unpack("<I", r.take(4))[0]
        self.text = bytes_text(r.take(length))


@dataclass
class _TwoValueCommand(UserCommand):
    first_value: int = 0
    second_value: int = 0

    def encode_body(self, w: Writer) -> None:
        w.u32(self.first_value).u32(self.second_value)

    def decode_body(self, r: Reader) -> None:
        self.first_value = r.u32()
        self.second_value = r.u32()


@register
@dataclass
class AssistantAddMemberCommand(_TwoValueCommand):
    TAG: ClassVar[str] = "ASSIA"

    text: str = ""

    def encode_body(self, w: Writer) -> None:
        super().encode_body(w)
        w.long_text(self.text)

    def decode_body(self, r: Reader) -> None:
        super().decode_body(r)
        self.text = r.long_text()


@register
@dataclass
class AssistantAddMemberNotifyCommand(_TwoValueCommand):
    TAG: ClassVar[str] = "ASSIAN"


@register
@dataclass
class AssistantRemoveMemberCommand(_TwoValueCommand):
    TAG: ClassVar[str] = "ASSIR"


@register
@dataclass
class AssistantRemoveMemberNotifyCommand(_TwoValueCommand):
    TAG: ClassVar[str] = "ASSIRN"


@register
@dataclass
class AssistantCheckoutMemberListCommand(UserCommand):
    TAG: ClassVar[str] = "ASSICHEL"

    value: int = 0
    member_ids: List[int] = field(default_factory=list)

    @property
    def members(self) -> List[Tuple[bool, ContactKey]]:
        """(first-of-list flag, clerk key) per member, as the client keeps them."""
        return [(i == 0, ContactKey(CLERK, to_signed(mid))) for i, mid in enumerate(self.member_ids)]

    def encode_body(self, w: Writer) -> None:
        w.u32(self.value).u32(len(self.member_ids))
        for mid in self.member_ids:
            w.u32(mid)

    def decode_body(self, r: Reader) -> None:
        self.value = r.u32()
        count = r.u32()
        if count * 4 > r.remaining:
            raise WireError(f"member list of {count} ids passes the end")
        self.member_ids = [r.u32() for _ in range(count)]


# -- file-transfer and proxy commands

CODE_PAGE = "gbk"  # the Windows peers' code page for the short name of an offer


def code_page_name(name: str) -> bytes:
    """`name` in the peers' code page; a character it cannot hold becomes "_"."""
    out = bytearray()
    for ch in name:
        try:
            out += ch.encode(CODE_PAGE)
        except UnicodeEncodeError:
            out += b"_"
    return bytes(out)


def name_from_code_page(raw: bytes) -> str:
    return raw.split(b"\0", 1)[0].decode(CODE_PAGE, "replace").replace("\ufffd", "_")


@register
@dataclass
class SendFileCommand(UserCommand):
    """File offer. The code-page name is kept as the bytes that travel; the
    UTF-8 name goes out in the same run and is read back as the version-2
    extension only."""

    TAG: ClassVar[str] = "SENDFILE"

    file_size: int = 0
    code_page_name: bytes = b""
    utf8_name: str = ""

    @classmethod
    def offer(cls, file_size: int, name: str, **frame) -> "SendFileCommand":
        return cls(file_size=file_size, code_page_name=code_page_name(name), utf8_name=name, **frame)

    @property
    def file_name(self) -> str:
        if self.utf8_name:
            try:
                return text_bytes(self.utf8_name).decode("utf-8")
            except UnicodeDecodeError:
                pass
        return name_from_code_page(self.code_page_name)

    def encode_body(self, w: Writer) -> None:
        w.u64(self.file_size)
        w.u16(len(self.code_page_name)).raw(self.code_page_name)
        w.short_text(self.utf8_name)

    def decode_body(self, r: Reader) -> None:
        self.file_size = r.u64()
        self.code_page_name = r.take(r.u16()).split(b"\0", 1)[0]

    def extension_version(self) -> int:
        return 2

    def decode_extension(self, r: Reader, version: int) -> None:
        if version == 2:
            self.utf8_name = r.short_text()


@dataclass
class _AddressCommand(UserCommand):
    transfer_id: int = 0
    host: str = ""
    port: int = 0


@register
@dataclass
class ReceiveFileCommand(_AddressCommand):
    """Answer to an offer: id, accept flag, host (fixed 64), port as u32."""

    TAG: ClassVar[str] = "RECVFILE"

    accept: bool = False

    def encode_body(self, w: Writer) -> None:
        w.u32(self.transfer_id).flag(self.accept).fixed_text64(self.host).u32(self.port)

    def decode_body(self, r: Reader) -> None:
        if r.remaining < 73:
            raise WireError("a file answer needs 73 bytes")
        self.transfer_id = r.u32()
        self.accept = r.flag()
        self.host = r.fixed_text64()
        self.port = r.u32() & 0xFFFF


@register
@dataclass
class LanTransferCommand(_AddressCommand):
    """Offer of a LAN connection: id, host (fixed 64), port as u32, flag last."""

    TAG: ClassVar[str] = "TRANSFER"

    lan_available: bool = True

    def encode_body(self, w: Writer) -> None:
        w.u32(self.transfer_id).fixed_text64(self.host).u32(self.port).flag(self.lan_available)

    def decode_body(self, r: Reader) -> None:
        if r.remaining < 73:
            raise WireError("a LAN offer needs 73 bytes")
        self.transfer_id = r.u32()
        self.host = r.fixed_text64()
        self.port = r.u32() & 0xFFFF
        self.lan_available = r.flag()


@register
@dataclass
class FileCancelCommand(UserCommand):
    TAG: ClassVar[str] = "FILECANC"

    transfer_id: int = 0

    def encode_body(self, w: Writer) -> None:
        w.u32(self.transfer_id)

    def decode_body(self, r: Reader) -> None:
        self.transfer_id = r.u32()


@register
@dataclass
class SendOfflineFileCommand(UserCommand):
    TAG: ClassVar[str] = "OFFLFILE"

    file_size: int = 0
    file_name: str = ""
    result: int = 0
    transfer_id: int = 0

    def encode_body(self, w: Writer) -> None:
        w.u64(self.file_size).short_text(self.file_name).u32(self.result).u32(self.transfer_id)

    def decode_body(self, r: Reader) -> None:
        self.file_size = r.u64()
        self.file_name = r.short_text()
        self.result = r.u32()
        self.transfer_id = r.u32()


@register
@dataclass
class FileProxyCommand(UserCommand):
    """File bytes through the message server; offset -1 means not set."""

    TAG: ClassVar[str] = "ILEPROXY"

    transfer_id: int = 0
    offset: int = -1
    data: bytes = b""

    def encode_body(self, w: Writer) -> None:
        w.u32(self.transfer_id).u64(self.offset).u32(len(self.data)).raw(self.data)

    def decode_body(self, r: Reader) -> None:
        self.transfer_id = r.u32()
        self.offset = to_signed(r.u64(), 64)
        self.data = r.take(r.u32())


@dataclass
class _MatchPeerCommand(UserCommand):
    connection_id: int = 0
    transfer_id: int = 0

    def encode_body(self, w: Writer) -> None:
        w.u32(self.connection_id).u32(self.transfer_id)

    def decode_body(self, r: Reader) -> None:
        self.connection_id = r.u32()
        self.transfer_id = r.u32()


@register
@dataclass
class MatchPeerRequestCommand(_MatchPeerCommand):
    TAG: ClassVar[str] = "PEERREQU"


@register
@dataclass
class MatchPeerResponseCommand(_MatchPeerCommand):
    TAG: ClassVar[str] = "PEERRESP"


@register
@dataclass
class UdpProxyCommand(UserCommand):
    """One datagram through the TCP relay; never read with an extension."""

    TAG: ClassVar[str] = "UDPPROXY"

    host: str = ""
    port: int = 0
    data: bytes = b""

    def encode_body(self, w: Writer) -> None:
        w.long_text(self.host).u16(self.port).u32(len(self.data)).raw(self.data)

    def decode_body(self, r: Reader) -> None:
        self.host = r.long_text()
        self.port = r.u16()
        self.data = r.take(r.u32())


def command_class(tag: str) -> Type[UserCommand]:
    try:
        return COMMANDS[tag_bytes(tag)]
    except KeyError:
        raise KeyError(f"no command class for tag {tag!r}") from None


def all_command_classes() -> List[Type[UserCommand]]:
    return list(COMMANDS.values())

