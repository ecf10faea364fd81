"""The update download site: the update description and the packages.

In a test, start() runs it on a background thread over HTTPS (or plain HTTP
when no TLS context is given) and the test sets what each path answers:

    server = update_server.start(httpd.tls_context(ca_dir, "IP:127.0.0.1"))
    server.site.put("/kf/kwzupdate.xml", description_xml(7, "setup.run", md5, server.url("/kf/")))
    server.site.fail("/kf/setup.run", 500)        # an HTTP error instead
    server.site.hold("/kf/kwzupdate.xml")         # the request waits for release()
    server.site.requests                          # paths asked for, in order

Run as a program it serves the files of a folder, both at "/" and under the
custom edition's "/download/kf/update/", on 127.0.0.1, and prints its port as
the first line on stdout:

    python3 tests/service/update_server.py --root DIR [--tls CA_DIR]

With --tls it speaks HTTPS with a certificate signed by the test CA kept in
CA_DIR (ca.pem there is the CA to trust; see httpd.py).
"""

from __future__ import annotations

import argparse
import hashlib
import os
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from typing import Dict, List, Optional, Tuple
from urllib.parse import urlsplit
from xml.sax.saxutils import quoteattr

CUSTOM_PREFIX = "/download/kf/update/"


def md5_hex(data: bytes) -> str:
    return hashlib.md5(data).hexdigest()


def description_xml(
    version: object,
    file_name: Optional[str] = None,
    md5: Optional[str] = None,
    web_dir: Optional[str] = None,
    force: Optional[str] = None,
) -> bytes:
    """kwzupdate.xml: root vzkt, element version with the optional attributes."""
    attributes = ""
    for name, value in (("FileName", file_name), ("MD5Sum", md5), ("WebDir", web_dir), ("ForceUpdate", force)):
        if value is not None:
            attributes += f" {name}={quoteattr(value)}"
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<vzkt>\n  <version{attributes}>{version}</version>\n</vzkt>\n'.encode()


def config_xml(version: object, extra: str = "") -> bytes:
    """A config.xml of the client's shape with the given version."""
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n<vzkt>\n  <AppName>KWZKF</AppName>\n'
        f"  <version>{version}</version>\n{extra}</vzkt>\n"
    ).encode()


class Site:
    """What each path answers, and what was asked for."""

    def __init__(self) -> None:
        self.lock = threading.Lock()
        self.files: Dict[str, bytes] = {}
        self.errors: Dict[str, int] = {}
        self.redirects: Dict[str, str] = {}
        self.truncated: Dict[str, int] = {}
        self.holds: Dict[str, threading.Event] = {}
        self.requests: List[str] = []
        self.headers: List[Dict[str, str]] = []
        self.arrived = threading.Condition(self.lock)
        # listener(path, headers) hears every request (a host program's event log).
        self.listener = None

    def put(self, path: str, body: bytes) -> None:
        with self.lock:
            self.files[path] = body
            self.errors.pop(path, None)

    def fail(self, path: str, status: int) -> None:
        with self.lock:
            self.errors[path] = status

    def truncate(self, path: str, length: int) -> None:
        """Announce the whole body but send only its first length bytes, then close."""
        with self.lock:
            self.truncated[path] = length

    def redirect(self, path: str, location: str) -> None:
        with self.lock:
            self.redirects[path] = location

    def hold(self, path: str) -> None:
        with self.lock:
            self.holds[path] = threading.Event()

    def release(self, path: str) -> None:
        with self.lock:
            event = self.holds.pop(path, None)
        if event is not None:
            event.set()

    def release_all(self) -> None:
        with self.lock:
            events = list(self.holds.values())
            self.holds.clear()
        for event in events:
            event.set()

    def wait_for_request(self, path: str, timeout: float) -> bool:
        with self.lock:
            return self.arrived.wait_for(lambda: path in self.requests, timeout)

    def answer(self, path: str, headers: Dict[str, str]) -> Tuple[int, bytes, Dict[str, str], Optional[int]]:
        with self.lock:
            self.requests.append(path)
            self.headers.append(headers)
            self.arrived.notify_all()
            event = self.holds.get(path)
            listener = self.listener
        if listener is not None:
            try:
                listener(path, headers)
            except Exception as exc:  # the listener's fault must not fail the request
                print(f"update site listener: {type(exc).__name__}: {exc}", file=sys.stderr)
        if event is not None:
            event.wait(30)  # bounded: a test that forgets release() cannot hang the server
        with self.lock:
            if path in self.redirects:
                return 302, b"", {"Location": self.redirects[path]}, None
            if path in self.errors:
                return self.errors[path], b"error", {}, None
            if path in self.files:
                return 200, self.files[path], {}, self.truncated.get(path)
        return 404, b"not found", {}, None


class Handler(BaseHTTPRequestHandler):
    server: "UpdateServer"
    protocol_version = "HTTP/1.1"

    def log_message(self, format: str, *args: object) -> None:  # noqa: A002
        pass

    def do_GET(self) -> None:
        path = urlsplit(self.path).path
        status, body, extra, cut = self.server.site.answer(path, {k.lower(): v for k, v in self.headers.items()})
        try:
            self.send_response(status)
            for name, value in extra.items():
                self.send_header(name, value)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body if cut is None else body[:cut])
            if cut is not None:
                self.wfile.flush()
                self.close_connection = True
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


class UpdateServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, tls: Optional[ssl.SSLContext] = None) -> None:
        super().__init__(("127.0.0.1", 0), Handler)
        self.site = Site()
        self.scheme = "https" if tls is not None else "http"
        if tls is not None:
            # Handshakes happen in the handler threads, so a client that
            # refuses the certificate never stalls the accept loop.
            self.socket = tls.wrap_socket(self.socket, server_side=True, do_handshake_on_connect=False)

    def handle_error(self, request, client_address) -> None:  # refused handshakes are expected
        pass

    @property
    def port(self) -> int:
        return self.server_address[1]

    @property
    def host(self) -> str:
        return f"127.0.0.1:{self.port}"

    def url(self, path: str) -> str:
        return f"{self.scheme}://{self.host}{path}"

    def stop(self) -> None:
        self.site.release_all()
        self.shutdown()
        self.server_close()


def start(tls: Optional[ssl.SSLContext] = None) -> UpdateServer:
    server = UpdateServer(tls)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True, help="folder whose files are served")
    parser.add_argument("--tls", metavar="CA_DIR", help="speak HTTPS with the test CA kept in CA_DIR")
    args = parser.parse_args(argv)
    tls = None
    if args.tls:
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import httpd  # noqa: E402  the shared test CA

        tls = httpd.tls_context(args.tls, "IP:127.0.0.1,DNS:localhost")
    server = UpdateServer(tls)
    for name in sorted(os.listdir(args.root)):
        full = os.path.join(args.root, name)
        if os.path.isfile(full):
            with open(full, "rb") as f:
                body = f.read()
            server.site.put("/" + name, body)
            server.site.put(CUSTOM_PREFIX + name, body)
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
