"""The launcher: the whole service as one child process, its files, its world and its control interface."""

from __future__ import annotations

import hashlib
import json
import os
import shutil
import socket
import stat
import subprocess
import ssl
import tempfile
import time
import unittest
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET
import xmlrpc.client
from typing import Dict, Optional
from urllib.parse import quote_from_bytes

from . import textcodec, world
from .launch import LauncherProcess
from .test_message_server import Client
from .wire import ContactKey, Param, ParamType, decode_command

CIPHER = textcodec.TextCipher(textcodec.DEFAULT_TEXT_CIPHER_KEY)


def form(action: str, fields: Dict[str, str], key: str = "") -> bytes:
    """A user-centre form as the client sends it: enciphered fields, signed plain values."""
    plain = dict(fields, myaction=action)
    sign = hashlib.md5("".join(n + plain[n] for n in sorted(plain)).encode()).hexdigest().upper()
    parts = [f"{n}={quote_from_bytes(CIPHER.encipher(v.encode()).encode(), safe='')}" for n, v in plain.items()]
    parts += ["uip=0.0.0.0", "mcfgid=1", f"sign={sign}", f"key={quote_from_bytes(key.encode(), safe='')}"]
    return "&".join(parts).encode()


class ServiceClient(Client):
    """The message-server test client, aimed at one of the three hosts."""

    def __init__(self, host: str, port: int, key: ContactKey):
        super().__init__(port, key)
        self.server = (host, port)

    def pump(self, until, timeout: float = 60.0) -> bool:  # generous: the machine may be loaded
        return super().pump(until, timeout)


class LauncherTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls) -> None:
        cls.tmp = tempfile.TemporaryDirectory(prefix="kwzkf-launch-")
        cls.folder = os.path.join(cls.tmp.name, "run")
        cls.service = LauncherProcess(cls.folder, ["--clients", "a,b", "--updater-standin"])
        cls.d = cls.service.description

    @classmethod
    def tearDownClass(cls) -> None:
        cls.service.stop()
        cls.tmp.cleanup()

    def setUp(self) -> None:
        self.mark = self.service.call("events")["next"]
        self.service.call("sign_in_script", actions=[])
        self.service.call("pulse_script", actions=[])

    # ---- helpers

    def post_uc(self, action: str, fields: Dict[str, str], key: str = "") -> str:
        request = urllib.request.Request(self.d["urls"]["user_centre"], data=form(action, fields, key))
        with urllib.request.urlopen(request, timeout=30) as reply:
            return CIPHER.decipher(reply.read()).decode("utf-8")

    def login(self, name: str = world.DEMO_ACCOUNT, password: Optional[str] = world.DEMO_PASSWORD,
              digest: Optional[str] = None) -> Dict[str, object]:
        sent = digest if digest is not None else hashlib.md5(password.encode()).hexdigest()
        self.post_uc("login", {"vzusername": name, "vzpassword": sent})
        return self.service.wait(since=self.mark, service="user_centre", kind="login", digest=sent)

    def sign_in(self, host: str, token: str, uid: int = world.DEMO_UID):
        client = ServiceClient(host, self.d["message_port"], ContactKey(0, uid))
        self.addCleanup(client.close)
        reply = client.sign_in(token)
        return client, reply

    # ---- files and start-up

    def test_program_folder_points_the_client_at_the_service(self) -> None:
        program = self.d["program_dir"]
        server = ET.parse(os.path.join(program, "server.xml")).getroot()
        self.assertEqual(server.tag, "zjserver")
        self.assertEqual(server.findtext("ApiURL"), self.d["urls"]["user_centre"])
        self.assertEqual(server.findtext("KefuRPCServer") + "vzwebsiteclerkserver", self.d["urls"]["remote_api"])
        self.assertEqual(server.findtext("UpdateConfigURL"), self.d["urls"]["update"])
        # The hosts of the sign-in rotation: first, Unicom, then the fallback address.
        self.assertEqual([server.findtext(k) for k in ("OnlineClerkMessageServer", "OnlineClerkUnicomServerIP",
                                                       "OnlineClerkMessageServerIP")],
                         ["127.0.0.1", "127.0.0.2", "127.0.0.3"])
        self.assertEqual(int(server.findtext("OnlineClerkMessagePort")), self.d["message_port"])
        self.assertEqual({s["host"] for s in self.d["message_servers"]}, {"127.0.0.1", "127.0.0.2", "127.0.0.3"})
        self.assertEqual({s["port"] for s in self.d["message_servers"]}, {self.d["message_port"]})
        # Templates keep their conversions; the XML escaping is the file's, not the value's.
        self.assertEqual(server.findtext("KefuModuleLoginURL").split("?")[1], "cfgid=%d&tokenkey=%s")

        config = ET.parse(os.path.join(program, "config.xml")).getroot()
        self.assertEqual(config.tag, "vzkt")
        self.assertEqual(config.findtext("TextCipherKey"), textcodec.DEFAULT_TEXT_CIPHER_KEY)
        self.assertEqual(config.findtext("LocalDatabaseKey"), "7h5k9m2p")
        self.assertRegex(config.findtext("ApiSigningKey"), r"^[0-9a-f]{12}$")
        self.assertTrue(os.path.isfile(config.findtext("HttpCAFile")))
        self.assertTrue(config.findtext("version").isdigit())
        for name in ("server.xml", "config.xml"):
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(program, name)).st_mode), 0o600)

    def test_each_client_has_its_own_private_home(self) -> None:
        a, b = self.d["clients"]["a"], self.d["clients"]["b"]
        self.assertNotEqual(a["HOME"], b["HOME"])
        for env in (a, b):
            self.assertEqual(env["KWZKF_PROGRAM_DIR"], self.d["program_dir"])
            for key in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"):
                self.assertTrue(env[key].startswith(self.folder + os.sep), key)
                self.assertTrue(os.path.isdir(env[key]), key)
            self.assertEqual(stat.S_IMODE(os.stat(env["XDG_RUNTIME_DIR"]).st_mode), 0o700)
        c = self.service.call("client_env", name="c")["env"]
        self.assertTrue(os.path.isdir(c["HOME"]))
        with self.assertRaisesRegex(RuntimeError, "bad client name"):
            self.service.call("client_env", name="../escape")

    # ---- user centre

    def test_login_checks_the_password_digest(self) -> None:
        cases = [
            ("right digest", world.DEMO_PASSWORD, None, "ok"),
            ("upper-case digest", None, hashlib.md5(world.DEMO_PASSWORD.encode()).hexdigest().upper(), "ok"),
            ("wrong password", "not-the-password", None, "error"),
            ("plain password", None, world.DEMO_PASSWORD, "error"),
        ]
        tokens = set()
        for label, password, digest, outcome in cases:
            with self.subTest(label):
                event = self.login(password=password, digest=digest)
                self.assertEqual(event["outcome"], outcome)
                self.assertEqual(event["account"], world.DEMO_ACCOUNT)
                self.assertTrue(event["sign_ok"])
                if outcome == "ok":
                    self.assertEqual(event["uid"], world.DEMO_UID)
                    tokens.add(event["token"])
                else:
                    self.assertEqual(event["message"], "用户名或密码错误。")
        self.assertEqual(len(tokens), 2, "each login gets a token of its own")

    def test_module_lists_tell_clerks_from_accounts_without_the_clerk_module(self) -> None:
        for account, password, has_clerk_module in (("demo", world.DEMO_PASSWORD, True),
                                                     ("nomodule", "nomodule-pass", False)):
            with self.subTest(account):
                token = self.login(account, password)["token"]
                text = self.post_uc("getmodule", {}, key=token)
                self.assertEqual("onlineclerk://" in text, has_clerk_module, text)
                event = self.service.wait(since=self.mark, service="user_centre", kind="getmodule", key=token)
                self.assertEqual(event["outcome"], "ok")

    # ---- message servers

    def test_sign_in_script_answers_attempts_across_the_three_hosts_in_order(self) -> None:
        token = self.login()["token"]
        self.service.call("sign_in_script", actions=["refuse", 12, "refuse", "accept"])
        hosts = ["127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.2"]
        statuses = []
        for host in hosts:
            _, reply = self.sign_in(host, token)
            statuses.append(reply.status)
            # Every scripted answer carries a session number: the client reads the status only then.
            self.assertIsNotNone(reply.param(0, ParamType.INT64))
        self.assertEqual(statuses, [2, 12, 2, 0])
        events = self.service.call("events", since=self.mark, service="message_server", kind="sign_in")["events"]
        self.assertEqual([(e["host"], e["status"], e["token"], e["key"]) for e in events],
                         [(h, s, token, [0, world.DEMO_UID]) for h, s in zip(hosts, statuses)])

    def test_sign_in_needs_the_token_the_user_centre_issued_to_that_user(self) -> None:
        token = self.login()["token"]
        cases = [("unknown token", "127.0.0.1", "forged", world.DEMO_UID, 2),
                 ("token of another user", "127.0.0.2", token, 5002, 2),
                 ("right token", "127.0.0.3", token, world.DEMO_UID, 0)]
        for label, host, text, uid, status in cases:
            with self.subTest(label):
                _, reply = self.sign_in(host, text, uid)
                self.assertEqual(reply.status, status)

    def test_pulse_script_then_normal_answers_and_resign_notice(self) -> None:
        token = self.login()["token"]
        client, reply = self.sign_in("127.0.0.2", token)
        self.assertEqual(reply.status, 0)
        self.service.call("pulse_script", actions=[5, 6])
        own = (client.key.to_param(), Param.of_int64(client.session))
        answers = [client.reply_to(client.request(8, *own)).status for _ in range(3)]
        self.assertEqual(answers, [5, 6, 0])
        pulses = self.service.call("events", since=self.mark, service="message_server", kind="pulse")["events"]
        self.assertEqual([p["status"] for p in pulses], [5, 6, 0])
        self.assertEqual({p["host"] for p in pulses}, {"127.0.0.2"})

        self.assertEqual(self.service.call("resign", host="10.9.8.7")["host"], "127.0.0.2")
        self.assertTrue(client.pump(lambda: any(p.type == 7 for p in client.packages), 30))
        notice = next(p for p in client.packages if p.type == 7)
        self.assertEqual(notice.param(0, ParamType.TEXT).as_text(), "10.9.8.7")

        client.reply_to(client.request(2, *own))
        self.service.wait(since=self.mark, service="message_server", kind="sign_out", key=[0, world.DEMO_UID])
        with self.assertRaisesRegex(RuntimeError, "not signed in"):
            self.service.call("resign")

    def test_two_clerks_of_the_company_reach_each_other_on_any_server(self) -> None:
        demo = self.login()["token"]
        lihua = self.login("lihua", "lihua-pass")["token"]
        lihua_uid = self.d["account"]["uid"] + 1
        self.assertEqual(lihua_uid, 5002)
        cases = [("one server", "127.0.0.1", "127.0.0.1"), ("two servers", "127.0.0.1", "127.0.0.3")]
        for n, (label, host_a, host_b) in enumerate(cases):
            with self.subTest(label):
                a, _ = self.sign_in(host_a, demo)
                b, reply = self.sign_in(host_b, lihua, lihua_uid)
                self.assertEqual(reply.status, 0)
                ident = 61_000_000 + 10 * n
                self.assertEqual(a.reply_to(a.send_text(b.key, "请接待这位访客", ident)).status, 0)
                self.assertTrue(b.pump(lambda: any(p.type == 3 for p in b.packages)))
                message = next(p for p in b.packages if p.type == 3)
                self.assertEqual(message.param(0, ParamType.CONTACT_KEY).as_key(), a.key)
                plain = CIPHER.decipher(message.param(4).value, str(a.key.id))
                self.assertEqual(decode_command(plain).text, "请接待这位访客")
                # The receipt goes back the same way, and the answer too.
                b.reply_to(b.request(6, b.key.to_param(), Param.of_int64(b.session), a.key.to_param(),
                                     Param.of_int64(ident)))
                self.assertTrue(a.pump(lambda: any(p.type == 6 for p in a.packages)))
                b.reply_to(b.send_text(a.key, "好的", ident + 1))
                self.assertTrue(a.pump(lambda: any(p.type == 3 for p in a.packages)))
                self.service.wait(since=self.mark, service="message_server", kind="message", host=host_b,
                                  **{"from": [0, lihua_uid]}, to=[0, world.DEMO_UID])
                for client in (a, b):
                    client.reply_to(client.request(2, client.key.to_param(), Param.of_int64(client.session)))

    # ---- remote API world

    def test_world_answers_the_clerk_record_and_keeps_state_changes(self) -> None:
        token = self.login()["token"]
        rpc = xmlrpc.client.ServerProxy(self.d["urls"]["remote_api"])
        reply = rpc.CVZBaseClerkInfo__checkoutInfoByUserId({"this": {"userid": world.DEMO_UID}, "tokenkey": token})
        self.assertEqual(reply["err"], 0)
        self.assertEqual(reply["this"]["id"], world.DEMO_CLERK_ID)
        self.assertEqual(reply["this"]["companyid"], world.COMPANY_ID)
        sites = rpc.CVZBaseClerkInfo__checkoutWebSiteList({"this": {"id": world.DEMO_CLERK_ID}, "tokenkey": token})
        self.assertEqual(len(sites["websitelist"]), 2)

        # No upload setting yet: err 2, then the client adds one and it is read back.
        upload = {"this": {"clerkid": world.DEMO_CLERK_ID}, "tokenkey": token}
        self.assertEqual(rpc.CVZBaseClerkUploadInfo__checkout(upload)["err"], 2)
        added = rpc.CVZBaseClerkUploadInfo__Add(
            {"this": {"clerkid": world.DEMO_CLERK_ID, "isMobilPhoneChatting": 0}, "tokenkey": token})
        self.assertEqual(added["err"], 0)
        self.assertEqual(rpc.CVZBaseClerkUploadInfo__checkout(upload)["this"]["isMobilPhoneChatting"], 0)

        altered = rpc.CVZBaseClerkState__Alter(
            {"this": {"clerkid": world.DEMO_CLERK_ID, "state": 2, "visitornum": 0}, "tokenkey": token})
        self.assertEqual((altered["err"], altered["this"]["state"]), (0, 2))
        state = rpc.CVZBaseClerkState__checkout({"this": {"clerkid": world.DEMO_CLERK_ID}, "tokenkey": token})
        self.assertEqual(state["this"]["state"], 2)
        self.assertEqual(self.service.call("world", path=["clerk_states", str(world.DEMO_CLERK_ID)])["data"],
                         {"state": 2, "visitornum": 0})
        group = rpc.CVZBaseClerkGroupInfo__checkoutClerkListAtClient({"this": {"id": 401}, "tokenkey": token})
        self.assertIn(2, [s["state"] for s in group["ClerkStateList"] if s["clerkid"] == world.DEMO_CLERK_ID])

        change = self.service.wait(since=self.mark, service="remote_api", kind="clerk_state")
        self.assertEqual((change["clerkid"], change["state"]), (world.DEMO_CLERK_ID, 2))
        calls = self.service.call("events", since=self.mark, service="remote_api", kind="call")["events"]
        self.assertEqual(calls[0]["method"], "CVZBaseClerkInfo__checkoutInfoByUserId")
        self.assertEqual(calls[0]["params"]["tokenkey"], token)
        self.assertEqual(calls[0]["answered_by"], "world")
        # A scripted failure still comes first; unknown methods keep the echo.
        self.service.call("remote_api", command={"cmd": "script", "method": "CVZBaseClerkState__Alter",
                                                 "actions": [{"kind": "echo", "err": 7}]})
        self.assertEqual(rpc.CVZBaseClerkState__Alter({"this": {"clerkid": world.DEMO_CLERK_ID, "state": 3}})["err"], 7)
        self.assertEqual(rpc.CVZBaseClerkState__checkout({"this": {"clerkid": world.DEMO_CLERK_ID}})["this"]["state"], 2)
        self.assertEqual(rpc.CVZBaseSMSService__checkoutList({"this": {"id": 1}}), {"this": {"id": 1}, "err": 0})

    def test_company_clerk_list_gives_the_worlds_clerks_for_an_issued_token_only(self) -> None:
        self.service.call("web", path="/control/reset")  # no fault left by another test
        server = ET.parse(os.path.join(self.d["program_dir"], "server.xml")).getroot()
        token = self.login()["token"]

        def clerks(key: str):
            url = (server.findtext("KefuModuleURL") + "?c=ApiClient&a=getClerkList&tokenkey="
                   + urllib.parse.quote_plus(key) + "&cfgid=1")
            with urllib.request.urlopen(url, timeout=30) as reply:
                return ET.fromstring(reply.read())

        root = clerks(token)
        by_user = {int(c.get("UserId")): c for c in root}
        self.assertIn(world.DEMO_UID, by_user)
        self.assertEqual(by_user[5002].get("ClerkName"), "李华")
        self.service.call("world_set", path=["clerk_states", "9002"], value={"state": 3, "visitornum": 4})
        lihua = {int(c.get("UserId")): c for c in clerks(token)}[5002]
        self.assertEqual((lihua.get("Status"), lihua.get("TalkVisitorCount")), ("3", "4"))
        self.assertEqual([e.tag for e in clerks("forged")], ["errorInfo"])

    def test_mini_window_flags_come_from_the_world_on_the_url_the_client_builds(self) -> None:
        self.service.call("web", path="/control/reset")  # no fault left by another test
        server = ET.parse(os.path.join(self.d["program_dir"], "server.xml")).getroot()
        # As the clerk module builds it: the module address, the action, the site ids joined by ",".
        url = server.findtext("KefuModuleURL") + "?c=ApiClient&a=getMiniWinSetInfo&webidstr="

        def flags(ids: str):
            with urllib.request.urlopen(url + ids, timeout=30) as reply:
                items = ET.fromstring(reply.read()).findall("miniWinSetInfo")
            return [(int(i.get("webid")), int(i.get("miniwinenable"))) for i in items]

        self.assertEqual(flags("301,302,999"), [(301, 1), (302, 0)], "an unknown site is left out: switched on")
        event = self.service.wait(since=self.mark, service="web", kind="getMiniWinSetInfo")
        self.assertEqual(event["query"]["webidstr"], "301,302,999")
        self.service.call("world_set", path=["mini_windows", "302"], value=1)
        self.assertEqual(flags("302"), [(302, 1)])
        self.service.call("web", path="/control/mini?webid=301&enable=0")
        try:
            self.assertEqual(flags("301,302"), [(301, 0), (302, 1)], "a control setting wins")
        finally:
            self.service.call("web", path="/control/reset")
            self.service.call("world_set", path=["mini_windows", "302"], value=0)

    def test_a_visitor_script_arrives_browses_chats_and_leaves_with_texts_built_from_the_world(self) -> None:
        token = self.login()["token"]
        client, reply = self.sign_in("127.0.0.2", token)
        self.assertEqual(reply.status, 0)
        steps = [{"visitor": 70102, "do": "arrive", "page": "售后政策"},
                 {"visitor": 70102, "do": "browse", "page": "保修"},
                 {"visitor": 70102, "do": "chat"}, {"visitor": 70102, "do": "chat", "text": "a & <b>"},
                 {"visitor": 70102, "do": "leave"}]
        run = self.service.call("visitors", steps=steps, pace=0)["run"]
        done = self.service.wait(since=self.mark, service="visitors", kind="done", run=run)
        self.assertEqual((done["steps"], done["error"]), (5, ""))
        self.assertTrue(client.pump(lambda: sum(p.type == 3 for p in client.packages) == 5, timeout=60))
        commands = [decode_command(CIPHER.decipher(p.param(4).value, "70102")) for p in client.packages if p.type == 3]
        self.assertEqual([c.tag for c in commands], ["CLESIGN", "CLESIGN", "SDTXTMSG", "SDTXTMSG", "SESSCLOS"])

        def value(text: str):
            return xmlrpc.client.loads("<params><param>" + text + "</param></params>")[0][0]

        second = commands[1]
        self.assertEqual((second.visitor_id, second.website_id, second.receiver), (70102, 302, ContactKey(0, world.DEMO_UID)))
        card, state = value(second.visitor_info), value(second.visitor_state)
        record, count = value(second.web_record), value(second.visit_count)
        self.assertEqual({card["visitorid"], state["visitorid"], record["visitorid"], count["visitorid"]}, {70102})
        self.assertEqual((card["name"], card["websiteid"], state["state"]), ("吴先生", 302, 1))
        self.assertEqual((record["webname"], record["id"]), ("保修", second.sign_in_value))
        self.assertEqual((count["pagename"], count["visitpage"]), ("保修", record["weburl"]))
        # The same record as the remote API gives for that sign-in value.
        rpc = xmlrpc.client.ServerProxy(self.d["urls"]["remote_api"])
        read = rpc.CVZBaseWebRecord__checkout({"this": {"visitorid": 70102, "id": second.sign_in_value},
                                               "tokenkey": token})
        self.assertEqual(read["this"], record)
        lines = [ET.fromstring(c.text) for c in commands[2:4]]
        self.assertEqual([(m.tag, m.get("type"), m.get("t")) for m in lines],
                         [("m", "0", "保修期是多久？"), ("m", "0", "a & <b>")])
        self.assertEqual(commands[4].visitor_id, 70102)
        self.assertEqual(self.service.call("world", path=["visitors", "6", "state"])["data"], 0)
        kinds = [e["kind"] for e in self.service.call("events", since=self.mark, service="visitors")["events"]]
        self.assertEqual(kinds, ["arrive", "browse", "chat", "chat", "leave", "done"])

    def test_a_visitor_script_is_refused_whole_when_it_cannot_run(self) -> None:
        with self.assertRaisesRegex(RuntimeError, "no visitor 1 "):
            self.service.call("visitors", steps=[{"visitor": 1, "do": "arrive"}])
        with self.assertRaisesRegex(RuntimeError, "'do' is one of"):
            self.service.call("visitors", steps=[{"visitor": 70101, "do": "dance"}])
        with self.assertRaisesRegex(RuntimeError, "no script 'nope'"):
            self.service.call("visitors", script="nope")
        with self.assertRaisesRegex(RuntimeError, "not signed in"):
            self.service.call("visitors", uid=5004, steps=[])

    # ---- the recording updater

    def test_updater_stand_in_records_its_command_line_from_the_work_folder(self) -> None:
        installed = os.path.join(self.d["program_dir"], "KWZKFUpdater")
        self.assertTrue(os.access(installed, os.X_OK))
        # As the client does it: a copy in the work folder beside the program folder, run from there.
        work = os.path.join(self.folder, "KWZKFUpdate")
        os.makedirs(work, exist_ok=True)
        copy = os.path.join(work, "KWZKFUpdater")
        shutil.copy2(installed, copy)
        line = 'download"@"非定制版"@"Update"@"https://127.0.0.1/kf/kwzupdate.xml?userid=5001&companyid=77"@"1"@"'
        env = dict(os.environ, **self.d["clients"]["a"])
        self.assertEqual(subprocess.run([copy, line], cwd=work, env=env, timeout=60).returncode, 0)
        event = self.service.wait(since=self.mark, service="updater", kind="started")
        self.assertEqual((event["argv"], event["cwd"], event["program"]), ([line], work, copy))
        with self.assertRaisesRegex(RuntimeError, "may not pose"):
            self.service.call("note", service="user_centre", kind="login")

    # ---- control interface

    def test_control_reports_errors_and_times_out_waits_with_recent_events(self) -> None:
        with self.assertRaisesRegex(RuntimeError, "unknown command"):
            self.service.call("no_such_command")
        with self.assertRaisesRegex(RuntimeError, "unknown sign-in step"):
            self.service.call("sign_in_script", actions=["accept", "maybe"])
        self.login()
        with self.assertRaisesRegex(RuntimeError, "no event matching(.|\n)*recent events(.|\n)*login"):
            self.service.call("wait", match={"kind": "never"}, since=self.mark, timeout=0.2)
        answer = self.service.call("web", path="/control/fault?mode=500&count=1")
        self.assertEqual(answer["status"], 200)
        answers = self.service.call("message_server", command={"cmd": "ping"})["answers"]
        self.assertEqual(len(answers), 3)


def _socket_inodes(pid: int) -> set:
    """The inodes of the sockets a process holds open."""
    inodes = set()
    folder = f"/proc/{pid}/fd"
    for fd in os.listdir(folder):
        try:
            target = os.readlink(os.path.join(folder, fd))
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(int(target[len("socket:["):-1]))
    return inodes


def _listening_inode(port: int) -> int:
    """The inode of the TCP socket listening on the port, -1 when none is."""
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table, encoding="ascii") as f:
                rows = f.read().splitlines()[1:]
        except OSError:
            continue
        for row in rows:
            fields = row.split()
            if int(fields[1].rsplit(":", 1)[1], 16) == port and fields[3] == "0A":
                return int(fields[9])
    return -1


class LauncherLifecycleTest(unittest.TestCase):
    def test_stops_cleanly_and_frees_its_ports(self) -> None:
        with tempfile.TemporaryDirectory(prefix="kwzkf-launch-") as tmp:
            service = LauncherProcess(os.path.join(tmp, "run"))
            d = service.description
            ports = [d["control"]["port"]] + [int(u.split(":")[2].split("/")[0]) for u in d["urls"].values()]
            held = _socket_inodes(service.process.pid)
            self.assertEqual(service.stop(), 0)
            # Tests running beside this one may take a freed port at once:
            # what must be gone is the launcher's own listening socket, in
            # whatever process might have kept it.
            for port in ports:
                self.assertNotIn(_listening_inode(port), held, f"port {port} still held by the launcher's socket")
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
                udp.bind(("127.0.0.2", d["message_port"]))  # free again

    def test_a_world_file_replaces_parts_of_the_demo_world(self) -> None:
        with tempfile.TemporaryDirectory(prefix="kwzkf-launch-") as tmp:
            path = os.path.join(tmp, "world.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump({"company": {"id": 77, "name": "另一家公司"}}, f)
            service = LauncherProcess(os.path.join(tmp, "run"), ["--world", path])
            try:
                self.assertEqual(service.call("world", path=["company", "name"])["data"], "另一家公司")
                self.assertEqual(len(service.call("world", path=["websites"])["data"]), 2)
            finally:
                service.stop()

    def test_sites_renumber_a_scaled_world_for_the_client(self) -> None:
        with tempfile.TemporaryDirectory(prefix="kwzkf-launch-") as tmp:
            service = LauncherProcess(os.path.join(tmp, "run"), ["--scale", "2,6,20", "--sites", "12,7,3"])
            try:
                rpc = xmlrpc.client.ServerProxy(service.description["urls"]["remote_api"])
                sites = rpc.CVZBaseClerkInfo__checkoutWebSiteList({"this": {"id": world.DEMO_CLERK_ID}})
                self.assertEqual([s["id"] for s in sites["websitelist"]], [12, 7, 3])
                visitors = rpc.CVZBaseWebSite__checkOnlientVisitor({"this": {"id": 7}, "err": 0})["visitorList"]
                self.assertEqual({v["websiteid"] for v in visitors}, {7})
                self.assertEqual(len(visitors), 10)
                config = rpc.CVZBaseWebSite__getInviteWdCfg({"this": {"id": 3}, "InviteWd": {"websiteid": 3}})
                self.assertEqual((config["err"], config["InviteWd"]["websiteid"]), (0, 3))
            finally:
                service.stop()

    def test_a_scaled_world_stays_consistent(self) -> None:
        data = world.scaled_data(12, 200, 1000)
        site_ids = {w["id"] for w in data["websites"]}
        clerk_ids = {c["id"] for c in data["clerks"]}
        self.assertEqual((len(site_ids), len(clerk_ids), len(data["visitors"])), (12, 201, 1000))
        self.assertIn(world.DEMO_CLERK_ID, clerk_ids)
        self.assertEqual(sorted(m for g in data["groups"] for m in g["members"]), sorted(clerk_ids))
        self.assertTrue(all(g["websiteid"] in site_ids for g in data["groups"]))
        self.assertTrue(all(v["websiteid"] in site_ids for v in data["visitors"]))
        self.assertEqual(set(data["clerk_states"]), {str(c) for c in clerk_ids})
        w = world.World(data)
        self.assertEqual({c for ids in data["website_clerks"].values() for c in ids}, clerk_ids)
        reply = w.answer("CVZBaseWebSite__checkoutClerkList", [{"this": {"id": 305}}])
        self.assertEqual(len(reply["WebSiteClerk"]), len(data["website_clerks"]["305"]))
        self.assertEqual(len(reply["ClerkStateList"]), len(data["website_clerks"]["305"]))
        reply = w.answer("CVZBaseWebSite__checkoutVisitorList", [{"this": {"id": 305}}])
        self.assertEqual(len(reply["visitor"]),
                         sum(1 for v in data["visitors"] if v["websiteid"] == 305 and v["state"] != 0))

    @unittest.skipUnless(shutil.which("openssl"), "needs the openssl command")
    def test_the_remote_api_on_a_slow_link_keeps_its_connections(self) -> None:
        with tempfile.TemporaryDirectory(prefix="kwzkf-launch-") as tmp:
            service = LauncherProcess(os.path.join(tmp, "run"), ["--api-link", "25"])
            try:
                d = service.description
                url = d["urls"]["remote_api"]
                self.assertTrue(url.startswith("https://127.0.0.1:"), url)
                server = ET.parse(os.path.join(d["program_dir"], "server.xml")).getroot()
                self.assertEqual(server.findtext("KefuRPCServer") + "vzwebsiteclerkserver", url)
                context = ssl.create_default_context(cafile=d["ca_file"])
                # One kept connection: three calls, one handshake, each call a round trip late.
                rpc = xmlrpc.client.ServerProxy(url, context=context)
                for _ in range(3):
                    started = time.monotonic()
                    sites = rpc.CVZBaseClerkInfo__checkoutWebSiteList({"this": {"id": world.DEMO_CLERK_ID}})
                    self.assertGreaterEqual(time.monotonic() - started, 0.05)
                    self.assertEqual(len(sites["websitelist"]), 2)
                rpc("close")()
                self.assertEqual((service.call("api_link")["connections"], service.call("api_link")["client_hellos"]),
                                 (1, 1))
                # Without the test CA the link refuses, as the hosted service would.
                with self.assertRaises(ssl.SSLError):
                    xmlrpc.client.ServerProxy(url, context=ssl.create_default_context()).system.listMethods()
                self.assertEqual(service.call("remote_api", command={"cmd": "stats"})["answer"]["calls"], 3)
            finally:
                service.stop()

    def test_a_start_failure_reports_what_the_launcher_printed(self) -> None:
        with tempfile.NamedTemporaryFile() as blocker:  # a file where the folder should be
            with self.assertRaisesRegex(RuntimeError, "did not start(.|\n)*launch: the service did not start"):
                LauncherProcess(os.path.join(blocker.name, "run"), start_timeout=60)


if __name__ == "__main__":
    unittest.main()
