"""The remote API (XML-RPC over HTTP POST) on Python's xmlrpc.server.

Every call posted to a path that ends in "vzwebsiteclerkserver" is recorded
(method, parameters as xmlrpc.client parses them, the raw body) and answered
by the next scripted action for its method, else by the default answer: the
struct {"this": the caller's "this", "err": 0}. A body that is not well-formed
XML (a character XML forbids, a byte that is not UTF-8 ...) is recorded with
"malformed" set and refused with HTTP 500, as a conforming service refuses
it; no script is spent on it.

Actions (dicts, as they arrive over the control channel):
    {"kind": "reply", "value": {...}}            this struct as the reply
    {"kind": "echo", "err": 3, "extra": {...}}   "this" echoed, err and extra members
    {"kind": "fault", "code": 4, "string": "x"}  an XML-RPC fault
    {"kind": "status", "status": 500, "body": "..."}
    {"kind": "empty"}                            status 200, no body
    {"kind": "raw", "body": "...", "status": 200} the body as given (malformed XML ...)
    {"kind": "endless"}                          status 200 and a reply that never ends
                                                 (chunked), until the client hangs up
Any action may add "delay" (seconds before answering) and "gate": true (held
until released through the control channel, or by itself after "gate_timeout"
seconds, 30 by default, so that a test that forgets to release still ends).
{"kind": "world", "method": M, "gate": true} holds the world's own answer (M: the call's
own method when left out).
{"kind": "world", "answer_instead": {...}} lets the world do what the call asks (an Add
stores) but answers this struct: an answer without its record, or with another's id.
"answer_first": true makes the answer (a world's call stores what it stores)
as the call arrives, and only then waits out "delay" and "gate": a service
that stored the call and whose answer comes late or never.

Run as a program (python3 -m service.remote_api from tests/), it prints its
port on the first stdout line and then takes one JSON command per stdin line,
answering each with one JSON line:
    {"cmd": "script", "method": "CVZBaseWebSite__checkout" or "*", "actions": [...]}
    {"cmd": "calls"}                 every call so far (body in base64)
    {"cmd": "held", "count": n, "timeout": s}   waits until n calls are held;
                                     answers their indices, methods and the ids of their "this"
    {"cmd": "release", "call": i}    answers held call i
    {"cmd": "stats"}                 calls, in flight now, most in flight at once
    {"cmd": "freeze", "on": true}    calls that arrive wait, unrecorded and unanswered,
                                     until "on": false (as under a stopped process); then
                                     they are taken one at a time in the order they came
    {"cmd": "reset"}
    {"cmd": "quit"}
"""

from __future__ import annotations

import base64
import collections
import socketserver
import ssl
import sys
import threading
import time
import xmlrpc.client
from typing import Any, Deque, Dict, List, Optional, Tuple
from xmlrpc.server import SimpleXMLRPCRequestHandler, SimpleXMLRPCServer

from .control_loop import answer_commands

RPC_NAME = "vzwebsiteclerkserver"


class RemoteApiState:
    """What the server was sent and how it is to answer; shared by all threads."""

    def __init__(self) -> None:
        self._lock = threading.Condition()
        # A world (see world.py) answers the calls no script answers, in place
        # of the echo; listener(call) hears every call as it arrives. Both are
        # set by a host program and survive reset.
        self.world: Any = None
        self.listener: Optional[Any] = None
        self.reset()

    def reset(self) -> None:
        with self._lock:
            self.calls: List[Dict[str, Any]] = []
            self._scripts: Dict[str, Deque[Dict[str, Any]]] = collections.defaultdict(collections.deque)
            self._held: Dict[int, threading.Event] = {}
            self.frozen = False
            self.frozen_waiting = 0
            # Tickets of the calls that came while frozen, in arrival order.
            self._thaw_queue: Deque[int] = collections.deque()
            self._next_ticket = 0
            self.in_flight = 0
            self.max_in_flight = 0
            self._lock.notify_all()

    def script(self, method: str, actions: List[Dict[str, Any]]) -> None:
        with self._lock:
            self._scripts[method].extend(actions)

    def freeze(self, on: bool) -> None:
        with self._lock:
            self.frozen = on
            self._lock.notify_all()

    def wait_thawed(self, timeout: float = 600.0) -> Optional[int]:
        """While frozen a call waits here, unseen, as under a stopped process. After the thaw the
        calls that waited are taken in the order they came, each once the one before was answered
        (done_thawed with the ticket returned), as a resumed process reads its queue."""
        deadline = time.monotonic() + timeout
        with self._lock:
            if not self.frozen:
                return None
            ticket = self._next_ticket
            self._next_ticket += 1
            self._thaw_queue.append(ticket)
            self.frozen_waiting += 1
            self._lock.notify_all()
            try:
                while self.frozen or (self._thaw_queue and self._thaw_queue[0] != ticket):
                    remaining = deadline - time.monotonic()
                    if remaining <= 0:
                        break
                    self._lock.wait(remaining)
            finally:
                self.frozen_waiting -= 1
            return ticket

    def done_thawed(self, ticket: Optional[int]) -> None:
        if ticket is None:
            return
        with self._lock:
            try:
                self._thaw_queue.remove(ticket)
            except ValueError:
                pass
            self._lock.notify_all()

    def begin(self, method: Optional[str], params: Any, body: bytes, path: str,
              malformed: bool = False) -> Tuple[int, Dict[str, Any]]:
        """Records a call and picks its action."""
        with self._lock:
            index = len(self.calls)
            self.calls.append({"method": method, "params": params, "body": body, "path": path,
                               "malformed": malformed})
            self.in_flight += 1
            self.max_in_flight = max(self.max_in_flight, self.in_flight)
            queue = self._scripts.get(method or "")
            if not queue:
                queue = self._scripts.get("*")
            if malformed:
                action = {"kind": "status", "status": 500, "body": "request body is not well-formed XML"}
            elif queue:
                action = queue.popleft()
                if action.get("kind") == "world" and "method" not in action:
                    action = dict(action, method=method)  # the world's answer to this very call
            elif self.world is not None and self.world.handles(method or ""):
                action = {"kind": "world", "method": method}
            else:
                action = {"kind": "echo"}
            if action.get("gate"):
                self._held[index] = threading.Event()
                self._lock.notify_all()
            listener = self.listener
        if listener is not None:
            try:
                listener({"method": method, "params": params, "path": path, "action": action.get("kind")})
            except Exception as exc:  # the listener's fault must not fail the call
                print(f"remote API listener: {type(exc).__name__}: {exc}", file=sys.stderr)
        return index, action

    def wait_gate(self, index: int, timeout: float = 30.0) -> None:
        with self._lock:
            event = self._held.get(index)
        if event is not None:
            event.wait(timeout)
            with self._lock:
                self._held.pop(index, None)
                self._lock.notify_all()

    def end(self) -> None:
        with self._lock:
            self.in_flight -= 1
            self._lock.notify_all()

    def held(self, count: int, timeout: float) -> List[int]:
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                waiting = sorted(i for i, e in self._held.items() if not e.is_set())
                remaining = deadline - time.monotonic()
                if len(waiting) >= count or remaining <= 0:
                    return waiting
                self._lock.wait(remaining)

    def release(self, index: int) -> bool:
        with self._lock:
            event = self._held.get(index)
            if event is None:
                return False
            event.set()
            return True

    def release_all(self) -> None:
        with self._lock:
            for event in self._held.values():
                event.set()


def _this_of(params: Any) -> Any:
    if isinstance(params, tuple) and params and isinstance(params[0], dict):
        return params[0].get("this", {})
    return {}


def answer(action: Dict[str, Any], params: Any, world: Any = None) -> Tuple[int, bytes]:
    """Status and body for an action."""
    kind = action.get("kind", "echo")
    if kind == "world" and world is not None:
        value = world.answer(action["method"], params)
        if "answer_instead" in action:
            value = action["answer_instead"]
        return 200, xmlrpc.client.dumps((value,), methodresponse=True, allow_none=False).encode("utf-8")
    if kind == "status":
        return int(action.get("status", 500)), action.get("body", "").encode("utf-8")
    if kind == "empty":
        return 200, b""
    if kind == "raw":
        return int(action.get("status", 200)), action.get("body", "").encode("utf-8")
    if kind == "fault":
        fault = xmlrpc.client.Fault(int(action.get("code", 1)), str(action.get("string", "fault")))
        return 200, xmlrpc.client.dumps(fault, methodresponse=True).encode("utf-8")
    if kind == "reply":
        value = action.get("value", {})
    else:
        value = {"this": _this_of(params), "err": int(action.get("err", 0))}
        value.update(action.get("extra", {}))
    return 200, xmlrpc.client.dumps((value,), methodresponse=True).encode("utf-8")


class RemoteApiHandler(SimpleXMLRPCRequestHandler):
    state: RemoteApiState  # set on the server class

    def log_message(self, format: str, *args: Any) -> None:  # quiet; stdout is the control channel
        pass

    def do_POST(self) -> None:
        if not self.path.split("?", 1)[0].rstrip("/").endswith("/" + RPC_NAME):
            self.report_404()
            return
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        malformed = False
        try:
            params, method = xmlrpc.client.loads(body)
        except Exception:  # the call itself is under test; record what came
            params, method, malformed = None, None, True
        state = self.server.state  # type: ignore[attr-defined]
        ticket = state.wait_thawed()
        try:
            index, action = state.begin(method, params, body, self.path, malformed)
            try:
                if action.get("answer_first"):
                    status, payload = answer(action, params, state.world)
                if action.get("delay"):
                    time.sleep(float(action["delay"]))
                if action.get("gate"):
                    state.wait_gate(index, float(action.get("gate_timeout", 30)))
                if not action.get("answer_first"):
                    status, payload = answer(action, params, state.world)
            finally:
                # Out of flight before the answer leaves: the client may start
                # its next call as soon as it has read this one.
                state.end()
        finally:
            state.done_thawed(ticket)
        if action.get("kind") == "endless":
            self.send_endless()
            return
        try:
            self.send_response(status)
            self.send_header("Content-Type", "text/xml")
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)
            self.wfile.flush()
        except OSError:  # the client hung up (ran out of time, or ended) before the answer
            self.close_connection = True


    def send_endless(self) -> None:
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        piece = b"<value><string>" + b"x" * 65000 + b"</string></value>"
        chunk = b"%x\r\n" % len(piece) + piece + b"\r\n"
        self.close_connection = True
        try:
            head = b"<?xml version='1.0'?><methodResponse><params><param><value><array><data>"
            self.wfile.write(b"%x\r\n" % len(head) + head + b"\r\n")
            while True:
                self.wfile.write(chunk)
        except OSError:  # the client hung up, as it should
            pass


class KeptConnectionHandler(RemoteApiHandler):
    """Answers call after call on one connection, as a hosted service does."""

    protocol_version = "HTTP/1.1"


class RemoteApiServer(socketserver.ThreadingMixIn, SimpleXMLRPCServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 128

    def __init__(self, port: int = 0, tls: Optional[ssl.SSLContext] = None, keep_alive: bool = False) -> None:
        handler = KeptConnectionHandler if keep_alive else RemoteApiHandler
        super().__init__(("127.0.0.1", port), handler, logRequests=False, allow_none=False)
        self.state = RemoteApiState()
        if tls is not None:
            # The handshake happens in the handler thread, not in the accept loop.
            self.socket = tls.wrap_socket(self.socket, server_side=True, do_handshake_on_connect=False)

    @property
    def port(self) -> int:
        return self.server_address[1]

    def start(self) -> "RemoteApiServer":
        threading.Thread(target=self.serve_forever, daemon=True).start()
        return self


def _call_json(call: Dict[str, Any]) -> Dict[str, Any]:
    params = call["params"]
    return {
        "method": call["method"],
        "params": list(params) if params is not None else None,
        "path": call["path"],
        "body": base64.b64encode(call["body"]).decode("ascii"),
        "malformed": call.get("malformed", False),
    }


def handle_command(server: RemoteApiServer, command: Dict[str, Any]) -> Dict[str, Any]:
    state = server.state
    cmd = command.get("cmd")
    if cmd == "script":
        state.script(command.get("method", "*"), list(command.get("actions", [])))
        return {"ok": True}
    if cmd == "calls":
        with state._lock:
            calls = [_call_json(c) for c in state.calls]
        return {"calls": calls}
    if cmd == "held":
        held = state.held(int(command.get("count", 1)), float(command.get("timeout", 5)))
        with state._lock:
            ids = [_this_of(state.calls[i]["params"]).get("id") for i in held]
            methods = [state.calls[i]["method"] for i in held]
            websiteids = [_this_of(state.calls[i]["params"]).get("websiteid") for i in held]
        return {"held": held, "ids": ids, "methods": methods, "websiteids": websiteids}
    if cmd == "release":
        return {"ok": state.release(int(command["call"]))}
    if cmd == "release_all":
        state.release_all()
        return {"ok": True}
    if cmd == "freeze":
        state.freeze(bool(command.get("on", True)))
        return {"ok": True, "frozen": state.frozen}
    if cmd == "stats":
        with state._lock:
            return {"calls": len(state.calls), "in_flight": state.in_flight, "max_in_flight": state.max_in_flight,
                    "frozen_waiting": state.frozen_waiting}
    if cmd == "reset":
        state.release_all()
        state.reset()
        return {"ok": True}
    if cmd == "quit":
        return {"ok": True}
    return {"error": f"unknown command {cmd!r}"}


def main() -> int:
    server = RemoteApiServer().start()
    print(server.port, flush=True)
    answer_commands(server, handle_command)
    server.state.release_all()
    server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
