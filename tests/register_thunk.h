/* The registers a call leaves behind, seen before any code of ours runs: a thunk written in
 * assembly loads every register its caller does not expect preserved from a record (zeros, or a
 * pattern of each register's own), calls the function with up to five word arguments in the
 * platform's convention, and stores those registers in another record the moment it returns.
 * C and C++ alike, for the ARM64 tests are C. Included by one source of each test program (the
 * thunk is defined here). */
#ifndef VOSTREL_TESTS_REGISTER_THUNK_H
#define VOSTREL_TESTS_REGISTER_THUNK_H

#include <stdint.h>

/* The caller-saved registers around a call, in the platform's convention:
 * - x86-64 System V: the vectors XMM0-XMM15, with AVX the whole of YMM0-YMM15, with AVX-512 the
 *   whole of ZMM0-ZMM31 (64 bytes each; 16 or 32 of them used), and the scalars RAX, RCX, RDX,
 *   RSI, RDI, R8, R9, R10, R11;
 * - x86-64 Windows: XMM0-XMM5, and RAX, RCX, RDX, -, -, R8, R9, R10, R11;
 * - i386: XMM0-XMM7, and EAX, ECX, EDX;
 * - ARM64: the whole of V0-V31 (16 bytes each; the lower halves of V8-V15 are the caller's, given
 *   and stored so that a test can see they are kept), and X0-X17.
 * The registers that carry the arguments are loaded with them, not from the record. */
/* NOLINTNEXTLINE(readability-identifier-naming): a C name, for the ARM64 tests too */
struct vostrel_test_register_record {
    unsigned char vectors[32][64];
    uintptr_t scalars[18];
};

#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
#define VOSTREL_TEST_REGISTER_THUNK 1
#endif

#ifdef __cplusplus
extern "C" {
#endif
/* fn(args[0], ..., args[4]) with the other caller-saved registers loaded from given, and those
 * registers after it in record. vector_level (x86-64 System V; otherwise unused): 0 for XMM0-XMM15,
 * 1 for YMM0-YMM15 (AVX), 2 for ZMM0-ZMM31 (AVX-512). */
/* NOLINTNEXTLINE(readability-identifier-naming): the thunk's name in its assembly */
void vostrel_test_capture_call(const void* fn, const uintptr_t* args,
                               struct vostrel_test_register_record* record, uintptr_t vector_level,
                               const struct vostrel_test_register_record* given);
#ifdef __cplusplus
}
#endif

#if defined(__x86_64__) && !defined(_WIN32)
/* RDI fn, RSI args, RDX record, RCX vector_level, R8 given. Five registers pushed keep the
 * stack aligned at the call. */
__asm__(
    "    .text\n"
    "    .globl vostrel_test_capture_call\n"
    "    .type vostrel_test_capture_call, @function\n"
    "vostrel_test_capture_call:\n"
    "    pushq %rbx\n"
    "    pushq %r12\n"
    "    pushq %r13\n"
    "    pushq %r14\n"
    "    pushq %r15\n"
    "    movq %rdx, %rbx\n"
    "    movq %rdi, %r12\n"
    "    movq %rcx, %r13\n"
    "    movq %r8, %r14\n"
    "    movq %rsi, %r15\n"
    "    cmpq $1, %r13\n"
    "    jb 1f\n"
    "    je 5f\n"
    "    .irp r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, "
    "23, 24, 25, 26, 27, 28, 29, 30, 31\n"
    "    vmovdqu64 \\r*64(%r14), %zmm\\r\n"
    "    .endr\n"
    "    jmp 2f\n"
    "5:\n"
    "    .irp r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15\n"
    "    vmovdqu \\r*64(%r14), %ymm\\r\n"
    "    .endr\n"
    "    jmp 2f\n"
    "1:\n"
    "    .irp r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15\n"
    "    movdqu \\r*64(%r14), %xmm\\r\n"
    "    .endr\n"
    "2:  movq 2096(%r14), %r9\n"
    "    movq 2104(%r14), %r10\n"
    "    movq 2112(%r14), %r11\n"
    "    movq 2048(%r14), %rax\n"
    "    movq 0(%r15), %rdi\n"
    "    movq 8(%r15), %rsi\n"
    "    movq 16(%r15), %rdx\n"
    "    movq 24(%r15), %rcx\n"
    "    movq 32(%r15), %r8\n"
    "    call *%r12\n"
    "    cmpq $1, %r13\n"
    "    jb 3f\n"
    "    je 6f\n"
    "    .irp r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, "
    "23, 24, 25, 26, 27, 28, 29, 30, 31\n"
    "    vmovdqu64 %zmm\\r, \\r*64(%rbx)\n"
    "    .endr\n"
    "    vzeroupper\n"
    "    jmp 4f\n"
    "6:\n"
    "    .irp r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15\n"
    "    vmovdqu %ymm\\r, \\r*64(%rbx)\n"
    "    .endr\n"
    "    vzeroupper\n"
    "    jmp 4f\n"
    "3:\n"
    "    .irp r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15\n"
    "    movdqu %xmm\\r, \\r*64(%rbx)\n"
    "    .endr\n"
    "4:  movq %rax, 2048(%rbx)\n"
    "    movq %rcx, 2056(%rbx)\n"
    "    movq %rdx, 2064(%rbx)\n"
    "    movq %rsi, 2072(%rbx)\n"
    "    movq %rdi, 2080(%rbx)\n"
    "    movq %r8, 2088(%rbx)\n"
    "    movq %r9, 2096(%rbx)\n"
    "    movq %r10, 2104(%rbx)\n"
    "    movq %r11, 2112(%rbx)\n"
    "    popq %r15\n"
    "    popq %r14\n"
    "    popq %r13\n"
    "    popq %r12\n"
    "    popq %rbx\n"
    "    ret\n"
    "    .size vostrel_test_capture_call, .-vostrel_test_capture_call\n");

#elif defined(__x86_64__) && defined(_WIN32)
/* RCX fn, RDX args, R8 record, 40(%rsp) given. The fifth argument goes above the 32-byte
 * shadow space. */
__asm__(
    "    .text\n"
    "    .globl vostrel_test_capture_call\n"
    "vostrel_test_capture_call:\n"
    "    pushq %rbx\n"
    "    pushq %rsi\n"
    "    pushq %rdi\n"
    "    subq $48, %rsp\n"
    "    movq %r8, %rbx\n"
    "    movq %rcx, %rsi\n"
    "    movq %rdx, %rdi\n"
    "    movq 112(%rsp), %rax\n"
    "    .irp r, 0, 1, 2, 3, 4, 5\n"
    "    movdqu \\r*64(%rax), %xmm\\r\n"
    "    .endr\n"
    "    movq 32(%rdi), %r10\n"
    "    movq %r10, 32(%rsp)\n"
    "    movq 0(%rdi), %rcx\n"
    "    movq 8(%rdi), %rdx\n"
    "    movq 16(%rdi), %r8\n"
    "    movq 24(%rdi), %r9\n"
    "    movq 2104(%rax), %r10\n"
    "    movq 2112(%rax), %r11\n"
    "    movq 2048(%rax), %rax\n"
    "    call *%rsi\n"
    "    .irp r, 0, 1, 2, 3, 4, 5\n"
    "    movdqu %xmm\\r, \\r*64(%rbx)\n"
    "    .endr\n"
    "    movq %rax, 2048(%rbx)\n"
    "    movq %rcx, 2056(%rbx)\n"
    "    movq %rdx, 2064(%rbx)\n"
    "    movq %r8, 2088(%rbx)\n"
    "    movq %r9, 2096(%rbx)\n"
    "    movq %r10, 2104(%rbx)\n"
    "    movq %r11, 2112(%rbx)\n"
    "    addq $48, %rsp\n"
    "    popq %rdi\n"
    "    popq %rsi\n"
    "    popq %rbx\n"
    "    ret\n");

#elif defined(__i386__)
/* cdecl: 4(%esp) fn, 8(%esp) args, 12(%esp) record, 20(%esp) given. The five arguments are
 * pushed for a stdcall callee; the stack pointer is restored from EBP whatever the callee
 * removed. */
__asm__(
    "    .text\n"
    "    .globl _vostrel_test_capture_call\n"
    "_vostrel_test_capture_call:\n"
    "    pushl %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movl 20(%esp), %esi\n"
    "    movl 24(%esp), %edi\n"
    "    movl 28(%esp), %ebx\n"
    "    movl 36(%esp), %eax\n"
    "    movl %esp, %ebp\n"
    "    .irp r, 0, 1, 2, 3, 4, 5, 6, 7\n"
    "    movdqu \\r*64(%eax), %xmm\\r\n"
    "    .endr\n"
    "    pushl 16(%edi)\n"
    "    pushl 12(%edi)\n"
    "    pushl 8(%edi)\n"
    "    pushl 4(%edi)\n"
    "    pushl 0(%edi)\n"
    "    movl 2052(%eax), %ecx\n"
    "    movl 2056(%eax), %edx\n"
    "    movl 2048(%eax), %eax\n"
    "    call *%esi\n"
    "    movl %ebp, %esp\n"
    "    .irp r, 0, 1, 2, 3, 4, 5, 6, 7\n"
    "    movdqu %xmm\\r, \\r*64(%ebx)\n"
    "    .endr\n"
    "    movl %eax, 2048(%ebx)\n"
    "    movl %ecx, 2052(%ebx)\n"
    "    movl %edx, 2056(%ebx)\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    popl %ebp\n"
    "    ret\n");

#elif defined(__aarch64__)
/* X0 fn, X1 args, X2 record, X4 given. D8-D15 and X19-X21 are this thunk's caller's: saved
 * and restored around the call, whose V8-V15 come from given too. */
__asm__(
    "    .text\n"
    "    .globl vostrel_test_capture_call\n"
    "vostrel_test_capture_call:\n"
    "    stp x29, x30, [sp, #-112]!\n"
    "    mov x29, sp\n"
    "    stp x19, x20, [sp, #16]\n"
    "    str x21, [sp, #32]\n"
    "    stp d8, d9, [sp, #48]\n"
    "    stp d10, d11, [sp, #64]\n"
    "    stp d12, d13, [sp, #80]\n"
    "    stp d14, d15, [sp, #96]\n"
    "    mov x19, x2\n"
    "    mov x20, x0\n"
    "    mov x21, x1\n"
    "    .irp r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, "
    "23, 24, 25, 26, 27, 28, 29, 30, 31\n"
    "    ldr q\\r, [x4, #\\r*64]\n"
    "    .endr\n"
    "    .irp r, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17\n"
    "    ldr x\\r, [x4, #2048+\\r*8]\n"
    "    .endr\n"
    "    ldp x0, x1, [x21]\n"
    "    ldp x2, x3, [x21, #16]\n"
    "    ldr x4, [x21, #32]\n"
    "    blr x20\n"
    "    .irp r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, "
    "23, 24, 25, 26, 27, 28, 29, 30, 31\n"
    "    str q\\r, [x19, #\\r*64]\n"
    "    .endr\n"
    "    .irp r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17\n"
    "    str x\\r, [x19, #2048+\\r*8]\n"
    "    .endr\n"
    "    ldp d8, d9, [sp, #48]\n"
    "    ldp d10, d11, [sp, #64]\n"
    "    ldp d12, d13, [sp, #80]\n"
    "    ldp d14, d15, [sp, #96]\n"
    "    ldr x21, [sp, #32]\n"
    "    ldp x19, x20, [sp, #16]\n"
    "    ldp x29, x30, [sp], #112\n"
    "    ret\n");
#endif

#endif /* VOSTREL_TESTS_REGISTER_THUNK_H */
