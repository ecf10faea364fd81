#!/usr/bin/env python3
"""A slow recording stand-in for an update installer (published as the package).

The updater downloads it into KWZKFUpdate/ and runs it. It reports its start
as the event {"service": "installer", "kind": "started", "argv": [...],
"program": ...} to the simulated service whose service.json lies beside the
program folder, then waits until the file "installer.gate" appears beside
service.json (at most 120 s), installs (raises the version of the program
folder's config.xml to the one the update description beside it offers, as a
real installer puts the new version in place), reports {"service":
"installer", "kind": "ended", "gate": true|false, "version": N} and ends with 0.
Standard library only.
"""

import json
import os
import re
import socket
import sys
import time
import xml.etree.ElementTree as ElementTree

GATE_NAME = "installer.gate"
GATE_LIMIT_S = 120


def run_folder() -> str:
    """The folder of service.json: the program folder's parent."""
    program_dir = os.environ.get("KWZKF_PROGRAM_DIR")
    if program_dir:
        return os.path.dirname(os.path.abspath(program_dir.rstrip("/")))
    here = os.path.dirname(os.path.abspath(sys.argv[0]))  # .../KWZKFUpdate
    return os.path.dirname(here)


def note(control: dict, kind: str, fields: dict) -> bool:
    message = {"cmd": "note", "service": "installer", "kind": kind, "fields": fields}
    try:
        with socket.create_connection((control["host"], control["port"]), 30) as sock:
            sock.sendall(json.dumps(message).encode("utf-8") + b"\n")
            answer = sock.makefile("rb").readline()
    except OSError as exc:  # the service ended first (a run stopped early)
        print(f"installer stand-in: the simulated service is gone ({exc.strerror})", file=sys.stderr)
        return False
    return bool(json.loads(answer or b"{}").get("ok"))


def offered_version() -> int:
    """The version of the update description beside the package, or 0."""
    path = os.path.join(os.path.dirname(os.path.abspath(sys.argv[0])), "kwzupdate.xml")
    try:
        element = ElementTree.parse(path).getroot().find("version")
        return int((element.text or "0").strip()) if element is not None else 0
    except (OSError, ElementTree.ParseError, ValueError):
        return 0


def install(folder: str, version: int) -> None:
    """Puts the version into the program folder's config.xml."""
    path = os.path.join(folder, "KWZKF", "config.xml")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"<version>[^<]*</version>", f"<version>{version}</version>", text, count=1)
    with open(path + ".new", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".new", path)


def main() -> int:
    folder = run_folder()
    with open(os.path.join(folder, "service.json"), encoding="utf-8") as f:
        control = json.load(f)["control"]
    version = offered_version()
    if not note(control, "started", {"argv": sys.argv[1:], "program": os.path.abspath(sys.argv[0]),
                                     "version": version}):
        return 1
    gate = os.path.join(folder, GATE_NAME)
    deadline = time.monotonic() + GATE_LIMIT_S
    while not os.path.exists(gate) and time.monotonic() < deadline:
        time.sleep(0.05)
    opened = os.path.exists(gate)
    if opened and version > 0:
        install(folder, version)
    note(control, "ended", {"gate": opened, "version": version})
    return 0


if __name__ == "__main__":
    sys.exit(main())
