"""Control channel of the simulated servers run as programs: one JSON command
per stdin line, one JSON reply per stdout line, until "quit" or end of input."""

from __future__ import annotations

import json
import sys
from typing import Any, Callable, Dict


def answer_commands(server: Any, handle_command: Callable[[Any, Dict[str, Any]], Dict[str, Any]]) -> None:
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            command = json.loads(line)
            reply = handle_command(server, command)
        except Exception as exc:  # a bad command must not end the server
            command, reply = {}, {"error": str(exc)}
        print(json.dumps(reply), flush=True)
        if command.get("cmd") == "quit":
            break
