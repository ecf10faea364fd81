"""The newcomer's run: the demo clerk works with the real client against the simulated service.

    cd tests && python3 -m service.run_demo --client PATH [--folder DIR] [--stay] [--unattended]
        [--xvfb] [--shots DIR]

Starts the whole simulated service (launch.py) with its program folder in DIR,
copies the client there (kwzkf_e2e: the windows of KWZKF with a driver that
only this script uses; the artwork, sounds and emoticons beside the program are
linked into the program folder), starts it with the demo account on its
command line, so that its login window shows that account, and tells, as it
happens, what the service saw: the login, the sign-in, the loading, the
clerk's state, the demo visitors (who arrive, browse, type, chat, offer a file
and leave, on the world's "demo" script), pulses, then the exit through the
tray menu, the sign-out and the logout.

With a display the clerk at the screen works with the windows: the login
window signs in by itself after 1.5 s (or at 登录), and the clerk answers the
visitors; the run lasts until the clerk exits the client from its tray menu,
or Ctrl-C here. --xvfb runs the client under xvfb-run, on a screen of its
own (scripts/run passes it when there is no display). --unattended (no one
at the screen: with --xvfb, and also without any display, on Qt's offscreen
platform) does the clerk's part through the windows: it stops the
automatic sign-in, photographs the login window and presses 登录, answers the
first visitor who writes by typing into the chat panel and pressing its send
button, photographs the main window and the chat, and exits through the tray
menu once the visitors are gone (with --stay, only at Ctrl-C). The pictures go
to --shots DIR (default DIR/screenshots).

Ctrl-C or SIGTERM at any point ends the demo the same way: the client exits
through its tray menu (it is killed only if it does not end by itself), the
summary prints, and the status is 0 when the clerk was signed in.

DIR (default: one folder per user, $XDG_CACHE_HOME/kwzkf/demo-run) is reused:
a run empties it first, and refuses a folder that holds anything but an earlier
run. Nothing outside it is written (but --shots). DIR/client.log gets the
client's output; the client's own log is ZJClerkLog.log under DIR/clients.
"""

from __future__ import annotations

import argparse
import fcntl
import glob
import os
import shutil
import signal
import socket
import subprocess
import sys
import time
import urllib.parse
import xml.etree.ElementTree as ET
from typing import Any, Callable, Dict, List, Optional

from . import world
from .launch import Launcher

STATE_NAMES = {0: "off line", 1: "on line", 2: "busy", 3: "away", 6: "on the phone"}

# What the clerk's commands on the message server are, in words.
TAG_WORDS = {
    "CLESTATU": "state notice", "SDTXTMSG": "chat line", "INPUTCLE": "typing preview",
    "SESSCLOS": "end of conversation", "SESSOPEN": "conversation reopened", "CLECLOSE": "chat closed",
    "CLEINVIT": "chat invitation", "CLEFILET": "file offer", "TRANCLER": "visitor transfer",
    "INVIREPY": "invitation answer", "SENDFILE": "file send", "RECVFILE": "file receipt",
    "FILECANC": "file cancel", "OFFLFILE": "offline file",
}

# The first line of the answer, in the world's chat-message XML.
ANSWER = "您好，我是演示客服，请问有什么可以帮您？"

# Marks a folder as a run folder of this demo, so that a later run may empty it.
FOLDER_MARK = ".kwzkf-demo-run"


def default_folder() -> str:
    cache = os.environ.get("XDG_CACHE_HOME", "")
    if not os.path.isabs(cache):  # a relative one is to be ignored
        cache = os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(cache, "kwzkf", "demo-run")


def prepare_folder(folder: str) -> Any:
    """Empties the run folder of an earlier run (or makes it) and locks it for this run.
    Returns the open lock file, or a text saying why the folder cannot be used."""
    folder = os.path.abspath(folder)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    if os.path.islink(folder) or not os.path.isdir(folder):
        return f"{folder} is no plain folder"
    if os.stat(folder).st_uid != os.getuid():
        return f"{folder} belongs to another user"
    entries = os.listdir(folder)
    if entries and FOLDER_MARK not in entries:
        return f"{folder} holds files of something else; name an empty folder or one an earlier run used"
    lock = open(os.path.join(folder, FOLDER_MARK), "a+")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        lock.close()
        return f"another demo run uses {folder}"
    for name in entries:
        if name == FOLDER_MARK:
            continue
        path = os.path.join(folder, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.unlink(path)
    os.chmod(folder, 0o700)
    return lock


def line_text(text: Any) -> str:
    """The words of a chat line (chat-message XML or plain text)."""
    text = str(text or "")
    try:
        element = ET.fromstring(text.strip())
    except ET.ParseError:
        return text.strip()
    for node in element.iter():
        if node.get("t") is not None:
            return node.get("t", "").strip()
    return text.strip()


def camel_words(name: str) -> str:
    out = ""
    for n, char in enumerate(name):
        out += (" " if n and char.isupper() and not name[n - 1].isupper() else "") + char.lower()
    return out


class Story:
    """Tells the service's events in words and keeps the figures of the summary."""

    def __init__(self, account: Dict[str, Any]) -> None:
        self.account = account
        data = world.demo_data()
        self.sites = {int(s["id"]): s["name"] for s in data["websites"]}
        self.visitors = {int(v["visitorid"]): v for v in data["visitors"]}
        self.clerk = next(c for c in data["clerks"] if c["id"] == account["clerk_id"])
        self.signed_in: Optional[Dict[str, Any]] = None
        self.seen_visitors: List[int] = []
        self.visitor_lines = 0
        self.clerk_lines = 0
        self.pulses = 0
        self.signed_out = self.logged_out = False
        self.states: List[int] = []
        self.api_calls: List[str] = []
        self.loaded = False
        self.notices: Dict[str, List[str]] = {}  # state notices not told yet: state -> receivers
        self.notice_state = ""
        self.notices_sent = 0
        self.first_chat: Optional[int] = None

    def visitor(self, visitor_id: Any) -> str:
        record = self.visitors.get(int(visitor_id or 0))
        return f"{record['name']} ({visitor_id})" if record else f"visitor {visitor_id}"

    def contact(self, key: Any) -> str:
        key = list(key or [])
        if len(key) == 2 and key[0] == 1:
            return "visitor " + self.visitor(key[1])
        if len(key) == 2 and key[0] == 0:
            return "you" if key[1] == self.account["uid"] else f"colleague {key[1]}"
        return "everybody" if not key else str(key)

    def loading_told(self) -> str:
        """The calls of the loading, in one line."""
        topics: List[str] = []
        for method in self.api_calls:
            entity = world.split_method(method)[0]
            words = camel_words(entity) if entity else method
            if words not in topics:
                topics.append(words)
        return (f"The client loaded the company's data with {len(self.api_calls)} remote-API calls "
                f"({', '.join(topics)})")

    def notices_told(self) -> Optional[str]:
        """A line for state notices when the state they tell changed; the client repeats them often."""
        pending, self.notices = self.notices, {}
        for state, receivers in pending.items():
            self.notices_sent += len(receivers)
            if state != self.notice_state:
                self.notice_state = state
                return f"State notices '{state}' sent to your colleagues and visitors"
        return None

    def tell(self, event: Dict[str, Any]) -> Optional[str]:
        service, kind = event["service"], event["kind"]
        name = self.account["name"]
        if service == "remote_api":
            if kind == "call":
                method = str(event.get("method", ""))
                self.api_calls.append(method)
                if self.loaded and world.split_method(method) == ("ChatRecord", "Add"):
                    return "Remote API: a chat record was uploaded"
                return None
            if kind == "clerk_state" and event.get("clerkid") == self.account["clerk_id"]:
                self.states.append(event.get("state"))
                if event.get("before") == event.get("state"):
                    return None  # told again with the number of visitors served
                return (f"Your state: {STATE_NAMES.get(event.get('before'), event.get('before'))} -> "
                        f"{STATE_NAMES.get(event.get('state'), event.get('state'))} (told the remote API)")
            if kind == "upload_setting":
                return "Remote API: your settings were stored"
            return None
        if service == "user_centre":
            ok = event.get("outcome") == "ok"
            why = "" if ok else f" ({event.get('outcome')}: {event.get('message', '')})"
            if kind == "login":
                digest = str(event.get("digest", ""))
                how = "as its MD5 digest" if digest.lower() == self.account["password_md5"] else "wrongly digested"
                verdict = "accepted" if ok else "refused" + why
                return f"User centre: login of {event.get('account')} {verdict} (the password travelled {how})"
            if kind == "userids":
                return f"User centre: the user record was read{why}"
            if kind == "getmodule":
                return f"User centre: the list of modules was read{why}"
            if kind == "logout":
                self.logged_out = self.logged_out or ok
                return f"User centre: logged out{why}"
            return f"User centre: {kind}{why}"
        if service == "message_server":
            host = event.get("host")
            if kind == "sign_in":
                status = event.get("status")
                if status == 0:
                    if self.signed_in is None and event.get("key") == [0, self.account["uid"]]:
                        self.signed_in = event
                    return f"Message server {host}: signed in as {name} (user {(event.get('key') or [0, 0])[1]})"
                if status == 12:
                    return f"Message server {host}: asked the client to sign in again later"
                return f"Message server {host}: refused the sign-in (status {status})"
            if kind == "pulse":
                self.pulses += 1
                status = event.get("status")
                alive = "the session is alive" if status == 0 else f"answer {status}: the session is lost"
                return f"Message server {host}: pulse answered, {alive}"
            if kind == "sign_out":
                self.signed_out = True
                return f"Message server {host}: signed out"
            if kind == "offline":
                loaded = "" if self.loaded else self.loading_told() + "\n  "
                self.loaded = True
                return f"{loaded}Message server {host}: asked for messages left while you were off line"
            if kind == "message":
                command = event.get("command") or {}
                tag = event.get("tag")
                to = self.contact(event.get("to"))
                if tag == "CLESTATU":
                    state = str(STATE_NAMES.get(command.get("state"), command.get("state")))
                    receiver = to if to == "you" else to.split()[0]
                    self.notices.setdefault(state, []).append(receiver)
                    return None
                if tag == "CLECLOSE":
                    return f"You closed the chat with {to}"
                if tag == "SDTXTMSG":
                    self.clerk_lines += 1
                    return f"You wrote to {to}: {line_text(command.get('text'))}"
                return f"Message server {host}: {TAG_WORDS.get(tag, 'command ' + str(tag))} to {to}"
            return None
        if service == "visitors":
            who = self.visitor(event.get("visitor"))
            if kind == "done":
                error = f", stopped by {event['error']}" if event.get("error") else ""
                return f"The demo visitors' script is over ({event.get('steps')} steps{error})"
            if kind == "arrive":
                if event.get("visitor") not in self.seen_visitors:
                    self.seen_visitors.append(event.get("visitor"))
                record = self.visitors.get(int(event.get("visitor") or 0), {})
                return f"Visitor {who} arrived at {self.sites.get(int(record.get('websiteid', 0)), 'a web site')}"
            if kind == "browse":
                return f"Visitor {who} opened another page"
            if kind == "type":
                return f"Visitor {who} is typing: {event.get('text', '')}"
            if kind == "chat":
                self.visitor_lines += 1
                if self.first_chat is None:
                    self.first_chat = int(event.get("visitor"))
                return f"Visitor {who} wrote: {line_text(event.get('text'))}"
            if kind == "offer":
                return f"Visitor {who} offers you the file {event.get('file_name', '')}"
            if kind == "leave":
                return f"Visitor {who} left"
            return f"Visitor {who}: {kind}"
        if service == "update":
            return f"Update site: the client looked for an update ({event.get('path')})"
        if service == "updater":
            return "The updater (a recording stand-in that downloads nothing) was started"
        return None


class Driver:
    """The headless client's driver socket (one command, its answer lines)."""

    def __init__(self, path: str) -> None:
        self.path = path
        self.sock: Optional[socket.socket] = None

    def connect(self, timeout: float, stopped: Callable[[], bool]) -> bool:
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and not stopped():
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                sock.settimeout(60)
                sock.connect(self.path)
                self.sock = sock
                self.file = sock.makefile("rb")
                return True
            except OSError:
                sock.close()
                time.sleep(0.2)
        return False

    def command(self, line: str) -> str:
        if self.sock is None:
            return "error no driver"
        try:
            self.sock.sendall(line.encode() + b"\n")
            return self.file.readline().decode("utf-8", "replace").rstrip("\n") or "error no answer"
        except OSError as exc:
            return f"error {exc}"

    def close(self) -> None:
        if self.sock is not None:
            self.file.close()
            self.sock.close()
            self.sock = None


def status_words(answer: str) -> str:
    """The driver's "status" answer in words."""
    if not answer.startswith("ok "):
        return f"no status ({answer})"
    fields = dict(item.split("=", 1) for item in answer.split()[1:] if "=" in item)
    parts = ["signed in" if fields.get("state") == "3" else f"login step {fields.get('state')}"]
    parts.append("main window open" if fields.get("main") == "1" else "no main window")
    if fields.get("tray") == "1":
        parts.append("tray icon shown")
    if "dbopen" in fields:
        opened = fields["dbopen"] == "0"
        parts.append("local database opened" if opened else f"local database failed ({fields['dbopen']})")
    return ", ".join(parts)


class Run:
    def __init__(self, launcher: Launcher, client: subprocess.Popen, story: Story) -> None:
        self.launcher = launcher
        self.client = client
        self.story = story
        self.next = 0
        self.told: List[Dict[str, Any]] = []  # every event shown so far
        self.stop_signal: Optional[str] = None
        self.told_stop = False

    def stopped(self) -> bool:
        if self.stop_signal and not self.told_stop:
            self.told_stop = True
            print(f"\n{self.stop_signal}: ending the demo; the clerk signs out first", flush=True)
        return self.stop_signal is not None

    def show_new(self, predicate: Callable[[Dict[str, Any]], bool] = lambda e: False) -> Optional[Dict[str, Any]]:
        found = None
        for event in self.launcher.events.since(self.next):
            self.next = event["seq"] + 1
            self.told.append(event)
            line = self.story.tell(event)
            if line:
                notices = self.story.notices_told()
                if notices:
                    print("  " + notices, flush=True)
                print("  " + line, flush=True)
            if found is None and predicate(event):
                found = event
        notices = self.story.notices_told()
        if notices:
            print("  " + notices, flush=True)
        return found

    def seen_or_until(self, predicate: Callable[[Dict[str, Any]], bool], timeout: float) -> Optional[Dict[str, Any]]:
        """As until, but an event already shown counts: the services log on their own, so an event
        may be shown while an earlier step still waits for another one."""
        return next((e for e in self.told if predicate(e)), None) or self.until(predicate, timeout)

    def until(self, predicate: Callable[[Dict[str, Any]], bool], timeout: float,
              each: Callable[[], None] = lambda: None, stoppable: bool = True) -> Optional[Dict[str, Any]]:
        """Tells events as they come until one satisfies predicate, the client ends, a stop is asked
        (when stoppable), or timeout."""
        deadline = time.monotonic() + timeout
        while True:
            found = self.show_new(predicate)
            if found is not None:
                return found
            each()
            if self.client.poll() is not None or time.monotonic() > deadline or (stoppable and self.stopped()):
                return None
            self.launcher.events.wait({"seq": self.next}, self.next, 0.2)


# The program folder's files that lie beside the client program in the build.
ARTWORK_FOLDERS = ("Emotions", "Skins", "Sound")

# The pictures of an unattended run, in the order they are taken: (file, what it shows).
SHOTS = (("login_window.png", "the login window with the demo account"),
         ("main_window.png", "the main window with the demo visitors"),
         ("chat.png", "the chat with the first visitor, answered"))


# The screen of a common desktop, for a run under xvfb-run.
XVFB_SCREEN = "1920x1080x24"


def quoted(text: str) -> str:
    return urllib.parse.quote(text, safe="")


def end_group(process: subprocess.Popen, signum: int) -> None:
    """Signals the client's session: the client, and with --xvfb the X server it runs on."""
    try:
        os.killpg(process.pid, signum)
    except ProcessLookupError:
        pass


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--client", required=True, help="the client program with the driver (kwzkf_e2e)")
    parser.add_argument("--folder", help=f"the run folder, reused (default {default_folder()})")
    parser.add_argument("--stay", action="store_true", help="keep the client running until Ctrl-C")
    parser.add_argument("--unattended", action="store_true",
                        help="no one at the screen: sign in, answer the first visitor and photograph the windows")
    parser.add_argument("--shots", help="where an unattended run's pictures go (default FOLDER/screenshots)")
    parser.add_argument("--xvfb", action="store_true",
                        help="run the client under xvfb-run, on a screen of its own (implies --unattended)")
    args = parser.parse_args(argv)

    folder = os.path.abspath(args.folder or default_folder())
    lock = prepare_folder(folder)
    if isinstance(lock, str):
        print(f"run: {lock}", file=sys.stderr)
        return 1
    demo = Demo(args, folder)
    previous = {s: signal.signal(s, demo.on_signal) for s in (signal.SIGINT, signal.SIGTERM)}
    try:
        return demo.run()
    finally:
        for s, handler in previous.items():
            signal.signal(s, handler)
        lock.close()


class Clerk:
    """The clerk's part of an unattended run, done through the windows over the driver."""

    def __init__(self, run: Run, driver: Driver, shots: str) -> None:
        self.run = run
        self.driver = driver
        self.shots = shots
        self.written: List[str] = []
        self.failed: List[str] = []
        self.answered: Optional[int] = None
        self.retry_at = 0.0
        self.chat_shown = False

    def wait(self, check: Callable[[], bool], timeout: float) -> bool:
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if check():
                return True
            if self.run.client.poll() is not None or self.run.stopped():
                return False
            self.run.show_new()
            time.sleep(0.05)
        return False

    def shoot(self, name: str) -> None:
        path = os.path.join(self.shots, name)
        answer = self.driver.command("screenshot " + quoted(path))
        if answer == "ok" and os.path.isfile(path):
            self.written.append(name)
        else:
            self.failed.append(name)
            print(f"  (no picture {name}: {answer})", flush=True)

    def sign_in(self) -> None:
        """The login window shows the demo account: its automatic sign-in is stopped, the window
        photographed, and 登录 pressed, as a clerk would."""
        if not self.wait(lambda: self.driver.command("widget-text loginAccount").startswith("ok"), 60):
            print("  (the login window did not show within 60 s)", flush=True)
            return
        account = urllib.parse.unquote(self.driver.command("widget-text loginAccount")[3:])
        stopped = self.driver.command("widget-click loginAutoLogin") == "ok"
        # Had the automatic sign-in come first, the form is gone and the running sign-in shows.
        if stopped and self.driver.command("widget-text loginButton").startswith("ok"):
            print(f"The login window shows the account {account} with its remembered password; "
                  "automatic sign-in unticked, then 登录 pressed.", flush=True)
            self.shoot(SHOTS[0][0])
            self.driver.command("widget-click loginButton")
        else:
            print(f"The login window showed the account {account} and signed in by itself.", flush=True)
            self.shoot(SHOTS[0][0])

    def answer_first(self, visitor: Optional[int]) -> None:
        """Answers the first visitor who wrote: the chat shown in the panel, the answer typed into its
        input and sent with its button; retried until the window has the visitor."""
        if visitor is None or self.answered is not None or time.monotonic() < self.retry_at:
            return
        self.retry_at = time.monotonic() + 0.5
        if SHOTS[1][0] not in self.written + self.failed:
            # The main window once its conversation list holds the visitor's line.
            self.wait(lambda: self.driver.command("widget-rows conversationList") not in ("ok []", "ok [ ]"), 10)
            self.shoot(SHOTS[1][0])
        if self.driver.command(f"chat-current 1 {visitor}") != "ok 0":
            return
        state = self.driver.command("panel-state")
        if f'"visitor":[1,{visitor}]' not in state.replace(" ", ""):
            return
        if not self.driver.command("panel-type " + quoted(ANSWER)).startswith("ok"):
            return
        if self.driver.command("panel-send").startswith("ok"):
            self.answered = visitor

    def shoot_chat(self) -> None:
        """The chat, once the answer shows in its log."""
        if self.chat_shown or self.answered is None:
            return
        if ANSWER in urllib.parse.unquote(self.driver.command("panel-log")[3:]):
            self.chat_shown = True
            time.sleep(0.3)  # the log's page paints its new line
            self.shoot(SHOTS[2][0])


class Demo:
    def __init__(self, args: argparse.Namespace, folder: str) -> None:
        self.args = args
        self.folder = folder
        self.stop_signal: Optional[str] = None
        self.run_: Optional[Run] = None
        self.clerk: Optional[Clerk] = None
        self.exited_by_clerk = False
        self.unattended = bool(args.unattended or args.xvfb)
        self.shots = os.path.abspath(args.shots or os.path.join(folder, "screenshots"))

    def on_signal(self, signum: int, _frame: Any) -> None:
        if self.stop_signal is not None:
            raise KeyboardInterrupt  # asked twice: no more waiting for the client
        self.stop_signal = "Ctrl-C" if signum == signal.SIGINT else signal.Signals(signum).name
        if self.run_ is not None:
            self.run_.stop_signal = self.stop_signal

    def run(self) -> int:
        args, folder = self.args, self.folder
        client_path = os.path.abspath(args.client)
        program = os.path.basename(client_path)
        # The client runs from a copy in the program folder, so that every folder
        # it derives from its own path (the update work folder beside it) lies in
        # the run folder too. The updater it starts is the recording stand-in.
        standin = os.path.join(os.path.dirname(os.path.abspath(__file__)), "updater_standin.py")
        beside = os.path.dirname(client_path)
        links = [f"{name}={os.path.join(beside, name)}" for name in ARTWORK_FOLDERS
                 if os.path.isdir(os.path.join(beside, name))]
        launcher = Launcher(folder, install=[f"{program}={client_path}", f"KWZKFUpdater={standin}"], link=links)
        try:
            d = launcher.start()
        except Exception as exc:
            print(f"run: the simulated service did not start: {type(exc).__name__}: {exc}", file=sys.stderr)
            launcher.stop()
            return 1
        account = d["account"]
        story = Story(account)
        print(f"Run folder: {folder} (the next run empties and reuses it)")
        print("The simulated service is up on this machine: user centre, remote API with the demo company "
              "(2 web sites, 5 colleagues in 2 groups), web services, 3 message servers, update site.")
        env = dict(os.environ, **d["clients"]["a"])
        driver_path = os.path.join(env["XDG_RUNTIME_DIR"], "kwzkf-driver")
        env["KWZKF_HEADLESS_CONTROL"] = driver_path
        env.pop("KWZKF_HEADLESS_QUIET", None)
        env.pop("KWZKF_HEADLESS_CLOCK", None)
        if self.args.xvfb:
            env["QT_QPA_PLATFORM"] = "xcb"
        elif not (os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY")):
            # No screen at all: Qt's offscreen platform, and no one to work the windows.
            env["QT_QPA_PLATFORM"] = "offscreen"
            self.unattended = True
        if self.unattended:
            os.makedirs(self.shots, exist_ok=True)
        windows_log = os.path.join(folder, "client.log")
        if self.unattended:
            screen = f"under xvfb-run ({XVFB_SCREEN}): " if self.args.xvfb else ""
            how = (f"{screen}no one is at the screen, so this script signs in through the login window, answers "
                   "the first visitor through the chat panel and photographs the windows")
        else:
            how = ("its login window shows the demo account and signs in after 1.5 s (or press 登录); "
                   "then answer the visitors in the chat, and exit from the tray menu (退出) or press Ctrl-C here")
        print(f"Starting the client {program} (the windows of KWZKF, with a driver for this script) as "
              f"{story.clerk['name']} (account {account['name']}): {how}.",
              flush=True)
        if not links:
            print(f"  (no artwork beside {client_path}: the windows show without their pictures)", flush=True)
        with open(windows_log, "wb") as log:
            # A session of its own: Ctrl-C in the terminal reaches the runner only,
            # which then ends the client the way a clerk would.
            command = [os.path.join(d["program_dir"], program), account["name"], account["password"]]
            if self.args.xvfb:
                # The X server lives in the client's session: the terminal's Ctrl-C reaches neither,
                # and it ends with the client.
                command = ["xvfb-run", "-a", "-s", f"-screen 0 {XVFB_SCREEN}"] + command
            client = subprocess.Popen(command,
                                      env=env, cwd=folder, stdout=log, stderr=subprocess.STDOUT,
                                      start_new_session=True)
        run = self.run_ = Run(launcher, client, story)
        run.stop_signal = self.stop_signal
        driver = Driver(driver_path)
        exit_code: Optional[int] = None
        forced = False
        try:
            try:
                self.serve(run, driver, account)
                if client.poll() is None:
                    if driver.sock is None:
                        # Stopped before the driver answered: its tray is there already.
                        driver.connect(30, lambda: client.poll() is not None)
                    print("Exiting the client through its tray menu", flush=True)
                    answer = self.exit_through_tray(driver, client)
                    if not answer.startswith("ok"):
                        print(f"  the client did not take the exit ({answer}); ending it with SIGTERM", flush=True)
                        end_group(client, signal.SIGTERM)
                else:
                    self.exited_by_clerk = True
                if story.signed_in is not None:
                    run.until(lambda e: e["service"] == "user_centre" and e["kind"] == "logout", 60,
                              stoppable=False)
                try:
                    exit_code = client.wait(60)
                except subprocess.TimeoutExpired:
                    print("  the client did not end within 60 s; killed", flush=True)
                    end_group(client, signal.SIGKILL)
                    exit_code = client.wait(60)
                run.show_new()
            except KeyboardInterrupt:
                forced = True
                print("\nAsked twice: the client is killed without signing out", flush=True)
        finally:
            driver.close()
            if client.poll() is None:
                end_group(client, signal.SIGKILL)
                client.wait(60)
            launcher.stop()
            if exit_code is None:
                exit_code = client.returncode
        self.summary(story, exit_code, windows_log)
        if forced:
            return 130
        # Stopped before the sign-in is an end as asked, too.
        return 0 if exit_code == 0 and (story.signed_in is not None or self.stop_signal) else 1

    @staticmethod
    def exit_through_tray(driver: Driver, client: subprocess.Popen) -> str:
        """The tray menu's 退出 and the question's 确定; a stand-in tray takes "exit yes" at once."""
        answer = driver.command("exit yes")
        if answer.startswith("ok") or driver.sock is None:
            return answer
        answer = driver.command("tray-menu")
        if answer != "ok":
            return answer
        deadline = time.monotonic() + 20
        # The row reads 結束 on a Traditional Chinese desktop, the question's button 確定.
        while not any(driver.command("menu-click " + quoted(row)) == "ok" for row in ("退出", "結束")):
            if time.monotonic() > deadline:
                return "error no 退出 in the tray menu"
            time.sleep(0.1)
        # The question whether to leave; the client may end before it is answered.
        deadline = time.monotonic() + 20
        while client.poll() is None and time.monotonic() < deadline:
            if any(driver.command("button-click " + quoted(button)) == "ok" for button in ("确定", "確定")):
                break
            time.sleep(0.1)
        return "ok"

    def serve(self, run: Run, driver: Driver, account: Dict[str, Any]) -> None:
        """From the start to the moment the client should exit."""
        story, client = run.story, run.client
        if not driver.connect(60, lambda: run.stopped() or client.poll() is not None):
            if client.poll() is not None:
                print(f"run: the client ended with {client.returncode} before it listened for this script")
            return
        clerk = self.clerk = Clerk(run, driver, self.shots) if self.unattended else None
        if clerk is not None:
            clerk.sign_in()
        story.signed_in = run.seen_or_until(
            lambda e: e["service"] == "message_server" and e["kind"] == "sign_in" and e.get("status") == 0
            and e.get("key") == [0, account["uid"]], 90)
        if story.signed_in is None:
            if client.poll() is not None:
                print(f"run: the clerk did not sign in; the client ended with {client.returncode}")
            elif not run.stopped():
                print("run: the clerk did not sign in within 90 s")
            return
        # The state chosen at login, then the first offline-message fetch (5 s after sign-in).
        run.seen_or_until(lambda e: e["kind"] == "clerk_state" and e.get("clerkid") == account["clerk_id"]
                          and e.get("state") != 0, 60)
        run.seen_or_until(lambda e: e["kind"] == "offline", 60)
        if run.stopped() or client.poll() is not None:
            return
        print("  The client says: " + status_words(driver.command("status")), flush=True)
        started = run.launcher.control('{"cmd": "visitors", "script": "demo"}')
        if not started.get("ok"):
            print(f"run: the demo visitors did not come: {started.get('error')}", flush=True)
            return
        if clerk is not None:
            print("The demo visitors come by; you answer the first one who writes.", flush=True)
        else:
            print("The demo visitors come by: answer them in the chat.", flush=True)

        def each() -> None:
            if clerk is not None:
                clerk.answer_first(story.first_chat)
                clerk.shoot_chat()

        run_id = started.get("run")
        run.until(lambda e: e["service"] == "visitors" and e["kind"] == "done" and e.get("run") == run_id, 300,
                  each=each)
        if clerk is not None and not run.stopped() and client.poll() is None:
            if story.first_chat is not None and clerk.answered is None:
                print("run: the client did not take the answer to the first visitor", flush=True)
            elif clerk.answered is not None and not clerk.chat_shown:
                clerk.wait(lambda: (clerk.shoot_chat(), clerk.chat_shown)[1], 20)
        if (self.args.stay or clerk is None) and not run.stopped() and client.poll() is None:
            if clerk is None:
                print("The visitors' script is over; the client runs on until you exit it from its tray "
                      "menu (退出), or Ctrl-C here.", flush=True)
            else:
                print("The client keeps running (pulses every 30 s); Ctrl-C ends the demo.", flush=True)
            run.until(lambda e: False, 10 ** 9)

    def summary(self, story: Story, exit_code: Optional[int], windows_log: str) -> None:
        print()
        print("What happened:")
        if story.signed_in is None:
            print(f"  Not signed in{' (stopped before the sign-in)' if self.stop_signal else ''}.")
        else:
            print(f"  Signed in as {story.clerk['name']} (account {story.account['name']}, clerk "
                  f"{story.account['clerk_id']}) at message server {story.signed_in['host']}.")
            seen = ", ".join(story.visitor(v) for v in story.seen_visitors) or "none"
            print(f"  Visitors seen: {len(story.seen_visitors)} ({seen}).")
            print(f"  Lines exchanged: {story.visitor_lines} from visitors, {story.clerk_lines} from you.")
            print(f"  Pulses answered: {story.pulses} (one every 30 s while signed in); remote-API calls: "
                  f"{len(story.api_calls)}; state notices: {story.notices_sent}.")
            if story.signed_out and story.logged_out:
                print("  Signed out: yes (message server and user centre).")
            else:
                missing = [what for what, done in (("the message server's sign-out", story.signed_out),
                                                   ("the user centre's logout", story.logged_out)) if not done]
                print(f"  Signed out: no ({' and '.join(missing)} did not come).")
        ended = "normally (exit code 0)" if exit_code == 0 else f"with exit code {exit_code}"
        by = " (you exited it)" if self.exited_by_clerk and exit_code == 0 else ""
        print(f"  The client ended {ended}{by}.")
        if self.clerk is not None:
            shown = dict(SHOTS)
            for name in self.clerk.written:
                print(f"  Picture of {shown[name]}: {os.path.join(self.shots, name)}")
            missing = [name for name, _ in SHOTS if name not in self.clerk.written]
            if missing:
                print(f"  Pictures not taken: {', '.join(missing)}.")
        logs = sorted(glob.glob(os.path.join(self.folder, "clients", "*", "**", "ZJClerkLog.log"), recursive=True))
        print(f"The client's own log: {logs[0] if logs else 'none written (it did not get to sign in)'}")
        print(f"The client's output: {windows_log}")
        if self.clerk is not None:
            print(f"Screenshots: {self.shots}")
        print(f"Run folder: {self.folder}")
        if story.signed_in is None and not self.stop_signal and os.path.exists(windows_log):
            with open(windows_log, encoding="utf-8", errors="replace") as log:
                tail = log.read().splitlines()[-15:]
            if tail:
                print("The end of client.log:")
                for line in tail:
                    print("  | " + line)


if __name__ == "__main__":
    sys.exit(main())
