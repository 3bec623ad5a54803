// ISO 8601 texts of moments, in RFC 3339's profile: "2000-02-29T12:30:15Z",
// "2000-02-29T12:30:15.123Z", "2000-02-29T18:30:15.123+06:00".
//
// Written: four-digit year, 'T', millis as three digits when there are any, 'Z' or an offset of
// whole hours. RFC 3339 writes offsets of at most 23:59, so an offset of 24 hours or more (a
// record's zone and daylight-saving hours reach 34) has no text: iso8601_offset_writable says
// which can be written. Read: the same, with 't' or a space for the 'T', 'z' for the 'Z', one to
// three digits of a second's fraction, any offset RFC 3339 allows, and no zone at all meaning UTC.
// The moment read must lie within the 32-bit count of seconds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "time/calendar.h"

namespace vostrel::time {

inline constexpr std::int32_t kMaxIso8601OffsetHours = 23;
// "YYYY-MM-DDTHH:MM:SS.mmm+HH:MM"
inline constexpr std::size_t kMaxIso8601Chars = 29;
// The millis of a text that has none.
inline constexpr std::int32_t kNoMillis = -1;

constexpr bool iso8601_offset_writable(std::int32_t offset_hours) {
    return offset_hours >= -kMaxIso8601OffsetHours && offset_hours <= kMaxIso8601OffsetHours;
}

// Writes the text of a moment (UTC seconds) with millis (0 to 999, or kNoMillis): its UTC clock
// reading and 'Z' when utc, else its clock reading offset_hours ahead and that offset
// (iso8601_offset_writable). The reading is the moment's whatever the offset: near either end
// of the 32-bit range it lies beyond it, unwrapped (breakdown_at_offset), and parse_iso8601
// reads the text back as the same moment. Returns the number of characters written, at most
// kMaxIso8601Chars; no terminator.
constexpr std::size_t format_iso8601(char* out, std::int32_t seconds, std::int32_t millis, bool utc,
                                     std::int32_t offset_hours) {
    const TmFields clock = breakdown_at_offset(seconds, utc ? 0 : offset_hours);
    std::size_t n = 0;
    auto digits = [&](std::int32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            out[n + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        n += static_cast<std::size_t>(count);
    };
    auto put = [&](char c) { out[n++] = c; };
    digits(clock.year + 1900, 4);
    put('-');
    digits(clock.mon + 1, 2);
    put('-');
    digits(clock.mday, 2);
    put('T');
    digits(clock.hour, 2);
    put(':');
    digits(clock.min, 2);
    put(':');
    digits(clock.sec, 2);
    if (millis != kNoMillis) {
        put('.');
        digits(millis, 3);
    }
    if (utc) {
        put('Z');
    } else {
        put(offset_hours < 0 ? '-' : '+');
        digits(offset_hours < 0 ? -offset_hours : offset_hours, 2);
        put(':');
        digits(0, 2);
    }
    return n;
}

// What a text fails on, in the order it is checked.
enum class Iso8601Error : std::int32_t {
    kNone = 0,
    kPattern,  // not YYYY-MM-DDTHH:MM:SS[.fff][Z|+HH:MM|-HH:MM]
    kMonth,    // month not 1 to 12
    kRange,    // the moment lies outside the 32-bit count of seconds
    kDay,      // no such day in the month
    kHour,     // hour not 0 to 23
    kMinute,   // minute not 0 to 59
    kSecond,   // second not 0 to 59
    kOffset,   // offset minutes not 0 to 59
};

struct Iso8601Moment {
    Iso8601Error error;
    std::int32_t year, month, day, hour, minute, second;  // as written: month 1 to 12
    std::int32_t millis;          // 0 to 999, or kNoMillis when the text has none
    std::int32_t offset_minutes;  // how far the clock runs ahead of UTC; 0 for Z or no zone
    bool has_offset;              // an explicit +HH:MM or -HH:MM
    std::int32_t seconds;         // the UTC moment, when error is kNone
    // The byte the error begins at: where the pattern stops (size when the text ends too soon),
    // or the first digit of the field at fault (the sign of the offset); 0 for kRange.
    std::size_t at;
};

constexpr Iso8601Moment parse_iso8601(const char* text, std::size_t size) {
    Iso8601Moment m{};
    m.millis = kNoMillis;
    std::size_t at = 0;
    auto is_digit = [&](std::size_t i) { return i < size && text[i] >= '0' && text[i] <= '9'; };
    // A two-digit number at the cursor, which then moves past it; -1 when there is none.
    auto two = [&]() -> std::int32_t {
        if (!is_digit(at)) return -1;
        if (!is_digit(at + 1)) {
            ++at;  // the pattern stops at the byte after the first digit
            return -1;
        }
        const std::int32_t v = 10 * (text[at] - '0') + (text[at + 1] - '0');
        at += 2;
        return v;
    };
    auto take = [&](char a, char b = '\0', char c = '\0') {
        if (at < size &&
            (text[at] == a || (b != '\0' && text[at] == b) || (c != '\0' && text[at] == c))) {
            ++at;
            return true;
        }
        return false;
    };
    auto fail = [&](Iso8601Error e, std::size_t where) {
        m.error = e;
        m.at = where;
        return m;
    };

    const std::int32_t century = two(), year = two();
    if (century < 0 || year < 0 || !take('-')) return fail(Iso8601Error::kPattern, at);
    m.year = 100 * century + year;
    if ((m.month = two()) < 0 || !take('-') || (m.day = two()) < 0 || !take('T', 't', ' ') ||
        (m.hour = two()) < 0 || !take(':') || (m.minute = two()) < 0 || !take(':') ||
        (m.second = two()) < 0) {
        return fail(Iso8601Error::kPattern, at);
    }
    if (take('.')) {
        std::int32_t count = 0;
        m.millis = 0;
        for (; is_digit(at) && count < 3; ++at, ++count)
            m.millis = 10 * m.millis + (text[at] - '0');
        if (count == 0 || is_digit(at)) return fail(Iso8601Error::kPattern, at);
        for (; count < 3; ++count) m.millis *= 10;
    }
    std::int32_t offset_hour = 0, offset_minute = 0;
    const std::size_t offset_at = at;
    if (at < size && (text[at] == '+' || text[at] == '-')) {
        const bool behind = text[at++] == '-';
        if ((offset_hour = two()) < 0 || !take(':') || (offset_minute = two()) < 0) {
            return fail(Iso8601Error::kPattern, at);
        }
        m.has_offset = true;
        const std::int32_t minutes = offset_hour * 60 + offset_minute;
        m.offset_minutes = behind ? -minutes : minutes;
    } else {
        static_cast<void>(take('Z', 'z'));
    }
    if (at != size) return fail(Iso8601Error::kPattern, at);

    if (m.month < 1 || m.month > 12) return fail(Iso8601Error::kMonth, 5);
    // Every moment of the 32-bit range lies, read on any clock within a day of UTC, in the years
    // 1901 to 2038, where the four-year rule is the Gregorian calendar.
    if (m.year < 1901 || m.year > 2038) return fail(Iso8601Error::kRange, 0);
    if (m.day < 1 || m.day > days_in_month(m.year - 1900, m.month - 1)) {
        return fail(Iso8601Error::kDay, 8);
    }
    if (m.hour > 23) return fail(Iso8601Error::kHour, 11);
    if (m.minute > 59) return fail(Iso8601Error::kMinute, 14);
    if (m.second > 59) return fail(Iso8601Error::kSecond, 17);
    if (offset_hour > kMaxIso8601OffsetHours || offset_minute > 59) {
        return fail(Iso8601Error::kOffset, offset_at);
    }
    const std::int64_t seconds =
        std::int64_t{struct_tm_to_days(m.year - 1900, m.month - 1, m.day)} * kSecondsPerDay +
        (m.hour * 60 + m.minute) * 60 + m.second - std::int64_t{m.offset_minutes} * 60;
    if (seconds < INT32_MIN || seconds > INT32_MAX) return fail(Iso8601Error::kRange, 0);
    m.seconds = static_cast<std::int32_t>(seconds);
    return m;
}

static_assert([] {
    char text[kMaxIso8601Chars] = {};
    // 2000-02-29T19:30:15Z, on the clock seven hours behind.
    const std::size_t n = format_iso8601(text, 951827415 + 7 * 3600, 123, false, -7);
    constexpr char kExpected[] = "2000-02-29T12:30:15.123-07:00";
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] != kExpected[i]) return false;
    }
    const Iso8601Moment m = parse_iso8601(text, n);
    return n == kMaxIso8601Chars && m.error == Iso8601Error::kNone &&
           m.seconds == 951827415 + 7 * 3600 && m.millis == 123 && m.offset_minutes == -420;
}());

// Every text written reads back as its moment, millis and offset: at both ends of the 32-bit
// range, where the clock reading lies beyond it, for every offset that has a text.
static_assert([] {
    constexpr std::int32_t kSeconds[] = {-2147483647 - 1, -2147483647, -1,        0,
                                         2147480048,      2147483646,  2147483647};
    for (const std::int32_t seconds : kSeconds) {
        for (std::int32_t offset = -kMaxIso8601OffsetHours - 1; offset <= kMaxIso8601OffsetHours;
             ++offset) {
            const bool utc = offset < -kMaxIso8601OffsetHours;
            for (const std::int32_t millis : {kNoMillis, 0, 999}) {
                char text[kMaxIso8601Chars] = {};
                const std::size_t n = format_iso8601(text, seconds, millis, utc, offset);
                const Iso8601Moment m = parse_iso8601(text, n);
                if (m.error != Iso8601Error::kNone || m.seconds != seconds || m.millis != millis ||
                    m.has_offset == utc || m.offset_minutes != (utc ? 0 : 60 * offset)) {
                    return false;
                }
            }
        }
    }
    return true;
}());

}  // namespace vostrel::time
