"""The simulated user centre: its own form decoding, signature and replies."""

from __future__ import annotations

import base64
import json
import unittest
import urllib.request
from urllib.parse import quote_from_bytes

from service import textcodec, user_centre

CIPHER = textcodec.TextCipher(textcodec.DEFAULT_TEXT_CIPHER_KEY)


def enc(value: str) -> str:
    return quote_from_bytes(CIPHER.encipher(value.encode()).encode(), safe="")


class UserCentreTest(unittest.TestCase):
    def setUp(self) -> None:
        self.server = user_centre.UserCentreServer().start()
        self.url = f"http://127.0.0.1:{self.server.port}/api/api.action.php"

    def tearDown(self) -> None:
        self.server.shutdown()
        self.server.server_close()

    def post(self, body: bytes, ctype: str = "application/x-www-form-urlencoded") -> bytes:
        request = urllib.request.Request(self.url, data=body, headers={"Content-Type": ctype})
        with urllib.request.urlopen(request, timeout=5) as reply:
            return CIPHER.decipher(reply.read())

    def login_body(self, name: str, password: str, sign: str | None = None) -> bytes:
        signed = "myactionlogin" + "vzpassword" + password + "vzusername" + name
        sign = sign or user_centre.hashlib.md5(signed.encode()).hexdigest().upper()
        return (f"myaction={enc('login')}&uip=0.0.0.0&mcfgid=1&sign={sign}&key="
                f"&vzusername={enc(name)}&vzpassword={enc(password)}").encode()

    def test_login_checks_the_sign_and_issues_the_token(self) -> None:
        reply = self.post(self.login_body("clerk1", "secret"))
        self.assertIn(b'uid="1001"', reply)
        self.assertIn(b'tokenkey="Tk+9/a b=c"', reply)
        record = self.server.state.requests[-1]
        self.assertTrue(record["sign_ok"])
        self.assertEqual([p["name"] for p in record["params"]],
                         ["myaction", "uip", "mcfgid", "sign", "key", "vzusername", "vzpassword"])

    def test_wrong_sign_and_wrong_password_are_seen(self) -> None:
        reply = self.post(self.login_body("clerk1", "nope", sign="0" * 32))
        self.assertIn(b"errorInfo", reply)
        self.assertFalse(self.server.state.requests[-1]["sign_ok"])

    def test_session_actions_need_the_token(self) -> None:
        sign = user_centre.hashlib.md5(b"myactionchecklogin").hexdigest().upper()
        body = f"myaction={enc('checklogin')}&uip=0.0.0.0&mcfgid=1&key=x&sign={sign}".encode()
        self.assertIn(b"errorInfo", self.post(body))
        self.post(self.login_body("clerk1", "secret"))
        token = textcodec.url_encode(user_centre.DEFAULT_TOKEN)
        body = f"myaction={enc('checklogin')}&uip=0.0.0.0&mcfgid=1&key={token}&sign={sign}".encode()
        self.assertIn(b"<checklogin", self.post(body))

    def test_multipart_upload_is_taken_apart(self) -> None:
        self.post(self.login_body("clerk1", "secret"))
        boundary = "XyZ"
        parts = [("myaction", CIPHER.encipher(b"postimg").encode()), ("key", user_centre.DEFAULT_TOKEN.encode()),
                 ("mcfgid", b"1"), ("uip", b"0.0.0.0"), ("sign", b"")]
        body = b""
        for name, value in parts:
            body += f'--{boundary}\r\nContent-Disposition: form-data; name="{name}"\r\n\r\n'.encode() + value + b"\r\n"
        body += (f'--{boundary}\r\nContent-Disposition: form-data; name="uploadfile"; filename="a b.png"\r\n'
                 "Content-Type: /image/jpeg\r\n\r\n").encode() + b"\x00\x01PNG" + f"\r\n--{boundary}--\r\n".encode()
        reply = self.post(body, f"multipart/form-data; boundary={boundary}")
        self.assertIn(b'filepath="/upload/1/a b.png"', reply)
        record = self.server.state.requests[-1]
        self.assertEqual(record["action"], "postimg")
        self.assertEqual([p["name"] for p in record["parts"]], ["myaction", "key", "mcfgid", "uip", "sign", "uploadfile"])
        self.assertEqual(base64.b64decode(record["parts"][-1]["data"]), b"\x00\x01PNG")
        self.assertEqual(record["parts"][-1]["content_type"], "/image/jpeg")

    def upload(self, file_name: str, data: bytes) -> bytes:
        boundary = "b0uNdArY"
        parts = [("myaction", CIPHER.encipher(b"postimg").encode()), ("key", user_centre.DEFAULT_TOKEN.encode())]
        body = b""
        for name, value in parts:
            body += f'--{boundary}\r\nContent-Disposition: form-data; name="{name}"\r\n\r\n'.encode() + value + b"\r\n"
        body += (f'--{boundary}\r\nContent-Disposition: form-data; name="uploadfile"; filename="{file_name}"\r\n'
                 "Content-Type: application/octet-stream\r\n\r\n").encode() + data + f"\r\n--{boundary}--\r\n".encode()
        return self.post(body, f"multipart/form-data; boundary={boundary}")

    def test_uploaded_bytes_are_served_back_unchanged(self) -> None:
        self.post(self.login_body("clerk1", "secret"))
        cases = [
            ("every byte value", "all.bin", bytes(range(256)) * 3),
            ("line ends of every kind", "lines.txt", b"a\r\nb\nc\r\r\n\r\n--b0uNdAr\r\n"),
            ("an empty file", "empty.png", b""),
            ("a picture in a folder", "C:\\pics\\商品 图.jpg", b"\xff\xd8\xff\xe0JFIF\x00" * 50),
        ]
        paths = []
        for name, file_name, data in cases:
            with self.subTest(name):
                reply = self.upload(file_name, data)
                path = user_centre.re.search(r'filepath="([^"]*)"', reply.decode()).group(1)
                paths.append(path)
                self.assertNotIn("\\", path)  # a bare name under the upload's folder
                self.assertTrue(path.endswith("/" + file_name.replace("\\", "/").rsplit("/", 1)[-1]), path)
                url = f"http://127.0.0.1:{self.server.port}" + quote_from_bytes(path.encode(), safe="/")
                with urllib.request.urlopen(url, timeout=5) as got:
                    self.assertEqual(got.read(), data)
        stored = user_centre.handle_command(self.server, {"cmd": "uploads"})["files"]
        self.assertEqual(sorted(stored), sorted(paths))
        self.assertEqual(base64.b64decode(stored[paths[0]]), cases[0][2])

    def test_a_stored_file_is_served_as_an_upload_with_its_type(self) -> None:
        reply = user_centre.handle_command(self.server, {"cmd": "store", "path": "/upload/9/样品.png",
                                                          "data": base64.b64encode(b"\x89PNG..").decode()})
        self.assertEqual(reply, {"ok": True})
        url = f"http://127.0.0.1:{self.server.port}" + quote_from_bytes("/upload/9/样品.png".encode(), safe="/")
        with urllib.request.urlopen(url, timeout=5) as got:
            self.assertEqual((got.read(), got.headers["Content-Type"]), (b"\x89PNG..", "image/png"))

    def test_control_commands(self) -> None:
        reply = user_centre.handle_command(self.server, {"cmd": "script", "action": "*", "actions": [{"kind": "garbage"}]})
        self.assertEqual(reply, {"ok": True})
        self.assertEqual(self.post(self.login_body("clerk1", "secret")), b"")
        self.assertEqual(len(json.loads(json.dumps(user_centre.handle_command(self.server, {"cmd": "requests"})))["requests"]), 1)


if __name__ == "__main__":
    unittest.main()
