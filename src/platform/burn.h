// The stack burn of the entries that handle a secret: the platform layer's part in leaving no
// trace, written in each architecture's assembly (the portable wipe is common/wipe.h).
#pragma once

#include <cstddef>
#include <utility>

namespace vostrel::platform {

// A call that handled a secret leaves, in the frames of the functions it called, spill slots and
// copies (chaining words, key bytes) that no wipe of a named buffer reaches, and in the
// registers a caller does not expect preserved, the last texts and words it moved. An entry point
// that handles a secret does its work in a function of its own and then calls BurnStack, whose
// stack pointer lies where that work's frames began: it clears those registers, then the Bytes
// below its return address, and returns with no frame of its own.
//
// On x86 and ARM64 the burn is a leaf written in assembly (no frame, no spill, nothing the
// compiler lays out), clearing the caller-saved registers of the platform's convention and
// nothing the caller keeps:
// - x86-64 System V: XMM0-XMM15, whole YMM registers where AVX exists (the C library's copies
//   leave data in their upper halves), XMM16-XMM31 where AVX-512 exists (its copies use them
//   too), RAX, RCX, RDX, RSI, RDI, R8-R11;
// - x86-64 Windows: XMM0-XMM5 (XMM6-XMM15 belong to the caller), RAX, RCX, RDX, R8-R11;
// - i386: XMM0-XMM7, EAX, ECX, EDX;
// - ARM64: V0-V7 and V16-V31, the upper halves of V8-V15 (their lower halves belong to the
//   caller), X0-X17 (X18 is the platform's).
// The registers go first, so that an interrupt taken during the stack stores saves nothing of
// the work. The stack is cleared from the 16-byte boundary at or below the return address down
// by Bytes, in aligned 16-byte stores four a round (a loop of one store a round cost the short
// change string a tenth of its time), and the last 16 bytes below the return address by one more
// store; natively, where the processor has AVX, in 32-byte stores (below). Elsewhere
// (WebAssembly) the burn is an ordinary function that clears an array. Bytes stays under a page:
// stores that far below the stack pointer reach at most the guard page below it, which Windows
// grows the stack by.
namespace burn {

#if defined(__x86_64__) || defined(__i386__)
// The stack stores of each x86 form, in its own registers (SUFFIX the operand size, SP the stack
// pointer, BYTES where the byte count is): TOP is the 16-byte boundary at or below the return
// address, CUR runs from TOP - BYTES up to it; XMM0 is zero.
#define VOSTREL_BURN_STACK(SUFFIX, SP, TOP, CUR, BYTES)            \
    "movups %xmm0, -16(%" SP ")\n\t"                               \
    "mov" SUFFIX " %" SP ", %" TOP "\n\t"                          \
    "and" SUFFIX " $-16, %" TOP "\n\t"                             \
    "mov" SUFFIX " %" TOP ", %" CUR "\n\t"                         \
    "sub" SUFFIX " " BYTES ", %" CUR "\n"                          \
    "9:\n\t"                                                       \
    "movaps %xmm0, (%" CUR ")\n\tmovaps %xmm0, 16(%" CUR ")\n\t"   \
    "movaps %xmm0, 32(%" CUR ")\n\tmovaps %xmm0, 48(%" CUR ")\n\t" \
    "add" SUFFIX " $64, %" CUR "\n\t"                              \
    "cmp" SUFFIX " %" TOP ", %" CUR "\n\t"                         \
    "jb 9b\n\t"
#endif

#if defined(__x86_64__) && !defined(_WIN32)
// What the processor has beyond SSE2, read once when the library is loaded: 0 nothing, 1 AVX
// (the YMM registers: upper halves to clear, 32-byte stores), 2 AVX-512VL too (XMM16-XMM31).
inline const unsigned kVectorLevel = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512vl") != 0) return 2u;
    return __builtin_cpu_supports("avx") != 0 ? 1u : 0u;
}();

// With AVX the stack is cleared in 32-byte stores, four a round after one pair when the count
// is an odd number of 64-byte blocks: a processor that retires one store a cycle whatever its
// width (AMD's Zen 3) clears 1152 bytes in 11.7 ns so, against 22.5 in 16-byte stores. The
// 32 bytes below the return address take one more store, as the 16 do without AVX.
[[gnu::naked, gnu::noinline]] inline void ClearRegistersAndStack(std::size_t /*bytes*/,
                                                                 unsigned /*vector_level*/) {
    __asm__(R"(
        cmpl $1, %esi
        jb 1f
        je 3f
        .irp r, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
        vpxord %xmm\r, %xmm\r, %xmm\r
        .endr
    3:
        # The VEX forms clear whole registers, upper halves included.
        .irp r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        vpxor %xmm\r, %xmm\r, %xmm\r
        .endr
        vmovdqu %ymm0, -32(%rsp)
        movq %rsp, %rax
        andq $-32, %rax
        movq %rax, %rdx
        subq %rdi, %rdx
        testl $64, %edi
        jz 4f
        vmovdqa %ymm0, (%rdx)
        vmovdqa %ymm0, 32(%rdx)
        addq $64, %rdx
    4:
        cmpq %rax, %rdx
        jae 6f
    5:
        vmovdqa %ymm0, (%rdx)
        vmovdqa %ymm0, 32(%rdx)
        vmovdqa %ymm0, 64(%rdx)
        vmovdqa %ymm0, 96(%rdx)
        addq $128, %rdx
        cmpq %rax, %rdx
        jb 5b
    6:
        vzeroupper
        jmp 2f
    1:
        .irp r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        pxor %xmm\r, %xmm\r
        .endr
        )" VOSTREL_BURN_STACK("q", "rsp", "rax", "rdx", "%rdi") R"(
    2:
        .irp r, eax, ecx, edx, esi, edi, r8d, r9d, r10d, r11d
        xorl %\r, %\r
        .endr
        ret
    )");
}
inline void Burn(std::size_t bytes) {
    ClearRegistersAndStack(bytes, kVectorLevel);
}

#elif defined(__x86_64__) || defined(__i386__)
// Windows x64 (the byte count in RCX) and i386 (cdecl: the byte count at 4(%esp)).
#if defined(__x86_64__)
#define VOSTREL_BURN_VECTORS "0, 1, 2, 3, 4, 5"
#define VOSTREL_BURN_SCRATCH "eax, ecx, edx, r8d, r9d, r10d, r11d"
#define VOSTREL_BURN_STORES VOSTREL_BURN_STACK("q", "rsp", "rax", "rdx", "%rcx")
#else
#define VOSTREL_BURN_VECTORS "0, 1, 2, 3, 4, 5, 6, 7"
#define VOSTREL_BURN_SCRATCH "eax, ecx, edx"
#define VOSTREL_BURN_STORES VOSTREL_BURN_STACK("l", "esp", "eax", "edx", "4(%esp)")
#endif
[[gnu::naked, gnu::noinline]] inline void ClearRegistersAndStack(std::size_t /*bytes*/) {
    __asm__(".irp r, " VOSTREL_BURN_VECTORS R"(
        pxor %xmm\r, %xmm\r
        .endr
        )" VOSTREL_BURN_STORES ".irp r, " VOSTREL_BURN_SCRATCH R"(
        xorl %\r, %\r
        .endr
        ret
    )");
}
#undef VOSTREL_BURN_VECTORS
#undef VOSTREL_BURN_SCRATCH
#undef VOSTREL_BURN_STORES
inline void Burn(std::size_t bytes) {
    ClearRegistersAndStack(bytes);
}

#elif defined(__aarch64__)
[[gnu::naked, gnu::noinline]] inline void ClearRegistersAndStack(std::size_t /*bytes*/) {
    __asm__(R"(
        .irp r, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
        movi v\r\().2d, #0
        .endr
        .irp r, 8, 9, 10, 11, 12, 13, 14, 15
        mov v\r\().d[1], xzr
        .endr
        mov x10, sp
        sub x9, x10, x0
    1:
        stp q0, q0, [x9]
        stp q0, q0, [x9, #32]
        add x9, x9, #64
        cmp x9, x10
        b.lo 1b
        .irp r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17
        mov x\r, xzr
        .endr
        ret
    )");
}
inline void Burn(std::size_t bytes) {
    ClearRegistersAndStack(bytes);
}

#else
// One store of each aligned 16-byte block, written out (not a loop the compiler would turn back
// into a call to memset).
template <std::size_t Bytes>
[[gnu::noinline]] void ClearStack() {
    using Block = unsigned char __attribute__((vector_size(16)));
    Block area[Bytes / 16];
    [&area]<std::size_t... I>(std::index_sequence<I...>) {
        ((area[I] = Block{}), ...);
    }
    (std::make_index_sequence<Bytes / 16>{});
    __asm__ __volatile__("" : : "r"(area) : "memory");
}
#define VOSTREL_BURN_IS_A_FUNCTION_FRAME 1
#endif

}  // namespace burn
#undef VOSTREL_BURN_STACK

template <std::size_t Bytes>
inline void BurnStack() {
    static_assert(Bytes % 64 == 0 && Bytes != 0 && Bytes < 4096);
#if defined(VOSTREL_BURN_IS_A_FUNCTION_FRAME)
    burn::ClearStack<Bytes>();
#else
    burn::Burn(Bytes);
#endif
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

}  // namespace vostrel::platform
