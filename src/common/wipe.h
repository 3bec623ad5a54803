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
// copies (chaining words, key bytes) that no wipe of a named buffer reaches, and in the
// registers a caller does not expect preserved, the last texts and words it moved. An entry point
// that handles a secret does its work in a function of its own and then calls BurnStack, whose
// stack pointer lies where that work's frames began: it clears those registers, then the Bytes
// below its return address, and returns with no frame of its own.
//
// On x86 and ARM64 the burn is a leaf written in assembly (no frame, no spill, nothing the
// compiler lays out), clearing the caller-saved registers of the platform's convention and
// nothing the caller keeps:
// - x86-64 System V: XMM0-XMM15 (and XMM16-XMM31 where AVX-512 exists, for the C library's
//   copies use them), RAX, RCX, RDX, RSI, RDI, R8-R11;
// - x86-64 Windows: XMM0-XMM5 (XMM6-XMM15 belong to the caller), RAX, RCX, RDX, R8-R11;
// - i386: XMM0-XMM7, EAX, ECX, EDX;
// - ARM64: V0-V7 and V16-V31, the upper halves of V8-V15 (their lower halves belong to the
//   caller), X0-X17 (X18 is the platform's).
// The registers go first, so that an interrupt taken during the stack stores saves nothing of
// the work. The stack is cleared from the 16-byte boundary at or below the return address down
// by Bytes, in aligned 16-byte stores four a round (the processor retires two a cycle; a loop of
// one store a round cost the short change string a tenth of its time), and the last 16 bytes
// below the return address by one more store. Elsewhere (WebAssembly) the burn is an ordinary
// function that clears an array. Bytes stays under a page: stores that far below the stack
// pointer reach at most the guard page below it, which Windows grows the stack by.
namespace burn {

#if defined(__x86_64__) && !defined(_WIN32)
// Whether the processor has XMM16-XMM31 (AVX-512VL), read once when the library is loaded.
inline const bool has_upper_vector_registers = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512vl") != 0;
}();

[[gnu::naked, gnu::noinline]] inline void ClearRegistersAndStack(std::size_t /*bytes*/,
                                                                  bool /*upper_vectors*/) {
    __asm__(
        "testb %sil, %sil\n\t"
        "jz 1f\n\t"
        "vpxord %xmm16, %xmm16, %xmm16\n\tvpxord %xmm17, %xmm17, %xmm17\n\t"
        "vpxord %xmm18, %xmm18, %xmm18\n\tvpxord %xmm19, %xmm19, %xmm19\n\t"
        "vpxord %xmm20, %xmm20, %xmm20\n\tvpxord %xmm21, %xmm21, %xmm21\n\t"
        "vpxord %xmm22, %xmm22, %xmm22\n\tvpxord %xmm23, %xmm23, %xmm23\n\t"
        "vpxord %xmm24, %xmm24, %xmm24\n\tvpxord %xmm25, %xmm25, %xmm25\n\t"
        "vpxord %xmm26, %xmm26, %xmm26\n\tvpxord %xmm27, %xmm27, %xmm27\n\t"
        "vpxord %xmm28, %xmm28, %xmm28\n\tvpxord %xmm29, %xmm29, %xmm29\n\t"
        "vpxord %xmm30, %xmm30, %xmm30\n\tvpxord %xmm31, %xmm31, %xmm31\n\t"
        // The VEX forms clear whole registers, upper halves included.
        "vpxor %xmm0, %xmm0, %xmm0\n\tvpxor %xmm1, %xmm1, %xmm1\n\t"
        "vpxor %xmm2, %xmm2, %xmm2\n\tvpxor %xmm3, %xmm3, %xmm3\n\t"
        "vpxor %xmm4, %xmm4, %xmm4\n\tvpxor %xmm5, %xmm5, %xmm5\n\t"
        "vpxor %xmm6, %xmm6, %xmm6\n\tvpxor %xmm7, %xmm7, %xmm7\n\t"
        "vpxor %xmm8, %xmm8, %xmm8\n\tvpxor %xmm9, %xmm9, %xmm9\n\t"
        "vpxor %xmm10, %xmm10, %xmm10\n\tvpxor %xmm11, %xmm11, %xmm11\n\t"
        "vpxor %xmm12, %xmm12, %xmm12\n\tvpxor %xmm13, %xmm13, %xmm13\n\t"
        "vpxor %xmm14, %xmm14, %xmm14\n\tvpxor %xmm15, %xmm15, %xmm15\n\t"
        "jmp 2f\n"
        "1:\n\t"
        "pxor %xmm0, %xmm0\n\tpxor %xmm1, %xmm1\n\tpxor %xmm2, %xmm2\n\tpxor %xmm3, %xmm3\n\t"
        "pxor %xmm4, %xmm4\n\tpxor %xmm5, %xmm5\n\tpxor %xmm6, %xmm6\n\tpxor %xmm7, %xmm7\n\t"
        "pxor %xmm8, %xmm8\n\tpxor %xmm9, %xmm9\n\tpxor %xmm10, %xmm10\n\t"
        "pxor %xmm11, %xmm11\n\tpxor %xmm12, %xmm12\n\tpxor %xmm13, %xmm13\n\t"
        "pxor %xmm14, %xmm14\n\tpxor %xmm15, %xmm15\n"
        "2:\n\t"
        "movups %xmm0, -16(%rsp)\n\t"
        "movq %rsp, %rax\n\t"
        "andq $-16, %rax\n\t"
        "movq %rax, %rdx\n\t"
        "subq %rdi, %rdx\n"
        "3:\n\t"
        "movaps %xmm0, (%rdx)\n\tmovaps %xmm0, 16(%rdx)\n\t"
        "movaps %xmm0, 32(%rdx)\n\tmovaps %xmm0, 48(%rdx)\n\t"
        "addq $64, %rdx\n\t"
        "cmpq %rax, %rdx\n\t"
        "jb 3b\n\t"
        "xorl %eax, %eax\n\txorl %ecx, %ecx\n\txorl %edx, %edx\n\txorl %esi, %esi\n\t"
        "xorl %edi, %edi\n\txorl %r8d, %r8d\n\txorl %r9d, %r9d\n\txorl %r10d, %r10d\n\t"
        "xorl %r11d, %r11d\n\t"
        "ret");
}
inline void Burn(std::size_t bytes) {
    ClearRegistersAndStack(bytes, has_upper_vector_registers);
}

#elif defined(__x86_64__) && defined(_WIN32)
[[gnu::naked, gnu::noinline]] inline void ClearRegistersAndStack(std::size_t /*bytes*/) {
    __asm__(
        "pxor %xmm0, %xmm0\n\tpxor %xmm1, %xmm1\n\tpxor %xmm2, %xmm2\n\t"
        "pxor %xmm3, %xmm3\n\tpxor %xmm4, %xmm4\n\tpxor %xmm5, %xmm5\n\t"
        "movups %xmm0, -16(%rsp)\n\t"
        "movq %rsp, %rax\n\t"
        "andq $-16, %rax\n\t"
        "movq %rax, %rdx\n\t"
        "subq %rcx, %rdx\n"
        "1:\n\t"
        "movaps %xmm0, (%rdx)\n\tmovaps %xmm0, 16(%rdx)\n\t"
        "movaps %xmm0, 32(%rdx)\n\tmovaps %xmm0, 48(%rdx)\n\t"
        "addq $64, %rdx\n\t"
        "cmpq %rax, %rdx\n\t"
        "jb 1b\n\t"
        "xorl %eax, %eax\n\txorl %ecx, %ecx\n\txorl %edx, %edx\n\txorl %r8d, %r8d\n\t"
        "xorl %r9d, %r9d\n\txorl %r10d, %r10d\n\txorl %r11d, %r11d\n\t"
        "ret");
}
inline void Burn(std::size_t bytes) {
    ClearRegistersAndStack(bytes);
}

#elif defined(__i386__)
// cdecl: the byte count at 4(%esp).
[[gnu::naked, gnu::noinline]] inline void ClearRegistersAndStack(std::size_t /*bytes*/) {
    __asm__(
        "pxor %xmm0, %xmm0\n\tpxor %xmm1, %xmm1\n\tpxor %xmm2, %xmm2\n\tpxor %xmm3, %xmm3\n\t"
        "pxor %xmm4, %xmm4\n\tpxor %xmm5, %xmm5\n\tpxor %xmm6, %xmm6\n\tpxor %xmm7, %xmm7\n\t"
        "movups %xmm0, -16(%esp)\n\t"
        "movl %esp, %eax\n\t"
        "andl $-16, %eax\n\t"
        "movl %eax, %edx\n\t"
        "subl 4(%esp), %edx\n"
        "1:\n\t"
        "movaps %xmm0, (%edx)\n\tmovaps %xmm0, 16(%edx)\n\t"
        "movaps %xmm0, 32(%edx)\n\tmovaps %xmm0, 48(%edx)\n\t"
        "addl $64, %edx\n\t"
        "cmpl %eax, %edx\n\t"
        "jb 1b\n\t"
        "xorl %eax, %eax\n\txorl %ecx, %ecx\n\txorl %edx, %edx\n\t"
        "ret");
}
inline void Burn(std::size_t bytes) {
    ClearRegistersAndStack(bytes);
}

#elif defined(__aarch64__)
[[gnu::naked, gnu::noinline]] inline void ClearRegistersAndStack(std::size_t /*bytes*/) {
    __asm__(
        "movi v0.2d, #0\n\tmovi v1.2d, #0\n\tmovi v2.2d, #0\n\tmovi v3.2d, #0\n\t"
        "movi v4.2d, #0\n\tmovi v5.2d, #0\n\tmovi v6.2d, #0\n\tmovi v7.2d, #0\n\t"
        "mov v8.d[1], xzr\n\tmov v9.d[1], xzr\n\tmov v10.d[1], xzr\n\tmov v11.d[1], xzr\n\t"
        "mov v12.d[1], xzr\n\tmov v13.d[1], xzr\n\tmov v14.d[1], xzr\n\tmov v15.d[1], xzr\n\t"
        "movi v16.2d, #0\n\tmovi v17.2d, #0\n\tmovi v18.2d, #0\n\tmovi v19.2d, #0\n\t"
        "movi v20.2d, #0\n\tmovi v21.2d, #0\n\tmovi v22.2d, #0\n\tmovi v23.2d, #0\n\t"
        "movi v24.2d, #0\n\tmovi v25.2d, #0\n\tmovi v26.2d, #0\n\tmovi v27.2d, #0\n\t"
        "movi v28.2d, #0\n\tmovi v29.2d, #0\n\tmovi v30.2d, #0\n\tmovi v31.2d, #0\n\t"
        "mov x10, sp\n\t"
        "sub x9, x10, x0\n"
        "1:\n\t"
        "stp q0, q0, [x9]\n\t"
        "stp q0, q0, [x9, #32]\n\t"
        "add x9, x9, #64\n\t"
        "cmp x9, x10\n\t"
        "b.lo 1b\n\t"
        "mov x0, xzr\n\tmov x1, xzr\n\tmov x2, xzr\n\tmov x3, xzr\n\t"
        "mov x4, xzr\n\tmov x5, xzr\n\tmov x6, xzr\n\tmov x7, xzr\n\t"
        "mov x8, xzr\n\tmov x9, xzr\n\tmov x10, xzr\n\tmov x11, xzr\n\t"
        "mov x12, xzr\n\tmov x13, xzr\n\tmov x14, xzr\n\tmov x15, xzr\n\t"
        "mov x16, xzr\n\tmov x17, xzr\n\t"
        "ret");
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

}  // namespace vostrel::common
