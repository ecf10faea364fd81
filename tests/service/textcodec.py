"""Text encoders shared by the service and the client.

Form encoding of query values, base64 with the client's tolerant decoder, and
the keyed text cipher (MD5 + RC4 + base64) that protects user-centre
parameters and chat-message bodies.  Everything works on bytes; str arguments
are taken as UTF-8.
"""

from __future__ import annotations

import hashlib
from typing import Union

Bytes = Union[bytes, bytearray, str]

# Value of the cipher's default-key setting; callers pass it to TextCipher.
DEFAULT_TEXT_CIPHER_KEY = "258369"

_HEX_UPPER = "0123456789ABCDEF"
_B64_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
_B64_INDEX = {ord(c): i for i, c in enumerate(_B64_ALPHABET)}
_CHECK_SIZE = 8


def _as_bytes(data: Bytes) -> bytes:
    if isinstance(data, str):
        return data.encode("utf-8", "surrogateescape")
    return bytes(data)


def md5_hex(data: Bytes) -> str:
    """32 lower-case hex digits of the MD5 digest."""
    return hashlib.md5(_as_bytes(data)).hexdigest()


def url_encode(data: Bytes) -> str:
    """Form encoding: ASCII letters and digits stay, blank is '+', all else %XX."""
    out = []
    for b in _as_bytes(data):
        if (0x30 <= b <= 0x39) or (0x41 <= b <= 0x5A) or (0x61 <= b <= 0x7A):
            out.append(chr(b))
        elif b == 0x20:
            out.append("+")
        else:
            out.append("%" + _HEX_UPPER[b >> 4] + _HEX_UPPER[b & 0x0F])
    return "".join(out)


def base64_encode(data: Bytes) -> str:
    """Standard padded base64."""
    raw = _as_bytes(data)
    out = []
    for i in range(0, len(raw), 3):
        chunk = raw[i : i + 3]
        n = int.from_bytes(chunk.ljust(3, b"\0"), "big")
        chars = [_B64_ALPHABET[(n >> shift) & 0x3F] for shift in (18, 12, 6, 0)]
        keep = len(chunk) + 1
        out.append("".join(chars[:keep]) + "=" * (4 - keep))
    return "".join(out)


def base64_decode(text: Bytes) -> bytes:
    """Decodes up to the first '=' or the first byte outside the alphabet.

    Missing padding is accepted: a final group of 2 or 3 characters gives 1 or
    2 bytes, a single left-over character gives nothing.
    """
    sextets = []
    for b in _as_bytes(text):
        value = _B64_INDEX.get(b)
        if value is None:  # '=' included
            break
        sextets.append(value)
    out = bytearray()
    for i in range(0, len(sextets), 4):
        group = sextets[i : i + 4]
        if len(group) < 2:
            break
        n = 0
        for value in group:
            n = (n << 6) | value
        n <<= 6 * (4 - len(group))
        out += n.to_bytes(3, "big")[: len(group) - 1]
    return bytes(out)


def rc4(key: bytes, data: bytes) -> bytes:
    """RC4 stream cipher; the same call enciphers and deciphers."""
    if not key:
        raise ValueError("RC4 needs a key of at least one byte")
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out = bytearray(len(data))
    i = j = 0
    for n, b in enumerate(data):
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out[n] = b ^ s[(s[i] + s[j]) & 0xFF]
    return bytes(out)


class TextCipher:
    """The keyed text cipher; an empty key stands for the default key."""

    def __init__(self, default_key: Bytes):
        if not default_key:
            raise ValueError("the cipher's default key must not be empty")
        self._default_key = _as_bytes(default_key)

    def _working_key(self, key: Bytes) -> str:
        raw = _as_bytes(key)
        return md5_hex(raw if raw else self._default_key)

    @staticmethod
    def _check(plain: bytes, working_key: str) -> bytes:
        return md5_hex(plain + working_key.encode("ascii"))[:_CHECK_SIZE].encode("ascii")

    def encipher(self, plain: Bytes, key: Bytes = b"") -> str:
        """Base64 text (no '=') of RC4(check + plain)."""
        working_key = self._working_key(key)
        data = _as_bytes(plain)
        stream = rc4(working_key.encode("ascii"), self._check(data, working_key) + data)
        return base64_encode(stream).replace("=", "")

    def decipher(self, text: Bytes, key: Bytes = b"") -> bytes:
        """The plain bytes, or b"" for a wrong key or a damaged text."""
        working_key = self._working_key(key)
        stream = rc4(working_key.encode("ascii"), base64_decode(text))
        if len(stream) < _CHECK_SIZE:
            return b""
        check, plain = stream[:_CHECK_SIZE], stream[_CHECK_SIZE:]
        return plain if check == self._check(plain, working_key) else b""

    def apply(self, text: Bytes, encipher: bool, key: Bytes = b"") -> bytes:
        """Both directions behind one flag, as the client's callers use it."""
        if encipher:
            return self.encipher(text, key).encode("ascii")
        return self.decipher(text, key)
