import random
import unittest

from .textcodec import (
    DEFAULT_TEXT_CIPHER_KEY,
    TextCipher,
    base64_decode,
    base64_encode,
    md5_hex,
    rc4,
    url_encode,
)


class UrlEncodeTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            (b"a b&c", "a+b%26c"),
            (b"\xc3\xa9", "%C3%A9"),
            (b"-", "%2D"),
            (b"_.~", "%5F%2E%7E"),
            (b"AZaz09", "AZaz09"),
            (b"\x00\xff", "%00%FF"),
            (b"", ""),
            ("中", "%E4%B8%AD"),
        ]
        for raw, expected in cases:
            with self.subTest(raw=raw):
                self.assertEqual(url_encode(raw), expected)


class Base64Test(unittest.TestCase):
    def test_encode_pads_final_group(self):
        for raw, expected in [(b"", ""), (b"f", "Zg=="), (b"fo", "Zm8="), (b"foo", "Zm9v"), (b"foob", "Zm9vYg==")]:
            with self.subTest(raw=raw):
                self.assertEqual(base64_encode(raw), expected)

    def test_decode_accepts_missing_padding(self):
        for raw in (b"f", b"fo", b"foo", b"foob", b"fooba", bytes(range(256))):
            text = base64_encode(raw)
            with self.subTest(raw=raw[:8]):
                self.assertEqual(base64_decode(text), raw)
                self.assertEqual(base64_decode(text.rstrip("=")), raw)

    def test_decode_stops_at_first_foreign_character(self):
        cases = [
            ("Zm9v\nYmFy", b"foo"),  # a line break ends the decoding
            ("Zm9v YmFy", b"foo"),
            ("Zm8=Zm9v", b"fo"),  # '=' ends it too
            ("Zm9vY", b"foo"),  # a single left-over character gives nothing
            ("*Zm9v", b""),
            ("", b""),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(base64_decode(text), expected)


# Published RC4 vectors: key, plain text, cipher text in hex.
RC4_VECTORS = [
    (b"Key", b"Plaintext", "bbf316e8d940af0ad3"),
    (b"Wiki", b"pedia", "1021bf0420"),
    (b"Secret", b"Attack at dawn", "45a01f645fc35b383552544b9bf5"),
]


class Rc4Test(unittest.TestCase):
    def test_published_vectors(self):
        for key, plain, expected in RC4_VECTORS:
            with self.subTest(key=key):
                self.assertEqual(rc4(key, plain).hex(), expected)
                self.assertEqual(rc4(key, bytes.fromhex(expected)), plain)


class TextCipherTest(unittest.TestCase):
    def setUp(self):
        self.cipher = TextCipher(DEFAULT_TEXT_CIPHER_KEY)

    def test_round_trip_for_texts_and_keys(self):
        rng = random.Random(7)
        noise = bytes(rng.randrange(256) for _ in range(1000))
        texts = [b"", b"a", "你好，访客".encode(), bytes(range(256)), noise]
        for key in ("", DEFAULT_TEXT_CIPHER_KEY, "1234567", "中文密钥"):
            for text in texts:
                with self.subTest(key=key, size=len(text)):
                    enciphered = self.cipher.encipher(text, key)
                    self.assertNotIn("=", enciphered)
                    self.assertEqual(self.cipher.decipher(enciphered, key), text)

    def test_empty_key_is_the_default_key(self):
        enciphered = self.cipher.encipher("hello", "")
        self.assertEqual(enciphered, self.cipher.encipher("hello", DEFAULT_TEXT_CIPHER_KEY))
        self.assertEqual(self.cipher.decipher(enciphered, DEFAULT_TEXT_CIPHER_KEY), b"hello")
        other = TextCipher("111111")
        self.assertNotEqual(other.encipher("hello"), enciphered)

    def test_layout_is_rc4_of_check_and_text_under_md5_of_key(self):
        working_key = md5_hex("4711")
        stream = rc4(working_key.encode(), base64_decode(self.cipher.encipher("abc", "4711")))
        self.assertEqual(stream[:8], md5_hex(b"abc" + working_key.encode())[:8].encode())
        self.assertEqual(stream[8:], b"abc")

    def test_empty_text_gives_eleven_characters(self):
        self.assertEqual(len(self.cipher.encipher(b"")), 11)

    def test_unreadable_texts_give_empty(self):
        enciphered = self.cipher.encipher("message body", "42")
        cases = [
            ("wrong key", enciphered, "43"),
            ("truncated", enciphered[:-3], "42"),
            ("shorter than the check", enciphered[:6], "42"),
            ("not base64", "!!!!", "42"),
            ("empty", "", "42"),
            ("flipped byte", ("B" if enciphered[12] != "B" else "C").join([enciphered[:12], enciphered[13:]]), "42"),
        ]
        for name, text, key in cases:
            with self.subTest(name):
                self.assertEqual(self.cipher.decipher(text, key), b"")

    def test_apply_mirrors_the_flag(self):
        enciphered = self.cipher.apply("x", True, "9")
        self.assertEqual(self.cipher.apply(enciphered, False, "9"), b"x")

    def test_default_key_must_be_given(self):
        with self.assertRaises(ValueError):
            TextCipher("")


if __name__ == "__main__":
    unittest.main()
