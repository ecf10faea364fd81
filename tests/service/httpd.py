"""A small HTTP(S) test server for the client's HTTP layer.

Run as a program it listens on 127.0.0.1 (an ephemeral port unless --port is
given) and prints the port as its first line on stdout:

    python3 tests/service/httpd.py [--tls DIR [--tls-san SAN]] [--control]

With --tls it speaks HTTPS with a certificate signed by a test CA kept in DIR
(made there with the openssl command when missing; ca.pem is the CA to trust).
With --control it also serves plain HTTP on a second port, printed after the
first on the same line ("PORT CONTROL_PORT"), whose routes act on the main
server: the tests read its connection counts there without adding to them.

Routes (every method; query parameters as shown):

    /text?body=B&status=S&delay=MS&ctype=T&disposition=D&cookies=C1|C2
        a fixed reply (status 200, body "hello"); D is sent as its
        Content-Disposition, each C as a Set-Cookie line
    /html?b64=B                              an HTML page whose UTF-8 text is B in URL-safe
        base64 (not echoed as written, so a browser's reflection filter lets its
        scripts run)
    /bytes?size=N&delay=MS                   N bytes of pattern(N), with Content-Length
    /chunked?size=N&chunk=M&splits=A,B&every=K&pause=MS&ext=1&trailer=1&te=NAME
        pattern(N) in chunks of M bytes; the encoded stream is written in pieces
        cut at the byte offsets A, B ... (or every K bytes), MS apart; ext adds a
        chunk extension, trailer adds trailer lines, te spells the header name
    /echo                                    JSON: method, path, headers, body (base64)
    /echoes                                  JSON list of every /echo report so far
    /redirect?to=URL                         302 to URL
    /track?id=I&delay=MS                     records arrival and concurrency, then replies I
    /stats, /reset                           JSON of the /track records; clears them
    /hold?id=I                               replies I once /release?id=I came (at most 20 s)
    /close                                   closes the connection without a reply
    /connections                             JSON: connections accepted, TLS handshakes
        completed (and how many of them resumed a session), handshakes refused
    /drop-connections                        closes every other open connection at once,
        as a server that drops idle keep-alive connections; this reply closes too
    /trickle?size=N&piece=K&every=MS         pattern(N) with its Content-Length, K bytes
        (default 1) a write, MS (default 5000) apart: a download that arrives
        slowly (or stalls) until it ends or the client hangs up
    /endless?te=T&length=N&piece=M           a body that never ends, M bytes (default
        65536) a write, until the client hangs up: te=plain (default) sends raw
        bytes (with length, a Content-Length of N is announced), te=chunked
        valid chunks of M bytes;
        /endless-stats tells the bytes written to the last one that ended
"""

from __future__ import annotations

import argparse
import base64
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from typing import Dict, List, Optional, Tuple
from urllib.parse import parse_qs, urlsplit


def pattern(size: int) -> bytes:
    """Every byte value, CR, LF and NUL included, in a sequence the tests can rebuild."""
    return bytes((i * 31 + 7) & 0xFF for i in range(size))


def encode_chunked(
    body: bytes, chunk: int, extension: bool = False, trailer: bool = False
) -> bytes:
    out = bytearray()
    chunk = max(1, chunk)
    for start in range(0, len(body), chunk):
        piece = body[start : start + chunk]
        out += b"%x" % len(piece)
        if extension:
            out += b";name=x"
        out += b"\r\n" + piece + b"\r\n"
    out += b"0\r\n"
    if trailer:
        # Lines that look like chunk sizes must still never reach the body.
        out += b"abc: 12\r\nX-Trailer: 1a\r\n"
    out += b"\r\n"
    return out


def cut(data: bytes, splits: List[int], every: int) -> List[bytes]:
    if every > 0:
        return [data[i : i + every] for i in range(0, len(data), every)] or [b""]
    points = sorted({p for p in splits if 0 < p < len(data)})
    pieces, last = [], 0
    for p in points:
        pieces.append(data[last:p])
        last = p
    pieces.append(data[last:])
    return pieces


class Tracker:
    def __init__(self) -> None:
        self.lock = threading.Lock()
        self.reset()

    def reset(self) -> None:
        self.order: List[int] = []
        self.inflight = 0
        self.max_inflight = 0

    def enter(self, ident: int) -> None:
        with self.lock:
            self.order.append(ident)
            self.inflight += 1
            self.max_inflight = max(self.max_inflight, self.inflight)

    def leave(self) -> None:
        with self.lock:
            self.inflight -= 1

    def stats(self) -> Dict[str, object]:
        with self.lock:
            return {"order": list(self.order), "inflight": self.inflight, "max_inflight": self.max_inflight}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server: "TestHTTPServer"

    def log_message(self, format: str, *args: object) -> None:  # noqa: A002
        if self.server.verbose:
            super().log_message(format, *args)

    # Every method goes through one dispatcher.
    def do_GET(self) -> None:
        self.dispatch()

    do_POST = do_PUT = do_DELETE = do_HEAD = do_GET

    def read_body(self) -> bytes:
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def reply(self, status: int, body: bytes, ctype: str = "text/plain", headers: Optional[List[Tuple[str, str]]] = None) -> None:
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers or []:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        self.wfile.flush()

    def dispatch(self) -> None:
        subject = self.server.subject
        url = urlsplit(self.path)
        query = {k: v[-1] for k, v in parse_qs(url.query, keep_blank_values=True).items()}
        num = lambda name, default: int(query.get(name, default))  # noqa: E731
        body = self.read_body()
        route = url.path
        delay = num("delay", 0) / 1000.0
        if route == "/text":
            time.sleep(delay)
            extra = [("Content-Disposition", query["disposition"])] if "disposition" in query else []
            extra += [("Set-Cookie", c) for c in query.get("cookies", "").split("|") if c]
            self.reply(num("status", 200), query.get("body", "hello").encode(), query.get("ctype", "text/plain"), extra)
        elif route == "/html":
            page = base64.urlsafe_b64decode(query.get("b64", "").encode())
            self.reply(200, page, "text/html; charset=utf-8")
        elif route == "/bytes":
            time.sleep(delay)
            self.reply(200, pattern(num("size", 0)), "application/octet-stream")
        elif route == "/chunked":
            self.send_chunked(query)
        elif route == "/echo":
            report = {
                "method": self.command,
                "path": self.path,
                "headers": [[k, v] for k, v in self.headers.items()],
                "body": base64.b64encode(body).decode(),
            }
            with self.server.tracker.lock:
                self.server.echoes.append(report)
            self.reply(200, json.dumps(report).encode(), "application/json")
        elif route == "/echoes":
            with self.server.tracker.lock:
                self.reply(200, json.dumps(self.server.echoes).encode(), "application/json")
        elif route == "/redirect":
            self.reply(302, b"", headers=[("Location", query.get("to", "/"))])
        elif route == "/track":
            self.server.tracker.enter(num("id", -1))
            try:
                time.sleep(delay)
            finally:
                self.server.tracker.leave()
            self.reply(200, str(num("id", -1)).encode())
        elif route == "/hold":
            released = subject.gate(query.get("id", "")).wait(20)
            self.reply(200 if released else 504, query.get("id", "").encode())
        elif route == "/release":
            subject.gate(query.get("id", "")).set()
            self.reply(200, b"released")
        elif route == "/connections":
            self.reply(200, json.dumps(subject.connection_counts()).encode(), "application/json")
        elif route == "/drop-connections":
            subject.drop_connections(keep=self.connection)
            self.close_connection = True
            self.reply(200, b"dropped", headers=[("Connection", "close")])
        elif route == "/stats":
            self.reply(200, json.dumps(self.server.tracker.stats()).encode(), "application/json")
        elif route == "/reset":
            self.server.tracker.reset()
            self.reply(200, b"ok")
        elif route == "/endless":
            self.send_endless(query)
        elif route == "/trickle":
            self.send_trickle(query)
        elif route == "/endless-stats":
            self.reply(200, json.dumps({"sent": self.server.endless_sent}).encode(), "application/json")
        elif route == "/close":
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        else:
            self.reply(404, b"no such route")

    def send_endless(self, query: Dict[str, str]) -> None:
        te = query.get("te", "plain")
        piece_size = int(query.get("piece", 65536))
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if te == "plain" and "length" in query:
            self.send_header("Content-Length", query["length"])
        if te != "plain":
            self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        if te == "chunked":
            piece = b"%x\r\n" % piece_size + pattern(piece_size) + b"\r\n"
        else:
            piece = pattern(piece_size)
        sent = 0
        self.close_connection = True
        try:
            while True:
                self.wfile.write(piece)
                sent += len(piece)
        except OSError:  # the client hung up, as it should
            pass
        finally:
            self.server.endless_sent = sent

    def send_trickle(self, query: Dict[str, str]) -> None:
        data = pattern(int(query.get("size", 0)))
        piece = max(1, int(query.get("piece", 1)))
        every = int(query.get("every", 5000)) / 1000.0
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.flush()
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.close_connection = True
        try:
            for start in range(0, len(data), piece):
                if start:
                    time.sleep(every)
                self.wfile.write(data[start : start + piece])
                self.wfile.flush()
        except OSError:  # the client hung up
            pass

    def send_chunked(self, query: Dict[str, str]) -> None:
        size = int(query.get("size", 0))
        encoded = encode_chunked(
            pattern(size), int(query.get("chunk", 16)), query.get("ext") == "1", query.get("trailer") == "1"
        )
        splits = [int(s) for s in query.get("splits", "").split(",") if s.strip()]
        pieces = cut(encoded, splits, int(query.get("every", 0)))
        pause = int(query.get("pause", 20)) / 1000.0
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header(query.get("te", "Transfer-Encoding"), "chunked")
        self.end_headers()
        self.wfile.flush()
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        for piece in pieces:
            time.sleep(pause)
            self.wfile.write(piece)
            self.wfile.flush()
        self.close_connection = True


class TestHTTPServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address: Tuple[str, int], tls: Optional[ssl.SSLContext] = None, verbose: bool = False):
        super().__init__(address, Handler)
        self.verbose = verbose
        self.tracker = Tracker()
        self.endless_sent = 0
        self.echoes: List[Dict[str, object]] = []
        self.gates: Dict[str, threading.Event] = {}
        self.gates_lock = threading.Lock()
        # The server whose state the routes act on: itself, or for a control
        # server the main one.
        self.subject: "TestHTTPServer" = self
        self.counts_lock = threading.Lock()
        self.accepted = 0
        self.handshakes = 0
        self.resumed = 0
        self.refused = 0
        self.open_connections: set = set()
        self.tls = tls is not None
        if tls is not None:
            # The handshake happens in the handler thread, so a client that
            # refuses our certificate never stalls the accept loop.
            self.socket = tls.wrap_socket(self.socket, server_side=True, do_handshake_on_connect=False)

    def get_request(self):
        request = super().get_request()
        with self.counts_lock:
            self.accepted += 1
        return request

    def finish_request(self, request, client_address) -> None:
        if self.tls:
            try:
                request.do_handshake()
            except (OSError, ValueError):
                with self.counts_lock:
                    self.refused += 1
                return
            with self.counts_lock:
                self.handshakes += 1
                self.resumed += 1 if request.session_reused else 0
        with self.counts_lock:
            self.open_connections.add(request)
        try:
            super().finish_request(request, client_address)
        finally:
            with self.counts_lock:
                self.open_connections.discard(request)

    def connection_counts(self) -> Dict[str, int]:
        with self.counts_lock:
            return {"accepted": self.accepted, "handshakes": self.handshakes, "resumed": self.resumed,
                    "refused": self.refused, "open": len(self.open_connections)}

    def drop_connections(self, keep: Optional[socket.socket] = None) -> None:
        with self.counts_lock:
            victims = [c for c in self.open_connections if c is not keep]
        for conn in victims:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def handle_error(self, request, client_address) -> None:  # refused handshakes are expected
        if self.verbose:
            super().handle_error(request, client_address)

    def gate(self, name: str) -> threading.Event:
        with self.gates_lock:
            return self.gates.setdefault(name, threading.Event())

    @property
    def port(self) -> int:
        return self.server_address[1]


def _openssl(*args: str) -> None:
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


def make_test_ca(directory: str) -> Tuple[str, str]:
    """The test CA in directory (ca.pem, ca.key), made when missing."""
    os.makedirs(directory, exist_ok=True)
    cert, key = os.path.join(directory, "ca.pem"), os.path.join(directory, "ca.key")
    if not (os.path.exists(cert) and os.path.exists(key)):
        _openssl(
            "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=KWZKF test CA",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
        )
    return cert, key


def make_server_certificate(directory: str, san: str = "IP:127.0.0.1,DNS:localhost") -> Tuple[str, str]:
    """A server certificate for the names in san, signed by the test CA."""
    ca_cert, ca_key = make_test_ca(directory)
    tag = "".join(c if c.isalnum() else "_" for c in san)
    cert, key = os.path.join(directory, f"server-{tag}.pem"), os.path.join(directory, f"server-{tag}.key")
    if os.path.exists(cert) and os.path.exists(key):
        return cert, key
    csr, ext = cert + ".csr", cert + ".ext"
    with open(ext, "w") as f:
        f.write(f"subjectAltName={san}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    _openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", key, "-out", csr, "-subj", "/CN=kwzkf test server")
    _openssl("x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key, "-CAcreateserial",
             "-out", cert, "-days", "2", "-extfile", ext)
    os.remove(csr)
    os.remove(ext)
    return cert, key


def tls_context(directory: str, san: str) -> ssl.SSLContext:
    cert, key = make_server_certificate(directory, san)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def start(tls_dir: Optional[str] = None, san: str = "IP:127.0.0.1,DNS:localhost", port: int = 0) -> TestHTTPServer:
    """A server running on a background thread; call shutdown() and server_close() to stop it."""
    server = TestHTTPServer(("127.0.0.1", port), tls_context(tls_dir, san) if tls_dir else None)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_control(subject: TestHTTPServer) -> TestHTTPServer:
    """A plain HTTP server on its own port whose routes act on subject."""
    control = TestHTTPServer(("127.0.0.1", 0))
    control.subject = subject
    threading.Thread(target=control.serve_forever, daemon=True).start()
    return control


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tls", metavar="DIR", help="speak HTTPS with a test CA kept in DIR")
    parser.add_argument("--tls-san", default="IP:127.0.0.1,DNS:localhost")
    parser.add_argument("--control", action="store_true", help="serve the control routes on a second port")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args(argv)
    server = TestHTTPServer(
        ("127.0.0.1", args.port), tls_context(args.tls, args.tls_san) if args.tls else None, args.verbose
    )
    if args.control:
        print(server.port, start_control(server).port, flush=True)
    else:
        print(server.port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
