"""TCP relay of the file peers and of the UDP-over-TCP proxy.

Every connection is greeted with a hello frame carrying the id the relay gave
it; afterwards each data frame is forwarded to the connection its target
names, with the sender's id in the connection-id field.  A data frame whose
target is the sender's own id is a proxy request: its body is a "UDPPROXY"
command, whose datagram the relay sends over UDP (from a socket of that
connection) to the host and port the command names.  Datagrams that come back
to that socket return to the connection as "UDPPROXY" commands naming their
source, in frames with the connection's own id as sender and target.

Frame: 16-byte head of four big-endian u32 (kind 1 data / 0 hello,
connection id, body length, target), then the body of a data frame.

Only loopback destinations are proxied.  Run standalone from tests/:

    python3 -m service.tcp_relay --port 0

prints the TCP port on its first line.

`DelayRelay` is the other relay here: a plain TCP forwarder to one loopback
target that holds every byte for a fixed time each way, a slow link between
the client and a server (25 ms each way is a 50 ms round trip).  It counts
the connections it accepted and the TLS ClientHello records it forwarded,
each of which starts a handshake, full or resumed:

    python3 -m service.tcp_relay --delay-to 127.0.0.1:PORT --delay-ms 25
"""

from __future__ import annotations

import argparse
import ipaddress
import socket
import struct
import sys
import threading
import time
from collections import deque
from dataclasses import dataclass
from typing import Deque, Dict, List, Optional, Tuple

from . import wire

HEAD = struct.Struct(">IIII")  # kind, connection id, body length, target
HEAD_SIZE = HEAD.size
KIND_HELLO = 0
KIND_DATA = 1
MAX_FRAME = 4 * 1024 * 1024  # the client drops a connection that announces more
FIRST_ID = 1001


def encode_frame(kind: int, connection_id: int, body: bytes = b"", target: int = 0) -> bytes:
    return HEAD.pack(kind, connection_id & 0xFFFFFFFF, len(body), target & 0xFFFFFFFF) + body


@dataclass
class Frame:
    kind: int
    connection_id: int
    target: int
    body: bytes = b""


class FrameReader:
    """Reassembles frames from a byte stream fed in arbitrary chunks."""

    def __init__(self, max_frame: int = MAX_FRAME):
        self.buffer = bytearray()
        self.max_frame = max_frame

    def feed(self, data: bytes) -> List[Frame]:
        self.buffer += data
        frames = []
        while len(self.buffer) >= HEAD_SIZE:
            kind, conn, length, target = HEAD.unpack_from(self.buffer)
            if kind == KIND_HELLO:
                frames.append(Frame(kind, conn, target))
                del self.buffer[:HEAD_SIZE]
                continue
            if length > self.max_frame:
                raise wire.WireError(f"frame of {length} bytes")
            if len(self.buffer) < HEAD_SIZE + length:
                break
            frames.append(Frame(kind, conn, target, bytes(self.buffer[HEAD_SIZE : HEAD_SIZE + length])))
            del self.buffer[: HEAD_SIZE + length]
        return frames


def _is_loopback(host: str) -> bool:
    try:
        return ipaddress.ip_address(host).is_loopback
    except ValueError:
        return host == "localhost"


@dataclass
class Stats:
    forwarded: int = 0
    dropped: int = 0  # data frames for nobody, broken proxy requests, refused destinations
    datagrams_out: int = 0
    datagrams_in: int = 0
    connections: int = 0


class _Connection:
    def __init__(self, relay: "TcpRelay", sock: socket.socket, conn_id: int):
        self.relay = relay
        self.sock = sock
        self.id = conn_id
        self.send_lock = threading.Lock()
        self.udp: Optional[socket.socket] = None
        self.closed = False

    def send(self, data: bytes) -> bool:
        with self.send_lock:
            if self.closed:
                return False
            try:
                self.sock.sendall(data)
                return True
            except OSError:
                return False

    def udp_socket(self) -> socket.socket:
        if self.udp is None:
            self.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            self.udp.bind(("127.0.0.1", 0))
            threading.Thread(target=self._udp_loop, args=(self.udp,), daemon=True).start()
        return self.udp

    def _udp_loop(self, udp: socket.socket) -> None:
        while not self.closed:
            try:
                data, source = udp.recvfrom(65536)
            except OSError:
                return
            if source is None:  # shut down under us
                return
            host, port = source[0], source[1]
            self.relay.stats.datagrams_in += 1
            body = wire.UdpProxyCommand(host=host, port=port, data=data).encode()
            self.send(encode_frame(KIND_DATA, self.id, body, self.id))

    def close(self) -> None:
        with self.send_lock:
            self.closed = True
        for s in (self.sock, self.udp):
            if s is not None:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                s.close()


class TcpRelay:
    """The relay; `start` serves on a thread, `port` is the listening port."""

    def __init__(self, host: str = "127.0.0.1", port: int = 0):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((host, port))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.lock = threading.Lock()
        self.connections: Dict[int, _Connection] = {}
        self.next_id = FIRST_ID
        self.stats = Stats()
        self.running = False

    def start(self) -> "TcpRelay":
        self.running = True
        threading.Thread(target=self._accept_loop, daemon=True).start()
        return self

    def stop(self) -> None:
        self.running = False
        try:
            self.listener.close()
        except OSError:
            pass
        with self.lock:
            conns = list(self.connections.values())
            self.connections.clear()
        for conn in conns:
            conn.close()

    def connection_ids(self) -> List[int]:
        with self.lock:
            return sorted(self.connections)

    def _accept_loop(self) -> None:
        while self.running:
            try:
                sock, _ = self.listener.accept()
            except OSError:
                return
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.lock:
                conn = _Connection(self, sock, self.next_id)
                self.next_id += 1
                self.connections[conn.id] = conn
                self.stats.connections += 1
            threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn: _Connection) -> None:
        reader = FrameReader()
        try:
            conn.send(encode_frame(KIND_HELLO, conn.id))
            while True:
                data = conn.sock.recv(65536)
                if not data:
                    break
                for frame in reader.feed(data):
                    self._dispatch(conn, frame)
        except (OSError, wire.WireError):
            pass
        finally:
            with self.lock:
                self.connections.pop(conn.id, None)
            conn.close()

    def _dispatch(self, conn: _Connection, frame: Frame) -> None:
        if frame.kind != KIND_DATA:
            self.stats.dropped += 1
            return
        if frame.target == conn.id:
            self._proxy(conn, frame.body)
            return
        with self.lock:
            peer = self.connections.get(frame.target)
        # The sender's id is the relay's own record of it, never what the frame claims.
        if peer is None or not peer.send(encode_frame(KIND_DATA, conn.id, frame.body, frame.target)):
            self.stats.dropped += 1
            return
        self.stats.forwarded += 1

    def _proxy(self, conn: _Connection, body: bytes) -> None:
        try:
            cmd = wire.UdpProxyCommand.decode(body)
        except wire.WireError:
            self.stats.dropped += 1
            return
        if not _is_loopback(cmd.host):
            self.stats.dropped += 1
            return
        try:
            conn.udp_socket().sendto(cmd.data, (cmd.host, cmd.port))
        except OSError:
            self.stats.dropped += 1
            return
        self.stats.datagrams_out += 1


class RelayClient:
    """Blocking relay client for tests: connect, read the hello, exchange frames."""

    def __init__(self, port: int, host: str = "127.0.0.1", timeout: float = 5.0):
        self.sock = socket.create_connection((host, port), timeout)
        self.reader = FrameReader()
        self.pending: List[Frame] = []
        hello = self.recv_frame()
        if hello.kind != KIND_HELLO:
            raise wire.WireError("the relay did not greet")
        self.id = hello.connection_id

    def send_frame(self, target: int, body: bytes, connection_id: Optional[int] = None) -> None:
        self.sock.sendall(encode_frame(KIND_DATA, self.id if connection_id is None else connection_id, body, target))

    def send_raw(self, data: bytes) -> None:
        self.sock.sendall(data)

    def recv_frame(self) -> Frame:
        while not self.pending:
            data = self.sock.recv(65536)
            if not data:
                raise ConnectionError("relay closed the connection")
            self.pending.extend(self.reader.feed(data))
        return self.pending.pop(0)

    def close(self) -> None:
        self.sock.close()


TLS_HANDSHAKE_RECORD = 0x16
TLS_CLIENT_HELLO = 0x01


class _HelloCounter:
    """Finds TLS records that carry a ClientHello in a client's byte stream.

    It follows the record framing (5-byte head: type, version, length) from
    the first byte; a stream that is not TLS stops it at once.
    """

    def __init__(self) -> None:
        self.buffer = bytearray()
        self.skip = 0
        self.active = True
        self.hellos = 0

    def feed(self, data: bytes) -> int:
        found = 0
        while self.active and data:
            if self.skip:
                step = min(self.skip, len(data))
                self.skip -= step
                data = data[step:]
                continue
            self.buffer += data
            data = b""
            while len(self.buffer) >= 6:
                kind, major, length = self.buffer[0], self.buffer[1], (self.buffer[3] << 8) | self.buffer[4]
                if kind not in (0x14, 0x15, 0x16, 0x17) or major != 3:
                    self.active = False
                    break
                if kind == TLS_HANDSHAKE_RECORD and self.buffer[5] == TLS_CLIENT_HELLO:
                    found += 1
                body = len(self.buffer) - 5
                if body >= length:
                    del self.buffer[: 5 + length]
                else:
                    self.skip = length - body
                    self.buffer.clear()
                    break
        self.hellos += found
        return found


@dataclass
class DelayStats:
    connections: int = 0
    client_hellos: int = 0
    bytes_up: int = 0
    bytes_down: int = 0


class DelayRelay:
    """Forwards each accepted connection to target, every byte delay_ms late."""

    def __init__(self, target: Tuple[str, int], delay_ms: float = 25.0, host: str = "127.0.0.1", port: int = 0):
        if not _is_loopback(host) or not _is_loopback(target[0]):
            raise ValueError("the delaying relay serves loopback only")
        self.target = target
        self.delay = delay_ms / 1000.0
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((host, port))
        self.listener.listen(128)
        self.port = self.listener.getsockname()[1]
        self.lock = threading.Lock()
        self.stats = DelayStats()
        self.sockets: List[socket.socket] = []
        self.running = False

    def start(self) -> "DelayRelay":
        self.running = True
        threading.Thread(target=self._accept_loop, name="delay-relay", daemon=True).start()
        return self

    def stop(self) -> None:
        self.running = False
        try:
            self.listener.close()
        except OSError:
            pass
        with self.lock:
            sockets, self.sockets = self.sockets, []
        for s in sockets:
            _close(s)

    def counts(self) -> Dict[str, int]:
        with self.lock:
            return {"connections": self.stats.connections, "client_hellos": self.stats.client_hellos}

    def _accept_loop(self) -> None:
        while self.running:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            with self.lock:
                self.stats.connections += 1
            threading.Thread(target=self._connect, args=(client,), daemon=True).start()

    def _connect(self, client: socket.socket) -> None:
        try:
            server = socket.create_connection(self.target, timeout=30)
            server.settimeout(None)
        except OSError:
            _close(client)
            return
        for s in (client, server):
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        with self.lock:
            if not self.running:
                _close(client)
                _close(server)
                return
            self.sockets += [client, server]
        link = _Link(self, client, server)
        _DelayedPipe(link, client, server, _HelloCounter()).start()
        _DelayedPipe(link, server, client, None).start()

    def _forget(self, sockets: List[socket.socket]) -> None:
        with self.lock:
            self.sockets = [s for s in self.sockets if all(s is not t for t in sockets)]

    def _counted(self, hellos: int, up: int, down: int) -> None:
        with self.lock:
            self.stats.client_hellos += hellos
            self.stats.bytes_up += up
            self.stats.bytes_down += down


def _close(s: socket.socket) -> None:
    try:
        s.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    s.close()


class _Link:
    """The two sockets of one relayed connection, closed once both directions ended."""

    def __init__(self, relay: DelayRelay, client: socket.socket, server: socket.socket):
        self.relay = relay
        self.sockets = [client, server]
        self.lock = threading.Lock()
        self.ended = 0

    def end(self) -> None:
        with self.lock:
            self.ended += 1
            if self.ended < 2:
                return
        self.relay._forget(self.sockets)
        for s in self.sockets:
            _close(s)

    def abort(self) -> None:
        for s in self.sockets:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


class _DelayedPipe:
    """One direction: a reader that stamps what arrives, a writer that sends it when due."""

    def __init__(self, link: _Link, source: socket.socket, sink: socket.socket, hellos: Optional[_HelloCounter]):
        self.link = link
        self.relay = link.relay
        self.source = source
        self.sink = sink
        self.hellos = hellos
        self.queue: Deque[Tuple[float, bytes]] = deque()
        self.ready = threading.Condition()

    def start(self) -> None:
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._write, daemon=True).start()

    def _read(self) -> None:
        while True:
            try:
                data = self.source.recv(65536)
            except OSError:
                data = b""
            with self.ready:
                # The end of the stream travels with the same delay as its bytes.
                self.queue.append((time.monotonic() + self.relay.delay, data))
                self.ready.notify()
            if not data:
                return

    def _write(self) -> None:
        try:
            self._send_due()
        finally:
            self.link.end()

    def _send_due(self) -> None:
        while True:
            with self.ready:
                while not self.queue:
                    self.ready.wait()
                due, data = self.queue.popleft()
            wait = due - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            if not data:
                try:
                    self.sink.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                return
            # Counted before it goes: whoever sees the reply sees the count.
            if self.hellos is not None:
                self.relay._counted(self.hellos.feed(data), len(data), 0)
            else:
                self.relay._counted(0, 0, len(data))
            try:
                self.sink.sendall(data)
            except OSError:
                self.link.abort()  # the reader sees the end and queues it


def _parse_address(text: str) -> Tuple[str, int]:
    host, _, port = text.rpartition(":")
    return host, int(port)


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--exit-on-eof", action="store_true", help="stop when standard input closes")
    parser.add_argument("--delay-to", type=_parse_address, metavar="HOST:PORT",
                        help="be the delaying relay to this target instead")
    parser.add_argument("--delay-ms", type=float, default=25.0, help="the delay each way")
    args = parser.parse_args(argv)
    if not _is_loopback(args.host):
        parser.error("the test relay listens on loopback only")
    if args.delay_to:
        relay = DelayRelay(args.delay_to, args.delay_ms, args.host, args.port).start()
    else:
        relay = TcpRelay(args.host, args.port).start()
    print(relay.port, flush=True)
    try:
        if args.exit_on_eof:
            sys.stdin.read()
        else:
            threading.Event().wait()
    except KeyboardInterrupt:
        pass
    finally:
        relay.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
