// Wiping secrets so that the optimiser cannot drop the stores: after the fill, an empty
// assembler statement claims to read the memory through the pointer, so the zeros must be there.
// The one wipe of the library, the tool and the bindings.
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

// A call that handled a secret leaves, in the frames of the functions it called, spill slots and
// copies (chaining words, key bytes) that no wipe of a named buffer reaches. An entry point that
// handles a secret does its work in a function of its own and then calls this, which is not
// inlined, so that its frame lies where that work's frames lay and clears Bytes of them.
// Bytes stays under a page: a Windows frame that large needs no stack probe.
template <std::size_t Bytes>
[[gnu::noinline]] void BurnStack() {
    static_assert(Bytes < 4096);
    unsigned char area[Bytes];
    SecureWipe(area, sizeof area);
}

}  // namespace vostrel::common
