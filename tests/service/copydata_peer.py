"""A second process for the process-binding tests: a receiving window of its
own (a local socket named after its title) that answers every block it gets.

    python3 tests/service/copydata_peer.py FOLDER PEER_TITLE [--bind [TITLE]]

Its title is its pid followed by "_ShareWnd" (or TITLE); it prints that title
as its first stdout line once it listens. For every block (dwData, bytes) it
receives, it acknowledges, then sends (dwData + 1, bytes reversed) to the
window PEER_TITLE. Frames: dwData (8 bytes), length (4 bytes), bytes, all in
the machine's order; the receiver answers one byte 1.

With --bind it is the process that binds to the client: once it listens it
sends PEER_TITLE the "OCBIPCCF" confirm with its own pid and title, prints
"sent 1" (or "sent 0" when the block was not taken), and then prints each
block it receives as one JSON line {"dwData", "tag", "process", "window"}
(tag "" for bytes that are no command) instead of answering it.
"""

from __future__ import annotations

import json
import os
import socket
import struct
import sys
import threading

if __package__ in (None, ""):  # run as a script: the package is the folder's parent
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from service.wire import BindProcessConfirmCommand, WireError, decode_command  # noqa: E402

HEADER = struct.Struct("=QI")


def read_exactly(conn: socket.socket, size: int) -> bytes:
    data = b""
    while len(data) < size:
        chunk = conn.recv(size - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def send_block(path: str, dw_data: int, data: bytes) -> bool:
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as conn:
        conn.settimeout(10)
        try:
            conn.connect(path)
            conn.sendall(HEADER.pack(dw_data, len(data)) + data)
            return conn.recv(1) == b"\x01"
        except OSError:
            return False


def describe(dw_data: int, data: bytes) -> str:
    try:
        command = decode_command(data)
    except (WireError, ValueError, struct.error):
        return json.dumps({"dwData": dw_data, "tag": "", "process": None, "window": None})
    fields = {"dwData": dw_data, "tag": command.tag, "process": None, "window": None}
    if isinstance(command, BindProcessConfirmCommand):
        fields.update(process=command.process_value, window=command.text)
    return json.dumps(fields, ensure_ascii=False)


def record(conn: socket.socket, lock: threading.Lock) -> None:
    with conn:
        try:
            while True:
                dw_data, length = HEADER.unpack(read_exactly(conn, HEADER.size))
                data = read_exactly(conn, length)
                with lock:
                    print(describe(dw_data, data), flush=True)
                conn.sendall(b"\x01")
        except (EOFError, OSError):
            pass


def serve(conn: socket.socket, peer_path: str) -> None:
    with conn:
        try:
            while True:
                dw_data, length = HEADER.unpack(read_exactly(conn, HEADER.size))
                data = read_exactly(conn, length)
                conn.sendall(b"\x01")
                # Answer from another thread, as another process's window would.
                threading.Thread(target=send_block, args=(peer_path, dw_data + 1, data[::-1]), daemon=True).start()
        except (EOFError, OSError):
            pass


def main(argv: list) -> int:
    folder, peer_title = argv[1], argv[2]
    binding = "--bind" in argv[3:]
    rest = [a for a in argv[3:] if a != "--bind"]
    title = rest[0] if rest else "%d_ShareWnd" % os.getpid()
    path = os.path.join(folder, title + ".copydata")
    peer_path = os.path.join(folder, peer_title + ".copydata")
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
    server.bind(path)
    os.chmod(path, 0o600)
    server.listen(8)
    print(title, flush=True)
    lock = threading.Lock()
    if binding:
        confirm = BindProcessConfirmCommand(process_value=os.getpid(), text=title).encode()
        taken = send_block(peer_path, 0, confirm)
        with lock:
            print("sent %d" % int(taken), flush=True)
    try:
        while True:
            conn, _ = server.accept()
            if binding:
                threading.Thread(target=record, args=(conn, lock), daemon=True).start()
            else:
                threading.Thread(target=serve, args=(conn, peer_path), daemon=True).start()
    except KeyboardInterrupt:
        pass
    finally:
        server.close()
        os.unlink(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
