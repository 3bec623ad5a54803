"""A keyed MD5 in pure Python, from RFC 1321 and the published key table: the outside oracle of
the tool's tests (cli_test.py) and of the Python package's (bindings/python/tests, which holds
this file as a link, so the package's sdist carries it too). hashlib cannot key MD5's initial
state, so the rounds are written out here; without a key it is hashlib's MD5, and the tests
hold it to that and to the published keyed answers.
"""
import math
import struct

# Key byte i replaces byte KEY_STATE_BYTES[i] of the 16-byte little-endian initial state (A, B,
# C, D), as README and VostrelLib.h publish it: bytes 0 to 3 of A to D in turn, then byte 2 of A
# and byte 3 of B.
KEY_STATE_BYTES = [0, 5, 10, 15, 2, 7]

_INITIAL = (0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476)
_SHIFTS = [7, 12, 17, 22] * 4 + [5, 9, 14, 20] * 4 + [4, 11, 16, 23] * 4 + [6, 10, 15, 21] * 4
_SINES = [int(abs(math.sin(i + 1)) * 2**32) & 0xFFFFFFFF for i in range(64)]


def keyed_md5(data: bytes, key: bytes = None) -> str:
    """The digest text of data under a six-byte key (None for none)."""
    state = bytearray(struct.pack("<4I", *_INITIAL))
    for byte, at in zip(key or b"", KEY_STATE_BYTES):
        state[at] = byte
    h = list(struct.unpack("<4I", state))
    message = data + b"\x80" + b"\0" * ((55 - len(data)) % 64) + struct.pack("<Q", 8 * len(data))
    for at in range(0, len(message), 64):
        m = struct.unpack("<16I", message[at:at + 64])
        a, b, c, d = h
        for i in range(64):
            if i < 16:
                f, g = (b & c) | (~b & d), i
            elif i < 32:
                f, g = (d & b) | (~d & c), (5 * i + 1) % 16
            elif i < 48:
                f, g = b ^ c ^ d, (3 * i + 5) % 16
            else:
                f, g = c ^ (b | ~d & 0xFFFFFFFF), 7 * i % 16
            f = (f + a + _SINES[i] + m[g]) & 0xFFFFFFFF
            a, d, c = d, c, b
            b = (b + ((f << _SHIFTS[i]) | (f >> (32 - _SHIFTS[i])))) & 0xFFFFFFFF
        h = [(x + y) & 0xFFFFFFFF for x, y in zip(h, [a, b, c, d])]
    return struct.pack("<4I", *h).hex()

