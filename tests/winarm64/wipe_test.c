/* The password exports of the ARM64 DLL leave no secret on the stack, as tests/wipe_test.cpp
 * checks the other builds: the test clears the stack below it, calls an export from below a gap,
 * and scans the 16 KiB below its own frame for the password, the joined text, the key bytes and
 * the digests, as text and in binary, whole and word by word. Each export then leaves every
 * register that the burn claims to clear clear, and those the caller keeps as they were. Prints
 * each secret found, how far down, each register left otherwise, and "N passed, N failed". */
#include <windows.h>

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <VostrelLib.h>

#include "../register_thunk.h"

enum { kScanDepth = 16 * 1024 };

static const char kKeyText[] = "A73C915ED24B";
static const char kKeyBytes[] = "\xA7\x3C\x91\x5E\xD2\x4B";

static int passed, failed;

/* Fills somewhat more than the scanned area below the caller's frame, from the top down, so
 * that each page of the stack is touched after the one above it. */
__attribute__((noinline)) static void fill_stack_below(unsigned char byte) {
    volatile unsigned char area[kScanDepth + 4096];
    size_t i = sizeof area;
    while (i-- > 0) area[i] = byte;
}

typedef BSTR (*Call)(char* name, char* password, int login, int32_t version);

static BSTR call_export(char* name, char* password, int login, int32_t version) {
    return login ? EncryptPasswordString(name, password, 0x5EC7E7, kKeyText, version)
                 : EncryptPasswordChangeString(name, password, kKeyText, version);
}

/* The call, made from below a gap of 1 KiB in this frame: its frames lie deeper than the
 * scanner's will, so the scan sees them whole. The gap's address escapes, so the compiler
 * keeps all of it. */
__attribute__((noinline)) static BSTR call_below_gap(Call call, char* name, char* password,
                                                     int login, int32_t version) {
    unsigned char gap[1024];
    BSTR result;
    __asm__ __volatile__("" : : "r"(gap) : "memory");
    result = call(name, password, login, version);
    __asm__ __volatile__("" : : "r"(gap) : "memory");
    return result;
}

struct Needle {
    char bytes[64];
    size_t size;
    const char* what;
};

/* How far below this function's frame the needle lies, or 0 when it is not there. */
__attribute__((noinline)) static size_t depth_of(const struct Needle* needle) {
    const volatile unsigned char* area =
        (const volatile unsigned char*)((uintptr_t)__builtin_frame_address(0) - kScanDepth);
    size_t at, i;
    for (at = 0; at + needle->size <= kScanDepth; ++at) {
        for (i = 0; i < needle->size && area[at + i] == (unsigned char)needle->bytes[i]; ++i) {
        }
        if (i == needle->size) return kScanDepth - at;
    }
    return 0;
}

static void add(struct Needle* needles, int* count, const char* bytes, size_t size,
                const char* what) {
    struct Needle* n = &needles[(*count)++];
    memcpy(n->bytes, bytes, size);
    n->size = size;
    n->what = what;
}

static void upper(char* text) {
    for (; *text != '\0'; ++text)
        if (*text >= 'a' && *text <= 'z') *text = (char)(*text - 32);
}

static unsigned char hex_value(char c) {
    return (unsigned char)(c <= '9' ? c - '0' : c - 'a' + 10);
}

/* The 32 characters of a result string, which is then freed. */
static void take(BSTR result, char text[33]) {
    memset(text, 0, 33);
    if (result != NULL) {
        memcpy(text, result, 32);
        SysFreeString(result);
    }
}

/* What the registers are given before an export is called: every byte of V<n> is 0xA0 + n, of
 * X<n> 0xD0 + n, so that a register left alone is known by its pattern. */
static void give_patterns(struct vostrel_test_register_record* given) {
    int n;
    memset(given, 0, sizeof *given);
    for (n = 0; n < 32; ++n) memset(given->vectors[n], 0xA0 + n, 16);
    for (n = 0; n < 18; ++n) memset(&given->scalars[n], 0xD0 + n, sizeof given->scalars[n]);
}

/* Prints the register named what, bytes [from, to) of held, and whether it kept its pattern. */
static void show_register(const char* what, const char* expected, const unsigned char* held,
                          const unsigned char* pattern, int from, int to) {
    int i;
    printf("  %s holds 0x", what);
    for (i = to; i-- > from;) printf("%02x", held[i]);
    printf(", expected %s%s\n", expected,
           memcmp(held + from, pattern + from, (size_t)(to - from)) == 0
               ? " (the pattern it was given: nothing cleared it)"
               : "");
}

static int all_zero(const unsigned char* bytes, int from, int to) {
    for (; from < to; ++from)
        if (bytes[from] != 0) return 0;
    return 1;
}

/* The registers the burn claims to clear on ARM64 (src/platform/burn.h), after one call: V0-V7 and
 * V16-V31 zero, the upper halves of V8-V15 zero and their lower halves (the caller's) as given,
 * X1-X17 zero (X0 holds the result). Prints each register left otherwise; 1 when there is none. */
static int registers_clear(const struct vostrel_test_register_record* after,
                           const struct vostrel_test_register_record* given) {
    char name[32];
    int n, clean = 1;
    for (n = 0; n < 32; ++n) {
        const int kept_half = n >= 8 && n <= 15;
        if (kept_half && memcmp(after->vectors[n], given->vectors[n], 8) != 0) {
            sprintf(name, "the lower half of V%d", n);
            show_register(name, "the caller's", after->vectors[n], given->vectors[n], 0, 8);
            clean = 0;
        }
        if (!all_zero(after->vectors[n], kept_half ? 8 : 0, 16)) {
            sprintf(name, kept_half ? "the upper half of V%d" : "V%d", n);
            show_register(name, "zero", after->vectors[n], given->vectors[n], kept_half ? 8 : 0,
                          16);
            clean = 0;
        }
    }
    for (n = 1; n < 18; ++n) {
        const unsigned char* held = (const unsigned char*)&after->scalars[n];
        if (!all_zero(held, 0, 8)) {
            sprintf(name, "X%d", n);
            show_register(name, "zero", held, (const unsigned char*)&given->scalars[n], 0, 8);
            clean = 0;
        }
    }
    return clean;
}

/* Each export, in both forms, called through the register thunk with a pattern in every
 * caller-saved register. */
static void check_registers(void) {
    static const char kName[] = "Mallory";
    static const char kPassword[] = "Tr0ub4dor&3horse-correct-battery-staple-9f3e2a71c";
    struct vostrel_test_register_record given, after;
    int login, form;
    give_patterns(&given);
    for (login = 0; login < 2; ++login) {
        for (form = 0; form < 2; ++form) {
            const int32_t version = form == 0 ? 0x104001 : 0x104000;
            char name[64], password[64], text[33];
            uintptr_t words[5];
            int clean;
            strcpy(name, kName);
            strcpy(password, kPassword);
            words[0] = (uintptr_t)name;
            words[1] = (uintptr_t)password;
            if (login) {
                words[2] = 0x5EC7E7;
                words[3] = (uintptr_t)kKeyText;
                words[4] = (uintptr_t)(uint32_t)version;
            } else {
                words[2] = (uintptr_t)kKeyText;
                words[3] = (uintptr_t)(uint32_t)version;
                words[4] = 0;
            }
            memset(&after, 0, sizeof after);
            vostrel_test_capture_call(login ? (const void*)&EncryptPasswordString
                                            : (const void*)&EncryptPasswordChangeString,
                                      words, &after, 0, &given);
            take((BSTR)after.scalars[0], text);
            clean = registers_clear(&after, &given) && strlen(text) == 32;
            if (clean)
                ++passed;
            else
                ++failed;
            printf("%s %s: %s\n", login ? "EncryptPasswordString" : "EncryptPasswordChangeString",
                   form == 0 ? "joined" : "password form",
                   clean ? "every register the burn claims is clear, the caller's kept" : "FAIL");
        }
    }
}

int main(void) {
    /* The second password makes the joined text 60 characters: its padding takes a second
     * block, the work's deepest path. */
    static const char kName[] = "Mallory";
    static const char* const kPasswords[] = {"Tr0ub4dor&3horse",
                                             "Tr0ub4dor&3horse-correct-battery-staple-9f3e2a71c"};
    int login, form, which;
    for (which = 0; which < 2; ++which) {
        for (login = 0; login < 2; ++login) {
            for (form = 0; form < 2; ++form) {
                const char* const kPassword = kPasswords[which];
                const int32_t version = form == 0 ? 0x104001 : 0x104000;
                char name[64], password[64], joined[128], upper_password[64];
                char first[33], first_upper[33], answer[33], binary[16], probe_name[64];
                char probe_password[64];
                struct Needle needles[16];
                size_t depth[16];
                int count = 0, i, clean = 1, check_result;
                /* The digests, from the exports themselves: the change string is the login's first
                 * digest text (that they agree with their definition is the unit tests' to prove).
                 */
                strcpy(probe_name, kName);
                strcpy(probe_password, kPassword);
                take(EncryptPasswordChangeString(probe_name, probe_password, kKeyText, version),
                     first);
                strcpy(probe_name, kName);
                strcpy(probe_password, kPassword);
                take(call_export(probe_name, probe_password, 1, version), answer);
                strcpy(name, kName);
                strcpy(password, kPassword);
                strcpy(upper_password, kPassword);
                upper(upper_password);
                strcpy(joined, form == 0 ? kName : "");
                strcpy(joined + strlen(joined), form == 0 ? upper_password : kPassword);
                upper(form == 0 ? joined : joined + strlen(joined));
                strcpy(first_upper, first);
                upper(first_upper);
                for (i = 0; i < 16; ++i)
                    binary[i] = (char)(hex_value(first[2 * i]) << 4 | hex_value(first[2 * i + 1]));
                add(needles, &count, kPassword, strlen(kPassword), "the password");
                add(needles, &count, upper_password, strlen(upper_password),
                    "the upper-cased password");
                add(needles, &count, joined, strlen(joined), "the credential text");
                add(needles, &count, first, 32, "the first digest text");
                add(needles, &count, first_upper, 32, "the first digest text, upper-cased");
                add(needles, &count, kKeyBytes, 6, "the key bytes");
                add(needles, &count, binary, 16, "the first digest");
                for (i = 0; i < 4; ++i)
                    add(needles, &count, binary + 4 * i, 4, "a word of the first digest");
                add(needles, &count, answer, 32, "the answer");

                fill_stack_below(0);
                {
                    char result_text[33];
                    BSTR result = call_below_gap(call_export, name, password, login, version);
                    for (i = 0; i < count; ++i) depth[i] = depth_of(&needles[i]);
                    take(result, result_text);
                    check_result = strcmp(result_text, login ? answer : first) == 0;
                }
                if (!check_result) printf("the result differs from the same call's before\n");
                for (i = 0; i < count; ++i) {
                    if (depth[i] != 0) {
                        printf("%s %s: %s left %u bytes down\n", login ? "login" : "change",
                               form == 0 ? "joined" : "password form", needles[i].what,
                               (unsigned)depth[i]);
                        clean = 0;
                    }
                }
                clean = clean && check_result;
                if (clean)
                    ++passed;
                else
                    ++failed;
                printf("%s %s, version %X, %u-character password: %s\n",
                       login ? "EncryptPasswordString" : "EncryptPasswordChangeString",
                       form == 0 ? "joined" : "password form", (unsigned)version,
                       (unsigned)strlen(kPassword), clean ? "no secret on the stack" : "FAIL");
            }
        }
    }
    check_registers();
    printf("wipe tests: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
