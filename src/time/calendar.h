// The calendar of the time conversions.
//
// Moments are signed 32-bit counts of UTC seconds since 1970-01-01 00:00:00, every day 86,400
// seconds. Dates follow a pure four-year rule over blocks that begin on 1 January 1970, 1974,
// 1978, ...: in each block the third year is a leap year and the others are common. The rule
// agrees with the Gregorian calendar from 1901 to 2099, which holds the whole 32-bit range
// (1901-12-13 20:45:52 to 2038-01-19 03:14:07).
//
// Everything here is integer arithmetic over one constant table, with no loop over years. All
// 32-bit results wrap modulo 2^32 through unsigned arithmetic, so no input is undefined.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vostrel::time {

// The nine standard fields of a broken-down time, in struct tm's order and meaning. The core
// works on this; the exports copy to and from the platform's struct tm.
struct CivilTime {
    std::int32_t sec;    // [0:59] when written
    std::int32_t min;    // [0:59]
    std::int32_t hour;   // [0:23]
    std::int32_t mday;   // [1:31]
    std::int32_t mon;    // [0:11], 0 is January
    std::int32_t year;   // years since 1900
    std::int32_t wday;   // [0:6], 0 is Sunday; never read
    std::int32_t yday;   // [0:365]; never read
    std::int32_t isdst;  // a positive value counts daylight-saving hours
};

inline constexpr std::int32_t kSecondsPerDay = 86400;
inline constexpr std::int32_t kDaysPerBlock = 1461;  // 4 years, one of them leap
inline constexpr std::int32_t kEpochYear = 70;       // 1970, counted from 1900
inline constexpr std::int32_t kEpochWeekday = 4;     // 1970-01-01 was a Thursday

// Days from the first day of a four-year block to the first day of month m of block year p, at
// index 12 * p + m; entry 48 is the first day of the next block.
inline constexpr std::array<std::int16_t, 49> month_start_days = {
    0,    31,   59,   90,   120,  151,  181,  212,  243,  273,  304,  334,   // p 0, common
    365,  396,  424,  455,  485,  516,  546,  577,  608,  638,  669,  699,   // p 1, common
    730,  761,  790,  821,  851,  882,  912,  943,  974,  1004, 1035, 1065,  // p 2, leap
    1096, 1127, 1155, 1186, 1216, 1247, 1277, 1308, 1339, 1369, 1400, 1430,  // p 3, common
    1461};

// An entry by a signed index, which the callers keep in [0:48].
constexpr std::int32_t month_start(std::int32_t index) {
    return month_start_days[static_cast<std::size_t>(index)];
}

constexpr std::int32_t Wrap32(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// Whole days since 1970-01-01 of tm_year, tm_mon and tm_mday, none of them normalised first:
// tm_mday 0 is the last day of the previous month, tm_mon 12 the next January. Whole years are
// carried out of the month with floor division, so any field values give the day the four-year
// rule gives (wrapped modulo 2^32); wherever 12 * ((tm_year - 70) mod 4) + tm_mon lies in the
// table this is exactly 1461 * blocks + month_start_days[that index] + tm_mday - 1.
constexpr std::int32_t struct_tm_to_days(std::int32_t tm_year, std::int32_t tm_mon,
                                         std::int32_t tm_mday) {
    std::int32_t carry = tm_mon / 12;
    std::int32_t month = tm_mon % 12;
    if (month < 0) {
        month += 12;
        --carry;
    }
    const std::int64_t year = std::int64_t{tm_year} - kEpochYear + carry;
    const std::int64_t block = year >> 2;  // floor(year / 4)
    const auto block_year = static_cast<std::int32_t>(year & 3);
    return Wrap32(kDaysPerBlock * block + month_start(12 * block_year + month) +
                  std::int64_t{tm_mday} - 1);
}

// The UTC seconds of a clock reading advanced by tm_isdst hours when tm_isdst > 0; tm_wday and
// tm_yday play no part. Wraps modulo 2^32: moments after 2038-01-19 03:14:07 come out negative.
constexpr std::int32_t seconds_of(const CivilTime& t) {
    const auto days = static_cast<std::uint32_t>(struct_tm_to_days(t.year, t.mon, t.mday));
    std::uint32_t s = days * 24u + static_cast<std::uint32_t>(t.hour);
    s = s * 60u + static_cast<std::uint32_t>(t.min);
    s = s * 60u + static_cast<std::uint32_t>(t.sec);
    if (t.isdst > 0) s -= static_cast<std::uint32_t>(t.isdst) * 3600u;
    return static_cast<std::int32_t>(s);
}

// The breakdown of a seconds count, UTC, tm_isdst -1. Negative counts break down with floor
// division on the same calendar (-1 is 1969-12-31 23:59:59).
constexpr CivilTime breakdown(std::int32_t seconds) {
    // Floor division by a day, then unsigned arithmetic on non-negative quantities.
    std::int32_t days = seconds / kSecondsPerDay;
    std::int32_t second_of_day = seconds % kSecondsPerDay;
    if (second_of_day < 0) {
        second_of_day += kSecondsPerDay;
        --days;
    }
    const auto sod = static_cast<std::uint32_t>(second_of_day);

    // Days counted from 18 blocks before 1970, so that the day of every 32-bit count is >= 0.
    constexpr std::int32_t kBias = 18 * kDaysPerBlock;
    const auto biased = static_cast<std::uint32_t>(days + kBias);
    const auto day_in_block = static_cast<std::int32_t>(biased % kDaysPerBlock);
    const auto block = static_cast<std::int32_t>(biased / kDaysPerBlock) - 18;

    // The latest block year whose first day is not after the day, then the latest month. A
    // month never passes 31 days, so day_of_year / 32 is the month or the one before it.
    const std::int32_t block_year = (day_in_block >= month_start(12)) +
                                    (day_in_block >= month_start(24)) +
                                    (day_in_block >= month_start(36));
    const std::int32_t row = 12 * block_year;
    const std::int32_t day_of_year = day_in_block - month_start(row);
    std::int32_t month = day_of_year / 32;
    month += day_in_block >= month_start(row + month + 1);

    CivilTime t{};
    t.sec = static_cast<std::int32_t>(sod % 60u);
    t.min = static_cast<std::int32_t>(sod / 60u % 60u);
    t.hour = static_cast<std::int32_t>(sod / 3600u);
    t.mday = day_in_block - month_start(row + month) + 1;
    t.mon = month;
    t.year = kEpochYear + 4 * block + block_year;
    // (days + kEpochWeekday) mod 7, taken on the biased day.
    constexpr auto kBiasedWeekdayShift =
        static_cast<std::uint32_t>((kEpochWeekday + 7 - kBias % 7) % 7);
    t.wday = static_cast<std::int32_t>((biased + kBiasedWeekdayShift) % 7u);
    t.yday = day_of_year;
    t.isdst = -1;
    return t;
}

// The fields of a time_u info word; the low 16 bits of a bigtime carry the first three.
struct InfoFields {
    std::uint32_t flags;      // bits 0-7
    std::uint32_t dst_hours;  // bits 8-9, [0:3]
    std::int32_t zone_hours;  // bits 10-15, 6-bit two's complement, [-32:31]
    std::uint32_t millis;     // bits 16-31
};

// TIME_U_GOTO_FLAG: the one flag the library sets, on a goto time.
inline constexpr std::uint32_t kGotoFlag = 0x80u;

constexpr InfoFields unpack_info(std::uint32_t info) {
    const auto zone = static_cast<std::int32_t>((info >> 10) & 0x3Fu);
    return {info & 0xFFu, (info >> 8) & 0x3u, zone >= 32 ? zone - 64 : zone, info >> 16};
}

constexpr std::uint32_t pack_dst_hours(std::uint32_t dst_hours) {
    return (dst_hours & 0x3u) << 8;
}

// How far local time runs ahead of UTC: the zone and daylight-saving hours, [-32:34].
constexpr std::int32_t offset_hours(const InfoFields& info) {
    return info.zone_hours + static_cast<std::int32_t>(info.dst_hours);
}

// Local seconds: UTC seconds plus the zone and daylight-saving hours, wrapping modulo 2^32.
constexpr std::int32_t local_seconds(std::int32_t utc_seconds, const InfoFields& info) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(utc_seconds) +
                                     static_cast<std::uint32_t>(offset_hours(info)) * 3600u);
}

// A bigtime taken apart: milliseconds since 1970 in bits 16-63, an info word's low half below.
struct BigTimeParts {
    std::int32_t seconds;    // the low 32 bits of the whole seconds
    std::uint32_t millis;    // [0:999]
    std::uint32_t low_info;  // bits 0-15
};

constexpr BigTimeParts split_bigtime(std::uint64_t value) {
    // value / 65,536,000 = (value / 65,536) / 1000, and likewise for the remainder. The
    // milliseconds (below 2^48) are divided in two 32-bit steps, which a 32-bit target does
    // with multiplications instead of a call to a 64-bit division: ms = high * 2^22 + low, and
    // (high mod 1000) * 2^22 + low < 1001 * 2^22 < 2^32. Only the quotient's low 32 bits are
    // kept, so it is assembled modulo 2^32.
    const std::uint64_t ms = value >> 16;
    const auto high = static_cast<std::uint32_t>(ms >> 22);
    const auto low = static_cast<std::uint32_t>(ms) & 0x3FFFFFu;
    const std::uint32_t rest = (high % 1000u) << 22 | low;
    const std::uint32_t seconds = (high / 1000u) << 22;
    return {static_cast<std::int32_t>(seconds + rest / 1000u), rest % 1000u,
            static_cast<std::uint32_t>(value & 0xFFFFu)};
}

// The same split by 64-bit division: the definition that split_bigtime is checked against.
constexpr BigTimeParts split_bigtime_by_division(std::uint64_t value) {
    const std::uint64_t ms = value >> 16;
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(ms / 1000u)),
            static_cast<std::uint32_t>(ms % 1000u), static_cast<std::uint32_t>(value & 0xFFFFu)};
}

constexpr bool operator==(const BigTimeParts& a, const BigTimeParts& b) {
    return a.seconds == b.seconds && a.millis == b.millis && a.low_info == b.low_info;
}

// The compiler checks the split on the extremes and around every carry of the two steps.
static_assert([] {
    constexpr std::uint64_t kCases[] = {0,
                                        0xFFFF,
                                        1000ull << 16,
                                        (1000ull << 16) - 1,
                                        (1ull << 38) - 1,
                                        1ull << 38,
                                        (1000ull << 38) - 1,
                                        1000ull << 38,
                                        (1000ull << 38) + (999ull << 16),
                                        0x00000FFFFFFFFFFFull,
                                        0x7FFFFFFFFFFFFFFFull,
                                        0xFFFFFFFFFFFFFFFFull,
                                        0xFFFFFFFFFFFF0000ull,
                                        951782400123ull << 16 | 0x1580};
    for (const std::uint64_t v : kCases) {
        if (!(split_bigtime(v) == split_bigtime_by_division(v))) return false;
    }
    return true;
}());

}  // namespace vostrel::time
