"""The Python package against hashlib and datetime, side by side in one process: each pair runs
in alternating rounds and the best round of each is kept; the table gives ours / theirs (below 1
is faster). Run by ./bench.sh with the wheel of dist/python installed."""
import array
import datetime
import hashlib
import mmap
import timeit

import numpy
import vostrel

NAME, PASSWORD, CHALLENGE = "alice", "correct horse", 0x1234ABCD


def hashlib_answer():
    """The answer as a peer builds it from hashlib: two MD5 calls and the texts between them."""
    first = hashlib.md5((NAME + PASSWORD).upper().encode()).hexdigest()
    return hashlib.md5(("%08X" % CHALLENGE + first.upper()).encode()).hexdigest()


def best(call, number, rounds):
    return min(timeit.repeat(call, number=number, repeat=rounds)) / number


def compare(label, ours, theirs, number, rounds=7):
    a = b = float("inf")
    for _ in range(rounds):
        a = min(a, best(ours, number, 1))
        b = min(b, best(theirs, number, 1))
    return label, a, b


def main():
    assert hashlib_answer() == vostrel.login_answer(NAME, PASSWORD, CHALLENGE)
    small = bytes(range(64))
    rows = [
        compare("login_answer / two hashlib.md5", lambda: vostrel.login_answer(NAME, PASSWORD, CHALLENGE),
                hashlib_answer, 100000),
        compare("login_answer, key= / two hashlib.md5",
                lambda: vostrel.login_answer(NAME, PASSWORD, CHALLENGE, key=None, version=0x104001),
                hashlib_answer, 100000),
        compare("Digester(64 bytes).digest() / hashlib.md5", lambda: vostrel.Digester(small).digest(),
                lambda: hashlib.md5(small).digest(), 100000),
    ]
    utc = datetime.timezone.utc
    seconds, text = 951827415, "2000-02-29T12:30:15Z"
    moment = datetime.datetime.fromtimestamp(seconds, utc)
    assert vostrel.datetime_from_seconds(seconds) == moment
    assert vostrel.seconds_from_datetime(moment) == moment.timestamp()
    assert vostrel.parse_iso8601(text) == datetime.datetime.fromisoformat(text)
    rows += [
        compare("datetime_from_seconds / datetime.fromtimestamp(t, utc)",
                lambda: vostrel.datetime_from_seconds(seconds),
                lambda: datetime.datetime.fromtimestamp(seconds, utc), 200000),
        compare("seconds_from_datetime / datetime.timestamp()",
                lambda: vostrel.seconds_from_datetime(moment), moment.timestamp, 200000),
        compare("parse_iso8601 / datetime.fromisoformat", lambda: vostrel.parse_iso8601(text),
                lambda: datetime.datetime.fromisoformat(text), 200000),
    ]
    data = bytes(range(256)) * (1 << 18)  # 64 MiB
    m = mmap.mmap(-1, len(data))
    m.write(data)
    for kind, buffer in [("bytes", data), ("bytearray", bytearray(data)), ("memoryview", memoryview(data)),
                         ("array.array", array.array("B", data)), ("mmap", m),
                         ("numpy", numpy.frombuffer(data, dtype=numpy.uint8))]:
        assert vostrel.digest(buffer) == hashlib.md5(buffer).hexdigest()
        rows.append(compare(f"digest, 64 MiB {kind} / hashlib.md5", lambda b=buffer: vostrel.digest(b),
                            lambda b=buffer: hashlib.md5(b).hexdigest(), 1, 5))
    print(f"{'what':52} {'ours':>12} {'theirs':>12} {'ratio':>6}")
    for label, a, b in rows:
        unit = (lambda t: f"{t * 1e3:.2f} ms") if a > 1e-3 else (lambda t: f"{t * 1e9:.0f} ns")
        print(f"{label:52} {unit(a):>12} {unit(b):>12} {a / b:6.2f}")


main()
