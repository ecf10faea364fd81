"""Tunnel server for tests of the peer-to-peer file path (loopback only).

Speaks the tunnel protocol over reliable UDP (reudp_channel): a client
registers with "TBID" and gets back, in a "RETN", the address the server sees
it at (text, then a 32-bit port); a client asks with "TCON" (peer host text,
peer port, its list of candidate addresses) to be put in touch with another
registered client.  The server then sends each of the two a "TCON" with the
candidates of the other (the requester's own list to the peer; the peer's
registered address to the requester) and answers the requester with a "RETN"
naming the peer's registered address.  An unknown peer gets an answer without
items.  Nothing else is answered.

Command line (prints the UDP port as its first stdout line):

    python3 -m service.tunnel_server [--host 127.0.0.1] [--port 0] [--exit-on-eof]
"""

from __future__ import annotations

import argparse
import selectors
import socket
import sys
import threading
from typing import Dict, List, Optional, Tuple

from .reudp_channel import ReliableChannel
from .wire import Package, Param, ParamType, SockAddr, WireError, fourcc

Address = Tuple[str, int]

TBID = fourcc("TBID")
TCON = fourcc("TCON")
RETN = fourcc("RETN")
NOER = fourcc("NOER")


class TunnelServer:
    def __init__(self, host: str = "127.0.0.1", port: int = 0) -> None:
        if not host.startswith("127."):
            raise ValueError("the tunnel server serves loopback only")
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((host, port))
        self.sock.setblocking(False)
        self.channel = ReliableChannel(self.sock, self._on_package)
        self.registered: Dict[Address, Address] = {}  # public address -> itself
        self.candidates: Dict[Address, List[SockAddr]] = {}
        self.sequence = 0x40000000
        self.log: List[Tuple[str, Address]] = []
        self.watch_stdin = False
        self._stop = threading.Event()
        self._thread: Optional[threading.Thread] = None

    @property
    def port(self) -> int:
        return self.sock.getsockname()[1]

    def _next_sequence(self) -> int:
        self.sequence = (self.sequence + 1) & 0xFFFFFFFF
        return self.sequence

    def _reply(self, request: Package, peer: Address, params: List[Param]) -> None:
        reply = Package(RETN, NOER, request.sequence, params)
        self.channel.send(reply.encode(), peer)

    def _on_package(self, data: bytes, peer: Address) -> None:
        try:
            package = Package.decode(data)
        except (WireError, ValueError):
            return
        if package.type == TBID:
            self.log.append(("TBID", peer))
            self.registered[peer] = peer
            self._reply(package, peer, [Param.of_text(peer[0]), Param.of_int(peer[1])])
        elif package.type == TCON:
            self.log.append(("TCON", peer))
            self._connect(package, peer)

    def _connect(self, request: Package, peer: Address) -> None:
        host_item = request.param(0, ParamType.TEXT)
        port_item = request.param(1, ParamType.INT)
        list_item = request.param(2, ParamType.LIST)
        if host_item is None or port_item is None:
            self._reply(request, peer, [])
            return
        target = (host_item.as_text(), port_item.as_int())
        mine: List[SockAddr] = []
        if list_item is not None:
            for item in list_item.as_list():
                if item.type == ParamType.SOCKADDR:
                    try:
                        mine.append(SockAddr.from_param(item))
                    except (WireError, ValueError, OSError):
                        pass
        self.candidates[peer] = mine
        if peer not in self.registered or target not in self.registered:
            self._reply(request, peer, [])
            return
        theirs = self.candidates.get(target) or [SockAddr(target[0], target[1])]
        to_peer = Package(TCON, 0, self._next_sequence(), [Param.of_list([a.to_param() for a in mine])])
        self.channel.send(to_peer.encode(), target)
        to_requester = Package(
            TCON, 0, self._next_sequence(), [Param.of_list([a.to_param() for a in theirs])]
        )
        self.channel.send(to_requester.encode(), peer)
        self._reply(request, peer, [Param.of_text(target[0]), Param.of_int(target[1])])

    def serve(self) -> None:
        selector = selectors.DefaultSelector()
        selector.register(self.sock, selectors.EVENT_READ, "udp")
        if self.watch_stdin:
            selector.register(sys.stdin, selectors.EVENT_READ, "stdin")
        try:
            while not self._stop.is_set():
                for key, _ in selector.select(timeout=0.05):
                    if key.data == "stdin":
                        if not sys.stdin.readline():
                            return
                        continue
                    while True:
                        try:
                            datagram, peer = self.sock.recvfrom(65535)
                        except (BlockingIOError, InterruptedError):
                            break
                        except OSError:
                            break
                        self.channel.handle_datagram(datagram, peer)
                self.channel.tick()
        finally:
            selector.close()

    def start(self) -> "TunnelServer":
        self._thread = threading.Thread(target=self.serve, daemon=True)
        self._thread.start()
        return self

    def stop(self) -> None:
        self._stop.set()
        if self._thread is not None:
            self._thread.join(timeout=2)
        self.sock.close()


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--exit-on-eof", action="store_true", help="stop when standard input ends")
    args = parser.parse_args(argv)
    server = TunnelServer(args.host, args.port)
    server.watch_stdin = args.exit_on_eof
    print(server.port, flush=True)
    try:
        server.serve()
    except KeyboardInterrupt:
        pass
    finally:
        server.sock.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
