import socket
import subprocess
import sys
import time
import unittest
from pathlib import Path

from .lossy_relay import LossyRelay


class Endpoint:
    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.settimeout(0.05)

    @property
    def address(self):
        return self.sock.getsockname()

    def drain(self, until_quiet=0.2, limit=5.0):
        got = []
        start = last = time.monotonic()
        while time.monotonic() - last < until_quiet and time.monotonic() - start < limit:
            try:
                data, peer = self.sock.recvfrom(65535)
            except socket.timeout:
                continue
            got.append((data, peer))
            last = time.monotonic()
        return got

    def close(self):
        self.sock.close()


class LossyRelayTest(unittest.TestCase):
    def setUp(self):
        self.server = Endpoint()
        self.client = Endpoint()

    def tearDown(self):
        self.server.close()
        self.client.close()

    def relay(self, **kw):
        relay = LossyRelay(self.server.address, **kw).start()
        self.addCleanup(relay.stop)
        return relay

    def test_forwards_both_ways_through_one_steady_peer_address(self):
        relay = self.relay()
        for i in range(5):
            self.client.sock.sendto(b"up%d" % i, ("127.0.0.1", relay.port))
        got = self.server.drain()
        self.assertEqual([d for d, _ in got], [b"up%d" % i for i in range(5)])
        upstream = {peer for _, peer in got}
        self.assertEqual(len(upstream), 1)
        self.server.sock.sendto(b"down", upstream.pop())
        back = self.client.drain()
        self.assertEqual(back, [(b"down", ("127.0.0.1", relay.port))])

    def test_loss_duplication_and_reordering_follow_the_seed(self):
        def run(seed):
            relay = self.relay(loss=0.2, dup=0.2, reorder=0.3, max_delay_ms=5, seed=seed)
            for i in range(300):
                self.client.sock.sendto(b"%d" % i, ("127.0.0.1", relay.port))
                time.sleep(0.0005)
            # A loaded machine may hold the relay thread back: wait for a long quiet.
            got = [int(d) for d, _ in self.server.drain(until_quiet=1.0, limit=20.0)]
            relay.stop()
            return got

        got = run(7)
        distinct = set(got)
        self.assertLess(len(distinct), 300 - 20)  # about 60 lost
        self.assertGreater(len(distinct), 300 - 110)
        self.assertGreater(len(got) - len(distinct), 10)  # duplicates
        self.assertNotEqual(got, sorted(got))  # reordered
        self.assertTrue(distinct <= set(range(300)))
        self.assertEqual(set(run(7)), distinct)  # the same seed loses the same datagrams

    def test_loss_per_direction(self):
        relay = self.relay(loss_up=0.0, loss_down=1.0)
        self.client.sock.sendto(b"x", ("127.0.0.1", relay.port))
        (data, upstream), = self.server.drain()
        self.server.sock.sendto(b"y", upstream)
        self.assertEqual(self.client.drain(), [])

    def test_command_line_prints_its_port_and_obeys_stdin(self):
        script = Path(__file__).with_name("lossy_relay.py")
        proc = subprocess.Popen(
            [sys.executable, str(script), "--target", "%s:%d" % self.server.address, "--stdin-control"],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            text=True,
        )
        try:
            port = int(proc.stdout.readline())
            self.client.sock.sendto(b"a", ("127.0.0.1", port))
            self.assertEqual([d for d, _ in self.server.drain()], [b"a"])
            proc.stdin.write("loss-up 1\nstats\n")
            proc.stdin.flush()
            self.assertTrue(proc.stdout.readline().startswith("stats up=1 "))
            self.client.sock.sendto(b"b", ("127.0.0.1", port))
            self.assertEqual(self.server.drain(), [])
            proc.stdin.close()
            self.assertEqual(proc.wait(timeout=5), 0)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            proc.stdout.close()


if __name__ == "__main__":
    unittest.main()
