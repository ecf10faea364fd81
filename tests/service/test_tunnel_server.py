"""The tunnel server: registration, pairing and what it leaves unanswered."""

import socket
import time
import unittest

from .reudp_channel import ReliableChannel
from .tunnel_server import NOER, RETN, TBID, TCON, TunnelServer
from .wire import Package, Param, ParamType, SockAddr


class Client:
    def __init__(self, server_port):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.settimeout(0.05)
        self.server = ("127.0.0.1", server_port)
        self.packages = []
        self.channel = ReliableChannel(self.sock, lambda data, peer: self.packages.append((Package.decode(data), peer)))

    @property
    def address(self):
        return self.sock.getsockname()

    def send(self, package):
        self.channel.send(package.encode(), self.server)

    def wait(self, count, timeout=3.0):
        end = time.monotonic() + timeout
        while len(self.packages) < count and time.monotonic() < end:
            try:
                data, peer = self.sock.recvfrom(65535)
                self.channel.handle_datagram(data, peer)
            except socket.timeout:
                pass
            self.channel.tick()
        return self.packages

    def close(self):
        self.sock.close()


class TunnelServerTest(unittest.TestCase):
    def setUp(self):
        self.server = TunnelServer().start()
        self.a = Client(self.server.port)
        self.b = Client(self.server.port)

    def tearDown(self):
        self.a.close()
        self.b.close()
        self.server.stop()

    def register(self, client, sequence):
        client.send(Package(TBID, 0, sequence))
        reply, _ = client.wait(1)[-1]
        self.assertEqual((reply.type, reply.status, reply.sequence), (RETN, NOER, sequence))
        self.assertEqual((reply.params[0].as_text(), reply.params[1].as_int()), client.address)

    def test_pairing_sends_each_side_the_other_candidates(self):
        self.register(self.a, 1)
        self.register(self.b, 2)
        mine = [SockAddr("127.0.0.1", self.a.address[1]).to_param()]
        host, port = self.b.address
        self.a.send(Package(TCON, 0, 3, [Param.of_text(host), Param.of_int(port), Param.of_list(mine)]))
        got = self.a.wait(3)
        candidates, _ = got[1]
        reply, _ = got[2]
        self.assertEqual(candidates.type, TCON)
        self.assertEqual(
            [SockAddr.from_param(p) for p in candidates.params[0].as_list()], [SockAddr(host, port)]
        )
        self.assertEqual((reply.type, reply.sequence), (RETN, 3))
        self.assertEqual((reply.params[0].as_text(), reply.params[1].as_int()), (host, port))
        to_b, _ = self.b.wait(2)[1]
        self.assertEqual(to_b.type, TCON)
        self.assertEqual(to_b.params[0].as_list()[0].type, ParamType.SOCKADDR)
        self.assertEqual(SockAddr.from_param(to_b.params[0].as_list()[0]), SockAddr(*self.a.address))

    def test_unknown_peer_gets_an_empty_answer(self):
        self.register(self.a, 5)
        self.a.send(Package(TCON, 0, 6, [Param.of_text("127.0.0.1"), Param.of_int(9), Param.of_list([])]))
        reply, _ = self.a.wait(2)[1]
        self.assertEqual((reply.type, reply.sequence, reply.params), (RETN, 6, []))


if __name__ == "__main__":
    unittest.main()
