// The time conversions on arbitrary struct tm fields, time_u words and bigtime values: no
// crash, no undefined behaviour, no read outside the calendar table; and wherever the result is
// a real date, the std::chrono civil calendar's.
// Input: nine int32 fields, a time_u (two words), a bigtime (8 bytes), six goto fields.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "VostrelLib.h"
#include "fuzz/check.h"
#include "support.h"

namespace {

using vostrel::fuzz::Check;

std::int32_t Wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    std::int32_t w[19] = {};
    std::memcpy(w, input, std::min(size, sizeof w));
    std::uint64_t big = 0;
    if (size > sizeof w) std::memcpy(&big, input + sizeof w, std::min(size - sizeof w, sizeof big));

    struct tm tm = vostrel::test::MakeTm(w[5], w[4], w[3], w[2], w[1], w[0], w[8]);
    tm.tm_wday = w[6];  // never read, but arbitrary all the same
    tm.tm_yday = w[7];
    const std::int32_t s = struct_tm_to_time_t(&tm);
    time_u u;
    struct_tm_to_time_u(&tm, &u);
    Check(u.seconds == s, "struct_tm_to_time_u seconds");
    Check(u.info == (tm.tm_isdst > 0 ? (static_cast<std::uint32_t>(tm.tm_isdst) & 3u) << 8 : 0u),
          "struct_tm_to_time_u info");

    // Fields whose normalised date lies in 1901-2099, where the four-year rule is Gregorian.
    const bool modest = tm.tm_year > 2 && tm.tm_year < 198 && tm.tm_mon > -24 && tm.tm_mon < 36 &&
                        tm.tm_mday > -1000 && tm.tm_mday < 1000 && tm.tm_hour > -100000 &&
                        tm.tm_hour < 100000 && tm.tm_min > -100000 && tm.tm_min < 100000 &&
                        tm.tm_sec > -100000 && tm.tm_sec < 100000 && tm.tm_isdst < 100000;
    if (modest) {
        Check(s == Wrap(vostrel::test::SecondsOf(tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_hour,
                                                 tm.tm_min, tm.tm_sec) -
                        (tm.tm_isdst > 0 ? tm.tm_isdst * 3600 : 0)),
              "struct_tm_to_time_t against std::chrono");
    }

    // Every count breaks down to the proleptic date, and back.
    struct tm out;
    time_t_to_struct_tm(w[9], &out);
    Check(vostrel::test::FieldsOf(out) == vostrel::test::CivilOf(w[9]), "time_t_to_struct_tm");
    Check(struct_tm_to_time_t(&out) == w[9], "round trip");

    const time_u record{static_cast<std::uint32_t>(w[10]), w[11]};
    time_u_to_struct_tm(record, &out);
    const auto dst = static_cast<std::int32_t>((record.info >> 8) & 3);
    const std::int32_t zone =
        static_cast<std::int32_t>((record.info >> 10) & 63) - ((record.info & 0x8000) ? 64 : 0);
    Check(vostrel::test::FieldsOf(out) ==
              vostrel::test::CivilOf(Wrap(std::int64_t{record.seconds} + (zone + dst) * 3600), dst),
          "time_u_to_struct_tm");
    Check(time_u_to_time_t(record) == record.seconds, "time_u_to_time_t");
    time_t_to_time_u(w[12], &u);
    Check(u.info == 0 && u.seconds == w[12], "time_t_to_time_u");

    bigtime_to_time_u(big, &u);
    const std::int32_t big_seconds = Wrap(static_cast<std::int64_t>((big >> 16) / 1000));
    Check(u.seconds == big_seconds, "bigtime seconds");
    Check(u.info == (static_cast<std::uint32_t>((big >> 16) % 1000) << 16 | (big & 0xFFFF)),
          "bigtime info");
    bigtime_to_struct_tm(big, &out);
    const auto big_dst = static_cast<std::int32_t>((big >> 8) & 3);
    const std::int32_t big_zone =
        static_cast<std::int32_t>((big >> 10) & 63) - ((big & 0x8000) ? 64 : 0);
    Check(vostrel::test::FieldsOf(out) ==
              vostrel::test::CivilOf(Wrap(std::int64_t{big_seconds} + (big_zone + big_dst) * 3600),
                                     big_dst),
          "bigtime_to_struct_tm");

    std::uint32_t info = 0;
    std::int32_t seconds = 0;
    Check(GetSwappedGotoTime(&info, &seconds, w[13], w[14], w[15], w[16], w[17], w[18]) == 1,
          "GetSwappedGotoTime result");
    Check(info == 0x80, "goto info");
    const struct tm goto_tm = vostrel::test::MakeTm(
        Wrap(std::int64_t{w[18]} + 100), Wrap(std::int64_t{w[17]} - 1), w[16], w[13], w[14], w[15]);
    Check(seconds == struct_tm_to_time_t(&goto_tm), "goto seconds");
    return 0;
}
