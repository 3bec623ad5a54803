// VostrelLib.dll on the real loader: the export and import tables of the loaded image, and every
// export called through a thunk that checks the platform's convention. On i386 that is stdcall:
// the callee removes exactly its argument bytes and preserves EBX, ESI, EDI and EBP. On x86-64 it
// is the one Windows x64 convention: RBX, RBP, RDI, RSI, R12-R15 and XMM6-XMM15 preserved and
// the stack pointer restored. The ARM64 DLL's loader tests, the same checks with an ARM64 thunk,
// are freestanding C (loader_test_arm64.c): there is no C++ runtime for ARM64 Windows here.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "VostrelLib.h"

#if defined(__i386__)
namespace {

// What the thunk saw around one call.
struct CallRecord {
    std::uint32_t eax, edx;
    std::uint32_t ebx, esi, edi, ebp;  // after the call
    std::uint32_t esp_after;           // ESP after the call returned
    std::uint32_t esp_base;            // ESP before the arguments were pushed
};

constexpr std::uint32_t kEbx = 0xB0B0B0B0u, kEsi = 0x51515151u, kEdi = 0xD1D1D1D1u,
                        kEbp = 0xEBEBEBEBu;

}  // namespace
extern "C" {
// Scratch for the thunk, which cannot keep its own frame: EBP carries a canary during the call.
std::uint32_t vostrel_thunk_fn, vostrel_thunk_record, vostrel_thunk_base;
void __cdecl vostrel_checked_call(const void* fn, const std::uint32_t* slots, std::uint32_t count,
                                  CallRecord* record);
}

// cdecl: [esp+4] fn, [esp+8] slots, [esp+12] count, [esp+16] record.
__asm__(R"(
    .text
    .globl _vostrel_checked_call
_vostrel_checked_call:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %eax
    movl %eax, _vostrel_thunk_fn
    movl 32(%esp), %eax
    movl %eax, _vostrel_thunk_record
    movl 24(%esp), %edx
    movl 28(%esp), %ecx
    movl %esp, _vostrel_thunk_base
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%edx,%ecx,4)
    jmp 1b
2:  movl $0xB0B0B0B0, %ebx
    movl $0x51515151, %esi
    movl $0xD1D1D1D1, %edi
    movl $0xEBEBEBEB, %ebp
    call *_vostrel_thunk_fn
    movl _vostrel_thunk_record, %ecx
    movl %eax, 0(%ecx)
    movl %edx, 4(%ecx)
    movl %ebx, 8(%ecx)
    movl %esi, 12(%ecx)
    movl %edi, 16(%ecx)
    movl %ebp, 20(%ecx)
    movl %esp, 24(%ecx)
    movl _vostrel_thunk_base, %eax
    movl %eax, 28(%ecx)
    movl _vostrel_thunk_base, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

#elif defined(__x86_64__)
namespace {

// What the thunk saw around one call: the result and every register the callee must preserve.
struct CallRecord {
    std::uint64_t rax;
    std::uint64_t rbx, rbp, rdi, rsi, r12, r13, r14, r15;  // after the call
    std::uint64_t rsp_after, rsp_base;                     // around the call
    unsigned char xmm[10][16];                             // XMM6-XMM15 after the call
};
static_assert(offsetof(CallRecord, xmm) == 88);

}  // namespace

extern "C" {
// Scratch for the thunk, which holds canaries in every non-volatile register during the call.
std::uint64_t vostrel_thunk_fn, vostrel_thunk_record, vostrel_thunk_base;
// The canaries of XMM6-XMM15, sixteen distinct bytes each.
alignas(16) unsigned char vostrel_xmm_canaries[10][16];
void vostrel_checked_call(const void* fn, const std::uint64_t* args, std::uint64_t count,
                          CallRecord* record);
}

// Windows x64: RCX fn, RDX args (at least four), R8 count, R9 record. The first four arguments go
// in RCX, RDX, R8 and R9, the rest above the 32-byte shadow space.
__asm__(R"(
    .text
    .globl vostrel_checked_call
vostrel_checked_call:
    pushq %rbp
    pushq %rbx
    pushq %rdi
    pushq %rsi
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $168, %rsp
    movdqu %xmm6, 0(%rsp)
    movdqu %xmm7, 16(%rsp)
    movdqu %xmm8, 32(%rsp)
    movdqu %xmm9, 48(%rsp)
    movdqu %xmm10, 64(%rsp)
    movdqu %xmm11, 80(%rsp)
    movdqu %xmm12, 96(%rsp)
    movdqu %xmm13, 112(%rsp)
    movdqu %xmm14, 128(%rsp)
    movdqu %xmm15, 144(%rsp)
    movq %rcx, vostrel_thunk_fn(%rip)
    movq %r9, vostrel_thunk_record(%rip)
    subq $96, %rsp
    movq $4, %rax
1:  cmpq %r8, %rax
    jae 2f
    movq (%rdx,%rax,8), %r10
    movq %r10, (%rsp,%rax,8)
    incq %rax
    jmp 1b
2:  movq %rdx, %rax
    movq 0(%rax), %rcx
    movq 8(%rax), %rdx
    movq 16(%rax), %r8
    movq 24(%rax), %r9
    movq %rsp, vostrel_thunk_base(%rip)
    movabsq $0xB0B0B0B0B0B0B0B0, %rbx
    movabsq $0xEBEBEBEBEBEBEBEB, %rbp
    movabsq $0xD1D1D1D1D1D1D1D1, %rdi
    movabsq $0x5151515151515151, %rsi
    movabsq $0x1212121212121212, %r12
    movabsq $0x1313131313131313, %r13
    movabsq $0x1414141414141414, %r14
    movabsq $0x1515151515151515, %r15
    movdqu vostrel_xmm_canaries+0(%rip), %xmm6
    movdqu vostrel_xmm_canaries+16(%rip), %xmm7
    movdqu vostrel_xmm_canaries+32(%rip), %xmm8
    movdqu vostrel_xmm_canaries+48(%rip), %xmm9
    movdqu vostrel_xmm_canaries+64(%rip), %xmm10
    movdqu vostrel_xmm_canaries+80(%rip), %xmm11
    movdqu vostrel_xmm_canaries+96(%rip), %xmm12
    movdqu vostrel_xmm_canaries+112(%rip), %xmm13
    movdqu vostrel_xmm_canaries+128(%rip), %xmm14
    movdqu vostrel_xmm_canaries+144(%rip), %xmm15
    call *vostrel_thunk_fn(%rip)
    movq vostrel_thunk_record(%rip), %r11
    movq %rax, 0(%r11)
    movq %rbx, 8(%r11)
    movq %rbp, 16(%r11)
    movq %rdi, 24(%r11)
    movq %rsi, 32(%r11)
    movq %r12, 40(%r11)
    movq %r13, 48(%r11)
    movq %r14, 56(%r11)
    movq %r15, 64(%r11)
    movq %rsp, 72(%r11)
    movq vostrel_thunk_base(%rip), %rax
    movq %rax, 80(%r11)
    movdqu %xmm6, 88(%r11)
    movdqu %xmm7, 104(%r11)
    movdqu %xmm8, 120(%r11)
    movdqu %xmm9, 136(%r11)
    movdqu %xmm10, 152(%r11)
    movdqu %xmm11, 168(%r11)
    movdqu %xmm12, 184(%r11)
    movdqu %xmm13, 200(%r11)
    movdqu %xmm14, 216(%r11)
    movdqu %xmm15, 232(%r11)
    movq vostrel_thunk_base(%rip), %rsp
    addq $96, %rsp
    movdqu 0(%rsp), %xmm6
    movdqu 16(%rsp), %xmm7
    movdqu 32(%rsp), %xmm8
    movdqu 48(%rsp), %xmm9
    movdqu 64(%rsp), %xmm10
    movdqu 80(%rsp), %xmm11
    movdqu 96(%rsp), %xmm12
    movdqu 112(%rsp), %xmm13
    movdqu 128(%rsp), %xmm14
    movdqu 144(%rsp), %xmm15
    addq $168, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rsi
    popq %rdi
    popq %rbx
    popq %rbp
    ret
)");
#endif

namespace {

// One argument: a 32-bit word or pointer (one i386 slot), or a 64-bit value or time_u by value
// (two i386 slots, low word first). On x86-64 each is one argument.
struct Arg {
    std::uint64_t value;
    bool wide = false;
};

Arg Ptr(const void* p) {
    return {static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))};
}
Arg Wide(std::uint64_t v) {
    return {v, true};
}

struct Export {
    const char* name;
    WORD ordinal;
    std::uint32_t removed;  // argument bytes the callee takes off the stack
};

constexpr Export kExports[] = {
    {"LongSwap", 1, 4},
    {"LongLongSwap", 2, 8},
    {"ShortSwap", 3, 4},
    {"GetSwappedGotoTime", 4, 32},
    {"EncryptPasswordString", 5, 20},
    {"EncryptPasswordChangeString", 6, 16},
    {"struct_tm_to_time_t", 7, 4},
    {"struct_tm_to_time_u", 8, 8},
    {"time_t_to_struct_tm", 9, 8},
    {"time_u_to_struct_tm", 10, 12},
    {"time_u_to_time_t", 11, 8},
    {"time_t_to_time_u", 12, 8},
    {"bigtime_to_struct_tm", 13, 12},
    {"bigtime_to_time_u", 14, 12},
};

class Loaded : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { dll_module = LoadLibraryA("VostrelLib.dll"); }
    static void TearDownTestSuite() {
        FreeLibrary(dll_module);
        dll_module = nullptr;
    }

    static const unsigned char* base() {
        return reinterpret_cast<const unsigned char*>(dll_module);
    }
    static const IMAGE_NT_HEADERS* nt() {
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base());
        return reinterpret_cast<const IMAGE_NT_HEADERS*>(base() + dos->e_lfanew);
    }
    static const IMAGE_DATA_DIRECTORY& directory(int index) {
        return nt()->OptionalHeader.DataDirectory[index];
    }
    template <typename T>
    static const T* at(DWORD rva) {
        return reinterpret_cast<const T*>(base() + rva);
    }
    static const void* proc(const char* name) {
        return reinterpret_cast<const void*>(GetProcAddress(dll_module, name));
    }
    static const void* proc(WORD ordinal) {
        return reinterpret_cast<const void*>(GetProcAddress(dll_module, MAKEINTRESOURCEA(ordinal)));
    }

    // Calls fn with the arguments and checks the convention; returns EDX:EAX on i386, RAX on
    // x86-64. removed is what an i386 callee takes off the stack.
    static std::uint64_t call(const void* fn, const std::vector<Arg>& args, std::uint32_t removed,
                              const char* what) {
        CallRecord r{};
#if defined(__i386__)
        std::vector<std::uint32_t> slots;
        for (const Arg& a : args) {
            slots.push_back(static_cast<std::uint32_t>(a.value));
            if (a.wide) slots.push_back(static_cast<std::uint32_t>(a.value >> 32));
        }
        vostrel_checked_call(fn, slots.data(), static_cast<std::uint32_t>(slots.size()), &r);
        const auto pushed = static_cast<std::uint32_t>(4 * slots.size());
        EXPECT_EQ(pushed, removed) << what;
        EXPECT_EQ(r.esp_after - (r.esp_base - pushed), removed) << what;
        EXPECT_EQ(r.ebx, kEbx) << what;
        EXPECT_EQ(r.esi, kEsi) << what;
        EXPECT_EQ(r.edi, kEdi) << what;
        EXPECT_EQ(r.ebp, kEbp) << what;
        return std::uint64_t{r.edx} << 32 | r.eax;
#else
        static_cast<void>(removed);
        for (int i = 0; i < 10; ++i) {
            for (int b = 0; b < 16; ++b) {
                vostrel_xmm_canaries[i][b] = static_cast<unsigned char>(0x60 + 16 * i + b);
            }
        }
        std::vector<std::uint64_t> values;
        values.reserve(std::max<std::size_t>(args.size(), 4));
        for (const Arg& a : args) values.push_back(a.value);
        const std::size_t count = values.size();
        values.resize(std::max<std::size_t>(count, 4), 0);
        vostrel_checked_call(fn, values.data(), count, &r);
        EXPECT_EQ(r.rsp_after, r.rsp_base) << what;
        EXPECT_EQ(r.rbx, 0xB0B0B0B0B0B0B0B0u) << what;
        EXPECT_EQ(r.rbp, 0xEBEBEBEBEBEBEBEBu) << what;
        EXPECT_EQ(r.rdi, 0xD1D1D1D1D1D1D1D1u) << what;
        EXPECT_EQ(r.rsi, 0x5151515151515151u) << what;
        EXPECT_EQ(r.r12, 0x1212121212121212u) << what;
        EXPECT_EQ(r.r13, 0x1313131313131313u) << what;
        EXPECT_EQ(r.r14, 0x1414141414141414u) << what;
        EXPECT_EQ(r.r15, 0x1515151515151515u) << what;
        EXPECT_EQ(std::memcmp(r.xmm, vostrel_xmm_canaries, sizeof r.xmm), 0) << what;
        return r.rax;
#endif
    }

    // Calls every export through the thunk, and checks what each gives.
    static void call_every_export() {
        char name[] = "alice";
        char password[] = "secret";
        const char key[] = "01ABBA1045EF";  // the standard initial state: the unkeyed digests
        struct tm tm {};
        tm.tm_year = 100;
        tm.tm_mday = 1;
        time_u u{};
        std::uint32_t info = 0;
        std::int32_t seconds = 0;
        auto free_string = [](std::uint64_t result) {
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the BSTR an export returned
            SysFreeString(reinterpret_cast<BSTR>(static_cast<std::uintptr_t>(result)));
        };

        for (const Export& e : kExports) {
            const void* fn = proc(e.ordinal);
            ASSERT_NE(fn, nullptr) << e.name;
            std::vector<Arg> args;
            switch (e.ordinal) {
                case 1:
                case 3:
                    args = {{0x01020304u}};
                    break;
                case 2:
                    args = {Wide(0x0000000200000001u)};
                    break;
                case 4:
                    args = {Ptr(&info), Ptr(&seconds), {12}, {30}, {15}, {29}, {2}, {0}};
                    break;
                case 5:
                    args = {Ptr(name), Ptr(password), {0x1234ABCDu}, Ptr(key), {0x104001u}};
                    break;
                case 6:
                    args = {Ptr(name), Ptr(password), Ptr(key), {0x104001u}};
                    break;
                case 7:
                    args = {Ptr(&tm)};
                    break;
                case 8:
                    args = {Ptr(&tm), Ptr(&u)};
                    break;
                case 9:
                case 12:
                    args = {{951782400u}, Ptr(e.ordinal == 9 ? static_cast<void*>(&tm) : &u)};
                    break;
                case 10:
                    args = {Wide(0x7F00u), Ptr(&tm)};  // time_u {0x7F00, 0} by value
                    break;
                case 11:
                    args = {Wide(std::uint64_t{951782400u} << 32 | 0x7F00u)};
                    break;
                case 13:
                case 14:
                    args = {Wide(0x000DD00000001580u),
                            Ptr(e.ordinal == 13 ? static_cast<void*>(&tm) : &u)};
                    break;
            }
            const std::uint64_t result = call(fn, args, e.removed, e.name);
            if (e.ordinal == 4) {
                EXPECT_EQ(static_cast<std::uint32_t>(result), 1u);
                EXPECT_EQ(seconds, 951827415);
                EXPECT_EQ(info, 0x80u);
            }
            if (e.ordinal == 5 || e.ordinal == 6) {
                ASSERT_NE(static_cast<std::uintptr_t>(result), 0u) << e.name;
                const auto address = static_cast<std::uintptr_t>(result);
                // NOLINTNEXTLINE(performance-no-int-to-ptr): the BSTR an export returned
                const auto* text = reinterpret_cast<const char*>(address);
                EXPECT_EQ(std::string(text, 32), e.ordinal == 5
                                                     ? "6c4484351fe04fb914ba86170581bedb"
                                                     : "d5d5b69c98e0af7058863bf1916af44e");
                free_string(result);
            }
            switch (e.ordinal) {
                case 1:
                    EXPECT_EQ(static_cast<std::uint32_t>(result), 0x04030201u);
                    break;
                case 2:
                    EXPECT_EQ(result, 0x0100000002000000u);
                    break;
                case 3:
                    EXPECT_EQ(static_cast<std::uint16_t>(result), 0x0403u);
                    break;
                case 7:
                    EXPECT_EQ(static_cast<std::uint32_t>(result), 946684800u);  // 2000-01-01
                    break;
                case 8:
                    EXPECT_EQ(u.seconds, 946684800);
                    break;
                case 9:  // 2000-02-29 00:00:00, a Tuesday
                    EXPECT_EQ(tm.tm_year * 10000 + tm.tm_mon * 100 + tm.tm_mday, 1000129);
                    EXPECT_EQ(tm.tm_wday * 1000 + tm.tm_yday, 2059);
                    break;
                case 10:  // zone +31 h, dst 3 h
                    EXPECT_EQ(tm.tm_mday * 100 + tm.tm_hour, 210);
                    break;
                case 11:
                    EXPECT_EQ(static_cast<std::uint32_t>(result), 951782400u);
                    break;
                case 12:
                    EXPECT_EQ(u.seconds, 951782400);
                    break;
                case 13:  // 1971-11-18 20:57:15 local (zone +5 h, dst 1 h), a Thursday
                    EXPECT_EQ(tm.tm_year * 10000 + tm.tm_mon * 100 + tm.tm_mday, 711018);
                    EXPECT_EQ(tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec, 205715);
                    EXPECT_EQ(tm.tm_wday * 1000 + tm.tm_yday, 4321);
                    break;
                case 14:
                    EXPECT_EQ(u.seconds, 59324235);
                    EXPECT_EQ(u.info, 0x03081580u);  // millis 776
                    break;
            }
        }
        EXPECT_STREQ(name, "ALICE");
    }

    static inline HMODULE dll_module = nullptr;
};

TEST_F(Loaded, EveryExportIsFoundByNameAndOrdinalAtOneAddress) {
    ASSERT_NE(dll_module, nullptr);
    for (const Export& e : kExports) {
        EXPECT_NE(proc(e.name), nullptr) << e.name;
        EXPECT_EQ(proc(e.name), proc(e.ordinal)) << e.name;
    }
}

TEST_F(Loaded, NoOtherNameOrOrdinalIsExported) {
    ASSERT_NE(dll_module, nullptr);
    for (const Export& e : kExports) {
        char wrong[5][64];
        std::snprintf(wrong[0], sizeof wrong[0], "_%s@%u", e.name, e.removed);
        std::snprintf(wrong[1], sizeof wrong[1], "%s@%u", e.name, e.removed);
        std::snprintf(wrong[2], sizeof wrong[2], "_%s", e.name);
        std::snprintf(wrong[3], sizeof wrong[3], "%s", e.name);
        std::snprintf(wrong[4], sizeof wrong[4], "%s", e.name);
        for (char* c = wrong[3]; *c != '\0'; ++c) *c = static_cast<char>(std::tolower(*c));
        for (char* c = wrong[4]; *c != '\0'; ++c) *c = static_cast<char>(std::toupper(*c));
        for (const char* w : wrong) {
            if (std::strcmp(w, e.name) != 0) {
                EXPECT_EQ(proc(w), nullptr) << w;
            }
        }
    }
    EXPECT_EQ(proc(WORD{15}), nullptr);
    EXPECT_EQ(proc("DllEntryPoint"), nullptr);
    EXPECT_EQ(proc("_DllEntryPoint@12"), nullptr);
    EXPECT_EQ(proc("DllMain"), nullptr);
}

TEST_F(Loaded, ExportDirectoryHoldsFourteenFunctionsFromOrdinalOne) {
    ASSERT_NE(dll_module, nullptr);
    const auto* dir =
        at<IMAGE_EXPORT_DIRECTORY>(directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
    EXPECT_EQ(dir->Base, 1u);
    EXPECT_EQ(dir->NumberOfFunctions, 14u);
    EXPECT_EQ(dir->NumberOfNames, 14u);
    EXPECT_STREQ(at<char>(dir->Name), "VostrelLib.dll");
    const auto* functions = at<DWORD>(dir->AddressOfFunctions);
    const auto* names = at<DWORD>(dir->AddressOfNames);
    const auto* ordinals = at<WORD>(dir->AddressOfNameOrdinals);
    for (DWORD i = 0; i < dir->NumberOfNames; ++i) {
        const char* name = at<char>(names[i]);
        const Export* match = nullptr;
        for (const Export& e : kExports)
            if (std::strcmp(e.name, name) == 0) match = &e;
        ASSERT_NE(match, nullptr) << name;
        EXPECT_EQ(ordinals[i] + dir->Base, match->ordinal) << name;
        // A function, not a forwarder or data: its address lies in executable code.
        const void* address = base() + functions[ordinals[i]];
        MEMORY_BASIC_INFORMATION info;
        ASSERT_NE(VirtualQuery(address, &info, sizeof info), 0u);
        EXPECT_TRUE(info.Protect & (PAGE_EXECUTE_READ | PAGE_EXECUTE)) << name;
    }
}

TEST_F(Loaded, ImportsOnlySysAllocStringFromOleaut32) {
    ASSERT_NE(dll_module, nullptr);
    const auto* imports =
        at<IMAGE_IMPORT_DESCRIPTOR>(directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
    std::vector<std::string> found;
    for (const auto* d = imports; d->Name != 0; ++d) {
        const std::string dll = at<char>(d->Name);
        for (const auto* thunk = at<IMAGE_THUNK_DATA>(d->OriginalFirstThunk);
             thunk->u1.AddressOfData != 0; ++thunk) {
            ASSERT_FALSE(IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) << dll;
            found.push_back(
                dll + "!" +
                at<IMAGE_IMPORT_BY_NAME>(static_cast<DWORD>(thunk->u1.AddressOfData))->Name);
        }
    }
    EXPECT_EQ(found, std::vector<std::string>{"OLEAUT32.dll!SysAllocString"});
}

TEST_F(Loaded, OnlyTheImportTableIsWritable) {
    ASSERT_NE(dll_module, nullptr);
    const IMAGE_NT_HEADERS* headers = nt();
    const auto* sections = IMAGE_FIRST_SECTION(headers);
    const DWORD import_rva = directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress;
    const DWORD iat_rva = directory(IMAGE_DIRECTORY_ENTRY_IAT).VirtualAddress;
    int writable = 0;
    for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i) {
        const IMAGE_SECTION_HEADER& s = sections[i];
        const std::string name(reinterpret_cast<const char*>(s.Name),
                               strnlen(reinterpret_cast<const char*>(s.Name), 8));
        if (!(s.Characteristics & IMAGE_SCN_MEM_WRITE)) continue;
        ++writable;
        const DWORD end = s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData);
        EXPECT_TRUE(import_rva >= s.VirtualAddress && import_rva < end) << name;
        EXPECT_TRUE(iat_rva == 0 || (iat_rva >= s.VirtualAddress && iat_rva < end)) << name;
    }
    // lld keeps the import table with the read-only data, which the loader unprotects to bind.
    EXPECT_LE(writable, 1);
}

// The headers of an image on disk, read as a file: two builds of the same sources give the same
// bytes, so the images carry no link time.
// A file beside this test program, which the build puts with the DLL and the tool.
std::vector<unsigned char> FileBytes(const char* name) {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file(path, n);
    file = file.substr(0, file.find_last_of("\\/") + 1) + name;
    std::vector<unsigned char> bytes;
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
        static_cast<void>(std::fclose(f));
    }
    return bytes;
}

const IMAGE_NT_HEADERS* HeadersOf(const std::vector<unsigned char>& image) {
    if (image.size() < sizeof(IMAGE_DOS_HEADER)) return nullptr;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    if (static_cast<std::size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS) > image.size()) {
        return nullptr;
    }
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(image.data() + dos->e_lfanew);
}

TEST(Images, TheDllAndTheToolCarryNoLinkTime) {
    for (const char* name : {"VostrelLib.dll", "vostrel.exe"}) {
        const std::vector<unsigned char> image = FileBytes(name);
        const IMAGE_NT_HEADERS* headers = HeadersOf(image);
        ASSERT_NE(headers, nullptr) << name;
        EXPECT_EQ(headers->FileHeader.TimeDateStamp, 0u) << name;
    }
}

// The tool is marked as the DLL is: relocatable, its data never executed, its indirect calls
// checked by Control Flow Guard, on x64 placed anywhere in the 64-bit address space, and on i386
// installing no structured exception handler (tests/pe_review.py reads the rest of the marks).
// Its own code carries the stack protector (the DLL links no runtime that could report a
// failure).
TEST(Images, TheToolIsMarkedAsTheDllIs) {
    constexpr WORD kMarks = IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE |
                            IMAGE_DLLCHARACTERISTICS_NX_COMPAT | IMAGE_DLLCHARACTERISTICS_GUARD_CF
#if defined(_WIN64)
                            | IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA
#endif
#if defined(__i386__)
                            | IMAGE_DLLCHARACTERISTICS_NO_SEH
#endif
        ;
    for (const char* name : {"VostrelLib.dll", "vostrel.exe"}) {
        const std::vector<unsigned char> image = FileBytes(name);
        const IMAGE_NT_HEADERS* headers = HeadersOf(image);
        ASSERT_NE(headers, nullptr) << name;
        EXPECT_EQ(headers->OptionalHeader.DllCharacteristics & kMarks, kMarks) << name;
    }
    const std::vector<unsigned char> tool = FileBytes("vostrel.exe");
    const std::string report = "stack smashing detected";
    EXPECT_NE(std::search(tool.begin(), tool.end(), report.begin(), report.end()), tool.end())
        << "vostrel.exe has no stack protector";
}

// The DLL installs no exception handler of its own; the 32-bit image says so, so that a host's
// review (and the loader's SafeSEH checks) need look for none.
TEST_F(Loaded, SaysItHasNoStructuredExceptionHandler) {
    ASSERT_NE(dll_module, nullptr);
#if defined(__i386__)
    EXPECT_NE(nt()->OptionalHeader.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_NO_SEH, 0);
#else
    GTEST_SKIP() << "x64 images have table-based unwinding, not SEH chains";
#endif
}

TEST_F(Loaded, CarriesAVersionResource) {
    ASSERT_NE(dll_module, nullptr);
    char path[MAX_PATH];
    ASSERT_NE(GetModuleFileNameA(dll_module, path, sizeof path), 0u);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    ASSERT_NE(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, info.data()));
    for (const char* field : {"FileVersion", "ProductVersion", "ProductName", "OriginalFilename"}) {
        char query[64];
        std::snprintf(query, sizeof query, "\\StringFileInfo\\040904B0\\%s", field);
        char* value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(info.data(), query, reinterpret_cast<void**>(&value), &length))
            << field;
        EXPECT_GT(length, 1u) << field;
        if (std::strcmp(field, "OriginalFilename") == 0) {
            EXPECT_STREQ(value, "VostrelLib.dll");
        }
    }
}

TEST_F(Loaded, EntryReturnsOneForEveryReasonAndRemovesTwelveBytes) {
    ASSERT_NE(dll_module, nullptr);
    const void* entry = base() + nt()->OptionalHeader.AddressOfEntryPoint;
    int reserved = 0;
    for (const Arg handle : {Arg{0}, Ptr(dll_module)}) {
        for (std::uint64_t reason : {1u, 2u, 3u, 0u}) {  // process and thread attach, detach
            for (const Arg rsv : {Arg{0}, Ptr(&reserved)}) {
                EXPECT_EQ(
                    static_cast<std::uint32_t>(call(entry, {handle, {reason}, rsv}, 12, "entry")),
                    1u);
            }
        }
    }
}

TEST_F(Loaded, SwapsReturnInTheRightRegisters) {
    ASSERT_NE(dll_module, nullptr);
    EXPECT_EQ(static_cast<std::uint32_t>(call(proc(1), {{0x12345678u}}, 4, "LongSwap")),
              0x78563412u);
    const std::uint64_t pair = call(proc(2), {Wide(0x0102030405060708u)}, 8, "LongLongSwap");
    EXPECT_EQ(static_cast<std::uint32_t>(pair), 0x04030201u);        // EAX
    EXPECT_EQ(static_cast<std::uint32_t>(pair >> 32), 0x08070605u);  // EDX (RAX's upper half)
    // Only the low 16 bits of the argument are read. The i386 DLL leaves the whole of EAX the
    // 16-bit result; the x64 convention promises only AX.
    for (std::uint64_t slot : {0xFFFF8000u, 0x00008000u, 0x12348000u}) {
        const std::uint64_t result = call(proc(3), {{slot}}, 4, "ShortSwap");
#if defined(__i386__)
        EXPECT_EQ(static_cast<std::uint32_t>(result), 0x0080u);
#else
        EXPECT_EQ(static_cast<std::uint16_t>(result), 0x0080u);
#endif
    }
    EXPECT_EQ(static_cast<std::uint16_t>(call(proc(3), {{0x000000FFu}}, 4, "ShortSwap")), 0xFF00u);
}

#if defined(__x86_64__)
// x64 Windows unwinds through a frame only with its unwind data: every function that calls
// another has an entry in .pdata.
TEST_F(Loaded, NonLeafExportsHaveUnwindData) {
    ASSERT_NE(dll_module, nullptr);
    for (WORD ordinal : {WORD{5}, WORD{6}}) {
        DWORD64 image_base = 0;
        const auto pc = reinterpret_cast<DWORD64>(proc(ordinal));
        EXPECT_NE(RtlLookupFunctionEntry(pc, &image_base, nullptr), nullptr) << ordinal;
        EXPECT_EQ(image_base, reinterpret_cast<DWORD64>(dll_module)) << ordinal;
    }
    EXPECT_GT(directory(IMAGE_DIRECTORY_ENTRY_EXCEPTION).Size, 0u);
}
#endif

TEST_F(Loaded, EveryExportKeepsTheConvention) {
    ASSERT_NE(dll_module, nullptr);
    call_every_export();
}

// The Control Flow Guard fields of IMAGE_LOAD_CONFIG_DIRECTORY32/64, from
// GuardCFCheckFunctionPointer on (MinGW-w64's headers stop before them).
struct GuardConfig {
    std::uintptr_t check_function_pointer, dispatch_function_pointer;
    std::uintptr_t function_table, function_count;
    DWORD flags;
};
constexpr DWORD kGuardConfigOffset = sizeof(void*) == 8 ? 0x70 : 0x48;

// The DLL loaded where its preferred base is already taken: the loader moves it to a base of its
// own choosing and applies its relocations, and every export gives the same bits there.
class Moved : public Loaded {
  protected:
    static void SetUpTestSuite() {
        const std::vector<unsigned char> image = FileBytes("VostrelLib.dll");
        const IMAGE_NT_HEADERS* headers = HeadersOf(image);
        if (headers == nullptr) return;
        preferred = static_cast<std::uintptr_t>(headers->OptionalHeader.ImageBase);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the address the image asks for
        reserved = VirtualAlloc(reinterpret_cast<void*>(preferred),
                                headers->OptionalHeader.SizeOfImage, MEM_RESERVE, PAGE_NOACCESS);
        dll_module = LoadLibraryA("VostrelLib.dll");
        load_error = GetLastError();
    }
    static void TearDownTestSuite() {
        Loaded::TearDownTestSuite();
        if (reserved != nullptr) VirtualFree(reserved, 0, MEM_RELEASE);
        reserved = nullptr;
    }
    static bool in_image(std::uint64_t address) {
        const auto start = reinterpret_cast<std::uintptr_t>(dll_module);
        return address >= start && address - start < nt()->OptionalHeader.SizeOfImage;
    }

    static inline std::uintptr_t preferred = 0;
    static inline void* reserved = nullptr;
    static inline DWORD load_error = 0;
};

TEST_F(Moved, LoadsElsewhereWithItsAddressesRelocated) {
    ASSERT_NE(preferred, 0u) << "VostrelLib.dll: no headers";
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(reserved), preferred)
        << "the preferred base could not be taken first";
    ASSERT_NE(dll_module, nullptr) << "VostrelLib.dll cannot be moved: error " << load_error;
    EXPECT_NE(reinterpret_cast<std::uintptr_t>(dll_module), preferred);
    for (const Export& e : kExports)
        EXPECT_TRUE(in_image(reinterpret_cast<std::uintptr_t>(proc(e.ordinal)))) << e.name;
    // The load configuration's pointers are absolute addresses: moved with the image.
    const DWORD config_rva = directory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG).VirtualAddress;
    ASSERT_NE(config_rva, 0u);
    const auto* guard = at<GuardConfig>(config_rva + kGuardConfigOffset);
    ASSERT_TRUE(in_image(guard->check_function_pointer));
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the address the load configuration holds
    const auto* check = reinterpret_cast<const std::uintptr_t*>(guard->check_function_pointer);
    EXPECT_TRUE(in_image(*check));
    EXPECT_TRUE(in_image(guard->function_table));
    EXPECT_GT(guard->function_count, 0u);
}

TEST_F(Moved, EveryExportKeepsTheConventionAndItsResults) {
    ASSERT_NE(dll_module, nullptr) << "VostrelLib.dll cannot be moved: error " << load_error;
    call_every_export();
}

}  // namespace
