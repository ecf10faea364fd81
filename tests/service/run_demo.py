"""The newcomer's run: the demo clerk signs in with the real client against the simulated service.

    cd tests && python3 -m service.run_demo --client PATH/KWZKF [--folder DIR] [--stay]

Starts the whole simulated service (launch.py) with its program folder in DIR,
copies the client there, starts it with the demo account on its command line (it logs in by
itself), and prints, in order, what the service saw: the user-centre login with
the password digest, the user record, the module list, the message-server
sign-in with the login token, the remote-API calls, the clerk's state, pulses.
Once the clerk is signed in it asks the client (over its headless driver
socket) for its state, then exits it through the tray's exit, and prints the
sign-out and the logout. With --stay the client keeps running until Ctrl-C,
and the world's demo visitors arrive, browse, chat and leave meanwhile.

The client's own output goes to DIR/client.log. Exit status 0 when the clerk
signed in and the client ended with 0.
"""

from __future__ import annotations

import argparse
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
from typing import Any, Dict, List, Optional

from . import world
from .launch import Launcher

STATE_NAMES = {0: "off line", 1: "on line", 2: "busy", 3: "away", 6: "on the phone"}


def short(value: Any, width: int = 12) -> str:
    text = str(value)
    return text if len(text) <= width else text[:width] + "…"


def describe(event: Dict[str, Any], account: Dict[str, Any]) -> Optional[str]:
    """One readable line for an event; None for the ones not worth a line."""
    service, kind = event["service"], event["kind"]
    if service == "user_centre":
        outcome = event.get("outcome")
        result = "ok" if outcome == "ok" else f"{outcome} {event.get('message', '')}".strip()
        if kind == "login":
            digest = event.get("digest", "")
            how = "the password's MD5" if digest.lower() == account["password_md5"] else "a wrong digest"
            extra = f", uid {event.get('uid')}" if outcome == "ok" else ""
            return f"user centre     login {event.get('account')} with {how} ({short(digest, 8)}) -> {result}{extra}"
        if kind == "userids":
            return f"user centre     user record of {event.get('getids')} -> {result}"
        if kind == "getmodule":
            return f"user centre     module list -> {result}"
        return f"user centre     {kind} -> {result}"
    if service == "message_server":
        host = event.get("host")
        if kind == "sign_in":
            status = event.get("status")
            verdict = {0: "accepted", 2: "refused", 12: "later (12)"}.get(status, f"status {status}")
            token = "the login token" if event.get("token") else "no token"
            return f"message server  {host} sign-in as {tuple(event.get('key') or ())} with {token} -> {verdict}"
        if kind == "pulse":
            return f"message server  {host} pulse -> {event.get('status')}"
        if kind == "sign_out":
            return f"message server  {host} sign-out"
        if kind == "offline":
            return f"message server  {host} offline messages fetched"
        if kind == "message":
            command = event.get("command") or {}
            if event.get("tag") == "CLESTATU":
                return (f"message server  {host} state notice to {tuple(event.get('to') or ())}: "
                        f"{STATE_NAMES.get(command.get('state'), command.get('state'))}")
            return f"message server  {host} message {event.get('tag')} to {tuple(event.get('to') or ())}"
        return f"message server  {host} {kind} {event.get('type', '')}".rstrip()
    if service == "remote_api":
        if kind == "call":
            return f"remote API      {event.get('method', '').replace('CVZBase', '')}"
        if kind == "clerk_state":
            return (f"remote API      clerk {event.get('clerkid')} state "
                    f"{STATE_NAMES.get(event.get('before'))} -> {STATE_NAMES.get(event.get('state'))}")
        if kind == "upload_setting":
            return f"remote API      upload setting of clerk {event.get('clerkid')} stored"
    if service == "visitors":
        if kind == "done":
            return f"visitors        script done after {event.get('steps')} steps {event.get('error', '')}".rstrip()
        return f"visitors        {event.get('visitor')} {kind}: {', '.join(event.get('tags') or [])}"
    if service == "web":
        return f"web services    {kind}"
    if service == "update":
        return f"update site     {event.get('path')}"
    if service == "updater":
        return f"updater         (stand-in) started with {' '.join(event.get('argv') or [])}"
    return None


class Driver:
    """The headless client's driver socket (one command, its answer lines)."""

    def __init__(self, path: str) -> None:
        self.path = path
        self.sock: Optional[socket.socket] = None

    def connect(self, timeout: float) -> bool:
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                sock.settimeout(30)
                sock.connect(self.path)
                self.sock = sock
                self.file = sock.makefile("rb")
                return True
            except OSError:
                sock.close()
                time.sleep(0.2)
        return False

    def command(self, line: str) -> List[str]:
        if self.sock is None:
            return ["error no driver"]
        self.sock.sendall(line.encode() + b"\n")
        first = self.file.readline().decode("utf-8", "replace").rstrip("\n")
        lines = [first]
        if line.startswith("events") and first.startswith("ok "):
            for _ in range(int(first.split()[1])):
                lines.append(self.file.readline().decode("utf-8", "replace").rstrip("\n"))
        return lines

    def close(self) -> None:
        if self.sock is not None:
            self.file.close()
            self.sock.close()
            self.sock = None


class Run:
    def __init__(self, launcher: Launcher, client: subprocess.Popen, account: Dict[str, Any]) -> None:
        self.launcher = launcher
        self.client = client
        self.account = account
        self.next = 0
        self.seen: List[Dict[str, Any]] = []

    def show_new(self) -> None:
        for event in self.launcher.events.since(self.next):
            self.next = event["seq"] + 1
            self.seen.append(event)
            line = describe(event, self.account)
            if line:
                print("  " + line, flush=True)

    def until(self, predicate, timeout: float) -> Optional[Dict[str, Any]]:
        """Prints events as they come until one satisfies predicate, the client ends, or timeout."""
        deadline = time.monotonic() + timeout
        while True:
            start = self.next
            self.show_new()
            for event in self.seen:
                if event["seq"] >= start and predicate(event):
                    return event
            if self.client.poll() is not None or time.monotonic() > deadline:
                return None
            self.launcher.events.wait({"seq": self.next}, self.next, 0.2)


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--client", required=True, help="the KWZKF program")
    parser.add_argument("--folder", help="private run folder (default: a new one under /tmp)")
    parser.add_argument("--stay", action="store_true", help="keep the client running until Ctrl-C")
    args = parser.parse_args(argv)

    folder = args.folder or tempfile.mkdtemp(prefix="kwzkf-run-")
    # The client runs from a copy in the program folder, so that every folder
    # it derives from its own path (the update work folder beside it) lies in
    # the run folder too.
    # The updater it starts is the recording stand-in: the run shows the command
    # line and downloads nothing.
    standin = os.path.join(os.path.dirname(os.path.abspath(__file__)), "updater_standin.py")
    launcher = Launcher(folder, install=[f"KWZKF={os.path.abspath(args.client)}", f"KWZKFUpdater={standin}"])
    try:
        d = launcher.start()
    except Exception as exc:
        print(f"run: the simulated service did not start: {type(exc).__name__}: {exc}", file=sys.stderr)
        launcher.stop()
        return 1
    account = d["account"]
    print(f"Simulated service up; run folder {folder}")
    print(f"  user centre {d['urls']['user_centre']}")
    print(f"  message servers {', '.join(s['host'] for s in d['message_servers'])} port {d['message_port']}")
    print(f"  remote API {d['urls']['remote_api']}")

    env = dict(os.environ, **d["clients"]["a"])
    driver_path = os.path.join(env["XDG_RUNTIME_DIR"], "kwzkf-driver")
    env["KWZKF_HEADLESS_CONTROL"] = driver_path
    env["KWZKF_HEADLESS_QUIET"] = "1"
    if not (os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY")):
        env["QT_QPA_PLATFORM"] = "offscreen"
    log_path = os.path.join(folder, "client.log")
    print(f"Starting the client as {account['name']} (its output: {log_path})", flush=True)
    with open(log_path, "wb") as log:
        client = subprocess.Popen([os.path.join(d["program_dir"], "KWZKF"), account["name"], account["password"]],
                                  env=env, cwd=folder, stdout=log, stderr=subprocess.STDOUT)
    run = Run(launcher, client, account)
    driver = Driver(driver_path)
    signed_in = exit_code = None
    try:
        signed_in = run.until(lambda e: e["service"] == "message_server" and e["kind"] == "sign_in"
                              and e.get("status") == 0 and e.get("key") == [0, account["uid"]], 90)
        if signed_in is None:
            print("run: the clerk did not sign in" + (f"; the client ended with {client.returncode}"
                                                     if client.poll() is not None else " within 90 s"))
            if client.poll() is None:
                client.send_signal(signal.SIGTERM)
        else:
            # The state chosen at login, then the first offline-message fetch (5 s after sign-in).
            run.until(lambda e: e["kind"] == "clerk_state" and e.get("clerkid") == account["clerk_id"]
                      and e.get("state") != 0, 30)
            run.until(lambda e: e["kind"] == "offline", 20)
            if driver.connect(10):
                print("Client says: " + " ".join(driver.command("status")), flush=True)
            if args.stay:
                # The demo's visitors come by while the clerk works.
                started = launcher.control(json.dumps({"cmd": "visitors", "script": "demo"}))
                if not started.get("ok"):
                    print(f"run: the demo visitors did not start: {started.get('error')}", flush=True)
                print("The client keeps running; Ctrl-C ends it.", flush=True)
                try:
                    run.until(lambda e: False, 10 ** 9)
                except KeyboardInterrupt:
                    pass
            print("Exiting the client through its tray menu", flush=True)
            answer = driver.command("exit yes") if driver.sock else ["error no driver"]
            if not answer[0].startswith("ok"):
                print(f"run: the driver did not take the exit ({answer[0]}); ending the client", flush=True)
                client.send_signal(signal.SIGTERM)
            run.until(lambda e: e["service"] == "user_centre" and e["kind"] == "logout", 30)
        try:
            exit_code = client.wait(60)
        except subprocess.TimeoutExpired:
            client.kill()
            exit_code = client.wait(30)
        run.show_new()
    finally:
        driver.close()
        if client.poll() is None:
            client.kill()
            client.wait(30)
        launcher.stop()

    states = [e for e in run.seen if e["kind"] == "clerk_state" and e.get("clerkid") == account["clerk_id"]]
    print()
    if signed_in is not None:
        clerk = next(c for c in world.demo_data()["clerks"] if c["id"] == account["clerk_id"])
        state = STATE_NAMES.get(states[-1]["state"]) if states else "not reported"
        print(f"Signed in: {clerk['name']} ({account['name']}, clerk {account['clerk_id']}) at message server "
              f"{signed_in['host']}; last state {state}; client exit code {exit_code}")
    else:
        print(f"Not signed in; client exit code {exit_code}. The end of {log_path}:")
        with open(log_path, encoding="utf-8", errors="replace") as log:
            for line in log.read().splitlines()[-15:]:
                print("  | " + line)
    return 0 if signed_in is not None and exit_code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
