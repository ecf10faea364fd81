"""The simulated remote API: answers, scripted failures, gates and the control channel."""

import base64
import http.client
import json
import subprocess
import sys
import threading
import unittest
import xmlrpc.client
from pathlib import Path

from service.remote_api import RemoteApiServer, handle_command

TESTS_DIR = Path(__file__).resolve().parent.parent


class RemoteApiServerTest(unittest.TestCase):
    def setUp(self):
        self.server = RemoteApiServer().start()
        self.url = f"http://127.0.0.1:{self.server.port}/cgi-bin/vzwebsiteclerkserver"
        self.proxy = xmlrpc.client.ServerProxy(self.url)

    def tearDown(self):
        self.server.state.release_all()
        self.server.shutdown()
        self.server.server_close()

    def command(self, **cmd):
        return handle_command(self.server, cmd)

    def post(self, body: bytes, path="/cgi-bin/vzwebsiteclerkserver"):
        conn = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=5)
        conn.request("POST", path, body)
        response = conn.getresponse()
        data = response.read()
        conn.close()
        return response.status, data

    def test_default_answer_echoes_this_with_err_0_and_records_the_call(self):
        reply = self.proxy.CVZBaseWebSite__checkout({"this": {"id": 12, "name": "Shop"}, "tokenkey": "T"})
        self.assertEqual(reply, {"this": {"id": 12, "name": "Shop"}, "err": 0})
        calls = self.command(cmd="calls")["calls"]
        self.assertEqual(len(calls), 1)
        self.assertEqual(calls[0]["method"], "CVZBaseWebSite__checkout")
        self.assertEqual(calls[0]["params"], [{"this": {"id": 12, "name": "Shop"}, "tokenkey": "T"}])
        params, method = xmlrpc.client.loads(base64.b64decode(calls[0]["body"]))
        self.assertEqual(method, "CVZBaseWebSite__checkout")

    def test_scripts_apply_per_method_in_order_then_fall_back(self):
        self.command(cmd="script", method="CVZBaseWebSite__Add",
                     actions=[{"kind": "echo", "err": 3, "extra": {"DataCount": 9}},
                              {"kind": "reply", "value": {"err": 4}}])
        self.command(cmd="script", method="*", actions=[{"kind": "reply", "value": {"err": 8}}])
        self.assertEqual(self.proxy.CVZBaseWebSite__Add({"this": {}}), {"this": {}, "err": 3, "DataCount": 9})
        self.assertEqual(self.proxy.CVZBaseWebSite__Add({"this": {}}), {"err": 4})
        self.assertEqual(self.proxy.CVZBaseWebSite__Add({"this": {}}), {"err": 8})
        self.assertEqual(self.proxy.CVZBaseWebSite__Add({"this": {"id": 1}}), {"this": {"id": 1}, "err": 0})

    def test_bodies_that_are_not_well_formed_are_refused_without_spending_a_script(self):
        self.command(cmd="script", method="*", actions=[{"kind": "reply", "value": {"err": 8}}])
        head = b'<?xml version="1.0"?><methodCall><methodName>CVZChatRecord__Add</methodName><params><param>'
        tail = b"</param></params></methodCall>"
        for what, text in [("U+FFFF", b"\xef\xbf\xbf"), ("U+FFFE", b"\xef\xbf\xbe"), ("U+0001", b"\x01"),
                           ("U+0000", b"\x00"), ("reference to U+0008", b"&#8;"), ("lone surrogate", b"\xed\xa0\x80"),
                           ("not UTF-8", b"\xff\xfe"), ("cut UTF-8", b"\xe4\xbd"), ("no body", None)]:
            with self.subTest(what):
                body = b"" if text is None else head + b"<value>a" + text + b"b</value>" + tail
                status, _ = self.post(body)
                self.assertEqual(status, 500)
                self.assertTrue(self.command(cmd="calls")["calls"][-1]["malformed"])
        # Line ends and the characters XML allows go through.
        status, data = self.post(head + b"<value>a\r\nb\rc\t\xef\xbf\xbd\xf0\x9f\x98\x80</value>" + tail)
        self.assertEqual(status, 200)
        self.assertEqual(xmlrpc.client.loads(data)[0][0], {"err": 8})
        call = self.command(cmd="calls")["calls"][-1]
        self.assertFalse(call["malformed"])
        self.assertEqual(call["params"], ["a\nb\nc\t\ufffd\U0001f600"])

    def test_failure_answers(self):
        self.command(cmd="script", method="*", actions=[
            {"kind": "fault", "code": 7, "string": "refused"},
            {"kind": "status", "status": 500, "body": "oops"},
            {"kind": "empty"},
            {"kind": "raw", "body": "<methodResponse><params>"},
        ])
        with self.assertRaises(xmlrpc.client.Fault) as fault:
            self.proxy.a({})
        self.assertEqual(fault.exception.faultCode, 7)
        body = xmlrpc.client.dumps(({},), "a").encode()
        self.assertEqual(self.post(body), (500, b"oops"))
        self.assertEqual(self.post(body), (200, b""))
        self.assertEqual(self.post(body), (200, b"<methodResponse><params>"))

    def test_other_paths_are_not_found(self):
        status, _ = self.post(xmlrpc.client.dumps(({},), "a").encode(), path="/RPC2")
        self.assertEqual(status, 404)

    def test_gated_calls_wait_for_release_and_count_in_flight(self):
        self.command(cmd="script", method="*", actions=[{"kind": "echo", "gate": True}] * 3)
        results = []
        threads = [threading.Thread(target=lambda i=i: results.append(
            xmlrpc.client.ServerProxy(self.url).m({"this": {"id": i}}))) for i in range(3)]
        for t in threads:
            t.start()
        held = self.command(cmd="held", count=3, timeout=5)["held"]
        self.assertEqual(sorted(held), [0, 1, 2])
        self.assertEqual(self.command(cmd="stats")["in_flight"], 3)
        self.assertEqual(results, [])
        for i in held:
            self.assertTrue(self.command(cmd="release", call=i)["ok"])
        for t in threads:
            t.join(5)
        self.assertEqual(len(results), 3)
        stats = self.command(cmd="stats")
        self.assertEqual((stats["in_flight"], stats["max_in_flight"]), (0, 3))

    def test_a_gate_left_alone_opens_after_its_own_time_out(self):
        self.command(cmd="script", method="*", actions=[{"kind": "echo", "gate": True, "gate_timeout": 0.2}])
        self.assertEqual(self.proxy.m({"this": {"id": 5}}), {"this": {"id": 5}, "err": 0})
        self.assertEqual(self.command(cmd="held", count=1, timeout=0)["held"], [])


    def test_a_frozen_server_takes_calls_only_once_thawed(self):
        self.assertTrue(self.command(cmd="freeze", on=True)["frozen"])
        results = []
        thread = threading.Thread(target=lambda: results.append(
            xmlrpc.client.ServerProxy(self.url).m({"this": {"id": 3}})))
        thread.start()
        with self.server.state._lock:
            self.assertTrue(self.server.state._lock.wait_for(
                lambda: self.server.state.frozen_waiting == 1, timeout=60))
        self.assertEqual(self.command(cmd="calls")["calls"], [], "seen while frozen")
        self.assertEqual(self.command(cmd="stats")["frozen_waiting"], 1)
        self.assertFalse(self.command(cmd="freeze", on=False)["frozen"])
        thread.join(60)
        self.assertEqual(results, [{"this": {"id": 3}, "err": 0}])
        self.assertEqual(len(self.command(cmd="calls")["calls"]), 1)

    def test_calls_that_waited_in_a_freeze_are_taken_in_the_order_they_came(self):
        order = []
        self.server.state.listener = lambda call: order.append(call["params"][0]["this"]["id"])
        self.command(cmd="freeze", on=True)
        threads = []
        for i in range(4):
            thread = threading.Thread(target=lambda i=i: xmlrpc.client.ServerProxy(self.url).m({"this": {"id": i}}))
            thread.start()
            threads.append(thread)
            with self.server.state._lock:
                self.assertTrue(self.server.state._lock.wait_for(
                    lambda: self.server.state.frozen_waiting == i + 1, timeout=60))
        self.command(cmd="freeze", on=False)
        for thread in threads:
            thread.join(60)
        self.assertEqual(order, [0, 1, 2, 3])

    def test_an_answer_made_first_is_made_on_arrival_and_held(self):
        made = []

        class Recording:
            def handles(self, method):
                return True

            def answer(self, method, params):
                made.append(method)
                return {"this": {}, "err": 0}

        self.server.state.world = Recording()
        self.command(cmd="script", method="m", actions=[{"kind": "world", "method": "m", "answer_first": True,
                                                         "gate": True}])
        results = []
        thread = threading.Thread(target=lambda: results.append(xmlrpc.client.ServerProxy(self.url).m({})))
        thread.start()
        held = self.command(cmd="held", count=1, timeout=60)["held"]
        self.assertEqual((made, results), (["m"], []), "stored, not answered")
        self.command(cmd="release", call=held[0])
        thread.join(60)
        self.assertEqual(results, [{"this": {}, "err": 0}])
        self.assertEqual(made, ["m"])

    def test_a_world_call_answered_instead_stores_and_answers_as_scripted(self):
        made = []

        class Recording:
            def handles(self, method):
                return True

            def answer(self, method, params):
                made.append(method)
                return {"this": {"id": 7}, "err": 0}

        self.server.state.world = Recording()
        self.command(cmd="script", method="m", actions=[{"kind": "world", "method": "m",
                                                         "answer_instead": {"err": 0}}])
        self.assertEqual(xmlrpc.client.ServerProxy(self.url).m({}), {"err": 0})
        self.assertEqual(made, ["m"])


class ControlChannelTest(unittest.TestCase):
    def test_program_prints_its_port_and_answers_commands(self):
        proc = subprocess.Popen([sys.executable, "-m", "service.remote_api"], cwd=TESTS_DIR,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            port = int(proc.stdout.readline())
            proxy = xmlrpc.client.ServerProxy(f"http://127.0.0.1:{port}/vzwebsiteclerkserver")
            self.assertEqual(proxy.CVZBaseProducts__checkout({"this": {"id": 2}})["err"], 0)
            proc.stdin.write(json.dumps({"cmd": "stats"}) + "\n")
            proc.stdin.flush()
            self.assertEqual(json.loads(proc.stdout.readline())["calls"], 1)
            proc.stdin.write("not json\n")
            proc.stdin.flush()
            self.assertIn("error", json.loads(proc.stdout.readline()))
            proc.stdin.write(json.dumps({"cmd": "quit"}) + "\n")
            proc.stdin.flush()
            self.assertEqual(json.loads(proc.stdout.readline()), {"ok": True})
            self.assertEqual(proc.wait(5), 0)
        finally:
            if proc.poll() is None:
                proc.kill()
            proc.stdin.close()
            proc.stdout.close()


if __name__ == "__main__":
    unittest.main()
