#!/usr/bin/env python3
"""A peer of the C API through ctypes alone: the installed libvostrel.so.1, found where the
system's loader looks, with no compiled glue. The declarations below are vostrel/vostrel.h's,
translated one for one; the calls and the lines printed are those of tests/consumers/capi_peer.c,
so that the two outputs must agree, and every value is checked against the same published or
hand-worked one."""
import ctypes
import sys
from ctypes import POINTER, Structure, c_char, c_char_p, c_int, c_int32, c_int64, c_size_t
from ctypes import c_uint8, c_uint32, c_uint64, c_void_p

lib = ctypes.CDLL("libvostrel.so.1")

# ---- vostrel/vostrel.h
OK, ERROR_KEY, ERROR_ANSWER, ERROR_MISMATCH, ERROR_FIELD, ERROR_ISO8601 = 0, 4, 5, 6, 7, 8
MESSAGE_CAPACITY = 768
KEY_BYTES, KEY_TEXT_CHARS, DIGEST_TEXT_CHARS = 6, 12, 32
TIME_U_BYTES, BIGTIME_BYTES, ISO8601_CAPACITY = 8, 8, 32
DEFAULT_VERSION = 0x104001
GOTO_FLAG = 0x80


class Error(Structure):
    _fields_ = [("kind", c_int), ("place", c_size_t), ("reason_at", c_size_t),
                ("length", c_size_t), ("message", c_char * MESSAGE_CAPACITY)]


class Info(Structure):
    _fields_ = [("flags", c_uint32), ("dst_hours", c_uint32), ("zone_hours", c_int32),
                ("millis", c_uint32)]


class TimeU(Structure):
    _fields_ = [("info", c_uint32), ("seconds", c_int32)]


class Iso8601Time(Structure):
    _fields_ = [("seconds", c_int32), ("millis", c_int32), ("has_offset", c_int32),
                ("offset_minutes", c_int32)]


def declare(name, restype, *argtypes):
    function = getattr(lib, "vostrel_" + name)
    function.restype, function.argtypes = restype, list(argtypes)
    return function


Bytes = POINTER(c_uint8)  # a caller's buffer of bytes (a key, a record's bytes)
version = declare("version", c_char_p)
version_number = declare("version_number", c_int)
wipe = declare("wipe", None, c_void_p, c_size_t)
key_parse = declare("key_parse", c_int, c_char_p, c_size_t, Bytes, POINTER(Error))
key_text = declare("key_text", None, Bytes, c_char_p)
login_answer = declare("login_answer", c_int, c_char_p, c_size_t, c_char_p, c_size_t, c_uint32,
                       Bytes, c_int32, c_char_p, POINTER(Error))
verify_login_answer = declare("verify_login_answer", c_int, c_char_p, c_size_t, c_char_p,
                              c_size_t, c_uint32, Bytes, c_int32, c_char_p, c_size_t,
                              POINTER(Error))
info_pack = declare("info_pack", c_int, POINTER(Info), POINTER(c_uint32), POINTER(Error))
info_unpack = declare("info_unpack", None, c_uint32, POINTER(Info))
info_offset_hours = declare("info_offset_hours", c_int32, POINTER(Info))
time_u_to_bytes = declare("time_u_to_bytes", None, TimeU, c_int, Bytes)
time_u_from_bytes = declare("time_u_from_bytes", TimeU, Bytes, c_int)
time_u_local_seconds = declare("time_u_local_seconds", c_int32, TimeU)
bigtime_whole_seconds = declare("bigtime_whole_seconds", c_uint64, c_uint64)
bigtime_seconds = declare("bigtime_seconds", c_int32, c_uint64)
bigtime_millis = declare("bigtime_millis", c_uint32, c_uint64)
bigtime_to_time_u = declare("bigtime_to_time_u", TimeU, c_uint64)
bigtime_from_moment = declare("bigtime_from_moment", c_int, c_int64, c_uint32, c_uint32,
                              POINTER(c_uint64), POINTER(Error))
bigtime_to_bytes = declare("bigtime_to_bytes", None, c_uint64, c_int, Bytes)
bigtime_from_bytes = declare("bigtime_from_bytes", c_uint64, Bytes, c_int)
format_iso8601_utc = declare("format_iso8601_utc", c_int, c_int32, c_int32, c_char_p,
                             POINTER(c_size_t), POINTER(Error))
format_iso8601_local = declare("format_iso8601_local", c_int, TimeU, c_int, c_char_p,
                               POINTER(c_size_t), POINTER(Error))
parse_iso8601 = declare("parse_iso8601", c_int, c_char_p, c_size_t, POINTER(Iso8601Time),
                        POINTER(Error))
parse_goto_time = declare("parse_goto_time", c_int, c_char_p, c_size_t, POINTER(TimeU),
                          POINTER(Error))

# ---- the peer
failures = 0


def expect(ok, what):
    global failures
    if not ok:
        print(f"FAIL {what}")
        failures += 1


def message(error):
    return error.message.decode("utf-8")


def print_refusal(what, status, error):
    """A refusal: its status, kind and place, its sentence and where the reason begins in it."""
    sentence = message(error)
    print(f"{what}: status {status} kind {error.kind} place {error.place}")
    print(f"{what}: {sentence}")
    print(f"{what} reason: {error.message[error.reason_at:].decode('utf-8')}")
    expect(status != OK and error.kind == status, "the record's kind is the status")
    expect(error.length == len(error.message) and error.reason_at < error.length,
           "the record's length and reason")


KEYED = b"37c317636745000a26cc7390ec6ebffd"
UNKEYED = b"6c4484351fe04fb914ba86170581bedb"
LEAP_DAY = 951782400
INFO_WORD = 0x007B1580
BIGTIME = (LEAP_DAY * 1000 + 123) << 16 | 0x1580
error = Error()

expect(version() == b"1.0.0" and version_number() == 10000, "the library's version")
print(f"version {version().decode()}")

key, other = (c_uint8 * KEY_BYTES)(), (c_uint8 * KEY_BYTES)()
text = ctypes.create_string_buffer(KEY_TEXT_CHARS)
status = key_parse(b"0123456789ab", 12, key, error)
key_text(key, text)
print(f"key {status} {text.raw.decode()}")
expect(status == OK and text.raw == b"0123456789AB", "key_parse")
ctypes.memmove(other, key, KEY_BYTES)
status = key_parse(b"0123456789AX", 12, other, error)
print_refusal("key refused", status, error)
expect(status == ERROR_KEY and error.place == 12 and "0123456789AX" not in message(error) and
       bytes(other) == bytes(key), "a refused key: named by its place, never repeated")

answer = ctypes.create_string_buffer(DIGEST_TEXT_CHARS)
status = login_answer(b"alice", 5, b"secret", 6, 0x1234ABCD, key, DEFAULT_VERSION, answer, error)
print(f"login {status} {answer.raw.decode()}")
expect(status == OK and answer.raw == KEYED, "keyed login answer")
status = login_answer(b"alice", 5, b"secret", 6, 0x1234ABCD, None, DEFAULT_VERSION, answer, None)
print(f"login without key {status} {answer.raw.decode()}")
expect(status == OK and answer.raw == UNKEYED, "login answer")
right = verify_login_answer(b"alice", 5, b"secret", 6, 0x1234ABCD, key, DEFAULT_VERSION, KEYED,
                            32, error)
wrong_password = verify_login_answer(b"alice", 5, b"wrong", 5, 0x1234ABCD, key, DEFAULT_VERSION,
                                     KEYED, 32, None)
wrong_answer = verify_login_answer(b"alice", 5, b"secret", 6, 0x1234ABCD, key, DEFAULT_VERSION,
                                   UNKEYED, 32, None)
print(f"verify right {right}, wrong password {wrong_password}, wrong answer {wrong_answer}")
expect((right, wrong_password, wrong_answer) == (OK, ERROR_MISMATCH, ERROR_MISMATCH), "verify")
status = verify_login_answer(b"alice", 5, b"secret", 6, 0x1234ABCD, key, DEFAULT_VERSION,
                             b"37C31763", 8, error)
print_refusal("answer refused", status, error)
expect(status == ERROR_ANSWER, "a text that is no answer")
wipe(key, KEY_BYTES)
wipe(other, KEY_BYTES)

info, word = Info(GOTO_FLAG, 1, 5, 123), c_uint32(0)
status = info_pack(info, word, error)
print(f"info pack {status} 0x{word.value:08X} offset {info_offset_hours(info)}")
expect(status == OK and word.value == INFO_WORD and info_offset_hours(info) == 6, "info_pack")
info = Info()
info_unpack(INFO_WORD, info)
expect((info.flags, info.dst_hours, info.zone_hours, info.millis) == (0x80, 1, 5, 123),
       "info_unpack")
info.dst_hours = 4
status = info_pack(info, word, error)
print_refusal("info refused", status, error)
expect(status == ERROR_FIELD and word.value == INFO_WORD, "a field beyond its bits")

record, record_bytes = TimeU(INFO_WORD, LEAP_DAY), (c_uint8 * TIME_U_BYTES)()
time_u_to_bytes(record, 1, record_bytes)
print(f"time_u little-endian {bytes(record_bytes).hex()}")
expect(bytes(record_bytes) == bytes.fromhex("80157b00000cbb38"), "time_u bytes")
back = time_u_from_bytes(record_bytes, 1)
expect((back.info, back.seconds) == (INFO_WORD, LEAP_DAY), "time_u from bytes")
time_u_to_bytes(record, 0, record_bytes)
print(f"time_u network order {bytes(record_bytes).hex()}")
expect(bytes(record_bytes) == bytes.fromhex("007b158038bb0c00"), "time_u network bytes")
print(f"time_u local seconds {time_u_local_seconds(record)}")
expect(time_u_local_seconds(record) == LEAP_DAY + 6 * 3600, "local seconds")

back = bigtime_to_time_u(BIGTIME)
print(f"bigtime 0x{BIGTIME:016X} seconds {bigtime_seconds(BIGTIME)} millis "
      f"{bigtime_millis(BIGTIME)} time_u 0x{back.info:08X} {back.seconds}")
expect(bigtime_whole_seconds(BIGTIME) == LEAP_DAY and bigtime_millis(BIGTIME) == 123 and
       (back.info, back.seconds) == (INFO_WORD, LEAP_DAY), "bigtime")
big = c_uint64(0)
status = bigtime_from_moment(LEAP_DAY, 123, 0x1580, big, error)
expect(status == OK and big.value == BIGTIME, "bigtime_from_moment")
big_bytes = (c_uint8 * BIGTIME_BYTES)()
bigtime_to_bytes(BIGTIME, 1, big_bytes)
print(f"bigtime little-endian {bytes(big_bytes).hex()}")
expect(bigtime_from_bytes(big_bytes, 1) == BIGTIME and bytes(big_bytes) ==
       BIGTIME.to_bytes(8, "little"), "bigtime bytes")

iso, length = ctypes.create_string_buffer(ISO8601_CAPACITY), c_size_t(0)
status = format_iso8601_utc(LEAP_DAY, 123, iso, length, error)
print(f"utc {status} {iso.raw[:length.value].decode()}")
expect(status == OK and iso.raw[:length.value] == b"2000-02-29T00:00:00.123Z",
       "format_iso8601_utc")
status = format_iso8601_local(record, 1, iso, length, error)
print(f"local {status} {iso.raw[:length.value].decode()}")
expect(status == OK and iso.raw[:length.value] == b"2000-02-29T06:00:00.123+06:00",
       "format_iso8601_local")
moment = Iso8601Time()
status = parse_iso8601(b"2000-02-29T12:30:15.5+01:00", 27, moment, error)
print(f"parse {status} seconds {moment.seconds} millis {moment.millis} offset "
      f"{moment.has_offset} {moment.offset_minutes}")
expect(status == OK and (moment.seconds, moment.millis, moment.has_offset,
                         moment.offset_minutes) == (951827415 - 3600, 500, 1, 60),
       "parse_iso8601")
goto = TimeU()
status = parse_goto_time(b"2000-02-29 12:30:15Z", 20, goto, error)
print(f"goto {status} 0x{goto.info:08X} {goto.seconds}")
expect(status == OK and (goto.info, goto.seconds) == (GOTO_FLAG, 951827415), "parse_goto_time")

moment.seconds = 7
status = parse_iso8601(b"2000-13-01T00:00:00", 19, moment, error)
print_refusal("iso8601 refused", status, error)
expect(status == ERROR_ISO8601 and error.place == 6 and moment.seconds == 7 and
       '"2000-13-01T00:00:00"' in message(error) and
       error.message[error.reason_at:] == b"month 13 is not 1 to 12",
       "a refused text: quoted, and the reason after it; nothing written")
status = parse_iso8601(b"2000-02-30\x1b[2J", 14, moment, error)
print_refusal("iso8601 escape refused", status, error)
expect(status == ERROR_ISO8601 and "\x1b" not in message(error),
       "a control character is escaped in the sentence")

print("capi ctypes peer: " + ("all checks passed" if failures == 0 else "FAILED"))
sys.exit(1 if failures else 0)
