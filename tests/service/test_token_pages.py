"""The pages the client shows inside itself: served by the web services, and
reached through the addresses the launcher writes into server.xml."""

from __future__ import annotations

import hashlib
import os
import re
import tempfile
import unittest
import urllib.error
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET

from . import token_pages, web_services, world
from .launch import LauncherProcess
from .test_launch import CIPHER, form


def fetch(url: str):
    try:
        with urllib.request.urlopen(url, timeout=30) as reply:
            return reply.status, reply.headers.get("Content-Type", ""), reply.read().decode("utf-8")
    except urllib.error.HTTPError as error:
        return error.code, error.headers.get("Content-Type", ""), error.read().decode("utf-8")


def outside_resources(html: str):
    """Addresses a page would fetch by itself (links the user follows do not count)."""
    return re.findall(r"""(?:src|@import|url\()\s*=?\s*["']?(?:https?:)?//""", html) + re.findall(r"<link\b", html)


class TokenPagesTest(unittest.TestCase):
    def setUp(self) -> None:
        self.server = web_services.start()
        self.addCleanup(self.server.server_close)
        self.addCleanup(self.server.shutdown)
        self.base = "http://127.0.0.1:%d" % self.server.port

    def test_management_page_needs_the_token_and_the_desk_flag(self) -> None:
        token = urllib.parse.quote(web_services.TOKEN, safe="")
        cases = [("token and desk flag", "cfgid=3&tokenkey=%s&dshd=1" % token, 200),
                 ("wrong token", "cfgid=3&tokenkey=forged&dshd=1", 403),
                 ("no token", "cfgid=3&dshd=1", 403),
                 ("no desk flag", "cfgid=3&tokenkey=%s" % token, 400),
                 ("no module", "tokenkey=%s&dshd=1" % token, 400)]
        for what, query, status in cases:
            with self.subTest(what):
                code, ctype, body = fetch(self.base + "/kf/synlogin.php?" + query)
                self.assertEqual(code, status)
                self.assertTrue(ctype.startswith("text/html"))
                self.assertEqual(token_pages.COMPANY in body, status == 200)
                self.assertNotIn(web_services.TOKEN, body, "the page never shows the token")
        _, _, body = fetch(self.base + "/kf/synlogin.php?cfgid=3&tokenkey=%s&dshd=1" % token)
        self.assertIn("模块 3", body)
        self.assertEqual(outside_resources(body), [])

    def test_sign_up_and_news_pages(self) -> None:
        code, ctype, body = fetch(self.base + "/?c=RegClient")
        self.assertEqual(code, 200)
        for call in ("openLoginWindow(", "copyClerkCode(", "exitRegisterWindow("):
            self.assertIn("objectWin", body)
            self.assertIn(call, body)
        self.assertEqual(outside_resources(body), [])
        code, _, body = fetch(self.base + "/news/7")
        self.assertEqual(code, 200)
        self.assertIn("资讯 7", body)
        self.assertEqual(outside_resources(body), [])
        self.assertEqual(fetch(self.base + "/news/x")[0], 404)


class LauncherPagesTest(unittest.TestCase):
    """The addresses of server.xml, filled as the client fills them, reach the pages."""

    @classmethod
    def setUpClass(cls) -> None:
        cls.tmp = tempfile.TemporaryDirectory(prefix="kwzkf-pages-")
        cls.service = LauncherProcess(os.path.join(cls.tmp.name, "run"), ["--clients", "a"])
        cls.d = cls.service.description
        cls.xml = ET.parse(os.path.join(cls.d["program_dir"], "server.xml")).getroot()

    @classmethod
    def tearDownClass(cls) -> None:
        cls.service.stop()
        cls.tmp.cleanup()

    def login(self) -> str:
        mark = self.service.call("events")["next"]
        digest = hashlib.md5(world.DEMO_PASSWORD.encode()).hexdigest()
        request = urllib.request.Request(self.d["urls"]["user_centre"],
                                         data=form("login", {"vzusername": world.DEMO_ACCOUNT, "vzpassword": digest}))
        with urllib.request.urlopen(request, timeout=30) as reply:
            CIPHER.decipher(reply.read())
        return self.service.wait(since=mark, service="user_centre", kind="login", digest=digest)["token"]

    def test_module_login_address_with_the_desk_flag_opens_the_management_page(self) -> None:
        template = self.xml.findtext("KefuModuleLoginURL") + "&dshd=%d"
        token = self.login()
        code, _, body = fetch(template % (1, urllib.parse.quote(token, safe=""), 1))
        self.assertEqual(code, 200)
        self.assertIn(token_pages.COMPANY, body)
        self.assertEqual(fetch(template % (1, "forged", 1))[0], 403)

    def test_sign_up_address_opens_the_sign_up_page(self) -> None:
        code, _, body = fetch(self.xml.findtext("SignUpURL") + "?c=RegClient")
        self.assertEqual(code, 200)
        self.assertIn("objectWin", body)


if __name__ == "__main__":
    unittest.main()
