// The time functions: datetimes of the library's seconds and back, the ISO 8601 texts, and the
// pieces of the records (info words, time_u, bigtime) that the package's Python classes hold.
// Every rule and range is the C API's; what is here reads and makes datetimes. A naive datetime
// is refused everywhere: Python reads one as local time, the library has none.
#include "extension.h"  // Python.h first, as datetime.h needs

#include <datetime.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "text.h"

namespace vostrel::python {

bool ImportTime() {
    PyDateTime_IMPORT;
    return PyDateTimeAPI != nullptr;
}

namespace {

// A datetime of the library's UTC seconds (or a clock reading), with tzinfo (or none: naive).
PyObject* DateTimeOf(std::int32_t seconds, std::uint32_t millis, PyObject* tzinfo) {
    vostrel_civil c;
    vostrel_civil_from_seconds(seconds, &c);
    PyObject* result = PyDateTimeAPI->DateTime_FromDateAndTime(
        c.year, c.month, c.day, c.hour, c.minute, c.second, static_cast<int>(millis) * 1000, tzinfo,
        PyDateTimeAPI->DateTimeType);
    if (result == nullptr) throw Raised{};
    return result;
}

// The fields of a datetime (or of a date and time that datetime made), to the second, written
// in place (a copy of fields just written one by one would be read back before they land).
void ReadFields(PyObject* moment, vostrel_civil& c) {
    c.year = PyDateTime_GET_YEAR(moment);
    c.month = PyDateTime_GET_MONTH(moment);
    c.day = PyDateTime_GET_DAY(moment);
    c.hour = PyDateTime_DATE_GET_HOUR(moment);
    c.minute = PyDateTime_DATE_GET_MINUTE(moment);
    c.second = PyDateTime_DATE_GET_SECOND(moment);
    c.weekday = 0;
    c.yearday = 0;
}

constexpr long long kMicrosPerSecond = 1000000;

// An aware datetime read once: its offset, and its UTC fields where datetime can hold them.
struct Aware {
    PyObject* moment;
    long long offset_micros;  // datetime's own utcoffset: under 24 hours either way
    vostrel_civil utc;
    bool has_utc;  // false when the UTC time lies beyond datetime's years 1 to 9999
};

// datetime's own isoformat of a moment: a subclass's methods play no part.
std::string IsoFormatOf(PyObject* moment) {
    PyObject* text = PyObject_CallMethod(reinterpret_cast<PyObject*>(PyDateTimeAPI->DateTimeType),
                                         "isoformat", "O", moment);
    if (text == nullptr) throw Raised{};
    std::string result = PyUnicode_Check(text) ? Utf8Of(text) : "?";
    Py_DECREF(text);
    return result;
}

// Reads an aware datetime as datetime itself does (its tzinfo's utcoffset, checked by
// datetime's own method, and datetime's own arithmetic), so that no method of a subclass runs
// and every field is read from one offset. TypeError for what is no datetime; ValueError for a
// naive one, whose moment Python and the library read differently (a translation of Python's
// type: the library never sees a naive datetime).
void ReadAware(PyObject* moment, Aware& a) {
    if (!PyDateTime_Check(moment)) TypeError("expected a datetime, not " + TypeName(moment));
    a.moment = moment;
    a.offset_micros = 0;
    a.has_utc = false;
    if (PyDateTime_DATE_GET_TZINFO(moment) == PyDateTime_TimeZone_UTC) {
        ReadFields(moment, a.utc);
        a.has_utc = true;
        return;
    }
    PyObject* given = PyObject_CallMethod(reinterpret_cast<PyObject*>(PyDateTimeAPI->DateTimeType),
                                          "utcoffset", "O", moment);
    if (given == nullptr) throw Raised{};
    if (given == Py_None) {
        Py_DECREF(given);
        ValueError(IsoFormatOf(moment) +
                   " is a naive datetime: give its tzinfo (UTC is datetime.timezone.utc); "
                   "Python reads a naive datetime as local time, the library reads none");
    }
    // datetime's utcoffset gives a timedelta (or a subclass of one) under 24 hours.
    const int days = PyDateTime_DELTA_GET_DAYS(given);
    const int seconds = PyDateTime_DELTA_GET_SECONDS(given);
    const int micros = PyDateTime_DELTA_GET_MICROSECONDS(given);
    Py_DECREF(given);
    a.offset_micros = (static_cast<long long>(days) * 86400 + seconds) * kMicrosPerSecond + micros;
    PyObject* offset = PyDelta_FromDSU(days, seconds, micros);
    if (offset == nullptr) throw Raised{};
    PyObject* local = PyDateTimeAPI->DateTime_FromDateAndTime(
        PyDateTime_GET_YEAR(moment), PyDateTime_GET_MONTH(moment), PyDateTime_GET_DAY(moment),
        PyDateTime_DATE_GET_HOUR(moment), PyDateTime_DATE_GET_MINUTE(moment),
        PyDateTime_DATE_GET_SECOND(moment), PyDateTime_DATE_GET_MICROSECOND(moment), Py_None,
        PyDateTimeAPI->DateTimeType);
    PyObject* utc = local != nullptr ? PyNumber_Subtract(local, offset) : nullptr;
    Py_XDECREF(local);
    Py_DECREF(offset);
    if (utc == nullptr) {
        // Beyond datetime's years: the library's reading of the moment refuses it.
        if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw Raised{};
        PyErr_Clear();
        return;
    }
    ReadFields(utc, a.utc);
    a.has_utc = true;
    Py_DECREF(utc);
}

// The library's refusal of a moment outside the 32-bit count of seconds: its ISO 8601 reader
// given the moment's text, the datetime's own fields and offset (to the minute, all the text can
// write: an offset with seconds is given as the UTC time, where datetime holds it).
[[noreturn]] void OutsideSeconds(const Aware& a) {
    vostrel_civil c;
    ReadFields(a.moment, c);
    long long offset_minutes = a.offset_micros / (60 * kMicrosPerSecond);
    if (a.offset_micros % (60 * kMicrosPerSecond) != 0 && a.has_utc) {
        c = a.utc;
        offset_minutes = 0;
    }
    const long long minutes = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    char text[48];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02lld:%02lld",
                                c.year, c.month, c.day, c.hour, c.minute, c.second,
                                offset_minutes < 0 ? '-' : '+', minutes / 60, minutes % 60);
    vostrel_iso8601_time ignored;
    vostrel_error error;
    if (vostrel_parse_iso8601(text, static_cast<std::size_t>(n), &ignored, &error) != VOSTREL_OK) {
        Refused(error);
    }
    // Unreachable: the library's count of seconds did not hold the moment.
    PyErr_SetString(PyExc_SystemError, "the library took a moment that its count cannot hold");
    throw Raised{};
}

// The library's seconds of an aware datetime, to the whole second. The count wraps modulo 2^32:
// a moment whose seconds do not give back its fields lies outside it.
std::int32_t SecondsOf(const Aware& a) {
    if (a.has_utc) {
        const std::int32_t seconds = vostrel_seconds_from_civil(&a.utc);
        vostrel_civil back;
        vostrel_civil_from_seconds(seconds, &back);
        if (back.year == a.utc.year && back.month == a.utc.month && back.day == a.utc.day &&
            back.hour == a.utc.hour && back.minute == a.utc.minute && back.second == a.utc.second) {
            return seconds;
        }
    }
    OutsideSeconds(a);
}

PyObject* Pair(vostrel_time_u t) {
    return Py_BuildValue("(Ii)", t.info, t.seconds);
}

PyObject* Text(const char* text, std::size_t length) {
    return PyUnicode_FromStringAndSize(text, static_cast<Py_ssize_t>(length));
}

PyObject* DatetimeFromSeconds(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"datetime_from_seconds", {"seconds"}, 1, 1};
        PyObject* a[1];
        ParseArgs(kSig, args, nargs, kwnames, a);
        return DateTimeOf(Seconds(a[0]), 0, PyDateTime_TimeZone_UTC);
    });
}

PyObject* SecondsFromDatetime(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"seconds_from_datetime", {"moment"}, 1, 1};
        PyObject* a[1];
        ParseArgs(kSig, args, nargs, kwnames, a);
        Aware moment;
        ReadAware(a[0], moment);
        return PyLong_FromLong(SecondsOf(moment));
    });
}

// The moment of utc (a UTC datetime, whose reference this takes) at an offset from UTC.
PyObject* AtOffset(PyObject* utc, int offset_seconds) {
    PyObject* const offset = PyDelta_FromDSU(0, offset_seconds, 0);
    PyObject* const zone = offset != nullptr ? PyTimeZone_FromOffset(offset) : nullptr;
    Py_XDECREF(offset);
    PyObject* const local =
        zone != nullptr
            ? PyObject_CallMethod(reinterpret_cast<PyObject*>(PyDateTimeAPI->DateTimeType),
                                  "astimezone", "OO", utc, zone)
            : nullptr;
    Py_XDECREF(zone);
    Py_DECREF(utc);
    if (local == nullptr) throw Raised{};
    return local;
}

PyObject* ParseIso8601(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"parse_iso8601", {"text"}, 1, 1};
        PyObject* a[1];
        ParseArgs(kSig, args, nargs, kwnames, a);
        PyObject* const text = a[0];
        if (!PyUnicode_Check(text)) TypeError("expected a str, not " + TypeName(text));
        // The text as UTF-8, read in place when it is ASCII; the library quotes it in its refusal.
        std::string copy;
        std::string_view view;
        if (const std::optional<std::string_view> ascii = AsciiOf(text)) {
            view = *ascii;
        } else {
            copy = Utf8Of(text);
            view = copy;
        }
        vostrel_iso8601_time t;
        vostrel_error error;
        Check(vostrel_parse_iso8601(view.data(), view.size(), &t, &error), error);
        PyObject* const utc = DateTimeOf(
            t.seconds, t.millis == VOSTREL_NO_MILLIS ? 0 : static_cast<std::uint32_t>(t.millis),
            PyDateTime_TimeZone_UTC);
        if (t.has_offset == 0) return utc;
        // The moment at the text's offset, as datetime.fromisoformat gives it (+00:00 is UTC).
        return AtOffset(utc, t.offset_minutes * 60);
    });
}

// millis=: None for none, else an int the library checks (the C API's int32_t, whose -1 stands
// for none, so the negative ints are left out of what is taken).
std::int32_t MillisArg(PyObject* millis) {
    if (millis == nullptr || millis == Py_None) return VOSTREL_NO_MILLIS;
    return static_cast<std::int32_t>(Integer(millis, "millis", 0, INT32_MAX));
}

PyObject* FormatIso8601Utc(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"format_iso8601_utc", {"seconds", "millis"}, 2, 1};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        char text[VOSTREL_ISO8601_CAPACITY];
        std::size_t length = 0;
        vostrel_error error;
        Check(vostrel_format_iso8601_utc(Seconds(a[0]), MillisArg(a[1]), text, &length, &error),
              error);
        return Text(text, length);
    });
}

// ---- the records' pieces, for the package's classes -----------------------------------------

// A time_u given as two ints: the info word signed or unsigned, the seconds a signed 32-bit
// count.
vostrel_time_u TimeUOf(PyObject* info, PyObject* seconds) {
    return {Word(info, "info word"), Seconds(seconds)};
}

PyObject* TimeUWords(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"time_u_words", {"info", "seconds"}, 2, 2};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        return Pair(TimeUOf(a[0], a[1]));
    });
}

// The local text of a record, with its millis; the library's refusal for millis above 999 or
// an offset it cannot write.
std::string LocalText(vostrel_time_u t) {
    char text[VOSTREL_ISO8601_CAPACITY];
    std::size_t length = 0;
    vostrel_error error;
    Check(vostrel_format_iso8601_local(t, 1, text, &length, &error), error);
    return {text, length};
}

PyObject* FormatIso8601Local(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"format_iso8601_local", {"info", "seconds"}, 2, 2};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const std::string text = LocalText(TimeUOf(a[0], a[1]));
        return Text(text.data(), text.size());
    });
}

// Whether the library takes millis as the count of a moment (0 to 999: a bigtime's reading,
// which writes no text); else false, with the refusal the ISO 8601 texts give, whose words fit
// a datetime's moment.
bool MomentMillis(std::uint32_t millis, vostrel_error* error) {
    std::uint64_t bigtime = 0;
    if (vostrel_bigtime_from_moment(0, millis, 0, &bigtime, nullptr) == VOSTREL_OK) return true;
    char text[VOSTREL_ISO8601_CAPACITY];
    std::size_t length = 0;
    (void)vostrel_format_iso8601_utc(0, static_cast<std::int32_t>(millis), text, &length, error);
    return false;
}

// The datetime of a record: utc=True for its UTC moment, else its naive local clock reading.
// Its millis when the library takes the field as a moment's; otherwise, for the clock reading,
// the whole second (as the library's breakdowns, which read no millis), and for the moment the
// library's refusal.
PyObject* RecordDatetime(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"record_datetime", {"info", "seconds", "utc"}, 3, 3};
        PyObject* a[3];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const vostrel_time_u t = TimeUOf(a[0], a[1]);
        const bool utc = PyObject_IsTrue(a[2]) == 1;
        vostrel_info fields;
        vostrel_info_unpack(t.info, &fields);
        std::uint32_t millis = fields.millis;
        vostrel_error error;
        if (!MomentMillis(millis, &error)) {
            if (utc) Refused(error);
            millis = 0;
        }
        return utc ? DateTimeOf(t.seconds, millis, PyDateTime_TimeZone_UTC)
                   : DateTimeOf(vostrel_time_u_local_seconds(t), millis, Py_None);
    });
}

// The record's moment at its offset, as an aware datetime, where the library writes its local
// text (an offset RFC 3339 writes is one datetime holds); the library's refusal otherwise.
PyObject* RecordLocal(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"record_local", {"info", "seconds"}, 2, 2};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const vostrel_time_u t = TimeUOf(a[0], a[1]);
        (void)LocalText(t);
        vostrel_info fields;
        vostrel_info_unpack(t.info, &fields);
        PyObject* const utc = DateTimeOf(t.seconds, fields.millis, PyDateTime_TimeZone_UTC);
        return AtOffset(utc, vostrel_info_offset_hours(&fields) * 3600);
    });
}

PyObject* UnpackInfo(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"unpack_info", {"word"}, 1, 1};
        PyObject* a[1];
        ParseArgs(kSig, args, nargs, kwnames, a);
        vostrel_info f;
        vostrel_info_unpack(Word(a[0], "info word"), &f);
        return Py_BuildValue("(IIiI)", f.flags, f.dst_hours, f.zone_hours, f.millis);
    });
}

// The fields of an info word as the C API's types hold them; the library checks their ranges.
vostrel_info InfoOf(PyObject* const* a) {
    vostrel_info f;
    f.flags = static_cast<std::uint32_t>(Integer(a[0], "flags", 0, UINT32_MAX));
    f.dst_hours = static_cast<std::uint32_t>(Integer(a[1], "dst_hours", 0, UINT32_MAX));
    f.zone_hours = static_cast<std::int32_t>(Integer(a[2], "zone_hours", INT32_MIN, INT32_MAX));
    f.millis = static_cast<std::uint32_t>(Integer(a[3], "millis", 0, UINT32_MAX));
    return f;
}

std::uint32_t Pack(const vostrel_info& fields) {
    std::uint32_t word = 0;
    vostrel_error error;
    Check(vostrel_info_pack(&fields, &word, &error), error);
    return word;
}

PyObject* PackInfo(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{
            "pack_info", {"flags", "dst_hours", "zone_hours", "millis"}, 4, 4};
        PyObject* a[4];
        ParseArgs(kSig, args, nargs, kwnames, a);
        return PyLong_FromUnsignedLong(Pack(InfoOf(a)));
    });
}

PyObject* OffsetHours(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{
            "offset_hours", {"flags", "dst_hours", "zone_hours", "millis"}, 4, 4};
        PyObject* a[4];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const vostrel_info fields = InfoOf(a);
        return PyLong_FromLong(vostrel_info_offset_hours(&fields));
    });
}

// The record of an aware datetime, read once: its UTC seconds and millis, and its offset as zone
// hours beside dst_hours. The offset must be whole hours, as the record's fields are: the one
// translation of a datetime's offset into them.
PyObject* TimeUFromDatetime(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"time_u_from_datetime", {"moment", "dst_hours", "flags"}, 3, 3};
        PyObject* a[3];
        ParseArgs(kSig, args, nargs, kwnames, a);
        Aware moment;
        ReadAware(a[0], moment);
        const std::int32_t seconds = SecondsOf(moment);
        constexpr long long kMicrosPerHour = 3600 * kMicrosPerSecond;
        if (moment.offset_micros % kMicrosPerHour != 0) {
            PyObject* offset =
                PyDelta_FromDSU(0, static_cast<int>(moment.offset_micros / kMicrosPerSecond),
                                static_cast<int>(moment.offset_micros % kMicrosPerSecond));
            PyObject* text = offset != nullptr ? PyObject_Str(offset) : nullptr;
            Py_XDECREF(offset);
            if (text == nullptr) throw Raised{};
            const std::string shown = Utf8Of(text);
            Py_DECREF(text);
            ValueError("offset " + shown + " is not a whole number of hours");
        }
        vostrel_info fields;
        fields.flags = static_cast<std::uint32_t>(Integer(a[2], "flags", 0, UINT32_MAX));
        fields.dst_hours = static_cast<std::uint32_t>(Integer(a[1], "dst_hours", 0, UINT32_MAX));
        // The zone hours are the offset less the DST hours; a dst_hours the word cannot hold is
        // refused before them.
        const long long zone = moment.offset_micros / kMicrosPerHour - fields.dst_hours;
        fields.zone_hours = static_cast<std::int32_t>(zone < INT32_MIN ? INT32_MIN : zone);
        fields.millis = static_cast<std::uint32_t>(PyDateTime_DATE_GET_MICROSECOND(a[0]) / 1000);
        return Pair({Pack(fields), seconds});
    });
}

// The goto time of an aware datetime's UTC date and time, read by the library from the
// moment's text (with its millis when it has a fraction, which the library refuses: a goto time
// cannot hold one).
PyObject* GotoTime(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"goto_time", {"moment"}, 1, 1};
        PyObject* a[1];
        ParseArgs(kSig, args, nargs, kwnames, a);
        Aware moment;
        ReadAware(a[0], moment);
        const std::int32_t seconds = SecondsOf(moment);
        const int micro = PyDateTime_DATE_GET_MICROSECOND(a[0]);
        char text[VOSTREL_ISO8601_CAPACITY];
        std::size_t length = 0;
        vostrel_error error;
        Check(vostrel_format_iso8601_utc(seconds, micro != 0 ? micro / 1000 : VOSTREL_NO_MILLIS,
                                         text, &length, &error),
              error);
        vostrel_time_u t;
        Check(vostrel_parse_goto_time(text, length, &t, &error), error);
        return Pair(t);
    });
}

// A bigtime given as an int: the C API's unsigned 64 bits.
std::uint64_t BigtimeOf(PyObject* value) {
    if (!PyLong_Check(value) || PyBool_Check(value)) {
        TypeError("bigtime: expected an int, not " + TypeName(value));
    }
    const unsigned long long v = PyLong_AsUnsignedLongLong(value);
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        PyErr_Clear();
        OutOfRange(value, "bigtime", 0, UINT64_MAX);
    }
    return v;
}

PyObject* BigtimeToTimeU(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"bigtime_to_time_u", {"value"}, 1, 1};
        PyObject* a[1];
        ParseArgs(kSig, args, nargs, kwnames, a);
        return Pair(vostrel_bigtime_to_time_u(BigtimeOf(a[0])));
    });
}

// ---- the records as bytes, in the library's layout --------------------------------------------

// byteorder= as int.from_bytes takes it: "little" (the records' own order, 1) or "big" (0).
int LittleEndianArg(PyObject* order) {
    if (!PyUnicode_Check(order)) TypeError("byteorder: expected a str, not " + TypeName(order));
    if (PyUnicode_CompareWithASCIIString(order, "little") == 0) return 1;
    if (PyUnicode_CompareWithASCIIString(order, "big") == 0) return 0;
    ValueError("byteorder must be either 'little' or 'big'");
}

// The bytes of a record of a kind, read in place: a bytes-like object of the record's size.
const std::uint8_t* RecordBytes(const TextArg& data, const char* kind, std::size_t size) {
    const std::string_view bytes = data.view();
    vostrel_error error;
    Check(vostrel_record_size_check(kind, bytes.size(), size, &error), error);
    return reinterpret_cast<const std::uint8_t*>(bytes.data());
}

PyObject* BytesObject(const std::uint8_t* bytes, std::size_t size) {
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes),
                                     static_cast<Py_ssize_t>(size));
}

// An info word's bytes are the first of a time_u's: the library writes the word first.
PyObject* InfoFromBytes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"info_from_bytes", {"data", "byteorder"}, 2, 2};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const int little = LittleEndianArg(a[1]);
        const TextArg data(a[0], "data", kUtf8, StrIs::kRefused);
        std::uint8_t record[VOSTREL_TIME_U_BYTES] = {};
        std::memcpy(record, RecordBytes(data, "an info word", VOSTREL_INFO_WORD_BYTES),
                    VOSTREL_INFO_WORD_BYTES);
        return PyLong_FromUnsignedLong(vostrel_time_u_from_bytes(record, little).info);
    });
}

PyObject* InfoToBytes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"info_to_bytes", {"word", "byteorder"}, 2, 2};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        std::uint8_t record[VOSTREL_TIME_U_BYTES];
        vostrel_time_u_to_bytes({Word(a[0], "info word"), 0}, LittleEndianArg(a[1]), record);
        return BytesObject(record, VOSTREL_INFO_WORD_BYTES);
    });
}

PyObject* TimeUFromBytes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"time_u_from_bytes", {"data", "byteorder"}, 2, 2};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const int little = LittleEndianArg(a[1]);
        const TextArg data(a[0], "data", kUtf8, StrIs::kRefused);
        return Pair(
            vostrel_time_u_from_bytes(RecordBytes(data, "a time_u", VOSTREL_TIME_U_BYTES), little));
    });
}

PyObject* TimeUToBytes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"time_u_to_bytes", {"info", "seconds", "byteorder"}, 3, 3};
        PyObject* a[3];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const vostrel_time_u t = TimeUOf(a[0], a[1]);
        std::uint8_t out[VOSTREL_TIME_U_BYTES];
        vostrel_time_u_to_bytes(t, LittleEndianArg(a[2]), out);
        return BytesObject(out, sizeof out);
    });
}

PyObject* BigtimeFromBytes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"bigtime_from_bytes", {"data", "byteorder"}, 2, 2};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const int little = LittleEndianArg(a[1]);
        const TextArg data(a[0], "data", kUtf8, StrIs::kRefused);
        return PyLong_FromUnsignedLongLong(vostrel_bigtime_from_bytes(
            RecordBytes(data, "a bigtime", VOSTREL_BIGTIME_BYTES), little));
    });
}

PyObject* BigtimeToBytes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"bigtime_to_bytes", {"value", "byteorder"}, 2, 2};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        std::uint8_t out[VOSTREL_BIGTIME_BYTES];
        vostrel_bigtime_to_bytes(BigtimeOf(a[0]), LittleEndianArg(a[1]), out);
        return BytesObject(out, sizeof out);
    });
}

}  // namespace

PyMethodDef g_time_functions[] = {
    {"datetime_from_seconds", Fast(DatetimeFromSeconds), METH_FASTCALL | METH_KEYWORDS,
     "datetime_from_seconds(seconds)\n--\n\n"
     "The UTC datetime of a signed 32-bit count of seconds since 1970 (the library's time_t)."},
    {"seconds_from_datetime", Fast(SecondsFromDatetime), METH_FASTCALL | METH_KEYWORDS,
     "seconds_from_datetime(moment)\n--\n\n"
     "The library's time_t of an aware datetime, to the whole second. ValueError for a naive\n"
     "datetime (Python reads one as local time), and for a moment outside the 32-bit range."},
    {"parse_iso8601", Fast(ParseIso8601), METH_FASTCALL | METH_KEYWORDS,
     "parse_iso8601(text)\n--\n\n"
     "\"YYYY-MM-DDTHH:MM:SS\", then optionally \".mmm\" (one to three digits) and \"Z\" or\n"
     "\"+HH:MM\" (no zone is UTC; a space may stand for the T): every text the format\n"
     "functions write. A real date and time within the 32-bit count of seconds, as an aware\n"
     "datetime with its millis at the text's offset (UTC for Z or no zone), as\n"
     "datetime.fromisoformat gives it; ValueError otherwise."},
    {"format_iso8601_utc", Fast(FormatIso8601Utc), METH_FASTCALL | METH_KEYWORDS,
     "format_iso8601_utc(seconds, millis=None)\n--\n\n"
     "\"2000-02-29T12:30:15Z\", with \".123\" when millis is given (0 to 999)."},
    {"_format_iso8601_local", Fast(FormatIso8601Local), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_time_u_words", Fast(TimeUWords), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_record_datetime", Fast(RecordDatetime), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_record_local", Fast(RecordLocal), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_unpack_info", Fast(UnpackInfo), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_pack_info", Fast(PackInfo), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_offset_hours", Fast(OffsetHours), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_time_u_from_datetime", Fast(TimeUFromDatetime), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_goto_time", Fast(GotoTime), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_bigtime_to_time_u", Fast(BigtimeToTimeU), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_info_from_bytes", Fast(InfoFromBytes), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_info_to_bytes", Fast(InfoToBytes), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_time_u_from_bytes", Fast(TimeUFromBytes), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_time_u_to_bytes", Fast(TimeUToBytes), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_bigtime_from_bytes", Fast(BigtimeFromBytes), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_bigtime_to_bytes", Fast(BigtimeToBytes), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {nullptr, nullptr, 0, nullptr}};

}  // namespace vostrel::python
