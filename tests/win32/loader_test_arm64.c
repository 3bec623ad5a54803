/* The ARM64 VostrelLib.dll on the real loader, as loader_test.cpp checks the x86 DLLs: the
 * export and import tables of the loaded image, its sections, version resource and unwind data,
 * and every export called through a thunk that checks the ARM64 convention: X19-X29, SP and
 * D8-D15 preserved, and X18 (the platform's, the thread's TEB) left alone. Freestanding C, since
 * ARM64 has no C++ runtime here; prints each failure and "N passed, N failed". */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <VostrelLib.h>

/* What the thunk saw around one call: the result and every register the callee must keep. */
struct CallRecord {
    /* The thunk stores by fixed byte offsets, so the order and sizes of these fields must match
       its assembly: x0 at 0, x19_x29 at 8, x18_after at 96, sp_after at 104, d8_d15 at 112,
       x18_before at 176 and sp_before at 184. */
    uint64_t x0;
    uint64_t x19_x29[11]; /* after the call */
    uint64_t x18_after, sp_after;
    uint64_t d8_d15[8];
    /* Taken after the thunk has pushed its own 160-byte frame, so sp_before can be compared
       directly with the SP read right after the call returns. */
    uint64_t x18_before, sp_before;
};

/* The canaries of X19-X29 and D8-D15, and scratch for the thunk, which holds them during the
 * call and so keeps nothing of its own in a register. */
uint64_t vostrel_canaries[19];
/* Kept in memory because after the call the thunk can rely on no register to find the record. One
   pointer serves the whole program, so a nested or concurrent checked call would overwrite it. */
struct CallRecord* vostrel_thunk_record;
/* The thunk reloads SP from here before it restores its saved registers, so a callee that returns
   with a wrong SP shows up as a failed check and the thunk still returns properly. */
uint64_t vostrel_thunk_sp;
void vostrel_checked_call(const void* fn, const uint64_t* args, struct CallRecord* record);

/* X0 fn, X1 eight arguments (X0-X7 of the call), X2 the record. */
__asm__(
    "    .text\n"
    "    .globl vostrel_checked_call\n"
    "    .p2align 2\n"
    "vostrel_checked_call:\n"
    "    stp x29, x30, [sp, #-160]!\n"
    "    stp x19, x20, [sp, #16]\n"
    "    stp x21, x22, [sp, #32]\n"
    "    stp x23, x24, [sp, #48]\n"
    "    stp x25, x26, [sp, #64]\n"
    "    stp x27, x28, [sp, #80]\n"
    "    stp d8, d9, [sp, #96]\n"
    "    stp d10, d11, [sp, #112]\n"
    "    stp d12, d13, [sp, #128]\n"
    "    stp d14, d15, [sp, #144]\n"
    "    adrp x9, vostrel_thunk_record\n"
    "    str x2, [x9, :lo12:vostrel_thunk_record]\n"
    "    mov x10, sp\n"
    "    adrp x9, vostrel_thunk_sp\n"
    "    str x10, [x9, :lo12:vostrel_thunk_sp]\n"
    "    str x10, [x2, #184]\n"
    "    str x18, [x2, #176]\n"
    "    mov x16, x0\n"
    "    mov x17, x1\n"
    "    adrp x9, vostrel_canaries\n"
    "    add x9, x9, :lo12:vostrel_canaries\n"
    "    ldp x19, x20, [x9, #0]\n"
    "    ldp x21, x22, [x9, #16]\n"
    "    ldp x23, x24, [x9, #32]\n"
    "    ldp x25, x26, [x9, #48]\n"
    "    ldp x27, x28, [x9, #64]\n"
    "    ldr x29, [x9, #80]\n"
    "    ldp d8, d9, [x9, #88]\n"
    "    ldp d10, d11, [x9, #104]\n"
    "    ldp d12, d13, [x9, #120]\n"
    "    ldp d14, d15, [x9, #136]\n"
    "    ldp x0, x1, [x17, #0]\n"
    "    ldp x2, x3, [x17, #16]\n"
    "    ldp x4, x5, [x17, #32]\n"
    "    ldp x6, x7, [x17, #48]\n"
    "    blr x16\n"
    "    adrp x9, vostrel_thunk_record\n"
    "    ldr x9, [x9, :lo12:vostrel_thunk_record]\n"
    "    str x0, [x9, #0]\n"
    "    stp x19, x20, [x9, #8]\n"
    "    stp x21, x22, [x9, #24]\n"
    "    stp x23, x24, [x9, #40]\n"
    "    stp x25, x26, [x9, #56]\n"
    "    stp x27, x28, [x9, #72]\n"
    "    str x29, [x9, #88]\n"
    "    str x18, [x9, #96]\n"
    "    mov x10, sp\n"
    "    str x10, [x9, #104]\n"
    "    stp d8, d9, [x9, #112]\n"
    "    stp d10, d11, [x9, #128]\n"
    "    stp d12, d13, [x9, #144]\n"
    "    stp d14, d15, [x9, #160]\n"
    "    adrp x10, vostrel_thunk_sp\n"
    "    ldr x10, [x10, :lo12:vostrel_thunk_sp]\n"
    "    mov sp, x10\n"
    "    ldp d14, d15, [sp, #144]\n"
    "    ldp d12, d13, [sp, #128]\n"
    "    ldp d10, d11, [sp, #112]\n"
    "    ldp d8, d9, [sp, #96]\n"
    "    ldp x27, x28, [sp, #80]\n"
    "    ldp x25, x26, [sp, #64]\n"
    "    ldp x23, x24, [sp, #48]\n"
    "    ldp x21, x22, [sp, #32]\n"
    "    ldp x19, x20, [sp, #16]\n"
    "    ldp x29, x30, [sp], #160\n"
    "    ret\n");

/* Shared by all the tests and changed only in check(); failed also decides the exit code. */
static int passed, failed;

/* Both strings must be non-null: detail[0] is read on failure, and an empty detail just drops the
   colon. The detail usually names the condition that should have held, not what was seen. */
static void check(int ok, const char* what, const char* detail) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        printf("FAIL %s%s%s\n", what, detail[0] ? ": " : "", detail);
        fflush(NULL); /* seen even if a later check faults */
    }
}

struct Export {
    const char* name;
    /* The public ordinal, with the directory's base of 1 already added, as GetProcAddress expects
       it. */
    WORD ordinal;
};

/* Entry i must hold ordinal i + 1, since unwind_data() finds a name at kExports[ordinal - 1]. */
static const struct Export kExports[] = {
    {"LongSwap", 1},
    {"LongLongSwap", 2},
    {"ShortSwap", 3},
    {"GetSwappedGotoTime", 4},
    {"EncryptPasswordString", 5},
    {"EncryptPasswordChangeString", 6},
    {"struct_tm_to_time_t", 7},
    {"struct_tm_to_time_u", 8},
    {"time_t_to_struct_tm", 9},
    {"time_u_to_struct_tm", 10},
    {"time_u_to_time_t", 11},
    {"time_t_to_time_u", 12},
    {"bigtime_to_struct_tm", 13},
    {"bigtime_to_time_u", 14},
};
enum { kExportCount = sizeof kExports / sizeof kExports[0] };

/* Set once in main before any helper below uses it; base(), nt() and directory() read through it
   without a null check. */
static HMODULE dll;

/* The handle of a loaded module is the address where its image is mapped, so a relative virtual
   address from the headers becomes a pointer by adding it here. */
static const unsigned char* base(void) {
    return (const unsigned char*)dll;
}
static const IMAGE_NT_HEADERS* nt(void) {
    return (const IMAGE_NT_HEADERS*)(base() + ((const IMAGE_DOS_HEADER*)base())->e_lfanew);
}
static const IMAGE_DATA_DIRECTORY* directory(int index) {
    return &nt()->OptionalHeader.DataDirectory[index];
}
static const void* proc(const char* name) {
    return (const void*)GetProcAddress(dll, name);
}
/* GetProcAddress takes an ordinal in place of a name when the pointer's value fits in its low 16
   bits, which is what the macro builds. */
static const void* proc_ordinal(WORD ordinal) {
    return (const void*)GetProcAddress(dll, MAKEINTRESOURCEA(ordinal));
}

/* Calls fn with up to eight register arguments and checks the convention; returns X0. */
static uint64_t call(const void* fn, const uint64_t* args, int count, const char* what) {
    /* The thunk loads X0-X7 whatever the count, so unused arguments go in as zero. A count above 8
       would write past this array. */
    uint64_t regs[8] = {0};
    struct CallRecord r;
    int i;
    /* Eleven values for X19-X29, then eight for D8-D15. The product wraps at 64 bits, but the top
       bytes stay distinct: i = 0 gives 0x190000005A5A5A5A, i = 1 gives 0x320000005A5A5A5A and i =
       10 gives 0x130000005A5A5A5A. A callee that swaps two registers is therefore caught as well
       as one that clobbers them. */
    for (i = 0; i < 19; ++i)
        vostrel_canaries[i] = 0x1900000000000000ull * (uint64_t)(i + 1) | 0x5A5A5A5Au;
    for (i = 0; i < count; ++i) regs[i] = args[i];
    memset(&r, 0, sizeof r);
    vostrel_checked_call(fn, regs, &r);
    check(memcmp(r.x19_x29, vostrel_canaries, sizeof r.x19_x29) == 0, what, "X19-X29 kept");
    /* The D canaries start at index 11, byte 88, the offset from which the thunk loads D8. */
    check(memcmp(r.d8_d15, vostrel_canaries + 11, sizeof r.d8_d15) == 0, what, "D8-D15 kept");
    check(r.sp_after == r.sp_before, what, "SP restored");
    check(r.x18_after == r.x18_before, what, "X18 left alone");
    /* The full register; callers cast it to the width of the return type, because the convention
       leaves the bits above a narrower result unspecified. */
    return r.x0;
}

/* Looks each export up both ways, then tries five spellings that must fail. For LongSwap they are
   _LongSwap, LongSwap@4, _LongSwap@8, longswap and LONGSWAP, which covers decorated names and
   case-insensitive matching. */
static void exports_by_name_and_ordinal(void) {
    char wrong[5][64];
    int i, w, c;
    for (i = 0; i < kExportCount; ++i) {
        const struct Export* e = &kExports[i];
        check(proc(e->name) != NULL, e->name, "found by name");
        check(proc(e->name) == proc_ordinal(e->ordinal), e->name, "name and ordinal agree");
        sprintf(wrong[0], "_%s", e->name);
        sprintf(wrong[1], "%s@4", e->name);
        sprintf(wrong[2], "_%s@8", e->name);
        strcpy(wrong[3], e->name);
        strcpy(wrong[4], e->name);
        for (c = 0; wrong[3][c] != '\0'; ++c) {
            if (wrong[3][c] >= 'A' && wrong[3][c] <= 'Z') wrong[3][c] = (char)(wrong[3][c] + 32);
            if (wrong[4][c] >= 'a' && wrong[4][c] <= 'z') wrong[4][c] = (char)(wrong[4][c] - 32);
        }
        for (w = 0; w < 5; ++w) {
            /* Some names are already all lower case, such as struct_tm_to_time_t, so their
               lower-cased form is the real export and must not be expected to be missing. */
            if (strcmp(wrong[w], e->name) != 0)
                check(proc(wrong[w]) == NULL, wrong[w], "not found");
        }
    }
    /* Ordinals 0 and 15 lie just outside the valid range of 1 to 14. */
    check(proc_ordinal(15) == NULL, "ordinal 15", "not found");
    check(proc_ordinal(0) == NULL, "ordinal 0", "not found");
    check(proc("DllEntryPoint") == NULL, "DllEntryPoint", "not exported");
    check(proc("DllMain") == NULL, "DllMain", "not exported");
}

static void export_directory(void) {
    const IMAGE_EXPORT_DIRECTORY* dir =
        (const IMAGE_EXPORT_DIRECTORY*)(base() +
                                        directory(IMAGE_DIRECTORY_ENTRY_EXPORT)->VirtualAddress);
    const DWORD* functions = (const DWORD*)(base() + dir->AddressOfFunctions);
    const DWORD* names = (const DWORD*)(base() + dir->AddressOfNames);
    const WORD* ordinals = (const WORD*)(base() + dir->AddressOfNameOrdinals);
    DWORD i;
    int e;
    check(nt()->FileHeader.Machine == IMAGE_FILE_MACHINE_ARM64, "machine", "0xAA64");
    check((nt()->OptionalHeader.DllCharacteristics &
           (IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE | IMAGE_DLLCHARACTERISTICS_NX_COMPAT |
            IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA | IMAGE_DLLCHARACTERISTICS_GUARD_CF)) ==
              (IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE | IMAGE_DLLCHARACTERISTICS_NX_COMPAT |
               IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA | IMAGE_DLLCHARACTERISTICS_GUARD_CF),
          "hardening marks", "DYNAMIC_BASE, NX_COMPAT, HIGH_ENTROPY_VA, GUARD_CF");
    check(dir->Base == 1, "export directory", "ordinal base 1");
    check(dir->NumberOfFunctions == 14, "export directory", "fourteen functions");
    check(dir->NumberOfNames == 14, "export directory", "fourteen names");
    check(strcmp((const char*)(base() + dir->Name), "VostrelLib.dll") == 0, "module name",
          "VostrelLib.dll");
    for (i = 0; i < dir->NumberOfNames && i < 14; ++i) {
        const char* name = (const char*)(base() + names[i]);
        const struct Export* match = NULL;
        MEMORY_BASIC_INFORMATION info;
        for (e = 0; e < kExportCount; ++e)
            if (strcmp(kExports[e].name, name) == 0) match = &kExports[e];
        check(match != NULL, name, "one of the fourteen");
        if (match == NULL) continue;
        check(ordinals[i] + dir->Base == match->ordinal, name, "its ordinal");
        check(i == 0 || strcmp((const char*)(base() + names[i - 1]), name) < 0, name,
              "names in order");
        /* A function, not a forwarder or data: its address lies in executable code. */
        check(VirtualQuery(base() + functions[ordinals[i]], &info, sizeof info) != 0 &&
                  (info.Protect & (PAGE_EXECUTE_READ | PAGE_EXECUTE)) != 0,
              name, "in executable code");
    }
}

/* Joins every import by name into one "dll!function" list and compares it with the single entry
   allowed, so an additional import fails just as a missing one does. */
static void imports(void) {
    const IMAGE_IMPORT_DESCRIPTOR* d =
        (const IMAGE_IMPORT_DESCRIPTOR*)(base() +
                                         directory(IMAGE_DIRECTORY_ENTRY_IMPORT)->VirtualAddress);
    char found[256] = "";
    for (; d->Name != 0; ++d) {
        /* The loader overwrites the FirstThunk array with resolved addresses; in the loaded image
           the names are still reachable through OriginalFirstThunk. */
        const IMAGE_THUNK_DATA* thunk = (const IMAGE_THUNK_DATA*)(base() + d->OriginalFirstThunk);
        for (; thunk->u1.AddressOfData != 0; ++thunk) {
            check(!IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal), "import", "by name");
            /* An import by ordinal has no name record, so following AddressOfData as a pointer to
               one would read a wrong address. */
            if (IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) continue;
            /* Appends only while the list is shorter than 156 characters. A list that long already
               differs from the expected text, so an entry left out cannot turn a failure into a
               pass. */
            if (strlen(found) + 100 < sizeof found) {
                sprintf(found + strlen(found), "%s%s!%s", found[0] ? " " : "",
                        (const char*)(base() + d->Name),
                        ((const IMAGE_IMPORT_BY_NAME*)(base() + thunk->u1.AddressOfData))->Name);
            }
        }
    }
    /* The list itself is the detail, so a failure prints what the DLL really imports. */
    check(strcmp(found, "OLEAUT32.dll!SysAllocString") == 0, "imports", found);
}

/* No writable section of its own: at most the one that holds the import table. */
static void sections(void) {
    const IMAGE_SECTION_HEADER* s = IMAGE_FIRST_SECTION(nt());
    const DWORD import_rva = directory(IMAGE_DIRECTORY_ENTRY_IMPORT)->VirtualAddress;
    const DWORD iat_rva = directory(IMAGE_DIRECTORY_ENTRY_IAT)->VirtualAddress;
    WORD i;
    int writable = 0;
    for (i = 0; i < nt()->FileHeader.NumberOfSections; ++i, ++s) {
        /* Either size can be the larger: the raw size is rounded up to the file alignment, and the
           virtual size can include zero-filled data absent from the file. The larger one gives the
           section's full extent. */
        const DWORD size =
            s->Misc.VirtualSize > s->SizeOfRawData ? s->Misc.VirtualSize : s->SizeOfRawData;
        if (!(s->Characteristics & IMAGE_SCN_MEM_WRITE)) continue;
        ++writable;
        /* The import directory and the address table must both start inside this section, from its
           first byte up to but not including its end. */
        check(import_rva >= s->VirtualAddress && import_rva < s->VirtualAddress + size &&
                  iat_rva >= s->VirtualAddress && iat_rva < s->VirtualAddress + size,
              (const char*)s->Name, "a writable section holds only the import table");
    }
    check(writable <= 1, "sections", "no writable data of its own");
}

static void image_on_disk(void) {
    char path[MAX_PATH];
    unsigned char head[4096];
    /* Stays 0 when the file can't be opened, so the read check below fails and the header is not
       parsed. */
    size_t n = 0;
    FILE* f;
    DWORD length = GetModuleFileNameA(dll, path, sizeof path);
    check(length != 0, "module file", path);
    f = fopen(path, "rb");
    if (f != NULL) {
        n = fread(head, 1, sizeof head, f);
        fclose(f);
    }
    check(n == sizeof head, "module file", "read");
    /* The headers are read from the file's first 4096 bytes; a shorter read would leave part of
       head uninitialized. */
    if (n == sizeof head) {
        const IMAGE_NT_HEADERS* h =
            (const IMAGE_NT_HEADERS*)(head + ((const IMAGE_DOS_HEADER*)head)->e_lfanew);
        check(h->FileHeader.TimeDateStamp == 0, "image", "no link time");
    }
}

static void version_resource(void) {
    static const char* const fields[] = {"FileVersion", "ProductVersion", "ProductName",
                                         "OriginalFilename"};
    /* Holds the whole version block; the pointers VerQueryValueA returns point into it, so it must
       outlive their use. */
    static char info[8192];
    char path[MAX_PATH], query[80];
    DWORD ignored = 0, size;
    unsigned i;
    GetModuleFileNameA(dll, path, sizeof path);
    size = GetFileVersionInfoSizeA(path, &ignored);
    check(size != 0 && size <= sizeof info, "version resource", "present");
    /* The queries need a filled buffer, so a missing or oversized resource ends the test here with
       one failure already counted. */
    if (size == 0 || size > sizeof info || !GetFileVersionInfoA(path, 0, size, info)) return;
    for (i = 0; i < 4; ++i) {
        char* value = NULL;
        UINT length = 0;
        /* 040904B0 is the language and code page, in hex, that name the string table; strings
           stored under another pair would not be found. */
        sprintf(query, "\\StringFileInfo\\040904B0\\%s", fields[i]);
        /* The length counts the terminator, so a value above 1 means the string is not empty. */
        check(VerQueryValueA(info, query, (void**)&value, &length) && length > 1,
              "version resource", fields[i]);
        /* Index 3 is OriginalFilename, the one field whose text is compared. The null test covers
           a query that failed just above. */
        if (i == 3 && value != NULL) check(strcmp(value, "VostrelLib.dll") == 0, fields[i], value);
    }
}

/* ARM64 Windows unwinds through a frame only with its unwind data: the non-leaf exports have
 * entries in .pdata. */
static void unwind_data(void) {
    WORD ordinal;
    check(directory(IMAGE_DIRECTORY_ENTRY_EXCEPTION)->Size > 0, "unwind data", ".pdata");
    /* Ordinals 5 and 6 are the two password exports. */
    for (ordinal = 5; ordinal <= 6; ++ordinal) {
        DWORD64 image_base = 0;
        /* The returned base must equal the DLL's own handle, which shows that the entry was found
           in this module's table. */
        check(RtlLookupFunctionEntry((DWORD64)(uintptr_t)proc_ordinal(ordinal), &image_base,
                                     NULL) != NULL &&
                  image_base == (DWORD64)(uintptr_t)dll,
              kExports[ordinal - 1].name, "has unwind data");
    }
}

/* Calls the entry point directly with 2 handles, 4 reasons and 2 reserved values, 16 calls in all.
   The DLL stays loaded and later tests still call its exports, so the detach reasons must not
   leave it unusable. */
static void entry(void) {
    const void* fn = base() + nt()->OptionalHeader.AddressOfEntryPoint;
    const uint64_t handles[2] = {0, (uint64_t)(uintptr_t)dll};
    const uint64_t reasons[4] = {1, 2, 3, 0}; /* process and thread attach, detach */
    int reserved = 0;
    const uint64_t reserveds[2] = {0, (uint64_t)(uintptr_t)&reserved};
    int h, r, v;
    for (h = 0; h < 2; ++h)
        for (r = 0; r < 4; ++r)
            for (v = 0; v < 2; ++v) {
                const uint64_t args[3] = {handles[h], reasons[r], reserveds[v]};
                /* The result is a 32-bit BOOL, so the upper half of X0 is ignored. */
                check((uint32_t)call(fn, args, 3, "entry") == 1, "entry", "returns 1");
            }
}

static void swaps(void) {
    /* The same low half, 0x8000, under three upper halves: sign-extended, zero-extended and
       unrelated bits. Each must swap to 0x0080, which fails if the upper bits leak into the
       result. */
    static const uint64_t slots[3] = {0xFFFF8000u, 0x00008000u, 0x12348000u};
    uint64_t a = 0x12345678u, b = 0x0102030405060708ull, c = 0x000000FFu;
    int i;
    check((uint32_t)call(proc_ordinal(1), &a, 1, "LongSwap") == 0x78563412u, "LongSwap", "");
    check(call(proc_ordinal(2), &b, 1, "LongLongSwap") == 0x0807060504030201ull, "LongLongSwap",
          "the whole of X0");
    /* Only the low 16 bits of the argument are read; the convention promises only W0's low half. */
    for (i = 0; i < 3; ++i)
        check((uint16_t)call(proc_ordinal(3), &slots[i], 1, "ShortSwap") == 0x0080u, "ShortSwap",
              "");
    check((uint16_t)call(proc_ordinal(3), &c, 1, "ShortSwap") == 0xFF00u, "ShortSwap", "");
}

static void every_export_keeps_the_convention(void) {
    char name[] = "alice", password[] = "secret";
    const char key[] = "01ABBA1045EF"; /* the standard initial state: the unkeyed digests */
    struct tm tm;
    time_u u;
    uint32_t info = 0;
    int32_t seconds = 0;
    int i;
    memset(&tm, 0, sizeof tm);
    tm.tm_year = 100;
    tm.tm_mday = 1;
    for (i = 0; i < kExportCount; ++i) {
        const struct Export* e = &kExports[i];
        uint64_t args[8] = {0};
        int count = 1;
        uint64_t result;
        switch (e->ordinal) {
            case 1:
            case 3:
                args[0] = 0x01020304u;
                break;
            case 2:
                args[0] = 0x0000000200000001ull;
                break;
            case 4:
                args[0] = (uintptr_t)&info, args[1] = (uintptr_t)&seconds, args[2] = 12;
                args[3] = 30, args[4] = 15, args[5] = 29, args[6] = 2, args[7] = 0, count = 8;
                break;
            case 5:
                args[0] = (uintptr_t)name, args[1] = (uintptr_t)password, args[2] = 0x1234ABCDu;
                args[3] = (uintptr_t)key, args[4] = 0x104001u, count = 5;
                break;
            case 6:
                args[0] = (uintptr_t)name, args[1] = (uintptr_t)password, args[2] = (uintptr_t)key;
                args[3] = 0x104001u, count = 4;
                break;
            case 7:
                args[0] = (uintptr_t)&tm;
                break;
            case 8:
                args[0] = (uintptr_t)&tm, args[1] = (uintptr_t)&u, count = 2;
                break;
            case 9:
                args[0] = 951782400u, args[1] = (uintptr_t)&tm, count = 2;
                break;
            case 12:
                args[0] = 951782400u, args[1] = (uintptr_t)&u, count = 2;
                break;
            /* A time_u by value is one register: the info word low, the seconds high. */
            case 10:
                args[0] = 0x7F00u, args[1] = (uintptr_t)&tm, count = 2;
                break;
            case 11:
                args[0] = (uint64_t)951782400u << 32 | 0x7F00u;
                break;
            case 13:
                args[0] = 0x000DD00000001580ull, args[1] = (uintptr_t)&tm, count = 2;
                break;
            case 14:
                args[0] = 0x000DD00000001580ull, args[1] = (uintptr_t)&u, count = 2;
                break;
        }
        result = call(proc_ordinal(e->ordinal), args, count, e->name);
        if (e->ordinal == 4) {
            check((uint32_t)result == 1 && seconds == 951827415 && info == 0x80u, e->name, "");
        }
        if (e->ordinal == 5 || e->ordinal == 6) {
            check(result != 0 && SysStringByteLen((BSTR)(uintptr_t)result) == 32, e->name,
                  "a string of 32 bytes");
            if (result != 0) {
                check(memcmp((const char*)(uintptr_t)result,
                             e->ordinal == 5 ? "6c4484351fe04fb914ba86170581bedb"
                                             : "d5d5b69c98e0af7058863bf1916af44e",
                             32) == 0,
                      e->name, "the digest");
            }
            SysFreeString((BSTR)(uintptr_t)result);
        }
        switch (e->ordinal) {
            case 1:
                check((uint32_t)result == 0x04030201u, e->name, "");
                break;
            case 2:
                check(result == 0x0100000002000000ull, e->name, "");
                break;
            case 3:
                check((uint16_t)result == 0x0403u, e->name, "");
                break;
            case 7:
                check((uint32_t)result == 946684800u, e->name, "2000-01-01");
                break;
            case 8:
                check(u.seconds == 946684800, e->name, "2000-01-01");
                break;
            case 9:
                check(tm.tm_year == 100 && tm.tm_mon == 1 && tm.tm_mday == 29 && tm.tm_wday == 2 &&
                          tm.tm_yday == 59,
                      e->name, "2000-02-29, a Tuesday");
                break;
            case 10:
                check(tm.tm_mday == 2 && tm.tm_hour == 10, e->name, "zone +31 h, dst 3 h");
                break;
            case 11:
                check((uint32_t)result == 951782400u, e->name, "");
                break;
            case 12:
                check(u.seconds == 951782400, e->name, "");
                break;
            case 13:
                check(tm.tm_year == 71 && tm.tm_mon == 10 && tm.tm_mday == 18 && tm.tm_hour == 20 &&
                          tm.tm_min == 57 && tm.tm_sec == 15 && tm.tm_wday == 4 &&
                          tm.tm_yday == 321,
                      e->name, "1971-11-18 20:57:15 local, a Thursday");
                break;
            case 14:
                check(u.seconds == 59324235 && u.info == 0x03081580u, e->name, "millis 776");
                break;
        }
    }
    check(strcmp(name, "ALICE") == 0, "the joined form", "upper-cases the name in place");
}

/* The Control Flow Guard fields of IMAGE_LOAD_CONFIG_DIRECTORY64, from
 * GuardCFCheckFunctionPointer on (MinGW-w64's headers stop before them). */
struct GuardConfig {
    uint64_t check_function_pointer, dispatch_function_pointer, function_table, function_count;
    DWORD flags;
};

static int in_image(uint64_t address) {
    return address >= (uintptr_t)dll && address - (uintptr_t)dll < nt()->OptionalHeader.SizeOfImage;
}

/* The load configuration's pointers are absolute addresses: moved with the image. */
static void relocated(void) {
    const DWORD rva = directory(IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG)->VirtualAddress;
    const struct GuardConfig* guard = (const struct GuardConfig*)(base() + rva + 0x70);
    int i;
    check(rva != 0, "load configuration", "present");
    if (rva == 0) return;
    check(in_image(guard->check_function_pointer), "GuardCFCheckFunctionPointer", "relocated");
    if (in_image(guard->check_function_pointer)) {
        check(in_image(*(const uint64_t*)(uintptr_t)guard->check_function_pointer),
              "the guard's check function", "relocated");
    }
    check(in_image(guard->function_table) && guard->function_count > 0, "GuardCFFunctionTable",
          "relocated");
    for (i = 0; i < kExportCount; ++i)
        check(in_image((uintptr_t)proc_ordinal(kExports[i].ordinal)), kExports[i].name,
              "in the image");
}

/* The DLL loaded with its preferred base already taken: the loader moves it to a base of its own
 * choosing and applies its relocations, and every export gives the same bits there. */
static void moved(uint64_t preferred, DWORD size) {
    void* reserved = VirtualAlloc((void*)(uintptr_t)preferred, size, MEM_RESERVE, PAGE_NOACCESS);
    check(reserved == (void*)(uintptr_t)preferred, "the preferred base", "taken first");
    dll = LoadLibraryA("VostrelLib.dll");
    if (dll == NULL) {
        char error[32];
        sprintf(error, "cannot be moved: error %lu", GetLastError());
        check(0, "VostrelLib.dll", error);
    } else {
        check((uintptr_t)dll != preferred, "VostrelLib.dll", "loaded at another base");
        relocated();
        every_export_keeps_the_convention();
        FreeLibrary(dll);
    }
    if (reserved != NULL) VirtualFree(reserved, 0, MEM_RELEASE);
}

int main(void) {
    dll = LoadLibraryA("VostrelLib.dll");
    check(dll != NULL, "LoadLibrary", "VostrelLib.dll");
    if (dll != NULL) {
        exports_by_name_and_ordinal();
        export_directory();
        imports();
        sections();
        image_on_disk();
        version_resource();
        unwind_data();
        entry();
        swaps();
        every_export_keeps_the_convention();
        {
            /* Loaded where nothing else was: at its preferred base. */
            const uint64_t preferred = (uintptr_t)dll;
            const DWORD size = nt()->OptionalHeader.SizeOfImage;
            check(preferred == nt()->OptionalHeader.ImageBase, "first load",
                  "at the preferred base");
            FreeLibrary(dll);
            moved(preferred, size);
        }
    }
    printf("loader tests: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
