"""A lossy UDP relay for tests of the reliable-UDP channel (loopback only).

Clients send to the relay's port; each client address gets an upstream socket
of its own, from which the relay forwards to the target, and whatever the
target sends to that upstream socket goes back to the client from the relay's
port.  Both ends therefore see one steady peer address, as through a NAT.

On the way, every datagram may be lost, duplicated or held back (so that later
datagrams overtake it), each with its own probability, drawn from a seeded
random generator.  Loss can be set per direction: "up" is client to target,
"down" target to client.

Command line (prints the relay's port as its first stdout line, then runs
until killed or until stdin closes when --stdin-control is given):

    python3 lossy_relay.py --target 127.0.0.1:PORT [--loss P] [--loss-up P]
        [--loss-down P] [--dup P] [--reorder P] [--max-delay-ms MS] [--seed N]
        [--stdin-control]

With --stdin-control, lines on stdin change the settings while it runs:
"loss P", "loss-up P", "loss-down P", "dup P", "reorder P", and "stats",
which prints one line of counters ("stats up=... lost=... ...") ending in
"queued=N", the datagrams held back now.

In a Python test: `relay = LossyRelay(("127.0.0.1", port), loss=0.05,
seed=1); relay.start(); ... relay.port ...; relay.stop()`.
"""

from __future__ import annotations

import argparse
import heapq
import os
import random
import selectors
import socket
import sys
import threading
import time
from typing import Dict, List, Optional, Tuple

Address = Tuple[str, int]

MAX_DATAGRAM = 65535


class LossyRelay:
    def __init__(
        self,
        target: Address,
        loss: float = 0.0,
        loss_up: Optional[float] = None,
        loss_down: Optional[float] = None,
        dup: float = 0.0,
        reorder: float = 0.0,
        max_delay_ms: float = 30.0,
        seed: int = 0,
        host: str = "127.0.0.1",
    ) -> None:
        if not host.startswith("127."):
            raise ValueError("the relay serves loopback only")
        self.target = target
        self.loss_up = loss if loss_up is None else loss_up
        self.loss_down = loss if loss_down is None else loss_down
        self.dup = dup
        self.reorder = reorder
        self.max_delay = max_delay_ms / 1000.0
        self._random = random.Random(seed)
        self._lock = threading.Lock()
        self._selector = selectors.DefaultSelector()
        self._front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self._front.bind((host, 0))
        # Room for bursts while this thread waits for a core: a kernel drop
        # here would be loss that the seed does not decide.
        self._front.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        self._front.setblocking(False)
        self._selector.register(self._front, selectors.EVENT_READ, None)
        self._upstream: Dict[Address, socket.socket] = {}
        self._held: List[Tuple[float, int, socket.socket, bytes, Address]] = []
        self._order = 0
        self._thread: Optional[threading.Thread] = None
        self._stop = threading.Event()
        self._wake_r, self._wake_w = socket.socketpair()
        self._wake_r.setblocking(False)
        self._selector.register(self._wake_r, selectors.EVENT_READ, "wake")
        self.stats = {"up": 0, "down": 0, "lost": 0, "duplicated": 0, "held": 0, "sent": 0}

    @property
    def port(self) -> int:
        return self._front.getsockname()[1]

    def set(self, name: str, value: float) -> None:
        with self._lock:
            if name == "loss":
                self.loss_up = self.loss_down = value
            elif name == "loss-up":
                self.loss_up = value
            elif name == "loss-down":
                self.loss_down = value
            elif name == "dup":
                self.dup = value
            elif name == "reorder":
                self.reorder = value
            else:
                raise ValueError(name)

    # ------------------------------------------------------------ running

    def start(self) -> "LossyRelay":
        self._thread = threading.Thread(target=self.run, name="lossy-relay", daemon=True)
        self._thread.start()
        return self

    def stop(self) -> None:
        self._stop.set()
        try:
            self._wake_w.send(b"x")
        except OSError:
            pass
        if self._thread is not None:
            self._thread.join(timeout=5)
        self.close()

    def close(self) -> None:
        self._selector.close()
        for s in [self._front, self._wake_r, self._wake_w, *self._upstream.values()]:
            s.close()

    def run(self, extra=None) -> None:
        """Serves until stop(); `extra` (file object, callback) is watched too."""
        if extra is not None:
            self._selector.register(extra[0], selectors.EVENT_READ, extra[1])
        while not self._stop.is_set():
            timeout = None
            if self._held:
                timeout = max(0.0, self._held[0][0] - time.monotonic())
            for key, _ in self._selector.select(timeout):
                if key.data == "wake":
                    self._wake_r.recv(64)
                elif callable(key.data):
                    if not key.data():
                        self._stop.set()
                elif key.data is None:
                    self._read_front()
                else:
                    self._read_upstream(key.fileobj, key.data)
            self._release_due()

    # ------------------------------------------------------------ forwarding

    def _read_front(self) -> None:
        while True:
            try:
                data, client = self._front.recvfrom(MAX_DATAGRAM)
            except (BlockingIOError, InterruptedError):
                return
            except OSError:
                return  # ICMP errors from earlier sends
            upstream = self._upstream.get(client)
            if upstream is None:
                upstream = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                upstream.bind((self._front.getsockname()[0], 0))
                upstream.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
                upstream.setblocking(False)
                self._upstream[client] = upstream
                self._selector.register(upstream, selectors.EVENT_READ, client)
            self.stats["up"] += 1
            self._pass(upstream, data, self.target, self.loss_up)

    def _read_upstream(self, upstream: socket.socket, client: Address) -> None:
        while True:
            try:
                data, _ = upstream.recvfrom(MAX_DATAGRAM)
            except (BlockingIOError, InterruptedError):
                return
            except OSError:
                return
            self.stats["down"] += 1
            self._pass(self._front, data, client, self.loss_down)

    def _pass(self, out: socket.socket, data: bytes, to: Address, loss: float) -> None:
        with self._lock:
            rnd = self._random
            if rnd.random() < loss:
                self.stats["lost"] += 1
                return
            copies = 2 if rnd.random() < self.dup else 1
            if copies == 2:
                self.stats["duplicated"] += 1
            for _ in range(copies):
                if rnd.random() < self.reorder:
                    self.stats["held"] += 1
                    self._order += 1
                    due = time.monotonic() + rnd.uniform(0.001, self.max_delay)
                    heapq.heappush(self._held, (due, self._order, out, data, to))
                else:
                    self._send(out, data, to)

    def _release_due(self) -> None:
        now = time.monotonic()
        while self._held and self._held[0][0] <= now:
            _, _, out, data, to = heapq.heappop(self._held)
            self._send(out, data, to)

    def _send(self, out: socket.socket, data: bytes, to: Address) -> None:
        try:
            out.sendto(data, to)
            self.stats["sent"] += 1
        except OSError:
            pass  # a full buffer is one more loss


def _parse_address(text: str) -> Address:
    host, _, port = text.rpartition(":")
    return host, int(port)


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--target", required=True, type=_parse_address)
    parser.add_argument("--loss", type=float, default=0.0)
    parser.add_argument("--loss-up", type=float)
    parser.add_argument("--loss-down", type=float)
    parser.add_argument("--dup", type=float, default=0.0)
    parser.add_argument("--reorder", type=float, default=0.0)
    parser.add_argument("--max-delay-ms", type=float, default=30.0)
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--stdin-control", action="store_true")
    args = parser.parse_args(argv)

    relay = LossyRelay(
        args.target,
        loss=args.loss,
        loss_up=args.loss_up,
        loss_down=args.loss_down,
        dup=args.dup,
        reorder=args.reorder,
        max_delay_ms=args.max_delay_ms,
        seed=args.seed,
    )
    print(relay.port, flush=True)

    extra = None
    if args.stdin_control:

        pending = [b""]

        def control() -> bool:
            chunk = os.read(sys.stdin.fileno(), 4096)
            if not chunk:
                return False  # stdin closed: stop
            pending[0] += chunk
            *lines, pending[0] = pending[0].split(b"\n")
            for raw in lines:
                words = raw.decode("ascii", "replace").split()
                if words == ["stats"]:
                    counters = " ".join(f"{k}={v}" for k, v in relay.stats.items())
                    print(f"stats {counters} queued={len(relay._held)}", flush=True)
                elif len(words) == 2:
                    try:
                        relay.set(words[0], float(words[1]))
                    except ValueError:
                        print("error " + " ".join(words), flush=True)
            return True

        extra = (sys.stdin, control)
    try:
        relay.run(extra)
    except KeyboardInterrupt:
        pass
    finally:
        relay.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
