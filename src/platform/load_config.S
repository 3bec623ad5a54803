// The load configuration of every Windows image built here: the DLL, which links no C runtime,
// and the tool and the test programs, whose MinGW-w64 runtime brings none. It holds what Control
// Flow Guard needs: the pointers through which the compiled code checks each indirect call
// (-mguard=cf), and the linker's tables of valid call and longjmp targets and its guard flags
// (--guard-cf defines the __guard_* symbols). The loader of a process that enforces the guard
// points the check at its own; elsewhere the checks run the functions below, which let every
// call through. The pointers are read-only data: the loader unprotects their page to write them.
//
// The layout is IMAGE_LOAD_CONFIG_DIRECTORY32/64 of Windows 10 and 11, every field up to
// GuardMemcpyFunctionPointer; fields not named here are zero.
#if defined(__i386__)
#define SYM(name) _##name
#define PTR .long
#define PTR_ALIGN 2
#else
#define SYM(name) name
#if defined(__aarch64__)
#define PTR .xword
#else
#define PTR .quad
#endif
#define PTR_ALIGN 3
#endif
#if defined(__aarch64__)
#define U32 .word
#else
#define U32 .long
#endif

    .section .00cfg,"dr"
    .p2align PTR_ALIGN
    .globl SYM(__guard_check_icall_fptr)
SYM(__guard_check_icall_fptr):
    PTR vostrel_guard_check_icall
#if defined(__x86_64__)
    .globl SYM(__guard_dispatch_icall_fptr)
SYM(__guard_dispatch_icall_fptr):
    PTR vostrel_guard_dispatch_icall
#endif

    .text
    .p2align 4
// The check's convention: the target in ECX (i386), RCX (x86-64) or X15 (ARM64), every other
// register kept.
vostrel_guard_check_icall:
    ret
#if defined(__x86_64__)
// x86-64 calls through the dispatch pointer, with the target in RAX.
    .p2align 4
vostrel_guard_dispatch_icall:
    jmp *%rax
#endif

    .section .rdata,"dr"
    .p2align PTR_ALIGN
    .globl SYM(_load_config_used)
SYM(_load_config_used):
    U32 vostrel_load_config_end - SYM(_load_config_used)  // Size
    .fill 3, 4, 0           // TimeDateStamp, MajorVersion, MinorVersion, GlobalFlagsClear
    .fill 2, 4, 0           // GlobalFlagsSet, CriticalSectionDefaultTimeout
#if defined(__i386__)
    .fill 9, 4, 0           // DeCommitFreeBlockThreshold to EditList
    PTR 0                   // SecurityCookie: the stack protector keeps its own
    PTR 0, 0                // SEHandlerTable, SEHandlerCount: no handler (NO_SEH)
#else
    .fill 6, 8, 0           // DeCommitFreeBlockThreshold to ProcessAffinityMask
    .fill 2, 4, 0           // ProcessHeapFlags, CSDVersion and DependentLoadFlags
    PTR 0                   // EditList
    PTR 0                   // SecurityCookie: the stack protector keeps its own
    PTR 0, 0                // SEHandlerTable, SEHandlerCount
#endif
    PTR SYM(__guard_check_icall_fptr)  // GuardCFCheckFunctionPointer
#if defined(__x86_64__)
    PTR SYM(__guard_dispatch_icall_fptr)  // GuardCFDispatchFunctionPointer
#else
    PTR 0
#endif
    PTR SYM(__guard_fids_table)        // GuardCFFunctionTable
    PTR SYM(__guard_fids_count)        // GuardCFFunctionCount
    U32 SYM(__guard_flags)             // GuardFlags
    .fill 3, 4, 0                      // CodeIntegrity
    PTR SYM(__guard_iat_table)         // GuardAddressTakenIatEntryTable
    PTR SYM(__guard_iat_count)         // GuardAddressTakenIatEntryCount
    PTR SYM(__guard_longjmp_table)     // GuardLongJumpTargetTable
    PTR SYM(__guard_longjmp_count)     // GuardLongJumpTargetCount
    PTR 0, 0, 0, 0                     // DynamicValueRelocTable to GuardRFFailureRoutineFunctionPointer
    .fill 2, 4, 0                      // DynamicValueRelocTableOffset, its section and Reserved2
    PTR 0                              // GuardRFVerifyStackPointerFunctionPointer
    .fill 2, 4, 0                      // HotPatchTableOffset, Reserved3
    PTR 0, 0                           // EnclaveConfigurationPointer, VolatileMetadataPointer
    PTR 0, 0                           // GuardEHContinuationTable, GuardEHContinuationCount
    PTR 0, 0, 0                        // GuardXFGCheck-, Dispatch-, TableDispatchFunctionPointer
    PTR 0                              // CastGuardOsDeterminedFailureMode
    PTR 0                              // GuardMemcpyFunctionPointer
vostrel_load_config_end:
