// Equality of two byte strings of one length, in time that depends on the length alone: the
// check of a client's answer, which must not tell how much of a guess was right.
#pragma once

#include <cstddef>

namespace vostrel::common {

inline bool ConstantTimeEqual(const void* a, const void* b, std::size_t size) {
    // Volatile reads keep every byte compared: the loop cannot end early or become memcmp.
    const volatile unsigned char* x = static_cast<const unsigned char*>(a);
    const volatile unsigned char* y = static_cast<const unsigned char*>(b);
    unsigned difference = 0;
    for (std::size_t i = 0; i < size; ++i) difference |= static_cast<unsigned>(x[i] ^ y[i]);
    return difference == 0;
}

}  // namespace vostrel::common
