"""Reliable UDP as the message server speaks it.

A byte string (package) travels as one or more datagrams of a 32-byte header
and up to 1024 payload bytes.  The receiver acknowledges every block that asks
for it, drops repeats, puts the blocks together and hands complete packages
on; the sender resends unacknowledged blocks every 400 ms and gives a package
up once a block has been resent four times.

Header (big-endian): "VZ", package id (8), block index (2), kind (1: data,
2: acknowledgement), need acknowledgement (1), block count (2), payload
length (2), 14 reserved bytes.

A package given up is remembered for a while: should every block of it be
acknowledged after all (the receiver was slow, not gone), `on_late` hears of
it, so that its owner can take back what it did about the failure.

`ReliableChannel` is driven from outside: `handle_datagram` for every datagram
read from its socket and `tick` now and then (every 100 ms or so).  It is not
thread-safe; one thread owns it.

`LinkFaults` puts loss, duplication and reordering on the link, in both
directions.  Losses are random but capped per datagram: the same datagram
(same peer, package, block and kind) is never lost more than `max_run` times
in a row, so with the default cap the protocol's five transmissions always get
a package through, whatever the random draws.
"""

from __future__ import annotations

import heapq
import random
import socket
import struct
import time
from dataclasses import dataclass, field
from typing import Callable, Dict, List, Optional, Set, Tuple

Address = Tuple[str, int]

MAGIC = b"VZ"
HEADER = struct.Struct(">2sQHBBHH14x")
HEADER_SIZE = HEADER.size  # 32
MAX_PAYLOAD = 1024
MAX_DATAGRAM = HEADER_SIZE + MAX_PAYLOAD
DATA = 1
ACK = 2

RESEND_PERIOD = 0.4
MAX_RESENDS = 4
INCOMPLETE_TIMEOUT = 2.5
REPEAT_MEMORY = 120.0

assert HEADER_SIZE == 32


@dataclass(frozen=True)
class Block:
    package_id: int
    index: int
    kind: int
    need_ack: bool
    count: int
    payload: bytes = b""

    def encode(self) -> bytes:
        return (
            HEADER.pack(
                MAGIC,
                self.package_id,
                self.index,
                self.kind,
                1 if self.need_ack else 0,
                self.count,
                len(self.payload),
            )
            + self.payload
        )

    @classmethod
    def decode(cls, datagram: bytes) -> Optional["Block"]:
        """The block, or None when the datagram is damaged."""
        if len(datagram) < HEADER_SIZE:
            return None
        _magic, pid, index, kind, need, count, length = HEADER.unpack_from(datagram)
        if length > MAX_PAYLOAD or len(datagram) != HEADER_SIZE + length:
            return None
        return cls(pid, index, kind, need == 1, count, bytes(datagram[HEADER_SIZE:]))

    def ack(self) -> "Block":
        return Block(self.package_id, self.index, ACK, False, self.count)


def split(package_id: int, data: bytes, need_ack: bool) -> List[Block]:
    count = (len(data) + MAX_PAYLOAD - 1) // MAX_PAYLOAD
    if count > 0x7FFF:
        raise ValueError("a package holds at most 32767 blocks")
    return [
        Block(package_id, i, DATA, need_ack, count, data[i * MAX_PAYLOAD : (i + 1) * MAX_PAYLOAD])
        for i in range(count)
    ]


# ------------------------------------------------------------------ faults


@dataclass
class LinkFaults:
    """Loss, duplication and reordering, applied by the channel both ways."""

    drop: float = 0.0  # probability that a datagram is lost
    duplicate: float = 0.0  # probability that it arrives twice
    reorder: float = 0.0  # probability that it is held back
    max_delay: float = 0.04  # longest hold, seconds
    max_run: int = 2  # most losses in a row of the same datagram (None: no cap)
    seed: Optional[int] = None
    rng: random.Random = field(default_factory=random.Random, repr=False)
    _runs: Dict[tuple, int] = field(default_factory=dict, repr=False)
    dropped: int = 0
    duplicated: int = 0
    delayed: int = 0

    def __post_init__(self) -> None:
        if self.seed is not None:
            self.rng.seed(self.seed)

    @property
    def active(self) -> bool:
        return self.drop > 0 or self.duplicate > 0 or self.reorder > 0

    def copies(self, direction: str, peer: Address, datagram: bytes) -> List[float]:
        """Delays (seconds) of the copies of one datagram that get through."""
        if not self.active:
            return [0.0]
        key = (direction, peer, bytes(datagram[2:14]))  # id, index, kind
        if self.drop > 0 and self.rng.random() < self.drop:
            run = self._runs.get(key, 0)
            if self.max_run is None or run < self.max_run:
                self._runs[key] = run + 1
                self.dropped += 1
                if len(self._runs) > 200000:
                    self._runs.clear()
                return []
        self._runs.pop(key, None)
        n = 2 if self.duplicate > 0 and self.rng.random() < self.duplicate else 1
        self.duplicated += n - 1
        delays = []
        for _ in range(n):
            if self.reorder > 0 and self.rng.random() < self.reorder:
                self.delayed += 1
                delays.append(self.rng.uniform(0.002, self.max_delay))
            else:
                delays.append(0.0)
        return delays

    def describe(self) -> dict:
        return {
            "drop": self.drop,
            "duplicate": self.duplicate,
            "reorder": self.reorder,
            "max_run": self.max_run,
            "dropped": self.dropped,
            "duplicated": self.duplicated,
            "delayed": self.delayed,
        }


# ----------------------------------------------------------------- channel


@dataclass
class _Outgoing:
    peer: Address
    blocks: List[Block]
    token: object
    sent_at: List[float]
    sends: List[int]
    acked: Set[int] = field(default_factory=set)


@dataclass
class _Incoming:
    count: int
    parts: Dict[int, bytes] = field(default_factory=dict)
    last: float = 0.0


class ReliableChannel:
    """One UDP socket's reliable-UDP state."""

    def __init__(
        self,
        sock: socket.socket,
        on_package: Callable[[bytes, Address], None],
        on_sent: Optional[Callable[[object], None]] = None,
        on_failed: Optional[Callable[[object], None]] = None,
        clock: Callable[[], float] = time.monotonic,
        faults: Optional[LinkFaults] = None,
        on_late: Optional[Callable[[object], None]] = None,
    ):
        self.sock = sock
        self.on_package = on_package
        self.on_sent = on_sent or (lambda token: None)
        self.on_failed = on_failed or (lambda token: None)
        self.on_late = on_late or (lambda token: None)
        self.clock = clock
        self.faults = faults or LinkFaults()
        self.max_resends = MAX_RESENDS
        self.send_acks = True  # off: data is taken but never acknowledged
        self._next_id = 0
        self._outgoing: Dict[Tuple[Address, int], _Outgoing] = {}
        # Given up, by key: the package and when it was given up.
        self._given_up: Dict[Tuple[Address, int], Tuple[_Outgoing, float]] = {}
        self._incoming: Dict[Tuple[Address, int], _Incoming] = {}
        self._seen: Dict[Tuple[Address, int, int], float] = {}
        self._held: List[Tuple[float, int, bytes, Address]] = []  # reordered datagrams
        self._held_seq = 0
        self._pruned_at = clock()

    # -- sending

    def send(self, data: bytes, peer: Address, reliable: bool = True, token: object = None) -> int:
        """Sends one package; returns its id.  An empty package sends nothing."""
        self._next_id += 1
        pid = self._next_id
        blocks = split(pid, bytes(data), reliable)
        if not blocks:
            return pid
        now = self.clock()
        if reliable:
            self._outgoing[(peer, pid)] = _Outgoing(
                peer, blocks, token, [now] * len(blocks), [0] * len(blocks)
            )
        for block in blocks:
            self._transmit(block.encode(), peer)
        return pid

    @property
    def pending(self) -> int:
        return len(self._outgoing)

    def _transmit(self, datagram: bytes, peer: Address) -> None:
        for delay in self.faults.copies("out", peer, datagram):
            if delay > 0:
                self._hold(self.clock() + delay, datagram, peer, outgoing=True)
            else:
                self._sendto(datagram, peer)

    def _sendto(self, datagram: bytes, peer: Address) -> None:
        try:
            self.sock.sendto(datagram, peer)
        except OSError:
            pass  # resent by the timer like a lost datagram

    def _hold(self, due: float, datagram: bytes, peer: Address, outgoing: bool) -> None:
        self._held_seq += 1
        heapq.heappush(self._held, (due, self._held_seq, datagram, (peer, outgoing)))

    # -- receiving

    def handle_datagram(self, datagram: bytes, peer: Address) -> None:
        for delay in self.faults.copies("in", peer, datagram):
            if delay > 0:
                self._hold(self.clock() + delay, datagram, peer, outgoing=False)
            else:
                self._process(datagram, peer)

    def _process(self, datagram: bytes, peer: Address) -> None:
        block = Block.decode(datagram)
        if block is None:
            return
        if block.need_ack and self.send_acks:
            self._transmit(block.ack().encode(), peer)
        if block.kind == DATA:
            self._data(block, peer)
        elif block.kind == ACK:
            self._ack(block, peer)

    def _data(self, block: Block, peer: Address) -> None:
        now = self.clock()
        seen_key = (peer, block.package_id, block.index)
        if seen_key in self._seen:
            return
        self._seen[seen_key] = now
        if block.index >= block.count:
            return
        key = (peer, block.package_id)
        incoming = self._incoming.get(key)
        if incoming is None:
            incoming = _Incoming(block.count)
            self._incoming[key] = incoming
        if block.index >= incoming.count:
            return
        incoming.parts[block.index] = block.payload
        incoming.last = now
        if len(incoming.parts) == incoming.count:
            del self._incoming[key]
            data = b"".join(incoming.parts[i] for i in range(incoming.count))
            self.on_package(data, peer)

    def _ack(self, block: Block, peer: Address) -> None:
        key = (peer, block.package_id)
        out = self._outgoing.get(key)
        if out is None:
            late = self._given_up.get(key)
            if late is not None and 0 <= block.index < len(late[0].blocks):
                late[0].acked.add(block.index)
                if len(late[0].acked) == len(late[0].blocks):
                    del self._given_up[key]
                    self.on_late(late[0].token)
            return
        if not 0 <= block.index < len(out.blocks):
            return
        out.acked.add(block.index)
        if len(out.acked) == len(out.blocks):
            del self._outgoing[key]
            self.on_sent(out.token)

    # -- time

    def next_due(self) -> float:
        """Clock value by which `tick` or `release` has work to do."""
        due = self.clock() + 0.1
        if self._held:
            due = min(due, self._held[0][0])
        return due

    def release(self) -> None:
        """Lets held (reordered) datagrams go whose time has come."""
        now = self.clock()
        while self._held and self._held[0][0] <= now:
            _due, _seq, datagram, (peer, outgoing) = heapq.heappop(self._held)
            if outgoing:
                self._sendto(datagram, peer)
            else:
                self._process(datagram, peer)

    def tick(self) -> None:
        now = self.clock()
        self.release()
        for key in list(self._outgoing):
            out = self._outgoing.get(key)
            if out is None:
                continue
            for i, block in enumerate(out.blocks):
                if i in out.acked or now - out.sent_at[i] <= RESEND_PERIOD:
                    continue
                if out.sends[i] >= self.max_resends:
                    del self._outgoing[key]
                    self._given_up[key] = (out, now)
                    self.on_failed(out.token)
                    break
                out.sends[i] += 1
                out.sent_at[i] = now
                self._transmit(block.encode(), out.peer)
        for key in [k for k, v in self._incoming.items() if now - v.last > INCOMPLETE_TIMEOUT]:
            del self._incoming[key]
        if now - self._pruned_at > 10.0:
            self._pruned_at = now
            limit = now - REPEAT_MEMORY
            self._seen = {k: t for k, t in self._seen.items() if t >= limit}
            self._given_up = {k: v for k, v in self._given_up.items() if v[1] >= limit}
