"""A scripted stand-in for the client program, for the tests of run_demo.py.

    python3 -m service.fake_client ACCOUNT PASSWORD

Reads the program folder ($KWZKF_PROGRAM_DIR) as the client does, logs in at
the user centre with the password's MD5, reads the user record and the module
list, signs in at the message server with the token, fetches its clerk record
and sets its state, fetches offline messages, and then answers "status",
"chat-send VISITOR TEXT" (sent to the visitor) and "exit yes" on the driver
socket ($KWZKF_HEADLESS_CONTROL). On exit it sets the state off line, signs out
and logs out, then ends with 0. Its process id is in $HOME/fake_client.pid.
"""

from __future__ import annotations

import hashlib
import os
import socket
import sys
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET
import xmlrpc.client
from typing import Dict

from .test_launch import CIPHER, ServiceClient, form
from .wire import ContactKey, Param


def main(argv=None) -> int:
    account, password = (argv or sys.argv[1:])[:2]
    with open(os.path.join(os.environ["HOME"], "fake_client.pid"), "w") as f:
        f.write(str(os.getpid()))
    program = os.environ["KWZKF_PROGRAM_DIR"]
    server = ET.parse(os.path.join(program, "server.xml")).getroot()
    api = server.findtext("ApiURL")

    def user_centre(action: str, fields: Dict[str, str], key: str = "") -> str:
        request = urllib.request.Request(api, data=form(action, fields, key))
        with urllib.request.urlopen(request, timeout=30) as reply:
            return CIPHER.decipher(reply.read()).decode("utf-8")

    text = user_centre("login", {"vzusername": account, "vzpassword": hashlib.md5(password.encode()).hexdigest()})
    login = ET.fromstring(text).find("login")
    if login is None:
        print("login refused", file=sys.stderr)
        return 4
    uid, token = int(login.get("uid")), login.get("tokenkey")
    user_centre("userids", {"getids": str(uid)}, token)
    user_centre("getmodule", {}, token)

    port = int(server.findtext("OnlineClerkMessagePort"))
    session = ServiceClient(server.findtext("OnlineClerkMessageServer"), port, ContactKey(0, uid))
    if session.sign_in(token).status != 0:
        return 5
    own = (session.key.to_param(), Param.of_int64(session.session))
    rpc = xmlrpc.client.ServerProxy(server.findtext("KefuRPCServer") + "vzwebsiteclerkserver")
    clerk = rpc.CVZBaseClerkInfo__checkoutInfoByUserId({"this": {"userid": uid}, "tokenkey": token})["this"]
    rpc.CVZBaseClerkState__Alter({"this": {"clerkid": clerk["id"], "state": 1, "visitornum": 0}, "tokenkey": token})
    session.reply_to(session.request(4, *own))

    path = os.environ["KWZKF_HEADLESS_CONTROL"]
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(1)
    listener.settimeout(120)
    conn, _ = listener.accept()
    for raw in conn.makefile("rb"):
        line = raw.decode().strip()
        if line == "status":
            conn.sendall(b"ok state=3 login=0 main=1 shown=0 tray=1 lock=1 db=1 dbopen=0 session=2\n")
        elif line.startswith("chat-send "):
            _, visitor, text = line.split(" ", 2)
            sent = session.reply_to(session.send_text(ContactKey(1, int(visitor)), urllib.parse.unquote(text),
                                                      62_000_000))
            conn.sendall(f"ok {0 if sent.status == 0 else 1}\n".encode())
        elif line.startswith("exit"):
            conn.sendall(b"ok\n")
            break
        else:
            conn.sendall(b"error unknown\n")
    rpc.CVZBaseClerkState__Alter({"this": {"clerkid": clerk["id"], "state": 0, "visitornum": 0}, "tokenkey": token})
    session.reply_to(session.request(2, *own))
    user_centre("logout", {}, token)
    conn.close()
    listener.close()
    session.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
