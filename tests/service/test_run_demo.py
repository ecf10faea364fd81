"""The newcomer's run, with a scripted stand-in for the client program."""

from __future__ import annotations

import contextlib
import io
import os
import queue
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from . import run_demo

TESTS_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def write_fake_client(folder: str) -> str:
    client = os.path.join(folder, "kwzkf_headless")
    with open(client, "w") as f:
        f.write(f'#!/bin/sh\ncd "{TESTS_DIR}" && exec "{sys.executable}" -m service.fake_client "$@"\n')
    os.chmod(client, stat.S_IRWXU)
    return client


def assert_in_order(test: unittest.TestCase, text: str, expected) -> None:
    position = 0
    for line in expected:
        found = text.find(line, position)
        test.assertGreaterEqual(found, 0, f"{line!r} missing or out of order in:\n{text}")
        position = found + len(line)


def client_log(folder: str) -> str:
    with contextlib.suppress(OSError), open(os.path.join(folder, "client.log"), errors="replace") as f:
        return "\nclient.log:\n" + f.read()
    return ""


def process_gone(pid: int) -> bool:
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    # A zombie that nobody reaped is gone as well.
    with contextlib.suppress(OSError), open(f"/proc/{pid}/stat") as f:
        return f.read().split(")")[-1].split()[0] == "Z"
    return False


class RunDemoTest(unittest.TestCase):
    def setUp(self) -> None:
        self.tmp = tempfile.TemporaryDirectory(prefix="kwzkf-demo-")
        self.client = write_fake_client(self.tmp.name)
        self.folder = os.path.join(self.tmp.name, "run")
        self.shots = os.path.join(self.tmp.name, "pictures")

    def tearDown(self) -> None:
        self.tmp.cleanup()

    def test_signs_in_answers_the_first_visitor_and_signs_out_in_plain_words(self) -> None:
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = run_demo.main(["--client", self.client, "--folder", self.folder, "--unattended",
                                    "--shots", self.shots])
        text = out.getvalue()
        self.assertEqual(status, 0, text)
        assert_in_order(self, text, [
            f"Run folder: {self.folder}",
            "Starting the client kwzkf_headless (the windows of KWZKF, with a driver for this script)",
            "The login window shows the account demo with its remembered password; automatic sign-in "
            "unticked, then 登录 pressed.",
            "User centre: login of demo accepted (the password travelled as its MD5 digest)",
            "User centre: the user record was read",
            "User centre: the list of modules was read",
            "Message server 127.0.0.1: signed in as demo (user 5001)",
            "Your state: off line -> on line",
            "The client loaded the company's data with 2 remote-API calls (clerk info, clerk state)",
            "asked for messages left while you were off line",
            "The client says: signed in, main window open, tray icon shown, local database opened",
            "Visitor 刘女士 (70101) arrived at 示例商城",
            "Visitor 刘女士 (70101) wrote: 你好，请问智能手表有货吗？",
            "You wrote to visitor 刘女士 (70101): " + run_demo.ANSWER,
            "Visitor 刘女士 (70101) is typing: 这款手表",
            "Visitor 吴先生 (70102) offers you the file hello.txt",
            "Visitor 吴先生 (70102) wrote: 明白了 <谢谢> & 再见",
            "Visitor 刘女士 (70101) left",
            "The demo visitors' script is over (12 steps)",
            "Exiting the client through its tray menu",
            "Your state: on line -> off line",
            "Message server 127.0.0.1: signed out",
            "User centre: logged out",
            "What happened:",
            "Signed in as 演示客服 (account demo, clerk 9001) at message server 127.0.0.1.",
            "Visitors seen: 2 (刘女士 (70101), 吴先生 (70102)).",
            "Lines exchanged: 5 from visitors, 1 from you.",
            "Signed out: yes (message server and user centre).",
            "The client ended normally (exit code 0).",
            f"Picture of the login window with the demo account: {self.shots}/login_window.png",
            f"Picture of the main window with the demo visitors: {self.shots}/main_window.png",
            f"Picture of the chat with the first visitor, answered: {self.shots}/chat.png",
            f"The client's output: {self.folder}/client.log",
            f"Screenshots: {self.shots}",
            f"Run folder: {self.folder}",
        ])
        self.assertNotIn("Pictures not taken", text)
        for name, _ in run_demo.SHOTS:
            with open(os.path.join(self.shots, name), "rb") as picture:
                self.assertEqual(picture.read(8), b"\x89PNG\r\n\x1a\n", name)
        for unclear in ("dbopen", "(0, 5001)", "CVZBase", "SDTXTMSG", "last state"):
            self.assertNotIn(unclear, text)

    def test_the_run_folder_is_emptied_and_reused_and_a_foreign_folder_is_refused(self) -> None:
        os.makedirs(os.path.join(self.folder, "clients", "a"))
        with open(os.path.join(self.folder, run_demo.FOLDER_MARK), "w"):
            pass
        with open(os.path.join(self.folder, "clients", "a", "old"), "w"):
            pass
        lock = run_demo.prepare_folder(self.folder)
        self.assertNotIsInstance(lock, str)
        self.assertEqual(os.listdir(self.folder), [run_demo.FOLDER_MARK])
        self.assertEqual(stat.S_IMODE(os.stat(self.folder).st_mode), 0o700)
        self.assertRegex(run_demo.prepare_folder(self.folder), "another demo run uses")
        lock.close()

        foreign = os.path.join(self.tmp.name, "mine")
        os.makedirs(foreign)
        with open(os.path.join(foreign, "notes.txt"), "w") as f:
            f.write("keep me")
        self.assertRegex(run_demo.prepare_folder(foreign), "holds files of something else")
        self.assertEqual(os.listdir(foreign), ["notes.txt"])


class RunEventOrderTest(unittest.TestCase):
    """The services log on their own: an event a later step waits for may come, and be shown,
    while an earlier step still waits."""

    class Events:
        def __init__(self, events) -> None:
            self.events = events

        def since(self, seq: int):
            return [e for e in self.events if e["seq"] >= seq]

        def wait(self, *_args) -> None:
            pass

    def test_an_event_shown_while_an_earlier_step_waited_still_counts(self) -> None:
        events = [{"seq": 0, "service": "message_server", "kind": "offline", "host": "127.0.0.1"},
                  {"seq": 1, "service": "remote_api", "kind": "clerk_state", "clerkid": 9001, "state": 1}]
        launcher = type("L", (), {"events": self.Events(events)})()
        client = type("C", (), {"poll": lambda self: None})()
        run = run_demo.Run(launcher, client, run_demo.Story({"uid": 5001, "name": "demo", "clerk_id": 9001}))
        with contextlib.redirect_stdout(io.StringIO()):
            self.assertIsNotNone(run.seen_or_until(lambda e: e["kind"] == "clerk_state", 0))
            # No further event comes: only what was shown can answer.
            self.assertIsNotNone(run.seen_or_until(lambda e: e["kind"] == "offline", 0))


class RunDemoSignalTest(unittest.TestCase):
    """Ctrl-C in the terminal reaches the runner's whole process group; SIGTERM only the runner.
    Either ends the demo as a clerk would end the client."""

    def run_until_then(self, mark: str, send, expected, options=()) -> None:
        with tempfile.TemporaryDirectory(prefix="kwzkf-demo-") as tmp:
            client = write_fake_client(tmp)
            folder = os.path.join(tmp, "run")
            runner = subprocess.Popen(
                [sys.executable, "-m", "service.run_demo", "--client", client, "--folder", folder, "--stay",
                 "--unattended", *options],
                cwd=TESTS_DIR, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                start_new_session=True)  # a group of its own, as a terminal's foreground job
            lines: "queue.Queue[str]" = queue.Queue()
            reader = threading.Thread(target=lambda: [lines.put(line) for line in runner.stdout], daemon=True)
            reader.start()
            seen = []
            try:
                # Each step of the demo prints a line: 60 s without one is a stall.
                deadline = time.monotonic() + 60
                while not any(mark in line for line in seen):
                    self.assertLess(time.monotonic(), deadline,
                                    "the demo stalled:\n" + "".join(seen) + client_log(folder))
                    with contextlib.suppress(queue.Empty):
                        seen.append(lines.get(timeout=1))
                        deadline = time.monotonic() + 60
                pid_file = os.path.join(folder, "clients", "a", "home", "fake_client.pid")
                while not os.path.exists(pid_file):  # the client is starting
                    self.assertLess(time.monotonic(), deadline, "the client did not start")
                    time.sleep(0.05)
                send(runner)
                with open(pid_file) as f:
                    client_pid = int(f.read())
                status = runner.wait(60)
            finally:
                if runner.poll() is None:
                    os.killpg(runner.pid, signal.SIGKILL)
                    runner.wait(60)
            reader.join(60)
            runner.stdout.close()
            while not lines.empty():
                seen.append(lines.get())
            text = "".join(seen)
            self.assertEqual(status, 0, text + client_log(folder))
            if callable(expected):
                expected = expected(text)
            assert_in_order(self, text, ["ending the demo; the clerk signs out first",
                                         "Exiting the client through its tray menu"] + expected +
                            ["The client ended normally (exit code 0)."])
            self.assertNotIn("Traceback", text)
            self.assertTrue(process_gone(client_pid), f"the client {client_pid} outlived the runner")
            with open(os.path.join(folder, "clients", "a", "home", "fake_client.display")) as f:
                self.display = f.read()

    SIGNED_OUT = ["Your state: on line -> off line", "signed out", "User centre: logged out", "Signed out: yes"]

    def test_ctrl_c_signs_the_clerk_out_and_prints_the_summary(self) -> None:
        self.run_until_then("Ctrl-C ends the demo", lambda runner: os.killpg(runner.pid, signal.SIGINT),
                            self.SIGNED_OUT)

    def test_sigterm_to_the_runner_ends_the_client_with_it(self) -> None:
        self.run_until_then("Ctrl-C ends the demo", lambda runner: runner.send_signal(signal.SIGTERM),
                            self.SIGNED_OUT)

    def test_ctrl_c_at_the_login_window_ends_the_client_through_its_tray_as_well(self) -> None:
        # Ctrl-C while the login window shows: the client leaves without a sign-in to undo. On a
        # busy machine the script may have pressed 登录 before the signal lands; then the clerk
        # has signed in and must sign out. The summary must tell which of the two happened.
        def expected(text: str) -> list:
            if "  Signed in as " in text:
                return self.SIGNED_OUT
            return ["Not signed in (stopped before the sign-in)."]

        self.run_until_then("Starting the client", lambda runner: os.killpg(runner.pid, signal.SIGINT),
                            expected)

    @unittest.skipUnless(shutil.which("xvfb-run") and shutil.which("Xvfb"), "xvfb-run is not installed")
    def test_ctrl_c_under_xvfb_lets_the_client_sign_out_before_its_x_server_ends(self) -> None:
        self.run_until_then("Ctrl-C ends the demo", lambda runner: os.killpg(runner.pid, signal.SIGINT),
                            self.SIGNED_OUT, ("--xvfb",))
        self.assertRegex(self.display, r"^:[0-9]+$")
        servers = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            with contextlib.suppress(OSError), open(f"/proc/{pid}/cmdline", "rb") as f:
                words = f.read().split(b"\0")
                if os.path.basename(words[0]) == b"Xvfb" and self.display.encode() in words:
                    servers.append(pid)
        self.assertEqual(servers, [], f"the X server of {self.display} outlived the run")


if __name__ == "__main__":
    unittest.main()
