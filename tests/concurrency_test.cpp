// Many threads calling every export at once, each with its own buffers, must get exactly what
// the same calls give one after another. Natively the threads are std::threads (and the test
// runs under ThreadSanitizer); on Windows they come from CreateThread.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "VostrelLib.h"
#include "support.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <thread>
#endif

namespace {

// Everything one round of calls produces, from one seed.
struct Results {
    std::uint32_t swap32;
    std::uint64_t swap64;
    std::uint16_t swap16;
    std::string login, change, login_keyed;
    // The name buffer as the three password calls leave it, so any change they make to the
    // caller's text is compared too.
    std::string name_after;
    vostrel::test::Fields from_time_t, from_time_u, from_bigtime;
    std::int32_t seconds, seconds_of_time_u;
    time_u from_tm, from_t, from_big;
    std::uint32_t goto_info;
    std::int32_t goto_seconds;
    // A field added to Results must be added here as well, or a mismatch in it goes unnoticed.
    friend bool operator==(const Results& a, const Results& b) {
        auto tu = [](const time_u& x, const time_u& y) {
            return x.info == y.info && x.seconds == y.seconds;
        };
        return a.swap32 == b.swap32 && a.swap64 == b.swap64 && a.swap16 == b.swap16 &&
               a.login == b.login && a.change == b.change && a.login_keyed == b.login_keyed &&
               a.name_after == b.name_after && a.from_time_t == b.from_time_t &&
               a.from_time_u == b.from_time_u && a.from_bigtime == b.from_bigtime &&
               a.seconds == b.seconds && a.seconds_of_time_u == b.seconds_of_time_u &&
               tu(a.from_tm, b.from_tm) && tu(a.from_t, b.from_t) && tu(a.from_big, b.from_big) &&
               a.goto_info == b.goto_info && a.goto_seconds == b.goto_seconds;
    }
};

// The result depends on the seed alone and every buffer is local, so the sequential pass and the
// threads can be compared round by round. Results starts zeroed, which keeps indeterminate values
// out of the comparison.
Results Round(std::uint32_t seed) {
    Results r{};
    r.swap32 = LongSwap(seed);
    // The product wraps modulo 2^64 and carries seed bits into the upper half, which a plain
    // 32-bit seed would leave zero.
    r.swap64 = LongLongSwap(std::uint64_t{seed} * 0x9E3779B97F4A7C15ull);
    r.swap16 = ShortSwap(static_cast<std::uint16_t>(seed));

    std::string n = "user" + std::to_string(seed % 1000), p = "Pass" + std::to_string(seed);
    std::vector<char> name = vostrel::test::WritableText(n);
    std::vector<char> password = vostrel::test::WritableText(p);
    r.login = vostrel::test::TakeResult(EncryptPasswordString(
        name.data(), password.data(), static_cast<std::int32_t>(seed), nullptr, 0x104001));
    r.change = vostrel::test::TakeResult(
        EncryptPasswordChangeString(name.data(), password.data(), nullptr, 0x104000));
    r.login_keyed = vostrel::test::TakeResult(
        EncryptPasswordString(name.data(), password.data(), 7, "0123456789AB", 0x200000));
    r.name_after = name.data();

    // Clearing the top bit keeps s between 0 and 0x7FFFFFFF.
    const auto s = static_cast<std::int32_t>(seed & 0x7FFFFFFF);
    struct tm tm;
    time_t_to_struct_tm(s, &tm);
    // The fields are copied out here because tm is filled again further down.
    r.from_time_t = vostrel::test::FieldsOf(tm);
    r.seconds = struct_tm_to_time_t(&tm);
    struct_tm_to_time_u(&tm, &r.from_tm);
    time_t_to_time_u(s, &r.from_t);
    // The shift binds tighter than the mask, so bits 2 and 3 of the seed land in bits 8 and 9:
    // seed 13 gives 0x340, masked to 0x300.
    const time_u u{(seed & 0x3FF) << 6 & 0x0300, s / 2};  // dst hours only: stays in range
    time_u_to_struct_tm(u, &tm);
    r.from_time_u = vostrel::test::FieldsOf(tm);
    r.seconds_of_time_u = time_u_to_time_t(u);
    // Widening comes before the multiplication, which would overflow 32 bits. Seed 2001 gives 1000
    // * 1000 + 1 = 1000001, shifted up 16 bits, with 0x80 set in the low part.
    const bigtime big = (std::uint64_t{static_cast<std::uint32_t>(s / 2)} * 1000 + seed % 1000)
                            << 16 |
                        (seed & 0x80);
    bigtime_to_struct_tm(big, &tm);
    r.from_bigtime = vostrel::test::FieldsOf(tm);
    bigtime_to_time_u(big, &r.from_big);
    // The remainders keep the varying arguments within 0 to 23, 1 to 28, 1 to 12 and 0 to 37 for
    // any seed.
    GetSwappedGotoTime(&r.goto_info, &r.goto_seconds, static_cast<std::int32_t>(seed % 24), 30, 15,
                       static_cast<std::int32_t>(1 + seed % 28),
                       static_cast<std::int32_t>(1 + seed % 12),
                       static_cast<std::int32_t>(seed % 38));
    return r;
}

constexpr std::size_t kThreads = 8;
constexpr std::size_t kRoundsPerThread = 300;

// Unsigned arithmetic wraps modulo 2^32, so both passes derive the same seed from the same pair:
// thread 2, round 0 gives 1013904226.
std::uint32_t SeedOf(std::size_t thread, std::size_t round) {
    return static_cast<std::uint32_t>(thread) * 2654435761u +
           static_cast<std::uint32_t>(round) * 40503u;
}

// Threads share expected and only read it. Each writes just its own mismatches, which is read
// after the threads have ended, so no lock is needed.
struct Work {
    std::size_t thread;
    const std::vector<std::vector<Results>>* expected;
    int mismatches = 0;
};

void RunThread(Work& work) {
    for (std::size_t round = 0; round < kRoundsPerThread; ++round) {
        if (!(Round(SeedOf(work.thread, round)) == (*work.expected)[work.thread][round]))
            ++work.mismatches;
    }
}

#if defined(_WIN32)
// Adapts RunThread to the signature CreateThread requires; the parameter is the address of this
// thread's Work.
DWORD WINAPI ThreadMain(LPVOID parameter) {
    RunThread(*static_cast<Work*>(parameter));
    return 0;
}
#endif

// All 8 * 300 expected results are computed before the first thread starts, and the table is not
// modified afterwards.
TEST(Concurrency, ManyThreadsGetTheSequentialResults) {
    std::vector<std::vector<Results>> expected(kThreads);
    for (std::size_t t = 0; t < kThreads; ++t) {
        for (std::size_t round = 0; round < kRoundsPerThread; ++round)
            expected[t].push_back(Round(SeedOf(t, round)));
    }

    std::vector<Work> work;
    // The vector is filled completely before any thread starts, since growing it later could move
    // items whose addresses the threads hold.
    for (std::size_t t = 0; t < kThreads; ++t) work.push_back({t, &expected});
#if defined(_WIN32)
    std::vector<HANDLE> threads;
    for (Work& w : work) {
        HANDLE h = CreateThread(nullptr, 0, ThreadMain, &w, 0, nullptr);
        ASSERT_NE(h, nullptr);
        threads.push_back(h);
    }
    // TRUE waits for all the handles, not just the first; one call accepts at most 64, and
    // kThreads is 8.
    ASSERT_EQ(
        WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE),
        WAIT_OBJECT_0);
    for (HANDLE h : threads) CloseHandle(h);
#else
    std::vector<std::thread> threads;
    threads.reserve(work.size());
    // std::thread copies its arguments, so std::ref is needed for RunThread to count in the
    // original item.
    for (Work& w : work) threads.emplace_back(RunThread, std::ref(w));
    // Joining also makes each thread's count visible to the loop below.
    for (std::thread& t : threads) t.join();
#endif
    for (const Work& w : work) EXPECT_EQ(w.mismatches, 0) << "thread " << w.thread;
}

}  // namespace
