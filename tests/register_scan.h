// Looking for secrets where the next event would find them: in the registers a caller does not
// expect preserved, right after a call that held them returns. A thunk written in assembly clears
// those registers, calls the function with up to five word arguments in the platform's
// convention, and stores them the moment it returns, before any code of ours runs; whatever the
// call left there is in the record. Included by one test source (the thunk is defined here).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vostrel::test {

// The caller-saved registers after a call: the vector registers (XMM0-XMM31 on x86-64 System
// V, XMM0-XMM5 on Windows x64, XMM0-XMM7 on i386) and the scratch general registers, in the
// order RAX, RCX, RDX, RSI, RDI, R8, R9, R10, R11 (those the convention has).
struct RegisterRecord {
    unsigned char vectors[32][16];
    std::uintptr_t scalars[9];
};
static_assert(offsetof(RegisterRecord, scalars) == 512);

#if defined(__x86_64__) || defined(__i386__)
inline constexpr bool kRegisterScansApply = true;
#else
inline constexpr bool kRegisterScansApply = false;
#endif

}  // namespace vostrel::test

// NOLINTNEXTLINE(readability-identifier-naming): the thunk's name in its assembly
extern "C" void vostrel_test_capture_call(const void* fn, const std::uintptr_t* args,
                                          vostrel::test::RegisterRecord* record,
                                          std::uintptr_t upper_vectors);

#if defined(__x86_64__) && !defined(_WIN32)
// RDI fn, RSI args, RDX record, RCX whether XMM16-XMM31 exist.
__asm__(R"(
    .text
    .globl vostrel_test_capture_call
    .type vostrel_test_capture_call, @function
vostrel_test_capture_call:
    pushq %rbx
    pushq %r12
    pushq %r13
    movq %rdx, %rbx
    movq %rdi, %r12
    movq %rcx, %r13
    .irp r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    pxor %xmm\r, %xmm\r
    .endr
    testq %r13, %r13
    jz 1f
    .irp r, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
    vpxord %xmm\r, %xmm\r, %xmm\r
    .endr
1:  movq %rsi, %rax
    movq 0(%rax), %rdi
    movq 8(%rax), %rsi
    movq 16(%rax), %rdx
    movq 24(%rax), %rcx
    movq 32(%rax), %r8
    xorl %eax, %eax
    xorl %r9d, %r9d
    xorl %r10d, %r10d
    xorl %r11d, %r11d
    call *%r12
    .irp r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    movdqu %xmm\r, \r*16(%rbx)
    .endr
    testq %r13, %r13
    jz 2f
    .irp r, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
    vmovdqu64 %xmm\r, \r*16(%rbx)
    .endr
2:  movq %rax, 512(%rbx)
    movq %rcx, 520(%rbx)
    movq %rdx, 528(%rbx)
    movq %rsi, 536(%rbx)
    movq %rdi, 544(%rbx)
    movq %r8, 552(%rbx)
    movq %r9, 560(%rbx)
    movq %r10, 568(%rbx)
    movq %r11, 576(%rbx)
    popq %r13
    popq %r12
    popq %rbx
    ret
    .size vostrel_test_capture_call, .-vostrel_test_capture_call
)");

#elif defined(__x86_64__) && defined(_WIN32)
// RCX fn, RDX args, R8 record. The fifth argument goes above the 32-byte shadow space.
__asm__(R"(
    .text
    .globl vostrel_test_capture_call
vostrel_test_capture_call:
    pushq %rbx
    pushq %rsi
    pushq %rdi
    subq $48, %rsp
    movq %r8, %rbx
    movq %rcx, %rsi
    movq %rdx, %rdi
    .irp r, 0, 1, 2, 3, 4, 5
    pxor %xmm\r, %xmm\r
    .endr
    movq 32(%rdi), %rax
    movq %rax, 32(%rsp)
    movq 0(%rdi), %rcx
    movq 8(%rdi), %rdx
    movq 16(%rdi), %r8
    movq 24(%rdi), %r9
    xorl %eax, %eax
    xorl %r10d, %r10d
    xorl %r11d, %r11d
    call *%rsi
    .irp r, 0, 1, 2, 3, 4, 5
    movdqu %xmm\r, \r*16(%rbx)
    .endr
    movq %rax, 512(%rbx)
    movq %rcx, 520(%rbx)
    movq %rdx, 528(%rbx)
    movq %r8, 552(%rbx)
    movq %r9, 560(%rbx)
    movq %r10, 568(%rbx)
    movq %r11, 576(%rbx)
    addq $48, %rsp
    popq %rdi
    popq %rsi
    popq %rbx
    ret
)");

#elif defined(__i386__)
// cdecl: 4(%esp) fn, 8(%esp) args, 12(%esp) record. The five arguments are pushed for a
// stdcall callee; the stack pointer is restored from EBP whatever the callee removed.
__asm__(R"(
    .text
    .globl _vostrel_test_capture_call
_vostrel_test_capture_call:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %esi
    movl 24(%esp), %edi
    movl 28(%esp), %ebx
    movl %esp, %ebp
    .irp r, 0, 1, 2, 3, 4, 5, 6, 7
    pxor %xmm\r, %xmm\r
    .endr
    pushl 16(%edi)
    pushl 12(%edi)
    pushl 8(%edi)
    pushl 4(%edi)
    pushl 0(%edi)
    xorl %eax, %eax
    xorl %ecx, %ecx
    xorl %edx, %edx
    call *%esi
    movl %ebp, %esp
    .irp r, 0, 1, 2, 3, 4, 5, 6, 7
    movdqu %xmm\r, \r*16(%ebx)
    .endr
    movl %eax, 512(%ebx)
    movl %ecx, 516(%ebx)
    movl %edx, 520(%ebx)
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
#endif

namespace vostrel::test {

// Whether this processor has XMM16-XMM31, which the C library's copies may use.
inline bool HasUpperVectorRegisters() {
#if defined(__x86_64__) && !defined(_WIN32)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512vl") != 0;
#else
    return false;
#endif
}

// The registers right after fn(args...), with at most five word arguments.
template <typename... Args>
RegisterRecord RegistersAfter(const void* fn, Args... args) {
    static_assert(sizeof...(Args) <= 5);
    const std::uintptr_t words[5] = {static_cast<std::uintptr_t>(args)...};
    RegisterRecord record{};
    vostrel_test_capture_call(fn, words, &record, HasUpperVectorRegisters() ? 1 : 0);
    return record;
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
