// Side by side: our code against what a user would otherwise pick (OpenSSL's MD5, glibc's
// gmtime_r and timegm, the C++20 std::chrono civil calendar, the compiler's byte-swap
// builtins). Each pair is named "ours/<what>" and "theirs:<who>/<what>"; at the end the table of
// ratios (ours / theirs, per operation, from the medians) is printed, since absolute times on a
// shared machine drift.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/md5.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "VostrelLib.h"
#include "password/digest.h"
#include "vostrel/vostrel.hpp"

namespace {

// ---- inputs that vary across iterations -------------------------------------------------

constexpr std::size_t kInputs = 1024;  // a power of two

// The fixed seed gives every run the same bytes, so timings from different runs are over equal
// data. Each byte is the low eight bits of one 32-bit draw.
std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

// The mask clears the sign bit, so counts lie in 0 to 2147483647, which is 1970 to January 2038.
// The seed is constant, so each caller gets the same sequence and both sides of a pair work on
// identical inputs.
std::vector<std::int32_t> SpreadOfCounts() {
    std::mt19937 rng(1970);
    std::vector<std::int32_t> v(kInputs);
    for (auto& s : v) s = static_cast<std::int32_t>(rng() & 0x7FFFFFFF);
    return v;
}

// Breaks down the counts from SpreadOfCounts with gmtime_r, so every record is already normalised:
// no field is out of range and no converter has carrying to do.
std::vector<struct tm> SpreadOfDates() {
    std::vector<struct tm> v;
    for (std::int32_t s : SpreadOfCounts()) {
        const time_t t = s;
        struct tm tm;
        gmtime_r(&t, &tm);
        tm.tm_isdst = 0;
        v.push_back(tm);
    }
    return v;
}

// ---- digest -------------------------------------------------------------------------------

void HexOf(char* out, const unsigned char* digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        // High nibble first: 0xA7 becomes 'a' then '7'. Exactly 32 characters are written and no
        // terminator, so the caller's buffer needs 32 bytes.
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 15];
    }
}

// Inputs of one size, a few of them, cycled so no result is computed twice in a row.
struct DigestInputs {
    // The buffer holds four blocks back to back. Its length comes from the parameter, not from the
    // member.
    explicit DigestInputs(std::size_t bytes) : size(bytes), data(RandomBytes(bytes * 4, 40)) {}
    // The index wraps over the four blocks, so callers can pass an ever-growing counter: with size
    // 64, i = 6 gives block 2, at offset 128.
    const std::uint8_t* at(std::size_t i) const { return data.data() + (i & 3) * size; }
    std::size_t size;
    std::vector<std::uint8_t> data;
};

// Shared by the two wrappers below; a null key selects the unkeyed digest. The inputs are built
// before the loop, so their cost is not timed.
void OursDigest(benchmark::State& state, const vostrel::password::KeyBytes* key) {
    const DigestInputs in(static_cast<std::size_t>(state.range(0)));
    char out[32];
    std::size_t i = 0;
    for (auto _ : state) {
        vostrel::password::MakeDigestText(out, in.at(i++), in.size, key);
        // Together these two calls make the compiler treat the buffer as read and memory as
        // changed, so it can't drop the writes or reuse an earlier result.
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    // Set after the loop, when the iteration count is final; the library turns it into a
    // bytes-per-second column.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(in.size));
}

// The hex step is inside the timed loop because MakeDigestText also yields text, so both sides end
// with 32 characters from the same input blocks.
void TheirsDigest(benchmark::State& state) {
    const DigestInputs in(static_cast<std::size_t>(state.range(0)));
    unsigned char digest[16];
    char out[32];
    std::size_t i = 0;
    for (auto _ : state) {
        MD5(in.at(i++), in.size, digest);
        HexOf(out, digest);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(in.size));
}

void OursMakeDigestTextUnkeyed(benchmark::State& s) {
    OursDigest(s, nullptr);
}
void OursMakeDigestTextKeyed(benchmark::State& s) {
    static constexpr vostrel::password::KeyBytes kKey = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
    OursDigest(s, &kKey);
}

// ---- password string ----------------------------------------------------------------------

void OursLogin(benchmark::State& state) {
    char name[] = "abcdefghij";
    char password[] = "0123456789";
    // Unsigned, so that the increment wraps at 0xFFFFFFFF instead of overflowing a signed integer;
    // it is cast only for the call.
    std::uint32_t challenge = 0x12345678;
    for (auto _ : state) {
        BSTR result = EncryptPasswordString(name, password, static_cast<std::int32_t>(challenge++),
                                            nullptr, 0x104001);
        benchmark::DoNotOptimize(result);
        // The free has to be in the loop or each iteration would leak a string. TheirsLogin frees
        // there too, so both sides carry the same cost.
        SysFreeString(result);
    }
}

// The digest's text as an OLE Automation string, allocated and released, as a host's would be.
void TheirsResultString(const unsigned char (&digest)[16]) {
    OLECHAR units[17];
    HexOf(reinterpret_cast<char*>(units), digest);
    units[16] = 0;
    BSTR result = SysAllocString(units);
    benchmark::DoNotOptimize(result);
    SysFreeString(result);
}

// The login answer's two digests by OpenSSL: the 20-character joined text's, then that of the
// challenge ("%08X") before the digest's upper-case hexadecimal text.
void TheirsAnswerDigest(const char* joined, std::uint32_t challenge, unsigned char (&digest)[16]) {
    MD5(reinterpret_cast<const unsigned char*>(joined), 20, digest);
    char text[40];
    static constexpr char kUpper[] = "0123456789ABCDEF";
    for (int k = 0; k < 8; ++k) text[k] = kUpper[(challenge >> (28 - 4 * k)) & 15];
    for (int k = 0; k < 16; ++k) {
        text[8 + 2 * k] = kUpper[digest[k] >> 4];
        text[9 + 2 * k] = kUpper[digest[k] & 15];
    }
    MD5(reinterpret_cast<const unsigned char*>(text), 40, digest);
}

// Two one-shot MD5s with the same hex steps, plus one string allocation.
void TheirsLogin(benchmark::State& state) {
    const char name[] = "ABCDEFGHIJ";
    const char password[] = "0123456789";
    std::uint32_t challenge = 0x12345678;
    for (auto _ : state) {
        char joined[20];
        std::copy_n(name, 10, joined);
        std::copy_n(password, 10, joined + 10);
        unsigned char digest[16];
        TheirsAnswerDigest(joined, challenge, digest);
        TheirsResultString(digest);
        ++challenge;
    }
}

// ---- the change string of a 40-byte password --------------------------------------------
// The password form (the name plays no part), no key: one digest of the 40 bytes, its text, and
// for the export the result string; with the burn and the register clear of every entry that
// handles a secret.

constexpr std::int32_t kPasswordForm = 0x104000;

struct Passwords {
    Passwords() {
        for (std::size_t k = 0; k < 4; ++k) {
            for (std::size_t i = 0; i < 40; ++i)
                text[k][i] = static_cast<char>('!' + (7 * i + 13 * k) % 90);
        }
    }
    char* at(std::size_t i) { return text[i & 3]; }
    char text[4][41] = {};
};

void OursChangeString(benchmark::State& state) {
    Passwords passwords;
    std::size_t i = 0;
    for (auto _ : state) {
        const vostrel::DigestText text = vostrel::change_string(
            {}, std::string_view(passwords.at(i++), 40), std::nullopt, kPasswordForm);
        benchmark::DoNotOptimize(text.chars.data());
        benchmark::ClobberMemory();
    }
}

void TheirsChangeString(benchmark::State& state) {
    Passwords passwords;
    unsigned char digest[16];
    char out[32];
    std::size_t i = 0;
    for (auto _ : state) {
        MD5(reinterpret_cast<const unsigned char*>(passwords.at(i++)), 40, digest);
        HexOf(out, digest);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

void OursChangeStringExport(benchmark::State& state) {
    Passwords passwords;
    char name[] = "abcdefghij";
    std::size_t i = 0;
    for (auto _ : state) {
        BSTR result = EncryptPasswordChangeString(name, passwords.at(i++), nullptr, kPasswordForm);
        benchmark::DoNotOptimize(result);
        SysFreeString(result);
    }
}

void TheirsChangeStringExport(benchmark::State& state) {
    Passwords passwords;
    unsigned char digest[16];
    std::size_t i = 0;
    for (auto _ : state) {
        const char* password = passwords.at(i++);
        MD5(reinterpret_cast<const unsigned char*>(password), std::strlen(password), digest);
        TheirsResultString(digest);
    }
}

// The login answer through the C++ API against the same two digests with their texts.
void OursLoginApi(benchmark::State& state) {
    std::uint32_t challenge = 0x12345678;
    for (auto _ : state) {
        const vostrel::DigestText text =
            vostrel::login_answer("abcdefghij", "0123456789", challenge++, std::nullopt, 0x104001);
        benchmark::DoNotOptimize(text.chars.data());
        benchmark::ClobberMemory();
    }
}

void TheirsLoginApi(benchmark::State& state) {
    std::uint32_t challenge = 0x12345678;
    for (auto _ : state) {
        const char joined[] = "ABCDEFGHIJ0123456789";
        unsigned char digest[16];
        TheirsAnswerDigest(joined, challenge, digest);
        char out[32];
        HexOf(out, digest);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
        ++challenge;
    }
}

// ---- breakdown ----------------------------------------------------------------------------

void OursBreakdown(benchmark::State& state) {
    const auto counts = SpreadOfCounts();
    struct tm tm;
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask stands in for a modulo and works only while kInputs is a power of two: with
        // 1024 inputs, i = 1025 reads entry 1.
        time_t_to_struct_tm(counts[i++ & (kInputs - 1)], &tm);
        benchmark::DoNotOptimize(tm);
    }
}

void TheirsGmtime(benchmark::State& state) {
    const auto counts = SpreadOfCounts();
    struct tm tm;
    std::size_t i = 0;
    for (auto _ : state) {
        const time_t t = counts[i++ & (kInputs - 1)];
        gmtime_r(&t, &tm);
        benchmark::DoNotOptimize(tm);
    }
}

// Splits each count into a date and a time of day, then fills the fields by hand. For 2682061 the
// day is 31 and the rest 3661 seconds, giving 1 February 1970, 01:01:01, with tm_mon 1, tm_year
// 70, tm_wday 0 and tm_yday 31.
void TheirsChronoBreakdown(benchmark::State& state) {
    using namespace std::chrono;
    const auto counts = SpreadOfCounts();
    struct tm tm;
    std::size_t i = 0;
    for (auto _ : state) {
        const sys_seconds moment{seconds{counts[i++ & (kInputs - 1)]}};
        const sys_days day = floor<days>(moment);
        const year_month_day date{day};
        const hh_mm_ss<seconds> clock{moment - day};
        tm.tm_sec = static_cast<int>(clock.seconds().count());
        tm.tm_min = static_cast<int>(clock.minutes().count());
        tm.tm_hour = static_cast<int>(clock.hours().count());
        tm.tm_mday = static_cast<int>(unsigned{date.day()});
        tm.tm_mon = static_cast<int>(unsigned{date.month()}) - 1;
        tm.tm_year = int{date.year()} - 1900;
        tm.tm_wday = static_cast<int>(weekday{day}.c_encoding());
        // Counting from 1 January of the same year gives a zero-based day and takes leap years
        // into account without a table.
        tm.tm_yday = static_cast<int>((day - sys_days{date.year() / January / 1}).count());
        tm.tm_isdst = -1;
        benchmark::DoNotOptimize(tm);
    }
}

// ---- seconds of a struct tm ---------------------------------------------------------------

void OursSecondsOf(benchmark::State& state) {
    const auto dates = SpreadOfDates();
    std::size_t i = 0;
    // Handing the result to DoNotOptimize keeps the call alive, as nothing else uses it.
    for (auto _ : state) benchmark::DoNotOptimize(struct_tm_to_time_t(&dates[i++ & (kInputs - 1)]));
}

void TheirsTimegm(benchmark::State& state) {
    auto dates = SpreadOfDates();
    std::size_t i = 0;
    for (auto _ : state) {
        // timegm may rewrite the record it is given, so it gets a copy and the table stays the
        // same for later rounds.
        struct tm tm = dates[i++ & (kInputs - 1)];
        benchmark::DoNotOptimize(timegm(&tm));
    }
}

void TheirsChronoSecondsOf(benchmark::State& state) {
    using namespace std::chrono;
    const auto dates = SpreadOfDates();
    std::size_t i = 0;
    for (auto _ : state) {
        const struct tm& tm = dates[i++ & (kInputs - 1)];
        const sys_days date{year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                            day{static_cast<unsigned>(tm.tm_mday)}};
        // The largest count shows the range: day 24855 gives 2147472000, and 03:14:07 adds 11647,
        // making 2147483647.
        const auto s = date.time_since_epoch().count() * 86400 + tm.tm_hour * 3600 +
                       tm.tm_min * 60 + tm.tm_sec;
        benchmark::DoNotOptimize(s);
    }
}

// ---- bigtime and goto time against the arithmetic written inline --------------------------

std::vector<std::uint64_t> SpreadOfBigtimes() {
    std::mt19937_64 rng(2038);
    std::vector<std::uint64_t> v(kInputs);
    // Milliseconds sit above bit 16 and random bits fill the low 16. The modulo keeps the seconds
    // below INT32_MAX, so they fit the signed field, and the shifted value stays under 2^57.
    for (auto& b : v) b = (rng() % (std::uint64_t{INT32_MAX} * 1000)) << 16 | (rng() & 0xFFFF);
    return v;
}

void OursBigtimeToTimeU(benchmark::State& state) {
    const auto values = SpreadOfBigtimes();
    time_u u;
    std::size_t i = 0;
    for (auto _ : state) {
        bigtime_to_time_u(values[i++ & (kInputs - 1)], &u);
        benchmark::DoNotOptimize(u);
    }
}

void FloorBigtimeToTimeU(benchmark::State& state) {
    const auto values = SpreadOfBigtimes();
    time_u u;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::uint64_t b = values[i++ & (kInputs - 1)];
        // 65536000 is 1000 * 65536, so one division drops the low 16 bits and converts
        // milliseconds to seconds. With 1234567 ms and low bits 5, seconds is 1234.
        u.seconds = static_cast<std::int32_t>(static_cast<std::uint32_t>(b / 65536000u));
        // The remainder still holds the leftover milliseconds above the low bits; in that example
        // info becomes 567 << 16 | 5.
        u.info = static_cast<std::uint32_t>((b % 65536000u) / 65536u) << 16 |
                 static_cast<std::uint32_t>(b & 0xFFFF);
        benchmark::DoNotOptimize(u);
    }
}

void OursGotoTime(benchmark::State& state) {
    std::uint32_t info;
    std::int32_t seconds;
    int day = 0;
    for (auto _ : state) {
        // Only the day changes, cycling through 1 to 16, which exist in every month. FloorGotoTime
        // uses the same values.
        GetSwappedGotoTime(&info, &seconds, 12, 30, 15, 1 + (day++ & 15), 2, 0);
        benchmark::DoNotOptimize(info);
        benchmark::DoNotOptimize(seconds);
    }
}

void FloorGotoTime(benchmark::State& state) {
    // Days from the start of a four-year cycle to the start of each of its 48 months, then the
    // cycle's length. The cycle begins in 1970, so the leap February is in the third year: 761 to
    // 790.
    static constexpr std::int16_t kMonthStart[49] = {
        0,    31,   59,   90,   120,  151,  181,  212,  243,  273,  304,  334,  365,
        396,  424,  455,  485,  516,  546,  577,  608,  638,  669,  699,  730,  761,
        790,  821,  851,  882,  912,  943,  974,  1004, 1035, 1065, 1096, 1127, 1155,
        1186, 1216, 1247, 1277, 1308, 1339, 1369, 1400, 1430, 1461};
    std::uint32_t info;
    std::int32_t seconds;
    int day = 0;
    for (auto _ : state) {
        int hour = 12, minute = 30, second = 15, mday = 1 + (day++ & 15), month = 2, year = 0;
        // Hides the hour from the compiler, which could otherwise work out part of the result
        // ahead of time.
        benchmark::DoNotOptimize(hour);
        // Years since 1970, with year counted from 2000, so 0 becomes 30.
        const int y = year + 100 - 70;
        // For 1 February 2000, y = 30 gives 7 whole cycles, 10227 days, and table entry 25 is 761,
        // so d is 10988. With 12:30:15 the seconds come to 949408215.
        const int d = 1461 * (y / 4) + kMonthStart[12 * (y % 4) + month - 1] + mday - 1;
        seconds = ((d * 24 + hour) * 60 + minute) * 60 + second;
        info = 0x80;
        benchmark::DoNotOptimize(info);
        benchmark::DoNotOptimize(seconds);
    }
}

// ---- swaps --------------------------------------------------------------------------------

template <typename T, T (*Ours)(T)>
void OursSwap(benchmark::State& state) {
    // The cast keeps the low bits that fit: 0xCDEF for 16 bits, 0x89ABCDEF for 32.
    T v = static_cast<T>(0x0123456789ABCDEFull);
    for (auto _ : state) {
        // Each call takes the previous result, so calls can't overlap and latency is measured.
        // Without the added 1, two swaps would cancel out and v would alternate between two
        // values. The cast wraps 0xFFFF + 1 to 0 for the 16-bit type.
        v = static_cast<T>(Ours(v) + 1);
        benchmark::DoNotOptimize(v);
    }
}

// Out of line, like the library's: the comparison is of the instructions, not of inlining.
__attribute__((noinline)) std::uint16_t BuiltinSwap16(std::uint16_t v) {
    return __builtin_bswap16(v);
}
__attribute__((noinline)) std::uint32_t BuiltinSwap32(std::uint32_t v) {
    return __builtin_bswap32(v);
}
__attribute__((noinline)) std::uint64_t BuiltinSwap64(std::uint64_t v) {
    return __builtin_bswap64(v);
}

// Must stay the same loop as OursSwap, so that the swap function is the only difference in the
// ratio.
template <typename T, T (*Builtin)(T)>
void TheirsSwap(benchmark::State& state) {
    T v = static_cast<T>(0x0123456789ABCDEFull);
    for (auto _ : state) {
        v = static_cast<T>(Builtin(v) + 1);
        benchmark::DoNotOptimize(v);
    }
}

// ---- registration -------------------------------------------------------------------------

void RegisterAll() {
    for (std::int64_t size : {40, 64, 1024, 1 << 20}) {
        const std::string n = std::to_string(size);
        benchmark::RegisterBenchmark(("ours/MakeDigestText unkeyed " + n).c_str(),
                                     OursMakeDigestTextUnkeyed)
            ->Arg(size);
        benchmark::RegisterBenchmark(("theirs:OpenSSL MD5/MakeDigestText unkeyed " + n).c_str(),
                                     TheirsDigest)
            ->Arg(size);
        benchmark::RegisterBenchmark(("ours/MakeDigestText keyed " + n).c_str(),
                                     OursMakeDigestTextKeyed)
            ->Arg(size);
        benchmark::RegisterBenchmark(("theirs:OpenSSL MD5/MakeDigestText keyed " + n).c_str(),
                                     TheirsDigest)
            ->Arg(size);
    }
    benchmark::RegisterBenchmark("ours/change_string 40", OursChangeString);
    benchmark::RegisterBenchmark("theirs:OpenSSL MD5 + hex/change_string 40", TheirsChangeString);
    benchmark::RegisterBenchmark("ours/EncryptPasswordChangeString 40", OursChangeStringExport);
    benchmark::RegisterBenchmark(
        "theirs:OpenSSL MD5 + hex + SysAllocString/EncryptPasswordChangeString 40",
        TheirsChangeStringExport);
    benchmark::RegisterBenchmark("ours/login_answer", OursLoginApi);
    benchmark::RegisterBenchmark("theirs:2x OpenSSL MD5 + hex/login_answer", TheirsLoginApi);
    benchmark::RegisterBenchmark("ours/EncryptPasswordString", OursLogin);
    benchmark::RegisterBenchmark("theirs:2x OpenSSL MD5 + SysAllocString/EncryptPasswordString",
                                 TheirsLogin);
    benchmark::RegisterBenchmark("ours/time_t_to_struct_tm", OursBreakdown);
    benchmark::RegisterBenchmark("theirs:gmtime_r/time_t_to_struct_tm", TheirsGmtime);
    benchmark::RegisterBenchmark("theirs:std::chrono/time_t_to_struct_tm", TheirsChronoBreakdown);
    benchmark::RegisterBenchmark("ours/struct_tm_to_time_t", OursSecondsOf);
    benchmark::RegisterBenchmark("theirs:timegm/struct_tm_to_time_t", TheirsTimegm);
    benchmark::RegisterBenchmark("theirs:std::chrono/struct_tm_to_time_t", TheirsChronoSecondsOf);
    benchmark::RegisterBenchmark("ours/bigtime_to_time_u", OursBigtimeToTimeU);
    benchmark::RegisterBenchmark("theirs:inline arithmetic/bigtime_to_time_u", FloorBigtimeToTimeU);
    benchmark::RegisterBenchmark("ours/GetSwappedGotoTime", OursGotoTime);
    benchmark::RegisterBenchmark("theirs:inline arithmetic/GetSwappedGotoTime", FloorGotoTime);
    benchmark::RegisterBenchmark("ours/ShortSwap", OursSwap<std::uint16_t, ShortSwap>);
    benchmark::RegisterBenchmark("theirs:__builtin_bswap16/ShortSwap",
                                 TheirsSwap<std::uint16_t, BuiltinSwap16>);
    benchmark::RegisterBenchmark("ours/LongSwap", OursSwap<std::uint32_t, LongSwap>);
    benchmark::RegisterBenchmark("theirs:__builtin_bswap32/LongSwap",
                                 TheirsSwap<std::uint32_t, BuiltinSwap32>);
    benchmark::RegisterBenchmark("ours/LongLongSwap", OursSwap<std::uint64_t, LongLongSwap>);
    benchmark::RegisterBenchmark("theirs:__builtin_bswap64/LongLongSwap",
                                 TheirsSwap<std::uint64_t, BuiltinSwap64>);
}

// Keeps the median (or the single run) of every benchmark and prints the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the library also reports the mean and deviations; only the median
            // is kept, and the next line skips the single repetitions behind it.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            if (run.run_type == Run::RT_Iteration && run.repetitions > 1) continue;
            std::string name = run.run_name.function_name;
            // Time per iteration in the benchmark's own unit. The table's "ns" headings hold
            // because no registration changes the default, nanoseconds.
            times_[name] = run.GetAdjustedCPUTime();
        }
    }

    void print_ratios() const {
        std::printf("\n%-44s %-36s %10s %10s %7s\n", "operation", "against", "ours ns", "theirs ns",
                    "ratio");
        for (const auto& [name, ours] : times_) {
            // Searching backwards from position 0 can match only there, so this is a prefix test.
            if (name.rfind("ours/", 0) != 0) continue;
            const std::string what = name.substr(5);
            // One operation can have several rivals, each printed as its own row. If a filter left
            // out one side of a pair, no row appears.
            for (const auto& [other, theirs] : times_) {
                const auto slash = other.find('/');
                if (other.rfind("theirs:", 0) != 0 || other.substr(slash + 1) != what) continue;
                // Skips the 7 characters of "theirs:" and stops at the first slash, so a rival's
                // name must not contain one. A ratio below 1 means ours is faster.
                std::printf("%-44s %-36s %10.2f %10.2f %7.2f\n", what.c_str(),
                            other.substr(7, slash - 7).c_str(), ours, theirs, ours / theirs);
            }
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    // Removes the flags it recognises from argv, so the check that follows sees only the unknown
    // ones.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Must follow the run, since the times are collected while the benchmarks report.
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
