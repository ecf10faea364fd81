"""Reader and writer of the client's encrypted SQLite files.

Format: every page of the file, page 1 and its header included, is RC4 over
the plain page, keyed with the first 16 bytes of SHA-1(passphrase), the
cipher started afresh for each page (so the page number does not enter and
pages can be read in any order). No bytes of a page are reserved. The
lock-byte page (the page that holds the byte at offset 2**30) is never
written by the engine and stays as it is.

The rollback journal keeps its header and record framing in the clear; each
page image in it is encrypted like a page, and the record's checksum is taken
over the encrypted image.

Standard library only. Run as a script for the C++ tests:

    pagecrypt.py decrypt SRC DST PASSPHRASE
    pagecrypt.py encrypt SRC DST PASSPHRASE
    pagecrypt.py dump SRC PASSPHRASE          rows of every table, one per line
    pagecrypt.py journal SRC PASSPHRASE [TEXT] records of a rollback journal,
                                              and whether an image holds TEXT

An empty PASSPHRASE means a plain file.
"""

from __future__ import annotations

import hashlib
import os
import sqlite3
import struct
import sys
import tempfile
from typing import List, Tuple

try:  # as part of the service package, or run as a script from its folder
    from .textcodec import rc4
except ImportError:
    from textcodec import rc4  # type: ignore[no-redef]

LOCK_BYTE_OFFSET = 0x40000000
HEADER_MAGIC = b"SQLite format 3\x00"
JOURNAL_MAGIC = bytes([0xD9, 0xD5, 0x05, 0xF9, 0x20, 0xA1, 0x63, 0xD7])


def derive_key(passphrase: bytes) -> bytes:
    """128-bit RC4 key: the first 16 bytes of the SHA-1 digest, no salt."""
    return hashlib.sha1(passphrase).digest()[:16]


def lock_byte_page(page_size: int) -> int:
    return LOCK_BYTE_OFFSET // page_size + 1


def header_page_size(header: bytes) -> int:
    value = (header[16] << 8) | header[17]
    if value == 1:
        return 65536
    if value < 512 or value > 65536 or value & (value - 1):
        raise ValueError("no valid page size in the header")
    return value


def _xor(data: bytes, stream: bytes) -> bytes:
    return (int.from_bytes(data, "little") ^ int.from_bytes(stream[: len(data)], "little")).to_bytes(
        len(data), "little"
    )


class PageCipher:
    """One passphrase. Since each page restarts the cipher, a page is its plain
    text XOR the first page-size bytes of one key stream."""

    def __init__(self, passphrase: bytes):
        self.key = derive_key(passphrase)
        self._stream = b""

    def stream(self, length: int) -> bytes:
        if len(self._stream) < length:
            self._stream = rc4(self.key, bytes(length))
        return self._stream[:length]

    def crypt_page(self, page: bytes) -> bytes:
        return _xor(page, self.stream(len(page)))

    def crypt_file(self, data: bytes, page_size: int, skip: int = 0) -> bytes:
        """Every page but the lock-byte page (or the page numbered skip)."""
        out = bytearray()
        skip = skip or lock_byte_page(page_size)
        for index in range(0, len(data), page_size):
            page = data[index : index + page_size]
            out += page if index // page_size + 1 == skip else self.crypt_page(page)
        return bytes(out)

    def decrypt_file(self, data: bytes) -> bytes:
        if len(data) < 100:
            raise ValueError("too short for a database")
        page_size = header_page_size(self.crypt_page(data[:100]))
        return self.crypt_file(data, page_size)

    def encrypt_file(self, data: bytes) -> bytes:
        return self.crypt_file(data, header_page_size(data))


def decrypt_bytes(data: bytes, passphrase: bytes) -> bytes:
    return PageCipher(passphrase).decrypt_file(data) if passphrase else data


def encrypt_bytes(data: bytes, passphrase: bytes) -> bytes:
    return PageCipher(passphrase).encrypt_file(data) if passphrase else data


def journal_checksum(seed: int, image: bytes) -> int:
    total = seed
    i = len(image) - 200
    while i > 0:
        total += image[i]
        i -= 200
    return total & 0xFFFFFFFF


def read_journal(data: bytes, passphrase: bytes) -> List[Tuple[int, bytes, bool]]:
    """(page number, plain page image, checksum matches) for each record of
    every segment, up to the first record that is cut short."""
    cipher = PageCipher(passphrase) if passphrase else None
    records = []
    offset = 0
    while offset + 28 <= len(data):
        count, seed, _size, sector, page_size = struct.unpack(">IIIII", data[offset + 8 : offset + 28])
        if page_size < 512 or page_size & (page_size - 1) or sector < 32:
            break
        position = offset + sector
        limit = len(data) if count in (0, 0xFFFFFFFF) else position + count * (page_size + 8)
        while position + page_size + 8 <= min(limit, len(data)):
            (number,) = struct.unpack(">I", data[position : position + 4])
            if number == 0 or number == lock_byte_page(page_size):
                break
            stored = data[position + 4 : position + 4 + page_size]
            (checksum,) = struct.unpack(">I", data[position + 4 + page_size : position + 8 + page_size])
            plain = cipher.crypt_page(stored) if cipher else stored
            records.append((number, plain, journal_checksum(seed, stored) == checksum))
            position += page_size + 8
        if count in (0, 0xFFFFFFFF):
            break
        offset = (position + sector - 1) // sector * sector
    return records


def dump_rows(plain_path: str) -> List[str]:
    """'table|value|value...' for every row of every table, by name then rowid,
    after an integrity check of the whole file."""
    connection = sqlite3.connect(plain_path)
    try:
        check = connection.execute("PRAGMA integrity_check").fetchone()[0]
        lines = ["integrity " + check]
        tables = [
            row[0]
            for row in connection.execute(
                "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"
            )
        ]
        for table in tables:
            quoted = '"' + table.replace('"', '""') + '"'
            for row in connection.execute("SELECT * FROM " + quoted + " ORDER BY rowid"):
                lines.append("|".join([table] + ["NULL" if v is None else str(v) for v in row]))
        return lines
    finally:
        connection.close()


def _passphrase(text: str) -> bytes:
    return text.encode("utf-8", "surrogateescape")


def main(argv: List[str]) -> int:
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    command = argv[0]
    with open(argv[1], "rb") as source:
        data = source.read()
    if command in ("decrypt", "encrypt") and len(argv) == 4:
        passphrase = _passphrase(argv[3])
        out = decrypt_bytes(data, passphrase) if command == "decrypt" else encrypt_bytes(data, passphrase)
        with open(argv[2], "wb") as target:
            target.write(out)
        return 0
    if command == "dump" and len(argv) == 3:
        plain = decrypt_bytes(data, _passphrase(argv[2]))
        handle, path = tempfile.mkstemp(suffix=".db")
        try:
            with os.fdopen(handle, "wb") as target:
                target.write(plain)
            print("\n".join(dump_rows(path)))
        finally:
            os.unlink(path)
        return 0
    if command == "journal" and len(argv) in (3, 4):
        marker = _passphrase(argv[3]) if len(argv) == 4 else None
        for number, plain, good in read_journal(data, _passphrase(argv[2])):
            kind = "header" if plain.startswith(HEADER_MAGIC) else "page"
            line = "%d %s %s" % (number, "ok" if good else "bad-checksum", kind)
            if marker is not None and marker in plain:
                line += " marker"
            print(line)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
