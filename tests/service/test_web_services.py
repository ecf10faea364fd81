import base64
import json
import socket
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET

from . import web_services


class WebServicesTest(unittest.TestCase):
    def setUp(self):
        self.server = web_services.start()
        self.addCleanup(self.server.server_close)
        self.addCleanup(self.server.shutdown)
        self.base = "http://127.0.0.1:%d" % self.server.port

    def get(self, path, data=None):
        with urllib.request.urlopen(self.base + path, data=data, timeout=10) as reply:
            return reply.status, reply.read()

    def test_mini_window_lists_every_site(self):
        self.get("/control/mini?webid=3&enable=1")
        _, body = self.get("/index.php?c=ApiClient&a=getMiniWinSetInfo&webidstr=3,5")
        items = ET.fromstring(body).findall("miniWinSetInfo")
        self.assertEqual([(i.get("webid"), i.get("miniwinenable")) for i in items], [("3", "1"), ("5", "0")])

    def test_advert_needs_the_token(self):
        token = urllib.parse.quote_plus(web_services.TOKEN)
        _, body = self.get("/index.php?c=ApiClient&a=getClientADsInfo&cfgid=1&tokenkey=" + token)
        self.assertEqual(ET.fromstring(body).find("clientADsInfo").get("adId"), "42")
        _, body = self.get("/index.php?c=ApiClient&a=getClientADsInfo&cfgid=1&tokenkey=wrong")
        self.assertIsNotNone(ET.fromstring(body).find("errorInfo"))

    def test_wechat_post_is_logged_and_can_fail(self):
        form = urllib.parse.urlencode({"content": "你好", "openid": "x"}).encode()
        _, body = self.get("/index.php?c=ApiClient&a=sendWechatMsg", form)
        self.assertIsNone(ET.fromstring(body).find("errorInfo"))
        self.get("/control/wechat?errcode=40001&errmsg=invalid")
        _, body = self.get("/index.php?c=ApiClient&a=sendWechatMsg", form)
        self.assertEqual(ET.fromstring(body).find("errorInfo/errcode").text, "40001")
        _, log = self.get("/control/log")
        self.assertEqual(json.loads(log)[0]["form"]["content"], "你好")

    def wechat(self, path="/index.php/wechat/client.php", key=web_services.DEFAULT_SIGNING_KEY, **fields):
        ids = {"clerkid": 9001, "companyid": 301, "visitorid": 70101, "websiteid": 11}
        ids.update(fields.pop("ids", {}))
        numbers = [int(v) if str(v).isdigit() else 0 for v in ids.values()]
        form = dict(ids, signature=web_services.wechat_signature(key, *numbers))
        form.update(fields)
        _, body = self.get(path, urllib.parse.urlencode(form).encode())
        return ET.fromstring(body).find("errorInfo/errcode").text

    def test_wechat_route_takes_only_signed_posts(self):
        cases = [
            ("a signed message", {"msgcontent": "你好 clerk"}, "0", "ok"),
            ("the end of a dialogue", {"act": "ENDDIALOG"}, "0", "ok"),
            ("the short path", {"path": "/wechat/client.php", "msgcontent": "x"}, "0", "ok"),
            ("another key", {"key": "000000000000", "msgcontent": "x"}, "40003", "bad_signature"),
            ("a signature over other ids", {"signature": web_services.wechat_signature(
                web_services.DEFAULT_SIGNING_KEY, 9001, 301, 70102, 11), "msgcontent": "x"}, "40003", "bad_signature"),
            ("neither text nor act", {}, "40002", "bad_form"),
            ("an id that is no number", {"ids": {"visitorid": "7x"}, "msgcontent": "x"}, "40002", "bad_form"),
        ]
        for name, fields, code, verdict in cases:
            with self.subTest(name):
                self.get("/control/reset")
                self.assertEqual(self.wechat(**fields), code)
                _, posts = self.get("/control/wechat_posts")
                self.assertEqual(json.loads(posts)[-1]["verdict"], verdict)

    def test_wechat_post_keeps_the_text_and_can_be_refused(self):
        self.assertEqual(self.wechat(msgcontent="a+b 你好&c=d"), "0")
        _, posts = self.get("/control/wechat_posts")
        post = json.loads(posts)[0]
        self.assertEqual((post["clerkid"], post["visitorid"], post["text"]), (9001, 70101, "a+b 你好&c=d"))
        self.server.state.signing_key = "abcdefabcdef"  # a host program's own key
        self.assertEqual(self.wechat(msgcontent="x"), "40003")
        self.assertEqual(self.wechat(key="abcdefabcdef", msgcontent="x"), "0")
        self.get("/control/wechat?errcode=45015&errmsg=")  # the service's own refusal of a signed post
        self.assertEqual(self.wechat(key="abcdefabcdef", msgcontent="x"), "45015")

    def test_faults_apply_to_the_next_requests(self):
        self.get("/control/fault?mode=500&count=1")
        with self.assertRaises(urllib.error.HTTPError) as raised:
            self.get("/files/hello.txt")
        self.assertEqual(raised.exception.code, 500)
        self.assertEqual(self.get("/files/hello.txt")[1], b"hello, clerk\n")
        self.get("/control/fault?mode=garbage")
        self.assertTrue(self.get("/index.php?c=ApiClient&a=getSpreadInfo&user_id=1&company_id=2")[1].startswith(b"\x00"))

    def test_a_fault_can_wait_for_good_replies(self):
        self.get("/control/fault?mode=500&count=1&skip=1")
        self.assertEqual(self.get("/files/hello.txt")[1], b"hello, clerk\n")
        with self.assertRaises(urllib.error.HTTPError):
            self.get("/files/hello.txt")
        self.assertEqual(self.get("/files/hello.txt")[1], b"hello, clerk\n")

    def test_raw_reply(self):
        self.get("/control/fault?mode=raw&count=1&body=" + urllib.parse.quote("<DATA/>"))
        self.assertEqual(self.get("/files/hello.txt")[1], b"<DATA/>")

    def test_files(self):
        self.get("/control/file?name=big.bin&size=1000")
        self.assertEqual(self.get("/files/big.bin")[1], web_services.pattern(1000))
        # In pieces of 7 bytes, 1 ms apart: the same bytes, and the end is told.
        told = []
        self.server.state.listener = told.append
        self.get("/control/file?name=trickle.bin&size=50&pause=1&piece=7")
        self.assertEqual(self.get("/files/trickle.bin")[1], web_services.pattern(50))
        deadline = time.monotonic() + 60
        # The end of big.bin may be told after its last byte arrived here, so
        # only the trickled file's ends are counted.
        def ends():
            return [e for e in told if e.get("kind") == "file_sent" and e.get("path") == "/files/trickle.bin"]
        while not ends() and time.monotonic() < deadline:
            time.sleep(0.01)  # told just after the last byte went out
        sent = ends()
        self.assertEqual([(e["path"], e["sent"], e["complete"]) for e in sent], [("/files/trickle.bin", 50, True)])
        with self.assertRaises(urllib.error.HTTPError) as raised:
            self.get("/files/missing")
        self.assertEqual(raised.exception.code, 404)

    def seen(self, path):
        _, body = self.get("/control/log")
        return any(entry.get("path") == path for entry in json.loads(body))

    def wait_until_seen(self, path):
        deadline = time.monotonic() + 60
        while not self.seen(path):
            self.assertLess(time.monotonic(), deadline, path + " never seen")
            time.sleep(0.02)

    def test_a_silent_path_answers_nothing_until_the_client_hangs_up(self):
        client = socket.create_connection(("127.0.0.1", self.server.port), timeout=10)
        client.sendall(b"GET /silent HTTP/1.1\r\nHost: x\r\n\r\n")
        self.wait_until_seen("/silent")
        client.setblocking(False)
        with self.assertRaises(BlockingIOError):
            client.recv(1)
        client.close()
        self.wait_until_seen("/silent-ended")
        self.assertEqual(self.get("/html?b64=")[0], 200)


if __name__ == "__main__":
    unittest.main()


class TestPagesTest(unittest.TestCase):
    def setUp(self):
        self.server = web_services.start()
        self.addCleanup(self.server.server_close)
        self.addCleanup(self.server.shutdown)
        self.base = "http://127.0.0.1:%d" % self.server.port

    def get(self, path):
        try:
            with urllib.request.urlopen(self.base + path, timeout=10) as reply:
                return reply.status, reply.read()
        except urllib.error.HTTPError as error:
            return error.code, error.read()

    def test_a_given_page_is_served_and_can_stand_for_the_management_page(self):
        page = "<p>页 &amp; <b>x</b></p>".encode()
        b64 = base64.urlsafe_b64encode(page).decode().rstrip("=")
        self.assertEqual(self.get("/html?b64=" + b64), (200, page))
        token = urllib.parse.quote(web_services.TOKEN, safe="")
        desk = "/kf/synlogin.php?cfgid=3&dshd=1&tokenkey=" + token
        _, own = self.get(desk)
        self.get("/control/management?b64=" + b64)
        self.assertEqual(self.get(desk), (200, page))
        # Still only with the token.
        self.assertEqual(self.get("/kf/synlogin.php?cfgid=3&dshd=1&tokenkey=wrong")[0], 403)
        self.get("/control/management?b64=")
        self.assertEqual(self.get(desk), (200, own))
