#!/usr/bin/env python3
"""A recording stand-in for KWZKFUpdater (installed by `launch.py --updater-standin`).

It reports how it was started, as the event {"service": "updater", "kind":
"started", "argv": [...], "cwd": ..., "program": ...}, to the simulated
service whose service.json lies beside the program folder (found through
$KWZKF_PROGRAM_DIR, else from its own path), and ends with 0. Standard library
only; it runs wherever the client copies it.
"""

import json
import os
import socket
import sys


def description_path() -> str:
    program_dir = os.environ.get("KWZKF_PROGRAM_DIR")
    if program_dir:
        return os.path.join(os.path.dirname(os.path.abspath(program_dir.rstrip("/"))), "service.json")
    here = os.path.dirname(os.path.abspath(sys.argv[0]))
    return os.path.join(os.path.dirname(here), "service.json")


def main() -> int:
    with open(description_path(), encoding="utf-8") as f:
        control = json.load(f)["control"]
    note = {"cmd": "note", "service": "updater", "kind": "started",
            "fields": {"argv": sys.argv[1:], "cwd": os.getcwd(), "program": os.path.abspath(sys.argv[0])}}
    try:
        with socket.create_connection((control["host"], control["port"]), 30) as sock:
            sock.sendall(json.dumps(note).encode("utf-8") + b"\n")
            answer = sock.makefile("rb").readline()
    except OSError as exc:  # the service ended first (a run stopped early)
        print(f"KWZKFUpdater stand-in: the simulated service is gone ({exc.strerror})", file=sys.stderr)
        return 1
    return 0 if json.loads(answer or b"{}").get("ok") else 1


if __name__ == "__main__":
    sys.exit(main())
