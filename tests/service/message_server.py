"""Simulated message-dispatch server over reliable UDP.

Clients sign in with their contact key and sign-in text, keep the session
alive with pulses, send messages to each other and to scripted visitors, send
receipts, fetch the messages stored for them while they were away, and sign
out.  A second sign-in of the same account from another address sends the
first one the "signed in elsewhere" notice.

Requests (client to server; every one is answered by a type-5 reply carrying
the request's sequence, unless the server is told to keep silent):

    1 sign-in       own key, sign-in text, sign-in value -> reply: session (int64)
    2 sign-out      own key, session
    3 message       own key, session, receiver, receipt wanted, resend, body, message id
    4 offline       own key, session -> reply, then type-18 packages in batches
    6 receipt       own key, session, sender, message id
    8 pulse         own key, session -> reply: number
    9 group msg     own key, session, receivers (list), receipt wanted, resend, body, message id
    10, 11 lists    own key, session, keys (list)
    16 number       own key, session, number
    17 key-value    own key, session, number, keys, text, text, key -> reply: keys, numbers

Server packages: 3 message, 6 receipt, 7 signed in elsewhere (host text,
session), 12 contact notice (key), 18 stored messages (list of type-27 records).

Bodies travel enciphered with the keyed text cipher under the sender's id in
decimal; the server relays them untouched and deciphers them only to show
tests what a client sent.

Control: one JSON object per line over TCP on loopback, answered by one JSON
line ({"ok": true, ...} or {"ok": false, "error": ...}).  See `Control` for the
commands.  Run standalone from tests/:

    python3 -m service.message_server --port 0

prints the UDP port on its first line and "control <port>" on the second.
"""

from __future__ import annotations

import argparse
import dataclasses
import json
import queue
import select
import socket
import struct
import sys
import threading
import time
from dataclasses import dataclass, field
from typing import Any, Callable, Dict, List, Optional, Tuple

from . import wire
from .reudp_channel import Address, LinkFaults, ReliableChannel
from .textcodec import DEFAULT_TEXT_CIPHER_KEY, TextCipher
from .wire import ContactKey, Package, Param, ParamType, WireError

# Request and package types.
SIGN_IN, SIGN_OUT, MESSAGE, OFFLINE, REPLY, RECEIPT = 1, 2, 3, 4, 5, 6
RESIGN, PULSE, GROUP, KEY_LIST, KEY_LIST2 = 7, 8, 9, 10, 11
CONTACT_NOTICE, NUMBER, KEY_VALUE, STORED = 12, 16, 17, 18

# Reply status for a request whose session the server does not know.
STATUS_INVALID_SESSION = 5
# Pulse status for a session that the server lost when it restarted.
STATUS_RESTARTED = 6
# Reply status for a sign-in refused because of a wrong sign-in text.
STATUS_REFUSED = 2

# Message ids above this are unique per sender and dropped when repeated.
UNIQUE_ID_FLOOR = 10_000_000

CIPHER = TextCipher(DEFAULT_TEXT_CIPHER_KEY)


def key_of(value: Any) -> ContactKey:
    """[kind, id] (JSON) to a contact key."""
    if isinstance(value, ContactKey):
        return value
    kind, ident = value
    return ContactKey(int(kind), int(ident))


def key_json(key: ContactKey) -> List[int]:
    return [key.kind, key.id]


def make_message_id(counter: int, now: Optional[float] = None) -> int:
    """Counter in decimal followed by the time in seconds, read as one number."""
    return int(f"{counter}{int(now if now is not None else time.time())}")


# ------------------------------------------------------------ stored records


@dataclass
class StoredMessage:
    """One type-27 record: contact, number, two flags, bytes."""

    contact: ContactKey
    number: int
    first: bool
    second: bool
    data: bytes

    def encode(self) -> bytes:
        return (
            struct.pack(
                ">iiIBBI",
                self.contact.id,
                self.contact.kind,
                self.number & 0xFFFFFFFF,
                1 if self.first else 0,
                1 if self.second else 0,
                len(self.data),
            )
            + self.data
        )

    def to_param(self) -> Param:
        return Param(ParamType.MESSAGE_INFO, self.encode())


# ------------------------------------------------------------- JSON helpers


def describe_param(param: Param) -> Dict[str, Any]:
    """A TLV item as JSON, decoded by its type where that is possible."""
    out: Dict[str, Any] = {"type": param.type}
    try:
        if param.type == ParamType.INT:
            out["v"] = param.as_int()
        elif param.type == ParamType.INT64:
            out["v"] = param.as_int64()
        elif param.type == ParamType.TEXT:
            out["v"] = param.as_text()
        elif param.type == ParamType.BOOL:
            out["v"] = param.as_bool()
        elif param.type == ParamType.CONTACT_KEY:
            out["v"] = key_json(param.as_key())
        elif param.type == ParamType.MESSAGE_BODY:
            out["v"] = param.value.decode("latin-1")
        elif param.type == ParamType.LIST:
            out["v"] = [describe_param(p) for p in param.as_list()]
        else:
            out["hex"] = param.value.hex()
    except (WireError, ValueError):
        out.pop("v", None)
        out["hex"] = param.value.hex()
    return out


def build_param(item: Dict[str, Any]) -> Param:
    """JSON description of a TLV item: {"t": kind, "v": value} or {"t": "raw", "type", "hex"}."""
    kind, value = item.get("t"), item.get("v")
    if kind == "key":
        return key_of(value).to_param()
    if kind == "text":
        return Param.of_text(value)
    if kind == "int":
        return Param.of_int(int(value))
    if kind == "int64":
        return Param.of_int64(int(value))
    if kind == "bool":
        return Param.of_bool(bool(value))
    if kind == "body":
        return Param(ParamType.MESSAGE_BODY, value.encode("latin-1"))
    if kind == "list":
        return Param.of_list(build_param(item) for item in value)
    if kind == "raw":
        return Param(int(item["type"]), bytes.fromhex(item.get("hex", "")))
    raise ValueError(f"unknown item kind {kind!r}")


def command_json(cmd: wire.UserCommand) -> Dict[str, Any]:
    out: Dict[str, Any] = {"tag": cmd.tag}
    for f in dataclasses.fields(cmd):
        value = getattr(cmd, f.name)
        if isinstance(value, ContactKey):
            value = key_json(value)
        elif isinstance(value, (bytes, bytearray)):
            value = bytes(value).hex()
        elif isinstance(value, list):
            value = [key_json(v) if isinstance(v, ContactKey) else v for v in value]
        out[f.name] = value
    return out


def build_command(
    tag: str, fields: Dict[str, Any], sender: ContactKey, receiver: ContactKey, sequence: int
) -> wire.UserCommand:
    klass = wire.command_class(tag)
    kwargs: Dict[str, Any] = {}
    types = {f.name: f for f in dataclasses.fields(klass)}
    for name, value in (fields or {}).items():
        if name not in types:
            raise ValueError(f"{tag} has no field {name!r}")
        if isinstance(value, list) and len(value) == 2 and name not in ("member_ids",):
            current = types[name].default_factory() if callable(types[name].default_factory) else None
            if isinstance(current, ContactKey):
                value = key_of(value)
        kwargs[name] = value
    kwargs.update(sender=sender, receiver=receiver, sequence=sequence, time=int(time.time()))
    return klass(**kwargs)


def decode_body(body: bytes, sender: ContactKey) -> Dict[str, Any]:
    """Deciphers a message body under the sender's id and reads the command."""
    plain = CIPHER.decipher(body, str(sender.id))
    out: Dict[str, Any] = {"plain_hex": plain.hex()}
    if plain:
        try:
            out["command"] = command_json(wire.decode_command(plain))
        except (WireError, ValueError) as exc:
            out["command_error"] = str(exc)
    return out


# ------------------------------------------------------------------ parties


@dataclass
class Party:
    key: ContactKey
    address: Address
    session: int
    text: str
    value: int
    # When the party signed in (monotonic): of two servers that both list a
    # clerk, the later sign-in is the live one.
    since: float = field(default_factory=time.monotonic)


@dataclass
class Visitor:
    """A scripted web visitor: the server speaks for it."""

    id: int
    inbox: List[Dict[str, Any]] = field(default_factory=list)
    # What the visitor sent, in order: the commands as they left, with their times.
    outbox: List[Dict[str, Any]] = field(default_factory=list)
    seen_ids: set = field(default_factory=set)

    @property
    def key(self) -> ContactKey:
        return ContactKey.visitor(self.id)


def foreign_host_of(host: str) -> str:
    """Another address of this machine than `host`: loopback answers on all of 127/8."""
    return "127.0.0.2" if host == "127.0.0.1" else host


def default_config() -> Dict[str, Any]:
    return {
        # status and whether the reply carries the session; mode "silent": no reply
        "signin": {"mode": "answer", "status": 0, "session": True},
        # mode "answer": status and number (None: no number item); "silent": no reply
        "pulse": {"mode": "answer", "status": 0, "number": 0},
        "silent": False,  # acknowledge datagrams but answer nothing
        "deaf": False,  # ignore every datagram, acknowledge nothing
        "acks": True,  # False: take datagrams and answer, but acknowledge nothing
        "offline_batch": 10,
        "accounts": {},  # "kind:id" -> sign-in text; accounts not listed sign in with any text
        "answer_from": "main",  # "second": every reply and push leaves from the second port
    }


class MessageServer:
    """The server; `start` runs it on a thread of its own, `serve` in the caller's."""

    def __init__(self, host: str = "127.0.0.1", port: int = 0, control_port: int = 0):
        self.host = host
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((host, port))
        self.sock.setblocking(False)
        # Second port of this server: a service may answer or push from another
        # socket than the one its clients send to.
        self.second_sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.second_sock.bind((host, 0))
        self.second_sock.setblocking(False)
        # An endpoint on another host (another loopback address), for packages
        # from a foreign address.
        self.foreign_sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.foreign_sock.bind((foreign_host_of(host), 0))
        self.foreign_sock.setblocking(False)
        self.control_sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.control_sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.control_sock.bind((host, control_port))
        self.control_sock.listen(8)
        self.control_sock.setblocking(False)
        self.faults = LinkFaults()
        # None: the real clock; else the time a test moves on ("clock" command).
        self.virtual_now: Optional[float] = None
        self.channel = ReliableChannel(
            self.sock, self._on_package, self._on_sent, self._on_failed, clock=self.now, faults=self.faults,
            on_late=self._on_late,
        )
        self.second_channel = ReliableChannel(
            self.second_sock, lambda data, peer: None, self._on_sent, self._on_failed, clock=self.now,
            on_late=self._on_late,
        )
        self.foreign_channel = ReliableChannel(self.foreign_sock, lambda data, peer: None, clock=self.now)
        self._controls: Dict[socket.socket, bytearray] = {}
        self._timers: List[Tuple[float, Callable[[], None]]] = []
        self._stop = threading.Event()
        self._thread: Optional[threading.Thread] = None
        self.watch_stdin = False  # stop when standard input ends (parent gone)
        self._counter = 0
        # Hooks of a host program (the service launcher); None: the config decides.
        # listener(event, fields) hears every request and what it was answered;
        # sign_in_hook(server, sender, text, peer) and pulse_hook(server, sender, peer)
        # may return the answer ({"mode", "status", "session" / "number"}) for one
        # request in place of the configured one, or None to keep it. They survive reset.
        self.listener: Optional[Callable[[str, Dict[str, Any]], None]] = None
        self.sign_in_hook: Optional[Callable[["MessageServer", ContactKey, str, Address], Optional[Dict[str, Any]]]] = None
        self.pulse_hook: Optional[Callable[["MessageServer", ContactKey, Address], Optional[Dict[str, Any]]]] = None
        self._calls: "queue.Queue[Tuple[Callable[[], Any], threading.Event, List[Any]]]" = queue.Queue()
        # A queued call wakes the loop at once instead of at its next 50 ms turn.
        self._wake_reader, self._wake_writer = socket.socketpair()
        self._wake_reader.setblocking(False)
        self._wake_writer.setblocking(False)
        # The other servers of one service (set by a host program; survives
        # reset): a message for a clerk signed in at one of them goes there,
        # so that two clerks of a company reach each other wherever they are.
        self.siblings: List["MessageServer"] = []
        self.reset()

    @property
    def port(self) -> int:
        return self.sock.getsockname()[1]

    @property
    def second_port(self) -> int:
        return self.second_sock.getsockname()[1]

    @property
    def control_port(self) -> int:
        return self.control_sock.getsockname()[1]

    def reset(self) -> None:
        self.config = default_config()
        self.virtual_now = None
        self.parties: Dict[ContactKey, Party] = {}
        self.offline: Dict[ContactKey, List[StoredMessage]] = {}
        self.visitors: Dict[int, Visitor] = {}
        self.received: List[Dict[str, Any]] = []
        self.receipts: List[Dict[str, Any]] = []
        self.relays: Dict[str, Dict[str, Any]] = {}
        self.notices: List[Dict[str, Any]] = []
        # Messages relayed to a party and not yet acknowledged, by relay key: a
        # given-up one is stored for the receiver's next offline query.
        self.in_flight: Dict[str, Tuple[ContactKey, StoredMessage]] = {}
        # What a given-up delivery kept for the offline query, by relay key.
        self.kept_on_failure: Dict[str, Tuple[ContactKey, StoredMessage]] = {}
        # Stored messages of an offline query not yet sent, by receiver and address.
        self._stored_queue: Dict[Tuple[ContactKey, Address], List[StoredMessage]] = {}
        # Sessions forgotten by a restart: their pulses are answered 6.
        self.restarted_sessions: set = set()
        # Sign-ins kept unanswered by the "hold" mode until release_sign_ins.
        self.held_sign_ins: List[Tuple[Package, ContactKey, Address]] = []
        self._timers = []
        self.faults.__init__()  # type: ignore[misc]
        self.channel.send_acks = True

    def now(self) -> float:
        return time.monotonic() if self.virtual_now is None else self.virtual_now

    def advance(self, seconds: float) -> None:
        """Moves virtual time on in steps of at most one tick, doing at each
        step what the loop does when that much real time has passed."""
        if self.virtual_now is None:
            self.virtual_now = time.monotonic()
            self._next_virtual_tick = self.virtual_now + 0.1
        end = self.virtual_now + seconds
        while self.virtual_now < end:
            self.virtual_now = min(end, self._next_virtual_tick)
            self.channel.release()
            self.foreign_channel.release()
            if self.virtual_now >= self._next_virtual_tick:
                self._next_virtual_tick = self.virtual_now + 0.1
                self.channel.tick()
                self.second_channel.tick()
                self.foreign_channel.tick()
            self._run_timers(self.virtual_now)

    def next_counter(self) -> int:
        self._counter += 1
        return self._counter

    # -------------------------------------------------------------- loop

    def start(self) -> "MessageServer":
        self._thread = threading.Thread(target=self.serve, name="message-server", daemon=True)
        self._thread.start()
        return self

    def stop(self) -> None:
        self._stop.set()
        if self._thread:
            self._thread.join(5)
        for s in [self.sock, self.second_sock, self.foreign_sock, self.control_sock, *self._controls,
                  self._wake_reader, self._wake_writer]:
            s.close()

    def serve(self) -> None:
        next_tick = time.monotonic() + 0.1
        while not self._stop.is_set():
            now = time.monotonic()
            due = min(next_tick, self.channel.next_due(), *(t for t, _ in self._timers[:1]))
            if self.virtual_now is not None:
                due = now + 0.05  # time moves only when the test says so
            readers = [self.sock, self.second_sock, self.foreign_sock, self.control_sock, self._wake_reader,
                       *self._controls]
            if self.watch_stdin:
                readers.append(sys.stdin)
            ready, _, _ = select.select(readers, [], [], max(0.0, min(due - now, 0.05)))
            for s in ready:
                if s is sys.stdin:
                    if not sys.stdin.buffer.read1(4096):
                        return
                elif s is self.sock:
                    self._read_udp(self.sock, self.channel)
                elif s is self.second_sock:
                    self._read_udp(self.second_sock, self.second_channel)
                elif s is self.foreign_sock:
                    self._read_udp(self.foreign_sock, self.foreign_channel)
                elif s is self.control_sock:
                    self._accept_control()
                elif s is self._wake_reader:
                    self._drain_wake()
                else:
                    self._read_control(s)
            self._run_calls()
            if self.virtual_now is not None:
                continue
            self.channel.release()
            now = time.monotonic()
            if now >= next_tick:
                next_tick = now + 0.1
                self.channel.tick()
                self.second_channel.tick()
                self.foreign_channel.tick()
            self._run_timers(now)

    def call_in_loop(self, action: Callable[[], Any], timeout: float = 30.0) -> Any:
        """Runs action on the server's own thread (the channel is not shared
        between threads) and returns its result or raises its exception; runs it
        at once when the server is not running on a thread of its own."""
        if self._thread is None or not self._thread.is_alive() or threading.current_thread() is self._thread:
            return action()
        done = threading.Event()
        box: List[Any] = []
        self._calls.put((action, done, box))
        self._wake()
        if not done.wait(timeout):
            raise TimeoutError("the message server did not run the call")
        if box and isinstance(box[0], BaseException):
            raise box[0]
        return box[1] if len(box) > 1 else None

    def post_in_loop(self, action: Callable[[], Any]) -> None:
        """Runs action later on the server's own thread, without waiting for it
        (at once when the server has no thread of its own)."""
        if self._thread is None or not self._thread.is_alive() or threading.current_thread() is self._thread:
            action()
            return
        self._calls.put((action, threading.Event(), []))
        self._wake()

    def _wake(self) -> None:
        try:
            self._wake_writer.send(b"w")
        except (BlockingIOError, OSError):
            pass  # already woken (buffer full) or stopped

    def _drain_wake(self) -> None:
        try:
            while self._wake_reader.recv(4096):
                pass
        except (BlockingIOError, OSError):
            pass

    def _run_calls(self) -> None:
        while True:
            try:
                action, done, box = self._calls.get_nowait()
            except queue.Empty:
                return
            try:
                box[:] = [None, action()]
            except Exception as exc:  # handed back to the caller
                box[:] = [exc]
            done.set()

    def _read_udp(self, sock: socket.socket, channel: ReliableChannel) -> None:
        for _ in range(64):
            try:
                datagram, peer = sock.recvfrom(2048)
            except (BlockingIOError, InterruptedError):
                return
            except OSError:
                return  # ICMP errors of earlier sends
            if self.config["deaf"] and channel is not self.foreign_channel:
                continue
            channel.handle_datagram(datagram, peer)

    def after(self, seconds: float, action: Callable[[], None]) -> None:
        self._timers.append((self.now() + seconds, action))
        self._timers.sort(key=lambda item: item[0])

    def _run_timers(self, now: float) -> None:
        while self._timers and self._timers[0][0] <= now:
            _, action = self._timers.pop(0)
            action()

    # ----------------------------------------------------------- control

    def _accept_control(self) -> None:
        try:
            conn, _ = self.control_sock.accept()
        except OSError:
            return
        conn.setblocking(True)
        conn.settimeout(5)
        self._controls[conn] = bytearray()

    def _read_control(self, conn: socket.socket) -> None:
        try:
            chunk = conn.recv(65536)
        except OSError:
            chunk = b""
        if not chunk:
            self._controls.pop(conn, None)
            conn.close()
            return
        buffer = self._controls[conn]
        buffer += chunk
        while b"\n" in buffer:
            line, _, rest = bytes(buffer).partition(b"\n")
            buffer[:] = rest
            answer = Control(self).handle(line.decode("utf-8", "replace"))
            try:
                conn.sendall(json.dumps(answer, ensure_ascii=True).encode("ascii") + b"\n")
            except OSError:
                self._controls.pop(conn, None)
                conn.close()
                return

    # ------------------------------------------------------------ sending

    def send_package(
        self,
        peer: Address,
        ptype: int,
        params: List[Param],
        status: int = 0,
        sequence: Optional[int] = None,
        token: object = None,
        foreign: bool = False,
        second: bool = False,
    ) -> None:
        package = Package(ptype, status, self.next_counter() if sequence is None else sequence, params)
        if foreign:
            channel = self.foreign_channel
        elif second or self.config["answer_from"] == "second":
            channel = self.second_channel
        else:
            channel = self.channel
        channel.send(package.encode(), peer, reliable=True, token=token)

    def reply(self, peer: Address, request: Package, status: int, params: List[Param] = ()) -> None:
        if self.config["silent"]:
            return
        self.send_package(peer, REPLY, list(params), status=status, sequence=request.sequence)

    # A delivery may end after a reset forgot its record: nothing to count then.
    def _on_sent(self, token: object) -> None:
        if isinstance(token, tuple) and token[0] == "stored":
            self._send_stored(token[1], token[2])
            return
        if isinstance(token, tuple) and token[0] == "relay" and token[1] in self.relays:
            self.relays[token[1]]["acked"] += 1
            self.in_flight.pop(token[1], None)

    def _on_late(self, token: object) -> None:
        """A package given up was acknowledged whole after all: it was delivered, and a message kept
        for the offline query on its failure is taken back, so that it does not come twice."""
        if isinstance(token, tuple) and token[0] == "stored":
            receiver, batch = token[1], token[3]
            kept = self.offline.get(receiver, [])
            self.offline[receiver] = [m for m in kept if not any(m is b for b in batch)]
            return
        if isinstance(token, tuple) and token[0] == "relay" and token[1] in self.relays:
            entry = self.relays[token[1]]
            entry["acked_late"] = entry.get("acked_late", 0) + 1
            receiver, message = self.kept_on_failure.pop(token[1], (None, None))
            if message is not None:
                kept = self.offline.get(receiver, [])
                self.offline[receiver] = [m for m in kept if m is not message]
                self._tell("taken_back", {"to": key_json(receiver), "from": key_json(message.contact)})

    def _on_failed(self, token: object) -> None:
        if isinstance(token, tuple) and token[0] == "stored":
            # Not acknowledged: this batch and the ones after it wait for the next query.
            receiver, peer, batch = token[1], token[2], token[3]
            later = self._stored_queue.pop((receiver, peer), [])
            self.offline[receiver] = batch + later + self.offline.get(receiver, [])
            return
        if isinstance(token, tuple) and token[0] == "relay" and token[1] in self.relays:
            self.relays[token[1]]["failed"] += 1
            given_up = self.in_flight.pop(token[1], None)
            if given_up is not None:
                # Not acknowledged is not delivered: kept for the offline query.
                receiver, message = given_up
                self.offline.setdefault(receiver, []).append(message)
                self.relays[token[1]]["stored"] = self.relays[token[1]].get("stored", 0) + 1
                self.kept_on_failure[token[1]] = (receiver, message)
                self._tell("stored", {"to": key_json(receiver), "from": key_json(message.contact)})

    def deliver(
        self,
        sender: ContactKey,
        receiver: ContactKey,
        body: bytes,
        message_id: int,
        receipt: bool = False,
        number: int = 0,
        flag: bool = False,
        package_receiver: Optional[ContactKey] = None,
        foreign: bool = False,
        second: bool = False,
    ) -> str:
        """Passes one message on: to a signed-in party (here or at a sibling
        server), a visitor, or the offline store."""
        party = self.parties.get(receiver)
        home = self.home_of(receiver, party)
        if home is not None:
            home.post_in_loop(lambda: home.deliver(sender, receiver, body, message_id, receipt, number, flag,
                                                   package_receiver, foreign, second))
            self._tell("forward", {"from": key_json(sender), "to": key_json(receiver), "host": home.host})
            return "forwarded"
        if party is not None:
            relay_key = f"{message_id}>{receiver.kind}:{receiver.id}"
            entry = self.relays.setdefault(relay_key, {"sent": 0, "acked": 0, "failed": 0})
            entry["sent"] += 1
            self.in_flight[relay_key] = (receiver, StoredMessage(sender, number, receipt, flag, body))
            params = [
                sender.to_param(),
                Param.of_bool(receipt),
                Param.of_int(number),
                Param.of_bool(flag),
                Param(ParamType.MESSAGE_BODY, body),
                (package_receiver or receiver).to_param(),
                Param.of_int64(message_id),
            ]
            self.send_package(
                party.address, MESSAGE, params, token=("relay", relay_key), foreign=foreign, second=second
            )
            return "relayed"
        if receiver.kind == wire.VISITOR:
            visitor = self.visitors.setdefault(receiver.id, Visitor(receiver.id))
            duplicate = message_id > UNIQUE_ID_FLOOR and message_id in visitor.seen_ids
            if message_id > UNIQUE_ID_FLOOR:
                visitor.seen_ids.add(message_id)
            entry = {"from": key_json(sender), "message_id": message_id, "duplicate": duplicate,
                     "receipt": receipt, "flag": flag}
            entry.update(decode_body(body, sender))
            visitor.inbox.append(entry)
            return "visitor"
        self.offline.setdefault(receiver, []).append(StoredMessage(sender, 0, receipt, flag, body))
        return "stored"

    def home_of(self, receiver: ContactKey, party: Optional[Party]) -> Optional["MessageServer"]:
        """The sibling server where a clerk signed in later than here, else None."""
        if receiver.kind == wire.VISITOR:
            return None
        best, since = None, party.since if party is not None else float("-inf")
        for sibling in self.siblings:
            other = sibling.parties.get(receiver)  # a read of another thread's dict: atomic
            if sibling is not self and other is not None and other.since > since:
                best, since = sibling, other.since
        return best

    # ----------------------------------------------------------- requests

    def _on_package(self, data: bytes, peer: Address) -> None:
        try:
            package = Package.decode(data)
        except WireError as exc:
            self.received.append({"peer": list(peer), "error": str(exc), "hex": data.hex()})
            return
        record: Dict[str, Any] = {
            "peer": list(peer),
            "type": package.type,
            "status": package.status,
            "sequence": package.sequence,
            "items": [describe_param(p) for p in package.params],
            "at": time.time(),
        }
        own = package.param(0, ParamType.CONTACT_KEY)
        sender: Optional[ContactKey] = None
        if own is not None and len(own.value) >= 8:
            sender = own.as_key()
            record["from"] = key_json(sender)
        body = package.param(5, ParamType.MESSAGE_BODY)
        if package.type in (MESSAGE, GROUP) and body is not None and sender is not None:
            record.update(decode_body(body.value, sender))
        self.received.append(record)
        self._tell("package", record)
        if sender is None:
            return  # nothing to answer to
        handler = {
            SIGN_IN: self._sign_in,
            SIGN_OUT: self._sign_out,
            MESSAGE: self._message,
            OFFLINE: self._offline,
            RECEIPT: self._receipt,
            PULSE: self._pulse,
            GROUP: self._group,
            KEY_LIST: self._plain_ok,
            KEY_LIST2: self._plain_ok,
            NUMBER: self._plain_ok,
            KEY_VALUE: self._key_value,
        }.get(package.type)
        if handler is not None:
            handler(package, sender, peer)

    def _tell(self, event: str, fields: Dict[str, Any]) -> None:
        if self.listener is not None:
            try:
                self.listener(event, fields)
            except Exception as exc:  # a listener fault must not stop the server
                print(f"message server listener: {type(exc).__name__}: {exc}", file=sys.stderr)

    def _party(self, package: Package, sender: ContactKey, peer: Address) -> Optional[Party]:
        """The signed-in party the request's session names, else None."""
        item = package.param(1, ParamType.INT64)
        party = self.parties.get(sender)
        if item is None or party is None or len(item.value) < 8:
            return None
        if party.session != item.as_int64() or party.address != peer:
            return None
        return party

    def _sign_in(self, package: Package, sender: ContactKey, peer: Address) -> None:
        text_item = package.param(1, ParamType.TEXT)
        value_item = package.param(2, ParamType.INT)
        text = text_item.as_text() if text_item is not None else ""
        answer = self.config["signin"]
        hooked = self.sign_in_hook(self, sender, text, peer) if self.sign_in_hook is not None else None
        if hooked is not None:
            answer = hooked
        heard = {"key": key_json(sender), "text": text, "peer": list(peer), "host": self.host}
        if answer.get("mode") == "silent":
            self._tell("sign_in", dict(heard, answer="silent"))
            return
        if answer.get("mode") == "hold":
            self.held_sign_ins.append((package, sender, peer))
            self._tell("sign_in", dict(heard, answer="held"))
            return
        wanted = self.config["accounts"].get(f"{sender.kind}:{sender.id}")
        if hooked is None and wanted is not None and wanted != text:
            self._tell("sign_in", dict(heard, answer="refused", status=STATUS_REFUSED))
            self.reply(peer, package, STATUS_REFUSED)
            return
        status = int(answer.get("status", 0))
        self._tell("sign_in", dict(heard, answer="status", status=status))
        if not answer.get("session", True):
            self.reply(peer, package, status)
            return
        session = (self.next_counter() << 20) | (int(time.time()) & 0xFFFFF)
        old = self.parties.get(sender)
        if old is not None and old.address != peer:
            self.notices.append({"to": list(old.address), "host": peer[0], "session": old.session})
            self.send_package(old.address, RESIGN, [Param.of_text(peer[0]), Param.of_int64(old.session)])
        if status == 0:
            value = value_item.as_int() if value_item is not None and len(value_item.value) >= 4 else 0
            self.parties[sender] = Party(sender, peer, session, text, value)
        self.reply(peer, package, status, [Param.of_int64(session)])

    def _sign_out(self, package: Package, sender: ContactKey, peer: Address) -> None:
        party = self._party(package, sender, peer)
        if party is None:
            self.reply(peer, package, STATUS_INVALID_SESSION)
            return
        del self.parties[sender]
        self._tell("sign_out", {"key": key_json(sender), "peer": list(peer), "host": self.host})
        self.reply(peer, package, 0)

    def _pulse(self, package: Package, sender: ContactKey, peer: Address) -> None:
        answer = self.config["pulse"]
        hooked = self.pulse_hook(self, sender, peer) if self.pulse_hook is not None else None
        if hooked is not None:
            answer = hooked
        heard = {"key": key_json(sender), "peer": list(peer), "host": self.host}
        if answer.get("mode") == "silent":
            self._tell("pulse", dict(heard, answer="silent"))
            return
        party = self._party(package, sender, peer)
        status = int(answer.get("status", 0))
        if party is None and status == 0:
            item = package.param(1, ParamType.INT64)
            restarted = item is not None and len(item.value) >= 8 and item.as_int64() in self.restarted_sessions
            status = STATUS_RESTARTED if restarted else STATUS_INVALID_SESSION
        number = answer.get("number", 0)
        self._tell("pulse", dict(heard, answer="status", status=status))
        self.reply(peer, package, status, [] if number is None else [Param.of_int(int(number))])

    def _message(self, package: Package, sender: ContactKey, peer: Address) -> None:
        if self._party(package, sender, peer) is None:
            self.reply(peer, package, STATUS_INVALID_SESSION)
            return
        items = [package.param(i) for i in range(7)]
        wanted = [ParamType.CONTACT_KEY, ParamType.BOOL, ParamType.BOOL, ParamType.MESSAGE_BODY, ParamType.INT64]
        if any(item is None or item.type != t for item, t in zip(items[2:], wanted)):
            self.reply(peer, package, 1)
            return
        receiver = items[2].as_key()
        self.deliver(
            sender,
            receiver,
            items[5].value,
            items[6].as_int64(),
            receipt=items[3].as_bool(),
            flag=items[4].as_bool(),
        )
        self.reply(peer, package, 0)

    def _group(self, package: Package, sender: ContactKey, peer: Address) -> None:
        if self._party(package, sender, peer) is None:
            self.reply(peer, package, STATUS_INVALID_SESSION)
            return
        keys = package.param(2, ParamType.LIST)
        body = package.param(5, ParamType.MESSAGE_BODY)
        ident = package.param(6, ParamType.INT64)
        if keys is None or body is None or ident is None:
            self.reply(peer, package, 1)
            return
        receipt = package.param(3)
        flag = package.param(4)
        for item in keys.as_list():
            if item.type == ParamType.CONTACT_KEY:
                self.deliver(
                    sender,
                    item.as_key(),
                    body.value,
                    ident.as_int64(),
                    receipt=bool(receipt and receipt.as_bool()),
                    flag=bool(flag and flag.as_bool()),
                )
        self.reply(peer, package, 0)

    def _offline(self, package: Package, sender: ContactKey, peer: Address) -> None:
        if self._party(package, sender, peer) is None:
            self.reply(peer, package, STATUS_INVALID_SESSION)
            return
        self.reply(peer, package, 0)
        # One batch at a time, each once the one before was acknowledged: a
        # client busy just after its sign-in is not flooded, and what it did
        # not take stays kept for its next query.
        self._stored_queue[(sender, peer)] = self.offline.pop(sender, [])
        self._send_stored(sender, peer)

    def _send_stored(self, receiver: ContactKey, peer: Address) -> None:
        waiting = self._stored_queue.get((receiver, peer))
        if not waiting:
            self._stored_queue.pop((receiver, peer), None)
            return
        size = max(1, int(self.config["offline_batch"]))
        batch, self._stored_queue[(receiver, peer)] = waiting[:size], waiting[size:]
        self.send_package(peer, STORED, [Param.of_list([m.to_param() for m in batch])],
                          token=("stored", receiver, peer, batch))

    def _receipt(self, package: Package, sender: ContactKey, peer: Address) -> None:
        original = package.param(2, ParamType.CONTACT_KEY)
        ident = package.param(3, ParamType.INT64)
        entry = {
            "from": key_json(sender),
            "to": key_json(original.as_key()) if original is not None else None,
            "message_id": ident.as_int64() if ident is not None else None,
        }
        self.receipts.append(entry)
        if self._party(package, sender, peer) is None:
            self.reply(peer, package, STATUS_INVALID_SESSION)
            return
        if original is not None and ident is not None:
            self.pass_receipt(sender, original.as_key(), ident.as_int64())
        self.reply(peer, package, 0)

    def pass_receipt(self, sender: ContactKey, receiver: ContactKey, message_id: int) -> None:
        target = self.parties.get(receiver)
        home = self.home_of(receiver, target)
        if home is not None:
            home.post_in_loop(lambda: home.pass_receipt(sender, receiver, message_id))
        elif target is not None:
            self.send_package(target.address, RECEIPT, [sender.to_param(), Param.of_int64(message_id)])

    def _plain_ok(self, package: Package, sender: ContactKey, peer: Address) -> None:
        self.reply(peer, package, 0)

    def _key_value(self, package: Package, sender: ContactKey, peer: Address) -> None:
        keys_item = package.param(3, ParamType.LIST)
        keys = [p for p in keys_item.as_list() if p.type == ParamType.CONTACT_KEY] if keys_item else []
        states = [Param.of_int(1 if p.as_key() in self.parties else 0) for p in keys]
        self.reply(peer, package, 0, [Param.of_list(keys), Param.of_list(states)])

    # ----------------------------------------------------------- visitors

    def visitor_send(
        self, visitor_id: int, to: ContactKey, tag: str, fields: Dict[str, Any], times: int = 1
    ) -> int:
        visitor = self.visitors.setdefault(visitor_id, Visitor(visitor_id))
        command = build_command(tag, fields, visitor.key, to, self.next_counter())
        body = CIPHER.encipher(command.encode(), str(visitor_id)).encode("ascii")
        message_id = make_message_id(self.next_counter())
        visitor.outbox.append({"to": key_json(to), "message_id": message_id, "command": command_json(command)})
        for _ in range(times):
            self.deliver(visitor.key, to, body, message_id)
        return message_id

    def visitor_script(self, visitor_id: int, to: ContactKey, steps: List[Dict[str, Any]]) -> None:
        delay = 0.0
        for step in steps:
            delay += float(step.get("delay_ms", 0)) / 1000.0
            tag, fields = step["tag"], step.get("fields", {})
            action = lambda tag=tag, fields=fields: self.visitor_send(visitor_id, to, tag, fields)
            if delay <= 0:
                action()
            else:
                self.after(delay, action)


def website_visit(visitor_id: int, website_id: int, text: str) -> List[Dict[str, Any]]:
    """A visitor opens a page of a web site, then writes to the clerk."""
    return [
        {
            "tag": "CLESIGN",
            "fields": {
                "visitor_id": visitor_id,
                "referrer": "http://www.example.com/",
                "website_id": website_id,
            },
        },
        {"tag": "SDTXTMSG", "fields": {"text": text}, "delay_ms": 20},
    ]


# ------------------------------------------------------------------ control


class Control:
    """Commands of the control socket, by their "cmd" field.

    ping, reset, release_sign_ins, config {signin (mode "answer", "silent" or "hold"), pulse, silent, deaf, acks, offline_batch, accounts,
    answer_from, faults {drop, duplicate, reorder, max_delay, max_run, seed}}, parties,
    received {from?, type?, since?}, receipts, relays, notices, stats,
    inject {to, from?, tag?, fields?, plain_hex?, body?, receipt?, number?,
    flag?, message_id?, receiver?, cipher_key?, times?, foreign?, second?},
    send_package {to, type, status?, sequence?, items, foreign?, second?},

    "foreign" sends from another host's address (127.0.0.2 beside 127.0.0.1),
    "second" from the server's second port (its number: ping's "second_port").
    resign {to, host?, session?}, contact_notice {to, key},
    pause {on?}, drop {to}, restart,
    store_offline {to, from, count?, tag?, fields?}, offline {to},
    visitor_send {visitor, to, tag, fields?, times?},
    visitor_script {visitor, to, steps? | website?, text?}, visitor_inbox {visitor} (each entry: from, message_id, duplicate,
    receipt, flag and the decoded command), visitor_outbox {visitor} (what the visitor sent: to, message_id, command).
    """

    def __init__(self, server: MessageServer):
        self.server = server

    def handle(self, line: str) -> Dict[str, Any]:
        try:
            request = json.loads(line)
            name = request.get("cmd", "")
            method = getattr(self, "cmd_" + name, None)
            if method is None:
                return {"ok": False, "error": f"unknown command {name!r}"}
            answer = method(request) or {}
            answer["ok"] = True
            return answer
        except Exception as exc:  # the control line must always be answered
            return {"ok": False, "error": f"{type(exc).__name__}: {exc}"}

    def _party(self, request: Dict[str, Any], name: str = "to") -> Party:
        key = key_of(request[name])
        party = self.server.parties.get(key)
        if party is None:
            raise LookupError(f"{key_json(key)} is not signed in")
        return party

    def cmd_ping(self, request):
        return {"port": self.server.port, "second_port": self.server.second_port}

    def cmd_reset(self, request):
        self.server.reset()

    def cmd_clock(self, request):
        """{"advance": ms}: from now on the server's time moves only by these
        steps, so that a test can keep it in step with its own virtual time."""
        self.server.advance(float(request.get("advance", 0)) / 1000.0)
        return {"now": self.server.virtual_now}

    def cmd_config(self, request):
        config = self.server.config
        for name in ("silent", "deaf", "acks", "offline_batch", "accounts", "answer_from"):
            if name in request:
                config[name] = request[name]
        self.server.channel.send_acks = bool(config["acks"])
        for name in ("signin", "pulse"):
            if name in request:
                config[name] = dict(request[name])
        if "faults" in request:
            settings = dict(request["faults"])
            faults = self.server.faults
            faults.__init__(**settings)  # type: ignore[misc]
        return {"config": config, "faults": self.server.faults.describe()}

    def cmd_release_sign_ins(self, request):
        """Answers the sign-ins the "hold" mode kept, as the "signin" answer
        set now (the mode back to "answer" first), in the order they came."""
        server = self.server

        def release() -> int:
            held, server.held_sign_ins = server.held_sign_ins, []
            for package, sender, peer in held:
                server._sign_in(package, sender, peer)
            return len(held)

        return {"released": server.call_in_loop(release)}

    def cmd_parties(self, request):
        return {
            "parties": [
                {"key": key_json(p.key), "peer": list(p.address), "session": p.session, "text": p.text}
                for p in self.server.parties.values()
            ]
        }

    def cmd_received(self, request):
        since = int(request.get("since", 0))
        items = self.server.received[since:]
        if "from" in request:
            items = [r for r in items if r.get("from") == list(request["from"])]
        if "type" in request:
            items = [r for r in items if r.get("type") == int(request["type"])]
        return {"items": items, "next": len(self.server.received)}

    def cmd_receipts(self, request):
        return {"receipts": self.server.receipts}

    def cmd_relays(self, request):
        return {"relays": self.server.relays}

    def cmd_notices(self, request):
        return {"notices": self.server.notices}

    def cmd_stats(self, request):
        return {"faults": self.server.faults.describe(), "pending": self.server.channel.pending}

    def cmd_inject(self, request):
        """A message to a signed-in party, as if another party had sent it."""
        server = self.server
        party = self._party(request)
        sender = key_of(request.get("from", [wire.VISITOR, 7001]))
        if "body" in request:
            body = request["body"].encode("latin-1")
        else:
            if "plain_hex" in request:
                plain = bytes.fromhex(request["plain_hex"])
            else:
                command = build_command(
                    request.get("tag", "SDTXTMSG"),
                    request.get("fields", {"text": "hello"}),
                    sender,
                    party.key,
                    server.next_counter(),
                )
                plain = command.encode()
            cipher_key = str(request.get("cipher_key", sender.id))
            body = CIPHER.encipher(plain, cipher_key).encode("ascii")
        message_id = int(request.get("message_id", make_message_id(server.next_counter())))
        receiver = key_of(request["receiver"]) if "receiver" in request else None
        for _ in range(int(request.get("times", 1))):
            server.deliver(
                sender,
                party.key,
                body,
                message_id,
                receipt=bool(request.get("receipt", False)),
                number=int(request.get("number", 0)),
                flag=bool(request.get("flag", False)),
                package_receiver=receiver,
                foreign=bool(request.get("foreign", False)),
                second=bool(request.get("second", False)),
            )
        return {"message_id": message_id}

    def cmd_send_package(self, request):
        party = self._party(request)
        params = [build_param(item) for item in request.get("items", [])]
        self.server.send_package(
            party.address,
            int(request["type"]),
            params,
            status=int(request.get("status", 0)),
            sequence=request.get("sequence"),
            foreign=bool(request.get("foreign", False)),
            second=bool(request.get("second", False)),
        )

    def cmd_resign(self, request):
        party = self._party(request)
        session = int(request.get("session", party.session))
        params = [Param.of_text(request.get("host", "10.1.2.3")), Param.of_int64(session)]
        self.server.send_package(party.address, RESIGN, params)

    def cmd_pause(self, request):
        """The server falls silent (takes nothing, acknowledges nothing) or speaks again."""
        self.server.config["deaf"] = bool(request.get("on", True))
        return {"paused": self.server.config["deaf"]}

    def cmd_drop(self, request):
        """Forgets a party's session, as a server that dropped it: its requests
        are answered 5 and messages for it are stored."""
        party = self._party(request)
        del self.server.parties[party.key]
        return {"session": party.session}

    def cmd_restart(self, request):
        """Forgets every session, as a restarted server: their pulses are answered
        6, their other requests 5; stored messages survive."""
        server = self.server
        sessions = [p.session for p in server.parties.values()]
        server.restarted_sessions.update(sessions)
        server.parties.clear()
        return {"sessions": sessions}

    def cmd_contact_notice(self, request):
        party = self._party(request)
        self.server.send_package(party.address, CONTACT_NOTICE, [key_of(request["key"]).to_param()])

    def cmd_store_offline(self, request):
        server = self.server
        to = key_of(request["to"])
        sender = key_of(request.get("from", [wire.VISITOR, 7001]))
        for n in range(int(request.get("count", 1))):
            fields = dict(request.get("fields", {"text": f"offline {n}"}))
            command = build_command(request.get("tag", "SDTXTMSG"), fields, sender, to, server.next_counter())
            body = CIPHER.encipher(command.encode(), str(sender.id)).encode("ascii")
            server.offline.setdefault(to, []).append(StoredMessage(sender, n, True, False, body))
        return {"stored": len(server.offline.get(to, []))}

    def cmd_offline(self, request):
        return {"stored": len(self.server.offline.get(key_of(request["to"]), []))}

    def cmd_visitor_send(self, request):
        message_id = self.server.visitor_send(
            int(request["visitor"]),
            key_of(request["to"]),
            request["tag"],
            request.get("fields", {}),
            int(request.get("times", 1)),
        )
        return {"message_id": message_id}

    def cmd_visitor_script(self, request):
        visitor_id = int(request["visitor"])
        steps = request.get("steps")
        if steps is None:
            steps = website_visit(visitor_id, int(request.get("website", 1)), request.get("text", "hello"))
        self.server.visitor_script(visitor_id, key_of(request["to"]), steps)
        return {"steps": len(steps)}

    def cmd_visitor_inbox(self, request):
        visitor = self.server.visitors.get(int(request["visitor"]))
        return {"inbox": visitor.inbox if visitor else []}

    def cmd_visitor_outbox(self, request):
        visitor = self.server.visitors.get(int(request["visitor"]))
        return {"outbox": visitor.outbox if visitor else []}


class ControlClient:
    """Blocking client of the control socket."""

    def __init__(self, port: int, host: str = "127.0.0.1", timeout: float = 5.0):
        self.sock = socket.create_connection((host, port), timeout)
        self.file = self.sock.makefile("rb")

    def call(self, cmd: str, **fields: Any) -> Dict[str, Any]:
        fields["cmd"] = cmd
        self.sock.sendall(json.dumps(fields).encode("utf-8") + b"\n")
        line = self.file.readline()
        if not line:
            raise ConnectionError("control socket closed")
        answer = json.loads(line)
        if not answer.get("ok"):
            raise RuntimeError(answer.get("error", "control command failed"))
        return answer

    def close(self) -> None:
        self.file.close()
        self.sock.close()


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--host", default="127.0.0.1", help="loopback address to bind")
    parser.add_argument("--port", type=int, default=0, help="UDP port (0: any free port)")
    parser.add_argument("--control-port", type=int, default=0, help="TCP control port (0: any)")
    parser.add_argument("--exit-on-eof", action="store_true", help="stop when standard input ends")
    args = parser.parse_args(argv)
    server = MessageServer(args.host, args.port, args.control_port)
    server.watch_stdin = args.exit_on_eof
    print(server.port, flush=True)
    print("control", server.control_port, flush=True)
    try:
        server.serve()
    except KeyboardInterrupt:
        pass
    finally:
        server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
