// Every 32-bit count of seconds, broken down by the library and compared with the std::chrono
// civil calendar, then taken back through struct_tm_to_time_t. The days are shared out among
// all cores; within a day the clock fields follow from the second of the day.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "VostrelLib.h"
#include "support.h"

namespace {

using vostrel::test::CivilOf;
using vostrel::test::Fields;
using vostrel::test::FieldsOf;

constexpr std::int64_t kFirstDay = -24856;  // 1901-12-13, holding INT32_MIN
constexpr std::int64_t kLastDay = 24855;    // 2038-01-19, holding INT32_MAX

// Checks every count of one day; returns the number of mismatches, reporting the first few.
std::uint64_t CheckDay(std::int64_t day, std::atomic<int>& reported) {
    const Fields midnight = CivilOf(day * 86400);
    std::uint64_t failures = 0;
    const std::int64_t first = std::max<std::int64_t>(day * 86400, INT32_MIN);
    const std::int64_t last = std::min<std::int64_t>(day * 86400 + 86399, INT32_MAX);
    for (std::int64_t s = first; s <= last; ++s) {
        const auto second_of_day = static_cast<int>(s - day * 86400);
        Fields expected = midnight;
        expected.sec = second_of_day % 60;
        expected.min = second_of_day / 60 % 60;
        expected.hour = second_of_day / 3600;
        struct tm t;
        time_t_to_struct_tm(static_cast<std::int32_t>(s), &t);
        const bool fields_ok = FieldsOf(t) == expected;
        const bool back_ok = struct_tm_to_time_t(&t) == s;  // tm_isdst is -1
        if (!fields_ok || !back_ok) {
            ++failures;
            if (reported.fetch_add(1) < 5) {
                ADD_FAILURE() << s << ": got " << vostrel::test::ToString(FieldsOf(t))
                              << ", expected " << vostrel::test::ToString(expected)
                              << (back_ok ? "" : " (round trip differs)");
            }
        }
    }
    return failures;
}

TEST(ExhaustiveTime, EveryThirtyTwoBitCountBreaksDownAndRoundTrips) {
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<std::int64_t> next_day{kFirstDay};
    std::atomic<std::uint64_t> failures{0};
    std::atomic<int> reported{0};
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i) {
        pool.emplace_back([&] {
            constexpr std::int64_t kBatch = 64;
            for (std::int64_t day = next_day.fetch_add(kBatch); day <= kLastDay;
                 day = next_day.fetch_add(kBatch)) {
                for (std::int64_t d = day; d < day + kBatch && d <= kLastDay; ++d)
                    failures += CheckDay(d, reported);
            }
        });
    }
    for (std::thread& t : pool) t.join();
    EXPECT_EQ(failures.load(), 0u);
}

}  // namespace
