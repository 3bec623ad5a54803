// VostrelLib.dll on the real loader: the export and import tables of the loaded image, and every
// export called through a thunk that checks the stdcall contract (the callee removes exactly its
// argument bytes and preserves EBX, ESI, EDI and EBP).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "VostrelLib.h"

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

namespace {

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
    static void SetUpTestSuite() { module_ = LoadLibraryA("VostrelLib.dll"); }
    static void TearDownTestSuite() { FreeLibrary(module_); }

    static const unsigned char* Base() { return reinterpret_cast<const unsigned char*>(module_); }
    static const IMAGE_NT_HEADERS32* Nt() {
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(Base());
        return reinterpret_cast<const IMAGE_NT_HEADERS32*>(Base() + dos->e_lfanew);
    }
    static const IMAGE_DATA_DIRECTORY& Directory(int index) {
        return Nt()->OptionalHeader.DataDirectory[index];
    }
    template <typename T>
    static const T* At(DWORD rva) {
        return reinterpret_cast<const T*>(Base() + rva);
    }
    static const void* Proc(const char* name) {
        return reinterpret_cast<const void*>(GetProcAddress(module_, name));
    }
    static const void* Proc(WORD ordinal) {
        return reinterpret_cast<const void*>(GetProcAddress(module_, MAKEINTRESOURCEA(ordinal)));
    }

    // Calls fn with the slots and checks the convention; returns EDX:EAX.
    static std::uint64_t Call(const void* fn, std::vector<std::uint32_t> slots,
                              std::uint32_t removed, const char* what) {
        CallRecord r{};
        vostrel_checked_call(fn, slots.data(), static_cast<std::uint32_t>(slots.size()), &r);
        const auto pushed = static_cast<std::uint32_t>(4 * slots.size());
        EXPECT_EQ(r.esp_after - (r.esp_base - pushed), removed) << what;
        EXPECT_EQ(r.ebx, kEbx) << what;
        EXPECT_EQ(r.esi, kEsi) << what;
        EXPECT_EQ(r.edi, kEdi) << what;
        EXPECT_EQ(r.ebp, kEbp) << what;
        return std::uint64_t{r.edx} << 32 | r.eax;
    }

    static inline HMODULE module_ = nullptr;
};

std::uint32_t Slot(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

TEST_F(Loaded, EveryExportIsFoundByNameAndOrdinalAtOneAddress) {
    ASSERT_NE(module_, nullptr);
    for (const Export& e : kExports) {
        EXPECT_NE(Proc(e.name), nullptr) << e.name;
        EXPECT_EQ(Proc(e.name), Proc(e.ordinal)) << e.name;
    }
}

TEST_F(Loaded, NoOtherNameOrOrdinalIsExported) {
    ASSERT_NE(module_, nullptr);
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
                EXPECT_EQ(Proc(w), nullptr) << w;
            }
        }
    }
    EXPECT_EQ(Proc(WORD{15}), nullptr);
    EXPECT_EQ(Proc("DllEntryPoint"), nullptr);
    EXPECT_EQ(Proc("_DllEntryPoint@12"), nullptr);
    EXPECT_EQ(Proc("DllMain"), nullptr);
}

TEST_F(Loaded, ExportDirectoryHoldsFourteenFunctionsFromOrdinalOne) {
    ASSERT_NE(module_, nullptr);
    const auto* dir =
        At<IMAGE_EXPORT_DIRECTORY>(Directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
    EXPECT_EQ(dir->Base, 1u);
    EXPECT_EQ(dir->NumberOfFunctions, 14u);
    EXPECT_EQ(dir->NumberOfNames, 14u);
    EXPECT_STREQ(At<char>(dir->Name), "VostrelLib.dll");
    const auto* functions = At<DWORD>(dir->AddressOfFunctions);
    const auto* names = At<DWORD>(dir->AddressOfNames);
    const auto* ordinals = At<WORD>(dir->AddressOfNameOrdinals);
    for (DWORD i = 0; i < dir->NumberOfNames; ++i) {
        const char* name = At<char>(names[i]);
        const Export* match = nullptr;
        for (const Export& e : kExports)
            if (std::strcmp(e.name, name) == 0) match = &e;
        ASSERT_NE(match, nullptr) << name;
        EXPECT_EQ(ordinals[i] + dir->Base, match->ordinal) << name;
        // A function, not a forwarder or data: its address lies in executable code.
        const void* address = Base() + functions[ordinals[i]];
        MEMORY_BASIC_INFORMATION info;
        ASSERT_NE(VirtualQuery(address, &info, sizeof info), 0u);
        EXPECT_TRUE(info.Protect & (PAGE_EXECUTE_READ | PAGE_EXECUTE)) << name;
    }
}

TEST_F(Loaded, ImportsOnlySysAllocStringFromOleaut32) {
    ASSERT_NE(module_, nullptr);
    const auto* imports =
        At<IMAGE_IMPORT_DESCRIPTOR>(Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
    std::vector<std::string> found;
    for (const auto* d = imports; d->Name != 0; ++d) {
        const std::string dll = At<char>(d->Name);
        for (const auto* thunk = At<IMAGE_THUNK_DATA32>(d->OriginalFirstThunk);
             thunk->u1.AddressOfData != 0; ++thunk) {
            ASSERT_FALSE(IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal)) << dll;
            found.push_back(dll + "!" + At<IMAGE_IMPORT_BY_NAME>(thunk->u1.AddressOfData)->Name);
        }
    }
    EXPECT_EQ(found, std::vector<std::string>{"OLEAUT32.dll!SysAllocString"});
}

TEST_F(Loaded, OnlyTheImportTableIsWritable) {
    ASSERT_NE(module_, nullptr);
    const IMAGE_NT_HEADERS32* nt = Nt();
    const auto* sections = IMAGE_FIRST_SECTION(nt);
    const DWORD import_rva = Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress;
    const DWORD iat_rva = Directory(IMAGE_DIRECTORY_ENTRY_IAT).VirtualAddress;
    int writable = 0;
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
        const IMAGE_SECTION_HEADER& s = sections[i];
        const std::string name(reinterpret_cast<const char*>(s.Name),
                               strnlen(reinterpret_cast<const char*>(s.Name), 8));
        if (!(s.Characteristics & IMAGE_SCN_MEM_WRITE)) continue;
        ++writable;
        const DWORD end = s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData);
        EXPECT_TRUE(import_rva >= s.VirtualAddress && import_rva < end) << name;
        EXPECT_TRUE(iat_rva == 0 || (iat_rva >= s.VirtualAddress && iat_rva < end)) << name;
    }
    EXPECT_EQ(writable, 1);
}

TEST_F(Loaded, CarriesAVersionResource) {
    ASSERT_NE(module_, nullptr);
    char path[MAX_PATH];
    ASSERT_NE(GetModuleFileNameA(module_, path, sizeof path), 0u);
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
    ASSERT_NE(module_, nullptr);
    const void* entry = Base() + Nt()->OptionalHeader.AddressOfEntryPoint;
    int reserved = 0;
    for (std::uint32_t handle : {0u, Slot(module_)})
        for (std::uint32_t reason : {1u, 2u, 3u, 0u})  // process and thread attach, detach
            for (std::uint32_t rsv : {0u, Slot(&reserved)}) {
                EXPECT_EQ(
                    static_cast<std::uint32_t>(Call(entry, {handle, reason, rsv}, 12, "entry")),
                    1u);
            }
}

TEST_F(Loaded, SwapsReturnInTheRightRegisters) {
    ASSERT_NE(module_, nullptr);
    EXPECT_EQ(static_cast<std::uint32_t>(Call(Proc(1), {0x12345678u}, 4, "LongSwap")), 0x78563412u);
    const std::uint64_t pair = Call(Proc(2), {0x05060708u, 0x01020304u}, 8, "LongLongSwap");
    EXPECT_EQ(static_cast<std::uint32_t>(pair), 0x04030201u);        // EAX
    EXPECT_EQ(static_cast<std::uint32_t>(pair >> 32), 0x08070605u);  // EDX
    // Only the slot's low 16 bits are read, and the whole of EAX is the 16-bit result.
    for (std::uint32_t slot : {0xFFFF8000u, 0x00008000u, 0x12348000u})
        EXPECT_EQ(static_cast<std::uint32_t>(Call(Proc(3), {slot}, 4, "ShortSwap")), 0x0080u);
    EXPECT_EQ(static_cast<std::uint32_t>(Call(Proc(3), {0x000000FFu}, 4, "ShortSwap")), 0xFF00u);
}

TEST_F(Loaded, EveryExportKeepsTheConvention) {
    ASSERT_NE(module_, nullptr);
    char name[] = "user";
    char password[] = "secret";
    const char key[] = "0123456789AB";
    struct tm tm {};
    tm.tm_year = 100;
    tm.tm_mday = 1;
    time_u u{};
    std::uint32_t info = 0;
    std::int32_t seconds = 0;
    auto free_string = [](std::uint64_t result) {
        SysFreeString(reinterpret_cast<BSTR>(static_cast<std::uintptr_t>(result)));
    };

    for (const Export& e : kExports) {
        const void* fn = Proc(e.ordinal);
        ASSERT_NE(fn, nullptr) << e.name;
        std::vector<std::uint32_t> slots;
        switch (e.ordinal) {
            case 1:
            case 3:
                slots = {0x01020304u};
                break;
            case 2:
                slots = {1u, 2u};
                break;
            case 4:
                slots = {Slot(&info), Slot(&seconds), 12, 30, 15, 29, 2, 0};
                break;
            case 5:
                slots = {Slot(name), Slot(password), 0x1234u, Slot(key), 0x104001u};
                break;
            case 6:
                slots = {Slot(name), Slot(password), Slot(key), 0x104001u};
                break;
            case 7:
                slots = {Slot(&tm)};
                break;
            case 8:
                slots = {Slot(&tm), Slot(&u)};
                break;
            case 9:
            case 12:
                slots = {951782400u, Slot(e.ordinal == 9 ? static_cast<void*>(&tm) : &u)};
                break;
            case 10:
                slots = {0x7F00u, 0u, Slot(&tm)};
                break;
            case 11:
                slots = {0x7F00u, 951782400u};
                break;
            case 13:
            case 14:
                slots = {0x00001580u, 0x000DD000u,
                         Slot(e.ordinal == 13 ? static_cast<void*>(&tm) : &u)};
                break;
        }
        ASSERT_EQ(slots.size() * 4, e.removed) << e.name;
        const std::uint64_t result = Call(fn, slots, e.removed, e.name);
        if (e.ordinal == 4) {
            EXPECT_EQ(static_cast<std::uint32_t>(result), 1u);
            EXPECT_EQ(seconds, 951827415);
            EXPECT_EQ(info, 0x80u);
        }
        if (e.ordinal == 5 || e.ordinal == 6) {
            EXPECT_NE(static_cast<std::uint32_t>(result), 0u) << e.name;
            free_string(result);
        }
        if (e.ordinal == 11) {
            EXPECT_EQ(static_cast<std::uint32_t>(result), 951782400u);
        }
    }
    EXPECT_STREQ(name, "USER");
}

}  // namespace
