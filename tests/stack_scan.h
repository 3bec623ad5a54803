// Looking for secrets where an attacker would: in the stack below the caller, after the calls
// that held them have returned. A test clears the area, makes its calls from the same frame, and
// scans; whatever a call left in its frames and did not wipe is still there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vostrel::test {

inline constexpr std::size_t kScanDepth = 16 * 1024;

// Zeroes somewhat more than the scanned area below the caller's frame.
[[gnu::noinline]] inline void ClearStackBelow() {
    volatile unsigned char area[kScanDepth + 4096];
    for (std::size_t i = 0; i < sizeof area; ++i) area[i] = 0;
}

// The result of call, made from below a gap of 1 KiB in this frame: the frames of the calls it
// makes lie deeper than the scanner's own frame will, so the scan sees them whole.
template <typename Call>
[[gnu::noinline]] auto CallBelowGap(Call&& call) {
    volatile unsigned char gap[1024];
    gap[0] = 0;
    auto result = call();
    gap[sizeof gap - 1] = 0;
    return result;
}

// A needle found, and how far below the scanning frame it lies.
struct Found {
    std::string needle;
    std::size_t depth;
};

// The needles found in the kScanDepth bytes below this function's frame. Its own frame is small
// and lies at the top of the area the caller's previous calls used.
[[gnu::noinline, gnu::no_sanitize_address]] inline std::vector<Found> FoundBelow(
    const std::vector<std::string>& needles) {
    const auto top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    // The region below this frame, by address: an integer-to-pointer cast on purpose.
    const std::uintptr_t bottom = top - kScanDepth;
    const auto* area = reinterpret_cast<const volatile unsigned char*>(bottom);  // NOLINT

    std::vector<Found> found;
    for (const std::string& needle : needles) {
        for (std::size_t at = 0; at + needle.size() <= kScanDepth; ++at) {
            std::size_t i = 0;
            while (i < needle.size() && area[at + i] == static_cast<unsigned char>(needle[i])) ++i;
            if (i == needle.size()) {
                found.push_back({needle, kScanDepth - at});
                break;
            }
        }
    }
    return found;
}

// What was found, for a failure message (the secrets of a test are test data).
inline std::string Describe(const std::vector<Found>& found) {
    std::string text = std::to_string(found.size()) + " secrets left on the stack:";
    for (const Found& f : found) {
        text += " \"";
        for (const char c : f.needle) text += (c >= 0x20 && c < 0x7F) ? c : '?';
        text += "\" " + std::to_string(f.depth) + " bytes down;";
    }
    return text;
}

}  // namespace vostrel::test
