// parse_iso8601 on arbitrary text: no crash and no error but vostrel::Error; a text is read
// exactly when std::chrono's calendar says it is a real date and time within the 32-bit count of
// seconds, and then its fields are those of the text, its weekday and day of the year
// std::chrono's, and the UTC text of its seconds is the text itself.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The text's date and time when it has the pattern and is real, by std::chrono.
struct Expected {
    bool valid = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::int64_t seconds = 0;
};

Expected Reference(std::string_view text) {
    Expected e;
    if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.remove_suffix(1);
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[13] != ':' ||
        text[16] != ':' || (text[10] != 'T' && text[10] != 't' && text[10] != ' ')) {
        return e;
    }
    const std::string_view parts[] = {text.substr(0, 4),  text.substr(5, 2),  text.substr(8, 2),
                                      text.substr(11, 2), text.substr(14, 2), text.substr(17, 2)};
    for (const std::string_view p : parts) {
        if (!Digits(p)) return e;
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
                (e.hour * 60 + e.minute) * 60 + e.second;
    e.valid = e.seconds >= INT32_MIN && e.seconds <= INT32_MAX;
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(input), size);
    const Expected e = Reference(text);
    vostrel::CivilTime t;
    bool read = true;
    try {
        t = vostrel::parse_iso8601(text);
    } catch (const vostrel::Error&) {
        read = false;
    }
    Check(read == e.valid, "read exactly the real dates and times within the range");
    if (!read) return 0;
    Check(t.year == e.year && t.month == e.month && t.day == e.day && t.hour == e.hour &&
              t.minute == e.minute && t.second == e.second,
          "the text's fields");
    const std::int32_t seconds = vostrel::seconds_from_civil(t);
    Check(seconds == e.seconds, "the seconds of std::chrono");
    const vostrel::CivilTime normal = vostrel::civil_from_seconds(seconds);
    Check(t.weekday == normal.weekday && t.yearday == normal.yearday, "weekday and day of year");
    std::string canonical = text.substr(0, 19);
    canonical[10] = 'T';
    Check(vostrel::format_iso8601_utc(seconds) == canonical + "Z", "the UTC text is the text");
    return 0;
}
