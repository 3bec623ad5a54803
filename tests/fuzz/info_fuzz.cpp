// InfoWord on arbitrary fields and words: pack throws vostrel::Error exactly when a field lies
// outside its range, and otherwise gives the word of the layout (flags 0-7, dst 8-9, zone 10-15
// in 6-bit two's complement, millis 16-31), written out here on its own, which unpack reads
// back; every word's unpacked fields pack back to it, millis above 999 included.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/check.h"
#include "vostrel/vostrel.hpp"

using vostrel::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    std::uint32_t w[5] = {};
    std::memcpy(w, input, size < sizeof w ? size : sizeof w);
    vostrel::InfoWord f;
    f.flags = w[0];
    f.dst_hours = w[1];
    f.zone_hours = static_cast<std::int32_t>(w[2]);
    f.millis = w[3];
    const bool in_range = f.flags <= 255 && f.dst_hours <= 3 && f.zone_hours >= -32 &&
                          f.zone_hours <= 31 && f.millis <= 65535;
    try {
        const std::uint32_t word = f.pack();
        Check(in_range, "pack throws for a field out of range");
        const std::uint32_t expected = f.millis << 16 |
                                       (static_cast<std::uint32_t>(f.zone_hours) & 63u) << 10 |
                                       f.dst_hours << 8 | f.flags;
        Check(word == expected, "the layout");
        Check(vostrel::InfoWord::unpack(word) == f, "unpack reads pack's word back");
        Check(f.offset_hours() == f.zone_hours + static_cast<std::int32_t>(f.dst_hours),
              "the offset");
    } catch (const vostrel::Error&) {
        Check(!in_range, "pack takes every field in range");
    }

    const vostrel::InfoWord g = vostrel::InfoWord::unpack(w[4]);
    Check(g.flags == (w[4] & 255) && g.dst_hours == ((w[4] >> 8) & 3) && g.millis == w[4] >> 16,
          "unpack's fields");
    const auto zone = static_cast<std::int32_t>((w[4] >> 10) & 63);
    Check(g.zone_hours == (zone >= 32 ? zone - 64 : zone), "unpack's zone");
    try {
        Check(g.pack() == w[4], "a word packs back");
    } catch (const vostrel::Error&) {
        Check(false, "every word packs back");
    }
    return 0;
}
