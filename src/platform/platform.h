// The platform layer: what the exports need that differs between Windows and elsewhere. Only
// the exports include it; the core never does.
//
// - the calling convention and the string type come from the public header;
// - the OLE Automation allocator is the platform's own on Windows (OLEAUT32) and our own
//   layer elsewhere (bstr.cpp), with the same layout;
// - glibc's struct tm has two fields beyond the nine standard ones, which Windows' lacks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>

#define VOSTREL_BUILDING 1
#include "VostrelLib.h"

#if defined(_WIN32)
#include <oleauto.h>
#endif

namespace vostrel::platform {

// A new BSTR holding 32 8-bit characters packed two to a 16-bit unit (16 units, 32 bytes),
// or null when it cannot be allocated.
BSTR MakeResultString(const char (&text)[32]);

#if defined(__GLIBC__)
// The names of whole-hour offsets from UTC, as the time-zone database gives zones without an
// abbreviation: "UTC" for 0, else "+06", "-01". Offsets run from -32 to +34 hours.
inline constexpr int kMinOffsetHours = -32, kMaxOffsetHours = 34;
inline constexpr auto kOffsetNames = [] {
    std::array<std::array<char, 4>, kMaxOffsetHours - kMinOffsetHours + 1> names{};
    for (int h = kMinOffsetHours; h <= kMaxOffsetHours; ++h) {
        const int magnitude = h < 0 ? -h : h;
        names[static_cast<std::size_t>(h - kMinOffsetHours)] = {
            h < 0 ? '-' : '+', static_cast<char>('0' + magnitude / 10),
            static_cast<char>('0' + magnitude % 10), '\0'};
    }
    names[static_cast<std::size_t>(-kMinOffsetHours)] = {'U', 'T', 'C', '\0'};
    return names;
}();
#endif

// Sets the fields a platform's struct tm has beyond the nine standard ones, for a breakdown whose
// clock reading is offset_hours ahead of UTC: with glibc, tm_gmtoff in seconds and tm_zone
// its name ("UTC", "+06"). Windows' struct tm has none.
inline void SetZoneFields([[maybe_unused]] struct tm& tm,
                          [[maybe_unused]] std::int32_t offset_hours) {
#if defined(__GLIBC__)
    tm.tm_gmtoff = offset_hours * 3600;
    tm.tm_zone = kOffsetNames[static_cast<std::size_t>(offset_hours - kMinOffsetHours)].data();
#endif
}

}  // namespace vostrel::platform
