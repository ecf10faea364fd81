import socket
import struct
import time
import unittest

from . import wire
from .tcp_relay import HEAD, KIND_DATA, KIND_HELLO, FrameReader, RelayClient, TcpRelay, encode_frame


class FrameReaderTest(unittest.TestCase):
    def test_frames_split_at_every_byte(self):
        stream = encode_frame(KIND_HELLO, 7) + encode_frame(KIND_DATA, 7, b"abc", 9) + encode_frame(KIND_DATA, 8, b"", 7)
        reader = FrameReader()
        frames = []
        for i in range(len(stream)):
            frames.extend(reader.feed(stream[i : i + 1]))
        self.assertEqual([(f.kind, f.connection_id, f.target, f.body) for f in frames],
                         [(0, 7, 0, b""), (1, 7, 9, b"abc"), (1, 8, 7, b"")])

    def test_oversized_frame_is_refused(self):
        with self.assertRaises(wire.WireError):
            FrameReader().feed(HEAD.pack(KIND_DATA, 1, 2**31, 2))


class RelayTest(unittest.TestCase):
    def setUp(self):
        self.relay = TcpRelay().start()
        self.clients = []

    def tearDown(self):
        for c in self.clients:
            c.close()
        self.relay.stop()

    def client(self) -> RelayClient:
        c = RelayClient(self.relay.port)
        self.clients.append(c)
        return c

    def wait_for(self, predicate, timeout=3.0):
        end = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() > end:
                self.fail("condition not met in time")
            time.sleep(0.005)

    def test_each_connection_gets_its_own_id(self):
        a, b = self.client(), self.client()
        self.assertNotEqual(a.id, b.id)
        self.assertNotIn(0, (a.id, b.id))

    def test_frames_reach_their_target_with_the_true_sender(self):
        a, b = self.client(), self.client()
        a.send_frame(b.id, b"hello b")
        # A forged sender id is replaced by the relay's record.
        a.send_frame(b.id, b"forged", connection_id=b.id)
        first, second = b.recv_frame(), b.recv_frame()
        self.assertEqual((first.kind, first.connection_id, first.target, first.body), (KIND_DATA, a.id, b.id, b"hello b"))
        self.assertEqual((second.connection_id, second.body), (a.id, b"forged"))

    def test_frames_for_nobody_are_dropped(self):
        a = self.client()
        a.send_frame(99999, b"lost")
        self.wait_for(lambda: self.relay.stats.dropped == 1)

    def test_a_frame_sent_in_small_chunks_still_forwards(self):
        a, b = self.client(), self.client()
        data = encode_frame(KIND_DATA, a.id, b"x" * 5000, b.id)
        for i in range(0, len(data), 7):
            a.send_raw(data[i : i + 7])
        self.assertEqual(b.recv_frame().body, b"x" * 5000)

    def test_proxy_sends_datagrams_and_returns_replies(self):
        echo = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        echo.bind(("127.0.0.1", 0))
        echo.settimeout(3)
        self.addCleanup(echo.close)
        a = self.client()
        request = wire.UdpProxyCommand(host="127.0.0.1", port=echo.getsockname()[1], data=b"\x01" * 40)
        a.send_frame(a.id, request.encode())
        data, source = echo.recvfrom(2048)
        self.assertEqual(data, b"\x01" * 40)
        echo.sendto(b"pong", source)
        frame = a.recv_frame()
        self.assertEqual((frame.connection_id, frame.target), (a.id, a.id))
        reply = wire.UdpProxyCommand.decode(frame.body)
        self.assertEqual((reply.host, reply.port, reply.data), ("127.0.0.1", echo.getsockname()[1], b"pong"))

    def test_proxy_refuses_other_hosts_and_broken_commands(self):
        a = self.client()
        a.send_frame(a.id, wire.UdpProxyCommand(host="192.0.2.1", port=9, data=b"x").encode())
        a.send_frame(a.id, b"not a command")
        self.wait_for(lambda: self.relay.stats.dropped == 2)
        self.assertEqual(self.relay.stats.datagrams_out, 0)

    def test_oversized_frame_ends_the_connection(self):
        a = self.client()
        a.send_raw(struct.pack(">IIII", KIND_DATA, a.id, 2**31, a.id))
        self.wait_for(lambda: a.id not in self.relay.connection_ids())


if __name__ == "__main__":
    unittest.main()
