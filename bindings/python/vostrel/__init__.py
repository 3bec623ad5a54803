"""VostrelLib for Python peers and tools.

The password strings a client presents, the keyed digest under them, a constant-time check of a
client's answer, and the time records (time_u, bigtime) with datetime conversions. It is the
library's C API with the library compiled in, so the results are the DLL's, bit for bit, and
every rule, range and refusal is the library's: a ValueError carries its sentence as it is.

Texts: a ``str`` is written in the function's ``encoding``: UTF-8 by default, or one of the
library's code pages (``"cp1252"``, ``"cp932"``, ``"iso-8859-2"``... by the names the tool takes),
tables made from Windows' own conversion, so the bytes are those a client under that code page
sends, on every system; Python's codecs play no part. The str is written into a buffer of the
package's own, wiped after the call, and nothing is cached on it. Any object with the buffer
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

from . import _vostrel as _core
from ._vostrel import (DEFAULT_VERSION, GOTO_FLAG, JOINED_FORM_ABOVE, Digester, Key, change_string,
                       datetime_from_seconds, digest, format_iso8601_utc, login_answer,
                       parse_iso8601, seconds_from_datetime, verify_login_answer)

__version__ = "1.0.0"
__all__ = [
    "BigTime", "DEFAULT_VERSION", "Digester", "GOTO_FLAG", "InfoWord", "JOINED_FORM_ABOVE", "Key",
    "TimeU", "UTC", "change_string", "datetime_from_seconds", "digest", "format_iso8601_local",
    "format_iso8601_utc", "login_answer", "parse_iso8601", "seconds_from_datetime",
    "verify_login_answer",
]


def __dir__() -> list:
    return sorted(__all__ + ["__version__"])


# DEFAULT_VERSION is the version a current client sends, 0x104001; above JOINED_FORM_ABOVE
# (0x104000) the name and the password are upper-cased and joined, at or below it the password
# alone is digested. GOTO_FLAG is the flag of a goto time in an info word. All three are the
# library's.
UTC = _dt.timezone.utc


# ---- time ---------------------------------------------------------------------------------
# datetime_from_seconds, seconds_from_datetime, parse_iso8601 and format_iso8601_utc are the
# extension's own; the classes below hold the records' words and fields as ints, and leave every
# rule of them (ranges, the offset, the bytes) to the library.

@_dataclass(frozen=True)
class InfoWord:
    """The fields of a time_u info word (a bigtime's low 16 bits carry the first three). Each
    field in its range, ValueError otherwise: millis as the word holds it, up to 65535 (a
    datetime takes 0 to 999)."""

    flags: int = 0       # [0:255]; GOTO_FLAG marks a goto time
    dst_hours: int = 0   # [0:3]
    zone_hours: int = 0  # [-32:31]
    millis: int = 0      # [0:65535]; a real count of milliseconds is 0 to 999

    def __post_init__(self) -> None:
        _core._pack_info(self.flags, self.dst_hours, self.zone_hours, self.millis)

    @classmethod
    def unpack(cls, word: int) -> "InfoWord":
        """Every field as the word holds it, millis above 999 included."""
        return cls(*_core._unpack_info(word))

    def pack(self) -> int:
        """The word: unpack(word).pack() == word for every 32-bit word."""
        return int(_core._pack_info(self.flags, self.dst_hours, self.zone_hours, self.millis))

    @classmethod
    def from_bytes(cls, data, byteorder: str) -> "InfoWord":
        """The fields of a word given as its 4 bytes (a bytes-like object) in a byte order,
        "little" (as an x86 client holds it) or "big", as int.from_bytes reads them."""
        return cls.unpack(_core._info_from_bytes(data, byteorder))

    def to_bytes(self, byteorder: str) -> bytes:
        """The word's 4 bytes in a byte order, "little" or "big", as int.to_bytes writes them."""
        return bytes(_core._info_to_bytes(self.pack(), byteorder))

    @property
    def offset(self) -> _dt.timedelta:
        """How far the record's local time runs ahead of UTC: zone plus DST hours (-32 to +34)."""
        return _dt.timedelta(hours=_core._offset_hours(self.flags, self.dst_hours,
                                                       self.zone_hours, self.millis))


@_dataclass(frozen=True)
class TimeU:
    """The 8-byte record: an info word (signed or unsigned 32 bits) and UTC seconds (a signed
    32-bit count: a value above 2^31 - 1 is refused, not wrapped)."""

    info: int
    seconds: int

    def __post_init__(self) -> None:
        info, seconds = _core._time_u_words(self.info, self.seconds)
        object.__setattr__(self, "info", info)
        object.__setattr__(self, "seconds", seconds)

    @property
    def fields(self) -> InfoWord:
        """The fields of the info word."""
        return InfoWord.unpack(self.info)

    def utc(self) -> _dt.datetime:
        """The moment as an aware UTC datetime, with the record's millis (ValueError when the
        field is above 999, which no datetime has)."""
        return _core._record_datetime(self.info, self.seconds, True)

    def local_clock(self) -> _dt.datetime:
        """The record's local clock reading as a naive datetime, for every offset (the local
        seconds wrap modulo 2^32, as the library's breakdowns do); fields.offset is its offset.
        With the record's millis when the field holds 0 to 999, else to the whole second, as
        the library's breakdowns read no millis (fields.millis gives the field)."""
        return _core._record_datetime(self.info, self.seconds, False)

    def local(self) -> _dt.datetime:
        """The record's moment (utc()) in its local time, aware, with its zone and DST hours as
        the offset: always the same moment as utc(), as format_iso8601_local's text is, even
        where the library's 32-bit clock reading (local_clock()) wraps past 2038-01-19T03:14:07.
        ValueError where format_iso8601_local gives one: millis above 999, and an offset of 24
        hours or more, which RFC 3339 cannot write and no datetime holds: local_clock() then
        gives the clock reading, and fields.offset the offset."""
        return _core._record_local(self.info, self.seconds)

    @classmethod
    def from_datetime(cls, moment: _dt.datetime, *, dst_hours: int = 0,
                      flags: int = 0) -> "TimeU":
        """The record of an aware datetime: its UTC seconds and millis, and its offset as zone
        hours (less dst_hours). The offset must be whole hours; a naive datetime is refused."""
        # The moment is read once, as datetime reads it: seconds, offset and microsecond alike.
        return cls(*_core._time_u_from_datetime(moment, dst_hours, flags))

    @classmethod
    def goto_time(cls, moment: _dt.datetime) -> "TimeU":
        """The goto time of an aware datetime's UTC date and time, as GetSwappedGotoTime builds
        it; a naive datetime is refused, and so is a fraction of a second, which a goto time
        cannot hold (ValueError)."""
        return cls(*_core._goto_time(moment))

    @classmethod
    def from_bytes(cls, data, byteorder: str) -> "TimeU":
        """The record of its 8 bytes as a capture holds them (a bytes-like object): the info
        word, then the seconds, each in a byte order, "little" (as an x86 client holds them) or
        "big"."""
        return cls(*_core._time_u_from_bytes(data, byteorder))

    def to_bytes(self, byteorder: str) -> bytes:
        """The record's 8 bytes, its info word then its seconds, in a byte order, "little" or
        "big"."""
        return bytes(_core._time_u_to_bytes(self.info, self.seconds, byteorder))


@_dataclass(frozen=True)
class BigTime:
    """Milliseconds since 1970 shifted left by 16, an info word's low half below."""

    value: int

    def __post_init__(self) -> None:
        _core._bigtime_to_time_u(self.value)

    def time_u(self) -> TimeU:
        """The record: seconds wrap modulo 2^32 into a signed 32-bit count, as the library's
        bigtime_to_time_u does."""
        return TimeU(*_core._bigtime_to_time_u(self.value))

    @classmethod
    def from_bytes(cls, data, byteorder: str) -> "BigTime":
        """The bigtime of its 8 bytes (a bytes-like object) in a byte order, "little" (as an
        x86 client holds it) or "big", as int.from_bytes reads them."""
        return cls(_core._bigtime_from_bytes(data, byteorder))

    def to_bytes(self, byteorder: str) -> bytes:
        """Its 8 bytes in a byte order, "little" or "big", as int.to_bytes writes them."""
        return bytes(_core._bigtime_to_bytes(self.value, byteorder))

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


def format_iso8601_local(time: TimeU) -> str:
    """The local time a record denotes, with its offset: "2000-02-29T18:30:15.123+06:00".
    ValueError when its millis is above 999 or its offset is 24 hours or more, which RFC 3339
    cannot write."""
    if not isinstance(time, TimeU):
        raise TypeError(f"expected a TimeU, not {type(time).__name__}")
    return str(_core._format_iso8601_local(time.info, time.seconds))
