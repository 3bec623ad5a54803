// Wiping secrets so that the optimiser cannot drop the stores: after the fill, an empty
// assembler statement claims to read the memory through the pointer, so the zeros must be there.
// The one wipe of the library, the tool and the bindings.
#pragma once

#include <cstddef>
#include <cstring>
#include <utility>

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
// The area is cleared by one store of each aligned 16-byte block, written out (not a loop the
// compiler would turn back into a call to memset), so a short call pays for the stores alone.
template <std::size_t Bytes>
[[gnu::noinline]] void BurnStack() {
    static_assert(Bytes % 16 == 0 && Bytes < 4096);
    using Block = unsigned char __attribute__((vector_size(16)));
    Block area[Bytes / 16];
    [&area]<std::size_t... I>(std::index_sequence<I...>) {
        ((area[I] = Block{}), ...);
    }
    (std::make_index_sequence<Bytes / 16>{});
    __asm__ __volatile__("" : : "r"(area) : "memory");
}

// Runs the work of an entry point that handles a secret in frames of its own, then burns
// Bytes of them: what the work spilled or copied there (chaining words, key bytes) goes with
// them. A result left in the caller's storage, or returned, is the caller's.
template <typename Work>
[[gnu::noinline]] auto RunApart(const Work& work) {
    return work();
}
template <std::size_t Bytes, typename Work>
auto Burned(const Work& work) {
    auto result = RunApart(work);
    BurnStack<Bytes>();
    return result;
}

// The same for a function known at compile time, its arguments passed as they are (no closure
// to reach them through): the form of the exports' short paths.
template <auto Work, typename... Args>
[[gnu::noinline]] auto CallApart(Args... args) {
    return Work(args...);
}
template <std::size_t Bytes, auto Work, typename... Args>
auto BurnedCall(Args... args) {
    auto result = CallApart<Work>(args...);
    BurnStack<Bytes>();
    return result;
}

}  // namespace vostrel::common
