#include <cstring>

#include "platform/platform.h"

namespace vostrel::platform {

BSTR MakeResultString(const char (&text)[32]) {
    // The characters followed by one zero unit, so the allocator's scan for the terminator stops
    // after exactly 16 units. Units are little-endian: character 2k is the low byte of unit k.
    OLECHAR units[17];
    std::memcpy(units, text, sizeof text);
    units[16] = 0;
    return SysAllocString(units);
}

}  // namespace vostrel::platform
