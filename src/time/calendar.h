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
struct TmFields {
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

inline constexpr std::uint32_t kSecondsPerDay = 86400;
inline constexpr std::uint32_t kDaysPerWeek = 7;
inline constexpr std::int32_t kDaysPerBlock = 1461;  // 4 years, one of them leap
inline constexpr std::int32_t kEpochYear = 70;       // 1970, counted from 1900
inline constexpr std::uint32_t kEpochWeekday = 4;    // 1970-01-01 was a Thursday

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

constexpr std::int32_t wrap32(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// The days of month [0:11] of the year tm_year (since 1900), under the four-year rule.
constexpr std::int32_t days_in_month(std::int32_t tm_year, std::int32_t month) {
    const std::int32_t block_year = (tm_year - kEpochYear) & 3;  // floor modulo 4
    return month_start(12 * block_year + month + 1) - month_start(12 * block_year + month);
}

static_assert(days_in_month(100, 1) == 29 && days_in_month(101, 1) == 28 &&
              days_in_month(72, 1) == 29 && days_in_month(68, 1) == 29 &&
              days_in_month(69, 11) == 31 && days_in_month(70, 3) == 30);

// tm_mon as whole years (floor division) and a month in [0:11].
struct YearsAndMonth {
    std::int32_t years, month;
};
constexpr YearsAndMonth split_month(std::int32_t tm_mon) {
    std::int32_t carry = tm_mon / 12;
    std::int32_t month = tm_mon % 12;
    if (month < 0) {
        month += 12;
        --carry;
    }
    return {carry, month};
}

// Whole days since 1970-01-01 of tm_year, tm_mon and tm_mday, none of them normalised first:
// tm_mday 0 is the last day of the previous month, tm_mon 12 the next January. Whole years are
// carried out of the month with floor division, so any field values give the day the four-year
// rule gives (wrapped modulo 2^32); wherever 12 * ((tm_year - 70) mod 4) + tm_mon lies in the
// table this is exactly 1461 * blocks + month_start_days[that index] + tm_mday - 1.
constexpr std::int32_t struct_tm_to_days(std::int32_t tm_year, std::int32_t tm_mon,
                                         std::int32_t tm_mday) {
    const auto [carry, month] = split_month(tm_mon);
    // The year since 1970, tm_year + (carry - 70), may pass 32 bits, but its floor quarter and
    // its residue do not: they are taken from the two 32-bit terms and the carry between their
    // residues, so a 32-bit target needs no 64-bit arithmetic.
    const std::int32_t shift = carry - kEpochYear;  // never overflows: |carry| < 2^28
    const std::int32_t residues = (tm_year & 3) + (shift & 3);
    const auto block = static_cast<std::uint32_t>((tm_year >> 2) + (shift >> 2) + (residues >> 2));
    const std::int32_t block_year = residues & 3;
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(kDaysPerBlock) * block +
        static_cast<std::uint32_t>(month_start(12 * block_year + month)) +
        static_cast<std::uint32_t>(tm_mday) - 1u);
}

// The same day in 64-bit arithmetic: the definition that struct_tm_to_days is checked against.
constexpr std::int32_t struct_tm_to_days_wide(std::int32_t tm_year, std::int32_t tm_mon,
                                              std::int32_t tm_mday) {
    const auto [carry, month] = split_month(tm_mon);
    const std::int64_t year = std::int64_t{tm_year} - kEpochYear + carry;
    const std::int64_t block = year >> 2;  // floor(year / 4)
    const auto block_year = static_cast<std::int32_t>(year & 3);
    return wrap32(kDaysPerBlock * block + month_start(12 * block_year + month) +
                  std::int64_t{tm_mday} - 1);
}

static_assert([] {
    constexpr std::int32_t kYears[] = {
        INT32_MIN, INT32_MIN + 69, -1,       0, 1, 2, 3, 69, 70, 71, 72, 73,
        138,       INT32_MAX - 3,  INT32_MAX};
    constexpr std::int32_t kMonths[] = {INT32_MIN, -13, -12, -1, 0, 1, 11, 12, 13, INT32_MAX};
    constexpr std::int32_t kDays[] = {INT32_MIN, 0, 1, 31, INT32_MAX};
    for (const std::int32_t y : kYears) {
        for (const std::int32_t m : kMonths) {
            for (const std::int32_t d : kDays) {
                if (struct_tm_to_days(y, m, d) != struct_tm_to_days_wide(y, m, d)) return false;
            }
        }
    }
    return true;
}());

// The UTC seconds of a clock reading advanced by tm_isdst hours when tm_isdst > 0; tm_wday and
// tm_yday play no part. Wraps modulo 2^32: moments after 2038-01-19 03:14:07 come out negative.
constexpr std::int32_t seconds_of(const TmFields& t) {
    const auto days = static_cast<std::uint32_t>(struct_tm_to_days(t.year, t.mon, t.mday));
    std::uint32_t s = days * 24u + static_cast<std::uint32_t>(t.hour);
    s = s * 60u + static_cast<std::uint32_t>(t.min);
    s = s * 60u + static_cast<std::uint32_t>(t.sec);
    if (t.isdst > 0) s -= static_cast<std::uint32_t>(t.isdst) * 3600u;
    return static_cast<std::int32_t>(s);
}

// The breakdown of a seconds count, UTC, tm_isdst -1. Negative counts break down with floor
// division on the same calendar (-1 is 1969-12-31 23:59:59).
//
// The date follows Neri and Schneider's Euclidean affine functions ("Euclidean affine functions
// and their application to calendar algorithms", 2021) on a computational calendar whose years
// begin on 1 March, so that a leap day is the last day of its year. Under the four-year rule
// that is all there is: no century corrections. Every step is a multiplication and a shift (the
// divisions are by constants), and the exhaustive test holds it to the civil calendar on every
// 32-bit count.
constexpr TmFields breakdown(std::int32_t seconds) {
    // Floor division by a day without a branch: u = seconds + 2^31 is never negative, and
    // 2^31 = 24855 days + 11648 seconds, so the day and the second of the day are u's, less
    // that, with one borrow.
    constexpr std::uint32_t kHalfRangeDays = 24855, kHalfRangeSeconds = 11648;
    const std::uint32_t u = static_cast<std::uint32_t>(seconds) ^ 0x80000000u;
    const std::uint32_t borrow = u % kSecondsPerDay < kHalfRangeSeconds ? 1u : 0u;
    const std::uint32_t sod = u % kSecondsPerDay + kSecondsPerDay * borrow - kHalfRangeSeconds;

    // Days since 1 March 1900, positive for every 32-bit count. 1900 is a multiple of four, so in
    // each four computational years the fourth is the long one (it ends on a 29 February).
    constexpr std::uint32_t kDaysFromMarch1900 = 25508;
    const std::uint32_t n = u / kSecondsPerDay - kHalfRangeDays - borrow + kDaysFromMarch1900;
    // The year and the day of the year: 4n + 3 = 1461 year + 4 day_of_year + r, by one 32 x 32
    // bit product whose high half is the quotient (2939745 = 2^32 / 1461, exact on this range).
    const std::uint64_t p = std::uint64_t{2939745} * (4u * n + 3u);
    const auto year = static_cast<std::uint32_t>(p >> 32);  // computational years since 1900
    const std::uint32_t day_of_year = static_cast<std::uint32_t>(p) / 2939745u / 4u;  // [0:365]
    // The month (3 is March, 14 the next February) and the day of the month.
    const std::uint32_t q = 2141u * day_of_year + 197913u;
    const std::uint32_t month = q >> 16;
    const std::uint32_t day = (q & 0xFFFFu) / 2141u;
    const std::uint32_t january_or_february = day_of_year >= 306u ? 1u : 0u;
    // Days before 1 March of the calendar year: 59, or 60 in a leap year (year divisible by 4).
    const std::uint32_t leap = (year & 3u) == 0u ? 1u : 0u;

    TmFields t{};
    t.sec = static_cast<std::int32_t>(sod % 60u);
    t.min = static_cast<std::int32_t>(sod / 60u % 60u);
    t.hour = static_cast<std::int32_t>(sod / 3600u);
    t.mday = static_cast<std::int32_t>(day + 1u);
    t.mon = static_cast<std::int32_t>(month - 1u - 12u * january_or_february);
    t.year = static_cast<std::int32_t>(year + january_or_february);
    // 1970-01-01 is day 25508, a whole number of weeks after 1 March 1900.
    static_assert(kDaysFromMarch1900 % kDaysPerWeek == 0);
    t.wday = static_cast<std::int32_t>((n + kEpochWeekday) % kDaysPerWeek);
    t.yday = static_cast<std::int32_t>(january_or_february != 0u ? day_of_year - 306u
                                                                 : day_of_year + 59u + leap);
    t.isdst = -1;
    return t;
}

// The compiler checks the breakdown at the ends of the range and around a leap day.
static_assert([] {
    struct Case {
        std::int32_t seconds, year, mon, mday, hour, min, sec, wday, yday;
    };
    constexpr Case kCases[] = {
        {0, 70, 0, 1, 0, 0, 0, 4, 0},
        {-1, 69, 11, 31, 23, 59, 59, 3, 364},
        {951782400, 100, 1, 29, 0, 0, 0, 2, 59},
        {951868800, 100, 2, 1, 0, 0, 0, 3, 60},
        {-2147483647 - 1, 1, 11, 13, 20, 45, 52, 5, 346},
        {2147483647, 138, 0, 19, 3, 14, 7, 2, 18},
    };
    for (const Case& c : kCases) {
        const TmFields t = breakdown(c.seconds);
        if (t.year != c.year || t.mon != c.mon || t.mday != c.mday || t.hour != c.hour ||
            t.min != c.min || t.sec != c.sec || t.wday != c.wday || t.yday != c.yday)
            return false;
    }
    return true;
}());

// The breakdown of the clock reading offset_hours ahead of a moment ([-32:34], a record's zone
// and daylight-saving hours), whole: a reading beyond the 32-bit range (05:14:08 on 2038-01-19,
// three hours ahead of 2038-01-19T02:14:08Z) is not wrapped. The four-year rule repeats every
// block, so such a reading is broken down one block nearer the epoch and its year moved back by
// the block's four years, its weekday by the block's days beyond whole weeks.
constexpr TmFields breakdown_at_offset(std::int32_t seconds, std::int32_t offset_hours) {
    constexpr std::int64_t kSecondsPerBlock = std::int64_t{kDaysPerBlock} * kSecondsPerDay;
    constexpr std::int32_t kBlockWeekdayShift =
        kDaysPerBlock % static_cast<std::int32_t>(kDaysPerWeek);
    const std::int64_t clock = std::int64_t{seconds} + std::int64_t{offset_hours} * 3600;
    const std::int32_t blocks = clock > INT32_MAX ? 1 : clock < INT32_MIN ? -1 : 0;
    TmFields t = breakdown(static_cast<std::int32_t>(clock - blocks * kSecondsPerBlock));
    t.year += 4 * blocks;
    t.wday = (t.wday + blocks * kBlockWeekdayShift + static_cast<std::int32_t>(kDaysPerWeek)) %
             static_cast<std::int32_t>(kDaysPerWeek);
    return t;
}

// Clock readings beyond either end of the 32-bit range, and the widest offsets at both ends.
static_assert([] {
    struct Case {
        std::int32_t seconds, offset_hours, year, mon, mday, hour, min, sec, wday, yday;
    };
    constexpr Case kCases[] = {
        {2147480048, 3, 138, 0, 19, 5, 14, 8, 2, 18},
        {2147483647, 23, 138, 0, 20, 2, 14, 7, 3, 19},
        {2147483647, 34, 138, 0, 20, 13, 14, 7, 3, 19},
        {2147483647, -32, 138, 0, 17, 19, 14, 7, 0, 16},
        {-2147483647 - 1, -5, 1, 11, 13, 15, 45, 52, 5, 346},
        {-2147483647 - 1, -23, 1, 11, 12, 21, 45, 52, 4, 345},
        {-2147483647 - 1, -32, 1, 11, 12, 12, 45, 52, 4, 345},
        {-2147483647 - 1, 34, 1, 11, 15, 6, 45, 52, 0, 348},
        {951782400, 6, 100, 1, 29, 6, 0, 0, 2, 59},
    };
    for (const Case& c : kCases) {
        const TmFields t = breakdown_at_offset(c.seconds, c.offset_hours);
        if (t.year != c.year || t.mon != c.mon || t.mday != c.mday || t.hour != c.hour ||
            t.min != c.min || t.sec != c.sec || t.wday != c.wday || t.yday != c.yday)
            return false;
    }
    return true;
}());

}  // namespace vostrel::time
