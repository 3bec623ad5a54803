// parse_iso8601_time on arbitrary text: no crash and no error but vostrel::Error; a text is read
// exactly when std::chrono's calendar says it is a real date and time within the 32-bit count of
// seconds, and then its moment, millis and offset are the text's, and its UTC text reads back.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "vostrel/vostrel.hpp"

namespace {

using vostrel::fuzz::Check;

bool Digits(std::string_view s) {
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

int Number(std::string_view s) {
    int n = 0;
    for (const char c : s) n = 10 * n + (c - '0');
    return n;
}

// The text's date and time when it has the pattern and is real, by std::chrono: the date and
// time, then optionally a fraction of one to three digits, then Z, an offset +HH:MM or -HH:MM
// (hours to 23, minutes to 59), or nothing (UTC).
struct Expected {
    bool valid = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int millis = -1, offset_minutes = 0;
    bool has_offset = false;
    std::int64_t seconds = 0;  // UTC
};

Expected Reference(std::string_view text) {
    Expected e;
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[13] != ':' ||
        text[16] != ':' || (text[10] != 'T' && text[10] != 't' && text[10] != ' ')) {
        return e;
    }
    const std::string_view parts[] = {text.substr(0, 4),  text.substr(5, 2),  text.substr(8, 2),
                                      text.substr(11, 2), text.substr(14, 2), text.substr(17, 2)};
    for (const std::string_view p : parts) {
        if (!Digits(p)) return e;
    }
    std::string_view rest = text.substr(19);
    if (!rest.empty() && rest[0] == '.') {
        std::size_t n = 1;
        while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
        if (n == 1 || n > 4) return e;
        std::string digits(rest.substr(1, n - 1));
        digits.resize(3, '0');
        e.millis = Number(digits);
        rest.remove_prefix(n);
    }
    if (rest == "Z" || rest == "z") {
        rest = {};
    } else if (!rest.empty()) {
        if (rest.size() != 6 || (rest[0] != '+' && rest[0] != '-') || rest[3] != ':' ||
            !Digits(rest.substr(1, 2)) || !Digits(rest.substr(4, 2))) {
            return e;
        }
        const int hours = Number(rest.substr(1, 2)), minutes = Number(rest.substr(4, 2));
        if (hours > 23 || minutes > 59) return e;
        e.has_offset = true;
        e.offset_minutes = (rest[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
    }
    e.year = Number(parts[0]);
    e.month = Number(parts[1]);
    e.day = Number(parts[2]);
    e.hour = Number(parts[3]);
    e.minute = Number(parts[4]);
    e.second = Number(parts[5]);
    using namespace std::chrono;
    const year_month_day date{year{e.year}, month{static_cast<unsigned>(e.month)},
                              day{static_cast<unsigned>(e.day)}};
    if (!date.ok() || e.hour > 23 || e.minute > 59 || e.second > 59) return e;
    e.seconds = sys_days{date}.time_since_epoch().count() * std::int64_t{86400} +
                (e.hour * 60 + e.minute) * 60 + e.second - std::int64_t{e.offset_minutes} * 60;
    e.valid = e.seconds >= INT32_MIN && e.seconds <= INT32_MAX;
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(input), size);
    const Expected e = Reference(text);
    vostrel::Iso8601Time t;
    bool read = true;
    try {
        t = vostrel::parse_iso8601_time(text);
    } catch (const vostrel::Error&) {
        read = false;
    }
    Check(read == e.valid, "read exactly the real dates and times within the range");
    if (!read) return 0;
    Check(t.seconds == e.seconds, "the seconds of std::chrono");
    Check(t.millis == (e.millis < 0 ? std::optional<std::uint32_t>()
                                    : std::optional<std::uint32_t>(e.millis)),
          "the text's millis");
    Check(t.offset_minutes == (e.has_offset ? std::optional<std::int32_t>(e.offset_minutes)
                                            : std::optional<std::int32_t>()),
          "the text's offset");
    const vostrel::CivilTime utc = vostrel::parse_iso8601(text);
    Check(vostrel::seconds_from_civil(utc) == t.seconds, "parse_iso8601 is the same moment");
    if (!e.has_offset) {
        Check(utc.year == e.year && utc.month == e.month && utc.day == e.day &&
                  utc.hour == e.hour && utc.minute == e.minute && utc.second == e.second,
              "the text's fields");
        std::string canonical = text.substr(0, 19);
        canonical[10] = 'T';
        Check(vostrel::format_iso8601_utc(t.seconds, t.millis).substr(0, 19) == canonical,
              "the UTC text is the text");
    }
    // What the format functions write reads back.
    Check(vostrel::parse_iso8601_time(vostrel::format_iso8601_utc(t.seconds, t.millis)).seconds ==
              t.seconds,
          "the UTC text reads back");
    return 0;
}
