// Looking for secrets where the next event would find them: in the registers a caller does not
// expect preserved, right after a call that held them returns. The thunk (register_thunk.h) gives
// those registers zeros, calls the function, and stores them the moment it returns, before any
// code of ours runs; whatever the call left there is in the record. Included by one test source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "register_thunk.h"

namespace vostrel::test {

using RegisterRecord = vostrel_test_register_record;
static_assert(offsetof(RegisterRecord, scalars) == 2048);

#if defined(__x86_64__) || defined(__i386__)
inline constexpr bool kRegisterScansApply = true;
#else
inline constexpr bool kRegisterScansApply = false;
#endif

// What this processor has beyond SSE2, as the burn reads it: 0 nothing, 1 AVX (YMM0-YMM15,
// whose upper halves the C library's copies use), 2 AVX-512VL too (XMM16-XMM31, which they use
// too). The thunk gives and stores the vector registers that wide.
inline unsigned VectorLevel() {
#if defined(__x86_64__) && !defined(_WIN32)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512vl") != 0) return 2;
    return __builtin_cpu_supports("avx") != 0 ? 1 : 0;
#else
    return 0;
#endif
}

// An argument as the word the thunk passes.
template <typename T>
std::uintptr_t WordOf(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<std::uintptr_t>(value);
    } else {
        return static_cast<std::uintptr_t>(value);
    }
}

// The registers right after fn(args...), with at most five word arguments (integers or
// pointers), the others given the values in given (zeros when none is given).
template <typename... Args>
RegisterRecord RegistersAfterGiven(const RegisterRecord& given, const void* fn, Args... args) {
    static_assert(sizeof...(Args) <= 5);
    const std::uintptr_t words[5] = {WordOf(args)...};
    RegisterRecord record{};
    vostrel_test_capture_call(fn, words, &record, VectorLevel(), &given);
    return record;
}
template <typename... Args>
RegisterRecord RegistersAfter(const void* fn, Args... args) {
    static const RegisterRecord kZeros{};
    return RegistersAfterGiven(kZeros, fn, args...);
}

// The needles of which some four consecutive bytes stand in the record: a register holding a
// piece of a text, or a 32-bit word of a digest or state, is found.
inline std::vector<std::string> PiecesIn(const RegisterRecord& record,
                                         const std::vector<std::string>& needles) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    std::vector<std::string> found;
    for (const std::string& needle : needles) {
        bool hit = false;
        for (std::size_t n = 0; !hit && n + 4 <= needle.size(); ++n) {
            for (std::size_t at = 0; !hit && at + 4 <= sizeof record; ++at) {
                hit = std::memcmp(bytes + at, needle.data() + n, 4) == 0;
            }
        }
        if (hit) found.push_back(needle);
    }
    return found;
}

}  // namespace vostrel::test
