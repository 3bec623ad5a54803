// The time functions: datetimes of the library's seconds and back, the ISO 8601 texts, and the
// pieces of the records (info words, time_u, bigtime) that the package's Python classes hold.
// A naive datetime is refused everywhere: Python reads one as local time, the library has none.
#include "extension.h"  // Python.h first, as datetime.h needs

#include <datetime.h>

#include <algorithm>
#include <climits>
#include <string>

#include "text.h"
#include "time/records.h"

namespace vostrel::python {

namespace cal = vostrel::time;

bool ImportTime() {
    PyDateTime_IMPORT;
    return PyDateTimeAPI != nullptr;
}

namespace {

// A datetime of the library's UTC seconds (or a clock reading), with tzinfo (or none: naive).
PyObject* DateTimeOf(std::int32_t seconds, std::uint32_t millis, PyObject* tzinfo) {
    const CivilTime c = civil_from_seconds(seconds);
    PyObject* result = PyDateTimeAPI->DateTime_FromDateAndTime(
        c.year, c.month, c.day, c.hour, c.minute, c.second, static_cast<int>(millis) * 1000, tzinfo,
        PyDateTimeAPI->DateTimeType);
    if (result == nullptr) throw Raised{};
    return result;
}

// datetime's own isoformat of a moment: a subclass's methods play no part.
std::string IsoFormatOf(PyObject* moment) {
    PyObject* text = PyObject_CallMethod(reinterpret_cast<PyObject*>(PyDateTimeAPI->DateTimeType),
                                         "isoformat", "O", moment);
    if (text == nullptr) throw Raised{};
    std::string result = PyUnicode_Check(text) ? Utf8Of(text).value_or("?") : "?";
    Py_DECREF(text);
    return result;
}

[[noreturn]] void OutsideSeconds(PyObject* moment) {
    ValueError(IsoFormatOf(moment) + " is outside the 32-bit count of seconds (" +
               format_iso8601_utc(INT32_MIN) + " to " + format_iso8601_utc(INT32_MAX) + ")");
}

// The fields of a datetime (or of a date and time that datetime made), to the second.
CivilTime FieldsOf(PyObject* moment) {
    CivilTime c;
    c.year = PyDateTime_GET_YEAR(moment);
    c.month = PyDateTime_GET_MONTH(moment);
    c.day = PyDateTime_GET_DAY(moment);
    c.hour = PyDateTime_DATE_GET_HOUR(moment);
    c.minute = PyDateTime_DATE_GET_MINUTE(moment);
    c.second = PyDateTime_DATE_GET_SECOND(moment);
    return c;
}

// An aware datetime read once: its UTC fields, and its offset when asked for.
struct Aware {
    CivilTime utc;
    PyObject* offset = nullptr;  // a timedelta of the package's own (a new reference), or null
};

// Reads an aware datetime as datetime itself does (its tzinfo's utcoffset, checked by
// datetime's own method, and datetime's own arithmetic), so that no method of a subclass runs
// and every field is read from one offset. TypeError for what is no datetime; ValueError for a
// naive one, or one whose UTC time datetime cannot hold.
Aware AwareOf(PyObject* moment, bool with_offset) {
    if (!PyDateTime_Check(moment)) TypeError("expected a datetime, not " + TypeName(moment));
    if (PyDateTime_DATE_GET_TZINFO(moment) == PyDateTime_TimeZone_UTC) {
        Aware a;
        a.utc = FieldsOf(moment);
        if (with_offset && (a.offset = PyDelta_FromDSU(0, 0, 0)) == nullptr) throw Raised{};
        return a;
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
    PyObject* offset =
        PyDelta_FromDSU(PyDateTime_DELTA_GET_DAYS(given), PyDateTime_DELTA_GET_SECONDS(given),
                        PyDateTime_DELTA_GET_MICROSECONDS(given));
    Py_DECREF(given);
    if (offset == nullptr) throw Raised{};
    PyObject* local = PyDateTimeAPI->DateTime_FromDateAndTime(
        PyDateTime_GET_YEAR(moment), PyDateTime_GET_MONTH(moment), PyDateTime_GET_DAY(moment),
        PyDateTime_DATE_GET_HOUR(moment), PyDateTime_DATE_GET_MINUTE(moment),
        PyDateTime_DATE_GET_SECOND(moment), PyDateTime_DATE_GET_MICROSECOND(moment), Py_None,
        PyDateTimeAPI->DateTimeType);
    PyObject* utc = local != nullptr ? PyNumber_Subtract(local, offset) : nullptr;
    Py_XDECREF(local);
    if (utc == nullptr) {
        Py_DECREF(offset);
        if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw Raised{};
        PyErr_Clear();
        OutsideSeconds(moment);
    }
    Aware a;
    a.utc = FieldsOf(utc);
    Py_DECREF(utc);
    if (with_offset) {
        a.offset = offset;
    } else {
        Py_DECREF(offset);
    }
    return a;
}

// The library's seconds of UTC fields, to the whole second; ValueError outside them.
std::int32_t SecondsOf(const CivilTime& c, PyObject* moment) {
    const std::int32_t seconds = seconds_from_civil(c);
    // The count wraps modulo 2^32: a moment outside it does not come back.
    const CivilTime back = civil_from_seconds(seconds);
    if (back.year != c.year || back.month != c.month || back.day != c.day || back.hour != c.hour ||
        back.minute != c.minute || back.second != c.second) {
        OutsideSeconds(moment);
    }
    return seconds;
}

// The same of an aware datetime.
std::int32_t SecondsOf(PyObject* moment) {
    return SecondsOf(AwareOf(moment, false).utc, moment);
}

PyObject* Pair(std::uint32_t info, std::int32_t seconds) {
    return Py_BuildValue("(Ii)", info, seconds);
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
        return PyLong_FromLong(SecondsOf(a[0]));
    });
}

// The core's reason why a text is no date and time, after the text it quotes.
std::string ReasonOf(const Error& e, std::string_view text) {
    const std::string message = e.what();
    const std::string quoted = "\"" + std::string(text) + "\": ";
    const std::size_t at = message.find(quoted);
    return at == std::string::npos ? message : message.substr(at + quoted.size());
}

PyObject* ParseIso8601(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"parse_iso8601", {"text"}, 1, 1};
        PyObject* a[1];
        ParseArgs(kSig, args, nargs, kwnames, a);
        PyObject* const text = a[0];
        if (!PyUnicode_Check(text)) TypeError("expected a str, not " + TypeName(text));
        std::optional<std::string_view> view = AsciiOf(text);
        std::string copy;
        if (!view || view->find('\0') != std::string_view::npos) {
            // No date and time holds a zero or a character beyond ASCII: the core reads the text
            // with each of them as '?', which it refuses alike, and the message shows the text
            // as Python writes it.
            const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
            for (Py_ssize_t i = 0; i < length; ++i) {
                const Py_UCS4 c = PyUnicode_READ_CHAR(text, i);
                copy += c == 0 || c > 0x7F ? '?' : static_cast<char>(c);
            }
            view = copy;
        }
        Iso8601Time t;
        try {
            t = parse_iso8601_time(*view);
        } catch (const Error& e) {
            PyErr_Format(PyExc_ValueError, "bad date and time %R: %s", text,
                         ReasonOf(e, *view).c_str());
            throw Raised{};
        }
        PyObject* const utc = DateTimeOf(t.seconds, t.millis.value_or(0), PyDateTime_TimeZone_UTC);
        if (!t.offset_minutes) return utc;
        // The moment at the text's offset, as datetime.fromisoformat gives it (+00:00 is UTC).
        PyObject* const offset = PyDelta_FromDSU(0, *t.offset_minutes * 60, 0);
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
    });
}

std::optional<std::uint32_t> MillisArg(PyObject* millis) {
    if (millis == nullptr || millis == Py_None) return std::nullopt;
    return static_cast<std::uint32_t>(Integer(millis, "millis", 0, InfoWord::kMaxMillis));
}

PyObject* Text(const std::string& text) {
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

PyObject* FormatIso8601Utc(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"format_iso8601_utc", {"seconds", "millis"}, 2, 1};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        return Text(format_iso8601_utc(Seconds(a[0]), MillisArg(a[1])));
    });
}

// ---- the records' pieces, for the package's classes -----------------------------------------

// (info, seconds) of a time_u given as two ints: the info word signed or unsigned, the seconds
// a signed 32-bit count.
TimeU TimeUOf(PyObject* info, PyObject* seconds) {
    return {Word(info, "info word"), Seconds(seconds)};
}

PyObject* TimeUWords(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"time_u_words", {"info", "seconds"}, 2, 2};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const TimeU t = TimeUOf(a[0], a[1]);
        return Pair(t.info, t.seconds);
    });
}

PyObject* FormatIso8601Local(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"format_iso8601_local", {"info", "seconds"}, 2, 2};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        return Text(format_iso8601_local(TimeUOf(a[0], a[1])));
    });
}

// The datetime of a record: utc=True for its UTC moment, else its naive local clock reading.
// Its millis when the field holds a real count; otherwise, for the clock reading, the whole
// second (as the library's breakdowns, which read no millis), and for the moment a ValueError.
PyObject* RecordDatetime(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"record_datetime", {"info", "seconds", "utc"}, 3, 3};
        PyObject* a[3];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const TimeU t = TimeUOf(a[0], a[1]);
        const bool utc = PyObject_IsTrue(a[2]) == 1;
        std::uint32_t millis = t.fields().millis;
        if (millis > InfoWord::kMaxMillis) {
            if (utc) {
                ValueError("millis " + std::to_string(millis) +
                           " is out of its range 0 to 999: no datetime has it");
            }
            millis = 0;
        }
        return utc ? DateTimeOf(t.seconds, millis, PyDateTime_TimeZone_UTC)
                   : DateTimeOf(t.local_seconds(), millis, Py_None);
    });
}

PyObject* UnpackInfo(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"unpack_info", {"word"}, 1, 1};
        PyObject* a[1];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const InfoWord f = InfoWord::unpack(Word(a[0], "info word"));
        return Py_BuildValue("(IIiI)", f.flags, f.dst_hours, f.zone_hours, f.millis);
    });
}

// The word of the fields. millis may be any value its 16 bits hold, as a word from elsewhere
// carries: the word of millis m is m units of the field.
std::uint32_t PackWord(const InfoWord& fields) {
    const std::uint32_t most = InfoWord::unpack(UINT32_MAX).millis;
    if (fields.millis > most) {
        ValueError("millis " + std::to_string(fields.millis) +
                   " out of range [0:" + std::to_string(most) + "]");
    }
    InfoWord rest = fields;
    rest.millis = 0;
    InfoWord unit;
    unit.millis = 1;
    return rest.pack() + fields.millis * unit.pack();
}

// A field of an info word as the int the core takes; the core checks its range.
std::int64_t FieldArg(PyObject* value, const char* what, bool is_signed) {
    const std::int64_t v = Integer(value, what, INT32_MIN, UINT32_MAX);
    if (!is_signed && v < 0) {
        ValueError(std::string(what) + " " + std::to_string(v) +
                   " out of range: it is never negative");
    }
    return v;
}

PyObject* PackInfo(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{
            "pack_info", {"flags", "dst_hours", "zone_hours", "millis"}, 4, 4};
        PyObject* a[4];
        ParseArgs(kSig, args, nargs, kwnames, a);
        InfoWord f;
        f.flags = static_cast<std::uint32_t>(FieldArg(a[0], "flags", false));
        f.dst_hours = static_cast<std::uint32_t>(FieldArg(a[1], "dst_hours", false));
        f.zone_hours = static_cast<std::int32_t>(Integer(a[2], "zone_hours", INT32_MIN, INT32_MAX));
        f.millis = static_cast<std::uint32_t>(FieldArg(a[3], "millis", false));
        return PyLong_FromUnsignedLong(PackWord(f));
    });
}

PyObject* LocalSecondsFunction(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"local_seconds", {"info", "seconds"}, 2, 2};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        return PyLong_FromLong(TimeUOf(a[0], a[1]).local_seconds());
    });
}

// (seconds, offset, microsecond) of an aware datetime, read once, for TimeU.from_datetime.
PyObject* AwareParts(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"aware_parts", {"moment"}, 1, 1};
        PyObject* a[1];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const Aware parts = AwareOf(a[0], true);
        std::int32_t seconds = 0;
        try {
            seconds = SecondsOf(parts.utc, a[0]);
        } catch (...) {
            Py_DECREF(parts.offset);
            throw;
        }
        return Py_BuildValue("(iNi)", seconds, parts.offset, PyDateTime_DATE_GET_MICROSECOND(a[0]));
    });
}

PyObject* GotoTime(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"goto_time", {"moment"}, 1, 1};
        PyObject* a[1];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const std::int32_t seconds = SecondsOf(a[0]);
        // The moment's text for the core, which refuses a fraction of a second (a goto time
        // cannot hold one); its message then shows the datetime as datetime writes it.
        const int micro = PyDateTime_DATE_GET_MICROSECOND(a[0]);
        const std::string text = format_iso8601_utc(
            seconds, micro != 0 ? std::optional<std::uint32_t>(micro / 1000) : std::nullopt);
        TimeU t;
        try {
            t = TimeU::parse_goto_time(text);
        } catch (const Error& e) {
            std::string message = e.what();
            const std::string quoted = "\"" + text + "\"";
            const std::size_t at = message.find(quoted);
            if (at != std::string::npos) message.replace(at, quoted.size(), IsoFormatOf(a[0]));
            ValueError(message);
        }
        return Pair(t.info, t.seconds);
    });
}

PyObject* BigtimeToTimeU(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"bigtime_to_time_u", {"value"}, 1, 1};
        PyObject* a[1];
        ParseArgs(kSig, args, nargs, kwnames, a);
        PyObject* const value = a[0];
        if (!PyLong_Check(value) || PyBool_Check(value)) {
            TypeError("bigtime: expected an int, not " + TypeName(value));
        }
        const unsigned long long v = PyLong_AsUnsignedLongLong(value);
        if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
            PyErr_Clear();
            ValueError("bigtime out of range: expected 0 to " + std::to_string(UINT64_MAX) +
                       " (an unsigned 64-bit value)");
        }
        const TimeU t = BigTime{v}.to_time_u();
        return Pair(t.info, t.seconds);
    });
}

// ---- the records as bytes, in the core's layout ---------------------------------------------

// byteorder= as int.from_bytes takes it: "little" (true) or "big".
bool LittleEndianArg(PyObject* order) {
    if (!PyUnicode_Check(order)) TypeError("byteorder: expected a str, not " + TypeName(order));
    if (PyUnicode_CompareWithASCIIString(order, "little") == 0) return true;
    if (PyUnicode_CompareWithASCIIString(order, "big") == 0) return false;
    ValueError("byteorder must be either 'little' or 'big'");
}

// The bytes of a record of a kind, read in place; ValueError for another count.
std::string_view RecordBytes(const TextArg& data, const char* kind, std::size_t size) {
    const std::string_view bytes = data.view();
    if (bytes.size() != size) {
        ValueError(std::string(kind) + " is " + std::to_string(size) + " bytes, not " +
                   std::to_string(bytes.size()));
    }
    return bytes;
}

const std::uint8_t* Octets(std::string_view bytes) {
    return reinterpret_cast<const std::uint8_t*>(bytes.data());
}

PyObject* BytesObject(const std::uint8_t* bytes, std::size_t size) {
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes),
                                     static_cast<Py_ssize_t>(size));
}

PyObject* InfoFromBytes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"info_from_bytes", {"data", "byteorder"}, 2, 2};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const bool little = LittleEndianArg(a[1]);
        const TextArg data(a[0], "data", Utf8(), StrIs::kRefused);
        const std::string_view bytes = RecordBytes(data, "an info word", cal::kInfoWordBytes);
        return PyLong_FromUnsignedLong(static_cast<std::uint32_t>(
            cal::word_from_bytes(Octets(bytes), cal::kInfoWordBytes, little)));
    });
}

PyObject* InfoToBytes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"info_to_bytes", {"word", "byteorder"}, 2, 2};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        std::uint8_t out[cal::kInfoWordBytes];
        cal::word_to_bytes(Word(a[0], "info word"), out, sizeof out, LittleEndianArg(a[1]));
        return BytesObject(out, sizeof out);
    });
}

PyObject* TimeUFromBytes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"time_u_from_bytes", {"data", "byteorder"}, 2, 2};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const bool little = LittleEndianArg(a[1]);
        const TextArg data(a[0], "data", Utf8(), StrIs::kRefused);
        const std::string_view bytes = RecordBytes(data, "a time_u", cal::kTimeUBytes);
        std::uint8_t record[cal::kTimeUBytes];
        std::copy(Octets(bytes), Octets(bytes) + sizeof record, record);
        const cal::TimeUWords t = cal::time_u_from_bytes(record, little);
        return Pair(t.info, t.seconds);
    });
}

PyObject* TimeUToBytes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"time_u_to_bytes", {"info", "seconds", "byteorder"}, 3, 3};
        PyObject* a[3];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const TimeU t = TimeUOf(a[0], a[1]);
        std::uint8_t out[cal::kTimeUBytes];
        cal::time_u_to_bytes({t.info, t.seconds}, out, LittleEndianArg(a[2]));
        return BytesObject(out, sizeof out);
    });
}

PyObject* BigtimeFromBytes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"bigtime_from_bytes", {"data", "byteorder"}, 2, 2};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const bool little = LittleEndianArg(a[1]);
        const TextArg data(a[0], "data", Utf8(), StrIs::kRefused);
        const std::string_view bytes = RecordBytes(data, "a bigtime", cal::kBigTimeBytes);
        return PyLong_FromUnsignedLongLong(
            cal::word_from_bytes(Octets(bytes), cal::kBigTimeBytes, little));
    });
}

PyObject* BigtimeToBytes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"bigtime_to_bytes", {"value", "byteorder"}, 2, 2};
        PyObject* a[2];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const unsigned long long value = PyLong_AsUnsignedLongLong(a[0]);
        if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw Raised{};
        std::uint8_t out[cal::kBigTimeBytes];
        cal::word_to_bytes(value, out, sizeof out, LittleEndianArg(a[1]));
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
    {"_unpack_info", Fast(UnpackInfo), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_pack_info", Fast(PackInfo), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_local_seconds", Fast(LocalSecondsFunction), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"_aware_parts", Fast(AwareParts), METH_FASTCALL | METH_KEYWORDS, nullptr},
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
