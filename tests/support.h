// Shared by the tests and fuzz targets: writable texts and reading result strings; the digest
// text of a whole input, the same through the streaming operations, and the login answer
// composed from digests; and the std::chrono civil calendar as the oracle for every date the
// library computes.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "VostrelLib.h"
#include "password/digest.h"
#include "password/key_text.h"

namespace vostrel::test {

// A zero-terminated copy of a text that the password exports may upper-case in place, as a host
// passes its buffers.
inline std::vector<char> WritableText(const std::string& text) {
    std::vector<char> v(text.begin(), text.end());
    v.push_back('\0');
    return v;
}

// The 8-bit characters packed in a result string, after checking its layout: a byte length of
// 32 (16 units) just before the text and a zero unit after it. Frees the string.
inline std::string TakeResult(BSTR result) {
    if (result == nullptr) return "<null>";
    std::uint32_t prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<const unsigned char*>(result) - 4, sizeof prefix);
    std::string text(reinterpret_cast<const char*>(result), prefix);
    if (result[prefix / 2] != 0) text += "<unterminated>";
    SysFreeString(result);
    return text;
}

// A struct tm with the given fields and every other byte zero (glibc's extra fields included).
inline struct tm MakeTm(int year, int mon, int mday, int hour = 0, int min = 0, int sec = 0,
                        int isdst = 0) {
    struct tm t;
    std::memset(&t, 0, sizeof t);
    t.tm_year = year;
    t.tm_mon = mon;
    t.tm_mday = mday;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    t.tm_isdst = isdst;
    return t;
}

// The nine fields the library writes, as the oracle computes them.
struct Fields {
    int sec, min, hour, mday, mon, year, wday, yday, isdst;
    friend bool operator==(const Fields&, const Fields&) = default;
};

inline Fields FieldsOf(const struct tm& t) {
    return {t.tm_sec,  t.tm_min,  t.tm_hour, t.tm_mday, t.tm_mon,
            t.tm_year, t.tm_wday, t.tm_yday, t.tm_isdst};
}

inline std::string ToString(const Fields& f) {
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d wday %d yday %d isdst %d",
                  f.year + 1900, f.mon + 1, f.mday, f.hour, f.min, f.sec, f.wday, f.yday, f.isdst);
    return text;
}

// The proleptic Gregorian breakdown of a count of UTC seconds.
inline Fields CivilOf(std::int64_t seconds, int isdst = -1) {
    using namespace std::chrono;
    const sys_seconds moment{std::chrono::seconds{seconds}};
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss<std::chrono::seconds> clock{moment - day};
    const sys_days new_year{date.year() / January / 1};
    return {static_cast<int>(clock.seconds().count()),
            static_cast<int>(clock.minutes().count()),
            static_cast<int>(clock.hours().count()),
            static_cast<int>(unsigned{date.day()}),
            static_cast<int>(unsigned{date.month()}) - 1,
            int{date.year()} - 1900,
            static_cast<int>(weekday{day}.c_encoding()),
            static_cast<int>((day - new_year).count()),
            isdst};
}

// Seconds since 1970 of a civil date and time: tm_year-style year, month from 0 and day of the
// month from 1, none of them normalised; std::chrono carries months into years, days and times
// are added as counts.
inline std::int64_t SecondsOf(std::int64_t tm_year, std::int64_t tm_mon, std::int64_t mday,
                              std::int64_t hour = 0, std::int64_t min = 0, std::int64_t sec = 0) {
    using namespace std::chrono;
    const year_month_day first = year{static_cast<int>(tm_year + 1900)} / January / 1;
    const sys_days month_start{first + months{tm_mon}};
    const std::int64_t day = month_start.time_since_epoch().count() + mday - 1;
    return ((day * 24 + hour) * 60 + min) * 60 + sec;
}

// ---- digests --------------------------------------------------------------------------

// MakeDigestText of a whole input, keyed by a key text of twelve characters (or none).
inline std::string DigestOf(const std::string& data, const char* keyText = nullptr) {
    password::KeyBytes key{};
    if (keyText != nullptr && !password::KeyFromText(keyText, key)) return "<short key text>";
    char out[32];
    password::MakeDigestText(out, reinterpret_cast<const std::uint8_t*>(data.data()), data.size(),
                             keyText != nullptr ? &key : nullptr);
    return std::string(out, 32);
}

// The RFC's structure: init, updates at the given split points, final, hex.
inline std::string StreamedDigestOf(const std::string& data, const std::uint8_t* key,
                                    const std::vector<std::size_t>& cuts = {}) {
    password::DigestContext context;
    password::DigestInit(context, key);
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
        password::DigestUpdate(context, reinterpret_cast<const std::uint8_t*>(data.data()) + at,
                               static_cast<std::uint32_t>(cut - at));
        at = cut;
    }
    password::DigestUpdate(context, reinterpret_cast<const std::uint8_t*>(data.data()) + at,
                           static_cast<std::uint32_t>(data.size() - at));
    std::uint8_t digest[16];
    password::DigestFinal(digest, context);
    char text[33];
    password::DigestToHex(text, digest);
    return std::string(text, 32);
}

// ASCII a-z to A-Z, nothing else.
inline std::string AsciiUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    return s;
}

// The login answer for a credential text: the digest of "%08X" of the challenge followed by the
// first digest text in upper case.
inline std::string ReferenceAnswer(const std::string& credential, std::uint32_t challenge,
                                   const char* keyText) {
    char prefix[9];
    std::snprintf(prefix, sizeof prefix, "%08X", challenge);
    return DigestOf(prefix + AsciiUpper(DigestOf(credential, keyText)), keyText);
}

}  // namespace vostrel::test
