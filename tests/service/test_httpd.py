import base64
import http.client
import json
import shutil
import socket
import ssl
import tempfile
import time
import unittest
import urllib.error
import urllib.request

from . import httpd


class ChunkedEncodingTest(unittest.TestCase):
    def test_round_trip_through_the_standard_client(self):
        server = httpd.start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        for query in ("size=100&chunk=7", "size=300&chunk=26&ext=1&trailer=1&splits=1,2,3,5,40", "size=0&chunk=4"):
            with self.subTest(query=query):
                conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
                conn.request("GET", "/chunked?pause=0&" + query)
                reply = conn.getresponse()
                self.assertEqual(reply.getheader("Transfer-Encoding"), "chunked")
                size = int(query.split("&")[0].split("=")[1])
                self.assertEqual(reply.read(), httpd.pattern(size))
                conn.close()

    def test_cut_keeps_every_byte(self):
        data = bytes(range(50))
        self.assertEqual(b"".join(httpd.cut(data, [0, 3, 3, 49, 60], 0)), data)
        self.assertEqual(len(httpd.cut(data, [], 7)), 8)


class RoutesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = httpd.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def url(self, path):
        return f"http://127.0.0.1:{self.server.port}{path}"

    def test_echo_reports_what_was_sent(self):
        req = urllib.request.Request(self.url("/echo?x=1"), data=b"a=1&b=2", headers={"X-Test": "yes"})
        report = json.loads(urllib.request.urlopen(req, timeout=10).read())
        self.assertEqual(report["method"], "POST")
        self.assertEqual(report["path"], "/echo?x=1")
        self.assertIn(["X-Test", "yes"], report["headers"])
        self.assertEqual(base64.b64decode(report["body"]), b"a=1&b=2")

    def test_status_and_track(self):
        with self.assertRaises(urllib.error.HTTPError) as ctx:
            urllib.request.urlopen(self.url("/text?status=500&body=boom"), timeout=10)
        self.assertEqual(ctx.exception.code, 500)
        urllib.request.urlopen(self.url("/reset"), timeout=10).read()
        self.assertEqual(urllib.request.urlopen(self.url("/track?id=7"), timeout=10).read(), b"7")
        stats = json.loads(urllib.request.urlopen(self.url("/stats"), timeout=10).read())
        self.assertEqual(stats["order"], [7])
        self.assertEqual(stats["max_inflight"], 1)


    def test_hold_waits_for_release(self):
        import threading

        result = []
        waiter = threading.Thread(
            target=lambda: result.append(urllib.request.urlopen(self.url("/hold?id=h1"), timeout=10).read())
        )
        waiter.start()
        waiter.join(0.2)
        self.assertEqual(result, [])
        urllib.request.urlopen(self.url("/release?id=h1"), timeout=10).read()
        waiter.join(10)
        self.assertEqual(result, [b"h1"])

    def test_endless_body_runs_until_the_client_hangs_up(self):
        import time

        for te in ("plain", "chunked"):
            with self.subTest(te=te):
                conn = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=10)
                conn.request("GET", f"/endless?te={te}&piece=1000")
                reply = conn.getresponse()
                self.assertEqual(reply.status, 200)
                head = reply.fp.read(200000)  # raw bytes, framing included
                self.assertEqual(len(head), 200000)
                reply.close()
                conn.close()
                deadline = time.monotonic() + 30
                sent = 0
                while time.monotonic() < deadline:
                    sent = json.loads(urllib.request.urlopen(self.url("/endless-stats"), timeout=10).read())["sent"]
                    if sent >= 200000:
                        break
                    time.sleep(0.05)
                self.assertGreaterEqual(sent, 200000)
                self.server.endless_sent = 0

    def test_trickle_sends_the_whole_pattern_piece_by_piece_with_its_length(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=10)
        conn.request("GET", "/trickle?size=1000&piece=300&every=10")
        reply = conn.getresponse()
        self.assertEqual(reply.getheader("Content-Length"), "1000")
        self.assertEqual(reply.read(), httpd.pattern(1000))
        conn.close()


@unittest.skipUnless(shutil.which("openssl"), "needs the openssl command")
class TlsTest(unittest.TestCase):
    def test_test_ca_verifies_the_server(self):
        directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, directory)
        server = httpd.start(tls_dir=directory)
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        context = ssl.create_default_context(cafile=directory + "/ca.pem")
        body = urllib.request.urlopen(f"https://127.0.0.1:{server.port}/text", timeout=10, context=context).read()
        self.assertEqual(body, b"hello")
        with self.assertRaises(urllib.error.URLError):
            urllib.request.urlopen(
                f"https://127.0.0.1:{server.port}/text", timeout=10, context=ssl.create_default_context()
            )

    def test_connections_are_counted_and_resumed_sessions_told_apart(self):
        directory = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, directory)
        server = httpd.start(tls_dir=directory)
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        control = httpd.start_control(server)
        self.addCleanup(control.server_close)
        self.addCleanup(control.shutdown)
        context = ssl.create_default_context(cafile=directory + "/ca.pem")
        context.maximum_version = ssl.TLSVersion.TLSv1_2  # the session is known right after the handshake
        first = http.client.HTTPSConnection("127.0.0.1", server.port, timeout=10, context=context)
        first.request("GET", "/text")
        first.getresponse().read()
        session = first.sock.session
        first.close()
        resumed = context.wrap_socket(
            socket.create_connection(("127.0.0.1", server.port), timeout=10), server_hostname="127.0.0.1", session=session
        )
        resumed.sendall(b"GET /text HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
        while resumed.recv(4096):
            pass
        self.assertTrue(resumed.session_reused)
        resumed.close()
        with self.assertRaises(urllib.error.URLError):
            urllib.request.urlopen(
                f"https://127.0.0.1:{server.port}/text", timeout=10, context=ssl.create_default_context()
            )
        # The refusal is counted once the server has seen it, not when the client gave up.
        deadline = time.monotonic() + 60
        while server.connection_counts()["refused"] == 0 and time.monotonic() < deadline:
            time.sleep(0.01)
        # Read on the control port, which counts nothing of the main server's.
        counts = json.loads(urllib.request.urlopen(f"http://127.0.0.1:{control.port}/connections", timeout=10).read())
        self.assertEqual(counts["handshakes"], 2)
        self.assertEqual(counts["resumed"], 1)
        self.assertEqual(counts["refused"], 1)
        self.assertEqual(counts["accepted"], 3)

    def test_dropped_connections_end_at_once(self):
        server = httpd.start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        control = httpd.start_control(server)
        self.addCleanup(control.server_close)
        self.addCleanup(control.shutdown)
        kept = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
        kept.request("GET", "/text")
        kept.getresponse().read()
        self.assertEqual(urllib.request.urlopen(f"http://127.0.0.1:{control.port}/drop-connections", timeout=10).read(),
                         b"dropped")
        self.assertEqual(kept.sock.recv(10), b"")  # the idle kept connection was closed
        kept.close()
        counts = server.connection_counts()
        self.assertEqual((counts["accepted"], counts["handshakes"]), (1, 0))


if __name__ == "__main__":
    unittest.main()
