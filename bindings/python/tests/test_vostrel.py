"""The vostrel package against outside oracles: hashlib's MD5 (unkeyed), the keyed MD5 of
keyed_md5.py (RFC 1321 and the published key table, shared with the tool's tests), Python's
datetime, and the library's C exports through ctypes on libvostrel.so (VOSTREL_LIBRARY, by
default the repository's dist/linux)."""
import array
import copy
import ctypes
import datetime as dt
import hashlib
import json
import mmap
import os
import pathlib
import pickle
import random
import struct
import subprocess
import sys
import threading
import time

import numpy

import pytest
from hypothesis import given, settings, strategies as st

import vostrel

# The keyed MD5 the tool's tests share, beside this file (pytest's importlib mode puts no test
# folder on the path).
sys.path.insert(0, str(pathlib.Path(__file__).parent))
from keyed_md5 import keyed_md5  # noqa: E402

UTC = dt.timezone.utc
EPOCH = dt.datetime(1970, 1, 1, tzinfo=UTC)


def test_the_keyed_md5_is_md5_without_a_key():
    for n in [0, 1, 55, 56, 64, 1000]:
        data = bytes(range(256)) * 4
        assert keyed_md5(data[:n]) == hashlib.md5(data[:n]).hexdigest()
    # and gives the answers published with the key table
    assert keyed_md5(b"ALICESECRET", KEY_BYTES) == "c3c55daf82634710b91b2fb93f8298a8"


def change(name: bytes, password: bytes, key=None, joined=True) -> str:
    return keyed_md5(name.upper() + password.upper() if joined else password, key)


def answer(name: bytes, password: bytes, challenge: int, key=None, joined=True) -> str:
    first = change(name, password, key, joined)
    return keyed_md5(b"%08X" % challenge + first.upper().encode(), key)


KEY = "0123456789AB"
KEY_BYTES = bytes.fromhex(KEY)


# ---- the password strings ---------------------------------------------------------------

def test_known_answers():
    assert vostrel.login_answer("alice", "secret", 0x1234ABCD) == "6c4484351fe04fb914ba86170581bedb"
    assert vostrel.change_string("alice", "secret", key=KEY) == "c3c55daf82634710b91b2fb93f8298a8"
    assert vostrel.login_answer("alice", "secret", 0x1234ABCD, key=KEY) == \
        "37c317636745000a26cc7390ec6ebffd"


@pytest.mark.parametrize("key", [None, KEY_BYTES, b"\xff" * 6, b"\0" * 6])
@pytest.mark.parametrize("name,password", [(b"alice", b"secret"), (b"", b""), (b"x" * 70, b"y" * 70)])
def test_strings_match_md5(key, name, password):
    k = None if key is None else vostrel.Key(key)
    assert vostrel.change_string(name, password, key=k) == change(name, password, key)
    assert vostrel.change_string(name, password, key=k, version=0x104000) == \
        change(name, password, key, joined=False)
    for challenge in [0, 1, 0x7FFFFFFF, 0xFFFFFFFF]:
        assert vostrel.login_answer(name, password, challenge, key=k) == \
            answer(name, password, challenge, key)
    if key is None:
        assert vostrel.change_string(name, password) == \
            hashlib.md5(name.upper() + password.upper()).hexdigest()


def test_digest_and_digester():
    data = os.urandom(100000)
    assert vostrel.digest(data) == hashlib.md5(data).hexdigest()
    assert vostrel.digest(data[:777], key=KEY) == keyed_md5(data[:777], KEY_BYTES)
    d = vostrel.Digester(key=KEY)
    for at in range(0, 777, 100):
        d.update(data[at:min(at + 100, 777)])
    assert d.hexdigest() == keyed_md5(data[:777], KEY_BYTES)
    d.update(b"abc")  # asking for the digest left it usable
    assert d.hexdigest() == keyed_md5(data[:777] + b"abc", KEY_BYTES)


def test_digester_has_hashlibs_shape():
    ours, theirs = vostrel.Digester(b"ab"), hashlib.md5(b"ab")
    for name in ["digest_size", "block_size", "name"]:
        assert getattr(ours, name) == getattr(theirs, name)
    assert vostrel.Digester(key=KEY).name == "keyed-md5"
    assert ours.digest() == theirs.digest() and ours.hexdigest() == theirs.hexdigest()
    for twin in [ours.copy(), copy.copy(ours), copy.deepcopy(ours)]:
        twin.update(b"c")
        assert twin.hexdigest() == hashlib.md5(b"abc").hexdigest()
    assert ours.hexdigest() == hashlib.md5(b"ab").hexdigest()  # the copies went their own way
    assert ours.update(b"") is None
    for refused in [theirs, ours]:
        with pytest.raises(TypeError, match="cannot pickle"):
            pickle.dumps(refused)
    with pytest.raises(TypeError, match="strings must be encoded first"):
        ours.update("abc")


def _buffers(data: bytes):
    """The same bytes in every kind of object with the buffer protocol that hashlib takes."""
    m = mmap.mmap(-1, len(data) or 1)
    m.write(data)
    yield m if data else memoryview(m)[:0]
    yield data
    yield bytearray(data)
    yield memoryview(data)
    yield memoryview(bytearray(b"xx" + data))[2:]
    yield array.array("B", data)
    yield numpy.frombuffer(data, dtype=numpy.uint8)


@pytest.mark.parametrize("size", [0, 1, 64, 3000])
def test_every_buffer_type_is_read_as_hashlib_reads_it(size):
    data = os.urandom(size).replace(b"\0", b"\1")  # a password holds no zero byte
    for buffer in _buffers(data):
        assert vostrel.digest(buffer) == hashlib.md5(buffer).hexdigest(), type(buffer)
        assert vostrel.Digester(buffer).hexdigest() == hashlib.md5(data).hexdigest()
        assert vostrel.change_string(buffer, b"pw") == vostrel.change_string(data, b"pw")
    strided = memoryview(bytes(range(10)))[::2]
    with pytest.raises(TypeError, match="not one contiguous run"):
        vostrel.digest(strided)


def test_a_large_buffer_is_read_in_place():
    # A 256 MiB bytearray digested in a process of its own: its peak memory grows by the buffer
    # alone, never by a copy of it.
    program = """
import resource, sys, hashlib, vostrel
buffer = bytearray(b"x") * (256 << 20)
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
vostrel.digest(buffer); d = vostrel.Digester(buffer); d.update(buffer); d.hexdigest()
vostrel.change_string(buffer, buffer)
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before)
"""
    grown_kib = int(subprocess.run([sys.executable, "-c", program], check=True,
                                   capture_output=True, text=True).stdout)
    assert grown_kib < 16 * 1024, f"peak memory grew by {grown_kib} KiB"


def _progress_during(work) -> float:
    """How fast a second thread counts while work runs, against how fast it counts alone."""
    count, stop = [0], threading.Event()

    def counter():
        while not stop.is_set():
            count[0] += 1

    thread = threading.Thread(target=counter)
    thread.start()
    try:
        time.sleep(0.05)
        start, at = count[0], time.perf_counter()
        time.sleep(0.2)
        idle = (count[0] - start) / (time.perf_counter() - at)
        start, at = count[0], time.perf_counter()
        work()
        busy = (count[0] - start) / (time.perf_counter() - at)
    finally:
        stop.set()
        thread.join()
    return busy / idle


def test_the_gil_is_released_during_long_work():
    big = bytearray(b"x") * (128 << 20)
    # hashlib releases it; so do we, for a digest, a digester's update and a long password.
    assert _progress_during(lambda: hashlib.md5(big)) > 0.25
    assert _progress_during(lambda: vostrel.digest(big)) > 0.25
    assert _progress_during(lambda: vostrel.Digester().update(big)) > 0.25
    assert _progress_during(lambda: vostrel.change_string(b"a", big[:64 << 20])) > 0.25


def test_one_digester_shared_by_threads_stays_right():
    shared, piece = vostrel.Digester(key=KEY), os.urandom(1 << 20)

    def work():
        for _ in range(8):
            shared.update(piece)

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert shared.hexdigest() == vostrel.digest(piece * 32, key=KEY)


def test_str_is_encoded_and_nothing_is_written():
    assert vostrel.change_string("ålice", "pässword", encoding="cp1252") == \
        change("ålice".encode("cp1252"), "pässword".encode("cp1252"))
    assert vostrel.change_string("ålice", "secret") == change("ålice".encode(), b"secret")
    name, password = bytearray(b"alice"), bytearray(b"secret")
    assert vostrel.change_string(name, memoryview(password)) == change(b"alice", b"secret")
    assert (name, password) == (bytearray(b"alice"), bytearray(b"secret"))  # not upper-cased


def test_verify():
    good = vostrel.login_answer("bob", "hunter2", 7, key=KEY)
    assert vostrel.verify_login_answer("bob", "hunter2", 7, good, key=KEY) is True
    assert vostrel.verify_login_answer("bob", "hunter3", 7, good, key=KEY) is False
    assert vostrel.verify_login_answer(b"bob", bytearray(b"hunter2"), 7, good.encode(), key=KEY)
    # A server checks what clients send: any other answer is a wrong one, malformed included.
    for malformed in [good.upper(), good[:31], good + "0", "g" * 32, "", good[:31] + "\u00e9",
                      good[:31] + "\ud800", good.upper().encode(), b"\0" * 32]:
        assert vostrel.verify_login_answer("bob", "hunter2", 7, malformed, key=KEY) is False
    for not_text in [None, 7, [good]]:
        with pytest.raises(TypeError, match="answer: expected str or a bytes-like object"):
            vostrel.verify_login_answer("bob", "hunter2", 7, not_text, key=KEY)


def test_the_name_may_be_none_where_it_plays_no_part():
    assert vostrel.change_string(None, "secret", version=0x104000) == hashlib.md5(b"secret").hexdigest()
    assert vostrel.login_answer(None, "secret", 7, version=-1) == \
        vostrel.login_answer("anyone", "secret", 7, version=-1)
    with pytest.raises(TypeError, match="name: expected str or a bytes-like object, not NoneType"):
        vostrel.change_string(None, "secret")


def test_a_zero_byte_is_refused_where_it_would_be_digested():
    for call in [lambda: vostrel.change_string("alice", "sec\0ret"),
                 lambda: vostrel.login_answer(b"al\0ice", "secret", 1),
                 lambda: vostrel.verify_login_answer("alice", bytearray(b"\0"), 1, "0" * 32)]:
        with pytest.raises(ValueError, match="holds a zero byte, which no client can send"):
            call()
    # Where the name is not digested, a zero in it changes nothing.
    assert vostrel.change_string("a\0b", "secret", version=0x104000) == \
        vostrel.change_string("ab", "secret", version=0x104000)


def test_keys():
    assert vostrel.Key.parse("0123456789ab") == vostrel.Key(KEY_BYTES)
    assert vostrel.Key.parse(KEY).text == KEY and vostrel.Key.parse(KEY).bytes == KEY_BYTES
    assert vostrel.Key.lenient(KEY + "tail") == vostrel.Key(KEY_BYTES)
    assert vostrel.Key.lenient("0123456789ab").text == "0123456789CB"  # the DLL's reading
    assert vostrel.Key.lenient(b"0123456789ab") == vostrel.Key.lenient("0123456789ab")
    # A str is its UTF-8 bytes, as the tool reads its argument; past the twelfth byte nothing is
    # read, a lone surrogate included.
    assert vostrel.Key.lenient("0123456789a\u00e9") == vostrel.Key.lenient("0123456789a\u00e9".encode())
    assert vostrel.Key.lenient("0123456789ab\ud800") == vostrel.Key.lenient("0123456789ab")
    with pytest.raises(ValueError, match="^key: character 12 is not UTF-8, so the text cannot be "
                       "written in utf-8$"):
        vostrel.Key.lenient("0123456789a\ud800")
    # A text the DLL would read past its end is refused, never taken as no key.
    with pytest.raises(ValueError, match="key: 11 characters, where the DLL reads 12"):
        vostrel.Key.lenient("0123456789A")
    for text in ["01234\0" + "6789AB", "01234\0" + "6789AB\u1234", "01234\0" + "6789A\u1234"]:
        with pytest.raises(ValueError, match="key: a zero byte at character 6"):
            vostrel.Key.lenient(text)
    assert KEY not in repr(vostrel.Key.parse(KEY))
    # A key never changes: a copy, deep or not (of settings that hold one), is the key itself;
    # pickling it is refused.
    key = vostrel.Key.parse(KEY)
    assert copy.copy(key) is key and copy.deepcopy({"key": key})["key"] is key
    with pytest.raises(TypeError, match="a key is a secret"):
        pickle.dumps(key)
    assert hash(vostrel.Key.parse(KEY)) == hash(vostrel.Key(KEY_BYTES)) == hash(vostrel.Key.parse(KEY))
    assert len({vostrel.Key.parse(KEY), vostrel.Key(KEY_BYTES), vostrel.Key(b"\0" * 6)}) == 2
    for raw in [bytearray(KEY_BYTES), memoryview(KEY_BYTES), array.array("B", KEY_BYTES)]:
        assert vostrel.Key(raw) == vostrel.Key(KEY_BYTES)


@pytest.mark.parametrize("call,error,message", [
    (lambda: vostrel.Key(6), TypeError, "Key: expected six raw bytes"),
    (lambda: vostrel.Key(KEY), TypeError, "Key.parse reads a key text"),
    (lambda: vostrel.Key(b"12345"), ValueError, "Key: 5 bytes, expected exactly 6"),
    (lambda: vostrel.Key.parse(KEY_BYTES), TypeError, "Key.parse: expected a key text"),
    (lambda: vostrel.change_string("a", "b", key=KEY.encode()), TypeError,
     r"key: expected a Key, a key text \(str\) or None, not bytes \(Key\(raw\) takes six"),
    (lambda: vostrel.change_string("a", "b", key=12), TypeError, "not int"),
    (lambda: vostrel.change_string("a", "b", KEY), TypeError,
     "takes 2 positional arguments but 3 were given .key, version and encoding are keyword-only"),
    (lambda: vostrel.login_answer("a", "b", 1, None, 0x104001), TypeError, "keyword-only"),
    (lambda: vostrel.login_answer("a", "b"), TypeError, "missing required argument 'challenge'"),
    (lambda: vostrel.digest(b"", keys=KEY), TypeError, "unexpected keyword argument 'keys'"),
    (lambda: vostrel.Digester(b"", KEY), TypeError, "key is keyword-only"),
    (lambda: vostrel.change_string(1, "b"), TypeError, "name: expected str or a bytes-like object, not int"),
    (lambda: vostrel.login_answer("a", "b", "1"), TypeError, "challenge: expected an int, not str"),
    (lambda: vostrel.login_answer("a", "b", True), TypeError, "challenge: expected an int, not bool"),
    (lambda: vostrel.change_string("a", "b", version=1.0), TypeError, "version: expected an int"),
    (lambda: vostrel.change_string("a", "b", encoding=b"utf-8"), TypeError, "encoding: expected a str"),
    (lambda: vostrel.format_iso8601_local(0), TypeError, "expected a TimeU, not int"),
])
def test_wrong_types_are_type_errors_in_the_packages_words(call, error, message):
    with pytest.raises(error, match=message) as e:
        call()
    assert "incompatible" not in str(e.value) and KEY not in str(e.value)


class _Boastful(int):
    def bit_length(self):
        return "lots"


def _released():
    view = memoryview(b"abc")
    view.release()
    return view


@pytest.mark.parametrize("call,message", [
    (lambda: vostrel.Key.parse("0123456789AX"), "key: character 12 is not hexadecimal"),
    (lambda: vostrel.Key.parse("01234"), "key: 5 characters"),
    (lambda: vostrel.Key.parse("é123456789AB"), "key: character 1 is not hexadecimal"),
    (lambda: vostrel.Key.parse("é23456789AB"), "key: 11 characters"),
    (lambda: vostrel.change_string("a", "sēcret", encoding="cp1252"),
     "^password: character 2 cannot be written in cp1252$"),
    (lambda: vostrel.change_string("a", "sēcret\ud800"),
     "^password: character 7 is not UTF-8, so the text cannot be written in utf-8$"),
    (lambda: vostrel.login_answer("a", "b", 1 << 32), "challenge 4294967296 is out of range"),
    (lambda: vostrel.login_answer("a", "b", 1, version=0x80000000), "version 2147483648 is out of range"),
    (lambda: vostrel.InfoWord(millis=65536), r"millis 65536 out of range \[0:65535\]"),
    (lambda: vostrel.InfoWord(zone_hours=32), r"zone_hours 32 out of range \[-32:31\]"),
    (lambda: vostrel.InfoWord(flags=-1), "flags -1 is out of range"),
    (lambda: vostrel.format_iso8601_utc(0, 1000),
     "^millis 1000 is out of its range 0 to 999: no ISO 8601 time has it$"),
    (lambda: vostrel.format_iso8601_utc(0, 1 << 40), "millis 1099511627776 is out of range"),
    (lambda: vostrel.digest(_released()), "operation forbidden on released memoryview object"),
    (lambda: vostrel.TimeU(0x03E80000, 0).utc(), "millis 1000 is out of its range"),
    (lambda: vostrel.TimeU(0, 0x80000000),
     "^seconds 2147483648 is out of range: expected -2147483648 to 2147483647$"),
    (lambda: vostrel.format_iso8601_utc(1 << 31),
     "^seconds 2147483648 is out of range: expected -2147483648 to 2147483647$"),
    (lambda: vostrel.datetime_from_seconds(1 << 31),
     "^seconds 2147483648 is out of range: expected -2147483648 to 2147483647$"),
    (lambda: vostrel.login_answer("bob", "pw", 1 << 64),
     "^challenge 18446744073709551616 is out of range: expected -2147483648 to 4294967295$"),
    (lambda: vostrel.format_iso8601_utc(0xFFFFFFFF), "seconds 4294967295 is out of range"),
    (lambda: vostrel.parse_iso8601("2000-02-30T00:00:00"), "there is no day 30 in February 2000"),
    (lambda: vostrel.seconds_from_datetime(dt.datetime(2040, 1, 1, tzinfo=UTC)),
     "outside the 32-bit count"),
    (lambda: vostrel.seconds_from_datetime(dt.datetime.min.replace(tzinfo=dt.timezone(
        dt.timedelta(hours=1)))),
     r'^bad date and time "0001-01-01T00:00:00\+01:00": outside the 32-bit count of seconds, '
     r"1901-12-13T20:45:52Z to 2038-01-19T03:14:07Z$"),
    (lambda: vostrel.seconds_from_datetime(dt.datetime.max.replace(tzinfo=dt.timezone(
        -dt.timedelta(hours=1)))), '"9999-12-31T23:59:59-01:00": outside the 32-bit count'),
    (lambda: vostrel.change_string("a", "b", version=10**5000),
     r"^version 0x[0-9a-f]{62}\u2026 \(4155 bytes\) is out of range: expected -2147483648 to "
     r"2147483647$"),
    (lambda: vostrel.change_string("a", "b", version=_Boastful(2**100)),
     r"^version 1267650600228229401496703205376 is out of range"),
    (lambda: vostrel.InfoWord(flags=1 << 64), "^flags 18446744073709551616 is out of range"),
    (lambda: vostrel.InfoWord(flags=(1 << 64) - 1), "^flags 18446744073709551615 is out of range"),
    (lambda: vostrel.BigTime(-1), "^bigtime -1 is out of range: expected 0 to 18446744073709551615$"),
    (lambda: vostrel.parse_iso8601("2000-02-29T00:00:00\0tail"),
     r'^bad date and time "2000-02-29T00:00:00\\x00tail": expected YYYY-MM-DD'),
    (lambda: vostrel.parse_iso8601("2000-02-29T00:00:0\ud800"),
     r'^bad date and time "2000-02-29T00:00:0\\xED\\xA0\\x80": expected YYYY-MM-DD'),
    (lambda: vostrel.parse_iso8601("2000-02-29T12:00:00\u00e9"), "bad date and time"),
])
def test_errors_name_the_value_but_never_a_secret(call, message):
    with pytest.raises(ValueError, match=message) as e:
        call()
    error = e.value
    assert "sēcret" not in str(error) and "0123456789AX" not in str(error)
    # No secret rides along in the error either: not in its args, attributes or chain.
    assert error.__cause__ is None and error.__context__ is None
    assert all("sēcret" not in str(a) for a in error.args) and not vars(error)


def test_an_int_beyond_64_bits_is_named_whatever_the_digit_limit():
    # Python's int-to-str limit never raises here: the value is named in decimal, or in
    # hexadecimal when its decimal text would be long enough to be checked.
    limit = sys.get_int_max_str_digits()
    sys.set_int_max_str_digits(640)
    try:
        for value, start in [(10**616, "^challenge 1000"), ((1 << 2047) - 1, "^challenge 1615"),
                             (1 << 2047, "^challenge 0x8000"), (-10**5000, "^challenge -0x")]:
            with pytest.raises(ValueError, match=start + r"[0-9a-f]+\u2026 \(\d+ bytes\) is out "
                               "of range: expected -2147483648 to 4294967295$"):
                vostrel.login_answer("bob", "pw", value)
    finally:
        sys.set_int_max_str_digits(limit)


@pytest.mark.parametrize("name,quoted", [
    ("klingon", '"klingon"'), ("u8", '"u8"'), ("utf-16", '"utf-16"'), ("ascii", '"ascii"'),
    ("\ud800", r'"\xED\xA0\x80"'), ("latin-1\0", r'"latin-1\x00"')])
def test_an_encoding_that_is_not_the_librarys_is_a_lookup_error(name, quoted):
    with pytest.raises(LookupError) as e:
        vostrel.change_string("a", "b", encoding=name)
    assert e.value.__context__ is None
    assert str(e.value) == f"encoding {quoted} is not known: expected utf-8 or a code page " \
        "(such as cp1252, latin1, iso-8859-2, koi8-r or shift_jis)"


def test_the_code_pages_are_the_librarys():
    # Windows' own bytes, as the tool writes them, where Python's codecs differ or refuse.
    assert vostrel.change_string("alice", "pw\u9ad9", encoding="cp932") == \
        change(b"alice", b"pw\xfb\xfc")
    assert vostrel.change_string("alice", "\u0081\u008d\u008f\u0090\u009d", encoding="cp1252") == \
        change(b"alice", b"\x81\x8d\x8f\x90\x9d")
    assert vostrel.change_string("alice", "\u20ac", encoding="cp936") == change(b"alice", b"\x80")
    for name in ["CP1252", "windows-1252", "Windows-1252"]:
        assert vostrel.change_string("a", "\u20ac", encoding=name) == change(b"a", b"\x80")
    for name in ["latin1", "iso-8859-1", "cp28591"]:
        assert vostrel.digest("\u00ff\u0080", encoding=name) == hashlib.md5(b"\xff\x80").hexdigest()
    for name in ["utf-8", "UTF8"]:
        assert vostrel.digest("\U0001f600\u00e9", encoding=name) == \
            hashlib.md5("\U0001f600\u00e9".encode()).hexdigest()


# ---- nothing of the caller's is written -------------------------------------------------

def test_the_written_copy_of_a_str_is_wiped_before_it_is_freed():
    # glibc hands a block just freed to the next request of its size on the same thread: the
    # block the package wrote a str into (four bytes a character in UTF-8, two in a code page)
    # holds nothing of it then, beyond the allocator's own first 16 bytes.
    libc = ctypes.CDLL(None)
    libc.malloc.restype, libc.malloc.argtypes = ctypes.c_void_p, [ctypes.c_size_t]
    libc.free.argtypes = [ctypes.c_void_p]
    for encoding, size, written in [("utf-8", 64, "\u00e4".encode()), ("cp1252", 64, b"\xe4")]:
        for _ in range(3):
            vostrel.change_string(b"alice", "\u00e4" * (size // (4 if encoding == "utf-8" else 2)),
                                  encoding=encoding)
            block = libc.malloc(size)
            try:
                assert written * 4 not in ctypes.string_at(block + 16, size - 16), encoding
            finally:
                libc.free(block)


def test_shared_objects_are_never_written():
    # CPython shares one object for each one-byte bytes value: a wipe of a codec's result
    # would write b"a" itself, for every caller.
    md5_of_a = hashlib.md5(b"a").hexdigest()
    calls = [lambda: vostrel.change_string("bob", "a", encoding="cp1252"),
             lambda: vostrel.change_string("bob", "a", encoding="latin1"),
             lambda: vostrel.login_answer("a", "a", 1, encoding="iso-8859-2"),
             lambda: vostrel.verify_login_answer("bob", "pw", 1, "a"),
             lambda: vostrel.Key.lenient("a"),
             lambda: vostrel.digest("a", encoding="cp932")]
    for call in calls * 2:
        try:
            call()
        except ValueError:
            pass  # Key.lenient refuses a short text: what matters is what it left
        assert bytes([97]) == b"a" and hashlib.md5(b"a").hexdigest() == md5_of_a
    assert vostrel.change_string("bob", "a", encoding="cp1252") == change(b"bob", b"a")


def test_a_str_password_leaves_no_copy_on_the_callers_object():
    # PyUnicode_AsUTF8 would cache the UTF-8 form on the str, to be freed unwiped with it.
    password = "".join(["p\u00e4ss", "w\u00f6rd"])
    size = sys.getsizeof(password)
    for encoding in ["utf-8", "cp1252", "iso-8859-15"]:
        vostrel.change_string("alice", password, encoding=encoding)
        vostrel.verify_login_answer("alice", password, 1, "0" * 32, encoding=encoding)
    assert sys.getsizeof(password) == size
    key_text = "".join(["\u00e9", "123456789AB"])
    size = sys.getsizeof(key_text)
    for call in [vostrel.Key.parse, lambda t: vostrel.digest(b"", key=t)]:
        with pytest.raises(ValueError, match="key: character 1 is not hexadecimal"):
            call(key_text)
    assert sys.getsizeof(key_text) == size


def test_the_module_shows_its_api_with_docstrings():
    assert dir(vostrel) == sorted(vostrel.__all__ + ["__version__"])
    for name in vostrel.__all__:
        item = getattr(vostrel, name)
        if callable(item):
            assert item.__doc__, name
            for method in [m for m in vars(item) if not m.startswith("_")] if isinstance(item, type) else []:
                assert getattr(item, method).__doc__, f"{name}.{method}"
    assert "0x104001" in vostrel.login_answer.__doc__


def test_mypy_refuses_assignment_to_frozen_fields(tmp_path):
    client = tmp_path / "client.py"
    client.write_text("import vostrel\nt = vostrel.TimeU(0, 0)\nt.seconds = 5\n"
                      "vostrel.login_answer('a', 'b', 1, key=vostrel.Key.parse('0123456789AB'))\n")
    out = subprocess.run([sys.executable, "-m", "mypy", "--strict", str(client)],
                         capture_output=True, text=True)
    assert out.returncode == 1 and out.stdout.count("error:") == 1, out.stdout
    assert 'Property "seconds" defined in "TimeU" is read-only' in out.stdout


# ---- time ---------------------------------------------------------------------------------

def test_time_against_datetime():
    rng = random.Random(5)
    for s in [-(1 << 31), -1, 0, 951782400, (1 << 31) - 1] + [rng.randrange(-(1 << 31), 1 << 31)
                                                             for _ in range(20000)]:
        expected = EPOCH + dt.timedelta(seconds=s)
        assert vostrel.datetime_from_seconds(s) == expected
        assert vostrel.seconds_from_datetime(expected) == s
        assert vostrel.TimeU(0, s).utc() == expected


def test_records_carry_their_offset():
    t = vostrel.TimeU(0x7B1580, 951782400)  # millis 123, flags 0x80, dst 1, zone +5
    assert t.fields == vostrel.InfoWord(0x80, 1, 5, 123)
    local = t.local()
    assert local.utcoffset() == dt.timedelta(hours=6)
    assert local == t.utc() == dt.datetime(2000, 2, 29, 0, 0, 0, 123000, tzinfo=UTC)
    assert (local.hour, local.minute) == (6, 0)
    assert vostrel.format_iso8601_local(t) == "2000-02-29T06:00:00.123+06:00"
    assert vostrel.format_iso8601_utc(951782400, 123) == "2000-02-29T00:00:00.123Z"
    back = vostrel.TimeU.from_datetime(local, dst_hours=1, flags=0x80)
    assert back == t
    assert vostrel.BigTime((951782400123 << 16) | 0x1580).time_u() == t
    assert vostrel.TimeU.goto_time(dt.datetime(2000, 2, 29, 12, 30, 15, tzinfo=UTC)) == \
        vostrel.TimeU(0x80, 951827415)
    assert vostrel.TimeU.goto_time(dt.datetime(2000, 2, 29, 13, 30, 15, tzinfo=dt.timezone(
        dt.timedelta(hours=1)))) == vostrel.TimeU(0x80, 951827415)
    # A goto time holds whole seconds: a fraction, even a microsecond, is refused in the core's
    # words (the tool's), never dropped.
    for micro in [1, 500, 123000, 999999]:
        moment = dt.datetime(2000, 2, 29, 12, 30, 15, micro, tzinfo=UTC)
        with pytest.raises(ValueError) as refused:
            vostrel.TimeU.goto_time(moment)
        # The library reads the moment's text, to the millisecond (".000" is refused as well).
        assert str(refused.value) == f'"2000-02-29T12:30:15.{micro // 1000:03d}Z" has a fraction ' \
            "of a second, which a goto time cannot hold: give YYYY-MM-DDTHH:MM:SS"

    # The local time is the record's moment, where the 32-bit clock reading wraps too.
    last = vostrel.TimeU(vostrel.InfoWord(zone_hours=20).pack(), (1 << 31) - 1)
    assert last.local() == last.utc() and last.local().isoformat() == "2038-01-19T23:14:07+20:00"
    assert last.local_clock() == dt.datetime(1901, 12, 14, 16, 45, 51)
    with pytest.raises(ValueError, match="millis 1000 is out of its range"):
        vostrel.TimeU(0x03E80000, 0).local()


@pytest.mark.parametrize("moment,dst_hours,message", [
    (dt.datetime(2000, 2, 29, tzinfo=dt.timezone(dt.timedelta(minutes=30))), 0,
     "^offset 0:30:00 is not a whole number of hours$"),
    (dt.datetime(2000, 2, 29, tzinfo=dt.timezone(-dt.timedelta(seconds=1))), 0,
     "^offset -1 day, 23:59:59 is not a whole number of hours$"),
    (dt.datetime(2000, 2, 29, tzinfo=dt.timezone(dt.timedelta(hours=2))), 4,
     r"^dst_hours 4 out of range \[0:3\]$"),
    (dt.datetime(2000, 2, 29, tzinfo=UTC), -1, "^dst_hours -1 is out of range"),
    # Outside the 32-bit count, quoted as the library reads it: at the moment's own offset, or in
    # UTC where the offset has seconds, which an ISO 8601 text cannot hold.
    (dt.datetime(2040, 1, 1, tzinfo=dt.timezone(dt.timedelta(hours=-5))), 0,
     '^bad date and time "2040-01-01T00:00:00-05:00": outside the 32-bit count'),
    (dt.datetime(2040, 1, 1, tzinfo=dt.timezone(dt.timedelta(seconds=30))), 0,
     '^bad date and time "2039-12-31T23:59:30[+]00:00": outside the 32-bit count'),
])
def test_from_datetime_refuses_what_a_record_cannot_hold(moment, dst_hours, message):
    with pytest.raises(ValueError, match=message):
        vostrel.TimeU.from_datetime(moment, dst_hours=dst_hours)


def test_from_datetime_takes_every_offset_a_record_holds():
    for hours in range(-23, 24):
        for dst in [0, 3]:
            moment = dt.datetime(2000, 2, 29, 12, 30, 15, 999999,
                                 tzinfo=dt.timezone(dt.timedelta(hours=hours)))
            record = vostrel.TimeU.from_datetime(moment, dst_hours=dst)
            assert record.fields == vostrel.InfoWord(0, dst, hours - dst, 999)
            assert record.fields.offset == moment.utcoffset()
            assert record.local() == moment.replace(microsecond=999000)
            assert record.local().utcoffset() == moment.utcoffset()


@pytest.mark.parametrize("call", [vostrel.seconds_from_datetime, vostrel.TimeU.goto_time,
                                  vostrel.TimeU.from_datetime])
def test_a_naive_datetime_is_refused_everywhere(call):
    # Python reads a naive datetime as local time; the library has no local time to read.
    for naive in [dt.datetime(2000, 2, 29), dt.datetime(2000, 2, 29, tzinfo=_NoOffset())]:
        with pytest.raises(ValueError, match="is a naive datetime"):
            call(naive)


class _NoOffset(dt.tzinfo):
    def utcoffset(self, moment):
        return None


class _Hostile(dt.datetime):
    """A datetime whose methods lie: the package reads the moment as datetime itself does."""

    def __sub__(self, other):
        return 5

    def utcoffset(self):
        return 7

    def isoformat(self, *args):
        return 7


class _Drifting(dt.tzinfo):
    """A zone whose offset grows by an hour on every call."""

    def __init__(self):
        self.calls = 0

    def utcoffset(self, moment):
        self.calls += 1
        return dt.timedelta(hours=self.calls)


@pytest.mark.parametrize("call", [vostrel.seconds_from_datetime, vostrel.TimeU.goto_time,
                                  vostrel.TimeU.from_datetime])
def test_a_datetime_is_read_once_and_by_datetime_alone(call):
    plus_one = dt.timezone(dt.timedelta(hours=1))
    moment = dt.datetime(2000, 2, 29, 12, 30, 15, 123456, tzinfo=plus_one)
    hostile = _Hostile(2000, 2, 29, 12, 30, 15, 123456, tzinfo=plus_one)

    def outcome(moment):  # the result, or the refusal's words (goto_time refuses a fraction)
        try:
            return call(moment)
        except ValueError as e:
            return str(e)
    assert outcome(hostile) == outcome(moment)
    assert vostrel.seconds_from_datetime(hostile) == int(moment.timestamp())
    with pytest.raises(ValueError, match='^bad date and time "0001-01-01T00:00:00[+]01:00": outside'):
        call(_Hostile.min.replace(tzinfo=plus_one))
    # The record's seconds and zone hours come from one reading of the offset.
    zone = _Drifting()
    record = vostrel.TimeU.from_datetime(dt.datetime(2000, 2, 29, 1, tzinfo=zone))
    assert zone.calls == 1
    assert record == vostrel.TimeU(vostrel.InfoWord(zone_hours=1).pack(), 951782400)


def test_every_info_word_packs_again():
    rng = random.Random(29)
    for word in [0, 0xFFFF0000, 0xFFFFFFFF, 0x03E80000] + [rng.getrandbits(32) for _ in range(2000)]:
        fields = vostrel.InfoWord.unpack(word)
        assert fields.pack() == word
        assert vostrel.InfoWord(fields.flags, fields.dst_hours, fields.zone_hours,
                                fields.millis) == fields


def test_a_clock_reading_of_a_record_whose_millis_is_no_count():
    # The library's breakdowns read no millis: the clock reading is there, to the second.
    rng = random.Random(5)
    for _ in range(2000):
        seconds, millis = rng.randrange(1 << 31), rng.randrange(1000, 1 << 16)
        record = vostrel.TimeU(millis << 16, seconds)
        assert record.local_clock() == dt.datetime(1970, 1, 1) + dt.timedelta(seconds=seconds)
        with pytest.raises(ValueError, match=f"millis {millis} is out of its range 0 to 999"):
            record.utc()


def test_bigtime_wraps_into_32_bits():
    t = vostrel.BigTime(0xFFFFFFFFFFFFFFFF).time_u()
    whole = (0xFFFFFFFFFFFF) // 1000
    assert t.seconds == (whole + (1 << 31)) % (1 << 32) - (1 << 31)
    assert t.fields.millis == 0xFFFFFFFFFFFF % 1000


def test_offsets_of_24_hours_or_more():
    far = vostrel.TimeU(vostrel.InfoWord(0, 3, 31, 5).pack(), 0)  # +34 hours
    with pytest.raises(ValueError) as local:
        far.local()
    assert far.local_clock() == dt.datetime(1970, 1, 2, 10, 0, 0, 5000)
    assert far.fields.offset == dt.timedelta(hours=34)
    with pytest.raises(ValueError) as text:
        vostrel.format_iso8601_local(far)
    # One refusal, in the library's words, for the datetime and the text alike.
    assert str(local.value) == str(text.value) == \
        "offset +34 hours has no ISO 8601 text (RFC 3339 offsets run from -23:59 to +23:59)"
    for zone, dst in [(-32, 0), (-24, 0), (23, 1), (31, 3)]:  # beyond 23 either way
        record = vostrel.TimeU(vostrel.InfoWord(0, dst, zone, 0).pack(), 0)
        with pytest.raises(ValueError, match="has no ISO 8601 text"):
            record.local()
    near = vostrel.TimeU(vostrel.InfoWord(0, 0, -23, 0).pack(), 0)
    assert vostrel.format_iso8601_local(near) == "1969-12-31T01:00:00.000-23:00"


@pytest.mark.parametrize("seconds", [-(1 << 31), -1, 0, 951782400, (1 << 31) - 1])
def test_parse_reads_every_text_the_format_functions_write(seconds):
    for millis in [None, 0, 7, 999]:
        moment = vostrel.parse_iso8601(vostrel.format_iso8601_utc(seconds, millis))
        assert moment == EPOCH + dt.timedelta(seconds=seconds, milliseconds=millis or 0)
    for info in [0x7B1580, 0x3E7FC80, vostrel.InfoWord(0, 0, -23, 1).pack(),
                 vostrel.InfoWord(0, 0, 23, 999).pack()]:
        record = vostrel.TimeU(info, seconds)
        # The record's moment at its offset, also where the clock reading lies beyond 32 bits.
        text = vostrel.format_iso8601_local(record)
        assert text == record.local().isoformat(timespec="milliseconds")
        assert vostrel.parse_iso8601(text).isoformat() == record.local().isoformat()


@pytest.mark.parametrize("text", [
    "2000-02-29T12:30:15", "2000-02-29T12:30:15Z", "2000-02-29 12:30:15.5+06:00",
    "2000-02-29T12:30:15.123-07:00", "2000-02-29T12:30:15+00:00", "2000-02-29T12:30:15-00:00",
    "2000-02-29T12:30:15.12+23:59", "2000-02-29T12:30:15-23:59", "2038-01-19T05:14:08+03:00",
    "2038-01-20T02:14:07.999+23:00", "1901-12-12T21:45:52-23:00", "1969-12-31T23:59:59-00:30"])
def test_parse_gives_the_moment_at_the_texts_offset_as_fromisoformat(text):
    ours, theirs = vostrel.parse_iso8601(text), dt.datetime.fromisoformat(text)
    if theirs.tzinfo is None:
        theirs = theirs.replace(tzinfo=UTC)  # no zone: the library reads UTC
    assert (ours.isoformat(), ours.utcoffset(), ours.tzinfo) == \
        (theirs.isoformat(), theirs.utcoffset(), theirs.tzinfo)


@settings(max_examples=300, deadline=None)
@given(st.binary(min_size=8, max_size=8), st.sampled_from(["little", "big"]))
def test_records_read_and_write_bytes_as_int_and_struct_do(data, byteorder):
    order = "<" if byteorder == "little" else ">"
    record = vostrel.TimeU.from_bytes(data, byteorder)
    assert (record.info, record.seconds) == struct.unpack(order + "Ii", data)
    assert record.to_bytes(byteorder) == data
    big = vostrel.BigTime.from_bytes(bytearray(data), byteorder)
    assert big.value == int.from_bytes(data, byteorder)
    assert big.to_bytes(byteorder) == big.value.to_bytes(8, byteorder) == data
    word = vostrel.InfoWord.from_bytes(memoryview(data)[:4], byteorder)
    assert word == vostrel.InfoWord.unpack(int.from_bytes(data[:4], byteorder))
    assert word.to_bytes(byteorder) == data[:4]


def test_records_refuse_bytes_they_cannot_read():
    for call, error, message in [
        (lambda: vostrel.TimeU.from_bytes(bytes(7), "little"), ValueError,
         "a time_u: 7 bytes, expected exactly 8"),
        (lambda: vostrel.BigTime.from_bytes(bytes(9), "big"), ValueError,
         "a bigtime: 9 bytes, expected exactly 8"),
        (lambda: vostrel.InfoWord.from_bytes(bytes(8), "big"), ValueError,
         "an info word: 8 bytes, expected exactly 4"),
        (lambda: vostrel.TimeU.from_bytes(bytes(8), "middle"), ValueError,
         "byteorder must be either 'little' or 'big'"),
        (lambda: vostrel.TimeU(0, 0).to_bytes("LITTLE"), ValueError,
         "byteorder must be either 'little' or 'big'"),
        (lambda: vostrel.TimeU.from_bytes("01234567", "big"), TypeError, "data"),
        (lambda: vostrel.BigTime(0).to_bytes(None), TypeError, "byteorder: expected a str"),
    ]:
        with pytest.raises(error, match=message):
            call()
    with pytest.raises(ValueError):
        int(0).to_bytes(1, "middle")  # int refuses it alike


# ---- the package and the C exports agree --------------------------------------------------

def _library():
    default = pathlib.Path(__file__).resolve().parents[3] / "dist/linux/lib/libvostrel.so.1"
    path = os.environ.get("VOSTREL_LIBRARY", str(default))
    if not os.path.exists(path):
        pytest.fail(f"{path} is missing: build the native library first (./build.sh)")
    lib = ctypes.CDLL(path)
    for f in ["EncryptPasswordString", "EncryptPasswordChangeString"]:
        getattr(lib, f).restype = ctypes.c_void_p
    lib.EncryptPasswordString.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32,
                                          ctypes.c_char_p, ctypes.c_int32]
    lib.EncryptPasswordChangeString.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p,
                                                ctypes.c_int32]
    lib.SysFreeString.argtypes = [ctypes.c_void_p]
    lib.bigtime_to_time_u.argtypes = [ctypes.c_uint64, ctypes.c_void_p]
    lib.time_t_to_struct_tm.argtypes = [ctypes.c_int32, ctypes.c_void_p]
    return lib


@pytest.fixture(scope="module")
def lib():
    return _library()


def _take(lib, result) -> str:
    assert result
    text = ctypes.string_at(result, 32).decode("ascii")
    lib.SysFreeString(result)
    return text


texts = st.binary(max_size=80).filter(lambda b: b"\0" not in b)
keys = st.one_of(st.none(), st.binary(min_size=6, max_size=6))
versions = st.sampled_from([0, 0x104000, 0x104001, -1, 0x7FFFFFFF])


@settings(max_examples=400, deadline=None)
@given(name=texts, password=texts, challenge=st.integers(0, 0xFFFFFFFF), key=keys,
       version=versions)
def test_package_equals_exports(lib, name, password, challenge, key, version):
    key_text = None if key is None else key.hex().upper().encode()
    k = None if key is None else vostrel.Key(key)
    # The exports upper-case their texts in place: give them buffers of their own.
    login = _take(lib, lib.EncryptPasswordString(ctypes.create_string_buffer(name),
                                                 ctypes.create_string_buffer(password),
                                                 ctypes.c_int32(challenge - (challenge >> 31 << 32)).value,
                                                 key_text, version))
    changed = _take(lib, lib.EncryptPasswordChangeString(ctypes.create_string_buffer(name),
                                                         ctypes.create_string_buffer(password),
                                                         key_text, version))
    assert vostrel.login_answer(name, password, challenge, key=k, version=version) == login
    assert vostrel.change_string(name, password, key=k, version=version) == changed


class Tm(ctypes.Structure):
    # glibc's struct tm: the nine fields, then tm_gmtoff and tm_zone.
    _fields_ = [(n, ctypes.c_int) for n in
                ["sec", "min", "hour", "mday", "mon", "year", "wday", "yday", "isdst"]] + \
               [("gmtoff", ctypes.c_long), ("zone", ctypes.c_char_p)]


class TimeURecord(ctypes.Structure):
    _fields_ = [("info", ctypes.c_uint32), ("seconds", ctypes.c_int32)]


@settings(max_examples=2000, deadline=None)
@given(seconds=st.integers(-(1 << 31), (1 << 31) - 1), big=st.integers(0, (1 << 64) - 1))
def test_time_equals_exports(lib, seconds, big):
    tm = Tm()
    lib.time_t_to_struct_tm(seconds, ctypes.byref(tm))
    d = vostrel.datetime_from_seconds(seconds)
    assert (tm.year + 1900, tm.mon + 1, tm.mday, tm.hour, tm.min, tm.sec) == \
        (d.year, d.month, d.day, d.hour, d.minute, d.second)
    assert (tm.wday, tm.yday) == (d.isoweekday() % 7, d.timetuple().tm_yday - 1)
    record = TimeURecord()
    lib.bigtime_to_time_u(big, ctypes.byref(record))
    assert vostrel.BigTime(big).time_u() == vostrel.TimeU(record.info, record.seconds)


# ---- the table of hostile and edge cases that every surface runs ---------------------------

def _load_hostile_cases():
    path = pathlib.Path(__file__).resolve().parents[3] / "tests/hostile_cases.json"
    with open(path, encoding="utf-8") as f:  # a missing table fails the run
        return json.load(f)["cases"]


def _int(value):
    return int(value) if isinstance(value, str) else value  # beyond 2^53: decimal digits


def _seconds_and_millis(moment):
    return {"seconds": (moment - EPOCH) // dt.timedelta(seconds=1),
            "millis": moment.microsecond // 1000}


def _texts(a):
    return dict(key=a.get("key"), version=a.get("version", vostrel.DEFAULT_VERSION),
                encoding=a.get("encoding", "utf-8"))


HOSTILE_CALLS = {
    "change_string": lambda a: vostrel.change_string(a["name"], a["password"], **_texts(a)),
    "login_answer": lambda a: vostrel.login_answer(a["name"], a["password"], _int(a["challenge"]),
                                                   **_texts(a)),
    "verify_login_answer": lambda a: vostrel.verify_login_answer(
        a["name"], a["password"], a["challenge"], a["answer"], **_texts(a)),
    "key_parse": lambda a: vostrel.Key.parse(a["text"]).text,
    "key_lenient": lambda a: vostrel.Key.lenient(a["text"]).text,
    "parse_iso8601": lambda a: _seconds_and_millis(vostrel.parse_iso8601(a["text"])),
    "format_iso8601_utc": lambda a: vostrel.format_iso8601_utc(_int(a["seconds"]), a.get("millis")),
    "format_iso8601_local": lambda a: vostrel.format_iso8601_local(
        vostrel.TimeU(_int(a["info"]), _int(a["seconds"]))),
    "info_word_pack": lambda a: vostrel.InfoWord(
        *(_int(a[f]) for f in ["flags", "dst_hours", "zone_hours", "millis"])).pack(),
    "info_word_repack": lambda a: vostrel.InfoWord.unpack(_int(a["word"])).pack(),
    "time_u_local_clock": lambda a: list(
        vostrel.TimeU(_int(a["info"]), _int(a["seconds"])).local_clock().timetuple()[:6]),
    "time_u_local_millis": lambda a: vostrel.TimeU(_int(a["info"]), _int(a["seconds"]))
    .local_clock().microsecond // 1000,
    "bigtime_millis": lambda a: vostrel.BigTime(_int(a["value"])).fields.millis,
    "record_from_bytes": lambda a: {"time_u": vostrel.TimeU, "bigtime": vostrel.BigTime,
                                    "info_word": vostrel.InfoWord}[a["record"]].from_bytes(
        bytes(a["length"]), a["byteorder"]),
}
HOSTILE_CASES = [c for c in _load_hostile_cases() if "python" in c.get("surfaces", ["python"])]


def test_the_package_runs_every_hostile_case_meant_for_it():
    assert HOSTILE_CASES and {c["call"] for c in HOSTILE_CASES} <= set(HOSTILE_CALLS)


@pytest.mark.parametrize("case", HOSTILE_CASES, ids=[c["id"] for c in HOSTILE_CASES])
def test_hostile_case(case):
    call = HOSTILE_CALLS[case["call"]]
    if "value" in case["expect"]:
        assert call(case["args"]) == case["expect"]["value"]
        assert call(case["args"]) == case["expect"]["value"]  # and again: nothing was changed
    else:
        with pytest.raises((ValueError, LookupError)) as e:
            call(case["args"])
        secret = case["args"].get("password", case["args"].get("key"))
        assert secret is None or secret not in str(e.value)
        # The library's one sentence, as every surface gives it.
        assert "message" not in case or str(e.value) == case["message"]
