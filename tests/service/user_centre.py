"""The user centre: accounts, sessions, user records, rights, search, module
lists, picture and file uploads, and the open-module address.

Every POST (any path) is one user-centre call. An url-encoded form carries the
action and its own parameters enciphered with the keyed text cipher (default
key) and URL-encoded, "uip", "mcfgid" and "key" (the URL-encoded token) as
they are, and "sign": the upper-case hex MD5 of the enciphered parameters'
names, each followed by its plain value, in ascending byte order of the names.
A multipart form is an upload ("postimg"): the service keeps the file's bytes
and answers its path "/upload/N/NAME"; a GET of that path serves the bytes
back. The reply is an XML document with a
"data" root, enciphered with the same cipher. A GET (any path) is the
open-module request (except for a stored upload's path); its reply is plain XML:
<data><errorInfo no="0" message="" cfgid="N"/></data>.

Every call is recorded (path, method, parameters in order with their raw and
deciphered values, whether the signature matched, multipart parts) and
answered by the next scripted action for its action name ("openmodule" for a
GET, "*" for any), else by the default answer built from the state.

Actions:
    {"kind": "status", "status": 500, "body": "..."}   that status and body
    {"kind": "garbage"}              status 200, a body that deciphers to nothing
    {"kind": "xml", "xml": "<data>...</data>"}        this document, enciphered
    {"kind": "plain", "xml": "..."}  this document, not enciphered
    {"kind": "raw", "body_b64": "..."}                these bytes as the body
    {"kind": "empty"}                status 200, no body
    {"kind": "close"}                the connection closes without a reply (on a kept
                                     connection the action stays for the client's retry
                                     on a new one, so the call fails as scripted)
    {"kind": "error", "message": "..."}   <data><errorInfo message=.../></data>
Any action may add "delay" (seconds before answering).

Run as a program (python3 -m service.user_centre --port 0 from tests/), it
prints its port on the first stdout line and then takes one JSON command per
stdin line, answering each with one JSON line:
    {"cmd": "config", "accounts": {name: password}, "users": [{attrs}],
     "rights": {"ur_rights": ..., "sg_action_list": ...}, "modules": [{attrs}],
     "token": "...", "uid": {name: uid}, "cfgid": n}   (any subset)
    {"cmd": "script", "action": "login" or "*", "actions": [...]}
    {"cmd": "requests"}      every call so far
    {"cmd": "uploads"}       {"files": {path: base64 of the stored bytes}}
    {"cmd": "store", "path": "/upload/...", "data": base64}   a file as if a client had uploaded it
    {"cmd": "reset"}         forgets calls, scripts and sessions; the default config again
    {"cmd": "quit"}
"""

from __future__ import annotations

import argparse
import base64
import collections
import email.parser
import email.policy
import hashlib
import mimetypes
import re
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from typing import Any, Callable, Deque, Dict, List, Optional, Tuple
from urllib.parse import unquote_to_bytes, urlsplit
from xml.sax.saxutils import quoteattr

try:
    from . import textcodec
    from .control_loop import answer_commands
except ImportError:  # run as a script
    import textcodec  # type: ignore
    from control_loop import answer_commands  # type: ignore

# Parameters that travel as they are (never enciphered, never signed).
UNSIGNED = {"uip", "mcfgid", "key", "sign"}

DEFAULT_TOKEN = "Tk+9/a b=c"
DEFAULT_ACCOUNTS = {"clerk1": "secret", "王小明": "密码123"}
DEFAULT_UIDS = {"clerk1": 1001, "王小明": 1002}


def form_unquote(value: str) -> bytes:
    """Form decoding: '+' is a blank, %XX a byte."""
    return unquote_to_bytes(value.replace("+", " "))


def expected_sign(plain: Dict[bytes, bytes]) -> str:
    """The signature over the enciphered parameters (name -> plain value)."""
    text = b"".join(name + plain[name] for name in sorted(plain))
    return hashlib.md5(text).hexdigest().upper()


def element(name: str, attrs: Dict[str, Any]) -> str:
    return "<" + name + "".join(f" {k}={quoteattr(str(v))}" for k, v in attrs.items()) + "/>"


def document(*children: str) -> str:
    return '<?xml version="1.0" encoding="UTF-8"?><data>' + "".join(children) + "</data>"


def default_users() -> List[Dict[str, Any]]:
    return [
        {"uid": 1001, "username": "clerk1", "email": "c1@example.com", "register_date": 1300000000,
         "company_name": "示例公司", "company_id": 77, "department_name": "客服部", "jobs_name": "客服",
         "real_name": "张三", "login_number": 12, "last_login_date": 1400000000, "last_login_ip": "10.0.0.8",
         "sex": "男", "birthday": "1990-01-02", "country": "中国", "country_id": 86, "province": "广东",
         "province_id": 44, "city": "深圳", "city_id": 755, "phone": "0755-1234", "adders": "某路1号",
         "mobile": "13800000000", "qq": "10001", "pic_url": "http://pic.example.com/1.png",
         "integral": 350, "homepage": "http://c1.example.com/"},
        {"uid": 1002, "username": "王小明", "real_name": "王小明", "company_id": 77},
        {"uid": 1003, "username": "clerk3", "real_name": "李四"},
    ]


def default_modules() -> List[Dict[str, Any]]:
    return [
        {"cmodule_id": 501, "cmodule_name": "在线客服", "module_id": 3, "version_id": "2.1",
         "default_http": "http://kf.example.com/", "default_api": "http://kf.example.com/api/",
         "isadmin": 1, "small_icon": "kf.png", "module_status": 1,
         "mini_site": "onlineclerk://kf.example.com/start"},
        {"cmodule_id": 502, "cmodule_name": "网站", "module_id": 4, "version_id": "1.0",
         "isadmin": 0, "small_icon": "site.png", "module_status": 2,
         "mini_site": "http://127.0.0.1/site/index.php"},
    ]


class UserCentreState:
    def __init__(self) -> None:
        self.lock = threading.Lock()
        self.cipher = textcodec.TextCipher(textcodec.DEFAULT_TEXT_CIPHER_KEY)
        # listener(record) hears every call once it was answered (a host
        # program's event log); it survives reset.
        self.listener: Optional[Callable[[Dict[str, Any]], None]] = None
        self.defaults()
        self.reset()

    def defaults(self) -> None:
        self.accounts: Dict[str, str] = dict(DEFAULT_ACCOUNTS)
        self.uids: Dict[str, int] = dict(DEFAULT_UIDS)
        self.users: List[Dict[str, Any]] = default_users()
        self.rights = {"ur_rights": "chat, transfer,,invite ", "sg_action_list": "invite,report"}
        self.modules: List[Dict[str, Any]] = default_modules()
        # uid (decimal text) -> the module list of that account; others get `modules`
        self.user_modules: Dict[str, List[Dict[str, Any]]] = {}
        self.token = DEFAULT_TOKEN
        self.cfgid = 4321
        # The real service stores only digests: with this set, "vzpassword" must
        # be the lower-case hex MD5 of the account's password (any case accepted).
        self.digest_passwords = False
        # Each login gets a token of its own (token + "-" + a count), so that two
        # sessions of one account are told apart.
        self.fresh_tokens = False
        self.logins = 0

    def reset(self) -> None:
        self.requests: List[Dict[str, Any]] = []
        self.scripts: Dict[str, Deque[Dict[str, Any]]] = collections.defaultdict(collections.deque)
        self.sessions: Dict[str, int] = {}
        self.uploads = 0
        self.stored: Dict[str, bytes] = {}

    def configure(self, command: Dict[str, Any]) -> None:
        for name in ("accounts", "users", "rights", "modules", "token", "cfgid", "digest_passwords", "fresh_tokens",
                     "user_modules"):
            if name in command:
                setattr(self, name, command[name])
        if "uid" in command:
            self.uids = dict(command["uid"])

    def next_action(self, action: str) -> Optional[Dict[str, Any]]:
        taken = self.take_action(action)
        return taken[1] if taken else None

    def take_action(self, action: str) -> Optional[Tuple[str, Dict[str, Any]]]:
        """The next scripted action for this action, and the script it came from."""
        with self.lock:
            for name in (action, "*"):
                if self.scripts[name]:
                    return name, self.scripts[name].popleft()
        return None

    def put_back(self, name: str, script: Dict[str, Any]) -> None:
        with self.lock:
            self.scripts[name].appendleft(script)

    # ---- default answers ----

    def answer(self, action: str, params: Dict[str, bytes], key: str) -> str:
        with self.lock:
            if action == "login":
                name = params.get("vzusername", b"").decode("utf-8", "replace")
                password = params.get("vzpassword", b"").decode("utf-8", "replace")
                if not self.password_matches(name, password):
                    return document(element("errorInfo", {"message": "用户名或密码错误。"}))
                self.logins += 1
                token = f"{self.token}-{self.logins}" if self.fresh_tokens else self.token
                self.sessions[token] = self.uids.get(name, 0)
                return document(element("login", {"uid": self.uids.get(name, 0), "tokenkey": token}))
            if key not in self.sessions:
                return document(element("errorInfo", {"message": "请先登录。"}))
            if action == "checklogin":
                return document(element("checklogin", {"status": 1}))
            if action == "logout":
                del self.sessions[key]
                return document(element("logout", {"status": 1}))
            if action == "userids":
                wanted = params.get("getids", b"").decode("ascii", "replace")
                for user in self.users:
                    if str(user.get("uid")) == wanted:
                        return document(element("userids", user))
                return document(element("errorInfo", {"message": "用户不存在。"}))
            if action == "get_user_right":
                return document(element("get_user_right", self.rights))
            if action == "usersearch":
                text = params.get("searchkey", b"").decode("utf-8", "replace")
                try:
                    page = max(1, int(params.get("page", b"1")))
                    size = max(1, int(params.get("pagesize", b"10")))
                except ValueError:
                    return document(element("errorInfo", {"message": "参数错误。"}))
                found = [u for u in self.users
                         if text in str(u.get("username", "")) or text in str(u.get("real_name", ""))]
                return document(*(element("usersearch", u) for u in found[(page - 1) * size : page * size]))
            if action == "getmodule":
                modules = self.user_modules.get(str(self.sessions[key]), self.modules)
                return document(*(element("getmodule", m) for m in modules))
            return document(element("errorInfo", {"message": "未知操作。"}))

    def password_matches(self, name: str, sent: str) -> bool:
        if name not in self.accounts:
            return False
        stored = self.accounts[name]
        if self.digest_passwords:
            return sent.lower() == hashlib.md5(stored.encode("utf-8")).hexdigest()
        return sent == stored

    def upload_answer(self, fields: Dict[str, bytes], file_name: str, data: bytes = b"") -> str:
        with self.lock:
            if fields.get("key", b"").decode("utf-8", "replace") not in self.sessions:
                return document(element("errorInfo", {"message": "请先登录。"}))
            self.uploads += 1
            base = file_name.replace("\\", "/").rsplit("/", 1)[-1]
            path = f"/upload/{self.uploads}/{base}"
            self.stored[path] = data
            return document(element("postimg", {"filepath": path}))


def parse_form(body: bytes, cipher: textcodec.TextCipher) -> Tuple[List[Dict[str, Any]], Dict[str, bytes], bool]:
    """Parameters in order, the plain values of the enciphered ones, and whether the sign matched."""
    params: List[Dict[str, Any]] = []
    plain: Dict[bytes, bytes] = {}
    sign = ""
    text = body.decode("latin-1")
    for pair in text.split("&") if text else []:
        name, _, raw = pair.partition("=")
        entry: Dict[str, Any] = {"name": name, "raw": raw}
        value = form_unquote(raw)
        if name in UNSIGNED:
            entry["value"] = value.decode("utf-8", "replace")
            if name == "sign":
                sign = entry["value"]
        else:
            deciphered = cipher.decipher(value)
            entry["value"] = deciphered.decode("utf-8", "replace")
            entry["deciphered"] = bool(deciphered) or cipher.encipher(b"") == value.decode("latin-1")
            plain[name.encode("latin-1")] = deciphered
        params.append(entry)
    ok = bool(sign) and sign == expected_sign(plain)
    return params, {k.decode("latin-1"): v for k, v in plain.items()}, ok


def disposition_param(header: str, name: str) -> Optional[str]:
    """A parameter of a raw Content-Disposition value, taken as written (no
    quoted-pair processing: libcurl sends a file name's bytes unchanged)."""
    match = re.search(r'(?:^|;)\s*' + name + r'="([^"]*)"', header)
    return match.group(1) if match else None


def raw_header(part: Any, name: str) -> str:
    """A header as its bytes say: UTF-8 (what this client sends), else GBK
    (the code page of the service's Windows clients)."""
    for key, value in part.raw_items():
        if key.lower() == name.lower():
            raw = value.encode("ascii", "surrogateescape")
            try:
                return raw.decode("utf-8")
            except UnicodeDecodeError:
                return raw.decode("gbk", "replace")
    return ""


def parse_multipart(content_type: str, body: bytes) -> List[Dict[str, Any]]:
    message = email.parser.BytesParser(policy=email.policy.compat32).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body
    )
    parts = []
    for part in message.get_payload() if message.is_multipart() else []:
        data = part.get_payload(decode=True) or b""
        disposition = raw_header(part, "Content-Disposition")
        parts.append({
            "name": disposition_param(disposition, "name"),
            "filename": disposition_param(disposition, "filename"),
            "content_type": part.get("Content-Type"),
            "data": base64.b64encode(data).decode("ascii"),
            "text": data.decode("utf-8", "replace"),
        })
    return parts


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server: "UserCentreServer"
    served = 0  # requests answered on this connection before the current one

    def handle_one_request(self) -> None:
        super().handle_one_request()
        self.served += 1

    def log_message(self, format: str, *args: object) -> None:  # noqa: A002
        pass

    def read_body(self) -> bytes:
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def send(self, status: int, body: bytes) -> None:
        self.send_response(status)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self) -> None:
        state = self.server.state
        with state.lock:
            stored = state.stored.get(unquote_to_bytes(urlsplit(self.path).path).decode("utf-8", "replace"))
        if stored is not None:
            self.send_response(200)
            kind = mimetypes.guess_type(urlsplit(self.path).path)[0] or "application/octet-stream"
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(stored)))
            self.end_headers()
            self.wfile.write(stored)
            self.wfile.flush()
            return
        record = {"method": "GET", "path": self.path, "action": "openmodule",
                  "query": urlsplit(self.path).query}
        with state.lock:
            state.requests.append(record)
        self.record = record
        self.respond("openmodule", lambda: '<?xml version="1.0"?><data>' + element(
            "errorInfo", {"no": 0, "message": "", "cfgid": state.cfgid}) + "</data>", plain=True)

    def do_POST(self) -> None:
        state = self.server.state
        body = self.read_body()
        content_type = self.headers.get("Content-Type", "")
        record: Dict[str, Any] = {"method": "POST", "path": self.path, "content_type": content_type,
                                  "body": base64.b64encode(body).decode("ascii"),
                                  "expect": self.headers.get("Expect")}
        if content_type.startswith("multipart/form-data"):
            parts = parse_multipart(content_type, body)
            record["parts"] = parts
            fields = {p["name"]: base64.b64decode(p["data"]) for p in parts}
            action = state.cipher.decipher(fields.get("myaction", b"")).decode("utf-8", "replace")
            record["action"] = action
            files = [p for p in parts if p["filename"] is not None]
            with state.lock:
                state.requests.append(record)
            self.record = record
            name = files[0]["filename"] if files else ""
            data = base64.b64decode(files[0]["data"]) if files else b""
            default = lambda: state.upload_answer(fields, name, data)  # noqa: E731
        else:
            params, plain, sign_ok = parse_form(body, state.cipher)
            action = plain.get("myaction", b"").decode("utf-8", "replace")
            record.update({"params": params, "sign_ok": sign_ok, "action": action})
            key = next((p["value"] for p in params if p["name"] == "key"), "")
            with state.lock:
                state.requests.append(record)
            self.record = record
            default = lambda: state.answer(action, plain, key)  # noqa: E731
        self.respond(action, default, plain=False)

    def respond(self, action: str, default: Callable[[], str], plain: bool) -> None:
        """The scripted answer, else the default one (whose side effects happen only then)."""
        state = self.server.state
        taken = state.take_action(action)
        script = taken[1] if taken else None
        if script is None:
            text = default().encode("utf-8")
            # Heard before the reply leaves: what the client does next is logged after it.
            self.tell(text.decode("utf-8", "replace"), None)
            self.send(200, text if plain else state.cipher.encipher(text).encode("ascii"))
            return
        self.tell("", script)
        time.sleep(float(script.get("delay", 0)))
        kind = script.get("kind")
        if kind == "status":
            self.send(int(script.get("status", 500)), str(script.get("body", "")).encode("utf-8"))
        elif kind == "garbage":
            self.send(200, b"@@ this is no cipher text @@ \xff\xfe")
        elif kind == "xml":
            self.send(200, state.cipher.encipher(script["xml"].encode("utf-8")).encode("ascii"))
        elif kind == "plain":
            self.send(200, script["xml"].encode("utf-8"))
        elif kind == "raw":
            self.send(200, base64.b64decode(script.get("body_b64", "")))
        elif kind == "empty":
            self.send(200, b"")
        elif kind == "close":
            if self.served > 0 and taken is not None:
                # A client sends a call that found its kept connection closed
                # once more on a new one; that one closes too.
                state.put_back(taken[0], script)
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif kind == "error":
            text = document(element("errorInfo", {"message": script.get("message", "")})).encode("utf-8")
            self.send(200, text if plain else state.cipher.encipher(text).encode("ascii"))
        else:
            self.send(500, f"unknown action {kind!r}".encode())


    def tell(self, answer: str, script: Optional[Dict[str, Any]]) -> None:
        """The call and its answer (the reply text, or the scripted action) to the listener."""
        state = self.server.state
        if state.listener is None:
            return
        record = getattr(self, "record", {})
        try:
            state.listener(dict(record, answer=answer, script=script))
        except Exception as exc:  # the listener's fault must not fail the call
            print(f"user centre listener: {type(exc).__name__}: {exc}", file=sys.stderr)


class UserCentreServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port: int = 0) -> None:
        super().__init__(("127.0.0.1", port), Handler)
        self.state = UserCentreState()

    @property
    def port(self) -> int:
        return self.server_address[1]

    def start(self) -> "UserCentreServer":
        threading.Thread(target=self.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()
        return self


def handle_command(server: UserCentreServer, command: Dict[str, Any]) -> Dict[str, Any]:
    state = server.state
    cmd = command.get("cmd")
    if cmd == "config":
        with state.lock:
            state.configure(command)
        return {"ok": True}
    if cmd == "script":
        with state.lock:
            state.scripts[command.get("action", "*")].extend(command.get("actions", []))
        return {"ok": True}
    if cmd == "requests":
        with state.lock:
            return {"requests": list(state.requests)}
    if cmd == "uploads":
        with state.lock:
            return {"files": {path: base64.b64encode(data).decode("ascii") for path, data in state.stored.items()}}
    if cmd == "store":
        with state.lock:
            state.stored[str(command["path"])] = base64.b64decode(command.get("data", ""))
        return {"ok": True}
    if cmd == "reset":
        with state.lock:
            state.defaults()
            state.reset()
        return {"ok": True}
    if cmd == "quit":
        return {"ok": True}
    return {"error": f"unknown command {cmd!r}"}


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args(argv)
    server = UserCentreServer(args.port).start()
    print(server.port, flush=True)
    answer_commands(server, handle_command)
    server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
