"""VostrelLib for Python peers and tools.

The password strings a client presents, the keyed digest under them, a constant-time check of a
client's answer, and the time records (time_u, bigtime) with datetime conversions. It is the
library's C++ API with the core compiled in, so the results are the DLL's, bit for bit.

Texts: a ``str`` is encoded by the function's ``encoding`` (UTF-8 by default; ``"cp1252"`` and
the like reproduce what a client under that ANSI code page sends); ``bytes``, ``bytearray`` and
``memoryview`` are taken as they are. Nothing the caller passes is ever written: the library's
C exports upper-case their texts in place, this package does not.

Errors are ``ValueError`` with a message that names the bad value, except that a password or a
key is never repeated: the message says what is wrong and where.
"""
from __future__ import annotations

import datetime as _dt
from dataclasses import dataclass
from typing import Optional, Union

from . import _vostrel as _core

__version__ = "1.0.0"
__all__ = [
    "BigTime", "DEFAULT_VERSION", "Digester", "GOTO_FLAG", "InfoWord", "JOINED_FORM_ABOVE", "Key",
    "TimeU", "change_string", "datetime_from_seconds", "digest", "format_iso8601_local",
    "format_iso8601_utc", "login_answer", "parse_iso8601", "seconds_from_datetime",
    "verify_login_answer",
]

Text = Union[str, bytes, bytearray, memoryview]

#: The version a current client sends; above JOINED_FORM_ABOVE the name and the password are
#: upper-cased and joined, at or below it the password alone is digested.
DEFAULT_VERSION = 0x104001
JOINED_FORM_ABOVE = _core.JOINED_FORM_ABOVE
#: The flag of a goto time in an info word.
GOTO_FLAG = _core.GOTO_FLAG
UTC = _dt.timezone.utc


def _bytes(value: Text, what: str, encoding: str) -> bytes:
    if isinstance(value, str):
        try:
            return value.encode(encoding)
        except LookupError:
            raise ValueError(f"encoding {encoding!r} is not known") from None
        except UnicodeEncodeError as e:
            raise ValueError(
                f"{what}: character {e.start + 1} cannot be written in {encoding}") from None
    if isinstance(value, (bytes, bytearray, memoryview)):
        return bytes(value)  # a copy: the caller's buffer is never handed on
    raise TypeError(f"{what}: expected str or bytes, not {type(value).__name__}")


def _integer(value: int, what: str, low: int, high: int) -> int:
    if not isinstance(value, int) or isinstance(value, bool):
        raise TypeError(f"{what}: expected an int, not {type(value).__name__}")
    if not low <= value <= high:
        raise ValueError(f"{what} {value} is out of range: expected {low} to {high}")
    return value


def _word(value: int, what: str) -> int:
    """A 32-bit word given signed or unsigned, as unsigned."""
    return _integer(value, what, -(1 << 31), (1 << 32) - 1) & 0xFFFFFFFF


def _signed(value: int, what: str) -> int:
    """A 32-bit word given signed or unsigned, as signed."""
    word = _word(value, what)
    return word - (1 << 32) if word >= 1 << 31 else word


class Key:
    """The six-byte key that replaces six bytes of MD5's initial state.

    ``Key(raw)`` takes the six bytes; ``Key.parse(text)`` exactly twelve hexadecimal digits;
    ``Key.lenient(text)`` the exports' reading of a key text. Its repr never shows the key.
    """

    __slots__ = ("_key",)

    def __init__(self, raw: Union[bytes, bytearray]) -> None:
        self._key = _core.Key(bytes(raw))

    @classmethod
    def _of(cls, key: "_core.Key") -> "Key":
        self = cls.__new__(cls)
        self._key = key
        return self

    @classmethod
    def parse(cls, text: Text) -> "Key":
        """Exactly twelve hexadecimal digits, either case; ValueError otherwise."""
        return cls._of(_core.Key.parse(_bytes(text, "key", "ascii")))

    @classmethod
    def lenient(cls, text: Text) -> Optional["Key"]:
        """The exports' reading of the first twelve characters of a key text (any characters,
        by the formula peers share); None when there are fewer, or a zero byte among them."""
        key = _core.Key.lenient(_bytes(text, "key", "latin-1"))
        return None if key is None else cls._of(key)

    @property
    def bytes(self) -> bytes:
        return self._key.bytes

    @property
    def text(self) -> str:
        """Twelve upper-case hexadecimal digits."""
        return self._key.text

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Key) and self._key == other._key

    def __hash__(self) -> int:
        return hash(self._key)

    def __repr__(self) -> str:
        return "Key(<6 bytes>)"


KeyLike = Union[Key, str, bytes, None]


def _key(key: KeyLike) -> "Optional[_core.Key]":
    if key is None:
        return None
    if isinstance(key, Key):
        return key._key
    if isinstance(key, (str, bytes, bytearray)):
        return Key.parse(key)._key
    raise TypeError(f"key: expected a Key, a key text or None, not {type(key).__name__}")


def change_string(name: Text, password: Text, key: KeyLike = None,
                  version: int = DEFAULT_VERSION, encoding: str = "utf-8") -> str:
    """The password-change string: 32 lower-case hexadecimal characters."""
    return _core.change_string(_bytes(name, "name", encoding), _bytes(password, "password", encoding),
                               _key(key), _signed(version, "version"))


def login_answer(name: Text, password: Text, challenge: int, key: KeyLike = None,
                 version: int = DEFAULT_VERSION, encoding: str = "utf-8") -> str:
    """The answer to a login challenge (a 32-bit number, signed or unsigned)."""
    return _core.login_answer(_bytes(name, "name", encoding), _bytes(password, "password", encoding),
                              _word(challenge, "challenge"), _key(key), _signed(version, "version"))


def verify_login_answer(name: Text, password: Text, challenge: int, answer: Text,
                        key: KeyLike = None, version: int = DEFAULT_VERSION,
                        encoding: str = "utf-8") -> bool:
    """Whether answer is the client's correct answer, compared in constant time (an answer of
    the wrong length is refused at once: its length is no secret)."""
    return _core.verify_login_answer(
        _bytes(name, "name", encoding), _bytes(password, "password", encoding),
        _word(challenge, "challenge"), _key(key), _signed(version, "version"),
        _bytes(answer, "answer", "ascii"))


def digest(data: Text, key: KeyLike = None, encoding: str = "utf-8") -> str:
    """The keyed digest text of data; without a key it is MD5's hexdigest."""
    return _core.digest_text(_bytes(data, "data", encoding), _key(key))


class Digester:
    """The keyed digest of an input that arrives in pieces; its state is wiped when it goes."""

    __slots__ = ("_digester",)

    def __init__(self, key: KeyLike = None) -> None:
        self._digester = _core.Digester(_key(key))

    def update(self, data: Text, encoding: str = "utf-8") -> "Digester":
        self._digester.update(_bytes(data, "data", encoding))
        return self

    def finish(self) -> str:
        """The digest text of everything absorbed; the digester then starts over."""
        return self._digester.finish()


# ---- time ---------------------------------------------------------------------------------

def _civil_datetime(seconds: int, millis: int, tz: _dt.tzinfo) -> _dt.datetime:
    c = _core.civil_from_seconds(seconds)
    return _dt.datetime(c.year, c.month, c.day, c.hour, c.minute, c.second, millis * 1000,
                        tzinfo=tz)


def datetime_from_seconds(seconds: int) -> _dt.datetime:
    """The UTC datetime of a signed 32-bit count of seconds since 1970 (the library's time_t)."""
    return _civil_datetime(_integer(seconds, "seconds", -(1 << 31), (1 << 31) - 1), 0, UTC)


def seconds_from_datetime(moment: _dt.datetime) -> int:
    """The library's time_t of a datetime (naive is UTC); ValueError outside the 32-bit range."""
    if moment.tzinfo is not None:
        moment = moment.astimezone(UTC)
    c = _core.CivilTime()
    c.year, c.month, c.day = moment.year, moment.month, moment.day
    c.hour, c.minute, c.second = moment.hour, moment.minute, moment.second
    seconds = _core.seconds_from_civil(c)
    if datetime_from_seconds(seconds).replace(tzinfo=None) != moment.replace(
            tzinfo=None, microsecond=0):
        raise ValueError(f"{moment.isoformat()} is outside the 32-bit count of seconds "
                         "(1901-12-13T20:45:52Z to 2038-01-19T03:14:07Z)")
    return seconds


@dataclass(frozen=True)
class InfoWord:
    """The fields of a time_u info word (a bigtime's low 16 bits carry the first three)."""

    flags: int = 0       # [0:255]; GOTO_FLAG marks a goto time
    dst_hours: int = 0   # [0:3]
    zone_hours: int = 0  # [-32:31]
    millis: int = 0      # [0:999]; a word from elsewhere may carry up to 65535

    @classmethod
    def unpack(cls, word: int) -> "InfoWord":
        f = _core.InfoWord.unpack(_word(word, "info word"))
        return cls(f.flags, f.dst_hours, f.zone_hours, f.millis)

    def pack(self) -> int:
        """The word; ValueError when a field is out of its range."""
        f = _core.InfoWord()
        f.flags = _integer(self.flags, "flags", 0, 255)
        f.dst_hours = _integer(self.dst_hours, "dst_hours", 0, 3)
        f.zone_hours = _integer(self.zone_hours, "zone_hours", -32, 31)
        f.millis = _integer(self.millis, "millis", 0, 999)
        return f.pack()

    @property
    def offset(self) -> _dt.timedelta:
        """How far the record's local time runs ahead of UTC: zone plus DST hours."""
        return _dt.timedelta(hours=self.zone_hours + self.dst_hours)


@dataclass(frozen=True)
class TimeU:
    """The 8-byte record: an info word and UTC seconds (signed 32 bits)."""

    info: int
    seconds: int

    def __post_init__(self) -> None:
        object.__setattr__(self, "info", _word(self.info, "info word"))
        object.__setattr__(self, "seconds", _signed(self.seconds, "seconds"))

    @property
    def fields(self) -> InfoWord:
        return InfoWord.unpack(self.info)

    def _millis(self) -> int:
        millis = self.fields.millis
        if millis > 999:
            raise ValueError(f"millis {millis} is out of its range 0 to 999: no datetime has it")
        return millis

    def utc(self) -> _dt.datetime:
        """The moment as an aware UTC datetime, with the record's millis."""
        return _civil_datetime(self.seconds, self._millis(), UTC)

    def local(self) -> _dt.datetime:
        """The record's local time, aware, with its zone and DST hours as the offset (the local
        seconds wrap modulo 2^32, as the library's breakdowns do)."""
        core = _core.TimeU(self.info, self.seconds)
        return _civil_datetime(core.local_seconds(), self._millis(),
                               _dt.timezone(self.fields.offset))

    @classmethod
    def from_datetime(cls, moment: _dt.datetime, dst_hours: int = 0, flags: int = 0) -> "TimeU":
        """The record of an aware datetime: its UTC seconds and millis, and its offset as zone
        hours (less dst_hours). The offset must be whole hours."""
        if moment.tzinfo is None or moment.utcoffset() is None:
            raise ValueError("from_datetime needs an aware datetime")
        offset = moment.utcoffset()
        if offset % _dt.timedelta(hours=1):
            raise ValueError(f"offset {offset} is not a whole number of hours")
        hours = offset // _dt.timedelta(hours=1)
        info = InfoWord(flags, dst_hours, hours - dst_hours, moment.microsecond // 1000).pack()
        return cls(info, seconds_from_datetime(moment))

    @classmethod
    def goto_time(cls, moment: _dt.datetime) -> "TimeU":
        """The goto time of a UTC date and time (naive is UTC), as GetSwappedGotoTime builds it."""
        seconds = seconds_from_datetime(moment)
        core = _core.TimeU.goto_time(_core.civil_from_seconds(seconds))
        return cls(core.info, core.seconds)


@dataclass(frozen=True)
class BigTime:
    """Milliseconds since 1970 shifted left by 16, an info word's low half below."""

    value: int

    def __post_init__(self) -> None:
        _integer(self.value, "bigtime", 0, (1 << 64) - 1)

    def time_u(self) -> TimeU:
        """The record: seconds wrap modulo 2^32 into a signed 32-bit count."""
        info, seconds = _core.bigtime_to_time_u(self.value)
        return TimeU(info, seconds)

    @property
    def fields(self) -> InfoWord:
        return InfoWord.unpack(self.value & 0xFFFF)

    def utc(self) -> _dt.datetime:
        return self.time_u().utc()

    def local(self) -> _dt.datetime:
        return self.time_u().local()


def format_iso8601_utc(seconds: int, millis: Optional[int] = None) -> str:
    """"2000-02-29T12:30:15Z", with ".123" when millis is given (0 to 999)."""
    return _core.format_iso8601_utc(_signed(seconds, "seconds"), millis)


def format_iso8601_local(time: TimeU) -> str:
    """The local time a record denotes, with its offset: "2000-02-29T18:30:15.123+06:00"."""
    return _core.format_iso8601_local(_core.TimeU(time.info, time.seconds))


def parse_iso8601(text: str) -> _dt.datetime:
    """"YYYY-MM-DDTHH:MM:SS" (a space may stand for the T, a Z may follow), a real UTC date and
    time within the 32-bit count of seconds, as an aware UTC datetime."""
    c = _core.parse_iso8601(_bytes(text, "text", "utf-8"))
    return _dt.datetime(c.year, c.month, c.day, c.hour, c.minute, c.second, tzinfo=UTC)
