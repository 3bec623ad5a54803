/* The ARM64 VostrelLib.dll as an ARM64 host calls it, against what that host would otherwise
 * call, in one process, as dll_bench.cpp measures the 32-bit DLL: advapi32's
 * MD5Init/MD5Update/MD5Final with msvcrt's strlen, the same hex rendering and one
 * SysAllocString of the same 16 units; and msvcrt's _gmtime32 and _mkgmtime32. Freestanding C,
 * as the ARM64 test programs are. Under qemu only the ratios mean anything: both sides are
 * translated alike, the absolute times are the emulator's.
 *
 * Each work is timed in rounds, five trials, and the best trial counts. Ends with a line a
 * ratio, ours / theirs (below 1 is faster). */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <VostrelLib.h>

/* advapi32's MD5 context, as Windows and Wine declare it. */
typedef struct {
    ULONG i[2];
    ULONG buf[4];
    unsigned char in[64];
    unsigned char digest[16];
} Md5Context;
typedef void(WINAPI* Md5InitFn)(Md5Context*);
typedef void(WINAPI* Md5UpdateFn)(Md5Context*, const unsigned char*, unsigned);
typedef void(WINAPI* Md5FinalFn)(Md5Context*);
typedef size_t(__cdecl* StrlenFn)(const char*);
typedef struct tm*(__cdecl* Gmtime32Fn)(const int32_t*);
typedef int32_t(__cdecl* Mkgmtime32Fn)(struct tm*);

static Md5InitFn md5_init;
static Md5UpdateFn md5_update;
static Md5FinalFn md5_final;
static StrlenFn crt_strlen;
static Gmtime32Fn crt_gmtime32;
static Mkgmtime32Fn crt_mkgmtime32;

static FARPROC find(const char* module, const char* name) {
    HMODULE m = LoadLibraryA(module);
    FARPROC p = m != NULL ? GetProcAddress(m, name) : NULL;
    if (p == NULL) {
        printf("dll_bench_arm64: %s has no %s\n", module, name);
        exit(1);
    }
    return p;
}

static volatile uint32_t sink;

static BSTR result_string(const char text[32]) {
    OLECHAR units[17];
    memcpy(units, text, 32);
    units[16] = 0;
    return SysAllocString(units);
}

static void hex(const unsigned char digest[16], char* out, int upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    int i;
    for (i = 0; i < 16; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
}

static BSTR their_change_string(const char* password) {
    Md5Context c;
    char text[32];
    md5_init(&c);
    md5_update(&c, (const unsigned char*)password, (unsigned)crt_strlen(password));
    md5_final(&c);
    hex(c.digest, text, 0);
    return result_string(text);
}

static void upper_in_place(char* s) {
    for (; *s != '\0'; ++s)
        if (*s >= 'a' && *s <= 'z') *s = (char)(*s - 32);
}

static BSTR their_login_answer(char* name, char* password, uint32_t challenge) {
    static const char kUpper[] = "0123456789ABCDEF";
    Md5Context c;
    char second[40], text[32];
    int i;
    upper_in_place(name);
    upper_in_place(password);
    md5_init(&c);
    md5_update(&c, (const unsigned char*)name, (unsigned)crt_strlen(name));
    md5_update(&c, (const unsigned char*)password, (unsigned)crt_strlen(password));
    md5_final(&c);
    for (i = 0; i < 8; ++i) second[i] = kUpper[(challenge >> (28 - 4 * i)) & 15];
    hex(c.digest, second + 8, 1);
    md5_init(&c);
    md5_update(&c, (const unsigned char*)second, 40);
    md5_final(&c);
    hex(c.digest, text, 0);
    return result_string(text);
}

static void consume(BSTR b) {
    sink = sink + (uint32_t)((const char*)b)[0];
    SysFreeString(b);
}

static char long_password[(1 << 20) + 1], short_password[41], name_text[11], login_password[11];
static int32_t counts[4096];
static struct tm records[4096];

static void fill(char* v, size_t n, char first) {
    size_t i;
    for (i = 0; i < n; ++i) v[i] = (char)(first + (char)(i % 26));
    v[n] = '\0';
}

typedef void (*Work)(int round);

/* Nanoseconds per call of work, the best of five trials of rounds calls. */
static double best_ns(int rounds, Work work) {
    LARGE_INTEGER frequency, start, end;
    double best = 1e300;
    int trial, r;
    QueryPerformanceFrequency(&frequency);
    for (trial = 0; trial < 5; ++trial) {
        double ns;
        QueryPerformanceCounter(&start);
        for (r = 0; r < rounds; ++r) work(r);
        QueryPerformanceCounter(&end);
        ns = (double)(end.QuadPart - start.QuadPart) * 1e9 / (double)frequency.QuadPart / rounds;
        if (ns < best) best = ns;
    }
    return best;
}

/* Printed as integers: Wine's ELF msvcrt on ARM64 reads a double passed to printf where the
 * Linux convention puts it, not where the Windows one does. */
static void compare(const char* work, const char* against, int rounds, Work ours, Work theirs) {
    const double o = best_ns(rounds, ours), t = best_ns(rounds, theirs);
    const unsigned hundredths = (unsigned)(100.0 * o / t + 0.5);
    printf("%-52s %11u ns  %-30s %11u ns  %2u.%02u\n", work, (unsigned)(o + 0.5), against,
           (unsigned)(t + 0.5), hundredths / 100, hundredths % 100);
    fflush(NULL);
}

static void our_change_1m(int r) {
    (void)r;
    consume(EncryptPasswordChangeString(name_text, long_password, NULL, 0x104000));
}
static void their_change_1m(int r) {
    (void)r;
    consume(their_change_string(long_password));
}
static void our_change_40(int r) {
    short_password[0] = (char)('a' + (r & 7));
    consume(EncryptPasswordChangeString(name_text, short_password, NULL, 0x104000));
}
static void their_change_40(int r) {
    short_password[0] = (char)('a' + (r & 7));
    consume(their_change_string(short_password));
}
static void our_login(int r) {
    consume(EncryptPasswordString(name_text, login_password, (int32_t)r, NULL, 0x104001));
}
static void their_login(int r) {
    consume(their_login_answer(name_text, login_password, (uint32_t)r));
}
static void our_breakdown(int r) {
    struct tm t;
    time_t_to_struct_tm(counts[r & 4095], &t);
    sink = sink + (uint32_t)t.tm_mday;
}
static void their_breakdown(int r) {
    const int32_t s = counts[r & 4095];
    sink = sink + (uint32_t)crt_gmtime32(&s)->tm_mday;
}
static void our_seconds(int r) {
    sink = sink + (uint32_t)struct_tm_to_time_t(&records[r & 4095]);
}
static void their_seconds(int r) {
    sink = sink + (uint32_t)crt_mkgmtime32(&records[r & 4095]);
}

int main(void) {
    int i;
    md5_init = (Md5InitFn)(void*)find("advapi32.dll", "MD5Init");
    md5_update = (Md5UpdateFn)(void*)find("advapi32.dll", "MD5Update");
    md5_final = (Md5FinalFn)(void*)find("advapi32.dll", "MD5Final");
    crt_strlen = (StrlenFn)(void*)find("msvcrt.dll", "strlen");
    crt_gmtime32 = (Gmtime32Fn)(void*)find("msvcrt.dll", "_gmtime32");
    crt_mkgmtime32 = (Mkgmtime32Fn)(void*)find("msvcrt.dll", "_mkgmtime32");

    fill(long_password, 1 << 20, 'a');
    fill(short_password, 40, 'a');
    fill(name_text, 10, 'a');
    fill(login_password, 10, 'k');
    for (i = 0; i < 4096; ++i) {
        /* A spread of counts over 1970-2038, where msvcrt answers too. */
        counts[i] = (int32_t)(0x9E3779B9u * (uint32_t)i & 0x7FFFFFFFu);
        time_t_to_struct_tm(counts[i], &records[i]);
        records[i].tm_isdst = 0;
    }

    /* Both sides must compute the same strings and fields, or the comparison means nothing. */
    {
        char n1[11], p1[11], n2[11], p2[11];
        BSTR a = EncryptPasswordChangeString(name_text, short_password, NULL, 0x104000);
        BSTR b = their_change_string(short_password);
        BSTR c, d;
        int same;
        memcpy(n1, name_text, 11), memcpy(p1, login_password, 11);
        memcpy(n2, name_text, 11), memcpy(p2, login_password, 11);
        c = EncryptPasswordString(n1, p1, 0x1234ABCD, NULL, 0x104001);
        d = their_login_answer(n2, p2, 0x1234ABCD);
        same = memcmp(a, b, 32) == 0 && memcmp(c, d, 32) == 0;
        SysFreeString(a), SysFreeString(b), SysFreeString(c), SysFreeString(d);
        if (!same) {
            printf("dll_bench_arm64: the DLL and advapi32 disagree\n");
            return 1;
        }
        for (i = 0; i < 4096; ++i) {
            const struct tm* theirs = crt_gmtime32(&counts[i]);
            if (theirs == NULL || theirs->tm_year != records[i].tm_year ||
                theirs->tm_yday != records[i].tm_yday || theirs->tm_sec != records[i].tm_sec ||
                crt_mkgmtime32(&records[i]) != counts[i]) {
                printf("dll_bench_arm64: the DLL and msvcrt disagree at %d\n", counts[i]);
                return 1;
            }
        }
    }

    printf("%-52s %14s  %-30s %14s  %5s\n", "ours (the ARM64 VostrelLib.dll)", "", "theirs", "",
           "ratio");
    compare("EncryptPasswordChangeString, password form, 1 MiB", "advapi32 MD5 + hex + BSTR", 6,
            our_change_1m, their_change_1m);
    compare("EncryptPasswordChangeString, password form, 40 B", "advapi32 MD5 + hex + BSTR", 20000,
            our_change_40, their_change_40);
    compare("EncryptPasswordString, joined, 10 + 10 characters", "two advapi32 MD5 + hex + BSTR",
            15000, our_login, their_login);
    compare("time_t_to_struct_tm, spread of counts", "msvcrt _gmtime32", 100000, our_breakdown,
            their_breakdown);
    compare("struct_tm_to_time_t, spread of records", "msvcrt _mkgmtime32", 100000, our_seconds,
            their_seconds);
    return 0;
}
