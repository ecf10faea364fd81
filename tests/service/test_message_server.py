"""The message server and its reliable-UDP channel, driven by a Python client."""

import select
import socket
import time
import unittest
from typing import Callable, List, Tuple

from .message_server import (
    CIPHER,
    ControlClient,
    MessageServer,
    StoredMessage,
    make_message_id,
)
from .reudp_channel import ACK, DATA, Block, LinkFaults, ReliableChannel, split
from .wire import ContactKey, Package, Param, ParamType, SendTextMessageCommand, decode_command


def stored_bytes(record: Param) -> bytes:
    """The message bytes of a type-27 record."""
    return record.value[18:]


class Client:
    """A minimal session: one socket, its channel, and what arrived."""

    def __init__(self, server_port: int, key: ContactKey):
        self.key = key
        self.server = ("127.0.0.1", server_port)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.setblocking(False)
        self.packages: List[Package] = []
        self.peers: List[Tuple[str, int]] = []  # the sender of each package
        self.channel = ReliableChannel(self.sock, self._on_package)
        self.sequence = 0
        self.session = 0

    def _on_package(self, data: bytes, peer: Tuple[str, int]) -> None:
        self.packages.append(Package.decode(data))
        self.peers.append(peer)

    def close(self):
        self.sock.close()

    def request(self, ptype: int, *params: Param) -> int:
        self.sequence += 1
        self.channel.send(Package(ptype, 0, self.sequence, list(params)).encode(), self.server)
        return self.sequence

    def pump(self, until: Callable[[], bool], timeout: float = 3.0) -> bool:
        end = time.monotonic() + timeout
        last_tick = time.monotonic()
        while not until():
            if time.monotonic() > end:
                return False
            ready, _, _ = select.select([self.sock], [], [], 0.02)
            if ready:
                while True:
                    try:
                        data, peer = self.sock.recvfrom(2048)
                    except BlockingIOError:
                        break
                    self.channel.handle_datagram(data, peer)
            if time.monotonic() - last_tick >= 0.1:
                last_tick = time.monotonic()
                self.channel.tick()
        return True

    def reply_to(self, sequence: int) -> Package:
        found: List[Package] = []

        def done():
            found[:] = [p for p in self.packages if p.type == 5 and p.sequence == sequence]
            return bool(found)

        assert self.pump(done), f"no reply to request {sequence}"
        return found[0]

    def sign_in(self, text: str = "token") -> Package:
        reply = self.reply_to(self.request(1, self.key.to_param(), Param.of_text(text), Param.of_int(0)))
        item = reply.param(0, ParamType.INT64)
        if item is not None:
            self.session = item.as_int64()
        return reply

    def send_text(self, to: ContactKey, text: str, message_id: int) -> int:
        plain = SendTextMessageCommand(receiver=to, sender=self.key, text=text).encode()
        body = CIPHER.encipher(plain, str(self.key.id)).encode("ascii")
        return self.request(
            3,
            self.key.to_param(),
            Param.of_int64(self.session),
            to.to_param(),
            Param.of_bool(False),
            Param.of_bool(False),
            Param(ParamType.MESSAGE_BODY, body),
            Param.of_int64(message_id),
        )


class ChannelUnits(unittest.TestCase):
    def test_split_and_damaged_datagrams(self):
        blocks = split(7, bytes(1025), True)
        self.assertEqual([(b.index, b.count, len(b.payload)) for b in blocks], [(0, 2, 1024), (1, 2, 1)])
        good = Block(1, 0, DATA, True, 1, b"abc").encode()
        self.assertIsNotNone(Block.decode(good))
        self.assertIsNone(Block.decode(good[:31]))
        self.assertIsNone(Block.decode(good + b"x"))  # length disagrees with the header
        self.assertIsNotNone(Block.decode(b"XX" + good[2:]))  # the magic is not checked

    def test_capped_loss_never_loses_a_datagram_more_than_max_run_times(self):
        faults = LinkFaults(drop=0.9, max_run=2, seed=1)
        datagram = Block(1, 0, DATA, True, 1, b"x").encode()
        results = [bool(faults.copies("out", ("h", 1), datagram)) for _ in range(300)]
        longest = run = 0
        for delivered in results:
            run = 0 if delivered else run + 1
            longest = max(longest, run)
        self.assertEqual(longest, 2)

    def test_give_up_after_four_resends_and_acks_by_peer(self):
        now = [0.0]
        a = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        a.bind(("127.0.0.1", 0))
        try:
            failed, sent = [], []
            channel = ReliableChannel(a, lambda d, p: None, sent.append, failed.append, clock=lambda: now[0])
            peer = ("127.0.0.1", 9)
            channel.send(b"x" * 10, peer, token="t")
            for _ in range(40):
                now[0] += 0.1
                channel.tick()
            self.assertEqual(failed, ["t"])
            pid = channel.send(b"y", peer, token="u")
            channel.handle_datagram(Block(pid, 0, ACK, False, 1).encode(), ("127.0.0.1", 10))
            self.assertEqual(sent, [])  # an acknowledgement from another port matches nothing
            channel.handle_datagram(Block(pid, 0, ACK, False, 1).encode(), peer)
            self.assertEqual(sent, ["u"])
        finally:
            a.close()


    def test_a_package_given_up_and_then_acknowledged_whole_is_reported_late_once(self):
        now = [0.0]
        a = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        a.bind(("127.0.0.1", 0))
        try:
            failed, late = [], []
            channel = ReliableChannel(a, lambda d, p: None, None, failed.append, clock=lambda: now[0],
                                      on_late=late.append)
            peer = ("127.0.0.1", 9)
            pid = channel.send(b"z" * 1500, peer, token="t")  # two blocks
            for _ in range(40):
                now[0] += 0.1
                channel.tick()
            self.assertEqual(failed, ["t"])
            channel.handle_datagram(Block(pid, 0, ACK, False, 2).encode(), peer)
            self.assertEqual(late, [])  # half of it only
            channel.handle_datagram(Block(pid, 1, ACK, False, 2).encode(), peer)
            channel.handle_datagram(Block(pid, 1, ACK, False, 2).encode(), peer)
            self.assertEqual(late, ["t"])
        finally:
            a.close()


class ServerTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = MessageServer().start()
        cls.control = ControlClient(cls.server.control_port)

    @classmethod
    def tearDownClass(cls):
        cls.control.close()
        cls.server.stop()

    def setUp(self):
        self.control.call("reset")
        self.clients: List[Client] = []

    def tearDown(self):
        for c in self.clients:
            c.close()

    def client(self, key: ContactKey) -> Client:
        c = Client(self.server.port, key)
        self.clients.append(c)
        return c

    def test_sign_in_answers(self):
        a = self.client(ContactKey.clerk(42))
        reply = a.sign_in()
        self.assertEqual(reply.status, 0)
        self.assertGreater(a.session, 0)
        self.control.call("config", signin={"status": 12, "session": False})
        self.assertEqual(self.client(ContactKey.clerk(43)).sign_in().params, [])
        self.control.call("config", signin={"status": 0}, accounts={"0:44": "right"})
        self.assertEqual(self.client(ContactKey.clerk(44)).sign_in("wrong").status, 2)

    def test_second_sign_in_elsewhere_sends_the_notice(self):
        first, second = self.client(ContactKey.clerk(42)), self.client(ContactKey.clerk(42))
        first.sign_in()
        old_session = first.session
        second.sign_in()
        self.assertTrue(first.pump(lambda: any(p.type == 7 for p in first.packages)))
        notice = next(p for p in first.packages if p.type == 7)
        self.assertEqual(notice.param(0).as_text(), "127.0.0.1")
        self.assertEqual(notice.param(1).as_int64(), old_session)

    def test_relay_offline_store_and_batches(self):
        a, b = self.client(ContactKey.clerk(1)), self.client(ContactKey.clerk(2))
        a.sign_in()
        for n in range(25):
            self.assertEqual(a.reply_to(a.send_text(ContactKey.clerk(2), f"m{n}", 20_000_000 + n)).status, 0)
        self.assertEqual(self.control.call("offline", to=[0, 2])["stored"], 25)
        b.sign_in()
        b.reply_to(b.request(4, b.key.to_param(), Param.of_int64(b.session)))
        self.assertTrue(b.pump(lambda: sum(p.type == 18 for p in b.packages) == 3))
        sizes = [len(p.param(0).as_list()) for p in b.packages if p.type == 18]
        self.assertEqual(sizes, [10, 10, 5])
        # Once signed in, messages are relayed at once and deciphered by the receiver.
        a.send_text(ContactKey.clerk(2), "live", 30_000_000)
        self.assertTrue(b.pump(lambda: any(p.type == 3 for p in b.packages)))
        message = next(p for p in b.packages if p.type == 3)
        plain = CIPHER.decipher(message.param(4).value, "1")
        self.assertEqual(decode_command(plain).text, "live")
        self.assertEqual(message.param(6).as_int64(), 30_000_000)

    def test_stored_messages_go_one_batch_at_a_time_and_what_is_not_taken_stays_kept(self):
        a, b = self.client(ContactKey.clerk(1)), self.client(ContactKey.clerk(2))
        a.sign_in()
        for n in range(25):
            self.assertEqual(a.reply_to(a.send_text(ContactKey.clerk(2), f"m{n}", 20_000_000 + n)).status, 0)
        b.sign_in()
        # A client too busy to acknowledge: the first batch is given up, the
        # others are not sent, and all of them wait for the next query.
        b.channel.send_acks = False
        b.reply_to(b.request(4, b.key.to_param(), Param.of_int64(b.session)))
        self.assertTrue(b.pump(lambda: self.control.call("offline", to=[0, 2])["stored"] == 25, timeout=10))
        self.assertEqual([len(p.param(0).as_list()) for p in b.packages if p.type == 18], [10])
        again = self.client(ContactKey.clerk(2))
        again.sign_in()
        again.reply_to(again.request(4, again.key.to_param(), Param.of_int64(again.session)))
        self.assertTrue(again.pump(lambda: sum(p.type == 18 for p in again.packages) == 3, timeout=10))
        # A type-27 record: 18 bytes of header, then the body.
        texts = [decode_command(CIPHER.decipher(item.value[18:], "1")).text
                 for p in again.packages if p.type == 18 for item in p.param(0).as_list()]
        self.assertEqual(texts, [f"m{n}" for n in range(25)])
        self.assertEqual(self.control.call("offline", to=[0, 2])["stored"], 0)

    def test_a_relayed_message_acknowledged_after_it_was_given_up_is_not_kept_twice(self):
        a, b = self.client(ContactKey.clerk(1)), self.client(ContactKey.clerk(2))
        a.sign_in()
        b.sign_in()
        blocks: List[Block] = []
        handle = b.channel.handle_datagram
        b.channel.handle_datagram = lambda data, peer: (blocks.append(Block.decode(data)), handle(data, peer))
        b.channel.send_acks = False  # busy: takes the message, acknowledges nothing
        a.send_text(ContactKey.clerk(2), "late", 40_000_000)
        self.assertTrue(b.pump(lambda: self.control.call("offline", to=[0, 2])["stored"] == 1, timeout=10))
        self.assertTrue(any(p.type == 3 for p in b.packages))
        # The acknowledgements come after all: delivered, so no longer kept.
        for block in {(x.package_id, x.index, x.count) for x in blocks if x is not None and x.kind == DATA}:
            b.sock.sendto(Block(block[0], block[1], ACK, False, block[2]).encode(), b.server)
        self.assertTrue(b.pump(lambda: self.control.call("offline", to=[0, 2])["stored"] == 0, timeout=5))

    def test_visitor_script_and_inbox(self):
        a = self.client(ContactKey.clerk(5))
        a.sign_in()
        self.control.call("visitor_script", visitor=7001, to=[0, 5], website=3, text="hi")
        self.assertTrue(a.pump(lambda: sum(p.type == 3 for p in a.packages) == 2))
        tags = [decode_command(CIPHER.decipher(p.param(4).value, "7001")).tag for p in a.packages if p.type == 3]
        self.assertEqual(tags, ["CLESIGN", "SDTXTMSG"])
        # The clerk answers; the visitor keeps what arrived, repeats marked.
        for _ in range(2):
            a.reply_to(a.send_text(ContactKey.visitor(7001), "welcome", 40_000_000))
        inbox = self.control.call("visitor_inbox", visitor=7001)["inbox"]
        self.assertEqual([(m["command"]["text"], m["duplicate"]) for m in inbox], [("welcome", False), ("welcome", True)])

    def test_visitor_outbox_keeps_what_the_visitor_sent_with_its_time(self):
        a = self.client(ContactKey.clerk(5))
        a.sign_in()
        before = int(time.time())
        self.control.call("visitor_send", visitor=7002, to=[0, 5], tag="SDTXTMSG", fields={"text": "在吗"}, times=2)
        self.control.call("visitor_send", visitor=7002, to=[0, 5], tag="INPUTCLE", fields={"text": "我"})
        self.assertTrue(a.pump(lambda: sum(p.type == 3 for p in a.packages) >= 2))
        outbox = self.control.call("visitor_outbox", visitor=7002)["outbox"]
        # One entry per command, however often it was delivered.
        self.assertEqual([(m["command"]["tag"], m["command"]["text"], m["to"]) for m in outbox],
                         [("SDTXTMSG", "在吗", [0, 5]), ("INPUTCLE", "我", [0, 5])])
        received = [decode_command(CIPHER.decipher(p.param(4).value, "7002")) for p in a.packages if p.type == 3]
        self.assertEqual(outbox[0]["command"]["time"], received[0].time)
        self.assertGreaterEqual(outbox[0]["command"]["time"], before)
        self.assertEqual(self.control.call("visitor_outbox", visitor=7999)["outbox"], [])

    def test_answers_and_pushes_can_leave_from_the_second_port(self):
        second_port = self.control.call("ping")["second_port"]
        self.assertNotEqual(second_port, self.server.port)
        self.control.call("config", answer_from="second")
        a = self.client(ContactKey.clerk(6))
        self.assertEqual(a.sign_in().status, 0)
        self.control.call("contact_notice", to=[0, 6], key=[1, 9])
        self.assertTrue(a.pump(lambda: any(p.type == 12 for p in a.packages)))
        self.assertEqual({peer for peer in a.peers}, {("127.0.0.1", second_port)})
        # The client's acknowledgements reach the second port's channel.
        self.control.call("inject", to=[0, 6], message_id=50_000_000)
        self.assertTrue(a.pump(lambda: any(p.type == 3 for p in a.packages)))
        self.assertTrue(a.pump(lambda: self.control.call("relays")["relays"]["50000000>0:6"]["acked"] == 1))
        # "foreign" comes from another loopback address altogether.
        self.control.call("send_package", to=[0, 6], type=12, foreign=True, items=[{"t": "key", "v": [1, 2]}])
        self.assertTrue(a.pump(lambda: len(a.peers) == 4))
        self.assertEqual(a.peers[-1][0], "127.0.0.2")

    def test_requests_with_a_stale_session_are_refused(self):
        a = self.client(ContactKey.clerk(9))
        a.sign_in()
        reply = a.reply_to(a.request(8, a.key.to_param(), Param.of_int64(a.session + 1)))
        self.assertEqual(reply.status, 5)

    def test_outages_drop_restart_and_pause(self):
        a = self.client(ContactKey.clerk(11))
        a.sign_in()
        pulse = lambda: a.reply_to(a.request(8, a.key.to_param(), Param.of_int64(a.session))).status
        self.assertEqual(pulse(), 0)
        # Dropped: the session is unknown (5), a visitor's line waits in the store.
        self.control.call("drop", to=[0, 11])
        self.assertEqual(pulse(), 5)
        self.assertEqual(a.reply_to(a.send_text(ContactKey.visitor(7003), "x", 60_000_000)).status, 5)
        self.control.call("visitor_send", visitor=7003, to=[0, 11], tag="SDTXTMSG", fields={"text": "dropped"})
        self.assertEqual(self.control.call("offline", to=[0, 11])["stored"], 1)
        # Restarted: a session from before is told so (6); a new one works.
        a.sign_in()
        self.control.call("restart")
        self.assertEqual(pulse(), 6)
        a.sign_in()
        self.assertEqual(pulse(), 0)
        # Paused: nothing is taken or acknowledged, so a relayed line is given
        # up and stored for the next offline query, once.
        self.control.call("pause", on=True)
        self.control.call("visitor_send", visitor=7003, to=[0, 11], tag="SDTXTMSG", fields={"text": "paused"})
        self.assertTrue(a.pump(lambda: self.control.call("offline", to=[0, 11])["stored"] == 2, timeout=10))
        self.control.call("pause", on=False)
        a.reply_to(a.request(4, a.key.to_param(), Param.of_int64(a.session)))
        self.assertTrue(a.pump(lambda: any(p.type == 18 for p in a.packages)))
        records = next(p for p in a.packages if p.type == 18).param(0).as_list()
        texts = [decode_command(CIPHER.decipher(stored_bytes(r), "7003")).text for r in records]
        self.assertEqual(texts, ["dropped", "paused"])
        self.assertEqual(self.control.call("offline", to=[0, 11])["stored"], 0)

    def test_message_id_form(self):
        self.assertEqual(make_message_id(5, 1_700_000_000), 51_700_000_000)
        record = StoredMessage(ContactKey.visitor(3), 7, True, False, b"ab").encode()
        self.assertEqual(record, bytes.fromhex("00000003" "00000001" "00000007" "01" "00" "00000002") + b"ab")


if __name__ == "__main__":
    unittest.main()
