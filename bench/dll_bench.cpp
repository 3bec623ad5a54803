// VostrelLib.dll as a Windows host calls it, against what that host would otherwise call, in one
// process: Wine's (or Windows') advapi32 MD5Init/MD5Update/MD5Final with msvcrt's strlen, the
// same hex rendering and one SysAllocString of the same 16 units; and msvcrt's _gmtime32 and
// _mkgmtime32.
// Ends with the table of ratios, ours / theirs (below 1 is faster).
//
// No benchmark framework: each work is timed in rounds, five trials, and the best trial counts
// (the least disturbed by the rest of the machine).
#include <windows.h>
// After windows.h, which it needs.
#include <oleauto.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "VostrelLib.h"
#include "best_of.h"

namespace {

// advapi32's MD5 context, as Windows and Wine declare it.
struct Md5Context {
    ULONG i[2];
    ULONG buf[4];
    unsigned char in[64];
    unsigned char digest[16];
};
using Md5InitFn = void(WINAPI*)(Md5Context*);
using Md5UpdateFn = void(WINAPI*)(Md5Context*, const unsigned char*, unsigned);
using Md5FinalFn = void(WINAPI*)(Md5Context*);
using StrlenFn = size_t(__cdecl*)(const char*);
using Gmtime32Fn = struct tm*(__cdecl*)(const std::int32_t*);
using Mkgmtime32Fn = std::int32_t(__cdecl*)(struct tm*);

Md5InitFn md5_init;
Md5UpdateFn md5_update;
Md5FinalFn md5_final;
StrlenFn crt_strlen;
Gmtime32Fn crt_gmtime32;
Mkgmtime32Fn crt_mkgmtime32;

template <typename F>
F Find(const char* module, const char* name) {
    HMODULE m = LoadLibraryA(module);
    FARPROC p = m != nullptr ? GetProcAddress(m, name) : nullptr;
    if (p == nullptr) {
        std::fprintf(stderr, "dll_bench: %s has no %s\n", module, name);
        std::exit(1);
    }
    return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

volatile std::uint32_t sink;

// The result as the DLL returns it: 32 characters packed two to a unit, in one SysAllocString.
BSTR Result(const char (&text)[32]) {
    OLECHAR units[17];
    std::memcpy(units, text, sizeof text);
    units[16] = 0;
    return SysAllocString(units);
}

// The hex text of a digest, lower or upper case.
void Hex(const unsigned char (&digest)[16], char* out, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
}

// What a host would write without the DLL: the digest text of the password form.
BSTR TheirChangeString(const char* password) {
    Md5Context c;
    md5_init(&c);
    md5_update(&c, reinterpret_cast<const unsigned char*>(password),
               static_cast<unsigned>(crt_strlen(password)));
    md5_final(&c);
    char text[32];
    Hex(c.digest, text, false);
    return Result(text);
}

void UpperInPlace(char* s) {
    for (; *s != '\0'; ++s) {
        if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 32);
    }
}

// ... and of the joined login answer: two digests, hex steps, one allocation.
BSTR TheirLoginAnswer(char* name, char* password, std::uint32_t challenge) {
    UpperInPlace(name);
    UpperInPlace(password);
    Md5Context c;
    md5_init(&c);
    md5_update(&c, reinterpret_cast<const unsigned char*>(name),
               static_cast<unsigned>(crt_strlen(name)));
    md5_update(&c, reinterpret_cast<const unsigned char*>(password),
               static_cast<unsigned>(crt_strlen(password)));
    md5_final(&c);
    char second[40];
    static const char kUpper[] = "0123456789ABCDEF";
    for (int i = 0; i < 8; ++i) second[i] = kUpper[(challenge >> (28 - 4 * i)) & 15];
    Hex(c.digest, second + 8, true);
    md5_init(&c);
    md5_update(&c, reinterpret_cast<const unsigned char*>(second), 40);
    md5_final(&c);
    char text[32];
    Hex(c.digest, text, false);
    return Result(text);
}

struct Row {
    std::string work, against;
    double ours, theirs;
};
std::vector<Row> rows;

// Nanoseconds per call of f, the best of five trials of `rounds` calls.

void Compare(const std::string& work, const std::string& against, int rounds, void (*ours)(int),
             void (*theirs)(int)) {
    const double o = vostrel::bench::BestNanoseconds(rounds, ours),
                 t = vostrel::bench::BestNanoseconds(rounds, theirs);
    std::printf("%-58s %12.1f ns  %-34s %12.1f ns  %5.2f\n", work.c_str(), o, against.c_str(), t,
                o / t);
    std::fflush(stdout);
    rows.push_back({work, against, o, t});
}

// The bigtime split as plain 64-bit division: on i686 a call to libgcc's __udivdi3 and
// __umoddi3, which is what the DLL would do without its two 32-bit steps.
__attribute__((noinline)) void SplitByDivision(bigtime value, time_u* out) {
    const std::uint64_t ms = value >> 16;
    out->seconds = static_cast<std::int32_t>(static_cast<std::uint32_t>(ms / 1000u));
    out->info =
        static_cast<std::uint32_t>(ms % 1000u) << 16 | static_cast<std::uint32_t>(value & 0xFFFF);
}

std::vector<bigtime> bigtimes;
std::vector<char> long_password, short_password, name_text, login_password;
std::vector<std::int32_t> counts;
std::vector<struct tm> records;

void Fill(std::vector<char>& v, std::size_t n, char first) {
    v.assign(n + 1, '\0');
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<char>(first + static_cast<char>(i % 26));
}

void Consume(BSTR b) {
    sink = sink + static_cast<std::uint32_t>(reinterpret_cast<const char*>(b)[0]);
    SysFreeString(b);
}

}  // namespace

int main() {
    md5_init = Find<Md5InitFn>("advapi32.dll", "MD5Init");
    md5_update = Find<Md5UpdateFn>("advapi32.dll", "MD5Update");
    md5_final = Find<Md5FinalFn>("advapi32.dll", "MD5Final");
    crt_strlen = Find<StrlenFn>("msvcrt.dll", "strlen");
    crt_gmtime32 = Find<Gmtime32Fn>("msvcrt.dll", "_gmtime32");
    crt_mkgmtime32 = Find<Mkgmtime32Fn>("msvcrt.dll", "_mkgmtime32");

    Fill(long_password, 1 << 20, 'a');
    Fill(short_password, 40, 'a');
    Fill(name_text, 10, 'a');
    Fill(login_password, 10, 'k');
    for (std::int32_t i = 0; i < 4096; ++i) {
        // A spread of counts over 1970-2038, where msvcrt answers too.
        counts.push_back(
            static_cast<std::int32_t>(0x9E3779B9u * static_cast<std::uint32_t>(i) & 0x7FFFFFFFu));
        struct tm t {};
        time_t_to_struct_tm(counts.back(), &t);
        t.tm_isdst = 0;
        records.push_back(t);
    }

    for (std::uint32_t i = 0; i < 4096; ++i) {
        bigtimes.push_back((static_cast<bigtime>(counts[i]) * 1000 + i % 1000) << 16 |
                           (i & 0xFFFF));
    }

    // Both sides must compute the same strings, or the comparison means nothing.
    {
        BSTR a =
            EncryptPasswordChangeString(name_text.data(), short_password.data(), nullptr, 0x104000);
        BSTR b = TheirChangeString(short_password.data());
        std::vector<char> n1 = name_text, p1 = login_password, n2 = name_text, p2 = login_password;
        BSTR c = EncryptPasswordString(n1.data(), p1.data(), 0x1234ABCD, nullptr, 0x104001);
        BSTR d = TheirLoginAnswer(n2.data(), p2.data(), 0x1234ABCD);
        const bool same = std::memcmp(a, b, 32) == 0 && std::memcmp(c, d, 32) == 0;
        SysFreeString(a);
        SysFreeString(b);
        SysFreeString(c);
        SysFreeString(d);
        if (!same) {
            std::fprintf(stderr, "dll_bench: the DLL and advapi32 disagree\n");
            return 1;
        }
        for (std::size_t i = 0; i < counts.size(); ++i) {
            struct tm ours {};
            time_t_to_struct_tm(counts[i], &ours);
            const std::int32_t s = counts[i];
            const struct tm* theirs = crt_gmtime32(&s);
            if (theirs == nullptr || theirs->tm_year != ours.tm_year ||
                theirs->tm_yday != ours.tm_yday || theirs->tm_sec != ours.tm_sec) {
                std::fprintf(stderr, "dll_bench: the DLL and _gmtime32 disagree at %d\n", s);
                return 1;
            }
        }
    }

    std::printf("%-58s %15s  %-34s %15s  %5s\n", "ours (VostrelLib.dll)", "", "theirs", "",
                "ratio");
    Compare(
        "EncryptPasswordChangeString, password form, 1 MiB", "advapi32 MD5 + hex + BSTR", 60,
        [](int) {
            Consume(EncryptPasswordChangeString(name_text.data(), long_password.data(), nullptr,
                                                0x104000));
        },
        [](int) { Consume(TheirChangeString(long_password.data())); });
    Compare(
        "EncryptPasswordChangeString, password form, 40 B", "advapi32 MD5 + hex + BSTR", 400000,
        [](int r) {
            short_password[0] = static_cast<char>('a' + (r & 7));
            Consume(EncryptPasswordChangeString(name_text.data(), short_password.data(), nullptr,
                                                0x104000));
        },
        [](int r) {
            short_password[0] = static_cast<char>('a' + (r & 7));
            Consume(TheirChangeString(short_password.data()));
        });
    Compare(
        "EncryptPasswordString, joined, 10 + 10 characters", "two advapi32 MD5 + hex + BSTR",
        300000,
        [](int r) {
            Consume(EncryptPasswordString(name_text.data(), login_password.data(),
                                          static_cast<std::int32_t>(r), nullptr, 0x104001));
        },
        [](int r) {
            Consume(TheirLoginAnswer(name_text.data(), login_password.data(),
                                     static_cast<std::uint32_t>(r)));
        });
    Compare(
        "time_t_to_struct_tm, spread of counts", "msvcrt _gmtime32", 2000000,
        [](int r) {
            struct tm t;
            time_t_to_struct_tm(counts[static_cast<std::size_t>(r) & 4095], &t);
            sink = sink + static_cast<std::uint32_t>(t.tm_mday);
        },
        [](int r) {
            const std::int32_t s = counts[static_cast<std::size_t>(r) & 4095];
            const struct tm* t = crt_gmtime32(&s);
            sink = sink + static_cast<std::uint32_t>(t->tm_mday);
        });
    Compare(
        "struct_tm_to_time_t, spread of records", "msvcrt _mkgmtime32", 2000000,
        [](int r) {
            sink = sink + static_cast<std::uint32_t>(
                              struct_tm_to_time_t(&records[static_cast<std::size_t>(r) & 4095]));
        },
        [](int r) {
            struct tm t = records[static_cast<std::size_t>(r) & 4095];
            sink = sink + static_cast<std::uint32_t>(crt_mkgmtime32(&t));
        });

    Compare(
        "bigtime_to_time_u, spread of values", "64-bit division (libgcc)", 2000000,
        [](int r) {
            time_u u;
            bigtime_to_time_u(bigtimes[static_cast<std::size_t>(r) & 4095], &u);
            sink = sink + u.info;
        },
        [](int r) {
            time_u u;
            SplitByDivision(bigtimes[static_cast<std::size_t>(r) & 4095], &u);
            sink = sink + u.info;
        });

    std::printf("\n| work | against | ours ns | theirs ns | ratio |\n|---|---|---:|---:|---:|\n");
    for (const Row& r : rows) {
        std::printf("| %s | %s | %.1f | %.1f | %.2f |\n", r.work.c_str(), r.against.c_str(), r.ours,
                    r.theirs, r.ours / r.theirs);
    }
    return 0;
}
