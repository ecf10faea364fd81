"""The KWZKFUpdater program end to end, against a local HTTPS update site.

Each test lays out an installation in a temporary folder (the updater copied
into KWZKFUpdate/ with a config.xml that trusts the test CA), runs the built
program as a child process and checks its exit code, its log and the files it
leaves. The package is a shell script that records its arguments and its open
files. The program's path comes from $KWZKF_UPDATER.
"""

from __future__ import annotations

import fcntl
import os
import re
import shutil
import socket
import ssl
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from typing import Callable, Dict, List, Optional, Sequence, Union
from urllib.parse import urlsplit

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from service import httpd, update_server  # noqa: E402
from service.update_server import config_xml, description_xml, md5_hex  # noqa: E402

UPDATER = os.environ.get("KWZKF_UPDATER", "")
CUSTOM = "定制版"
NOT_CUSTOM = "非定制版"
SEP = '"@"'
LOCAL_VERSION = 5
TIME = r"\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}"


class HostileSite(update_server.Site):
    """The update site, plus paths that answer the way a hostile site does."""

    def __init__(self) -> None:
        super().__init__()
        self.streams: Dict[str, Callable[["HostileHandler"], None]] = {}
        self.closed = threading.Event()  # ends every stream still running

    def trickle(self, path: str) -> None:
        """A body announced as 100 KB that comes at 2 bytes every half second."""
        def stream(handler: "HostileHandler") -> None:
            handler.head({"Content-Length": str(100000)})
            while not self.closed.wait(0.5):
                handler.wfile.write(b"<v")
                handler.wfile.flush()
        self.streams[path] = stream

    def endless(self, path: str) -> None:
        """A chunked body without end (stopped at 64 MB, so that a failing test cannot fill the disk)."""
        def stream(handler: "HostileHandler") -> None:
            handler.head({"Transfer-Encoding": "chunked"})
            chunk = b"<vzkt>" * 10000
            for _ in range((64 << 20) // len(chunk)):
                handler.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
        self.streams[path] = stream

    def announce(self, path: str, length: int) -> None:
        """Announces length bytes, then sends nothing until the client goes."""
        def stream(handler: "HostileHandler") -> None:
            handler.head({"Content-Length": str(length)})
            handler.wfile.flush()
            handler.rfile.read(1)  # returns once the client has closed
        self.streams[path] = stream

    def chunked(self, path: str, body: bytes) -> None:
        """The body without a length, in chunks of 1000 bytes."""
        def stream(handler: "HostileHandler") -> None:
            handler.head({"Transfer-Encoding": "chunked"})
            for at in range(0, len(body), 1000):
                part = body[at:at + 1000]
                handler.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
            handler.wfile.write(b"0\r\n\r\n")
        self.streams[path] = stream


class HostileHandler(update_server.Handler):
    def head(self, headers: Dict[str, str]) -> None:
        self.send_response(200)
        for name, value in headers.items():
            self.send_header(name, value)
        self.end_headers()

    def do_GET(self) -> None:
        path = urlsplit(self.path).path
        site = self.server.site
        stream = getattr(site, "streams", {}).get(path)
        if stream is None:
            super().do_GET()
            return
        site.answer(path, {k.lower(): v for k, v in self.headers.items()})  # recorded like any request
        self.close_connection = True
        try:
            stream(self)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass


def command_line(mode: str, source: str, edition: str = "1", kind: str = NOT_CUSTOM) -> str:
    """The line as the client writes it: every field followed by the separator."""
    return "".join(field + SEP for field in (mode, kind, "Update", source, edition))


@unittest.skipUnless(UPDATER and os.access(UPDATER, os.X_OK), "KWZKF_UPDATER is not set")
class UpdaterProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls) -> None:
        cls.certs = tempfile.mkdtemp(prefix="kwzkf-updater-ca-")
        cls.ca_file = os.path.join(cls.certs, "trusted", "ca.pem")
        cls.server = update_server.start(httpd.tls_context(os.path.join(cls.certs, "trusted"), "IP:127.0.0.1"))
        cls.server.RequestHandlerClass = HostileHandler

    @classmethod
    def tearDownClass(cls) -> None:
        cls.server.stop()
        shutil.rmtree(cls.certs, ignore_errors=True)

    def setUp(self) -> None:
        if getattr(self, "site", None) is not None:
            self.site.closed.set()
        self.server.site = HostileSite()
        self.site = self.server.site
        self.addCleanup(self.site.closed.set)
        self.root = tempfile.mkdtemp(prefix="kwzkf-updater-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.work = os.path.join(self.root, "KWZKFUpdate")
        self.runtime = os.path.join(self.root, "run")
        os.mkdir(self.work)
        os.mkdir(self.runtime, 0o700)
        self.program = os.path.join(self.work, "KWZKFUpdater")
        shutil.copy2(UPDATER, self.program)
        self.write_config(LOCAL_VERSION)
        self.record = os.path.join(self.root, "installer.args")
        self.package = self.installer_script()
        self.extra: List[subprocess.Popen] = []

    # --- the installation -------------------------------------------------

    def write_config(self, version: object, allow_http: bool = False, **limits: int) -> None:
        """config.xml of the installation; limits are element names and values, e.g. UpdatePackageMaxBytes=1000."""
        extra = f"  <UpdateCAFile>{self.ca_file}</UpdateCAFile>\n"
        if allow_http:
            extra += "  <UpdateAllowHttp>1</UpdateAllowHttp>\n"
        for name, value in limits.items():
            extra += f"  <{name}>{value}</{name}>\n"
        self.write(os.path.join(self.work, "config.xml"), config_xml(version, extra))

    def installer_script(self, tag: str = "") -> bytes:
        """A package that writes its arguments, then its open files, then renames into place."""
        return (
            "#!/bin/sh\n"
            f"# installer {tag}\n"
            f'out="{self.record}"\n'
            'for f in /proc/$$/fd/*; do readlink "$f"; done > "$out.fds"\n'
            'cp -p "$0" "$out.self"\n'
            'for a in "$@"; do printf "%s\\n" "$a"; done > "$out.tmp"\n'
            'mv "$out.tmp" "$out"\n'
        ).encode()

    @staticmethod
    def write(path: str, data: bytes) -> None:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def work_file(self, name: str) -> str:
        return os.path.join(self.work, name)

    def offer(self, version: object = 7, name: str = "setup.run", md5: Optional[str] = None,
              force: Optional[str] = None, web_dir: Optional[str] = None, package: Optional[bytes] = None) -> str:
        """Puts a description and its package on the site under /kf/; returns the description URL."""
        body = self.package if package is None else package
        self.site.put("/kf/" + name, body)
        self.site.put("/kf/kwzupdate.xml", description_xml(
            version, name, md5_hex(body) if md5 is None else md5,
            self.server.url("/kf/") if web_dir is None else web_dir, force))
        return self.server.url("/kf/kwzupdate.xml")

    def cache(self, version: object = 7, name: str = "setup.run", md5: Optional[str] = None,
              force: Optional[str] = None, package: Optional[bytes] = None) -> None:
        """Leaves a description and its package in the work folder, as an earlier run would."""
        body = self.package if package is None else package
        self.write(self.work_file("kwzupdate.xml"), description_xml(
            version, name, md5_hex(body) if md5 is None else md5, "https://unused.invalid/", force))
        if name and "/" not in name:
            self.write(self.work_file(name), body)

    # --- running ------------------------------------------------------------

    def environment(self) -> dict:
        env = {k: v for k, v in os.environ.items() if "proxy" not in k.lower()}
        env["XDG_RUNTIME_DIR"] = self.runtime
        return env

    def start(self, line: Union[str, Sequence[str]]) -> subprocess.Popen:
        args = [line] if isinstance(line, str) else list(line)
        return subprocess.Popen([self.program, *args], cwd=self.work, env=self.environment(),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def run_updater(self, line: Union[str, Sequence[str]], expect: int = 0) -> str:
        child = self.start(line)
        try:
            _, err = child.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            child.kill()
            child.communicate()
            self.fail("the updater did not end")
        self.assertEqual(child.returncode, expect, self.log())
        return err.decode("utf-8", "replace")

    def log(self) -> str:
        try:
            with open(self.work_file("KWZUpdateLog.txt"), encoding="utf-8", newline="") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def entries(self) -> List[str]:
        """The texts of the log's entries, without their time stamps (entries may span lines)."""
        log = self.log()
        self.assertTrue(log.endswith("\n"), "every entry ends with a line feed")
        parts = re.split(rf"(?:^|\n)({TIME}) ", log[:-1])
        self.assertEqual(parts[0], "", "the log starts with a time stamp")
        return [text for text in parts[2::2]]

    def installer_args(self, timeout: float = 60.0) -> List[str]:
        """The installer's arguments, waiting for the detached process to write them."""
        deadline = time.monotonic() + timeout
        while not os.path.exists(self.record):
            if time.monotonic() > deadline:
                self.fail("the installer did not run\n" + self.log())
            time.sleep(0.02)
        with open(self.record) as f:
            return f.read().splitlines()

    def assert_installer_not_run(self) -> None:
        self.assertNotIn("ShellExecute:", self.log())
        time.sleep(0.05)  # an installer started all the same writes almost at once
        self.assertFalse(os.path.exists(self.record), self.log())

    def assert_work_files(self, *names: str) -> None:
        """Exactly these files besides the program, its config and its log: no temporaries left."""
        left = sorted(set(os.listdir(self.work)) - {"KWZKFUpdater", "config.xml", "KWZUpdateLog.txt"})
        self.assertEqual(left, sorted(names), self.log())

    def assert_logged(self, *texts: str) -> None:
        log = self.log()
        for text in texts:
            self.assertIn(text, log)

    def assert_run_framed(self) -> None:
        entries = self.entries()
        self.assertEqual(entries[0], "@@@@ Start@@@@")
        self.assertEqual(entries[-1], "@@@@ End@@@@")

    # --- download mode --------------------------------------------------------

    def test_newer_version_is_downloaded_verified_and_started(self) -> None:
        url = self.offer(version=7)
        self.run_updater(command_line("download", url))

        self.assertEqual(self.installer_args(), [])
        self.assert_run_framed()
        self.assertEqual(self.entries()[1:], [
            "Cmd:" + command_line("download", url),
            "It's Server Edition Relese!",
            "Start to download!",
            "RemoteVersion:7,LocalVersion:5",
            "ShellExecute:" + self.work_file("setup.run"),
            "Update:The installer ended!ExitCode:(0)",
            "Update:delete the setupFile:1",
            "@@@@ End@@@@",
        ])
        self.assertEqual(self.site.requests, ["/kf/kwzupdate.xml", "/kf/setup.run"])
        self.assertEqual(self.site.headers[0].get("cache-control"), "no-cache")
        # The run waited for the installer, then removed the description and
        # the package it had made executable for its owner.
        self.assert_work_files()
        self.assertTrue(os.stat(self.record + ".self").st_mode & stat.S_IXUSR)

        # The installer runs in a session of its own with nothing of ours open.
        with open(self.record + ".fds") as f:
            open_files = f.read()
        for leaked in ("KWZKFUpdater.exe.lock", "KWZUpdateLog.txt", "socket:", "kwzupdate.xml"):
            self.assertNotIn(leaked, open_files)

    def test_force_update_argument(self) -> None:
        for force, expected in (("1", ["-ForceUpdate=1"]), ("true", []), ("01", []), (None, [])):
            with self.subTest(force=force):
                self.setUp()
                url = self.offer(force=force)
                self.run_updater(command_line("download", url))
                self.assertEqual(self.installer_args(), expected)
                suffix = " -ForceUpdate=1" if expected else ""
                self.assertIn("ShellExecute:" + self.work_file("setup.run") + suffix, self.entries())

    def test_no_newer_version_installs_nothing(self) -> None:
        for offered in (LOCAL_VERSION, LOCAL_VERSION - 1):
            with self.subTest(offered=offered):
                self.setUp()
                url = self.offer(version=offered)
                self.run_updater(command_line("download", url))
                self.assert_logged(f"RemoteVersion:{offered},LocalVersion:{LOCAL_VERSION}")
                self.assertEqual(self.site.requests, ["/kf/kwzupdate.xml"])
                self.assert_work_files()
                self.assert_installer_not_run()

    def test_digest_mismatch_or_malformed_digest_removes_everything(self) -> None:
        good = md5_hex(self.package)
        cases = {
            "other file": md5_hex(b"something else"),
            "31 digits": good[:31],
            "33 digits": good + "0",
            "not hex": "z" * 32,
            "empty": "",
            "missing": None,
        }
        for label, md5 in cases.items():
            with self.subTest(label):
                self.setUp()
                url = self.offer()
                if md5 is None:
                    self.site.put("/kf/kwzupdate.xml", description_xml(7, "setup.run", None, self.server.url("/kf/")))
                else:
                    self.offer(md5=md5)
                self.run_updater(command_line("download", url))
                self.assertIn("Download:md5 compare fail!", self.entries())
                self.assertEqual(self.site.requests, ["/kf/kwzupdate.xml", "/kf/setup.run"])
                self.assert_work_files()
                self.assert_installer_not_run()

    def test_upper_case_digest_matches(self) -> None:
        url = self.offer(md5=md5_hex(self.package).upper())
        self.run_updater(command_line("download", url))
        self.assertEqual(self.installer_args(), [])

    def test_description_missing_on_the_server(self) -> None:
        for status in (404, 500):
            with self.subTest(status=status):
                self.setUp()
                url = self.server.url("/kf/kwzupdate.xml")
                if status != 404:
                    self.site.fail("/kf/kwzupdate.xml", status)
                self.run_updater(command_line("download", url))
                self.assert_logged(
                    f"Download:Downdload update config file fail!ErrorCode:({status}),return:(22)\r\n"
                    f'The url is "{url}".\t\t\t\t\t\t\t   \r\n'
                    f'The save file path is "{self.work_file("kwzupdate.xml")}".')
                self.assert_work_files()
                self.assert_installer_not_run()

    def test_malformed_descriptions(self) -> None:
        cases = {
            "not xml": (b"<vzkt><version>7</vzkt", 'Download:Load update config file fail!\r\nThe File is "{path}"'),
            "empty file": (b"", 'Download:Load update config file fail!\r\nThe File is "{path}"'),
            "other root": (b"<kt><version>7</version></kt>",
                           "Download:Can't find the element of version int update config file!"),
            "no version": (b"<vzkt><ver>7</ver></vzkt>",
                           "Download:Can't find the element of version int update config file!"),
            "version without number": (b'<vzkt><version FileName="a.run" WebDir="x"/></vzkt>',
                                       "Download:Can't find the element of version int update config file!"),
            "no WebDir": (description_xml(7, "setup.run", md5_hex(self.package)),
                          "Download:Can't find the element of WebDir int update config file!"),
            "no FileName": (description_xml(7, None, md5_hex(self.package), "https://127.0.0.1/"),
                            "Download:Can't find the element of FileName int update config file!"),
        }
        for label, (body, text) in cases.items():
            with self.subTest(label):
                self.setUp()
                self.site.put("/kf/kwzupdate.xml", body)
                self.run_updater(command_line("download", self.server.url("/kf/kwzupdate.xml")))
                self.assertIn(text.format(path=self.work_file("kwzupdate.xml")), self.entries())
                self.assertEqual(self.site.requests, ["/kf/kwzupdate.xml"])
                self.assert_work_files()
                self.assert_installer_not_run()

    def test_file_name_with_a_path_is_refused(self) -> None:
        outside = os.path.join(self.root, "evil.run")
        for name in ("../evil.run", "sub/evil.run", "..\\evil.run", "/tmp/evil.run", ".", ".."):
            with self.subTest(name=name):
                self.setUp()
                outside = os.path.join(self.root, "evil.run")
                self.site.put("/kf/kwzupdate.xml", description_xml(
                    7, name, md5_hex(self.package), self.server.url("/kf/")))
                self.run_updater(command_line("download", self.server.url("/kf/kwzupdate.xml")))
                self.assertIn("Download:Can't find the element of FileName int update config file!", self.entries())
                self.assertEqual(self.site.requests, ["/kf/kwzupdate.xml"])
                self.assertFalse(os.path.exists(outside))
                self.assert_work_files()
                self.assert_installer_not_run()

    def test_unreachable_server(self) -> None:
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]  # closed again: nothing listens there
        url = f"https://127.0.0.1:{port}/kf/kwzupdate.xml"
        self.run_updater(command_line("download", url))
        self.assert_logged(f"Download:Downdload update config file fail!ErrorCode:(111),return:(7)\r\n"
                           f'The url is "{url}".')
        self.assert_work_files()

    def test_tls_is_verified(self) -> None:
        untrusted = update_server.start(httpd.tls_context(os.path.join(self.certs, "untrusted"), "IP:127.0.0.1"))
        self.addCleanup(untrusted.stop)
        wrong_name = update_server.start(httpd.tls_context(os.path.join(self.certs, "trusted"), "DNS:other.example"))
        self.addCleanup(wrong_name.stop)
        for label, server in (("unknown CA", untrusted), ("wrong host", wrong_name)):
            with self.subTest(label):
                self.setUp()
                server.site.put("/kwzupdate.xml", description_xml(7, "setup.run", md5_hex(self.package), server.url("/")))
                server.site.put("/setup.run", self.package)
                self.run_updater(command_line("download", server.url("/kwzupdate.xml")))
                self.assertRegex(self.log(), r"Download:Downdload update config file fail!ErrorCode:\(-?\d+\),return:\(60\)")
                self.assertEqual(server.site.requests, [])
                self.assert_work_files()

    def test_a_relative_ca_file_is_read_from_the_program_folder(self) -> None:
        # config.xml is a copy of the program folder's (KWZKF beside the work
        # folder), where a CA file it names by a relative path lies.
        program = os.path.join(self.root, "KWZKF")
        os.makedirs(os.path.join(program, "certs"))
        shutil.copy(self.ca_file, os.path.join(program, "certs", "ca.pem"))
        self.write(self.work_file("config.xml"),
                   config_xml(LOCAL_VERSION, "  <UpdateCAFile>certs/ca.pem</UpdateCAFile>\n"))
        self.run_updater(command_line("download", self.offer(version=7)))
        self.assertEqual(self.installer_args(), [])

        # One that cannot be read: the log names it and says why the download failed.
        self.setUp()
        self.write(self.work_file("config.xml"),
                   config_xml(LOCAL_VERSION, "  <UpdateCAFile>certs/missing.pem</UpdateCAFile>\n"))
        self.run_updater(command_line("download", self.offer(version=7)))
        missing = os.path.join(self.root, "KWZKF", "certs", "missing.pem")
        self.assert_logged(f'UpdateCAFile "{missing}" cannot be read: No such file or directory',
                           "return:(77)")
        self.assertRegex(self.log(), rf"\d Download:[^\n]*certificate[^\n]*{re.escape(missing)}\n")
        self.assertEqual(self.site.requests, [])
        self.assert_installer_not_run()

    def test_plain_http_only_when_the_installation_allows_it(self) -> None:
        plain = update_server.start()
        self.addCleanup(plain.stop)
        plain.site.put("/kwzupdate.xml", description_xml(7, "setup.run", md5_hex(self.package), plain.url("/")))
        plain.site.put("/setup.run", self.package)

        self.run_updater(command_line("download", plain.url("/kwzupdate.xml")))
        self.assertRegex(self.log(), r"Download:Downdload update config file fail!ErrorCode:\(-?\d+\),return:\(1\)")
        self.assertIn("Download:plain http refused: config.xml allows only https (see UpdateAllowHttp)", self.entries())
        self.assertEqual(plain.site.requests, [])
        self.assert_work_files()

        # A description over https may not send the package over http either,
        # neither by its WebDir nor by a redirect.
        for how in ("WebDir", "redirect"):
            with self.subTest(how):
                self.setUp()
                if how == "WebDir":
                    url = self.offer(web_dir=plain.url("/"))
                else:
                    url = self.offer()
                    self.site.redirect("/kf/setup.run", plain.url("/setup.run"))
                self.run_updater(command_line("download", url))
                self.assert_logged("Download:Download the update package fail!Last error no is ")
                self.assertIn("Download:plain http refused: config.xml allows only https (see UpdateAllowHttp)",
                              self.entries())
                self.assert_work_files()
                self.assert_installer_not_run()

        self.setUp()
        self.write_config(LOCAL_VERSION, allow_http=True)
        plain.site.put("/kwzupdate.xml", description_xml(7, "setup.run", md5_hex(self.package), plain.url("/")))
        plain.site.put("/setup.run", self.package)
        plain.site.requests.clear()
        self.run_updater(command_line("download", plain.url("/kwzupdate.xml")))
        self.assertEqual(self.installer_args(), [])
        self.assertEqual(plain.site.requests, ["/kwzupdate.xml", "/setup.run"])

    def test_interrupted_package_download_leaves_the_old_file(self) -> None:
        url = self.offer()
        self.site.truncate("/kf/setup.run", 10)
        self.write(self.work_file("setup.run"), b"older file")
        self.run_updater(command_line("download", url))
        self.assert_logged(
            "Download:Download the update package fail!Last error no is ",
            f"!Url is {self.server.url('/kf/setup.run')}!File save path is {self.work_file('setup.run')}!")
        self.assert_work_files("setup.run")
        with open(self.work_file("setup.run"), "rb") as f:
            self.assertEqual(f.read(), b"older file")
        self.assert_installer_not_run()

    def test_local_config_missing_or_without_version(self) -> None:
        url = self.offer()
        os.remove(self.work_file("config.xml"))
        self.run_updater(command_line("download", url))
        self.assertIn(f'Download:Load local config file fail!\r\nThe File is "{self.work_file("config.xml")}"',
                      self.entries())
        self.setUp()
        self.write(self.work_file("config.xml"), b"<vzkt><AppName>KWZKF</AppName></vzkt>")
        self.run_updater(command_line("download", url))
        self.assertIn("Download:Can't find the element of version int local config file!", self.entries())
        self.assertEqual(self.site.requests, [])
        self.assert_installer_not_run()

    def test_custom_edition_uses_the_private_host(self) -> None:
        self.site.put("/download/kf/update/kwzupdate.xml", description_xml(
            7, "setup.run", md5_hex(self.package), "https://ignored.invalid/"))
        self.site.put("/download/kf/update/setup.run", self.package)
        self.run_updater(command_line("download", self.server.host, edition="100", kind=CUSTOM))
        self.assertEqual(self.installer_args(), [])
        self.assertIn("It's Server Edition Custom!", self.entries())
        self.assertEqual(self.site.requests, ["/download/kf/update/kwzupdate.xml", "/download/kf/update/setup.run"])

    # --- a hostile update site ------------------------------------------------

    def assert_log_lines_are_entries(self) -> None:
        """Every line of the log starts an entry, or continues one of the multi-line texts the updater writes."""
        continuations = ("The File is ", "The url is ", "The save file path is ", "The file is ")
        for line in self.log().split("\n")[:-1]:
            if not re.match(TIME + " ", line):
                self.assertTrue(line.startswith(continuations), f"forged or broken line {line!r}\n{self.log()}")

    def test_transfers_are_bounded_in_time_and_size(self) -> None:
        description = self.server.url("/kf/kwzupdate.xml")
        package_url = self.server.url("/kf/setup.run")
        cases = [
            # (label, config limits, what the site does, what the updater says why)
            ("trickling description", {"UpdateDescriptionSeconds": 1},
             lambda: self.site.trickle("/kf/kwzupdate.xml"),
             "Download:the transfer took longer than its time limit (1 s); the partial file is deleted"),
            ("endless description", {},
             lambda: self.site.endless("/kf/kwzupdate.xml"),
             "Download:the file is larger than its size limit (524288 bytes); the partial file is deleted"),
            ("description over its set limit", {"UpdateDescriptionMaxBytes": 100},
             lambda: self.offer(),
             "Download:the file is larger than its size limit (100 bytes); the partial file is deleted"),
            ("trickling package", {"UpdatePackageSeconds": 1},
             lambda: (self.offer(), self.site.trickle("/kf/setup.run")),
             "Download:the transfer took longer than its time limit (1 s); the partial file is deleted"),
            ("package announced larger than 2 GB", {},
             lambda: (self.offer(), self.site.announce("/kf/setup.run", 3 << 30)),
             "Download:the file is larger than its size limit (2147483648 bytes); the partial file is deleted"),
            ("package over its set limit", {"UpdatePackageMaxBytes": 100},
             lambda: self.offer(package=self.package + b"#" * 1000),
             "Download:the file is larger than its size limit (100 bytes); the partial file is deleted"),
            ("package without a length over its set limit", {"UpdatePackageMaxBytes": 1500},
             lambda: (self.offer(package=self.package + b"#" * 5000),
                      self.site.chunked("/kf/setup.run", self.package + b"#" * 5000)),
             "Download:the file is larger than its size limit (1500 bytes); the partial file is deleted"),
        ]
        for label, limits, arrange, why in cases:
            with self.subTest(label):
                self.setUp()
                self.write_config(LOCAL_VERSION, **limits)
                arrange()
                self.run_updater(command_line("download", description))
                entries = self.entries()
                failed = next(i for i, e in enumerate(entries) if " fail!" in e)
                self.assertEqual(entries[failed + 1], why, self.log())
                if "package" in label:
                    self.assertTrue(entries[failed].startswith(
                        "Download:Download the update package fail!Last error no is "))
                    self.assertIn(f"!Url is {package_url}!", entries[failed])
                else:
                    self.assertTrue(entries[failed].startswith("Download:Downdload update config file fail!"))
                self.assert_work_files()  # nothing partial left, the private folder gone
                self.assert_installer_not_run()
                self.site.closed.set()

    def test_package_may_not_name_a_file_of_the_installation(self) -> None:
        for name in ("config.xml", "KWZKFUpdater", "KWZUpdateLog.txt", "kwzupdate.xml", ".KWZKFUpdater"):
            with self.subTest(name=name):
                self.setUp()
                with open(self.program, "rb") as f:
                    program = f.read()
                with open(self.work_file("config.xml"), "rb") as f:
                    config = f.read()
                url = self.offer(name=name)
                self.run_updater(command_line("download", url))
                entries = self.entries()
                self.assertIn(f'Download:FileName "{name}" refused: it names a file of the installation', entries)
                self.assertIn("Download:Can't find the element of FileName int update config file!", entries)
                self.assertEqual(self.site.requests, ["/kf/kwzupdate.xml"])
                with open(self.program, "rb") as f:
                    self.assertEqual(f.read(), program)
                with open(self.work_file("config.xml"), "rb") as f:
                    self.assertEqual(f.read(), config)
                self.assert_work_files()
                self.assert_installer_not_run()

                # A cached description naming them, with a digest that fails,
                # deletes nothing of the installation either.
                self.setUp()
                with open(self.work_file("config.xml"), "rb") as f:
                    config = f.read()
                self.write(self.work_file("kwzupdate.xml"), description_xml(7, name, md5_hex(b"x")))
                self.run_updater(command_line("update", url))
                self.assertIn("Update:Can't find the element of FileName int update config file!", self.entries())
                self.assertTrue(os.path.exists(self.program))
                with open(self.work_file("config.xml"), "rb") as f:
                    self.assertEqual(f.read(), config)
                self.assert_installer_not_run()

    def test_names_with_control_characters_are_refused_and_logged_escaped(self) -> None:
        cases = {
            "evil\n2030-01-01 00:00:00 Download:md5 compare result eq 0!\nx.run":
                "evil\\n2030-01-01 00:00:00 Download:md5 compare result eq 0!\\nx.run",
            "a\rb.run": "a\\rb.run",
            "bell\x07\x1b[2J.run": "bell\\x07\\x1b[2J.run",
            "next\u0085line.run": "next\\u0085line.run",
            "tab\t.run": "tab\\t.run",
        }
        for name, shown in cases.items():
            with self.subTest(name=name):
                self.setUp()
                url = self.offer(name=name)
                self.run_updater(command_line("download", url))
                entries = self.entries()
                self.assertIn(f'Download:FileName "{shown}" refused: not a bare file name', entries)
                self.assertIn("Download:Can't find the element of FileName int update config file!", entries)
                self.assertEqual(self.site.requests, ["/kf/kwzupdate.xml"])
                self.assert_log_lines_are_entries()
                self.assert_work_files()
                self.assert_installer_not_run()

        # The command line is outside text too.
        self.setUp()
        forged = self.server.url("/none") + "\n2030-01-01 00:00:00 ShellExecute:/bin/forged"
        self.run_updater(command_line("download", forged))
        self.assertIn("Cmd:" + command_line("download", forged).replace("\n", "\\n"), self.entries())
        self.assert_log_lines_are_entries()

    def test_description_that_does_not_parse_is_not_kept(self) -> None:
        # 30,000 nested elements parse for many seconds, 40,000 overflow the
        # stack: the nesting is refused before parsing, and nothing is cached.
        deep = b"<vzkt>" + b"<a>" * 40000 + b"</a>" * 40000 + b"<version>7</version></vzkt>"
        cases = (("malformed", b"<vzkt><version>7</version>", "malformed"),
                 ("deeply nested", deep, "nested too deeply"))
        for label, body, why in cases:
            with self.subTest(label):
                self.setUp()
                self.site.put("/kf/kwzupdate.xml", body)
                self.run_updater(command_line("download", self.server.url("/kf/kwzupdate.xml")))
                entries = self.entries()
                self.assertIn(f'Download:Load update config file fail!\r\nThe File is "{self.work_file("kwzupdate.xml")}"',
                              entries)
                self.assertIn("Download:the update config file is " + why, entries)
                self.assert_work_files()

                # The same left in the work folder is refused and removed.
                for mode in ("download", "update"):
                    self.write(self.work_file("kwzupdate.xml"), body)
                    self.write(self.work_file("setup.run"), self.package)
                    self.run_updater(command_line(mode, self.server.url("/kf/kwzupdate.xml")))
                    self.assertIn(f"{mode.capitalize()}:the update config file is " + why, self.entries())
                    self.assertFalse(os.path.exists(self.work_file("kwzupdate.xml")))
                    self.assert_installer_not_run()

    def test_description_of_a_run_that_did_not_end_is_not_trusted(self) -> None:
        url = self.offer()
        self.site.hold("/kf/setup.run")
        first = self.start(command_line("download", url))
        self.addCleanup(lambda: first.poll() is None and first.kill())
        self.assertTrue(self.site.wait_for_request("/kf/setup.run", 60), "the updater did not ask for the package")
        first.kill()
        first.communicate(timeout=60)
        self.site.release("/kf/setup.run")
        # The killed run left its description; with the package beside it
        # update mode would start it, were the description trusted.
        self.assertTrue(os.path.exists(self.work_file("kwzupdate.xml")))
        self.write(self.work_file("setup.run"), self.package)

        self.run_updater(command_line("update", url))
        entries = self.entries()
        self.assertIn("The last run did not end; the update config file it left is deleted, not trusted.", entries)
        self.assertIn(f'Update:Load update config file fail!\r\nThe File is "{self.work_file("kwzupdate.xml")}"',
                      entries)
        self.assert_installer_not_run()
        self.assert_work_files("setup.run")

        # The next run asks the site again and installs.
        self.site.requests.clear()
        self.run_updater(command_line("download", url))
        self.assertEqual(self.installer_args(), [])
        self.assertEqual(self.site.requests, ["/kf/kwzupdate.xml", "/kf/setup.run"])

    def test_private_folder_replaced_when_it_is_a_link(self) -> None:
        elsewhere = os.path.join(self.root, "elsewhere")
        os.mkdir(elsewhere)
        os.symlink(elsewhere, self.work_file(".KWZKFUpdater"))
        url = self.offer()
        self.run_updater(command_line("download", url))
        self.assertEqual(self.installer_args(), [])
        self.assertEqual(os.listdir(elsewhere), [])
        self.assert_work_files()

    # --- cached description and package --------------------------------------

    def test_cached_package_is_started_without_download(self) -> None:
        for edition, folder in (("1", "KWZKF_Update"), ("2", "KWZKF_Test_Update")):
            with self.subTest(edition=edition):
                self.setUp()
                self.cache(version=7, md5=md5_hex(self.package).upper())
                self.write(os.path.join(self.root, folder, "config.xml"), config_xml(6))
                # The other edition's folder holds the offered version already.
                other = "KWZKF_Test_Update" if folder == "KWZKF_Update" else "KWZKF_Update"
                self.write(os.path.join(self.root, other, "config.xml"), config_xml(7))
                self.run_updater(command_line("download", self.server.url("/kf/kwzupdate.xml"), edition=edition))
                self.assertEqual(self.installer_args(), [])
                self.assertIn("Download:md5 compare result eq 0!", self.entries())
                self.assertEqual(self.site.requests, [])
                self.assert_work_files()

    def test_cached_package_already_installed_is_fetched_again(self) -> None:
        self.cache(version=7)
        self.write(os.path.join(self.root, "KWZKF_Update", "config.xml"), config_xml(7))
        url = self.offer(version=7, package=self.installer_script("fresh"))
        self.run_updater(command_line("download", url))
        self.assertEqual(self.installer_args(), [])
        self.assertEqual(self.site.requests, ["/kf/kwzupdate.xml", "/kf/setup.run"])
        with open(self.record + ".self", "rb") as f:
            self.assertIn(b"fresh", f.read())

    def test_cached_package_without_installed_version_is_fetched_again(self) -> None:
        cases = {
            "missing": (None, 'Download:Load update local config file fail!\r\nThe File is "{path}"'),
            "no version": (b"<vzkt/>", "Download:Can't find the \t\t\t\t\t\t\t\t\t\t\t\t   element of version int "
                                       "update local config file!"),
        }
        for label, (content, text) in cases.items():
            with self.subTest(label):
                self.setUp()
                self.cache(version=7)
                path = os.path.join(self.root, "KWZKF_Update", "config.xml")
                if content is not None:
                    self.write(path, content)
                url = self.offer(version=7)
                self.run_updater(command_line("download", url))
                self.assertIn(text.format(path=path), self.entries())
                self.assertEqual(self.site.requests, ["/kf/kwzupdate.xml", "/kf/setup.run"])
                self.assertEqual(self.installer_args(), [])

    def test_cached_package_with_bad_digest_is_deleted_and_fetched(self) -> None:
        self.cache(version=7, md5=md5_hex(b"other"))
        url = self.offer(version=7)
        self.run_updater(command_line("download", url))
        entries = self.entries()
        self.assertIn("delete the setupFile:1", entries)
        self.assertEqual(self.site.requests, ["/kf/kwzupdate.xml", "/kf/setup.run"])
        self.assertEqual(self.installer_args(), [])

    def test_cached_description_older_than_local_deletes_its_package(self) -> None:
        self.cache(version=LOCAL_VERSION - 1, name="old.run")
        url = self.offer(version=LOCAL_VERSION)
        self.run_updater(command_line("download", url))
        self.assertEqual(self.site.requests, ["/kf/kwzupdate.xml"])
        self.assert_work_files()  # old.run deleted, the fetched description too

    def test_cached_description_that_cannot_be_used_ends_the_run(self) -> None:
        cases = {
            "not xml": (b"<vzkt>", "Download:Load update config file fail!"),
            "no version": (b"<vzkt/>", "Download:Can't find the element of version int update config file!"),
            "no FileName": (description_xml(7, None, "0" * 32),
                            "Download:Can't find the element of filename int update config file!"),
            "path in FileName": (description_xml(7, "../x.run", "0" * 32),
                                 "Download:Can't find the element of filename int update config file!"),
        }
        for label, (body, text) in cases.items():
            with self.subTest(label):
                self.setUp()
                self.write(self.work_file("kwzupdate.xml"), body)
                url = self.offer()
                self.run_updater(command_line("download", url))
                self.assert_logged(text)
                self.assertEqual(self.site.requests, [])
                self.assert_work_files()

    # --- update mode ------------------------------------------------------------

    def test_update_mode_starts_the_verified_package(self) -> None:
        self.cache(version=7, force="1")
        self.run_updater(command_line("update", self.server.url("/kf/kwzupdate.xml")))
        self.assertEqual(self.installer_args(), ["-ForceUpdate=1"])
        entries = self.entries()
        self.assertIn("Start to udpate!", entries)
        self.assertIn("ShellExecute:" + self.work_file("setup.run") + " -ForceUpdate=1", entries)
        self.assertEqual(self.site.requests, [])
        self.assert_work_files()

    def test_update_mode_refuses_what_it_cannot_verify(self) -> None:
        cases = {
            "no description": (None, 'Update:Load update config file fail!\r\nThe File is "{path}"', True),
            "no version": (b"<vzkt/>", "Update:Can't find the element of version int update config file!", True),
            "bad digest": (description_xml(7, "setup.run", md5_hex(b"x")), "Update:md5 compare fail!", False),
            "no digest": (description_xml(7, "setup.run"), "Update:md5 compare fail!", False),
            "no FileName": (description_xml(7, None, md5_hex(self.package)),
                            "Update:Can't find the element of FileName int update config file!", True),
            "path in FileName": (description_xml(7, "../evil.run", md5_hex(self.package)),
                                 "Update:Can't find the element of FileName int update config file!", True),
        }
        for label, (description, text, package_stays) in cases.items():
            with self.subTest(label):
                self.setUp()
                self.write(self.work_file("setup.run"), self.package)
                self.write(os.path.join(self.root, "evil.run"), self.package)
                path = self.work_file("kwzupdate.xml")
                if description is not None:
                    self.write(path, description)
                self.run_updater(command_line("update", "x"))
                self.assertIn(text.format(path=path), self.entries())
                self.assert_installer_not_run()
                self.assert_work_files(*(["setup.run"] if package_stays else []))

    # --- the program's entry --------------------------------------------------

    def test_command_line_errors(self) -> None:
        url = self.server.url("/kf/kwzupdate.xml")
        too_few = "The number of parames is less than 5!"
        cases = [
            ([], "", too_few),
            ([SEP * 3], SEP * 3, too_few),
            ([command_line("download", url)[: -len(SEP + "1" + SEP)]], None, too_few),
            # Spaces do not separate fields.
            (["download", NOT_CUSTOM, "Update", url, "1"], f"download {NOT_CUSTOM} Update {url} 1", too_few),
            ([command_line("Download", url)], None, "The param is error!"),
            ([command_line("install", url)], None, "The param is error!"),
        ]
        for argv, cmd, text in cases:
            with self.subTest(argv=argv):
                self.setUp()
                err = self.run_updater(argv, expect=1)
                self.assertIn("参数错误", err)
                entries = self.entries()
                self.assertEqual(entries[0], "@@@@ Start@@@@")
                if cmd is not None:
                    self.assertEqual(entries[1], "Cmd:" + cmd)
                self.assertIn(text, entries)
                self.assertEqual(entries[-1], "@@@@ End@@@@")
                self.assertEqual(self.site.requests, [])
                self.assert_work_files()

    def test_fields_split_at_runs_of_separators_and_joined_arguments(self) -> None:
        url = self.offer()
        # Several arguments are joined with spaces; runs of '"' and '@' are one
        # separator; the leading space of " 1" is skipped like atoi does.
        line = 'download"@@"' + NOT_CUSTOM + '""Update@' + url + '"@"'
        self.run_updater([line, '1"@"'])
        self.assertEqual(self.installer_args(), [])
        self.assertIn("It's Server Edition Relese!", self.entries())

    def test_source_with_a_separator_shifts_the_fields(self) -> None:
        self.offer()
        shifted = self.server.url("/kf@x/kwzupdate.xml")
        self.run_updater(command_line("download", shifted))
        # The source is cut at "@" and its rest, "x/kwzupdate.xml", becomes the
        # edition number.
        self.assertIn("It's Server Edition Unkown!", self.entries())
        self.assert_logged(f'fail!ErrorCode:(404),return:(22)\r\nThe url is "{self.server.url("/kf")}".')
        self.assertEqual(self.site.requests, ["/kf"])

    def test_edition_texts(self) -> None:
        for edition, text in (("1", "Relese"), ("2", "Test"), ("3", "Devel"), ("100", "Custom"), ("abc", "Unkown"),
                              ("7", "Unkown")):
            with self.subTest(edition=edition):
                self.setUp()
                self.run_updater(command_line("download", self.server.url("/none"), edition=edition))
                self.assertIn(f"It's Server Edition {text}!", self.entries())

    def test_second_instance_is_refused(self) -> None:
        url = self.offer()
        self.site.hold("/kf/kwzupdate.xml")
        first = self.start(command_line("download", url))
        self.addCleanup(lambda: first.poll() is None and first.kill())
        self.assertTrue(self.site.wait_for_request("/kf/kwzupdate.xml", 60), "the first updater did not ask")

        before = len(self.entries())
        self.run_updater(command_line("download", url), expect=1)
        self.assertEqual(self.entries()[before:], ["@@@@ Start@@@@", "The Instance is already exists!", "@@@@ End@@@@"])

        self.site.release("/kf/kwzupdate.xml")
        first.communicate(timeout=60)
        self.assertEqual(first.returncode, 0)
        self.assertEqual(self.installer_args(), [])

        # The lock went with the first process: the folder's lock file is free.
        with open(os.path.join(self.runtime, "KWZKFUpdater.exe.lock"), "rb") as f:
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)

    def test_lock_held_by_another_process(self) -> None:
        lock_path = os.path.join(self.runtime, "KWZKFUpdater.exe.lock")
        with open(lock_path, "wb") as f:
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
            self.run_updater(command_line("download", self.offer()), expect=1)
        self.assertEqual(self.entries(), ["@@@@ Start@@@@", "The Instance is already exists!", "@@@@ End@@@@"])
        self.assertEqual(self.site.requests, [])

    def gated_installer(self, gate: str, body: str, exit_code: int = 0) -> bytes:
        """A package that notes its start, waits (60 s at most) for the gate, runs body, and exits."""
        return (
            "#!/bin/sh\n"
            f'out="{self.record}"\n'
            'touch "$out.started"\n'
            f'i=0; while [ ! -e "{gate}" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n'
            f"{body}"
            'printf "%s\\n" ended > "$out.tmp"\n'
            'mv "$out.tmp" "$out"\n'
            f"exit {exit_code}\n"
        ).encode()

    def wait_for_file(self, path: str) -> None:
        deadline = time.monotonic() + 60
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                self.fail(f"{path} did not appear\n" + self.log())
            time.sleep(0.02)

    def lock_is_free(self) -> bool:
        with open(os.path.join(self.runtime, "KWZKFUpdater.exe.lock"), "rb") as f:
            try:
                fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                return False
            return True

    def test_installer_keeps_the_single_instance_lock_until_it_ends(self) -> None:
        gate = os.path.join(self.root, "gate")
        self.package = self.gated_installer(gate, "")
        url = self.offer()
        first = self.start(command_line("download", url))
        self.addCleanup(lambda: first.poll() is None and first.kill())
        self.addCleanup(lambda: open(gate, "w").close())
        self.wait_for_file(self.record + ".started")

        # While the installer runs no second update starts, in either mode.
        for mode in ("download", "update"):
            before = len(self.entries())
            self.run_updater(command_line(mode, url), expect=1)
            self.assertEqual(self.entries()[before:],
                             ["@@@@ Start@@@@", "The Instance is already exists!", "@@@@ End@@@@"])
        self.assertFalse(self.lock_is_free())
        self.assertIsNone(first.poll())

        open(gate, "w").close()
        first.communicate(timeout=60)
        self.assertEqual(first.returncode, 0)
        self.assertEqual(self.installer_args(), ["ended"])
        entries = self.entries()
        self.assertEqual(entries[-3:], ["Update:The installer ended!ExitCode:(0)", "Update:delete the setupFile:1",
                                        "@@@@ End@@@@"])
        self.assertEqual(self.site.requests, ["/kf/kwzupdate.xml", "/kf/setup.run"])
        self.assert_work_files()
        self.assertTrue(self.lock_is_free())

    def test_what_the_installer_leaves_running_holds_no_lock(self) -> None:
        gate = os.path.join(self.root, "gate")
        self.addCleanup(lambda: open(gate, "w").close())
        # The installer starts a program that outlives it (as one that starts
        # the new client would) and fails with 3.
        child = (f'( i=0; while [ ! -e "{gate}" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done; '
                 'touch "$out.child" ) </dev/null >/dev/null 2>&1 &\n')
        self.package = self.gated_installer(os.path.join(self.root, "open"), child, exit_code=3)
        open(os.path.join(self.root, "open"), "w").close()
        self.run_updater(command_line("download", self.offer()))

        self.assertIn("Update:The installer ended!ExitCode:(3)", self.entries())
        self.assertIn("Update:delete the setupFile:1", self.entries())
        self.assertFalse(os.path.exists(self.record + ".child"))
        self.assertTrue(self.lock_is_free())
        open(gate, "w").close()
        self.wait_for_file(self.record + ".child")

    def test_log_is_kept_until_it_outgrows_its_cap(self) -> None:
        log = self.work_file("KWZUpdateLog.txt")
        for size, kept in ((102400, True), (102401, False)):
            with self.subTest(size=size):
                self.write(log, b"x" * size)
                self.run_updater([], expect=1)
                with open(log, "rb") as f:
                    content = f.read()
                self.assertEqual(content.startswith(b"x" * size), kept)
                self.assertIn(b"@@@@ Start@@@@", content)


def load_tests(loader: unittest.TestLoader, tests: unittest.TestSuite, pattern: Optional[str]) -> unittest.TestSuite:
    """KWZKF_TEST_SHARD="i/n" keeps every n-th case from the i-th on, so that n runs share the cases."""
    shard = os.environ.get("KWZKF_TEST_SHARD")
    if not shard:
        return tests
    index, count = (int(part) for part in shard.split("/"))
    names = loader.getTestCaseNames(UpdaterProgram)
    return unittest.TestSuite(UpdaterProgram(name) for k, name in enumerate(names) if k % count == index)


if __name__ == "__main__":
    unittest.main()
