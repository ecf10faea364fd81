import http.client
import shutil
import socket
import ssl
import struct
import tempfile
import threading
import time
import unittest

from . import httpd, wire
from .tcp_relay import (HEAD, KIND_DATA, KIND_HELLO, DelayRelay, FrameReader, RelayClient, TcpRelay,
                        _HelloCounter, encode_frame)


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


def _echo_server():
    """A loopback TCP server echoing every byte; returns (listener, port)."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)

    def serve(conn):
        with conn:
            while True:
                data = conn.recv(65536)
                if not data:
                    return
                conn.sendall(data)

    def accept():
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=serve, args=(conn,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return listener, listener.getsockname()[1]


def _recv_exactly(sock, size):
    out = bytearray()
    while len(out) < size:
        data = sock.recv(size - len(out))
        if not data:
            break
        out += data
    return bytes(out)


class HelloCounterTest(unittest.TestCase):
    def test_client_hellos_are_found_across_any_split(self):
        hello = bytes([0x16, 3, 1, 0, 4, 1, 0, 0, 0])  # a record holding a (cut) ClientHello
        data_record = bytes([0x17, 3, 3, 0, 3]) + b"\x16\x03\x01"  # application data that looks like one
        finished = bytes([0x16, 3, 3, 0, 2, 20, 0])  # another handshake message
        stream = hello + data_record + finished + hello
        for step in (1, 2, 5, len(stream)):
            counter = _HelloCounter()
            for i in range(0, len(stream), step):
                counter.feed(stream[i : i + step])
            self.assertEqual(counter.hellos, 2, step)

    def test_plain_text_counts_nothing(self):
        counter = _HelloCounter()
        counter.feed(b"GET / HTTP/1.1\r\n\r\n" + bytes([0x16, 3, 1, 0, 4, 1, 0, 0, 0]))
        self.assertEqual(counter.hellos, 0)


class DelayRelayTest(unittest.TestCase):
    DELAY_MS = 25

    def setUp(self):
        self.echo, port = _echo_server()
        self.addCleanup(self.echo.close)
        self.relay = DelayRelay(("127.0.0.1", port), self.DELAY_MS).start()
        self.addCleanup(self.relay.stop)

    def connect(self):
        sock = socket.create_connection(("127.0.0.1", self.relay.port), timeout=60)
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.addCleanup(sock.close)
        return sock

    def test_a_round_trip_takes_at_least_the_delay_both_ways(self):
        sock = self.connect()
        for _ in range(3):
            started = time.monotonic()
            sock.sendall(b"ping")
            self.assertEqual(_recv_exactly(sock, 4), b"ping")
            self.assertGreaterEqual(time.monotonic() - started, 2 * self.DELAY_MS / 1000.0)

    def test_bytes_pass_whole_and_in_order_and_the_end_follows(self):
        sock = self.connect()
        payload = httpd.pattern(3 * 1024 * 1024)
        reader = threading.Thread(target=lambda: result.append(_recv_exactly(sock, len(payload) + 1)))
        result = []
        reader.start()
        for i in range(0, len(payload), 50000):
            sock.sendall(payload[i : i + 50000])
        sock.shutdown(socket.SHUT_WR)
        reader.join(60)
        self.assertEqual(result, [payload])  # then the echo's end: no extra byte

    def test_connections_are_counted_and_closed_links_let_go(self):
        socks = [self.connect() for _ in range(3)]
        for sock in socks:
            sock.sendall(b"x")
            self.assertEqual(_recv_exactly(sock, 1), b"x")
        self.assertEqual(self.relay.counts(), {"connections": 3, "client_hellos": 0})
        for sock in socks:
            sock.close()
        deadline = time.monotonic() + 60
        while self.relay.sockets and time.monotonic() < deadline:
            time.sleep(0.01)
        self.assertEqual(self.relay.sockets, [])

    def test_refuses_targets_off_loopback(self):
        with self.assertRaises(ValueError):
            DelayRelay(("192.0.2.1", 443))


@unittest.skipUnless(shutil.which("openssl"), "needs the openssl command")
class DelayRelayTlsTest(unittest.TestCase):
    def test_hellos_and_handshakes_match_connections_without_reuse_and_with_it(self):
        directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, directory)
        server = httpd.start(tls_dir=directory)
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        relay = DelayRelay(("127.0.0.1", server.port), 5).start()
        self.addCleanup(relay.stop)
        context = ssl.create_default_context(cafile=directory + "/ca.pem")
        # Two calls on connections of their own, then three on one kept connection.
        for _ in range(2):
            conn = http.client.HTTPSConnection("127.0.0.1", relay.port, timeout=60, context=context)
            conn.request("GET", "/text?body=one")
            self.assertEqual(conn.getresponse().read(), b"one")
            conn.close()
        conn = http.client.HTTPSConnection("127.0.0.1", relay.port, timeout=60, context=context)
        for _ in range(3):
            conn.request("GET", "/text?body=kept")
            self.assertEqual(conn.getresponse().read(), b"kept")
        conn.close()
        self.assertEqual(relay.counts(), {"connections": 3, "client_hellos": 3})
        counts = server.connection_counts()
        self.assertEqual((counts["accepted"], counts["handshakes"]), (3, 3))


if __name__ == "__main__":
    unittest.main()
