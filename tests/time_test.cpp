// The time conversions through the library's ABI, against tables of known moments and the
// std::chrono civil calendar.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "VostrelLib.h"
#include "support.h"

namespace {

using vostrel::test::CivilOf;
using vostrel::test::Fields;
using vostrel::test::FieldsOf;
using vostrel::test::SecondsOf;
using vostrel::test::ToString;

// Keeps the low 32 bits as a two's complement value, so 2147483648 becomes INT32_MIN. The expected
// seconds are computed in 64 bits and pass through here before they meet the library's 32-bit
// result.
std::int32_t Wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

struct tm Tm(int year, int mon, int mday, int hour = 0, int min = 0, int sec = 0, int isdst = 0) {
    return vostrel::test::MakeTm(year, mon, mday, hour, min, sec, isdst);
}

// The four-year rule written out independently: every year that is 1972 modulo 4 is a leap
// year. Any field values, exact in 64 bits.
std::int64_t FourYearDays(std::int64_t tm_year, std::int64_t tm_mon, std::int64_t mday) {
    // Division in C++ truncates toward zero, so a negative remainder takes one more off. This
    // holds for a positive divisor only, which both uses have.
    auto floor_div = [](std::int64_t a, std::int64_t b) { return a / b - (a % b < 0); };
    const std::int64_t year = 1900 + tm_year + floor_div(tm_mon, 12);
    // Always 0 to 11, whatever the sign of tm_mon, so it can index kBefore: -1 gives year offset
    // -1 and month 11.
    const std::int64_t month = tm_mon - 12 * floor_div(tm_mon, 12);
    static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // A zero remainder has no sign, so the test also holds for years before 1972. It departs from
    // the Gregorian calendar at 1900 and 2100, which count as leap years here.
    const bool leap = (year - 1972) % 4 == 0;
    // The floor_div term counts the leap days before 1 January of the year: 0 for 1972, 1 for
    // 1973, -1 for 1968. For 29 February 1972 the sum is 730 + 0 + 31 + 0 + 29 - 1 = 789. The leap
    // day of the year itself counts from March on.
    return 365 * (year - 1970) + floor_div(year - 1969, 4) + kBefore[month] + (leap && month >= 2) +
           mday - 1;
}

TEST(StructTmToTimeT, DayNumbers) {
    struct Case {
        int year, mon, mday;
        std::int64_t days;
    };
    // Months count from 0 and years from 1900, as in struct tm. The expected days are not
    // normalised by the test, so each row states where an out-of-range month or day must land:
    // month 400 of 1970 is May 2003.
    const Case kCases[] = {
        {70, 0, 1, 0},
        {72, 1, 29, 789},
        {72, 2, 1, 790},
        {100, 0, 1, 10957},
        {138, 0, 19, 24855},
        {73, 12, 1, 1461},  // entry 48: January of the next block
        {71, -1, 1, 334},   // reads back into the previous year's row
        {72, 2, 0, 789},
        {70, 0, 32, 31},
        // Years before 1970 and months far outside the year, with floor division.
        {60, 0, 1, -3653},
        {70, 400, 1, 12173},
        {110, -300, 1, 5479},
        {69, 11, 31, -1},
        {1, 11, 13, -24856},
    };
    // Only the last row leaves the 32-bit range: -24856 days are -2147558400 seconds, which wrap
    // to 2147408896.
    for (const Case& c : kCases) {
        struct tm t = Tm(c.year, c.mon, c.mday);
        EXPECT_EQ(struct_tm_to_time_t(&t), Wrap(c.days * 86400))
            << c.year << ' ' << c.mon << ' ' << c.mday;
    }
}

TEST(StructTmToTimeT, SecondsWithUnnormalisedFieldsAndDst) {
    struct Case {
        struct tm t;
        std::int32_t seconds;
    };
    // The first two rows are one moment: 32 January at 25:61:61 carries to 2 February at 02:02:01.
    // A positive tm_isdst is a number of hours to subtract, not a flag, so 5 takes off 18000
    // seconds; zero and negative values take off nothing.
    const Case kCases[] = {
        {Tm(100, 0, 32, 25, 61, 61), 949456921}, {Tm(100, 1, 2, 2, 2, 1), 949456921},
        {Tm(138, 0, 19, 3, 14, 7), INT32_MAX},   {Tm(138, 0, 19, 3, 14, 8), INT32_MIN},  // wraps
        {Tm(100, 1, 29, 0, 0, 0, 0), 951782400}, {Tm(100, 1, 29, 0, 0, 0, -1), 951782400},
        {Tm(100, 1, 29, 0, 0, 0, 1), 951778800}, {Tm(100, 1, 29, 0, 0, 0, 5), 951764400},
    };
    for (const Case& c : kCases) EXPECT_EQ(struct_tm_to_time_t(&c.t), c.seconds);
}

TEST(StructTmToTimeT, RandomUnnormalisedFieldsMatchTheCivilCalendar) {
    std::mt19937 rng(4);
    // Both ends are included. The fixed seed repeats the same draws on each run, but C++ leaves
    // the order of evaluating arguments open, so which draw fills which field below may differ
    // between compilers.
    auto in = [&](int lo, int hi) {
        return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
    };
    for (int i = 0; i < 200000; ++i) {
        // Normalised years stay within 1901 to 2099, where the four-year rule is Gregorian.
        struct tm t = Tm(in(3, 197), in(-24, 35), in(-40, 70), in(-48, 72), in(-200, 200),
                         in(-5000, 5000), in(-2, 5));
        // The oracle knows nothing of daylight saving, so its hours come off here, and only for a
        // positive tm_isdst.
        const std::int64_t expected =
            SecondsOf(t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec) -
            (t.tm_isdst > 0 ? t.tm_isdst * 3600 : 0);
        ASSERT_EQ(struct_tm_to_time_t(&t), Wrap(expected))
            << t.tm_year << ' ' << t.tm_mon << ' ' << t.tm_mday << ' ' << t.tm_hour << ' '
            << t.tm_min << ' ' << t.tm_sec << ' ' << t.tm_isdst;
    }
}

// Any int32 field values give the four-year rule's seconds modulo 2^32, without a read outside
// the table or undefined arithmetic.
TEST(StructTmToTimeT, ExtremeFieldsWrapModulo2To32) {
    std::mt19937 rng(5);
    const int kExtremes[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
    for (int i = 0; i < 20000; ++i) {
        // The first 2000 rounds combine only values at the limits and around zero, which purely
        // random fields would hardly ever hit; the rest draw from the whole int range.
        auto pick = [&] { return i < 2000 ? kExtremes[rng() % 7] : static_cast<int>(rng()); };
        struct tm t = Tm(pick(), pick(), pick(), pick(), pick(), pick(), pick());
        const std::int64_t days = FourYearDays(t.tm_year, t.tm_mon, t.tm_mday);
        // Unsigned arithmetic wraps by definition. A negative field converts modulo 2^64, a
        // multiple of 2^32, so the low 32 bits that Wrap keeps are still right.
        const std::uint64_t s = ((static_cast<std::uint64_t>(days) * 24 +
                                  static_cast<std::uint64_t>(std::int64_t{t.tm_hour})) *
                                     60 +
                                 static_cast<std::uint64_t>(std::int64_t{t.tm_min})) *
                                    60 +
                                static_cast<std::uint64_t>(std::int64_t{t.tm_sec}) -
                                (t.tm_isdst > 0 ? std::uint64_t(t.tm_isdst) * 3600 : 0);
        ASSERT_EQ(struct_tm_to_time_t(&t), Wrap(static_cast<std::int64_t>(s)))
            << t.tm_year << ' ' << t.tm_mon << ' ' << t.tm_mday;
    }
}

TEST(TimeTToStructTm, BreaksDownKnownMoments) {
    struct Case {
        std::int32_t seconds;
        Fields fields;  // sec min hour mday mon year wday yday isdst
    };
    // The weekday counts from Sunday as 0 and the day of the year from 0, so the last day of 1972,
    // a leap year, has yday 365. The isdst of -1 says that a plain count of seconds tells nothing
    // about daylight saving.
    const Case kCases[] = {
        {0, {0, 0, 0, 1, 0, 70, 4, 0, -1}},
        {86399, {59, 59, 23, 1, 0, 70, 4, 0, -1}},
        {68169600, {0, 0, 0, 29, 1, 72, 2, 59, -1}},
        {94694399, {59, 59, 23, 31, 11, 72, 0, 365, -1}},
        {951782400, {0, 0, 0, 29, 1, 100, 2, 59, -1}},
        {INT32_MAX, {7, 14, 3, 19, 0, 138, 2, 18, -1}},
        // Negative counts break down with floor division, the proleptic date.
        {-1, {59, 59, 23, 31, 11, 69, 3, 364, -1}},
        {INT32_MIN, {52, 45, 20, 13, 11, 1, 5, 346, -1}},
    };
    for (const Case& c : kCases) {
        struct tm t;
        // A field the call fails to write keeps 0x55555555, which no row expects.
        std::memset(&t, 0x55, sizeof t);
        time_t_to_struct_tm(c.seconds, &t);
        EXPECT_EQ(FieldsOf(t), c.fields) << c.seconds << ": " << ToString(FieldsOf(t));
    }
}

TEST(TimeTToStructTm, RandomMomentsMatchTheCivilCalendarAndRoundTrip) {
    std::mt19937 rng(6);
    for (int i = 0; i < 200000; ++i) {
        // Draws from the whole 32-bit range, negative counts included. Those moments fall in 1901
        // to 2038, where the four-year rule and the Gregorian calendar agree.
        const auto s = static_cast<std::int32_t>(rng());
        struct tm t;
        time_t_to_struct_tm(s, &t);
        ASSERT_EQ(FieldsOf(t), CivilOf(s)) << s;
        // The way back is exact because the breakdown sets tm_isdst to -1, which subtracts no
        // hours.
        ASSERT_EQ(struct_tm_to_time_t(&t), s);
    }
}

#if defined(__GLIBC__)
// glibc's further fields say the breakdown's offset from UTC and name it, so that strftime's %Z
// reads a real name, never a stale pointer.
TEST(TimeTToStructTm, SetsGlibcsOffsetAndZoneFields) {
    struct Case {
        const char* what;
        void (*convert)(struct tm*);
        long gmtoff;
        const char* zone;
    };
    // The lambdas capture nothing and so convert to plain function pointers, which lets one table
    // hold calls to three different conversions. The expected offset is zone plus dst hours:
    // 0x7F00 has 31 in bits 10 to 15 and 3 in bits 8 and 9, hence 34 hours and "+34".
    const Case kCases[] = {
        {"time_t", [](struct tm* t) { time_t_to_struct_tm(951782400, t); }, 0, "UTC"},
        {"time_u zone +31 dst 3",
         [](struct tm* t) {
             time_u_to_struct_tm({0x7F00, 0}, t);
         },
         34 * 3600, "+34"},
        {"time_u zone -1",
         [](struct tm* t) {
             time_u_to_struct_tm({0x3E7FC80, 3600}, t);
         },
         -3600, "-01"},
        {"time_u zone -32",
         [](struct tm* t) {
             time_u_to_struct_tm({0x8000, 115200}, t);
         },
         -32 * 3600, "-32"},
        {"time_u zone 0",
         [](struct tm* t) {
             time_u_to_struct_tm({0x80, 3600}, t);
         },
         0, "UTC"},
        {"bigtime zone +5 dst 1", [](struct tm* t) { bigtime_to_struct_tm(0x1580, t); }, 6 * 3600,
         "+06"},
    };
    for (const Case& c : kCases) {
        struct tm t;
        std::memset(&t, 0x55, sizeof t);  // a garbage tm_zone pointer until the call sets it
        c.convert(&t);
        EXPECT_EQ(t.tm_gmtoff, c.gmtoff) << c.what;
        EXPECT_STREQ(t.tm_zone, c.zone) << c.what;
        char text[32];
        // strftime returns 0 when the text does not fit or is empty, and the buffer's contents are
        // then not to be relied on, so the test stops before comparing them.
        ASSERT_NE(std::strftime(text, sizeof text, "%Z", &t), 0u) << c.what;
        EXPECT_STREQ(text, c.zone) << c.what;
    }
}
#endif

TEST(StructTmToTimeU, PacksTheDstHours) {
    struct Case {
        struct tm t;
        std::uint32_t info;
        std::int32_t seconds;
    };
    // The dst hours go to bits 8 and 9 of info, so 2 gives 0x200. Only two bits are kept, yet the
    // seconds lose the full count: 5 stores 1 but subtracts five hours. A negative tm_isdst stores
    // 0, not its low bits.
    const Case kCases[] = {
        {Tm(72, 1, 29, 0, 0, 0, 2), 0x200, 68162400},
        {Tm(100, 1, 29, 0, 0, 0, 5), 0x100, 951764400},  // low two bits of 5
        {Tm(100, 1, 29, 0, 0, 0, 0), 0, 951782400},
        {Tm(100, 1, 29, 0, 0, 0, -1), 0, 951782400},
    };
    for (const Case& c : kCases) {
        // Starts with all bits set, so that a bit of info the call leaves untouched shows up.
        time_u u{0xFFFFFFFF, 0};
        struct_tm_to_time_u(&c.t, &u);
        EXPECT_EQ(u.info, c.info);
        EXPECT_EQ(u.seconds, c.seconds);
    }
}

TEST(TimeUToStructTm, AddsZoneAndDstHours) {
    struct Case {
        time_u u;
        Fields fields;
    };
    // The zone is a signed six-bit number in bits 10 to 15: 0xEC00 holds 59, which is 59 - 64 =
    // -5. One hour after the epoch less five is 20:00 on 31 December 1969. The tm_isdst expected
    // is the dst count itself, 0 rather than -1 when there is none.
    const Case kCases[] = {
        {{0x3E7FC80, 3600}, {0, 0, 0, 1, 0, 70, 4, 0, 0}},  // zone -1, millis and flags unused
        {{0x7F00, 0}, {0, 0, 10, 2, 0, 70, 5, 1, 3}},       // zone +31, dst 3
        {{0x8000, 115200}, {0, 0, 0, 1, 0, 70, 4, 0, 0}},   // zone -32
        // A local time before 1970 breaks down to the proleptic date.
        {{0xEC00, 3600}, {0, 0, 20, 31, 11, 69, 3, 364, 0}},  // zone -5
    };
    for (const Case& c : kCases) {
        struct tm t;
        time_u_to_struct_tm(c.u, &t);
        EXPECT_EQ(FieldsOf(t), c.fields) << std::hex << c.u.info << ": " << ToString(FieldsOf(t));
    }
}

TEST(TimeUConversions, SecondsWordIsUtcAndCarriedUnchanged) {
    // The zone and dst bits must not shift the result, even when all of them are set.
    for (std::uint32_t info : {0u, 0x7F00u, 0x8000u, 0xFFFFFFFFu})
        EXPECT_EQ(time_u_to_time_t({info, 951782400}), 951782400);
    time_u u{0xFFFFFFFF, 0};
    time_t_to_time_u(951782400, &u);
    EXPECT_EQ(u.info, 0u);
    EXPECT_EQ(u.seconds, 951782400);
}

TEST(TimeUConversions, RoundTripsThroughStructTm) {
    struct tm t;
    time_u back;
    time_u_to_struct_tm({0x200, 951782400}, &t);  // dst 2
    struct_tm_to_time_u(&t, &back);
    EXPECT_EQ(back.seconds, 951782400);
    EXPECT_EQ(back.info, 0x200u);

    // Four hours are added on the way out, three of zone and one of dst, but only the dst hour is
    // subtracted on the way back. The 10800 seconds of zone therefore stay in, and flags and
    // milliseconds are lost.
    time_u_to_struct_tm({0x0D80 | 0x1230000, 951782400}, &t);  // zone +3, dst 1, flags, millis
    struct_tm_to_time_u(&t, &back);
    EXPECT_EQ(back.seconds, 951782400 + 10800);  // a struct tm carries no zone
    EXPECT_EQ(back.info, 0x100u);

    // Dst counts up to 3 fit the two bits and survive the trip: for 3, noon is stored as 09:00 UTC
    // and read back as 12. The -1 comes back as 0.
    for (int dst : {1, 2, 3, -1}) {
        struct tm clock = Tm(100, 1, 29, 12, 0, 0, dst);
        time_u u;
        struct_tm_to_time_u(&clock, &u);
        struct tm again;
        time_u_to_struct_tm(u, &again);
        EXPECT_EQ(again.tm_hour, 12) << dst;
        EXPECT_EQ(again.tm_isdst, dst > 0 ? dst : 0);
    }
}

// The low word must stay below 0x10000, or it would run into the milliseconds; only the low 48
// bits of those survive the shift.
bigtime BigTime(std::uint64_t milliseconds, std::uint32_t low) {
    return milliseconds << 16 | low;
}

TEST(BigTime, TakesTheValueApart) {
    const bigtime value = BigTime(951782400123ull, 0x1580);  // flags 0x80, dst 1, zone +5
    time_u u;
    bigtime_to_time_u(value, &u);
    // The 123 milliseconds, 0x7B, take the upper half of info and the low word is carried over as
    // it is.
    EXPECT_EQ(u.info, 0x7B1580u);
    EXPECT_EQ(u.seconds, 951782400);
    struct tm t;
    bigtime_to_struct_tm(value, &t);
    EXPECT_EQ(FieldsOf(t), (Fields{0, 0, 6, 29, 1, 100, 2, 59, 1})) << ToString(FieldsOf(t));

    bigtime_to_time_u(BigTime(((1ull << 32) + 5) * 1000 + 7, 0x0180), &u);  // seconds wrap
    EXPECT_EQ(u.info, 0x70180u);
    EXPECT_EQ(u.seconds, 5);
}

TEST(BigTime, RandomValuesMatchTheCivilCalendar) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 100000; ++i) {
        // Keeps the UTC seconds below INT32_MAX, so they never wrap in this test.
        const std::uint64_t ms = rng() % (std::uint64_t{INT32_MAX} * 1000);
        const auto low = static_cast<std::uint32_t>(rng() & 0xFFFF);
        const int dst = static_cast<int>((low >> 8) & 3);
        // Bit 15 is the sign of the six-bit zone: 63 means -1 and 32 means -32.
        const int zone = static_cast<int>((low >> 10) & 63) - ((low & 0x8000) ? 64 : 0);
        const std::int64_t local = static_cast<std::int64_t>(ms / 1000) + (zone + dst) * 3600;
        // Zone and dst can add up to 34 hours, which may carry a moment near the top past 32 bits;
        // those draws are skipped.
        if (local < INT32_MIN || local > INT32_MAX) continue;
        struct tm t;
        bigtime_to_struct_tm(BigTime(ms, low), &t);
        ASSERT_EQ(FieldsOf(t), CivilOf(local, dst)) << ms << ' ' << std::hex << low;
        time_u u;
        bigtime_to_time_u(BigTime(ms, low), &u);
        ASSERT_EQ(u.seconds, static_cast<std::int32_t>(ms / 1000));
        ASSERT_EQ(u.info, static_cast<std::uint32_t>(ms % 1000) << 16 | low);
    }
}

// Every magnitude of the 64 bits, against the 64-bit division the record is defined by.
TEST(BigTime, AnyValueSplitsAsByDivision) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 200000; ++i) {
        // The random shift spreads the values over all bit lengths; unshifted draws would nearly
        // all be huge.
        const std::uint64_t value = rng() >> (rng() % 64);
        time_u u;
        bigtime_to_time_u(value, &u);
        const std::uint64_t ms = value >> 16;
        ASSERT_EQ(u.seconds, static_cast<std::int32_t>(static_cast<std::uint32_t>(ms / 1000)))
            << std::hex << value;
        ASSERT_EQ(u.info, static_cast<std::uint32_t>(ms % 1000) << 16 | (value & 0xFFFF))
            << std::hex << value;
    }
}

TEST(GetSwappedGotoTime, WritesTheGotoTimeOfAUtcDate) {
    struct Case {
        int hour, minute, second, day, month, year;
        std::int32_t seconds;
    };
    // Here months count from 1 and years from 2000, so -30 is 1970. Month 0 is December of the
    // year before, and day 0 the last day of the previous month: both rows land in December 1999.
    const Case kCases[] = {
        {12, 30, 15, 29, 2, 0, 951827415}, {0, 0, 0, 1, 1, -30, 0},
        {3, 14, 7, 19, 1, 38, INT32_MAX},  {3, 14, 8, 19, 1, 38, INT32_MIN},
        {0, 0, 0, 1, 0, 0, 944006400},     {0, 0, 0, 0, 1, 0, 946598400},
    };
    for (const Case& c : kCases) {
        std::uint32_t info = 0xDEADBEEF;
        std::int32_t seconds = 0x5A5A5A5A;
        EXPECT_EQ(
            GetSwappedGotoTime(&info, &seconds, c.hour, c.minute, c.second, c.day, c.month, c.year),
            1);
        EXPECT_EQ(seconds, c.seconds);
        EXPECT_EQ(info, TIME_U_GOTO_FLAG);
    }
    // Both results go to one word, which makes the order of the two writes visible.
    std::uint32_t word = 0;
    EXPECT_EQ(GetSwappedGotoTime(&word, reinterpret_cast<std::int32_t*>(&word), 1, 2, 3, 4, 5, 6),
              1);
    EXPECT_EQ(word, 0x80u);  // the info word is written last
}

TEST(GetSwappedGotoTime, ExtremeFieldsReturnAWrappedValue) {
    struct Case {
        int hour, minute, second, day, month, year;
    };
    const Case kCases[] = {{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                           {INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN},
                           {INT_MAX, 0, INT_MIN, 1, INT_MIN, INT_MAX},
                           {-1, -1, -1, -1, -1, -1}};
    for (const Case& c : kCases) {
        // month - 1 and year + 100 wrap as 32-bit words, as the struct tm fields they fill.
        const std::int64_t mon = Wrap(std::int64_t{c.month} - 1);
        // INT_MAX + 100 becomes INT_MIN + 99 here. Without this wrap the oracle would compute a
        // different year from the one the 32-bit field holds.
        const std::int64_t year = Wrap(std::int64_t{c.year} + 100);
        const std::int64_t days = FourYearDays(year, mon, c.day);
        const std::uint64_t s =
            ((static_cast<std::uint64_t>(days) * 24 + static_cast<std::uint64_t>(c.hour)) * 60 +
             static_cast<std::uint64_t>(c.minute)) *
                60 +
            static_cast<std::uint64_t>(c.second);
        std::uint32_t info = 0;
        std::int32_t seconds = 0;
        EXPECT_EQ(
            GetSwappedGotoTime(&info, &seconds, c.hour, c.minute, c.second, c.day, c.month, c.year),
            1);
        EXPECT_EQ(seconds, Wrap(static_cast<std::int64_t>(s))) << c.hour << ' ' << c.year;
        EXPECT_EQ(info, 0x80u);
    }
}

}  // namespace
