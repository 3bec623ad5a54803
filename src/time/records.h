// The library's two time records and the word they share, as bits: the time_u info word
// (flags, daylight-saving and zone hours, millis), the time_u's two words, and the bigtime
// (milliseconds since 1970 shifted left by 16, an info word's low half below). Taking them apart
// and putting them together is bit work over named shifts and masks; the calendar
// (calendar.h) turns the seconds they carry into dates.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vostrel::time {

// The fields of a time_u info word; the low 16 bits of a bigtime carry the first three.
struct InfoFields {
    std::uint32_t flags;      // bits 0-7
    std::uint32_t dst_hours;  // bits 8-9, [0:3]
    std::int32_t zone_hours;  // bits 10-15, 6-bit two's complement, [-32:31]
    std::uint32_t millis;     // bits 16-31
};

// TIME_U_GOTO_FLAG: the one flag the library sets, on a goto time.
inline constexpr std::uint32_t kGotoFlag = 0x80u;
// A goto time is to the whole second: a moment with a fraction of one is refused, never rounded,
// with this reason after the moment.
inline constexpr char kGotoFractionReason[] =
    "has a fraction of a second, which a goto time cannot hold: give YYYY-MM-DDTHH:MM:SS";
// A time_t counts whole seconds: the same for a time_t read from a moment.
inline constexpr char kTimeTFractionReason[] =
    "has a fraction of a second, which a time_t cannot hold: give YYYY-MM-DDTHH:MM:SS";

// Where each field lies in the word.
inline constexpr unsigned kDstShift = 8, kZoneShift = 10, kMillisShift = 16;
inline constexpr std::uint32_t kFlagsMask = 0xFFu, kDstMask = 0x3u, kZoneMask = 0x3Fu;

// The values each field's bits hold: a word from a capture may carry any of them, millis above
// 999 included.
inline constexpr std::uint32_t kMaxFlags = kFlagsMask, kMaxDstHours = kDstMask;
inline constexpr std::int32_t kMinZoneHours = -32, kMaxZoneHours = 31;
inline constexpr std::uint32_t kMaxWordMillis = 0xFFFFu;

// Whether each field lies within what its bits hold, so pack_info keeps it whole.
constexpr bool info_fields_fit(const InfoFields& fields) {
    return fields.flags <= kMaxFlags && fields.dst_hours <= kMaxDstHours &&
           fields.zone_hours >= kMinZoneHours && fields.zone_hours <= kMaxZoneHours &&
           fields.millis <= kMaxWordMillis;
}

constexpr InfoFields unpack_info(std::uint32_t info) {
    const auto zone = static_cast<std::int32_t>((info >> kZoneShift) & kZoneMask);
    return {info & kFlagsMask, (info >> kDstShift) & kDstMask, zone >= 32 ? zone - 64 : zone,
            info >> kMillisShift};
}

// The word of the fields, each reduced to the bits it has (the zone hours as 6-bit two's
// complement, millis modulo 2^16).
constexpr std::uint32_t pack_info(const InfoFields& fields) {
    return fields.millis << kMillisShift |
           (static_cast<std::uint32_t>(fields.zone_hours) & kZoneMask) << kZoneShift |
           (fields.dst_hours & kDstMask) << kDstShift | (fields.flags & kFlagsMask);
}

static_assert(info_fields_fit(unpack_info(0xFFFFFFFFu)) && info_fields_fit(unpack_info(0)) &&
              unpack_info(0xFFFFFFFFu).millis == kMaxWordMillis &&
              unpack_info(0x8000u).zone_hours == kMinZoneHours &&
              unpack_info(0x7C00u).zone_hours == kMaxZoneHours);
static_assert(pack_info(unpack_info(0xFFFFFFFFu)) == 0xFFFFFFFFu &&
              pack_info(unpack_info(0x007B1580u)) == 0x007B1580u &&
              unpack_info(0x007B1580u).zone_hours == 5 && unpack_info(0x8000u).zone_hours == -32);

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

inline constexpr unsigned kBigTimeShift = 16;
inline constexpr std::uint32_t kMillisPerSecond = 1000;
// The milliseconds since 1970 a bigtime holds, in its 48 upper bits; none before 1970.
inline constexpr std::uint64_t kMaxBigTimeMillis = (std::uint64_t{1} << 48) - 1;
// The bits of an info word a bigtime carries below its milliseconds.
inline constexpr std::uint32_t kBigTimeLowMask = 0xFFFFu;

// The bigtime of milliseconds since 1970 (at most kMaxBigTimeMillis) and an info word's low half.
constexpr std::uint64_t bigtime_of(std::uint64_t millis, std::uint32_t low_info) {
    return millis << kBigTimeShift | (low_info & kBigTimeLowMask);
}

// The whole seconds a bigtime counts, before they are taken modulo 2^32 for a time_t.
constexpr std::uint64_t bigtime_whole_seconds(std::uint64_t value) {
    return (value >> kBigTimeShift) / kMillisPerSecond;
}

// The split by 64-bit division, by definition: on a 64-bit target one multiplication.
constexpr BigTimeParts split_bigtime_by_division(std::uint64_t value) {
    const std::uint64_t ms = value >> kBigTimeShift;
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(bigtime_whole_seconds(value))),
            static_cast<std::uint32_t>(ms % kMillisPerSecond),
            static_cast<std::uint32_t>(value & 0xFFFFu)};
}

// value / 65,536,000 = (value / 65,536) / 1000, and likewise for the remainder. A 32-bit target
// would call a 64-bit division helper for that, so there the milliseconds (below 2^48) are
// divided in two 32-bit steps, each a multiplication: ms = high * 2^22 + low, and
// (high mod 1000) * 2^22 + low < 1001 * 2^22 < 2^32. Only the quotient's low 32 bits are kept,
// so it is assembled modulo 2^32.
constexpr BigTimeParts split_bigtime(std::uint64_t value) {
    if constexpr (sizeof(void*) >= 8) return split_bigtime_by_division(value);
    const std::uint64_t ms = value >> 16;
    const auto high = static_cast<std::uint32_t>(ms >> 22);
    const auto low = static_cast<std::uint32_t>(ms) & 0x3FFFFFu;
    const std::uint32_t rest = (high % 1000u) << 22 | low;
    const std::uint32_t seconds = (high / 1000u) << 22;
    return {static_cast<std::int32_t>(seconds + rest / 1000u), rest % 1000u,
            static_cast<std::uint32_t>(value & 0xFFFFu)};
}

// A time_u's two words.
struct TimeUWords {
    std::uint32_t info;
    std::int32_t seconds;
};

// The time_u of a bigtime: its millis above the low half of its info word, its seconds wrapped.
constexpr TimeUWords time_u_of_bigtime(std::uint64_t value) {
    const BigTimeParts parts = split_bigtime(value);
    return {parts.millis << kMillisShift | parts.low_info, parts.seconds};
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

// ---- the records as bytes, as a capture holds them

// An info word is one 32-bit word, a bigtime one 64-bit word, and a time_u two 32-bit words, the
// info word first; each word's bytes come in the byte order of the host that wrote them.
inline constexpr std::size_t kInfoWordBytes = 4, kBigTimeBytes = 8, kTimeUBytes = 8;
inline constexpr std::size_t kTimeUInfoAt = 0, kTimeUSecondsAt = 4;

// The word of `count` bytes, least significant first when little, else most significant first.
constexpr std::uint64_t word_from_bytes(const std::uint8_t* bytes, std::size_t count, bool little) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i) word = word << 8 | bytes[little ? count - 1 - i : i];
    return word;
}

// The `count` bytes of word, in the byte order word_from_bytes reads.
constexpr void word_to_bytes(std::uint64_t word, std::uint8_t* out, std::size_t count,
                             bool little) {
    for (std::size_t i = 0; i < count; ++i, word >>= 8)
        out[little ? i : count - 1 - i] = static_cast<std::uint8_t>(word & 0xFFu);
}

constexpr TimeUWords time_u_from_bytes(const std::uint8_t (&bytes)[kTimeUBytes], bool little) {
    return {static_cast<std::uint32_t>(word_from_bytes(bytes + kTimeUInfoAt, 4, little)),
            static_cast<std::int32_t>(
                static_cast<std::uint32_t>(word_from_bytes(bytes + kTimeUSecondsAt, 4, little)))};
}

constexpr void time_u_to_bytes(const TimeUWords& record, std::uint8_t (&out)[kTimeUBytes],
                               bool little) {
    word_to_bytes(record.info, out + kTimeUInfoAt, 4, little);
    word_to_bytes(static_cast<std::uint32_t>(record.seconds), out + kTimeUSecondsAt, 4, little);
}

static_assert([] {
    const std::uint8_t little[kTimeUBytes] = {0x80, 0x15, 0x7B, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::uint8_t big[kTimeUBytes] = {0x00, 0x7B, 0x15, 0x80, 0x80, 0x00, 0x00, 0x00};
    const TimeUWords a = time_u_from_bytes(little, true), b = time_u_from_bytes(big, false);
    std::uint8_t back[kTimeUBytes] = {};
    time_u_to_bytes(b, back, false);
    bool same = true;
    for (std::size_t i = 0; i < kTimeUBytes; ++i) same = same && back[i] == big[i];
    return a.info == 0x007B1580u && a.seconds == -1 && b.info == 0x007B1580u &&
           b.seconds == INT32_MIN && same;
}());

}  // namespace vostrel::time
