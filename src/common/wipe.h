// Wiping secrets so that the optimiser cannot drop the stores: after the fill, an empty
// assembler statement claims to read the memory through the pointer, so the zeros must be there.
// The one wipe of the library, the tool and the bindings; the stack burn of the entries that
// handle a secret is the platform's (platform/burn.h).
#pragma once

#include <cstddef>
#include <cstring>

namespace vostrel::common {

inline void SecureWipe(void* data, std::size_t size) {
    std::memset(data, 0, size);
    __asm__ __volatile__("" : : "r"(data) : "memory");
}

template <typename T>
inline void SecureWipe(T& object) {
    SecureWipe(&object, sizeof object);
}

}  // namespace vostrel::common
