"""VostrelLib for Python peers and tools.

The password strings a client presents, the keyed digest under them, a constant-time check of a
client's answer, and the time records (time_u, bigtime) with datetime conversions. It is the
library's C++ API with the core compiled in, so the results are the DLL's, bit for bit.

Texts: a ``str`` is encoded by the function's ``encoding`` (UTF-8 by default; ``"cp1252"`` and
the like reproduce what a client under that ANSI code page sends); any object with the buffer
protocol (``bytes``, ``bytearray``, ``memoryview``, ``array.array``, ``mmap``, numpy arrays) is
read in place: never copied, never written. ``key``, ``version`` and ``encoding`` are
keyword-only, in that order everywhere.

Secrets: a ``str`` or ``bytes`` password cannot be wiped by anyone, since neither can be
changed. Pass a ``bytearray`` and zero it (``buf[:] = bytes(len(buf))``) when you are done: the
package reads it in place and keeps no copy.

Errors are the package's own: ``TypeError`` for a wrong type, ``ValueError`` for a wrong value
(a message that names what is wrong and where, never a password or a key, and no chained
exception that holds one), ``LookupError`` for an unknown encoding.
"""
from __future__ import annotations

import datetime as _dt
from dataclasses import dataclass as _dataclass
from typing import Optional as _Optional

from . import _vostrel as _core
from ._vostrel import Digester, Key, change_string, digest, login_answer, verify_login_answer

__version__ = "1.0.0"
__all__ = [
    "BigTime", "DEFAULT_VERSION", "Digester", "GOTO_FLAG", "InfoWord", "JOINED_FORM_ABOVE", "Key",
    "TimeU", "UTC", "change_string", "datetime_from_seconds", "digest", "format_iso8601_local",
    "format_iso8601_utc", "login_answer", "parse_iso8601", "seconds_from_datetime",
    "verify_login_answer",
]


def __dir__() -> list:
    return sorted(__all__ + ["__version__"])


#: The version a current client sends, 0x104001; above JOINED_FORM_ABOVE (0x104000) the name
#: and the password are upper-cased and joined, at or below it the password alone is digested.
DEFAULT_VERSION = 0x104001
JOINED_FORM_ABOVE = _core.JOINED_FORM_ABOVE
#: The flag of a goto time in an info word.
GOTO_FLAG = _core.GOTO_FLAG
UTC = _dt.timezone.utc

_INT32_MIN, _INT32_MAX = -(1 << 31), (1 << 31) - 1


def _integer(value: int, what: str, low: int, high: int) -> int:
    if not isinstance(value, int) or isinstance(value, bool):
        raise TypeError(f"{what}: expected an int, not {type(value).__name__}")
    if not low <= value <= high:
        raise ValueError(f"{what} {value} is out of range: expected {low} to {high}")
    return value


def _word(value: int, what: str) -> int:
    """A 32-bit word given signed or unsigned, as unsigned."""
    return _integer(value, what, _INT32_MIN, (1 << 32) - 1) & 0xFFFFFFFF


def _seconds(value: int, what: str = "seconds") -> int:
    """A signed 32-bit count of seconds; a value above 2^31 - 1 is refused, not wrapped."""
    if isinstance(value, int) and not isinstance(value, bool) and _INT32_MAX < value < 1 << 32:
        raise ValueError(f"{what} {value} is out of range: expected {_INT32_MIN} to {_INT32_MAX} "
                         f"(a signed 32-bit count; the word {value:#x} is {value - (1 << 32)})")
    return _integer(value, what, _INT32_MIN, _INT32_MAX)


# ---- time ---------------------------------------------------------------------------------

def _civil_datetime(seconds: int, millis: int, tz: _Optional[_dt.tzinfo]) -> _dt.datetime:
    c = _core.civil_from_seconds(seconds)
    return _dt.datetime(c.year, c.month, c.day, c.hour, c.minute, c.second, millis * 1000,
                        tzinfo=tz)


def datetime_from_seconds(seconds: int) -> _dt.datetime:
    """The UTC datetime of a signed 32-bit count of seconds since 1970 (the library's time_t)."""
    return _civil_datetime(_seconds(seconds), 0, UTC)


def seconds_from_datetime(moment: _dt.datetime) -> int:
    """The library's time_t of a datetime (naive is UTC), to the whole second; ValueError outside
    the 32-bit range."""
    if not isinstance(moment, _dt.datetime):
        raise TypeError(f"expected a datetime, not {type(moment).__name__}")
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


@_dataclass(frozen=True)
class InfoWord:
    """The fields of a time_u info word (a bigtime's low 16 bits carry the first three)."""

    flags: int = 0       # [0:255]; GOTO_FLAG marks a goto time
    dst_hours: int = 0   # [0:3]
    zone_hours: int = 0  # [-32:31]
    millis: int = 0      # [0:999]; a word from elsewhere may carry up to 65535

    @classmethod
    def unpack(cls, word: int) -> "InfoWord":
        """Every field as the word holds it, millis above 999 included."""
        f = _core.InfoWord.unpack(_word(word, "info word"))
        return cls(f.flags, f.dst_hours, f.zone_hours, f.millis)

    def pack(self) -> int:
        """The word; ValueError when a field is out of its range."""
        f = _core.InfoWord()
        f.flags = _integer(self.flags, "flags", 0, 255)
        f.dst_hours = _integer(self.dst_hours, "dst_hours", 0, 3)
        f.zone_hours = _integer(self.zone_hours, "zone_hours", -32, 31)
        f.millis = _integer(self.millis, "millis", 0, 999)
        return int(f.pack())

    @property
    def offset(self) -> _dt.timedelta:
        """How far the record's local time runs ahead of UTC: zone plus DST hours (-32 to +34)."""
        return _dt.timedelta(hours=self.zone_hours + self.dst_hours)


@_dataclass(frozen=True)
class TimeU:
    """The 8-byte record: an info word (signed or unsigned 32 bits) and UTC seconds (a signed
    32-bit count: a value above 2^31 - 1 is refused, not wrapped)."""

    info: int
    seconds: int

    def __post_init__(self) -> None:
        object.__setattr__(self, "info", _word(self.info, "info word"))
        object.__setattr__(self, "seconds", _seconds(self.seconds))

    @property
    def fields(self) -> InfoWord:
        """The fields of the info word."""
        return InfoWord.unpack(self.info)

    def _millis(self) -> int:
        millis = self.fields.millis
        if millis > 999:
            raise ValueError(f"millis {millis} is out of its range 0 to 999: no datetime has it")
        return millis

    def utc(self) -> _dt.datetime:
        """The moment as an aware UTC datetime, with the record's millis."""
        return _civil_datetime(self.seconds, self._millis(), UTC)

    def local_clock(self) -> _dt.datetime:
        """The record's local clock reading as a naive datetime, for every offset (the local
        seconds wrap modulo 2^32, as the library's breakdowns do); fields.offset is its offset."""
        core = _core.TimeU(self.info, self.seconds)
        return _civil_datetime(core.local_seconds(), self._millis(), None)

    def local(self) -> _dt.datetime:
        """The record's local time, aware, with its zone and DST hours as the offset. ValueError
        for an offset of 24 hours or more, which datetime cannot hold: local_clock() then gives
        the clock reading, and fields.offset the offset."""
        offset = self.fields.offset
        if abs(offset) >= _dt.timedelta(hours=24):
            hours = offset // _dt.timedelta(hours=1)
            raise ValueError(f"offset {hours:+d} hours: a datetime's offset must be under 24 "
                             "hours; local_clock() gives the clock reading")
        return self.local_clock().replace(tzinfo=_dt.timezone(offset))

    @classmethod
    def from_datetime(cls, moment: _dt.datetime, *, dst_hours: int = 0,
                      flags: int = 0) -> "TimeU":
        """The record of an aware datetime: its UTC seconds and millis, and its offset as zone
        hours (less dst_hours). The offset must be whole hours."""
        offset = moment.utcoffset()
        if offset is None:
            raise ValueError("from_datetime needs an aware datetime")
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


@_dataclass(frozen=True)
class BigTime:
    """Milliseconds since 1970 shifted left by 16, an info word's low half below."""

    value: int

    def __post_init__(self) -> None:
        _integer(self.value, "bigtime", 0, (1 << 64) - 1)

    def time_u(self) -> TimeU:
        """The record: seconds wrap modulo 2^32 into a signed 32-bit count, as the library's
        bigtime_to_time_u does."""
        info, seconds = _core.bigtime_to_time_u(self.value)
        return TimeU(info, seconds)

    @property
    def fields(self) -> InfoWord:
        """The fields its low 16 bits carry (flags, dst and zone hours) and its millis."""
        return InfoWord.unpack(self.time_u().info)

    def utc(self) -> _dt.datetime:
        """The moment of its time_u as an aware UTC datetime."""
        return self.time_u().utc()

    def local(self) -> _dt.datetime:
        """The local time of its time_u (see TimeU.local)."""
        return self.time_u().local()


def format_iso8601_utc(seconds: int, millis: _Optional[int] = None) -> str:
    """"2000-02-29T12:30:15Z", with ".123" when millis is given (0 to 999)."""
    if millis is not None:
        _integer(millis, "millis", 0, 999)
    return str(_core.format_iso8601_utc(_seconds(seconds), millis))


def format_iso8601_local(time: TimeU) -> str:
    """The local time a record denotes, with its offset: "2000-02-29T18:30:15.123+06:00".
    ValueError when its millis is above 999 or its offset is 24 hours or more, which RFC 3339
    cannot write."""
    if not isinstance(time, TimeU):
        raise TypeError(f"expected a TimeU, not {type(time).__name__}")
    return str(_core.format_iso8601_local(_core.TimeU(time.info, time.seconds)))


def parse_iso8601(text: str) -> _dt.datetime:
    """"YYYY-MM-DDTHH:MM:SS", then optionally ".mmm" (one to three digits) and "Z" or "+HH:MM"
    (no zone is UTC; a space may stand for the T): every text the format functions write. A
    real date and time within the 32-bit count of seconds, as an aware UTC datetime with its
    millis."""
    if not isinstance(text, str):
        raise TypeError(f"expected a str, not {type(text).__name__}")
    seconds, millis = _core.parse_iso8601_time(text)
    return _civil_datetime(seconds, millis or 0, UTC)
