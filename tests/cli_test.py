#!/usr/bin/env python3
"""The vostrel tool as a user runs it, natively or under Wine: one table of cases.

    cli_test.py TOOL                 # natively
    cli_test.py /usr/bin/wine TOOL   # vostrel.exe under Wine

Each case gives the arguments, standard input, the expected standard output and exit status,
and patterns that standard error must and must not match. Expected strings come from hashlib
(OpenSSL's MD5), Python's codecs and published keyed answers, not from the tool. Every case
also checks that standard error never shows a password or a key, and every case runs with a
time limit. A few cases need Linux itself (a pseudo-terminal, a memory limit, file names that
are not UTF-8) and run natively only.
"""
import codecs
import ctypes
import datetime
import hashlib
import json
import os
import pty
import re
import resource
import select
import shlex
import signal
import shutil
import subprocess
import sys
import tempfile
import termios
import time

from keyed_md5 import keyed_md5  # beside this file: the oracle the Python package shares

COMMAND = sys.argv[1:]
# A sanitizer reserves terabytes of address space at start-up, so a build with one cannot run
# under a memory limit; its cases with a limit are left to the plain build.
SANITIZED = os.environ.get("VOSTREL_TOOL_SANITIZED") == "1"
WINE = os.path.basename(COMMAND[0]) == "wine"
# Under load Wine's loader now and then fails to start a program at all and falls back to its
# start.exe, which prints this on standard output: the tool never ran, so the run is repeated.
WINE_START_FAILURE = b"ShellExecuteEx failed"
WINE_START_TRIES = 3
if not COMMAND or not os.path.exists(COMMAND[-1]):
    sys.exit("usage: cli_test.py [wine] TOOL")
COMMAND[-1] = os.path.realpath(COMMAND[-1])
WORK = ""  # the folder of the cases' files

PASSWORD = "secret"
KEY = "0123456789AB"
SECRETS = [PASSWORD, PASSWORD.upper(), KEY, KEY.lower(), "FEDCBA987654", "0123456789AX",
           "Hunter2", "C0FFEE15BEEF", "MyS3cretPass"]
LIMIT = 4096  # the longest password the tool reads, in bytes


# ---- oracles ------------------------------------------------------------------------------

def md5(data: bytes) -> str:
    return hashlib.md5(data).hexdigest()


def change(name: bytes, password: bytes, joined=True) -> str:
    # The joined form digests the upper-cased name and password (bytes.upper() changes ASCII
    # letters only, as the library does); the password form the password as it is.
    return md5(name.upper() + password.upper()) if joined else md5(password)


def login(name: bytes, password: bytes, challenge: int, joined=True) -> str:
    first = change(name, password, joined)
    return md5(b"%08X" % challenge + first.upper().encode())


# Keyed answers published with the key table, computed by an independent keyed MD5.
KEYED = {
    "change": "c3c55daf82634710b91b2fb93f8298a8",  # alice / secret, key 0123456789AB
    "login": "37c317636745000a26cc7390ec6ebffd",   # the same, challenge 0x1234ABCD
}

ANSWER = login(b"alice", b"secret", 0x1234ABCD)

# The JSON text of a file name: each byte that is not part of well-formed UTF-8 becomes U+FFFD,
# by Python's own UTF-8 decoder, resumed one byte after each error.
codecs.register_error("vostrel-per-byte", lambda e: ("\ufffd", e.start + 1))
# Names at each edge of well-formed UTF-8: lone continuation bytes, overlong forms, surrogates,
# the last code point and one past it, a truncated sequence.
UTF8_EDGES = [b"\x80", b"\xc1\x81", b"\xc2\x80", b"\xdf\xbf", b"\xe0\x9f\xbf", b"\xe0\xa0\x80",
              b"\xed\x9f\xbf", b"\xed\xa0\x80", b"\xef\xbf\xbf", b"\xf0\x8f\xbf\xbf",
              b"\xf0\x90\x80\x80", b"\xf4\x8f\xbf\xbf", b"\xf4\x90\x80\x80", b"\xf5\x80\x80\x80",
              b"\xe2\x82", b"\xe2\x82x"]


def name_record(name: bytes) -> dict:
    record = {"file": name.decode("utf-8", "vostrel-per-byte")}
    try:
        name.decode("utf-8")
    except UnicodeDecodeError:
        record["file_hex"] = name.hex()
    record["digest"] = md5(b"abc")
    return record
CHANGE = change(b"alice", b"secret")
# The change string of alice/secret with the key the DLL reads from "0123456789ab": the same as
# strict 0123456789CB.

assert keyed_md5(b"ALICESECRET", bytes.fromhex(KEY)) == KEYED["change"]



# ---- the table ----------------------------------------------------------------------------

class Search:
    """Standard output that must contain these patterns, in any order, and none of those given
    as lacks."""

    def __init__(self, *patterns, lacks=()):
        self.patterns = patterns
        self.lacks = lacks


class Json:
    """Standard output that is one JSON document per line, equal to these."""

    def __init__(self, *documents):
        self.documents = documents


def case(name, args, out="", rc=0, err=None, err_not=None, stdin=b"", env=None,
         native_only=False, stdout=None, limit_memory=False):
    return dict(name=name, args=args, out=out, rc=rc, err=err, err_not=err_not, stdin=stdin,
                env=env or {}, native_only=native_only, stdout=stdout,
                limit_memory=limit_memory)


def error(name, args, err, **kw):
    """A usage error: exit 2 and one line on stderr that matches err."""
    kw.setdefault("rc", 2)
    return case(name, args, out="", err="^vostrel: [^\n]*" + err + "[^\n]*\n$", **kw)


def malformed(name, args, err, **kw):
    """verify with an answer that is no digest text: a mismatch, and one line saying why."""
    return case(name, args, out="mismatch\n", rc=1, err="^vostrel: [^\n]*" + err + "[^\n]*\n$",
                **kw)


PW = b"secret\n"

# Characters and the bytes Windows writes for them (WideCharToMultiByte without best fit), or
# None where it writes none: among them those where iconv and Windows disagree.
CODE_PAGE_CASES = [
    ("cp1252", "\u0081", b"\x81"), ("cp1252", "\u008d", b"\x8d"), ("cp1252", "€", b"\x80"),
    ("cp1251", "\u0098", b"\x98"), ("cp1251", "ж", b"\xe6"),
    ("cp936", "\ue5e5", b"\xa3\xa0"), ("cp936", "中", b"\xd6\xd0"),
    ("cp932", "\u301c", None), ("cp932", "\u00a5", None), ("cp932", "\u2212", None),
    ("cp932", "\u2016", None), ("cp932", "\uff5e", b"\x81\x60"), ("cp932", "あ", b"\x82\xa0"),
    ("cp1258", "\u1ea0", None), ("cp1258", "Ă", b"\xc3"),
    ("koi8-r", "ж", b"\xd6"), ("iso-8859-2", "ź", b"\xbc"), ("latin1", "ÿ", b"\xff"),
    ("cp437", "é", b"\x82"), ("cp866", "Я", b"\x9f"), ("cp949", "한", b"\xc7\xd1"),
    ("cp950", "中", b"\xa4\xa4"), ("cp874", "ก", b"\xa1"), ("iso-8859-15", "€", b"\xa4"),
]


def lenient_key(text: str) -> bytes:
    """The DLL's reading of a key text: c - 55 from 0x3A to 0x7F, else c - 48, pair by pair."""
    value = [ord(c) - 55 if 0x3A <= ord(c) <= 0x7F else ord(c) - 48 for c in text[:12]]
    return bytes((16 * value[2 * i] + value[2 * i + 1]) & 0xFF for i in range(6))


assert lenient_key("0123456789ab") == bytes.fromhex("0123456789CB")
change_keyed_lenient = keyed_md5(b"ALICESECRET", lenient_key("0123456789ab"))
LOGIN = ["login", "--name", "alice", "--challenge", "0x1234ABCD"]
CHANGE_CMD = ["change", "--name", "alice"]
VERIFY = ["verify", "--name", "alice", "--challenge", "0x1234ABCD"]
RANDOM = os.urandom(100000)
LONGEST = b"p" * LIMIT


def clock_line(seconds: int, zone_hours: int, dst_hours: int) -> str:
    """time's local_clock line, from datetime: the record's local clock reading, wrapped modulo
    2^32 as the breakdown wraps it, with its struct tm fields (tm_isdst is the DST hours)."""
    wrapped = (seconds + 3600 * (zone_hours + dst_hours) + 2**31) % 2**32 - 2**31
    t = datetime.datetime.fromtimestamp(wrapped, datetime.timezone.utc)
    return (f"local_clock {t:%Y-%m-%d %H:%M:%S} (tm_isdst {dst_hours}, "
            f"tm_wday {t.isoweekday() % 7}, tm_yday {t.timetuple().tm_yday - 1})")


CASES = [
    # -- passwords: where they come from, and how much is read
    case("login, password on stdin", LOGIN + ["--password-stdin"], ANSWER + "\n", stdin=PW),
    case("login, password file", LOGIN + ["--password-file", "pw"], ANSWER + "\n"),
    case("login, password file - is stdin", LOGIN + ["--password-file", "-"], ANSWER + "\n",
         stdin=PW),
    case("login, CR LF line ending", LOGIN + ["--password-stdin"], ANSWER + "\n",
         stdin=b"secret\r\nnext line\n"),
    case("challenge given as signed", ["login", "--name", "alice", "--challenge", "-1",
                                       "--password-stdin"],
         login(b"alice", b"secret", 0xFFFFFFFF) + "\n", stdin=PW),
    case("change, joined", CHANGE_CMD + ["--password-stdin"], CHANGE + "\n", stdin=b"secret"),
    case("change, password form needs no name",
         ["change", "--version", "0x104000", "--password-stdin"],
         change(b"", b"secret", joined=False) + "\n", stdin=PW),
    case("login --json", ["--json"] + LOGIN + ["--password-stdin"],
         Json({"answer": ANSWER}), stdin=PW),
    case("--json after the command", LOGIN + ["--password-stdin", "--json"],
         Json({"answer": ANSWER}), stdin=PW),
    case("password of the longest length", CHANGE_CMD + ["--password-stdin"],
         change(b"alice", LONGEST) + "\n", stdin=LONGEST + b"\r\n"),
    error("password one byte too long", CHANGE_CMD + ["--password-stdin"],
          "password longer than 4096 bytes", stdin=LONGEST + b"p\n"),
    error("endless password on stdin", LOGIN + ["--password-stdin"],
          "password longer than 4096 bytes", stdin="/dev/zero", err_not="alloc"),
    error("endless password file", CHANGE_CMD + ["--password-file", "/dev/zero"],
          "password longer than 4096 bytes", err_not="alloc"),
    error("endless password, memory limited", LOGIN + ["--password-stdin"],
          "password longer than 4096 bytes", stdin="/dev/zero", limit_memory=True,
          native_only=True),
    error("endless password file, memory limited", CHANGE_CMD + ["--password-file", "/dev/zero"],
          "password longer than 4096 bytes", limit_memory=True, native_only=True),
    error("two password sources", CHANGE_CMD + ["--password-stdin", "--password-file", "pw"],
          "one source of the password", stdin=PW),
    case("nothing on stdin is the empty password", CHANGE_CMD + ["--password-stdin"],
         change(b"alice", b"") + "\n"),
    error("no password source", CHANGE_CMD, "the password has no source: give --password-stdin"),
    case("an empty password file is the empty password", CHANGE_CMD + ["--password-file", "empty"],
         change(b"alice", b"") + "\n"),
    error("missing password file", CHANGE_CMD + ["--password-file", "nowhere"],
          "cannot open password file \"nowhere\": "),
    error("zero byte in the password", CHANGE_CMD + ["--password-stdin"],
          "password: holds a zero byte, which no client can send",
          stdin=b"sec\0ret\n"),
    error("name needed in the joined form", ["change", "--password-stdin"],
          "--name is needed", stdin=PW),

    # -- keys: given, from a file, from the environment; never empty, never shown
    case("keyed change, --key", CHANGE_CMD + ["--key", KEY, "--password-stdin"],
         KEYED["change"] + "\n", stdin=PW),
    case("keyed login, --key-file", LOGIN + ["--key-file", "key", "--password-stdin"],
         KEYED["login"] + "\n", stdin=PW),
    case("keyed login, --key-env", LOGIN + ["--key-env", "VOSTREL_TEST_KEY", "--password-stdin"],
         KEYED["login"] + "\n", stdin=PW, env={"VOSTREL_TEST_KEY": KEY}),
    case("keyed login, key from stdin", LOGIN + ["--key-file", "-", "--password-file", "pw"],
         KEYED["login"] + "\n", stdin=KEY.encode() + b"\n"),
    case("key of lower-case digits", CHANGE_CMD + ["--key", KEY.lower(), "--password-stdin"],
         KEYED["change"] + "\n", stdin=PW),
    error("empty --key is an error", LOGIN + ["--key", "", "--password-stdin"],
          "key: 0 characters", stdin=PW),
    error("empty --key in verify", VERIFY + ["--answer", ANSWER, "--key", "", "--password-stdin"],
          "key: 0 characters", stdin=PW),
    error("empty --key in digest", ["digest", "--key", "", "abc.txt"], "key: 0 characters"),
    error("key with a bad character", CHANGE_CMD + ["--key", "0123456789AX", "--password-stdin"],
          "key: character 12 is not hexadecimal", stdin=PW),
    error("key too long", ["digest", "--key", "FEDCBA9876543", "abc.txt"], "key: 13 characters"),
    error("key variable not set", ["digest", "--key-env", "VOSTREL_NO_SUCH_KEY"],
          "variable \"VOSTREL_NO_SUCH_KEY\" is not set"),
    error("key variable empty", ["digest", "--key-env", "VOSTREL_TEST_KEY"],
          "key: 0 characters", env={"VOSTREL_TEST_KEY": ""}),
    error("key file empty", ["digest", "--key-file", "empty", "abc.txt"], "key: \"empty\" is empty"),
    error("key file too long", ["digest", "--key-file", "long-key", "abc.txt"],
          "longer than 64 bytes"),
    *[error(f"two keys: {a} and {b}", ["digest", a, v, b, w, "abc.txt"], "give the key once")
      for (a, v), (b, w) in [(("--key", KEY), ("--key-env", "X")),
                             (("--key", KEY), ("--key-file", "key.txt")),
                             (("--key-file", "key.txt"), ("--key-env", "X"))]],
    error("key and password both on stdin", LOGIN + ["--key-file", "-", "--password-stdin"],
          "cannot both come from standard input", stdin=PW),
    error("key and data both on stdin", ["digest", "--key-file", "-"],
          "cannot both come from standard input", stdin=PW),

    # -- verify
    case("verify, match", VERIFY + ["--answer", ANSWER, "--password-stdin"], "match\n", stdin=PW),
    case("verify, mismatch", VERIFY + ["--answer", ANSWER, "--password-stdin"], "mismatch\n",
         rc=1, stdin=b"secrets\n"),
    case("verify --json", ["--json"] + VERIFY + ["--answer", ANSWER, "--password-stdin"],
         Json({"match": True}), stdin=PW),
    case("verify, keyed", VERIFY + ["--answer", KEYED["login"], "--key", KEY,
                                    "--password-stdin"], "match\n", stdin=PW),
    # A malformed answer is a mismatch, as in the library; the tool says why.
    malformed("verify, answer not hexadecimal", VERIFY + ["--answer", "z" * 32, "--password-stdin"],
              "answer: character 1 is not hexadecimal", stdin=PW),
    malformed("verify, answer in upper case", VERIFY + ["--answer", ANSWER.upper(),
                                                        "--password-stdin"],
              "upper-case", stdin=PW),
    malformed("verify, answer with an upper-case letter",
              VERIFY + ["--answer", "A" + ANSWER[1:], "--password-stdin"],
              "answer: character 1 is upper-case", stdin=PW),
    case("the key as the last argument", ["digest", "--key", KEY],
         "b1503012428bdfbce7fcc9d7d6934643  -\n", stdin=b"abc"),
    case("the key as --key=", ["digest", "--key=" + KEY],
         "b1503012428bdfbce7fcc9d7d6934643  -\n", stdin=b"abc"),
    malformed("verify, answer too short", VERIFY + ["--answer", ANSWER[:31], "--password-stdin"],
              "answer: 31 characters", stdin=PW),
    case("verify --json, a malformed answer", ["--json"] + VERIFY + ["--answer", "",
                                                                  "--password-stdin"],
         Json({"match": False}), rc=1, err="^vostrel: answer: 0 characters[^\n]*\n$", stdin=PW),

    # -- which bytes are digested for text beyond ASCII
    case("name in UTF-8 by default", ["change", "--name", "ålice", "--password-stdin"],
         change("ålice".encode(), b"secret") + "\n", stdin=PW),
    case("name in cp1252", ["change", "--name", "ålice", "--encoding", "cp1252",
                            "--password-stdin"],
         change("ålice".encode("cp1252"), b"secret") + "\n", stdin=PW),
    case("name and password in cp1251", ["login", "--name", "Жанна", "--challenge", "7",
                                         "--encoding", "windows-1251", "--password-stdin"],
         login("Жанна".encode("cp1251"), "пароль".encode("cp1251"), 7) + "\n",
         stdin="пароль\n".encode()),
    case("password in iso-8859-2", ["change", "--version", "0", "--encoding", "ISO-8859-2",
                                    "--password-stdin"],
         change(b"", "źdźbło".encode("iso-8859-2"), joined=False) + "\n",
         stdin="źdźbło\n".encode()),
    error("a character the code page lacks", ["change", "--name", "ālice", "--encoding",
                                              "cp1252", "--password-stdin"],
          "name: character 1 cannot be written in cp1252", stdin=PW),
    error("a password that is not UTF-8", CHANGE_CMD + ["--encoding", "cp1252",
                                                        "--password-stdin"],
          "password: character 4 is not UTF-8, so the text cannot be written in cp1252",
          stdin="séc".encode() + b"\xffret\n"),
    error("an unknown encoding", CHANGE_CMD + ["--encoding", "klingon", "--password-stdin"],
          'encoding "klingon" is not known', stdin=PW),
    case("name in cp1250", ["change", "--name", "Žofia", "--encoding", "cp1250",
                            "--password-stdin"],
         change("Žofia".encode("cp1250"), b"secret") + "\n", stdin=PW),
    case("name in iso-8859-1", ["change", "--name", "ålice", "--encoding", "iso-8859-1",
                                "--password-stdin"],
         change("ålice".encode("latin1"), b"secret") + "\n", stdin=PW),
    *[error(f"no encoding {name}", CHANGE_CMD + ["--encoding", name, "--password-stdin"],
            f'encoding "{name}" is not known', stdin=PW)
      for name in ["iso-8859-0", "iso-8859-17", "cp65001", "cpx"]],
    error("a code page that cannot be converted to", CHANGE_CMD + ["--encoding", "cp65000",
                                                                   "--password-stdin"],
          'encoding "cp65000" is not known', stdin=PW, native_only=True),
    error("where a character the code page lacks stands", ["change", "--name", "aé☃",
                                                            "--encoding", "cp1252",
                                                            "--password-stdin"],
          "name: character 3 cannot be written in cp1252", stdin=PW),

    # -- digest
    case("digest equals md5sum", ["digest", "random.bin", "abc.txt"],
         f"{md5(RANDOM)}  random.bin\n{md5(b'abc')}  abc.txt\n"),
    case("digest of stdin", ["digest"], f"{md5(RANDOM)}  -\n", stdin=RANDOM),
    case("digest of -, a file and - again (at its end, as md5sum reads it)",
         ["digest", "-", "abc.txt", "-"],
         f"{md5(b'abc')}  -\n{md5(b'abc')}  abc.txt\n{md5(b'')}  -\n", stdin=b"abc"),
    case("key equal to the bytes it replaces", ["digest", "--key", "01ABBA1045EF", "abc.txt"],
         f"{md5(b'abc')}  abc.txt\n"),
    case("digest --json", ["digest", "--json", "abc.txt"],
         Json({"file": "abc.txt", "digest": md5(b"abc")})),
    case("a missing file among others", ["digest", "abc.txt", "missing", "random.bin"],
         f"{md5(b'abc')}  abc.txt\n{md5(RANDOM)}  random.bin\n", rc=1,
         err="^vostrel: missing: [^\n]+\n$"),
    case("a name that is not UTF-8, as JSON", ["--json", "digest", "odd\xff".encode(
        "latin1").decode("utf-8", "surrogateescape"), "abc.txt"],
         Json({"file": "odd\ufffd", "file_hex": "6f6464ff", "digest": md5(b"abc")},
              {"file": "abc.txt", "digest": md5(b"abc")}), native_only=True),
    case("a name with quotes, backslash and control characters, as JSON",
         ["--json", "digest", 'q"b\\c\td\x7f'],
         Json({"file": 'q"b\\c\td\x7f', "digest": md5(b"abc")}), native_only=True),
    *[case(f"the name {name!r} as JSON", ["--json", "digest", os.fsdecode(name)],
           Json(name_record(name)), native_only=True) for name in UTF8_EDGES],
    case("a space in a name is written as it is", ["--json", "digest", "a b"],
         Search(r'"file": "a b"'), native_only=True),
    case("md5sum's escape of a backslash", ["digest", "back\\slash"],
         f"\\{md5(b'abc')}  back\\\\slash\n", native_only=True),

    # -- output that cannot be written
    error("digest to a full disk", ["digest", "abc.txt"], "write error", stdout="/dev/full"),
    error("swap to a full disk", ["swap", "32", "1"], "write error", stdout="/dev/full"),
    error("time to a full disk", ["time", "0"], "write error", stdout="/dev/full"),

    # -- time
    case("time_u", ["time", "0x7B1580", "951782400"], Search(
        r"(?m)^time_u      info 0x007B1580  seconds 951782400$",
        r"(?m)^utc         2000-02-29T00:00:00\.123Z$",
        r"(?m)^local       2000-02-29T06:00:00\.123\+06:00 \(zone \+5 h, dst 1 h; tm_isdst 1, "
        r"tm_wday 2, tm_yday 59\)$", lacks=[r"local_clock"])),
    case("bigtime", ["time", str((951782400123 << 16) | 0x1580)], Search(
        r"(?m)^input       bigtime$", r"(?m)^time_u      info 0x007B1580  seconds 951782400$")),
    case("negative time_t", ["time", "-1"], Search(r"(?m)^utc         1969-12-31T23:59:59\.000Z$")),
    case("time --json", ["--json", "time", "0x7B1580", "951782400"], Json({
        "input": "time_u", "time_t": 951782400, "utc": "2000-02-29T00:00:00.123Z",
        "local": "2000-02-29T06:00:00.123+06:00",
        "time_u": {"info": 0x7B1580, "seconds": 951782400}, "flags": 0x80, "goto": True,
        "dst_hours": 1, "zone_hours": 5, "millis": 123,
        "local_clock": {"year": 2000, "month": 2, "day": 29, "hour": 6, "minute": 0, "second": 0},
        "notes": []})),
    case("millis 1000", ["time", "0x03E80000", "0"], Search(
        r"(?m)^utc         1970-01-01T00:00:00Z$", r"(?m)^local       1970-01-01T00:00:00\+00:00 ",
        r"(?m)millis 1000$", r"(?m)^note        millis 1000 is out of its range 0 to 999: no ISO 8601 time has it; "
        r"the times are given to the whole second$")),
    case("millis 65535, as JSON", ["--json", "time", "0xFFFF0000", "0"], Json({
        "input": "time_u", "time_t": 0, "utc": "1970-01-01T00:00:00Z",
        "local": "1970-01-01T00:00:00+00:00", "time_u": {"info": 0xFFFF0000, "seconds": 0},
        "flags": 0, "goto": False, "dst_hours": 0, "zone_hours": 0, "millis": 65535,
        "local_clock": {"year": 1970, "month": 1, "day": 1, "hour": 0, "minute": 0, "second": 0},
        "notes": ["millis 65535 is out of its range 0 to 999: no ISO 8601 time has it; the "
                  "times are given to the whole second"]})),
    case("bigtime beyond 32 bits", ["time", "0xFFFFFFFFFFFFFFFF"], Search(
        r"(?m)^time_t      -1992864826$",
        r"(?m)^note        the bigtime counts 281474976710 seconds, beyond a 32-bit time_t: the "
        r"count wrapped modulo 2\^32 to -1992864826$")),
    case("a time_u's seconds word beyond 32 signed bits is named in its note",
         ["time", "0", "0xFFFFFFFF"],
         Search(r"(?m)^time_t +-1$",
                r"(?m)^note +the seconds word 0xFFFFFFFF is the signed count -1$")),
    case("local time beyond 32 bits", ["time", "0x00001F00", "2147483647"],
         Search(r"(?m)^note        the local clock reading is beyond a 32-bit time_t")),
    # The local line is one reading: where the breakdown is not the text's reading (its clock
    # wrapped, or the text is in UTC), its fields are on a line of their own.
    *[case(f"time {info} {seconds}: the local line is one reading", ["time", info, seconds],
           Search("(?m)^local       " + re.escape(text) + r" \(zone [-+]\d+ h, dst \d h\)$",
                  "(?m)^" + re.escape(clock_line(int(seconds), zone, dst)) + "$"))
      for info, seconds, text, zone, dst in [
          ("0x00001F00", "2147483647", "2038-01-19T13:14:07.000+10:00", 7, 3),
          ("0xFC00", "-2147483000", "1901-12-13T19:56:40.000-01:00", -1, 0),
          ("0x7F00", "0", "1970-01-01T00:00:00.000Z", 31, 3)]],
    case("goto", ["time", "goto", "2000-02-29T12:30:15"], "info 0x00000080  seconds 951827415\n"),
    case("goto --json", ["time", "goto", "2000-02-29 12:30:15Z", "--json"],
         Json({"info": 128, "seconds": 951827415})),
    error("three values", ["time", "1", "2", "3"], "argument \"3\" is not used"),
    error("not a number", ["time", "abc"], "time \"abc\" is not a number: decimal, or hexadecimal after 0x, with no sign but a minus$"),
    error("below every time_t", ["time", "-3000000000"],
          "time_t -3000000000 is out of range: expected -2147483648 to 4294967295"),
    error("a bigtime beyond 64 bits", ["time", "0x10000000000000000"],
          "bigtime 0x10000000000000000 is out of range"),
    error("a time_u of one value", ["time", "--as", "time_u", "5"], "two values, INFO SECONDS"),
    error("an unknown kind", ["time", "--as", "clock", "5"], "--as \"clock\": expected time_t, time_u or bigtime"),
    error("day 30 of February", ["time", "goto", "2000-02-30T00:00:00"],
          "there is no day 30 in February 2000"),
    error("hour 24", ["time", "goto", "2000-02-28T24:00:00"], "hour 24 is not 0 to 23"),
    *[error(f"no year in {text}", ["time", "goto", text], "expected YYYY-MM-DDTHH:MM:SS")
      for text in ["x000-01-01T00:00:00", "20x0-01-01T00:00:00", "2000x01-01T00:00:00",
                   "20-01-01T00:00:00"]],
    error("a year past 2038 is out of range, before its days are counted",
          ["time", "goto", "2039-02-29T00:00:00"], "outside the 32-bit count of seconds"),
    error("no value", ["time"], "time needs a value"),

    # -- swap
    case("swap 16", ["swap", "16", "0x8000"], "0x0080\n"),
    case("swap 32", ["swap", "32", "0x12345678"], "0x78563412\n"),
    case("swap 64", ["swap", "64", "0x0102030405060708"], "0x0807060504030201\n"),
    case("swap --json", ["--json", "swap", "16", "1"], Json({"swapped": "0x0100"})),
    error("swap, bad width", ["swap", "12", "1"], "bits \"12\" is not 16, 32 or 64"),
    error("swap, bad number", ["swap", "32", "0xZZ"],
          "32-bit value \"0xZZ\" is not a number: decimal, or hexadecimal after 0x, with no sign "
          "but a minus"),
    *[case(f"swap {bits} {value}", ["swap", bits, value], out + "\n") for bits, value, out in [
        ("16", "-32768", "0x0080"), ("32", "-2147483648", "0x00000080"),
        ("64", "-9223372036854775808", "0x0000000000000080"), ("16", "-0", "0x0000"),
        ("16", "0xF", "0x0F00"), ("16", "0X10", "0x1000"), ("16", "0100", "0x6400")]],
    error("swap without a value", ["swap", "16"], "swap needs BITS"),
    *[error(f"swap {bits} {value}", ["swap", bits, value], "out of range") for bits, value in [
        ("16", "-32769"), ("32", "-2147483649"), ("64", "-9223372036854775809"),
        ("16", "65536")]],
    case("a bigtime of 0", ["time", "--as", "bigtime", "0"], Search(r"input +bigtime")),
    error("a negative bigtime", ["time", "--as", "bigtime", "-1"], "bigtime -1 is out of range"),
    case("millis 999 is in its range", ["time", "0x3E70000", "0"],
         Search(r"utc +1970-01-01T00:00:00\.999Z", lacks=[r"out of its range"])),
    case("a local time at the lowest count", ["time", "0", "-2147483648"],
         Search(r"utc +1901-12-13T20:45:52.000Z", lacks=[r"wrapped"])),
    case("a local time past the highest count", ["time", "0x400", "2147482000"],
         Search(r"(?m)^local +2038-01-19T03:46:40\.000\+01:00 ",
                r"note +the local clock reading is beyond a 32-bit time_t")),
    case("a local time before the lowest count", ["time", "0xFC00", "-2147483000"],
         Search(r"(?m)^local +1901-12-13T19:56:40\.000-01:00 ",
                r"note +the local clock reading is beyond a 32-bit time_t")),
    error("a second 0x is no number", ["swap", "32", "0x0x10"],
          "32-bit value \"0x0x10\" is not a number"),
    error("swap, out of range", ["swap", "16", "65536"], "16-bit value 65536 is out of range"),

    # -- the command line itself
    # Before a command that takes secrets, or none, and in such a command, a word it does not
    # take is named only when it has an option's shape (dashes, then lower-case letters, digits
    # and dashes); any other is named by its place alone: it may be a secret typed in the wrong
    # place.
    error("unknown option, no command", ["--frobnicate"], "unknown option \"--frobnicate\" "),
    error("unknown option of a command", ["login", "--frobnicate"],
          "unknown option \"--frobnicate\" \\(see vostrel login --help\\)",
          err_not="required|needed"),
    error("unknown option after good ones", LOGIN + ["--password-stdin", "--frobnicate"],
          "unknown option \"--frobnicate\" ", stdin=PW),
    *[error(f"{word!r} is named by its place", LOGIN + ["--password-stdin", word],
            "argument 7 is no option of login", stdin=PW)
      for word in ["--Hunter2", "-Hunter2", "--hunter2=x", "--hunter2!", "-9hunter", "---",
                   "--hunter_2", "-hé"]],
    *[error(f"{word!r} before a command that takes secrets is named",
            [word, "login"], f"unknown option \"{word}\" \\(see vostrel --help\\)")
      for word in ["-x", "--no-such-option", "--x2"]],
    *[error(f"{' '.join(words)!r}: where a password comes from", LOGIN + words,
            "unknown option \"--password\": a password never goes on the command line; it is read "
            "at a prompt on a terminal, or from the first line of standard input "
            "\\(--password-stdin\\) or of a file \\(--password-file FILE\\)", err_not="Hunter2")
      for words in [["--password", "Hunter2"], ["--password=Hunter2"]]],
    error("a stray word of a command that takes secrets", ["login", "--name", "alice",
                                                           "--challenge", "5", "-MyS3cretPass"],
          "argument 6 is no option of login", stdin=PW),
    error("a stray word before a command that takes secrets", ["-MyS3cretPass", "login"],
          "argument 1 is no global option"),
    error("a stray --word=value of a command that takes secrets",
          ["verify", "--MyS3cretPass=x"], "argument 2 is no option of verify"),
    # A word that starts with the name of an option that takes a secret (its space or '='
    # forgotten) holds the secret, though it has an option's shape: by its place alone, in every
    # command and before one.
    *[error(f"{shlex.join(words)!r} is named by its place", words, place, stdin=PW)
      for words, place in [
          (CHANGE_CMD + ["--key0123456789ab"], "argument 4 is no option of change"),
          (LOGIN + ["--key0123456789ab", "--password-stdin"], "argument 6 is no option of login"),
          (VERIFY + ["--answer", ANSWER, "-key0123456789ab"], "argument 8 is no option of verify"),
          (["digest", "--key0123456789ab", "abc.txt"], "argument 2 is no option of digest"),
          (["digest", "--key-file0123456789ab"], "argument 2 is no option of digest"),
          (["swap", "--key0123456789ab"], "argument 2 is no option of swap"),
          (["--key0123456789ab", "digest"], "argument 1 is no global option"),
          (["--key0123456789ab", "login"], "argument 1 is no global option"),
          (CHANGE_CMD + ["--password0123456789ab"], "argument 4 is no option of change"),
          (["digest", "--password0123456789ab"], "argument 2 is no option of digest"),
          (VERIFY + ["--answer0123456789ab"], "argument 6 is no option of verify")]],
    error("unknown option of a command without secrets", ["swap", "--frobnicate"],
          "unknown option \"--frobnicate\""),
    error("unknown command", ["frobnicate"], "unknown command \"frobnicate\""),
    error("an option without its value", ["login", "--name"], "--name needs a value"),
    error("a bad challenge", ["login", "--name", "a", "--challenge", "12x", "--password-stdin"],
          "challenge \"12x\" is not a number", stdin=PW),
    error("challenge missing", ["login", "--name", "a", "--password-stdin"],
          "--challenge is needed", stdin=PW),
    # -- one rule for every source of a password: an empty one is digested as the library
    # digests it, a byte-order mark dropped, a read that fails reported with its reason
    case("an empty line on stdin is the empty password", CHANGE_CMD + ["--password-stdin"],
         change(b"alice", b"") + "\n", stdin=b"\nsecret\n"),
    case("an empty first line of a file is the empty password",
         CHANGE_CMD + ["--password-file", "empty-line"], change(b"alice", b"") + "\n"),
    case("the joined form of an empty name and password digests the empty text",
         ["login", "--name", "", "--challenge", "5", "--password-stdin"],
         login(b"", b"", 5) + "\n", stdin=b"\n"),
    case("the password form of the empty password", ["change", "--version", "0",
                                                     "--password-stdin"],
         md5(b"") + "\n", stdin=b"\n"),
    case("verify, the empty password", VERIFY + ["--answer", login(b"alice", b"", 0x1234ABCD),
                                                 "--password-stdin"], "match\n", stdin=b"\n"),
    case("a byte-order mark before the password is dropped", CHANGE_CMD + ["--password-file", "bom"],
         CHANGE + "\n"),
    case("a byte-order mark alone is the empty password", CHANGE_CMD + ["--password-stdin"],
         change(b"alice", b"") + "\n", stdin=b"\xef\xbb\xbf\n"),
    case("a byte-order mark on stdin is dropped", CHANGE_CMD + ["--password-stdin"], CHANGE + "\n",
         stdin=b"\xef\xbb\xbfsecret\n"),
    case("a byte-order mark before the key is dropped", LOGIN + ["--key-file", "bom-key",
                                                                "--password-stdin"],
         KEYED["login"] + "\n", stdin=PW),
    # The real reason: Linux reads a directory and fails; Windows refuses to open one.
    error("a directory as the password file", CHANGE_CMD + ["--password-file", "."],
          "cannot (read|open password file) \"\\.\": (Is a directory|Permission denied)"),
    error("a directory as the key file", CHANGE_CMD + ["--key-file", ".", "--password-stdin"],
          "cannot (read|open key file) \"\\.\": (Is a directory|Permission denied)", stdin=PW),
    # Root opens the memory of a process that is not dumpable, and its read fails; another user
    # may not open it.
    error("/proc/self/mem as the password file", CHANGE_CMD + ["--password-file", "/proc/self/mem"],
          "cannot read \"/proc/self/mem\": Input/output error" if os.geteuid() == 0 else
          "cannot open password file \"/proc/self/mem\": Permission denied", native_only=True),

    # -- the command line: -- ends the options, nothing given twice, nothing left unused, no
    # value the tool would wrap, no secret repeated
    case("-- ends the options: a file named -x", ["digest", "--", "-x"], f"{md5(b'abc')}  -x\n"),
    error("an option that starts like a file", ["digest", "-x"], "unknown option \"-x\""),
    error("an option given twice", LOGIN + ["--challenge", "2", "--password-stdin"],
          "--challenge is given twice", stdin=PW),
    *[error(f"version {v} is refused, not wrapped", CHANGE_CMD + ["--version", v,
                                                                 "--password-stdin"],
            f"version {n} is out of range: expected -2147483648 to 2147483647", stdin=PW)
      for v, n in [("0x80000000", 2147483648), ("2147483648", 2147483648),
                   ("0xffffffff", 4294967295)]],
    case("version 0x7FFFFFFF is joined", CHANGE_CMD + ["--version", "0x7FFFFFFF",
                                                      "--password-stdin"], CHANGE + "\n", stdin=PW),
    error("goto after a value", ["time", "0xZZ", "goto", "2000-01-01T00:00:00"],
          "argument \"2000-01-01T00:00:00\" is not used"),
    error("an argument login does not use", LOGIN + ["--password-stdin", "extra"],
          "login takes no arguments: argument 7 is not used", stdin=PW),
    error("a key the parser would leave over", LOGIN + ["--key", "--json", "C0FFEE15BEEF",
                                                        "--password-stdin"],
          "--key needs a value", stdin=PW),
    error("an unknown option's value is not shown", CHANGE_CMD + ["--pass=Hunter2"],
          "argument 4 is no option of change "),
    # An option's value is never another option: the key is taken where the parser reads it.
    error("a name that would be --key=", ["change", "--name", "--key=ABC", "--password-stdin"],
          "--name needs a value", stdin=PW),
    error("a name that would be --", ["change", "--name", "--", "--key", KEY,
                                      "--password-stdin"], "--name needs a value", stdin=PW),
    error("a challenge that would be an option", ["login", "--name", "alice", "--challenge",
                                                  "--password-stdin"],
          "--challenge needs a value", stdin=PW),
    case("a value that starts with - after =", ["change", "--name=-alice", "--password-stdin"],
         change(b"-alice", b"secret") + "\n", stdin=PW),
    case("a negative challenge is a value", ["login", "--name", "alice", "--challenge", "-1",
                                             "--password-stdin"],
         login(b"alice", b"secret", 0xFFFFFFFF) + "\n", stdin=PW),
    error("goto with a fraction of a second", ["time", "goto", "2000-02-29T12:30:15.123"],
          '"2000-02-29T12:30:15.123" has a fraction of a second, which a goto time cannot hold'),
    error("goto with a fraction of nothing", ["time", "goto", "2000-02-29T12:30:15.000Z"],
          '"2000-02-29T12:30:15.000Z" has a fraction of a second'),
    # digest's file names in messages are quoted as md5sum quotes them, and every other input by
    # the library's one rule, as in its sentences: one line each.
    case("a name with a newline in a message", ["digest", "no\nsuch"], "", rc=1,
         err="^vostrel: 'no'\\$'\\\\n''such': (No such file or directory|Invalid argument)\n$"),
    error("a date with a terminal escape in a message", ["time", "goto", "2000-02-30\x1b[2J"],
          'bad date and time "2000-02-30\\\\x1B\\[2J": '),
    error("an encoding with a newline in a message",
          CHANGE_CMD + ["--encoding", "kl\ningon", "--password-stdin"],
          'encoding "kl\\\\ningon" is not known', stdin=PW),
    error("an argument with a terminal escape in a message", ["time", "\x1b[2J"],
          "time \"\\\\x1B\\[2J\" is not a number"),
    # Every input a message of the tool's own shows is quoted by the library's rule: controls,
    # bidirectional controls and separators escaped, a long input cut after 64 characters.
    error("bidirectional controls in an argument are escaped",
          ["swap", "a\u202eb\u2066c\u200fd\u061ce\u2029", "1"],
          re.escape('bits "a\\u{202E}b\\u{2066}c\\u{200F}d\\u{061C}e\\u{2029}" is not 16, 32 '
                    'or 64')),
    error("a long argument is cut in a message", ["x" * 100],
          re.escape('unknown command "' + "x" * 64 + '\u2026" (100 bytes): expected')),
    error("a password file name with a bidirectional control",
          CHANGE_CMD + ["--password-file", "no\u202efile"],
          re.escape('cannot open password file "no\\u{202E}file": ')),
    error("a variable name with a bidirectional control", ["digest", "--key-env", "K\u2067"],
          re.escape('key: environment variable "K\\u{2067}" is not set')),
    # A number is read, and refused, in the library's words whichever way it comes.
    *[error(f"time {shlex.join(args)}: the library's sentence", ["time"] + args, re.escape(
        f'{what} "+5" is not a number: decimal, or hexadecimal after 0x, with no sign but a minus'))
      for args, what in [(["+5"], "time"), (["--as", "time_u", "1", "+5"], "time_u seconds"),
                         (["--as", "time_t", "+5"], "time_t")]],
    # A time_t is a 32-bit word, signed or unsigned, however it is given.
    *[error(f"time {shlex.join(args)}: one range for a time_t", ["time"] + args,
            f"time_t {v} is out of range: expected -2147483648 to 4294967295$")
      for args, v in [(["--", "-2147483649"], "-2147483649"),
                      (["--as", "time_t", "-2147483649"], "-2147483649"),
                      (["--as", "time_t", "4294967296"], "4294967296")]],
    case("an offset of 34 hours: the library's sentence, and UTC", ["time", "65568512", "0"],
         Search(r"(?m)^local       1970-01-01T00:00:00Z ",
                r"(?m)^note        offset \+34 hours has no ISO 8601 text \(RFC 3339 offsets run "
                r"from -23:59 to \+23:59\); the local time is given in UTC$")),
    error("--version takes no arguments", ["--version", "extra"],
          re.escape('--version takes no arguments: argument "extra" is not used '
                    '(see vostrel --help)')),
    error("a flag given a value", CHANGE_CMD + ["--password-stdin=Hunter2"],
          "--password-stdin takes no value"),
    malformed("an answer's length is in characters", VERIFY + ["--answer", "é",
                                                               "--password-stdin"],
              "answer: 1 characters", stdin=PW),
    error("a key's length is in characters", CHANGE_CMD + ["--key", "é123456789A",
                                                          "--password-stdin"],
          "key: 11 characters", stdin=PW),
    error("a key's places are characters", CHANGE_CMD + ["--key", "0é23456789AB",
                                                         "--password-stdin"],
          "key: 12 characters|key: character 2 is not hexadecimal", stdin=PW),
    case("time guesses a bigtime, and says so", ["time", "0xFFFFFFFF"],
         Search(r"input +bigtime", r"note +0xFFFFFFFF is beyond a signed 32-bit time_t, so it is "
                r"read as a bigtime")),
    case("--as time_t takes the unsigned spelling of -1", ["time", "--as", "time_t", "0xFFFFFFFF"],
         Search(r"(?m)^time_t +-1$", r"note +the word 0xFFFFFFFF is the signed count -1")),

    # -- keys read as the DLL reads them
    case("--lenient-key reads a key text as the DLL", CHANGE_CMD + ["--key", "0123456789ab",
                                                                    "--lenient-key",
                                                                    "--password-stdin"],
         change_keyed_lenient + "\n", stdin=PW),
    error("--lenient-key with a short text", CHANGE_CMD + ["--key", "0123456789a",
                                                           "--lenient-key", "--password-stdin"],
          "key: 11 characters, where the DLL reads 12", stdin=PW),
    error("--lenient-key without a key", CHANGE_CMD + ["--lenient-key", "--password-stdin"],
          "--lenient-key reads a key", stdin=PW),

    # -- the code pages: the tool's own tables, the same on every system (Windows' conversion)
    *[case(f"{enc} writes {text!r} as {expected.hex() if expected else 'nothing'}",
           ["change", "--version", "0", "--encoding", enc, "--password-stdin"],
           change(b"", expected, joined=False) + "\n", stdin=text.encode() + b"\n")
      if expected else
      error(f"{enc} has no bytes for {text!r}",
            ["change", "--version", "0", "--encoding", enc, "--password-stdin"],
            f"password: character 1 cannot be written in {enc}", stdin=text.encode() + b"\n")
      for enc, text, expected in CODE_PAGE_CASES],
    error("cp65000 is not a code page of the tool", CHANGE_CMD + ["--encoding", "cp65000",
                                                                  "--password-stdin"],
          'encoding "cp65000" is not known', stdin=PW),
    case("GCONV_PATH and the locale change nothing",
         ["change", "--name", "Жанна", "--encoding", "koi8-r", "--password-stdin"],
         change("Жанна".encode("koi8_r"), b"secret") + "\n", stdin=PW,
         env={"GCONV_PATH": "/nonexistent", "LANG": "ja_JP.SJIS", "LC_CTYPE": "ja_JP.SJIS"}),
    case("--help lists the code pages", ["--help"], Search(r"cp1252", r"koi8-r", r"cp932 \(shift_jis\)")),
    case("--help in columns of 100 characters, each command's summary at column 12", ["--help"],
         Search(r"(?m)^  login     Print the answer", r"(?m)^  swap      Print",
                r"(?m)^            print mismatch\.$",
                lacks=[r"(?m)^.{101,}$", r"(?m)^ \S"])),
    case("a time_t gets no note", ["time", "951782400"], Search(r"input +time_t", lacks=[r"note"])),
    case("--as time_t of the highest count gets no note", ["time", "--as", "time_t", "2147483647"],
         Search(r"(?m)^time_t +2147483647$", lacks=[r"note"])),
    case("--as time_u with the highest seconds gets no note",
         ["time", "--as", "time_u", "0", "2147483647"],
         Search(r"(?m)^time_t +2147483647$", lacks=[r"note"])),

    # -- digest: md5sum's escapes, a JSON record for each file, --check
    case("an unreadable file gets a JSON record", ["--json", "digest", "abc.txt", "missing"],
         Json({"file": "abc.txt", "digest": md5(b"abc")},
              {"file": "missing", "error": "No such file or directory"}), rc=1,
         err="^vostrel: missing: No such file or directory\n$"),
    error("an empty name", ["digest", ""], ": No such file or directory", rc=1),
    case("digest --check, keyed", ["digest", "--check", "--key", KEY, "keyed.sums"],
         "abc.txt: OK\n"),
    case("digest --check with the wrong key", ["digest", "--check", "--key", "FEDCBA987654",
                                               "keyed.sums"], "abc.txt: FAILED\n", rc=1,
         err="^vostrel: WARNING: 1 computed checksum did NOT match\n$"),
    case("digest --check --json", ["--json", "digest", "--check", "plain.sums"],
         Json({"file": "abc.txt", "status": "OK"}, {"file": "missing", "status": "FAILED open or read"}),
         rc=1, err="missing: No such file or directory"),
    # -- edges the mutation runs found untested
    case("an option as --name=VALUE", ["login", "--name=alice", "--challenge=0x1234ABCD",
                                       "--password-stdin"], ANSWER + "\n", stdin=PW),
    error("a short option before the command", ["-x", "time", "0"], "unknown option \"-x\" "),
    error("--key without its value", ["digest", "--key"], "--key needs a value"),
    error("a key file whose first line is empty", ["digest", "--key-file", "empty-line", "abc.txt"],
          "key: \"empty-line\" is empty"),
    case("a local time at the highest count", ["time", "0x400", "2147480047"],
         Search(r"(?m)^local +2038-01-19T03:14:07\.000\+01:00", lacks=[r"beyond a 32-bit"])),
    case("digest --check of a one-letter name", ["digest", "--check", "short.sums"], "a: OK\n"),
    error("--json writes no md5sum lines", ["--json", "digest", "--tag", "abc.txt"],
          "--json writes records, not md5sum's lines"),
    case("digest -c --quiet --json prints the failures alone",
         ["--json", "digest", "-c", "--quiet", "plain.sums"],
         Json({"file": "missing", "status": "FAILED open or read"}), rc=1,
         err="missing: No such file or directory"),
    # With standard input closed, a file opened for a secret gets descriptor 0.
    case("a key file opened as descriptor 0", ["digest", "--key-file", "key", "abc.txt"],
         f"{keyed_md5(b'abc', bytes.fromhex(KEY))}  abc.txt\n", stdin=None, native_only=True),
    case("a password file opened as descriptor 0", CHANGE_CMD + ["--password-file", "pw"],
         CHANGE + "\n", stdin=None, native_only=True),
    case("digest --check of a list that is missing", ["digest", "--check", "nowhere", "plain1.sums"],
         "abc.txt: OK\n", rc=1, err="^vostrel: nowhere: No such file or directory\n$"),
    case("digest --check of a list that cannot be read", ["digest", "--check", "."], "", rc=1,
         err="^vostrel: \\.: (Is a directory|Permission denied)\n$"),
    case("digest --check of a list without a digest line", ["digest", "--check", "abc.txt"], "",
         rc=1, err="abc.txt: no properly formatted checksum lines found"),
    case("no arguments: the help, exit 2", [], "", rc=2, err="Usage: vostrel"),
    case("--version", ["--version"], Search(r"\Avostrel \d+\.\d+\.\d+\n\Z")),
    case("time --help", ["time", "--help"], Search(
        r"VALUE", r"SECONDS", r"--json", r"^(?![\s\S]*\(1x\))")),
    case("verify --help", ["verify", "--help"], Search(r"lower case", r"--key-file", r"--key-env",
                                                      r"--encoding", r"--json")),
    case("login --help", ["login", "--help"], Search(r"--challenge C +The challenge: a 32-bit",
                                                    r"unused at or\s+below it")),
    # Each option's help at column 26, its next lines indented to it, in 100 columns.
    case("a command's help in columns", ["login", "--help"], Search(
        r"(?m)^  --challenge C {11}The challenge", r"(?m)^ {26}decimal or hex after 0x$",
        lacks=[r"(?m)^.{101,}$"])),
    case("digest --help names short options beside long ones", ["digest", "--help"],
         Search(r"(?m)^  -c, --check {13}Read DIGEST", r"(?m)^  --tag {19}Write MD5")),
]


# ---- running a case -----------------------------------------------------------------------

def prepare(work):
    files = {"pw": PW, "empty": b"", "key": KEY.encode() + b"\n", "long-key": b"0" * 100,
             "abc.txt": b"abc", "random.bin": RANDOM, "empty-line": b"\nsecret\n",
             "bom": b"\xef\xbb\xbfsecret\n", "bom-key": b"\xef\xbb\xbf" + KEY.encode() + b"\n",
             "-x": b"abc", "keyed.sums": keyed_md5(b"abc", bytes.fromhex(KEY)).encode() + b"  abc.txt\n",
             "plain.sums": f"{md5(b'abc')}  abc.txt\n{md5(b'abc')}  missing\n".encode(),
             "plain1.sums": f"{md5(b'abc')}  abc.txt\n".encode(), "a": b"abc",
             "short.sums": f"{md5(b'abc')}  a\n".encode()}
    for name, data in files.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
    if not WINE:
        for name in ["odd\xff".encode("latin1"), b'q"b\\c\td\x7f', b"back\\slash", b"a b",
                     *UTF8_EDGES]:
            with open(os.path.join(work.encode(), name), "wb") as f:
                f.write(b"abc")


def environment(extra):
    env = dict(os.environ, LC_ALL="C.UTF-8")  # Wine reads the command line in this locale
    env.pop("VOSTREL_TEST_KEY", None)
    env.update(extra)
    return env


def limit_memory():
    limit = 128 << 20  # far below the endless stream
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))


def check_output(c, out):
    expected = c["out"]
    if isinstance(expected, str):
        return None if out == expected else f"stdout {out!r}, expected {expected!r}"
    if isinstance(expected, Search):
        missing = [p for p in expected.patterns if not re.search(p, out)]
        present = [p for p in expected.lacks if re.search(p, out)]
        if missing or present:
            return f"stdout {out!r} lacks {missing} or holds {present}"
        return None
    try:
        documents = [json.loads(line) for line in out.splitlines()]
    except ValueError as e:
        return f"stdout is not JSON ({e}): {out!r}"
    if documents != list(expected.documents):
        return f"JSON {documents}, expected {list(expected.documents)}"
    return None


def run_case(c, work):
    stdin = c["stdin"]
    if stdin is None:  # closed
        stdin_file, stdin_data = subprocess.DEVNULL, None
    elif isinstance(stdin, str):
        stdin_file, stdin_data = open(stdin, "rb"), None
    else:
        stdin_file, stdin_data = subprocess.PIPE, stdin
    stdout = open(c["stdout"], "wb") if c["stdout"] else subprocess.PIPE
    try:
        def start():
            if stdin is None:
                os.close(0)
            if c["limit_memory"]:
                limit_memory()

        for _ in range(WINE_START_TRIES if WINE else 1):
            p = subprocess.Popen(COMMAND + c["args"], stdin=stdin_file, stdout=stdout,
                                 stderr=subprocess.PIPE, cwd=work, env=environment(c["env"]),
                                 preexec_fn=start)
            try:
                p.stdout, p.stderr = p.communicate(stdin_data, timeout=120)
            except subprocess.TimeoutExpired:
                p.kill()
                p.communicate()
                raise
            shown = p.stdout or b""
            if stdout is not subprocess.PIPE and os.path.isfile(c["stdout"]):
                with open(c["stdout"], "rb") as written:
                    shown = written.read()
            if not WINE or WINE_START_FAILURE not in shown:
                break
            if stdin_file not in (subprocess.PIPE, subprocess.DEVNULL):
                stdin_file.seek(0)
            if stdout is not subprocess.PIPE and os.path.isfile(c["stdout"]):
                stdout.seek(0)
                stdout.truncate()
    except subprocess.TimeoutExpired:
        return ["did not end within 120 s"]
    finally:
        if stdin_file not in (subprocess.PIPE, subprocess.DEVNULL):
            stdin_file.close()
        if stdout is not subprocess.PIPE:
            stdout.close()
    out = (p.stdout or b"").decode("utf-8", "replace").replace("\r", "")
    err = p.stderr.decode("utf-8", "replace").replace("\r", "")
    problems = []
    if p.returncode != c["rc"]:
        problems.append(f"exit {p.returncode}, expected {c['rc']}")
    if isinstance(c["out"], Json):
        try:
            (p.stdout or b"").decode("utf-8")
        except UnicodeDecodeError as e:
            problems.append(f"the JSON output is not UTF-8: {e}")
    if c["stdout"] is None:
        problem = check_output(c, out)
        if problem:
            problems.append(problem)
    if c["err"] is not None and not re.search(c["err"], err):
        problems.append(f"stderr {err!r} does not match {c['err']!r}")
    if c["err"] is None and c["rc"] == 0 and err:
        problems.append(f"stderr {err!r}, expected nothing")
    if c["err_not"] is not None and re.search(c["err_not"], err):
        problems.append(f"stderr {err!r} matches {c['err_not']!r}")
    shown = [s for s in SECRETS if s in err]
    if shown:
        problems.append(f"stderr shows a secret: {err!r}")
    return problems


# ---- a pseudo-terminal --------------------------------------------------------------------

def on_terminal(args, typed):
    """Runs the tool with standard input and standard error on a new pseudo-terminal, types
    `typed` once the prompt is shown, and returns (what the terminal showed, stdout, status)."""
    master, slave = pty.openpty()
    p = subprocess.Popen(COMMAND + args, stdin=slave, stdout=subprocess.PIPE, stderr=slave,
                         env=environment({}))
    os.close(slave)
    shown = b""
    deadline = time.monotonic() + 30
    typed_yet = False
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(master, 1024)
            except OSError:  # the tool ended and closed the terminal
                break
            if not chunk:
                break
            shown += chunk
        if not typed_yet and b"Password: " in shown:
            while typed:
                typed = typed[os.write(master, typed):]
            typed_yet = True
        if typed_yet and p.poll() is not None and not ready:
            break
    out = p.stdout.read().decode()
    status = p.wait(timeout=30)
    os.close(master)
    return shown.decode("utf-8", "replace"), out, status


def terminal_cases():
    problems = {}
    for name, args in [("prompt on a terminal", LOGIN),
                       ("--password-stdin on a terminal", LOGIN + ["--password-stdin"])]:
        shown, out, status = on_terminal(args, b"secret\n")
        found = []
        if status != 0 or out != ANSWER + "\n":
            found.append(f"exit {status}, stdout {out!r}")
        if "Password: " not in shown:
            found.append(f"no prompt: the terminal showed {shown!r}")
        if PASSWORD in shown:
            found.append(f"the password was echoed: {shown!r}")
        # The prompt, then the end of its line, which the tool writes as echo is off.
        if shown != "Password: \r\n":
            found.append(f"the terminal showed {shown!r}, not the prompt and its line's end")
        problems[name] = found
    # Enter alone, and Ctrl-D (the end of the terminal's input) at the prompt: the empty
    # password, as from every other source, and no read error.
    for name, typed in [("Enter alone at the prompt", b"\n"), ("Ctrl-D at the prompt", b"\x04")]:
        shown, out, status = on_terminal(LOGIN, typed)
        problems[name] = [] if status == 0 and out == login(b"alice", b"", 0x1234ABCD) + "\n" \
            and "vostrel:" not in shown else [f"exit {status}, stdout {out!r}, terminal {shown!r}"]
    # The terminal passes at most 4095 bytes of a line and drops the rest: a line that long may
    # have been cut, and is refused as one too long; one byte shorter is read whole.
    for name, typed, expected in [
            ("a line beyond the terminal's limit is refused", b"x" * 5000, None),
            ("a line of the terminal's limit is refused", b"x" * 4095, None),
            ("the longest line the terminal passes whole", b"x" * 4094,
             change(b"alice", b"x" * 4094) + "\n")]:
        shown, out, status = on_terminal(CHANGE_CMD, typed + b"\n")
        if expected is None:
            ok = status == 2 and out == "" and \
                f"vostrel: password longer than {LIMIT} bytes at the prompt" in shown
        else:
            ok = status == 0 and out == expected and "vostrel:" not in shown
        problems[name] = [] if ok else [f"exit {status}, stdout {out[:80]!r}, terminal "
                                        f"{shown[-200:]!r}"]
    return problems


class Shell:
    """An interactive dash on a new pseudo-terminal, with job control, as a user has it: the
    tool runs in its own process group, in the foreground, and Ctrl-Z and Ctrl-C reach it
    through the terminal."""

    def __init__(self):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            # As a user's login shell has them, whatever this test inherited (a background
            # job's ignored SIGINT and SIGQUIT, nohup's SIGHUP).
            for number in (signal.SIGINT, signal.SIGQUIT, signal.SIGHUP, signal.SIGTERM,
                           signal.SIGTSTP):
                signal.signal(number, signal.SIG_DFL)
            os.execve("/bin/dash", ["dash", "-i"], dict(environment({}), PS1="$ ", ENV=""))
        self.shown = b""

    def read_until(self, pattern, start=0, timeout=30):
        """What the terminal showed from start on, once it holds pattern."""
        deadline = time.monotonic() + timeout
        while not re.search(pattern, self.shown[start:]):
            if time.monotonic() > deadline:
                raise TimeoutError(f"no {pattern!r} in {self.shown[-500:]!r}")
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    self.shown += os.read(self.fd, 4096)
                except OSError:
                    break
        return self.shown[start:]

    def type(self, text):
        os.write(self.fd, text)

    def run(self, command, pattern):
        """Types a shell command; waits for the pattern in what the terminal shows after it."""
        start = len(self.shown)
        self.type(command)
        return self.read_until(pattern, start)

    def echo_is_on(self):
        marker = f"mark{time.monotonic_ns()}".encode()
        out = self.run(b"stty -a; echo " + marker + b"\n", re.escape(marker) + rb"\r?\n")
        return re.search(rb"(?<![-\w])echo(?![\w])", out) is not None

    def close(self):
        try:
            os.kill(self.pid, 9)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def shell_command(args):
    return " ".join("'" + a.replace("'", "'\\''") + "'" for a in COMMAND + args).encode()


def in_shell(steps):
    """Runs steps(shell, found) in a new Shell at its first prompt; returns what it found wrong,
    a wait that timed out included."""
    found = []
    shell = Shell()
    try:
        shell.read_until(rb"\$ ")
        steps(shell, found)
    except (TimeoutError, IndexError, ValueError) as e:
        found.append(str(e))
    finally:
        shell.close()
    return found


def terminal_signal_cases():
    """The terminal left as the tool found it, on every way out of a prompt, in dash."""
    problems = {}
    login = shell_command(LOGIN) + b"\n"

    # Ctrl-Z at the prompt, fg, then the password: no echo after the stop, the prompt again.
    def stop_and_go_on(shell, found):
        shell.run(login, rb"Password: ")
        start = len(shell.shown)
        shell.type(b"\x1a")
        shell.read_until(rb"\$ $", start)
        if not shell.echo_is_on():
            found.append("echo is off while the tool is stopped")
        shell.run(b"fg\n", rb"Password: ")
        start = len(shell.shown)
        shell.type(b"secret\n")
        out = shell.read_until(ANSWER.encode(), start).decode("utf-8", "replace")
        if PASSWORD in out:
            found.append(f"the password was echoed after fg: {out[-300:]!r}")
        shell.read_until(rb"\$ $", start)
        if not shell.echo_is_on():
            found.append("echo is off after the tool ended")

    problems["Ctrl-Z at the prompt, then fg"] = in_shell(stop_and_go_on)

    # Ctrl-C, Ctrl-\, and SIGTERM and SIGHUP from outside: the terminal restored, and the tool
    # ended by that signal, as the shell's status says.
    def ended_by(how, number):
        def steps(shell, found):
            shell.run(login, rb"Password: ")
            start = len(shell.shown)
            if isinstance(how, bytes):
                shell.type(how)
            else:
                # The tool is the shell's child (other runs of these tests may be going on).
                tools = subprocess.run(["pgrep", "-P", str(shell.pid)],
                                       capture_output=True, text=True).stdout.split()
                os.kill(int(tools[-1]), how)
            shell.read_until(rb"\$ $", start)
            status = shell.run(b"echo status $?\n", rb"status \d+")
            if f"status {128 + number}".encode() not in status:
                found.append(f"the shell saw {status[-40:]!r}, expected status {128 + number}")
            if not shell.echo_is_on():
                found.append("echo is off after the tool ended")
        return steps

    for name, how, number in [("Ctrl-C", b"\x03", 2), ("Ctrl-\\", b"\x1c", 3),
                              ("SIGTERM", 15, 15), ("SIGHUP", 1, 1)]:
        problems[f"{name} at the prompt"] = in_shell(ended_by(how, number))
    return problems


# Every signal whose own action ends a process: sent at the prompt, each must leave the terminal
# as the tool found it, and the tool dead by that signal.
ENDING_SIGNALS = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGILL, signal.SIGTRAP,
                  signal.SIGABRT, signal.SIGBUS, signal.SIGFPE, signal.SIGUSR1, signal.SIGSEGV,
                  signal.SIGUSR2, signal.SIGPIPE, signal.SIGALRM, signal.SIGTERM, signal.SIGSTKFLT,
                  signal.SIGXCPU, signal.SIGXFSZ, signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO,
                  signal.SIGPWR, signal.SIGSYS, signal.SIGRTMIN, signal.SIGRTMAX]


def terminal_ending_signal_cases():
    """A signal sent to the tool at its prompt on a pseudo-terminal: the terminal's echo, off
    while it waits, is on again, and the tool ends by that signal. One it was started with
    ignored stays ignored (the prompt goes on), but SIGPIPE, which ends it all the same."""
    rows = [(number, False, -number) for number in ENDING_SIGNALS] + [
        (signal.SIGPIPE, True, -signal.SIGPIPE), (signal.SIGUSR1, True, 0),
        (signal.SIGHUP, True, 0)]
    problems = {}
    for number, ignored, expected in rows:
        master, slave = pty.openpty()

        # The action set either way: a test runner started in the background by a shell without
        # job control has SIGINT and SIGQUIT ignored, and so would the tool.
        def start(number=number, ignored=ignored):
            signal.signal(number, signal.SIG_IGN if ignored else signal.SIG_DFL)

        p = subprocess.Popen(COMMAND + LOGIN, stdin=slave, stdout=subprocess.PIPE, stderr=slave,
                             env=environment({}), preexec_fn=start)
        found = []
        try:
            shown = b""
            deadline = time.monotonic() + 30
            while b"Password: " not in shown and time.monotonic() < deadline:
                if select.select([master], [], [], 0.1)[0]:
                    shown += os.read(master, 1024)
            if termios.tcgetattr(slave)[3] & termios.ECHO:
                found.append(f"echo is on at the prompt; the terminal showed {shown!r}")
            os.kill(p.pid, number)
            if expected == 0:
                os.write(master, PW)
            out, _ = p.communicate(timeout=30)
            if p.returncode != expected or (expected == 0 and out != (ANSWER + "\n").encode()):
                found.append(f"exit {p.returncode}, expected {expected}; stdout {out!r}")
            if not termios.tcgetattr(slave)[3] & termios.ECHO:
                found.append("echo is off after the tool ended")
        except subprocess.TimeoutExpired:
            found.append("the tool did not end within 30 s")
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            os.close(master)
            os.close(slave)
        started = "started with it ignored" if ignored else "at the prompt"
        problems[f"{signal.Signals(number).name} {started}"] = found
    problems.update(actions_after_prompt_case())
    return problems


def actions_after_prompt_case():
    """After the prompt the signals have the actions the tool was started with: a SIGPIPE it was
    started with ignored, from output to a closed pipe, is a write error, not its death."""
    master, slave = pty.openpty()
    read_end, write_end = os.pipe()
    os.close(read_end)
    p = subprocess.Popen(COMMAND + LOGIN, stdin=slave, stdout=write_end, stderr=slave,
                         env=environment({}),
                         preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))
    os.close(write_end)
    shown = b""
    try:
        deadline = time.monotonic() + 30
        while b"Password: " not in shown and time.monotonic() < deadline:
            if select.select([master], [], [], 0.1)[0]:
                shown += os.read(master, 1024)
        os.write(master, PW)
        p.wait(timeout=30)
        while select.select([master], [], [], 0.1)[0]:
            shown += os.read(master, 1024)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    finally:
        os.close(master)
        os.close(slave)
    found = [] if p.returncode == 2 and b"vostrel: write error: Broken pipe" in shown else [
        f"exit {p.returncode}, the terminal showed {shown!r}"]
    return {"SIGPIPE started with it ignored, after the prompt: a write error": found}


def terminal_secret_cases():
    """Every secret read from a terminal is read without echo after a prompt on it."""
    problems = {}
    for name, args, prompt in [
            ("--key-file - on a terminal", LOGIN + ["--key-file", "-", "--password-file", "pw"],
             b"Key: "),
            ("--password-file /dev/tty", LOGIN + ["--password-file", "/dev/tty"], b"Password: ")]:
        def steps(shell, found, args=args, prompt=prompt):
            shell.run(b"cd '" + os.fsencode(WORK) + b"'\n", rb"\$ $")
            shell.run(shell_command(args) + b"\n", re.escape(prompt))
            typed = KEY if prompt == b"Key: " else PASSWORD
            start = len(shell.shown)
            shell.type(typed.encode() + b"\n")
            expected = KEYED["login"] if prompt == b"Key: " else ANSWER
            out = shell.read_until(expected.encode(), start).decode("utf-8", "replace")
            if typed in out:
                found.append(f"the secret was echoed: {out[-300:]!r}")
        problems[name] = in_shell(steps)
    return problems


def nonblocking_stdin_case():
    """A non-blocking standard input fed in two parts: the tool waits, and reads the whole line."""
    read_end, write_end = os.pipe()
    os.set_blocking(read_end, False)
    p = subprocess.Popen(COMMAND + LOGIN + ["--password-stdin"], stdin=read_end,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment({}))
    os.close(read_end)
    os.write(write_end, b"sec")
    time.sleep(0.5)
    os.write(write_end, b"ret\n")
    os.close(write_end)
    out, err = p.communicate(timeout=60)
    found = [] if (p.returncode, out) == (0, (ANSWER + "\n").encode()) else [
        f"exit {p.returncode}, stdout {out!r}, stderr {err!r}"]
    return {"a non-blocking standard input fed in two parts": found}


# md5sum writes a bidirectional control in a name as it is, and so does digest, as md5sum.
ESCAPED_NAMES = [b"cr\rname", b"nl\nname", b"back\\slash", b"all\\\r\n", b"plain name",
                 "bidi\u202ename".encode()]


def md5sum_cases(work):
    """Names that md5sum escapes: the tool writes md5sum's lines exactly, md5sum --check reads
    the tool's, and the tool's --check prints what md5sum --check prints."""
    problems = {}
    folder = os.path.join(work, "escapes")
    os.makedirs(folder, exist_ok=True)
    for name in ESCAPED_NAMES:
        with open(os.path.join(folder.encode(), name), "wb") as f:
            f.write(name)
    names = [os.fsdecode(n) for n in ESCAPED_NAMES]

    def run(command, **kw):
        streams = dict(stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        streams.update(kw)
        return subprocess.run(command, cwd=folder, env=environment({}), **streams)

    ours = run(COMMAND + ["digest"] + names)
    theirs = run(["md5sum", "--"] + names)
    problems["digest writes md5sum's lines for escaped names"] = [] if ours.stdout == theirs.stdout \
        else [f"ours {ours.stdout!r}, md5sum's {theirs.stdout!r}"]
    with open(os.path.join(folder, "ours.sums"), "wb") as f:
        f.write(ours.stdout + b"00000000000000000000000000000000  cr\\rname\n" + b"bad line\n" +
                md5(b"plain name").encode() + b" *plain name\n" +
                b"\\" + md5(b"x").encode() + b"  gone\\nfile\n")
    checked = run(["md5sum", "--check", "ours.sums"])
    problems["md5sum --check reads the tool's lines"] = [] if checked.stdout.count(b": OK") == len(ESCAPED_NAMES) + 1 \
        else [f"md5sum -c printed {checked.stdout!r}"]
    ours_check = run(COMMAND + ["digest", "--check", "ours.sums"])
    # md5sum quotes the names in its messages as a shell would; its warnings are compared whole.
    def warnings(err):
        return [line for line in err.replace(b"vostrel:", b"md5sum:").splitlines()
                if line.startswith(b"md5sum: WARNING")]
    for what, a, b in [("stdout", ours_check.stdout, checked.stdout),
                       ("warnings", warnings(ours_check.stderr), warnings(checked.stderr)),
                       ("status", ours_check.returncode, checked.returncode)]:
        problems[f"digest --check: {what} as md5sum --check"] = [] if a == b else [
            f"ours {a!r}, md5sum's {b!r}"]

    # md5sum --tag's lines, and both kinds with a mismatch and a missing file in one list: the
    # same lines, in the same order on one stream, standard error and output together.
    tagged = run(["md5sum", "--tag", "--"] + names)
    with open(os.path.join(folder, "tagged.sums"), "wb") as f:
        f.write(tagged.stdout)
    with open(os.path.join(folder, "mixed.sums"), "wb") as f:
        f.write(tagged.stdout + ours.stdout + b"MD5 (gone) = " + md5(b"x").encode() + b"\n" +
                b"MD5 (plain name) = " + md5(b"x").encode() + b"\n" +
                b"MD5(plain name)= " + md5(b"plain name").encode() + b"\n" +
                b"MD5 xplain name) = " + md5(b"plain name").encode() + b"\n" +
                b"MD5 (plain name) x " + md5(b"plain name").encode() + b"\n" +
                md5(b"plain name").encode() + b"  plain name\r\n" +
                md5(b"plain name").encode() + b"x*plain name\n")
    for sums in ["tagged.sums", "mixed.sums"]:
        ours_tag = run(COMMAND + ["digest", "--check", sums], stderr=subprocess.STDOUT)
        theirs_tag = run(["md5sum", "--check", sums], stderr=subprocess.STDOUT)
        a = ours_tag.stdout.replace(b"vostrel:", b"md5sum:")
        problems[f"digest --check {sums}: output and status as md5sum --check"] = [] if (
            a, ours_tag.returncode) == (theirs_tag.stdout, theirs_tag.returncode) and \
            b": OK" in a else [f"ours {ours_tag.returncode} {a!r}, "
                               f"md5sum's {theirs_tag.returncode} {theirs_tag.stdout!r}"]

    # Names in messages: quoted as md5sum quotes them, one line each, whatever they hold.
    hostile = ["", "nl\nmissing", "\x1b[31mred", "it's", "a b", "a:b", "tab\tx", "\u2028", "é",
               "\u202e", "a\u2066b", "\u200e", "\u061c", "\u2029",
               "x'\x1b", "\u0378", "cr\r", os.fsdecode(b"\xff\xe2\x82"), "~home", "{",
               "\x7f", "@", "%+,-./09AZaz_]", "/9", "/z", "/Z", "/A", "/a", "/0", "a~", "a#",
               os.fsdecode(b"\xffa"), os.fsdecode(b"\x80\x81\x81\x81"), "\u00a0", "\u009f",
               "\U0010ffff", "\U00100000", os.fsdecode(b"x\xee\xa0\x80"), "x\uff21", "\u4e2d",
               "\U0001f601",
               os.fsdecode(b"x\xf0\x80\x81\x81")] + [
                   os.fsdecode(b"x" + edge) for edge in UTF8_EDGES]
    ours_missing = run(COMMAND + ["digest", "--"] + hostile)
    theirs_missing = run(["md5sum", "--"] + hostile)
    a = ours_missing.stderr.replace(b"vostrel:", b"md5sum:")
    problems["file names in messages quoted as md5sum quotes them"] = [] if (
        a, ours_missing.returncode) == (theirs_missing.stderr, theirs_missing.returncode) and \
        a.count(b"\n") == len(hostile) else [f"ours {a!r}, md5sum's {theirs_missing.stderr!r}"]
    return problems


def md5sum_option_cases(work):
    """md5sum's own options, given to digest and to md5sum on the same files: the same standard
    output, the same messages and the same exit status; where md5sum refuses the options, the
    tool refuses them in md5sum's words, with its own status for a usage error."""
    folder = os.path.join(work, "md5sum-options")
    os.makedirs(folder, exist_ok=True)
    a, bc, nl = md5(b"abc"), md5(b"b c"), md5(b"nl\nname")
    files = {"a": b"abc", "b c": b"b c", "nl\nname": b"nl\nname",
             "good.sums": f"{a}  a\n{bc}  b c\n\\{nl}  nl\\nname\n".encode(),
             "bad.sums": f"{a}  a\nnot a line\n{a}  b c\n{a}x a\n{a}  missing\n".encode(),
             "empty-lines.sums": f"\n# a comment\n{a}  a\n\n\r\n{bc} *b c\r\n\n".encode(),
             "no-newline.sums": f"{a}  a\n{a}  b c".encode(),
             "no-newline-ok.sums": f"{bc}  b c\n{a}  a".encode(),
             "missing.sums": f"{a}  missing\n{a}  gone\n".encode(),
             "some-missing.sums": f"{a}  missing\n{a}  a\n".encode(),
             "nothing.sums": b"\n# nothing\n\n",
             "dash.sums": f"{a}  a\n{md5(b'')}  -\n".encode(),
             # Blanks before a line, and the form with one blank: the first line without --tag's
             # form fixes for the run whether a name follows one blank or two characters.
             "blanks.sums": f" {a}  a\n\t{bc} *b c\n \t\\{nl}  nl\\nname\n".encode(),
             "blanks-tag.sums": f" MD5 (a) = {a}\n\t MD5 (b c) = {bc}\n".encode(),
             "one-blank.sums": f"{a} a\nMD5 (a) = {a}\n{bc}\tb c\n{a} *\n{a}  a\n".encode(),
             "two-then-one.sums": f"{a}  a\n{bc} b c\n{a}\t*a\n".encode()}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    def run(command, stdin=b""):
        p = subprocess.run(command, cwd=folder, input=stdin, capture_output=True,
                           env=environment({}), timeout=120)
        return p.returncode, p.stdout, p.stderr

    # Lists md5sum writes itself: --tag's lines, and -z's, which end with a zero byte.
    for name, options in [("tag.sums", ["--tag"]), ("zero.sums", ["-z"]),
                          ("tag-zero.sums", ["--tag", "-z"])]:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(run(["md5sum"] + options + ["a", "b c", "nl\nname"])[1])
    rows = [
        # digest: the form of the lines
        ["a", "b c", "nl\nname"], ["-b", "a", "nl\nname"], ["-t", "a"], ["--binary", "a"],
        ["--text", "a"], ["--tag", "a", "nl\nname"], ["-z", "a", "nl\nname"],
        ["--tag", "-z", "nl\nname"], ["-b", "-t", "a"], ["-t", "-b", "a"], ["-t", "--tag", "a"],
        ["--tag", "-b", "a"], ["-bz", "a"], ["-bt", "a"], ["-tb", "a"],
        ["-tbz", "a"], ["-zbt", "a"], ["--zero", "a", "missing"],
        # --check, alone and with each option
        *[[check, list_] for check in ["-c", "--check"] for list_ in [
            "good.sums", "bad.sums", "empty-lines.sums", "no-newline.sums", "no-newline-ok.sums",
            "missing.sums", "nothing.sums", "tag.sums", "zero.sums", "tag-zero.sums",
            "dash.sums", "blanks.sums", "blanks-tag.sums", "one-blank.sums",
            "two-then-one.sums"]],
        ["-c", "one-blank.sums", "good.sums"], ["-c", "good.sums", "one-blank.sums"],
        *[["-c", option, list_] for option in ["--quiet", "--status", "--strict", "--warn", "-w",
                                               "--ignore-missing"]
          for list_ in ["good.sums", "bad.sums", "empty-lines.sums", "missing.sums",
                        "some-missing.sums", "nothing.sums", "no-newline.sums"]],
        ["-c", "--status", "-w", "bad.sums"], ["-c", "-w", "--status", "bad.sums"],
        ["-c", "--quiet", "--warn", "bad.sums"], ["-c", "--warn", "--quiet", "bad.sums"],
        ["-c", "--quiet", "--status", "bad.sums"], ["-cw", "bad.sums"], ["-wc", "bad.sums"],
        ["-c", "--strict", "--ignore-missing", "--quiet", "bad.sums", "good.sums"],
        ["-c", "bad.sums", "good.sums", "missing.sums"], ["-c", "-", "good.sums"],
        ["-c", "--ignore-missing", "missing.sums", "good.sums"],
        # refusals
        ["--tag", "-t", "a"], ["--quiet", "a"], ["--status", "a"], ["--strict", "a"], ["-w", "a"],
        ["--status", "-w", "a"], ["--quiet", "--status", "--strict", "a"],
        ["--ignore-missing", "a"], ["-c", "--tag", "good.sums"], ["-c", "-b", "good.sums"],
        ["-c", "-t", "good.sums"], ["-c", "-z", "good.sums"],
    ]
    problems = {}
    for args in rows:
        stdin = files["dash.sums"] if "-" in args else b""
        ours = run(COMMAND + ["digest"] + args, stdin)
        theirs = run(["md5sum"] + args, stdin)
        found = []
        if theirs[0] == 1 and theirs[2].endswith(b"\nTry 'md5sum --help' for more information.\n"):
            refusal = theirs[2].split(b"\n")[0].replace(b"md5sum: ", b"vostrel: ", 1)
            if ours != (2, b"", refusal + b" (see vostrel digest --help)\n"):
                found.append(f"ours {ours!r}, expected status 2 and {refusal!r}")
        elif ours[0:2] != theirs[0:2] or ours[2].replace(b"vostrel:", b"md5sum:") != theirs[2]:
            found.append(f"ours {ours!r}, md5sum's {theirs!r}")
        problems[f"digest {shlex.join(args)!r} as md5sum"] = found
    # Each option is in the tool's help.
    help_text = run(COMMAND + ["digest", "--help"])[1].decode()
    problems["digest --help lists md5sum's options"] = [
        o for o in ["-c, --check", "-b, --binary", "-t, --text", "--tag", "-z, --zero", "--quiet",
                    "--status", "--strict", "-w, --warn", "--ignore-missing"]
        if o not in help_text]
    return problems


def man_page_case():
    """The man page names the same code pages as --help."""
    page = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "vostrel.1")
    with open(page, encoding="utf-8") as f:
        text = f.read()
    listed = text[text.index("for these code pages:"):text.index("lists them too")]
    numbers = set()
    listed = re.sub(r"iso\\?-8859\\?-\d+", "", listed)  # the names, not code pages
    for a, b in re.findall(r"(\d{3,5})(?: to (\d{3,5}))?", listed):
        numbers.update(range(int(a), int(b or a) + 1))
    out = subprocess.run(COMMAND + ["--help"], capture_output=True, text=True,
                         env=environment({})).stdout
    helped = {int(n) for n in re.findall(r"\bcp(\d+)", out)}
    return {"the man page lists the code pages of --help": [] if numbers == helped else [
        f"only in the man page: {sorted(numbers - helped)}, only in --help: {sorted(helped - numbers)}"]}


def closed_pipe_case():
    """Output to a pipe no one reads: natively the tool dies of SIGPIPE, as md5sum does; under
    Wine (no SIGPIPE) it says why and exits 2."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    p = subprocess.run(COMMAND + ["swap", "32", "1"], stdout=write_end, stderr=subprocess.PIPE,
                       env=environment({}), timeout=120)
    os.close(write_end)
    err = p.stderr.decode("utf-8", "replace").replace("\r", "")
    if WINE:
        ok = p.returncode == 2 and err == "vostrel: write error: Broken pipe\n"
    else:
        ok = p.returncode == -13 and err == ""
    return {"output to a closed pipe": [] if ok else [f"exit {p.returncode}, stderr {err!r}"]}


def waiting_to_read(pid):
    """Whether the process is blocked in read(2) on its standard input. Only root may read the
    system call of a process that is not dumpable; its own user sees it sleep."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            fields = f.read().split()
        return len(fields) > 1 and fields[0] == "0" and fields[1] == "0x0"
    except PermissionError:
        with open(f"/proc/{pid}/stat") as f:
            sleeping = f.read().rsplit(")", 1)[1].split()[0] == "S"
        time.sleep(0.2)  # past the start, which sleeps on nothing of ours
        return sleeping
    except OSError:
        return False


def as_nobody():
    """For a child: drops root, so that the process checks hold for an ordinary user."""
    if os.geteuid() == 0:
        os.setgid(65534)
        os.setuid(65534)


def runnable_by_nobody(work):
    """The tool and the libraries of this build that it loads, copied where any user may run
    them: the build tree may lie in a folder that only root can enter."""
    folder = tempfile.mkdtemp(dir=work)
    os.chmod(work, 0o755)
    os.chmod(folder, 0o755)
    tool = os.path.join(folder, "vostrel")
    shutil.copy(COMMAND[-1], tool)
    ldd = subprocess.run(["ldd", COMMAND[-1]], capture_output=True, text=True, check=True).stdout
    for line in ldd.splitlines():
        m = re.search(r"(libvostrel[^ ]*) => (/\S+)", line)
        if m:
            shutil.copy(m.group(2), os.path.join(folder, m.group(1)))
    return [tool], {"LD_LIBRARY_PATH": folder}


def process_cases(work):
    """The tool while it holds a key and waits for the password: another process of the same
    user can neither read its memory nor its key on its command line (--key) or in its
    environment (--key-env) nor take a core of it, and the core that root can still take holds
    no copy of the key's text, only its bytes."""
    problems = {}
    # A key whose text no digit table of the C library holds, as KEY's is.
    key = "C0FFEE15BEEF"
    # The variable twice, as execve may pass it: the first is the one read, and each goes.
    for how, key_args, key_env in [
            ("--key", ["--key", key], []),
            ("--key=KEY", [f"--key={key}"], []),
            ("--key-env", ["--key-env", "VOSTREL_TEST_KEY"], [("VOSTREL_TEST_KEY", key)]),
            ("--key-env, the name twice", ["--key-env", "VOSTREL_TEST_KEY"],
             [("VOSTREL_TEST_KEY", key), ("VOSTREL_TEST_KEY", "BADC0FFEE0DD")])]:
        found = process_case(work, LOGIN + key_args + ["--password-stdin"], key, key_env)
        problems.update({f"{how}: {name}": p for name, p in found.items()})
    return problems


def start_with_block(argv, entries):
    """For a child, made ready before the fork: drops root and runs argv with the environment
    block given, a name repeated as it is (a mapping cannot repeat one)."""
    def block(words):
        return (ctypes.c_char_p * (len(words) + 1))(*[os.fsencode(w) for w in words], None)
    path, args, env = os.fsencode(argv[0]), block(argv), block([f"{k}={v}" for k, v in entries])
    execve = ctypes.CDLL(None, use_errno=True).execve

    def start():
        as_nobody()
        execve(path, args, env)
        os._exit(127)  # the case then finds no tool waiting
    return start


def process_case(work, args, key, key_env):
    problems = {n: [] for n in ("key off the command line", "key out of the environment",
                                "no core dump", "not readable by the same user",
                                "no copy of the key text")}
    command, env = runnable_by_nobody(work) if os.geteuid() == 0 else (COMMAND, {})
    entries = list(environment(env).items()) + key_env
    keys = [key] + [v for _, v in key_env]
    p = subprocess.Popen(command + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE,
                         preexec_fn=start_with_block(command + args, entries))
    try:
        deadline = time.monotonic() + 20
        while not waiting_to_read(p.pid) and time.monotonic() < deadline:
            time.sleep(0.01)
        if not waiting_to_read(p.pid):
            return {"the tool waits for the password": ["it never read its standard input"]}
        # The command line with a placeholder for the key (an argument or a part of one), and
        # nothing that tells its length; without the key on it, as it was.
        shown_expected = (" " if any(key in a for a in args) else "\0").join(
            command + [a.replace(key, "(key)") for a in args]) + "\0"
        with open(f"/proc/{p.pid}/cmdline", "rb") as f:
            shown = f.read()
        if key.encode() in shown or shown != os.fsencode(shown_expected):
            problems["key off the command line"].append(
                f"/proc/<pid>/cmdline shows {shown!r}, expected {shown_expected!r}")
        # The environment the tool was given, but the value of --key-env's variable wiped.
        # Only root may read the environment of a process that is not dumpable.
        if os.geteuid() == 0:
            with open(f"/proc/{p.pid}/environ", "rb") as f:
                block = f.read()
            expected = b"".join(
                k.encode() + b"=" + (b"\0" * len(v) if k in dict(key_env) else v.encode()) +
                b"\0" for k, v in entries)
            if any(k.encode() in block for k in keys) or sorted(block.split(b"\0")) != sorted(
                    expected.split(b"\0")):
                problems["key out of the environment"].append(
                    f"/proc/<pid>/environ shows {block!r}, expected {expected!r}")
        with open(f"/proc/{p.pid}/limits") as f:
            core = [line.split()[4:6] for line in f if line.startswith("Max core file size")]
        if core != [["0", "0"]]:
            problems["no core dump"].append(f"core limit {core}")
        probe = subprocess.run(["head", "-c", "1", f"/proc/{p.pid}/environ"],
                               preexec_fn=as_nobody, capture_output=True)
        if probe.returncode == 0:
            problems["not readable by the same user"].append("/proc/<pid>/environ was read")
        core_file = os.path.join(work, "tool-core")
        dumped = subprocess.run(["gcore", "-o", core_file, str(p.pid)], capture_output=True)
        cores = [f for f in os.listdir(work) if f.startswith("tool-core")]
        if os.geteuid() != 0:
            # Only root may take a core of a process that is not dumpable; its own user may not.
            if cores:
                problems["not readable by the same user"].append("its user took a core of it")
        elif dumped.returncode != 0 or not cores:
            problems["no copy of the key text"].append(f"gcore failed: {dumped.stderr[-300:]!r}")
        else:
            with open(os.path.join(work, cores[0]), "rb") as f:
                image = f.read()
            # Nor any piece of it (what a placeholder written over it would leave).
            pieces = {k[i:i + 6].encode() for k in keys + [k.lower() for k in keys]
                      for i in range(len(k) - 5)}
            for text in sorted(pieces):
                if text in image:
                    problems["no copy of the key text"].append(f"the memory holds {text!r}")
            os.remove(os.path.join(work, cores[0]))
        out, _ = p.communicate(PW, timeout=30)
        if p.returncode != 0 or not re.fullmatch(r"[0-9a-f]{32}\n", out.decode()):
            problems["no copy of the key text"].append(f"exit {p.returncode}, stdout {out!r}")
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
    return problems


def exit_memory_cases(work):
    """The password strings a command printed, and the password and key it read, leave no copy in
    its memory when it exits (the output's buffer, the heap, the registers a later call saves):
    the memory at exit_group, by gdb's gcore. Only root may read
    the memory of a tool that is not dumpable, even its own child's."""
    problems = {}
    # A password no library's own strings hold, as "secret" is in libc's symbol names.
    password = "Hunter2Xyzzy"
    with open(os.path.join(work, "pw-exit"), "wb") as f:
        f.write(password.encode() + b"\n")
    for name, args, printed in [
            ("the answer printed", LOGIN + ["--password-file", "pw-exit"],
             login(b"alice", password.encode(), 0x1234ABCD)),
            ("the change string printed as JSON", ["--json"] + CHANGE_CMD +
             ["--key", KEY, "--password-file", "pw-exit"],
             keyed_md5(b"ALICE" + password.upper().encode(), bytes.fromhex(KEY)))]:
        core = os.path.join(work, "exit-core")
        out = os.path.join(work, "exit-out")
        gdb = subprocess.run(
            ["gdb", "-nx", "-batch", "-ex", "catch syscall exit_group", "-ex",
             f"run {shlex.join(args)} > {shlex.quote(out)}", "-ex", f"gcore {core}", "-ex",
             "kill"] + COMMAND,
            cwd=work, capture_output=True, env=environment({}), timeout=120)
        found = []
        with open(out, "rb") as f:
            if printed.encode() not in f.read():
                found.append(f"the command printed no {printed}: {gdb.stdout[-300:]!r}")
        try:
            with open(core, "rb") as f:
                image = f.read()
            os.remove(core)
        except OSError:
            image = b""
            found.append(f"gcore wrote no core: {gdb.stdout[-300:]!r} {gdb.stderr[-300:]!r}")
        # Nor the password or the key, as typed or as the library upper-cases them.
        for text in (printed, password, password.upper(), KEY, KEY.lower()):
            for data in (text.encode(), text.encode("utf-16-le")):
                if data in image:
                    found.append(f"the memory at exit holds {data!r}")
        problems[f"{name} leaves no copy at exit"] = found
    problems.update(concealed_longer_case(work))
    return problems


def concealed_longer_case(work):
    """A key text shorter than its placeholder, so the command line would grow: what
    /proc/<pid>/cmdline shows as the tool exits (it refuses the key) is the command line with the
    placeholder, cut to the block the kernel gave it, less one byte, as it ends."""
    args = ["digest", "--key=AB", "abc.txt"]
    gdb = subprocess.run(
        ["gdb", "-nx", "-batch", "-ex", "catch syscall exit_group", "-ex",
         f"run {shlex.join(args)} 2>/dev/null", "-ex",
         "python print('cmdline', open('/proc/%d/cmdline' % gdb.selected_inferior().pid, "
         "'rb').read().hex())", "-ex", "kill"] + COMMAND,
        cwd=work, capture_output=True, text=True, env=environment({}), timeout=120)
    shown = re.search(r"(?m)^cmdline ([0-9a-f]*)$", gdb.stdout)
    words = COMMAND + args
    block = sum(len(os.fsencode(w)) + 1 for w in words)
    text = " ".join(COMMAND + ["digest", "--key=(key)", "abc.txt"]).encode()
    expected = text[:block - 2] + b"\0"
    found = [] if shown and bytes.fromhex(shown.group(1)) == expected else [
        f"/proc/<pid>/cmdline at exit {shown and bytes.fromhex(shown.group(1))!r}, expected "
        f"{expected!r}: {gdb.stdout[-300:]!r} {gdb.stderr[-300:]!r}"]
    return {"a key shorter than its placeholder: the command line cut to its block": found}


def windows_command_line_case():
    """Under Wine: a second process reads the tool's command line while the tool waits for its
    password, as any process list does (NtQueryInformationProcess, ReadProcessMemory): the key
    is gone from it, and no copy of it stays in the tool's memory but within the copies of the
    whole command line that Wine's own buffers hold (its debug strings, its C runtime's argument
    copies), which the probe counts apart."""
    probe = os.environ.get("VOSTREL_COMMAND_LINE_PROBE")
    name = "a second process reads no key in the command line"
    if not probe:
        return {name: ["VOSTREL_COMMAND_LINE_PROBE names no probe: the check did not run"]}
    p = subprocess.run([COMMAND[0], probe, COMMAND[-1]], capture_output=True,
                       env=environment({}), timeout=120)
    lines = dict(line.split(": ", 1) for line in
                 p.stdout.decode("utf-8", "replace").replace("\r", "").splitlines() if ": " in line)
    key = bytes.fromhex("C0FFEE15BEEF")
    first = keyed_md5(b"ALICESECRET", key)
    answer = keyed_md5(b"%08X" % 0x1234ABCD + first.upper().encode(), key)
    shown = lines.get("command line", "").split(" ", 1)
    found = []
    if p.returncode != 0 or lines.get("answer") != answer:
        found.append(f"exit {p.returncode}, {p.stdout!r} {p.stderr[-300:]!r}")
    if shown[1:] != ["login --name alice --challenge 0x1234ABCD --key (key) --password-stdin"]:
        found.append(f"the command line reads {lines.get('command line')!r}")
    # A copy of the key alone is one the tool left (a string of its own, or a block it freed);
    # those within a whole command line are Wine's.
    if lines.get("copies alone") != "0":
        found.append(f"{lines.get('copies alone')} copies of the key text alone in its memory")
    print(f"note: {lines.get('copies')} copies of the key text in Wine's buffers of the tool")
    # --key-env: the variable's value gone from the process's own environment block, which other
    # processes read, once the tool has read the key.
    block = []
    if lines.get("environment") != "VOSTREL_TEST_KEY=" or \
            lines.get("environment answer") != answer:
        block.append(f"the environment block reads {lines.get('environment')!r}, "
                     f"the answer {lines.get('environment answer')!r}")
    return {name: found, "a second process reads no key in the environment": block}


def hostile_cases():
    """The rows of the shared table of hostile and edge cases (tests/hostile_cases.json) that the
    tool has a command for, each with the answer or the refusal every surface gives. A key's
    reading shows in the change string it keys; an ISO 8601 text in the goto time of time goto,
    which holds no fraction and so is refused for a text with one; a record's local clock in
    time's local_clock, and its local text in time's local."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hostile_cases.json")
    with open(path, encoding="utf-8") as f:
        table = json.load(f)["cases"]
    problems = {}

    def tool(args, stdin=b""):
        for _ in range(WINE_START_TRIES if WINE else 1):
            p = subprocess.run(COMMAND + args, input=stdin, capture_output=True,
                               env=environment({}), timeout=120)
            if not WINE or WINE_START_FAILURE not in p.stdout:
                break
        return p.returncode, p.stdout.decode("utf-8", "replace").replace("\r", "").strip(), \
            p.stderr.decode("utf-8", "replace")

    for row in table:
        if "tool" not in row.get("surfaces", ["tool"]):
            continue
        call, a, expect = row["call"], row["args"], row["expect"]
        refused = expect.get("refused", False)
        secrets = [t for t in (a.get("password"), a.get("key"),
                               a.get("text") if call.startswith("key_") else None) if t]
        credential = ["--name", a.get("name", ""), "--version", str(a.get("version", 0x104001)),
                      "--encoding", a.get("encoding", "utf-8"), "--password-stdin"]
        if a.get("key"):
            credential += ["--key", a["key"]]
        stdin = (a.get("password", "") + "\n").encode("utf-8", "surrogatepass")
        runs = []  # (args, stdin, what a success prints)
        if call in ("change_string", "login_answer", "verify_login_answer"):
            command = {"change_string": ["change"], "login_answer": ["login"],
                       "verify_login_answer": ["verify"]}[call]
            if "challenge" in a:
                command += ["--challenge", str(a["challenge"])]
            if "answer" in a:
                command += ["--answer", a["answer"]]
            value = expect.get("value")
            shown = {True: "match", False: "mismatch"}.get(value, value) \
                if isinstance(value, bool) else value
            runs.append((command + credential, stdin, shown))
        elif call in ("key_parse", "key_lenient"):
            lenient = ["--lenient-key"] if call == "key_lenient" else []
            args = ["change", "--name", "alice", "--password-stdin", "--key", a["text"]] + lenient
            shown = None
            if not refused:
                _, shown, _ = tool(["change", "--name", "alice", "--password-stdin", "--key",
                                    expect["value"]], b"secret\n")
            runs.append((args, b"secret\n", shown))
        elif call == "parse_iso8601":
            # A goto time holds no fraction: time goto refuses a text with one.
            if not refused and expect["value"]["millis"] != 0:
                refused = True
            shown = None if refused else expect["value"]["seconds"]
            runs.append((["--json", "time", "goto", a["text"]], b"", shown))
        elif call in ("time_u_local_clock", "format_iso8601_local"):
            runs.append((["--json", "time", str(a["info"]), str(a["seconds"])], b"",
                         expect.get("value")))
        elif call == "bigtime_millis":
            runs.append((["--json", "time", "--as", "bigtime", a["value"]], b"",
                         expect.get("value")))
        else:
            continue
        found = []
        for args, data, shown in runs:
            rc, out, err = tool(args, data)
            if call == "parse_iso8601" and rc == 0:
                out = json.loads(out)["seconds"]
            elif call == "time_u_local_clock" and rc == 0:
                c = json.loads(out)["local_clock"]
                out = [c[k] for k in ("year", "month", "day", "hour", "minute", "second")]
            elif call == "format_iso8601_local" and rc == 0:
                out = json.loads(out)["local"]
            elif call == "bigtime_millis" and rc == 0:
                out = json.loads(out)["millis"]
            if refused and rc != 2:
                found.append(f"exit {rc} ({out!r}), expected a refusal")
            elif not refused and (out != shown or rc not in (0, 1) or (rc == 1) != (
                    shown == "mismatch")):
                found.append(f"exit {rc}, {out!r}, expected {shown!r}; stderr {err!r}")
            if any(t in err for t in secrets if len(t) > 3):
                found.append(f"stderr shows a secret: {err!r}")
        problems[f"hostile_cases.json: {row['id']}"] = found
    return problems


def start_wine():
    """Starts the Wine server and its services here, not in the first case: services started by
    a case would hold that case's pipes open until they exit, seconds later."""
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                 env=environment({}), check=True, timeout=120)
    subprocess.run([os.path.join(os.path.dirname(COMMAND[0]), "wineserver"), "-p5"], **quiet)
    subprocess.run(COMMAND + ["--version"], **quiet)


def main():
    failed = 0
    if WINE:
        start_wine()
    global WORK
    with tempfile.TemporaryDirectory() as work:
        WORK = work
        prepare(work)
        results = {}
        for c in CASES:
            if c["native_only"] and WINE:
                continue
            if c["limit_memory"] and SANITIZED:
                print(f"skip {c['name']}: a sanitizer's reserved address space exceeds the limit")
                continue
            results[c["name"]] = run_case(c, work)
        results.update(closed_pipe_case())
        results.update(hostile_cases())
        if WINE:
            results.update(windows_command_line_case())
        results.update(man_page_case())
        if not WINE:
            results.update(terminal_cases())
            results.update(terminal_signal_cases())
            results.update(terminal_ending_signal_cases())
            results.update(terminal_secret_cases())
            results.update(nonblocking_stdin_case())
            results.update(md5sum_cases(work))
            results.update(md5sum_option_cases(work))
            if not SANITIZED:  # a sanitizer's shadow memory makes a core of terabytes
                results.update(process_cases(work))
                if os.geteuid() == 0:
                    results.update(exit_memory_cases(work))
                elif os.environ.get("VOSTREL_SKIP_ROOT_CHECKS") == "1":
                    print("skip the memory at exit (VOSTREL_SKIP_ROOT_CHECKS=1): only root may "
                          "read a tool that is not dumpable")
                else:
                    results["the memory at exit"] = [
                        "only root may read a tool that is not dumpable: run as root, or with "
                        "VOSTREL_SKIP_ROOT_CHECKS=1 to leave this check out"]
    for name, problems in results.items():
        if problems:
            failed += 1
            print(f"FAIL {name}")
            for problem in problems:
                print(f"     {problem}")
        else:
            print(f"ok   {name}")
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
