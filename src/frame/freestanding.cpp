// The DLL links no C runtime, but the compiler may still call these for block copies, fills and
// text lengths.
// Written with string instructions so the optimiser cannot turn them back into calls to
// themselves.
#include <cstddef>

extern "C" {

void* memcpy(void* dst, const void* src, std::size_t n) {
    void* d = dst;
    __asm__ volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
    return dst;
}

void* memset(void* dst, int value, std::size_t n) {
    void* d = dst;
    __asm__ volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
    return dst;
}

std::size_t strlen(const char* text) {
    const char* end = text;
    std::size_t n = ~std::size_t{0};
    __asm__ volatile("repne scasb" : "+D"(end), "+c"(n) : "a"(0) : "memory");
    return static_cast<std::size_t>(end - text) - 1;
}

}  // extern "C"
