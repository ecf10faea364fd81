import hashlib
import os
import sqlite3
import tempfile
import unittest

from .pagecrypt import (
    HEADER_MAGIC,
    PageCipher,
    decrypt_bytes,
    derive_key,
    dump_rows,
    encrypt_bytes,
    header_page_size,
    lock_byte_page,
    rc4,
    read_journal,
)
from .test_textcodec import RC4_VECTORS


def make_database(path, page_size, rows=200):
    connection = sqlite3.connect(path)
    connection.execute("PRAGMA page_size=%d" % page_size)
    connection.execute("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)")
    connection.executemany("INSERT INTO t(v) VALUES(?)", [("row %d " % i + "x" * 50,) for i in range(rows)])
    connection.commit()
    connection.close()


class Rc4AndKeyTest(unittest.TestCase):
    def test_published_rc4_vectors(self):
        for key, plain, cipher in RC4_VECTORS:
            with self.subTest(key=key):
                self.assertEqual(rc4(key, plain).hex(), cipher)

    def test_key_is_first_16_bytes_of_sha1(self):
        self.assertEqual(derive_key(b"7h5k9m2p"), hashlib.sha1(b"7h5k9m2p").digest()[:16])
        self.assertEqual(len(derive_key(b"")), 16)

    def test_lock_byte_page(self):
        for size, page in [(512, 2097153), (1024, 1048577), (4096, 262145), (65536, 16385)]:
            with self.subTest(size=size):
                self.assertEqual(lock_byte_page(size), page)
                self.assertLessEqual((page - 1) * size, 0x40000000)
                self.assertGreater(page * size, 0x40000000)

    def test_header_page_size(self):
        header = bytearray(100)
        for raw, size in [(0x0400, 1024), (0x1000, 4096), (0x0001, 65536)]:
            header[16], header[17] = raw >> 8, raw & 0xFF
            self.assertEqual(header_page_size(bytes(header)), size)
        header[16], header[17] = 0x03, 0x00
        with self.assertRaises(ValueError):
            header_page_size(bytes(header))


class FileFormatTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def test_round_trip_every_page_encrypted_from_stream_start(self):
        for size in (1024, 4096):
            with self.subTest(size=size):
                plain_path = self.path("plain%d.db" % size)
                make_database(plain_path, size)
                plain = open(plain_path, "rb").read()
                self.assertGreater(len(plain) // size, 3)
                cipher = encrypt_bytes(plain, b"secret")
                self.assertEqual(len(cipher), len(plain))
                self.assertFalse(cipher.startswith(HEADER_MAGIC))
                stream = rc4(derive_key(b"secret"), bytes(size))
                for start in range(0, len(plain), size):
                    page, encrypted = plain[start : start + size], cipher[start : start + size]
                    self.assertNotEqual(page, encrypted)
                    self.assertEqual(bytes(a ^ b for a, b in zip(page, encrypted)), stream)
                self.assertEqual(decrypt_bytes(cipher, b"secret"), plain)

    def test_decrypted_copy_reads_back(self):
        plain_path = self.path("p.db")
        make_database(plain_path, 1024, rows=3)
        cipher = encrypt_bytes(open(plain_path, "rb").read(), b"k")
        copy = self.path("copy.db")
        with open(copy, "wb") as f:
            f.write(decrypt_bytes(cipher, b"k"))
        lines = dump_rows(copy)
        self.assertEqual(lines[0], "integrity ok")
        self.assertEqual(lines[1], "t|1|row 0 " + "x" * 50)
        self.assertEqual(len(lines), 4)

    def test_wrong_passphrase_gives_no_header(self):
        plain_path = self.path("p.db")
        make_database(plain_path, 4096, rows=3)
        cipher = encrypt_bytes(open(plain_path, "rb").read(), b"right")
        with self.assertRaises(ValueError):
            decrypt_bytes(cipher, b"wrong")

    def test_lock_byte_page_left_as_it_is(self):
        # Files past 1 GiB are out of reach here; the same rule on a small scale.
        data = bytes(range(256)) * 6  # three pages of 512
        out = PageCipher(b"k").crypt_file(data, 512, skip=2)
        self.assertEqual(out[512:1024], data[512:1024])
        self.assertNotEqual(out[:512], data[:512])
        self.assertNotEqual(out[1024:], data[1024:])

    def test_journal_records_checksum_over_stored_image(self):
        size = 1024
        image = bytes(range(256)) * 4
        cipher = PageCipher(b"k")
        stored = cipher.crypt_page(image)
        seed = 0x1234
        checksum = (seed + sum(stored[i] for i in range(size - 200, 0, -200))) & 0xFFFFFFFF
        header = bytes(8) + (0).to_bytes(4, "big") + seed.to_bytes(4, "big") + (1).to_bytes(4, "big")
        header += (512).to_bytes(4, "big") + size.to_bytes(4, "big")
        journal = header.ljust(512, b"\0") + (3).to_bytes(4, "big") + stored + checksum.to_bytes(4, "big")
        [(number, plain, good)] = read_journal(journal, b"k")
        self.assertEqual((number, plain, good), (3, image, True))
        [(_, _, good)] = read_journal(journal[:-1] + b"\x00", b"k")
        self.assertFalse(good)


if __name__ == "__main__":
    unittest.main()
