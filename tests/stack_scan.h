// Looking for secrets where an attacker would: in the stack below the caller, after the calls
// that held them have returned. A test clears the area, makes its calls from the same frame, and
// scans; whatever a call left in its frames and did not wipe is still there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vostrel::test {

inline constexpr std::size_t kScanDepth = 16 * 1024;

// The scans hold the stack of an optimised, uninstrumented build: the product's. A sanitizer's
// or an unoptimised build lays its frames out otherwise (redzones, fake stacks, no registers)
// and burns all it may instead of the measured depth, so there the scans say nothing.
#if defined(__has_feature)
#define VOSTREL_TEST_SANITIZED __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#else
#define VOSTREL_TEST_SANITIZED 0
#endif
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || \
    VOSTREL_TEST_SANITIZED
inline constexpr bool kStackScansApply = false;
#else
inline constexpr bool kStackScansApply = true;
#endif
#define VOSTREL_SKIP_UNLESS_STACK_SCANS_APPLY()                                     \
    do {                                                                            \
        if (!::vostrel::test::kStackScansApply) {                                   \
            GTEST_SKIP() << "stack layout of an instrumented or unoptimised build"; \
        }                                                                           \
    } while (false)

// The areas below are made opaque to the optimiser: each one's address goes to an assembler
// statement that may read and write all of it, so the compiler keeps the whole array in the frame
// however little of it the code touches (it may not shrink or split it).
template <typename Area>
inline void KeepWhole(Area& area) {
    __asm__ __volatile__("" : : "r"(&area[0]) : "memory");
}

// Fills somewhat more than the scanned area below the caller's frame with a byte.
[[gnu::noinline]] inline void FillStackBelow(unsigned char byte) {
    unsigned char area[kScanDepth + 4096];
    KeepWhole(area);
    for (std::size_t i = 0; i < sizeof area; ++i) area[i] = byte;
    KeepWhole(area);
}

inline void ClearStackBelow() {
    FillStackBelow(0);
}

// The result of call, made from below a gap of 1 KiB in this frame: the frames of the calls it
// makes lie deeper than the scanner's own frame will, so the scan sees them whole.
template <typename Call>
[[gnu::noinline]] auto CallBelowGap(Call&& call) {
    unsigned char gap[1024];
    KeepWhole(gap);
    auto result = call();
    KeepWhole(gap);
    return result;
}

// The kScanDepth bytes below a frame, by address: an integer-to-pointer cast on purpose.
inline const volatile unsigned char* AreaBelow(const void* frame) {
    const auto top = reinterpret_cast<std::uintptr_t>(frame);
    return reinterpret_cast<const volatile unsigned char*>(top - kScanDepth);  // NOLINT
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
    const volatile unsigned char* area = AreaBelow(__builtin_frame_address(0));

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

// The deepest byte below this function's frame that is no longer fill, as its depth, and
// whether the zero_run bytes above it (towards the frame) are all zero: true when the deepest
// stack that a call used was last written by a burn, not by the frames of its work.
struct DeepestUse {
    std::size_t depth;
    bool burnt;
};

[[gnu::noinline, gnu::no_sanitize_address]] inline DeepestUse DeepestUseBelow(
    unsigned char fill, std::size_t zero_run) {
    const volatile unsigned char* area = AreaBelow(__builtin_frame_address(0));
    std::size_t at = 0;
    while (at < kScanDepth && area[at] == fill) ++at;
    bool burnt = at + zero_run <= kScanDepth;
    for (std::size_t i = at; burnt && i < at + zero_run; ++i) burnt = area[i] == 0;
    return {kScanDepth - at, burnt};
}

// A needle as a failure message shows it (the secrets of a test are test data): in quotes when
// printable, else as hexadecimal bytes.
inline std::string Shown(const std::string& needle) {
    const bool printable =
        std::all_of(needle.begin(), needle.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    std::string text = printable ? "\"" : "bytes ";
    for (const char c : needle) {
        static constexpr char kDigits[] = "0123456789abcdef";
        if (printable) {
            text += c;
        } else {
            text += kDigits[static_cast<unsigned char>(c) >> 4];
            text += kDigits[static_cast<unsigned char>(c) & 15];
        }
    }
    return printable ? text + "\"" : text;
}

// What was found, for a failure message.
inline std::string Describe(const std::vector<Found>& found) {
    std::string text = std::to_string(found.size()) + " secrets left on the stack:";
    for (const Found& f : found) {
        ((text += ' ') += Shown(f.needle)) += ' ';
        (text += std::to_string(f.depth)) += " bytes down;";
    }
    return text;
}

}  // namespace vostrel::test
