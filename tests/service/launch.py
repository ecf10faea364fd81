"""The whole simulated service in one process, for the real client.

    cd tests && python3 -m service.launch --folder DIR [--clients a,b] [--exit-on-eof]
        [--install [NAME=]PATH]... [--link [NAME=]PATH]... [--version N] [--no-tls]
        [--world FILE] [--scale S,C,V] [--sites ID,ID,...] [--updater-standin] [--api-link MS]

starts, on loopback: the user centre, the remote API (answering from the demo
company of world.py), the web services, three message servers on 127.0.0.1,
127.0.0.2 and 127.0.0.3 (one UDP port for all three: the client keeps the port
when it walks the hosts), and the update site (HTTPS under a test CA). Into
DIR it writes:

    DIR/KWZKF/server.xml, DIR/KWZKF/config.xml   the program folder
    DIR/clients/<name>/...                       each client's HOME and XDG folders
    DIR/service.json                             the description below

and prints that description as one JSON line on stdout once everything
answers. Everything else it says goes to stderr. It runs until SIGTERM or
SIGINT, the control command "quit", or (with --exit-on-eof) the end of its
standard input, and then stops every server.

--api-link MS puts the remote API on a slow link: it speaks HTTPS (test CA)
with kept connections, behind a relay (tcp_relay.DelayRelay) that holds every
byte MS each way; "KefuRPCServer" and urls.remote_api name the relay.

The description (service.json):
    {"folder", "program_dir", "pid",
     "control": {"host": "127.0.0.1", "port": N},
     "account": {"name", "password", "password_md5", "uid", "clerk_id", "module_id"},
     "clients": {name: {"HOME": ..., "XDG_CONFIG_HOME": ..., "XDG_DATA_HOME": ...,
                        "XDG_CACHE_HOME": ..., "XDG_STATE_HOME": ...,
                        "XDG_RUNTIME_DIR": ..., "TMPDIR": ..., "KWZKF_PROGRAM_DIR": ...}},
     "urls": {"user_centre", "remote_api", "web", "update"},
     "message_servers": [{"host", "port", "control_port"}, ...], "message_port": N,
     "ca_file": path or "", "keys": {...}}
A client runs with its entry of "clients" added to its environment.

The control interface: one JSON object per line over TCP on
control.host:control.port, answered by one JSON line, {"ok": true, ...} or
{"ok": false, "error": "..."}. Commands ("cmd"):
    ping
    describe                     the description
    events {since?, service?, kind?}     {"events": [...], "next": n}
    wait {match: {...}, since?, timeout?}  the first event from "since" on whose
                                 fields equal every field of match; waits up to
                                 timeout s (default 60); {"event": e, "next": seq + 1}
    sign_in_script {actions: [...]}      answers of the next sign-ins, one per
                                 attempt on any of the three servers: "accept" (the
                                 token is checked), "refuse" (status 2), "silent" (no
                                 reply), a number (that status, with a session
                                 number), or {"mode", "status", "session"}; then
                                 the default (accept after the token check)
    pulse_script {actions: [...]}        answers of the next pulses: a number
                                 (status 5 invalid session, 6 server restarted),
                                 "silent", or {"mode", "status", "number"}
    resign {uid?, host?}         pushes "signed in elsewhere" to the signed-in clerk
                                 (default: the demo account) from its server
    client_env {name}            the environment of a (new) client
    world {path?: [...]}         the world's data (or the part at path)
    world_set {path: [...], value}
    user_centre {command: {...}}   a command of user_centre.handle_command
    remote_api {command: {...}}    a command of remote_api.handle_command
    api_link                     with --api-link: {"connections", "client_hellos"}, what
                                 the relay in front of the remote API has seen so far
    message_server {command: {...}, host?}   a command of message_server.Control
                                 on one server (default all three; answers listed)
    web {path: "/control/..."}   a control request of web_services
    visitors {script? | steps?, uid?, pace?, away?}   runs a script of visitors against a
                                 signed-in clerk: {"run": n, "steps": m}; see world.VisitorActions;
                                 with away true also while the clerk is signed in nowhere: the
                                 first message server keeps what they send for its offline query
    note {service, kind, fields}  adds an event (for a test's own stand-ins; not
                                 in the name of one of the service's servers)
    publish_update {version, file_name?, data_b64?}   the update site's description
                                 (and package) under /kf/
    quit

Events: every one has "seq" (0, 1, ...), "t" (Unix time), "service" and
"kind", then its own fields:
    user_centre  kind = the action ("login", "userids", "getmodule", "logout", ...):
                 account, digest (the "vzpassword" sent), key (the token sent),
                 sign_ok, getids, outcome ("ok", "error", "scripted"), message,
                 and for a login uid and token
    remote_api   "call": method, params (the first parameter struct);
                 "clerk_state": clerkid, state, visitornum, before;
                 "upload_setting": clerkid, id, isMobilPhoneChatting;
                 "visitor_state": visitorid, state, recepclerkid;
                 "visitor_card": visitorid, fields; "visitor_products": visitorid, products
    message_server (field host = the server's address)
                 "sign_in": key, token, answer ("status", "refused", "silent"), status;
                 "pulse": key, answer, status; "sign_out": key;
                 "message": from, to, tag, command (the decoded user command);
                 "offline", "receipt", "package" (any other type): type, items
    web          kind = the "a" parameter, or the path: query, form
    update       "get": path
    visitors     the step ("arrive", "browse", "chat", "leave"): run, visitor, host,
                 tags (the commands sent); "done": run, steps, error
    updater      "started": argv, cwd, program (the recording stand-in)
"""

from __future__ import annotations

import argparse
import base64
import collections
import hashlib
import json
import os
import re
import shutil
import signal
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.request
from typing import Any, Callable, Deque, Dict, List, Optional
from xml.sax.saxutils import escape

from . import httpd, remote_api, tcp_relay, update_server, user_centre, web_services, world
from .message_server import RESIGN, STATUS_REFUSED, Control, MessageServer
from .textcodec import DEFAULT_TEXT_CIPHER_KEY
from .wire import ContactKey, Param, ParamType

MESSAGE_HOSTS = ("127.0.0.1", "127.0.0.2", "127.0.0.3")
PROGRAM_FOLDER = "KWZKF"
DEFAULT_VERSION = 100

# The secrets client and service share. The client reads them from config.xml.
KEYS = {
    "TextCipherKey": DEFAULT_TEXT_CIPHER_KEY,
    "LocalDatabaseKey": "7h5k9m2p",
    "ApiSigningKey": "5e0a1c7b93d4",
}

# Message-server package types and the event kinds they are logged as; sign-in
# and pulse are logged with their answers by the server's own hooks.
PACKAGE_KINDS = {2: "sign_out", 3: "message", 4: "offline", 6: "receipt", 9: "message"}


def _jsonable(value: Any) -> Any:
    """XML-RPC values as JSON (dates and binaries as text)."""
    return json.loads(json.dumps(value, default=str))


class EventLog:
    def __init__(self) -> None:
        self.cond = threading.Condition()
        self.items: List[Dict[str, Any]] = []

    def add(self, service: str, kind: str, fields: Dict[str, Any]) -> None:
        with self.cond:
            event = {"seq": len(self.items), "t": time.time(), "service": service, "kind": kind}
            for name, value in fields.items():
                event.setdefault(name, _jsonable(value))
            self.items.append(event)
            self.cond.notify_all()

    def since(self, start: int) -> List[Dict[str, Any]]:
        with self.cond:
            return list(self.items[max(0, start):])

    @staticmethod
    def matches(event: Dict[str, Any], match: Dict[str, Any]) -> bool:
        return all(event.get(name) == value for name, value in match.items())

    def wait(self, match: Dict[str, Any], since: int, timeout: float) -> Optional[Dict[str, Any]]:
        deadline = time.monotonic() + timeout
        position = max(0, since)
        with self.cond:
            while True:
                for event in self.items[position:]:
                    if self.matches(event, match):
                        return event
                position = len(self.items)
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self.cond.wait(remaining)


def sign_in_answer(step: Any) -> Optional[Dict[str, Any]]:
    """A script step as a message-server answer; None for "accept" (the token decides)."""
    if step == "accept":
        return None
    if step == "refuse":
        return {"mode": "answer", "status": STATUS_REFUSED, "session": True}
    if step == "silent":
        return {"mode": "silent"}
    if isinstance(step, int):
        return {"mode": "answer", "status": step, "session": True}
    if isinstance(step, dict):
        return {"mode": step.get("mode", "answer"), "status": int(step.get("status", 0)),
                "session": bool(step.get("session", True))}
    raise ValueError(f"unknown sign-in step {step!r}")


def pulse_answer(step: Any) -> Dict[str, Any]:
    if step == "silent":
        return {"mode": "silent"}
    if isinstance(step, int):
        return {"mode": "answer", "status": step, "number": 0}
    if isinstance(step, dict):
        return {"mode": step.get("mode", "answer"), "status": int(step.get("status", 0)),
                "number": step.get("number", 0)}
    raise ValueError(f"unknown pulse step {step!r}")


def parse_install(entry: str) -> tuple:
    name, sep, path = entry.partition("=")
    if not sep:
        name, path = os.path.basename(entry), entry
    return name, os.path.abspath(path)


class Launcher:
    """The simulated service; `start` brings it up, `stop` takes it down."""

    def __init__(self, folder: str, clients: List[str] = ("a",), version: int = DEFAULT_VERSION,
                 tls: bool = True, install: List[str] = (), link: List[str] = (),
                 world_data: Optional[Dict[str, Any]] = None, scale: Optional[tuple] = None,
                 sites: Optional[List[int]] = None, api_link_ms: Optional[float] = None) -> None:
        self.folder = os.path.abspath(folder)
        self.program_dir = os.path.join(self.folder, PROGRAM_FOLDER)
        self.client_names = list(clients)
        self.version = version
        self.use_tls = tls
        self.install = list(install)
        self.link = list(link)
        self.events = EventLog()
        self.lock = threading.Lock()
        self.sign_in_steps: Deque[Any] = collections.deque()
        self.pulse_steps: Deque[Any] = collections.deque()
        data = world.demo_data() if scale is None else world.scaled_data(*scale)
        data.update(world_data or {})
        if sites:
            data = world.renumber_sites(data, list(sites))
        self.world = world.World(data, emit=lambda kind, fields: self.events.add("remote_api", kind, fields))
        self.visitor_actions = world.VisitorActions(self.world)
        self.script_runs = 0
        self.message_servers: List[MessageServer] = []
        self.stopped = threading.Event()
        self.quit = threading.Event()  # asked to stop (signal, end of input, "quit")
        self.main_loop = False  # main() stops the service once quit is set
        self.description: Dict[str, Any] = {}
        self.ca_file = ""
        self.api_link_ms = api_link_ms
        self.api_link: Optional[tcp_relay.DelayRelay] = None
        self._tls_context: Optional[ssl.SSLContext] = None

    # ------------------------------------------------------------ start

    def start(self) -> Dict[str, Any]:
        os.makedirs(self.folder, exist_ok=True)
        os.makedirs(self.program_dir, exist_ok=True)
        os.chmod(self.folder, 0o700)
        self._start_user_centre()
        self._start_remote_api()
        self._start_web()
        self._start_message_servers()
        self._start_update_site()
        self._start_control()
        self._install_programs()
        self.clients = {name: self.client_env(name) for name in self.client_names}
        self._write_program_folder()
        self.description = self._describe()
        path = os.path.join(self.folder, "service.json")
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(self.description, f, ensure_ascii=False, indent=1)
        os.replace(path + ".tmp", path)
        return self.description

    def _start_user_centre(self) -> None:
        self.uc = user_centre.UserCentreServer()
        state = self.uc.state
        with state.lock:
            state.configure(world.user_centre_config(self.world.data, "demo-token"))
        state.listener = self._on_user_centre
        self.uc.start()

    def _tls(self) -> Optional[ssl.SSLContext]:
        """The servers' TLS context under the test CA in DIR/ca (made once); None without openssl."""
        if self._tls_context is None and self.use_tls:
            ca_dir = os.path.join(self.folder, "ca")
            try:
                self._tls_context = httpd.tls_context(ca_dir, "IP:127.0.0.1,DNS:localhost")
                self.ca_file = os.path.join(ca_dir, "ca.pem")
            except (OSError, Exception) as exc:  # no openssl: plain http, allowed in config.xml
                print(f"launch: no test CA ({exc}); the update site speaks plain http", file=sys.stderr)
                self.use_tls = False  # tried once
        return self._tls_context

    def _start_remote_api(self) -> None:
        if self.api_link_ms is None:
            self.rpc = remote_api.RemoteApiServer()
        else:
            tls = self._tls()
            if tls is None:
                raise RuntimeError("the remote API's slow link needs TLS (openssl, and no --no-tls)")
            self.rpc = remote_api.RemoteApiServer(tls=tls, keep_alive=True)
            self.api_link = tcp_relay.DelayRelay(("127.0.0.1", self.rpc.port), self.api_link_ms).start()
        self.rpc.state.world = self.world
        self.rpc.state.listener = lambda call: self.events.add(
            "remote_api", "call", {"method": call["method"], "params": (call["params"] or [{}])[0],
                                   "answered_by": call["action"]})
        self.rpc.start()

    def _start_web(self) -> None:
        self.web = web_services.WebServicesServer(("127.0.0.1", 0))
        self.web.state.listener = self._on_web
        self.web.state.token_valid = self.token_uid_known
        self.web.state.signing_key = KEYS["ApiSigningKey"]
        self.web.state.mini_flags = self.world.mini_window_flags
        self.web.state.site_phrases = self.world.website_phrase_groups
        self.web.state.company_clerks = self.world.company_clerks
        self.web.state.sentences.key = KEYS["ApiSigningKey"]
        self.visitor_actions.files_url = f"http://127.0.0.1:{self.web.port}/files/"
        threading.Thread(target=self.web.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()

    def _start_message_servers(self) -> None:
        last_error: Optional[Exception] = None
        for _ in range(50):  # one port free on all three addresses
            servers: List[MessageServer] = []
            try:
                first = MessageServer(MESSAGE_HOSTS[0], 0)
                servers.append(first)
                for host in MESSAGE_HOSTS[1:]:
                    servers.append(MessageServer(host, first.port))
            except OSError as exc:
                last_error = exc
                for server in servers:
                    server.stop()
                continue
            self.message_servers = servers
            break
        if not self.message_servers:
            raise RuntimeError(f"no UDP port free on {', '.join(MESSAGE_HOSTS)}: {last_error}")
        for server in self.message_servers:
            server.siblings = [other for other in self.message_servers if other is not server]
            server.listener = self._message_listener(server)
            server.sign_in_hook = self._sign_in_hook
            server.pulse_hook = self._pulse_hook
            server.start()

    def _start_update_site(self) -> None:
        self.update = update_server.start(self._tls())
        self.update.site.listener = lambda path, headers: self.events.add("update", "get", {"path": path})
        self.publish_update(self.version)

    def _start_control(self) -> None:
        launcher = self

        class Handler(socketserver.StreamRequestHandler):
            def handle(self) -> None:
                for line in self.rfile:
                    if not line.strip():
                        continue
                    answer = launcher.control(line.decode("utf-8", "replace"))
                    try:
                        self.wfile.write(json.dumps(answer, ensure_ascii=False).encode("utf-8") + b"\n")
                        self.wfile.flush()
                    except OSError:
                        return

        class Server(socketserver.ThreadingTCPServer):
            daemon_threads = True
            allow_reuse_address = True

        self.control_server = Server(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.control_server.serve_forever, kwargs={"poll_interval": 0.1},
                         daemon=True).start()

    def _install_programs(self) -> None:
        for entry in self.install:
            name, path = parse_install(entry)
            shutil.copy2(path, os.path.join(self.program_dir, name))
        for entry in self.link:
            name, path = parse_install(entry)
            target = os.path.join(self.program_dir, name)
            if os.path.lexists(target):
                os.remove(target)
            os.symlink(path, target)

    # ------------------------------------------------------------ files

    def client_env(self, name: str) -> Dict[str, str]:
        if not re.fullmatch(r"[A-Za-z0-9_.-]{1,40}", name) or name in (".", ".."):
            raise ValueError(f"bad client name {name!r}")
        base = os.path.join(self.folder, "clients", name)
        env = {
            "HOME": os.path.join(base, "home"),
            "XDG_CONFIG_HOME": os.path.join(base, "home", ".config"),
            "XDG_DATA_HOME": os.path.join(base, "home", ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(base, "home", ".cache"),
            "XDG_STATE_HOME": os.path.join(base, "home", ".local", "state"),
            "XDG_RUNTIME_DIR": os.path.join(base, "runtime"),
            "TMPDIR": os.path.join(base, "tmp"),
            "KWZKF_PROGRAM_DIR": self.program_dir,
        }
        for key, path in env.items():
            if key != "KWZKF_PROGRAM_DIR":
                os.makedirs(path, mode=0o700, exist_ok=True)
        os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
        return env

    def server_xml(self) -> str:
        uc = f"http://127.0.0.1:{self.uc.port}/api/api.action.php"
        web = f"http://127.0.0.1:{self.web.port}"
        rpc = self.rpc_base()
        values = [
            ("ServerEdition", "1"),
            ("ApiURL", uc), ("ApiServer", "127.0.0.1"), ("ApiServerIP", "127.0.0.1"), ("ApiHttpsURL", uc),
            ("MessageDispatchServer", "127.0.0.1"), ("MessageDispatchServerIP", "127.0.0.1"),
            ("OnlineClerkMessageServer", MESSAGE_HOSTS[0]), ("OnlineClerkMessageServerIP", MESSAGE_HOSTS[2]),
            ("OnlineClerkMessagePort", str(self.message_port)),
            ("OnlineClerkUnicomServerIP", MESSAGE_HOSTS[1]),
        ]
        # Every other host is this machine, so that no name lookup leaves it.
        for key in ("DiscussionGroup", "Tun", "FileManagement", "FileUpload", "FileDownload", "TempFileUpload",
                    "TempFileDownload", "TcpFileTransmit"):
            values += [(key + "Server", "127.0.0.1"), (key + "ServerIP", "127.0.0.1")]
        values += [
            ("WebSiteURL", web + "/"),
            ("WebManagementURL", web + "/synlogin.php?tokenkey="),
            ("SignUpURL", web + "/"),
            ("FindPasswordURL", web + "/user.php?action=getpwd"),
            ("ContactSupportURL", web + "/support.php"),
            ("GetPictureURL", web + "/uc/"),
            ("HelpURL", web + "/help.php"),
            ("CgiServerURL", rpc),
            ("ZJReaderURL", web + "/zjreader/?filepath=%s&filename=&ownerid=zj&key="),
            ("UpdateConfigURL", self.update.url("/kf/kwzupdate.xml")),
            ("KefuRPCServer", rpc),
            ("TempFileRPCServer", rpc), ("FileServer", rpc), ("PRCDiscussionGroupServer", rpc),
            ("UserStateServer", rpc),
            ("BuddyServer", rpc + "vzcustomgroupserver"),
            ("AttributesServer", rpc + "vzzjattributesserver"),
            ("QuestionServer", web), ("SurveyServer", web),
            ("CreateCompanyURL", web + "/index.php?mp=user_manage.php?act=create&tokenkey="),
            ("KefuModuleURL", web + "/index.php"),
            ("KefuModuleLoginURL", web + "/kf/synlogin.php?cfgid=%d&tokenkey=%s"),
            ("KefuModuleFeedbackURL", web + "/feedback/feedback_add.php?product_id=2"),
            ("KefuModuleEnterpriseURL", web + "/synlogin.php?tokenkey=%s&url=%s"),
            ("KefuModuleUserCenterURL", web + "/synlogin.php?tokenkey=%s"),
            ("KefuModuleChatLogURL", web + "/kf/chat.php?tokenkey=%s&cfgid=%d&visitorid=%d&web_id=%d&clerkid=%s"),
            ("IndividualModuleURL", web + "/mini_index.php?tokenkey="),
            ("UserURL", web + "/synlogin.php?url=/user/&tokenkey="),
        ]
        body = "".join(f"  <{k}>{escape(v)}</{k}>\n" for k, v in values)
        return f'<?xml version="1.0" encoding="UTF-8"?>\n<zjserver>\n{body}</zjserver>\n'

    def config_xml(self) -> str:
        values = [("AppName", "KWZKF"), ("AppNameEn", "KWZKF"), ("version", str(self.version))]
        values += list(KEYS.items())
        values += [("HttpCAFile", self.ca_file), ("UpdateCAFile", self.ca_file),
                   ("UpdateAllowHttp", "0" if self.ca_file else "1")]
        body = "".join(f"  <{k}>{escape(v)}</{k}>\n" for k, v in values if v != "")
        return f'<?xml version="1.0" encoding="UTF-8"?>\n<vzkt>\n{body}</vzkt>\n'

    def _write_program_folder(self) -> None:
        for name, text in (("server.xml", self.server_xml()), ("config.xml", self.config_xml())):
            path = os.path.join(self.program_dir, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            os.chmod(path, 0o600)  # it holds the shared keys

    def rpc_base(self) -> str:
        if self.api_link is not None:
            return f"https://127.0.0.1:{self.api_link.port}/cgi-bin/"
        return f"http://127.0.0.1:{self.rpc.port}/cgi-bin/"

    @property
    def message_port(self) -> int:
        return self.message_servers[0].port

    def _describe(self) -> Dict[str, Any]:
        return {
            "folder": self.folder,
            "program_dir": self.program_dir,
            "pid": os.getpid(),
            "control": {"host": "127.0.0.1", "port": self.control_server.server_address[1]},
            "account": {"name": world.DEMO_ACCOUNT, "password": world.DEMO_PASSWORD,
                        "password_md5": world.md5_hex(world.DEMO_PASSWORD), "uid": world.DEMO_UID,
                        "clerk_id": world.DEMO_CLERK_ID, "module_id": world.CLERK_MODULE_ID},
            "clients": self.clients,
            "urls": {"user_centre": f"http://127.0.0.1:{self.uc.port}/api/api.action.php",
                     "remote_api": self.rpc_base() + "vzwebsiteclerkserver",
                     "web": f"http://127.0.0.1:{self.web.port}/index.php",
                     "update": self.update.url("/kf/kwzupdate.xml")},
            "message_servers": [{"host": s.host, "port": s.port, "control_port": s.control_port}
                                for s in self.message_servers],
            "message_port": self.message_port,
            "ca_file": self.ca_file,
            "keys": dict(KEYS),
        }

    def publish_update(self, version: int, file_name: Optional[str] = None, data: bytes = b"") -> None:
        md5 = hashlib.md5(data).hexdigest() if file_name else None
        description = update_server.description_xml(version, file_name, md5, self.update.url("/kf/"))
        self.update.site.put("/kf/kwzupdate.xml", description)
        if file_name:
            self.update.site.put("/kf/" + file_name, data)

    # ------------------------------------------------------------ hooks

    def token_uid_known(self, token: str) -> bool:
        with self.uc.state.lock:
            return token in self.uc.state.sessions

    def _sign_in_hook(self, server: MessageServer, sender: ContactKey, text: str, peer: Any) -> Dict[str, Any]:
        with self.lock:
            step = self.sign_in_steps.popleft() if self.sign_in_steps else "accept"
        answer = sign_in_answer(step)
        if answer is not None:
            return answer
        with self.uc.state.lock:
            uid = self.uc.state.sessions.get(text)
        if sender.kind != 0 or uid != sender.id:
            return {"mode": "answer", "status": STATUS_REFUSED, "session": True}
        return {"mode": "answer", "status": 0, "session": True}

    def _pulse_hook(self, server: MessageServer, sender: ContactKey, peer: Any) -> Optional[Dict[str, Any]]:
        with self.lock:
            step = self.pulse_steps.popleft() if self.pulse_steps else None
        return None if step is None else pulse_answer(step)

    def _message_listener(self, server: MessageServer) -> Callable[[str, Dict[str, Any]], None]:
        def listen(event: str, fields: Dict[str, Any]) -> None:
            if event == "sign_in":
                self.events.add("message_server", "sign_in", {
                    "host": server.host, "key": fields["key"], "token": fields["text"],
                    "answer": fields["answer"], "status": fields.get("status"), "peer": fields["peer"]})
            elif event == "pulse":
                self.events.add("message_server", "pulse", {
                    "host": server.host, "key": fields["key"], "answer": fields["answer"],
                    "status": fields.get("status")})
            elif event == "package":
                ptype = fields.get("type")
                if ptype in (1, 8) or "error" in fields:
                    return
                kind = PACKAGE_KINDS.get(ptype, "package")
                out: Dict[str, Any] = {"host": server.host, "key": fields.get("from"), "type": ptype}
                if kind == "message":
                    command = fields.get("command") or {}
                    out.update({"from": fields.get("from"), "to": command.get("receiver"),
                                "tag": command.get("tag"), "command": command})
                    # A message sent again (by the reliable layer or the
                    # sender) carries the id of its first sending.
                    items = fields.get("items") or []
                    if len(items) > 6 and items[6].get("type") == ParamType.INT64:
                        out["message_id"] = items[6].get("v")
                    if command.get("tag") == "TRANCLER" and command.get("receiver", [None])[0] == 0:
                        # The clerk the handing client names serves the visitor from now on.
                        self.world.hand_over(int(command["visitor"][1]), int(command["to_clerk"][1]))
                    if ptype == 9:
                        out["group"] = True
                elif kind == "package":
                    out["items"] = fields.get("items")
                self.events.add("message_server", kind, out)
            elif event == "stored":
                self.events.add("message_server", "stored", {"host": server.host, "to": fields["to"],
                                                             "from": fields["from"]})
        return listen

    def _on_user_centre(self, record: Dict[str, Any]) -> None:
        params = {p["name"]: p.get("value", "") for p in record.get("params", [])}
        fields: Dict[str, Any] = {"sign_ok": record.get("sign_ok")}
        if "vzusername" in params:
            fields["account"] = params["vzusername"]
        if "vzpassword" in params:
            fields["digest"] = params["vzpassword"]
        if "key" in params:
            fields["key"] = params["key"]
        for name in ("getids", "searchkey"):
            if name in params:
                fields[name] = params[name]
        answer = record.get("answer", "")
        if record.get("script") is not None:
            fields["outcome"] = "scripted"
            fields["script"] = record["script"]
        elif "<errorInfo" in answer:
            fields["outcome"] = "error"
            found = re.search(r'message="([^"]*)"', answer)
            fields["message"] = found.group(1) if found else ""
        else:
            fields["outcome"] = "ok"
            if record.get("action") == "login":
                uid = re.search(r'uid="([^"]*)"', answer)
                token = re.search(r'tokenkey="([^"]*)"', answer)
                fields["uid"] = int(uid.group(1)) if uid and uid.group(1).isdigit() else None
                fields["token"] = token.group(1) if token else None
        self.events.add("user_centre", record.get("action") or record.get("method", "?"), fields)

    def _on_web(self, entry: Dict[str, Any]) -> None:
        kind = entry.get("kind") or entry["query"].get("a") or entry["path"]
        fields = {"path": entry["path"], "query": entry["query"], "form": entry["form"]}
        for name in ("sent", "complete", "headers"):
            if name in entry:
                fields[name] = entry[name]
        if "wechat" in entry:
            fields["wechat"] = entry["wechat"]
        self.events.add("web", kind, fields)

    # ------------------------------------------------------------ control

    def control(self, line: str) -> Dict[str, Any]:
        try:
            request = json.loads(line)
            if not isinstance(request, dict):
                raise ValueError("a command is a JSON object")
            name = str(request.get("cmd", ""))
            method = getattr(self, "cmd_" + name, None)
            if method is None:
                return {"ok": False, "error": f"unknown command {name!r}"}
            answer = method(request) or {}
            answer["ok"] = answer.get("ok", True)
            return answer
        except Exception as exc:  # every line gets its answer
            return {"ok": False, "error": f"{type(exc).__name__}: {exc}"}

    def cmd_ping(self, request):
        return {"pid": os.getpid()}

    def cmd_describe(self, request):
        return {"description": self.description}

    def cmd_events(self, request):
        events = self.events.since(int(request.get("since", 0)))
        for name in ("service", "kind"):
            if name in request:
                events = [e for e in events if e.get(name) == request[name]]
        with self.events.cond:
            end = len(self.events.items)
        return {"events": events, "next": end}

    def cmd_wait(self, request):
        match = dict(request.get("match", {}))
        since = int(request.get("since", 0))
        timeout = min(float(request.get("timeout", 60)), 600.0)
        event = self.events.wait(match, since, timeout)
        if event is None:
            recent = self.events.since(since)[-20:]
            return {"ok": False, "error": f"no event matching {json.dumps(match, ensure_ascii=False)} within "
                                          f"{timeout:g} s", "recent": recent}
        return {"event": event, "next": event["seq"] + 1}

    def cmd_sign_in_script(self, request):
        steps = list(request.get("actions", []))
        for step in steps:
            sign_in_answer(step)  # refuse a bad script whole
        with self.lock:
            self.sign_in_steps = collections.deque(steps)
        return {"steps": len(steps)}

    def cmd_pulse_script(self, request):
        steps = list(request.get("actions", []))
        for step in steps:
            pulse_answer(step)
        with self.lock:
            self.pulse_steps = collections.deque(steps)
        return {"steps": len(steps)}

    def cmd_resign(self, request):
        uid = int(request.get("uid", world.DEMO_UID))
        key = ContactKey(0, uid)
        host = str(request.get("host", "10.1.2.3"))
        for server in self.message_servers:
            def push(server: MessageServer = server) -> bool:
                party = server.parties.get(key)
                if party is None:
                    return False
                self.events.add("message_server", "resign_sent", {"host": server.host, "key": [0, uid]})
                server.send_package(party.address, RESIGN, [Param.of_text(host), Param.of_int64(party.session)])
                return True
            if server.call_in_loop(push):
                return {"host": server.host}
        raise LookupError(f"user {uid} is not signed in at any message server")

    def server_of(self, uid: int, away: bool = False) -> MessageServer:
        """The message server the user is signed in at; when away is set and it is signed in nowhere,
        the first one (which keeps what comes for the user until its offline query)."""
        key = ContactKey(0, uid)
        for server in self.message_servers:
            if server.call_in_loop(lambda server=server: key in server.parties):
                return server
        if away:
            return self.message_servers[0]
        raise LookupError(f"user {uid} is not signed in at any message server")

    def cmd_visitors(self, request):
        """Runs a script of visitors (the world's "scripts" entry named by "script", default "demo", or
        "steps") against a signed-in clerk ("uid", default the demo account), its delays times "pace"."""
        uid = int(request.get("uid", world.DEMO_UID))
        data = self.world.snapshot()
        if "steps" in request:
            steps = request["steps"]
        else:
            name = str(request.get("script", "demo"))
            if name not in data.get("scripts", {}):
                raise LookupError(f"no script {name!r} in the world")
            steps = data["scripts"][name]
        world.check_script(steps, data)
        clerk = next((c for c in data["clerks"] if int(c.get("userid", -1)) == uid), None)
        if clerk is None:
            raise LookupError(f"user {uid} is no clerk of the world")
        away = bool(request.get("away", False))
        self.server_of(uid, away)  # refuse at once when nobody listens
        pace = max(0.0, float(request.get("pace", 1.0)))
        with self.lock:
            self.script_runs += 1
            run = self.script_runs
        threading.Thread(target=self._run_visitors, args=(run, steps, uid, int(clerk["id"]), pace, away),
                         daemon=True).start()
        return {"run": run, "steps": len(steps)}

    def _run_visitors(self, run: int, steps: List[Dict[str, Any]], uid: int, clerk_id: int, pace: float,
                      away: bool = False) -> None:
        done = 0
        error = ""
        try:
            for step in steps:
                if self.quit.wait(float(step.get("delay_ms", 0)) / 1000.0 * pace):
                    break
                visitor_id = int(step["visitor"])
                messages = self.visitor_actions.step(step, clerk_id)
                server = self.server_of(uid, away)
                said = {name: value for _, fields in messages for name, value in fields.items()
                        if name in ("text", "file_name")}
                self.events.add("visitors", step["do"], {"run": run, "visitor": visitor_id, "host": server.host,
                                                        "tags": [tag for tag, _ in messages], **said})
                for tag, fields in messages:
                    server.call_in_loop(lambda server=server, tag=tag, fields=fields: server.visitor_send(
                        visitor_id, ContactKey(0, uid), tag, fields))
                done += 1
        except Exception as exc:  # reported as the run's end
            error = f"{type(exc).__name__}: {exc}"
        self.events.add("visitors", "done", {"run": run, "steps": done, "error": error})

    def cmd_client_env(self, request):
        name = str(request.get("name", "a"))
        env = self.client_env(name)
        self.clients[name] = env
        return {"env": env}

    def cmd_world(self, request):
        data: Any = self.world.snapshot()
        for part in request.get("path", []):
            data = data[int(part)] if isinstance(data, list) else data[str(part)]
        return {"data": data}

    def cmd_world_set(self, request):
        self.world.update([str(p) for p in request["path"]], request.get("value"))
        return {}

    def cmd_user_centre(self, request):
        return {"answer": user_centre.handle_command(self.uc, dict(request["command"]))}

    def cmd_remote_api(self, request):
        return {"answer": remote_api.handle_command(self.rpc, dict(request["command"]))}

    def cmd_api_link(self, request):
        if self.api_link is None:
            return {"ok": False, "error": "the remote API has no slow link (--api-link)"}
        return self.api_link.counts()

    def cmd_message_server(self, request):
        host = request.get("host")
        line = json.dumps(request["command"])
        answers = [{"host": s.host, "answer": s.call_in_loop(lambda s=s: Control(s).handle(line))}
                   for s in self.message_servers if host in (None, s.host)]
        if not answers:
            raise LookupError(f"no message server at {host}")
        return {"answers": answers}

    def cmd_web(self, request):
        path = str(request["path"])
        if not path.startswith("/control/"):
            raise ValueError("web control paths start with /control/")
        with urllib.request.urlopen(f"http://127.0.0.1:{self.web.port}{path}", timeout=10) as reply:
            return {"status": reply.status, "body": reply.read().decode("utf-8", "replace")}

    def cmd_publish_update(self, request):
        data = base64.b64decode(request.get("data_b64", ""))
        self.publish_update(int(request["version"]), request.get("file_name"), data)
        return {}

    def cmd_note(self, request):
        """An event from a test's own stand-in (e.g. the recording updater)."""
        service, kind = str(request.get("service", "test")), str(request.get("kind", "note"))
        if service in ("user_centre", "remote_api", "message_server", "web", "update", "visitors"):
            raise ValueError(f"notes may not pose as the service {service!r}")
        self.events.add(service, kind, dict(request.get("fields", {})))
        return {}

    def cmd_quit(self, request):
        self.quit.set()
        if not self.main_loop:
            threading.Thread(target=self.stop, daemon=True).start()
        return {}

    # ------------------------------------------------------------ stop

    def stop(self) -> None:
        with self.lock:
            if self.stopped.is_set():
                return
            self.stopped.set()
        for name in ("control_server", "uc", "rpc", "web"):
            server = getattr(self, name, None)
            if server is not None:
                if name == "rpc":
                    server.state.release_all()
                server.shutdown()
                server.server_close()
        if self.api_link is not None:
            self.api_link.stop()
        if getattr(self, "update", None) is not None:
            self.update.stop()
        for server in self.message_servers:
            server.stop()


class ControlConnection:
    """A blocking client of the control interface."""

    def __init__(self, port: int, host: str = "127.0.0.1", timeout: float = 90.0) -> None:
        self.sock = socket.create_connection((host, port), timeout)
        self.file = self.sock.makefile("rb")

    def call(self, cmd: str, **fields: Any) -> Dict[str, Any]:
        """The answer; RuntimeError (with the service's error text) when it is not ok."""
        fields["cmd"] = cmd
        self.sock.sendall(json.dumps(fields).encode("utf-8") + b"\n")
        line = self.file.readline()
        if not line:
            raise ConnectionError("the service closed the control connection")
        answer = json.loads(line)
        if not answer.get("ok"):
            recent = answer.get("recent")
            tail = "\nrecent events:\n" + "\n".join(json.dumps(e, ensure_ascii=False) for e in recent) if recent else ""
            raise RuntimeError(answer.get("error", "control command failed") + tail)
        return answer

    def wait(self, since: int = 0, timeout: float = 60.0, **match: Any) -> Dict[str, Any]:
        return self.call("wait", match=match, since=since, timeout=timeout)["event"]

    def close(self) -> None:
        self.file.close()
        self.sock.close()


class LauncherProcess:
    """The launcher as a child process (what the C++ helper does, for Python tests and scripts)."""

    def __init__(self, folder: str, args: List[str] = (), start_timeout: float = 60.0) -> None:
        import subprocess

        tests_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
        self.process = subprocess.Popen(
            [sys.executable, "-m", "service.launch", "--folder", folder, "--exit-on-eof", *args],
            cwd=tests_dir, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.stderr: List[str] = []
        self.stderr_reader: Optional[threading.Thread] = threading.Thread(target=self._drain_stderr, daemon=True)
        self.stderr_reader.start()
        line = self._first_line(start_timeout)
        if not line:
            self.stop()
            raise RuntimeError(f"the service did not start within {start_timeout:g} s; it printed:\n"
                               + "".join(self.stderr))
        self.description: Dict[str, Any] = json.loads(line)
        self.control = ControlConnection(self.description["control"]["port"])

    def _drain_stderr(self) -> None:
        for raw in self.process.stderr:
            self.stderr.append(raw.decode("utf-8", "replace"))

    def _first_line(self, timeout: float) -> bytes:
        result: List[bytes] = []
        reader = threading.Thread(target=lambda: result.append(self.process.stdout.readline()), daemon=True)
        reader.start()
        reader.join(timeout)
        return result[0].strip() if result else b""

    def call(self, cmd: str, **fields: Any) -> Dict[str, Any]:
        return self.control.call(cmd, **fields)

    def wait(self, since: int = 0, timeout: float = 60.0, **match: Any) -> Dict[str, Any]:
        return self.control.wait(since, timeout, **match)

    def stop(self, timeout: float = 60.0) -> int:
        """Ends the launcher (end of its input) and returns its exit status."""
        if getattr(self, "control", None) is not None:
            self.control.close()
            self.control = None
        if self.process.stdin and not self.process.stdin.closed:
            self.process.stdin.close()
        try:
            status = self.process.wait(timeout)
        except Exception:
            self.process.kill()
            status = self.process.wait(timeout)
        self.process.stdout.close()
        if self.stderr_reader is not None:
            self.stderr_reader.join(10)
        self.process.stderr.close()
        return status


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", required=True, help="private run folder (created 0700)")
    parser.add_argument("--clients", default="a", help="comma-separated client names (default: a)")
    parser.add_argument("--version", type=int, default=DEFAULT_VERSION, help="installed version in config.xml")
    parser.add_argument("--no-tls", action="store_true", help="plain http for the update site")
    parser.add_argument("--install", action="append", default=[], metavar="[NAME=]PATH",
                        help="copy a program into the program folder")
    parser.add_argument("--link", action="append", default=[], metavar="[NAME=]PATH",
                        help="symlink a program into the program folder")
    parser.add_argument("--updater-standin", action="store_true",
                        help="install the recording updater stand-in as KWZKF/KWZKFUpdater")
    parser.add_argument("--scale", metavar="S,C,V", help="S web sites, C colleagues, V online visitors")
    parser.add_argument("--world", metavar="FILE", help="JSON object whose members replace the demo world's")
    parser.add_argument("--sites", metavar="ID,ID,...",
                        help="renumber the world's web sites to these ids, in order (more ids: more sites)")
    parser.add_argument("--api-link", type=float, metavar="MS",
                        help="the remote API over HTTPS with kept connections, behind a relay that delays "
                             "every byte MS each way")
    parser.add_argument("--exit-on-eof", action="store_true", help="stop when standard input ends")
    args = parser.parse_args(argv)
    world_data = None
    if args.world:
        with open(args.world, encoding="utf-8") as f:
            world_data = json.load(f)
    install = list(args.install)
    if args.updater_standin:
        install.append("KWZKFUpdater=" + os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                     "updater_standin.py"))
    scale = tuple(int(n) for n in args.scale.split(",")) if args.scale else None
    if scale is not None and len(scale) != 3:
        parser.error("--scale takes three numbers: sites, colleagues, visitors")
    try:
        sites = [int(n) for n in args.sites.split(",")] if args.sites else None
    except ValueError:
        parser.error("--sites takes web site ids separated by ','")
    if sites is not None and (len(set(sites)) != len(sites) or any(n <= 0 for n in sites)):
        parser.error("--sites takes distinct positive web site ids")
    launcher = Launcher(args.folder, [c for c in args.clients.split(",") if c], args.version,
                        not args.no_tls, install, args.link, world_data, scale, sites, args.api_link)
    launcher.main_loop = True
    signal.signal(signal.SIGTERM, lambda *_: launcher.quit.set())
    signal.signal(signal.SIGINT, lambda *_: launcher.quit.set())
    try:
        description = launcher.start()
    except Exception as exc:
        print(f"launch: the service did not start: {type(exc).__name__}: {exc}", file=sys.stderr, flush=True)
        launcher.stop()
        return 1
    print(json.dumps(description, ensure_ascii=False), flush=True)
    print(f"launch: service up in {launcher.folder}; control on 127.0.0.1:"
          f"{description['control']['port']}", file=sys.stderr, flush=True)
    if args.exit_on_eof:
        def watch() -> None:
            while sys.stdin.buffer.read1(4096):
                pass
            launcher.quit.set()
        threading.Thread(target=watch, daemon=True).start()
    while not launcher.quit.wait(0.5):
        pass
    launcher.stop()
    print("launch: stopped", file=sys.stderr, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
