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
"""

from __future__ import annotations

import argparse
import ipaddress
import socket
import struct
import sys
import threading
from dataclasses import dataclass
from typing import Dict, List, Optional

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


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--exit-on-eof", action="store_true", help="stop when standard input closes")
    args = parser.parse_args(argv)
    if not _is_loopback(args.host):
        parser.error("the test relay listens on loopback only")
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
