"""The newcomer's run, with a scripted stand-in for the client program."""

from __future__ import annotations

import contextlib
import io
import os
import stat
import sys
import tempfile
import unittest

from . import run_demo

TESTS_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class RunDemoTest(unittest.TestCase):
    def test_prints_the_sign_in_in_order_and_exits_the_client(self) -> None:
        with tempfile.TemporaryDirectory(prefix="kwzkf-demo-") as tmp:
            client = os.path.join(tmp, "KWZKF")
            with open(client, "w") as f:
                f.write(f'#!/bin/sh\ncd "{TESTS_DIR}" && exec "{sys.executable}" -m service.fake_client "$@"\n')
            os.chmod(client, stat.S_IRWXU)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = run_demo.main(["--client", client, "--folder", os.path.join(tmp, "run")])
            text = out.getvalue()
            with open(os.path.join(tmp, "run", "client.log"), encoding="utf-8", errors="replace") as f:
                log = f.read()
        self.assertEqual(status, 0, text + log)
        expected = [
            "login demo with the password's MD5",
            "user record of 5001 -> ok",
            "module list -> ok",
            "127.0.0.1 sign-in as (0, 5001) with the login token -> accepted",
            "ClerkInfo__checkoutInfoByUserId",
            "clerk 9001 state off line -> on line",
            "offline messages fetched",
            "Client says: ok state=3",
            "Exiting the client",
            "sign-out",
            "logout -> ok",
            "Signed in: 演示客服 (demo, clerk 9001) at message server 127.0.0.1; last state off line; "
            "client exit code 0",
        ]
        position = 0
        for line in expected:
            found = text.find(line, position)
            self.assertGreaterEqual(found, 0, f"{line!r} missing or out of order in:\n{text}")
            position = found + len(line)


if __name__ == "__main__":
    unittest.main()
