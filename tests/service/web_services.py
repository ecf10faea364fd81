"""The service's plain web endpoints for the clerk client's standalone requests.

Run as a program it listens on 127.0.0.1 (ephemeral port unless --port) and
prints the port as its first stdout line:

    python3 tests/service/web_services.py

Endpoints (replies are small XML documents with the root "data"):

    GET  /index.php?c=ApiClient&a=getMiniWinSetInfo&webidstr=3,5
         one <miniWinSetInfo webid=".." miniwinenable=".."/> per web site (in a
         launcher: per web site of the world; unknown sites are left out)
    GET  /index.php?c=ApiClient&a=getClientADsInfo&tokenkey=T&cfgid=N
         <clientADsInfo adId adContent adLinkUrl adTitle/>; errorInfo for a wrong token
    GET  /index.php?c=ApiClient&a=getSpreadInfo&user_id=U&company_id=C
         <clientSpreadInfo id usertype state width height name title url/>
    POST /index.php?c=ApiClient&a=sendWechatMsg   (form body)
         <data/>, or <data><errorInfo><errcode/><errmsg/></errorInfo></data>
    GET|POST /index.php?c=ApiClient&a=userFrequentPhrase&userid=U&companyid=C&time=T&signature=S&act=A
         the user's personal sentences (sentences.py): checkout_list, add_group,
         upd_group, del_group, add_phrase, upd_phrase, del_phrase and the
         one-time upload sync_group, sync_phrase; signature and time checked
    GET  /index.php?c=ApiClient&a=getClerkList&tokenkey=T&cfgid=N
         the company's clerks, one <clerkInfo UserId ClerkId ClerkName
         ClerkNickName TalkVisitorCount Status/> each (in a launcher: the
         world's, with their live state); errorInfo for a wrong token or cfgid
    GET  /index.php?c=ApiClient&a=getFrequentPhrase&cfgid=N&companyid=C&webid=W
         the web site's sentence groups and sentences (in a launcher: the world's)
    POST /index.php/wechat/client.php   (also /wechat/client.php; form body)
         the clerk's WeChat post: clerkid, companyid, visitorid, websiteid,
         signature = MD5 hex of "%d%d%s%d%d" (clerkid, companyid, the API
         signing key, visitorid, websiteid), then msgcontent=TEXT or
         act=ENDDIALOG. Answers errorInfo with errcode 0 when the signature
         holds, else errcode 40003 (and the post is kept as refused).
    GET  /files/NAME         the bytes of a stored file; 404 when unknown
    GET  /kf/synlogin.php?cfgid=N&tokenkey=T&dshd=1
         the desk's management page (token_pages.py); 403 for a wrong token,
         400 without the desk flag dshd=1
    GET  /?c=RegClient       the sign-up page, whose script calls window.objectWin
    GET  /news/ID            an announced news page
    GET  /html?b64=B         an HTML page whose UTF-8 text is B in URL-safe base64
         (a page of the tests, such as a frame of another origin when asked
         for as localhost); &ctype=T answers it as type T, &disposition=D
         adds D as its Content-Disposition, &cookies=C1|C2 each C as a
         Set-Cookie line; &delay=MS answers it MS milliseconds late
    GET  /kf/chat.php?tokenkey=T&...   the chat history page of a visitor: the
         page set by /control/history; 403 for a wrong token
    GET  /redirect?to=URL    302 to URL
    GET  /silent             never answered: the connection is held until the
         client hangs up (two minutes at most); a server that does not answer

Control (GET, for the tests):

    /control/fault?mode=M&count=N&skip=K   after K good replies (default 0), the
        next N replies (default: all) fail:
        500, garbage (not XML), wrongroot, empty (200 without body),
        refuse (errorInfo), close (no reply), redirect (302 without body),
        raw (status 200 and the text of &body=), endless (status 200 and a
        body without length that never ends, until the client hangs up)
    /control/wechat?errcode=E&errmsg=M   make the WeChat post answer errorInfo
    /control/wechat_posts                JSON list of the WeChat posts seen
    /control/mini?webid=W&enable=E       a web site's mini-window flag
    /control/file?name=N&size=S&pause=MS[&piece=P]   pattern(S) stored as N, sent
        slowly: in eight pieces (or pieces of P bytes) with MS between them; the
        end of each sending is an event of kind "file_sent" (path, sent, complete)
    /control/sentences?user=U            JSON of the user's personal sentences
    /control/upload_due?user=U&due=1     the user's list answers 1502 until an upload
    /control/management?b64=B            the desk's management page is the HTML
        page B (URL-safe base64 of its UTF-8 text) from now on; empty B: the
        page of token_pages.py again
    /control/history?b64=B               the chat history page is the HTML page B
    /control/log                         JSON list of the requests seen
    /control/reset                       back to the start state
"""

from __future__ import annotations

import argparse
import base64
import hashlib
import json
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from typing import Dict, List, Optional, Tuple
from urllib.parse import parse_qs, urlsplit
from xml.sax.saxutils import escape, quoteattr

try:
    from . import sentences, token_pages
except ImportError:  # run as a program
    import sentences  # type: ignore[no-redef]
    import token_pages  # type: ignore[no-redef]

TOKEN = "tok+en/="
# The web API's signing key when no host program sets another (config.xml's
# ApiSigningKey of the launcher's program folder holds the same value).
DEFAULT_SIGNING_KEY = "5e0a1c7b93d4"
WECHAT_PATHS = ("/index.php/wechat/client.php", "/wechat/client.php")
WECHAT_BAD_SIGNATURE = ("40003", "签名错误")
WECHAT_BAD_FORM = ("40002", "参数错误")


def wechat_signature(key: str, clerk_id: int, company_id: int, visitor_id: int, website_id: int) -> str:
    text = "%d%d%s%d%d" % (clerk_id, company_id, key, visitor_id, website_id)
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def check_wechat_post(key: str, form: Dict[str, str]) -> Dict[str, object]:
    """The post as the service reads it: ids, text or act, and a verdict
    ("ok", "bad_form" or "bad_signature")."""
    post: Dict[str, object] = {"text": form.get("msgcontent"), "act": form.get("act")}
    try:
        ids = [int(form[name]) for name in ("clerkid", "companyid", "visitorid", "websiteid")]
    except (KeyError, ValueError):
        post["verdict"] = "bad_form"
        return post
    post.update(zip(("clerkid", "companyid", "visitorid", "websiteid"), ids))
    if form.get("msgcontent") is None and form.get("act") != "ENDDIALOG":
        post["verdict"] = "bad_form"
    elif form.get("signature", "") != wechat_signature(key, *ids):
        post["verdict"] = "bad_signature"
    else:
        post["verdict"] = "ok"
    return post


def pattern(size: int) -> bytes:
    return bytes((i * 31 + 7) & 0xFF for i in range(size))


def xml_element(name: str, attributes: Dict[str, object]) -> str:
    attrs = "".join(" %s=%s" % (k, quoteattr(str(v))) for k, v in attributes.items())
    return "<%s%s/>" % (name, attrs)


def error_info(message: str) -> bytes:
    return ('<?xml version="1.0" encoding="utf-8"?><data>%s</data>' % xml_element("errorInfo", {"message": message})).encode()


def page_of(b64: str) -> bytes:
    """The bytes of a page given in URL-safe base64 (padding optional)."""
    return base64.urlsafe_b64decode(b64 + "=" * (-len(b64) % 4))


class State:
    def __init__(self) -> None:
        self.lock = threading.Lock()
        # Set by a host program, survive reset: listener(entry) hears every
        # request; token_valid(token) replaces the check against TOKEN;
        # mini_flags(ids) answers {site id: flag} for the sites a world knows
        # (a flag set through /control/mini wins).
        self.listener = None
        self.token_valid = None
        self.mini_flags = None
        # site_phrases(id) answers a web site's sentence groups, None when unknown.
        self.site_phrases = None
        # company_clerks() answers the company's clerk list (getClerkList's attributes).
        self.company_clerks = None
        self.sentences = sentences.SentenceBook()
        self.signing_key = DEFAULT_SIGNING_KEY
        self.reset()

    def reset(self) -> None:
        self.fault: Optional[str] = None
        self.raw_body = b""
        self.management_html: Optional[bytes] = None
        self.history_html = "<!DOCTYPE html><html><body><p id='history'>聊天记录</p></body></html>".encode()
        self.fault_count = -1
        self.fault_skip = 0
        self.wechat_error: Optional[Tuple[str, str]] = None
        self.wechat_posts: List[Dict[str, object]] = []
        self.mini: Dict[int, int] = {}
        self.files: Dict[str, Tuple[bytes, int, int]] = {"hello.txt": (b"hello, clerk\n", 0, 0)}
        self.log: List[Dict[str, object]] = []
        self.sentences.reset()
        # Without a world: a company of our own, one clerk in each state.
        self.own_company_clerks: List[Dict[str, object]] = [
            {"UserId": 5001, "ClerkId": 9001, "ClerkName": "演示客服", "ClerkNickName": "小演", "TalkVisitorCount": 0, "Status": 1},
            {"UserId": 5002, "ClerkId": 9002, "ClerkName": "李华", "ClerkNickName": "华华", "TalkVisitorCount": 2, "Status": 2},
            {"UserId": 5003, "ClerkId": 9003, "ClerkName": "赵磊", "ClerkNickName": "磊子", "TalkVisitorCount": 0, "Status": 3},
            {"UserId": 5004, "ClerkId": 9004, "ClerkName": "孙丽", "ClerkNickName": "丽丽", "TalkVisitorCount": 0, "Status": 0},
            {"UserId": 5005, "ClerkId": 9005, "ClerkName": "周敏", "ClerkNickName": "", "TalkVisitorCount": 1, "Status": 1},
        ]
        # Without a world: two web sites of sentences of our own.
        self.own_site_phrases: Dict[int, List[Dict[str, object]]] = {
            3: [{"id": 31, "name": "问候", "websiteid": 3,
                 "phrases": [{"id": 311, "title": "欢迎", "content": "您好 & 欢迎"},
                             {"id": 312, "title": "", "content": "a=b <c>"}]},
                {"id": 32, "name": "空组", "websiteid": 3, "phrases": []}],
            5: [{"id": 51, "name": "售后", "websiteid": 5, "phrases": [{"id": 511, "title": "退货", "content": "七天无理由"}]}],
        }

    def take_fault(self) -> Optional[str]:
        with self.lock:
            if self.fault is None or self.fault_count == 0:
                return None
            if self.fault_skip > 0:
                self.fault_skip -= 1
                return None
            if self.fault_count > 0:
                self.fault_count -= 1
            return self.fault

    def give_back_fault(self) -> None:
        with self.lock:
            if self.fault_count >= 0:
                self.fault_count += 1


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server: "WebServicesServer"
    served = 0  # requests answered on this connection before the current one

    def handle_one_request(self) -> None:
        super().handle_one_request()
        self.served += 1

    def log_message(self, format: str, *args: object) -> None:  # noqa: A002
        pass

    def do_GET(self) -> None:
        self.dispatch()

    do_POST = do_GET

    def reply(self, status: int, body: bytes, ctype: str = "text/xml; charset=utf-8", headers: Optional[List[Tuple[str, str]]] = None) -> None:
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers or []:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def dispatch(self) -> None:
        url = urlsplit(self.path)
        query = {k: v[-1] for k, v in parse_qs(url.query, keep_blank_values=True).items()}
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        state = self.server.state
        if url.path.startswith("/control/"):
            self.control(url.path[len("/control/"):], query)
            return
        form = {k: v[-1] for k, v in parse_qs(body.decode("utf-8", "replace"), keep_blank_values=True).items()}
        entry: Dict[str, object] = {"method": self.command, "path": url.path, "query": query, "form": form,
                                    "headers": {k.lower(): v for k, v in self.headers.items()}}
        if url.path in WECHAT_PATHS:
            # Judged before anyone hears of it, so that the event says whether it would be taken.
            entry["wechat"] = check_wechat_post(state.signing_key, form)
        self.tell(entry)
        fault = state.take_fault()
        if fault and self.fail(fault):
            return
        if url.path in ("/index.php", "/") and query.get("c") == "ApiClient":
            self.api(query.get("a", ""), query, form)
        elif url.path in WECHAT_PATHS:
            self.wechat_post(entry["wechat"])  # type: ignore[arg-type]
        elif url.path.startswith("/files/"):
            self.send_file(url.path[len("/files/"):])
        elif url.path == "/kf/synlogin.php":
            self.management_page(query)
        elif url.path in ("/index.php", "/") and query.get("c") == "RegClient":
            self.reply(200, token_pages.sign_up_page(), "text/html; charset=utf-8")
        elif url.path == "/html":
            # A page answered late (a slow server), delay in ms.
            if query.get("delay", "").isdigit():
                time.sleep(int(query["delay"]) / 1000)
            extra = [("Content-Disposition", query["disposition"])] if "disposition" in query else []
            extra += [("Set-Cookie", c) for c in query.get("cookies", "").split("|") if c]
            self.reply(200, page_of(query.get("b64", "")), query.get("ctype", "text/html; charset=utf-8"), extra)
        elif url.path == "/kf/chat.php":
            token = query.get("tokenkey", "")
            if not (state.token_valid(token) if state.token_valid else token == TOKEN):
                self.reply(403, "<!DOCTYPE html><html><body><p>登录已失效</p></body></html>".encode(), "text/html")
            else:
                with state.lock:
                    page = state.history_html
                self.reply(200, page, "text/html; charset=utf-8")
        elif url.path == "/silent":
            self.hold_silent()
        elif url.path == "/redirect":
            self.reply(302, b"", headers=[("Location", query.get("to", "/"))])
        elif url.path.startswith("/news/") and url.path[len("/news/"):].isdigit():
            self.reply(200, token_pages.news_page(int(url.path[len("/news/"):])), "text/html; charset=utf-8")
        else:
            self.reply(404, b"no such route", "text/plain")

    def hold_silent(self) -> None:
        self.close_connection = True
        self.connection.settimeout(120)
        try:
            while self.connection.recv(4096):
                pass
        except OSError:
            pass
        self.tell({"method": self.command, "path": "/silent-ended", "query": {}, "form": {}})

    def management_page(self, query: Dict[str, str]) -> None:
        state = self.server.state
        token = query.get("tokenkey", "")
        valid = state.token_valid(token) if state.token_valid else token == TOKEN
        html = "text/html; charset=utf-8"
        if not valid:
            self.reply(403, "<!DOCTYPE html><html><body><p>登录已失效，请重新登录。</p></body></html>".encode(), html)
        elif query.get("dshd") != "1" or not query.get("cfgid", "").isdigit():
            self.reply(400, "<!DOCTYPE html><html><body><p>参数错误</p></body></html>".encode(), html)
        elif state.management_html is not None:
            self.reply(200, state.management_html, html)
        else:
            self.reply(200, token_pages.management_page(int(query["cfgid"])), html)

    def fail(self, mode: str) -> bool:
        if mode == "500":
            self.reply(500, b"<data/>")
        elif mode == "garbage":
            self.reply(200, b"\x00\xff<<not xml at all")
        elif mode == "wrongroot":
            self.reply(200, b"<html><errorInfo message='x'/></html>")
        elif mode == "empty":
            self.reply(200, b"")
        elif mode == "refuse":
            self.reply(200, error_info("refused by the service"))
        elif mode == "raw":
            self.reply(200, self.server.state.raw_body)
        elif mode == "redirect":
            self.reply(302, b"", headers=[("Location", "/elsewhere")])
        elif mode == "close":
            if self.served > 0:
                # A client sends a call that found its kept connection closed
                # once more on a new one; that one closes too.
                self.server.state.give_back_fault()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif mode == "endless":
            self.send_endless()
        else:
            return False
        return True

    def api(self, action: str, query: Dict[str, str], form: Dict[str, str]) -> None:
        state = self.server.state
        if action == "getMiniWinSetInfo":
            ids = [int(s) for s in query.get("webidstr", "").split(",") if s.strip().isdigit()]
            known = state.mini_flags(ids) if state.mini_flags else {}
            with state.lock:
                flags = {i: state.mini.get(i, known.get(i, 0)) for i in ids if i in state.mini or i in known
                         or state.mini_flags is None}
            items = "".join(xml_element("miniWinSetInfo", {"webid": i, "miniwinenable": f}) for i, f in flags.items())
            self.reply(200, ("<data>%s</data>" % items).encode())
        elif action == "getClientADsInfo":
            valid = state.token_valid(query.get("tokenkey", "")) if state.token_valid else query.get("tokenkey") == TOKEN
            if not valid:
                self.reply(200, error_info("invalid token"))
                return
            item = xml_element(
                "clientADsInfo",
                {"adId": 42, "adContent": "春季特惠", "adLinkUrl": "https://example.test/ad?id=42", "adTitle": "Sale & more"},
            )
            self.reply(200, ("<DATA>%s</DATA>" % item).encode())
        elif action == "getSpreadInfo":
            if not query.get("user_id", "").isdigit() or not query.get("company_id", "").isdigit():
                self.reply(200, error_info("missing user"))
                return
            item = xml_element(
                "clientSpreadInfo",
                {"id": 7, "usertype": 2, "state": 1, "width": 420, "height": 300, "name": "news",
                 "title": "新闻 " + query["user_id"], "url": "https://example.test/news/7"},
            )
            self.reply(200, ("<data>%s</data>" % item).encode())
        elif action == "getClerkList":
            valid = state.token_valid(query.get("tokenkey", "")) if state.token_valid else query.get("tokenkey") == TOKEN
            if not valid or not query.get("cfgid", "").isdigit():
                self.reply(200, error_info("invalid token"))
                return
            clerks = state.company_clerks() if state.company_clerks else list(state.own_company_clerks)
            items = "".join(xml_element("clerkInfo", c) for c in clerks)
            self.reply(200, ('<?xml version="1.0" encoding="utf-8"?><data>%s</data>' % items).encode())
        elif action == "userFrequentPhrase":
            self.reply(200, state.sentences.user_action(query, form))
        elif action == "getFrequentPhrase":
            site = int(query["webid"]) if query.get("webid", "").isdigit() else -1
            groups = state.site_phrases(site) if state.site_phrases else state.own_site_phrases.get(site)
            self.reply(200, sentences.website_reply(groups or []))
        elif action == "sendWechatMsg":
            with state.lock:
                error = state.wechat_error
            if error is None and not form.get("content"):
                error = ("41001", "missing content")
            if error is None:
                self.reply(200, b"<data><result>ok</result></data>")
            else:
                self.reply(200, ("<data><errorInfo><errcode>%s</errcode><errmsg>%s</errmsg></errorInfo></data>"
                                 % (escape(error[0]), escape(error[1]))).encode())
        else:
            self.reply(200, error_info("unknown action"))

    def wechat_post(self, post: Dict[str, object]) -> None:
        state = self.server.state
        with state.lock:
            state.wechat_posts.append(post)
            error = state.wechat_error
        if post["verdict"] == "bad_signature":
            error = WECHAT_BAD_SIGNATURE
        elif post["verdict"] == "bad_form":
            error = WECHAT_BAD_FORM
        code, message = error if error is not None else ("0", "")
        self.reply(200, ("<data><errorInfo><errcode>%s</errcode><errmsg>%s</errmsg></errorInfo></data>"
                         % (escape(code), escape(message))).encode())

    def send_endless(self) -> None:
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.end_headers()
        self.close_connection = True
        piece = pattern(65536)
        try:
            while True:
                self.wfile.write(piece)
        except OSError:  # the client hung up, as it should
            pass

    # Into the log of requests (unless it tells of something else), and to
    # whoever listens.
    def tell(self, entry: Dict[str, object], request: bool = True) -> None:
        state = self.server.state
        if request:
            with state.lock:
                state.log.append(entry)
        if state.listener is not None:
            try:
                state.listener(entry)
            except Exception as exc:  # the listener's fault must not fail the request
                print(f"web services listener: {type(exc).__name__}: {exc}", file=sys.stderr)

    def send_file(self, name: str) -> None:
        with self.server.state.lock:
            entry = self.server.state.files.get(name)
        if entry is None:
            self.reply(404, b"<data/>")
            return
        data, pause, piece = entry
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        step = piece if piece > 0 else max(1, len(data) // 8) if pause else max(1, len(data))
        sent = 0
        try:
            for start in range(0, len(data), step):
                self.wfile.write(data[start : start + step])
                self.wfile.flush()
                sent += len(data[start : start + step])
                if pause and sent < len(data):
                    time.sleep(pause / 1000.0)
        except OSError:  # the client hung up: a refused or stopped download
            self.close_connection = True
        self.tell({"method": "GET", "path": "/files/" + name, "query": {}, "form": {}, "kind": "file_sent",
                   "sent": sent, "complete": sent == len(data)}, request=False)

    def control(self, action: str, query: Dict[str, str]) -> None:
        state = self.server.state
        with state.lock:
            if action == "fault":
                mode = query.get("mode", "none")
                state.fault = None if mode == "none" else mode
                state.fault_count = int(query.get("count", -1))
                state.fault_skip = int(query.get("skip", 0))
                state.raw_body = query.get("body", "").encode("utf-8")
            elif action == "management":
                given = query.get("b64", "")
                state.management_html = page_of(given) if given else None
            elif action == "history":
                state.history_html = page_of(query.get("b64", ""))
            elif action == "wechat":
                state.wechat_error = (query.get("errcode", ""), query.get("errmsg", ""))
            elif action == "mini":
                state.mini[int(query["webid"])] = int(query.get("enable", 0))
            elif action == "file":
                state.files[query["name"]] = (pattern(int(query.get("size", 0))), int(query.get("pause", 0)),
                                              int(query.get("piece", 0)))
            elif action == "sentences":
                body = json.dumps(state.sentences.snapshot(int(query.get("user", 0)))).encode()
                self.reply(200, body, "application/json")
                return
            elif action == "upload_due":
                state.sentences.set_upload_due(int(query.get("user", 0)), query.get("due", "1") == "1")
            elif action in ("log", "wechat_posts"):
                body = json.dumps(state.log if action == "log" else state.wechat_posts).encode()
                self.reply(200, body, "application/json")
                return
            elif action == "reset":
                state.reset()
            else:
                self.reply(404, b"no such control", "text/plain")
                return
        self.reply(200, b"ok", "text/plain")


class WebServicesServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address: Tuple[str, int]):
        super().__init__(address, Handler)
        self.state = State()

    @property
    def port(self) -> int:
        return self.server_address[1]


def start(port: int = 0) -> WebServicesServer:
    server = WebServicesServer(("127.0.0.1", port))
    threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()
    return server


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args(argv)
    server = WebServicesServer(("127.0.0.1", args.port))
    print(server.port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
