"""A scripted stand-in for the client program, for the tests of run_demo.py.

    python3 -m service.fake_client ACCOUNT PASSWORD

Listens on the driver socket ($KWZKF_HEADLESS_CONTROL) at once, with a login
"window" that shows the account: it signs in by itself after 1.5 s unless
"widget-click loginAutoLogin" came first, or at "widget-click loginButton".
Signing in reads the program folder ($KWZKF_PROGRAM_DIR) as the client does,
logs in at the user centre with the password's MD5, reads the user record and
the module list, signs in at the message server with the token, fetches its
clerk record and sets its state, and fetches offline messages. It answers
"status", "widget-text loginAccount|loginButton" (while the form shows),
"screenshot PATH" (a one-pixel PNG), the chat panel's "chat-current 1
VISITOR", "panel-state", "panel-type TEXT", "panel-send" (the typed text sent
to the visitor) and "panel-log", "chat-send VISITOR TEXT" (sent to the
visitor) and "exit yes". On exit it sets the state off line, signs out and
logs out, then ends with 0. Its process id is in $HOME/fake_client.pid, its
DISPLAY in $HOME/fake_client.display.
"""

from __future__ import annotations

import hashlib
import json
import os
import select
import socket
import sys
import time
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET
import xmlrpc.client
from typing import Dict, Optional

from . import world
from .test_launch import CIPHER, ServiceClient, form
from .wire import ContactKey, Param


# A 1 x 1 PNG, for the screenshots.
ONE_PIXEL_PNG = bytes.fromhex(
    "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154789c63f8"
    "ffff3f0005fe02fe0def46b80000000049454e44ae426082")
AUTO_LOGIN_S = 1.5


class Session:
    """The signed-in clerk: the user centre's token, the message-server session, the clerk record."""

    def __init__(self, account: str, password: str) -> None:
        program = os.environ["KWZKF_PROGRAM_DIR"]
        server = ET.parse(os.path.join(program, "server.xml")).getroot()
        self.api = server.findtext("ApiURL")
        text = self.user_centre("login", {"vzusername": account,
                                          "vzpassword": hashlib.md5(password.encode()).hexdigest()})
        login = ET.fromstring(text).find("login")
        if login is None:
            raise RuntimeError("login refused")
        uid, self.token = int(login.get("uid")), login.get("tokenkey")
        self.user_centre("userids", {"getids": str(uid)}, self.token)
        self.user_centre("getmodule", {}, self.token)
        port = int(server.findtext("OnlineClerkMessagePort"))
        self.session = ServiceClient(server.findtext("OnlineClerkMessageServer"), port, ContactKey(0, uid))
        if self.session.sign_in(self.token).status != 0:
            raise RuntimeError("sign-in refused")
        self.own = (self.session.key.to_param(), Param.of_int64(self.session.session))
        self.rpc = xmlrpc.client.ServerProxy(server.findtext("KefuRPCServer") + "vzwebsiteclerkserver")
        self.clerk = self.rpc.CVZBaseClerkInfo__checkoutInfoByUserId(
            {"this": {"userid": uid}, "tokenkey": self.token})["this"]
        self.set_state(1)
        self.session.reply_to(self.session.request(4, *self.own))

    def user_centre(self, action: str, fields: Dict[str, str], key: str = "") -> str:
        request = urllib.request.Request(self.api, data=form(action, fields, key))
        with urllib.request.urlopen(request, timeout=30) as reply:
            return CIPHER.decipher(reply.read()).decode("utf-8")

    def set_state(self, state: int) -> None:
        self.rpc.CVZBaseClerkState__Alter(
            {"this": {"clerkid": self.clerk["id"], "state": state, "visitornum": 0}, "tokenkey": self.token})

    def send(self, visitor: int, text: str) -> bool:
        return self.session.reply_to(self.session.send_text(ContactKey(1, visitor), text, 62_000_000)).status == 0

    def close(self) -> None:
        self.set_state(0)
        self.session.reply_to(self.session.request(2, *self.own))
        self.user_centre("logout", {}, self.token)
        self.session.close()


def main(argv=None) -> int:
    account, password = (argv or sys.argv[1:])[:2]
    with open(os.path.join(os.environ["HOME"], "fake_client.pid"), "w") as f:
        f.write(str(os.getpid()))
    with open(os.path.join(os.environ["HOME"], "fake_client.display"), "w") as f:
        f.write(os.environ.get("DISPLAY", ""))
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(os.environ["KWZKF_HEADLESS_CONTROL"])
    listener.listen(1)
    auto_login_at: Optional[float] = time.monotonic() + AUTO_LOGIN_S
    session: Optional[Session] = None
    chat = {"visitor": None, "typed": "", "log": []}

    def sign_in() -> None:
        nonlocal session, auto_login_at
        auto_login_at = None
        session = Session(account, password)

    listener.settimeout(AUTO_LOGIN_S)
    try:
        conn, _ = listener.accept()
    except socket.timeout:
        sign_in()
        listener.settimeout(120)
        conn, _ = listener.accept()
    buffer = b""
    while True:
        if auto_login_at is not None and time.monotonic() >= auto_login_at:
            sign_in()
        wait = None if auto_login_at is None else max(0.0, auto_login_at - time.monotonic())
        if b"\n" not in buffer:
            ready, _, _ = select.select([conn], [], [], wait)
            if not ready:
                continue
            data = conn.recv(4096)
            if not data:
                break
            buffer += data
            continue
        raw, buffer = buffer.split(b"\n", 1)
        words = raw.decode().strip().split(" ")
        command = words[0]
        answer = "error unknown"
        if command == "status":
            answer = f"ok state={3 if session else 0} login={0 if session else 1} main={1 if session else 0} " \
                     "shown=0 tray=1 lock=1 db=1 dbopen=0 session=2"
        elif command == "widget-text" and words[1:2] in (["loginAccount"], ["loginButton"]):
            answer = "error no widget" if session else "ok " + urllib.parse.quote(
                account if words[1] == "loginAccount" else "登  录", safe="")
        elif command == "widget-click" and words[1:2] == ["loginAutoLogin"] and session is None:
            auto_login_at = None
            answer = "ok"
        elif command == "widget-click" and words[1:2] == ["loginButton"] and session is None:
            sign_in()
            answer = "ok"
        elif command == "screenshot":
            with open(urllib.parse.unquote(words[1]), "wb") as f:
                f.write(ONE_PIXEL_PNG)
            answer = "ok"
        elif command == "chat-current" and session is not None:
            chat["visitor"] = int(words[2])
            answer = "ok 0"
        elif command == "panel-state":
            visitor = chat["visitor"]
            answer = "ok " + json.dumps({"visitor": [1, visitor] if visitor else [-1, -1], "page": 0},
                                        separators=(",", ":"))
        elif command == "panel-type":
            chat["typed"] += urllib.parse.unquote(words[1])
            answer = "ok"
        elif command == "panel-send" and session is not None and chat["visitor"]:
            text = world.chat_message_xml(chat["typed"]).strip()
            answer = "ok" if session.send(chat["visitor"], text) else "error not sent"
            chat["log"].append(chat["typed"])
            chat["typed"] = ""
        elif command == "panel-log":
            answer = "ok " + urllib.parse.quote("\n".join(chat["log"]), safe="")
        elif command == "chat-send" and session is not None:
            sent = session.send(int(words[1]), urllib.parse.unquote(words[2]))
            answer = f"ok {0 if sent else 1}"
        elif command == "exit":
            conn.sendall(b"ok\n")
            break
        conn.sendall(answer.encode() + b"\n")
    if session is not None:
        session.close()
    conn.close()
    listener.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
