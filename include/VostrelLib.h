/*
 * VostrelLib: byte-order swaps, the two password strings a client presents, and conversions
 * among time_t, struct tm, the 8-byte time_u record and the 64-bit bigtime.
 *
 * The library is stateless: every function is a pure function of its arguments, safe to call
 * from any number of threads at once as long as concurrent calls do not share a buffer that one
 * of them writes. Nothing is validated and nothing is reported, except where noted below.
 *
 * On Windows the functions live in VostrelLib.dll: the 32-bit DLL uses the stdcall convention
 * (the callee removes its arguments), the 64-bit DLL the Windows x64 convention and the ARM64
 * DLL the ARM64 one, by the same names and ordinals. Natively they are plain C functions of
 * libvostrel. README.md describes each, and docs/INTEROP.md the declarations for other
 * languages: in every archive they stand beside the include/ folder; the Debian package
 * libvostrel-dev has them in /usr/share/doc/libvostrel-dev/.
 *
 * Usable from C (C99 or later) and C++11 or later: in C++ the header checks the layout of
 * time_u with static_assert, which C++98 and C++03 lack. The C++ API, vostrel/vostrel.hpp,
 * needs C++17 or later.
 */
#ifndef VOSTRELLIB_H
#define VOSTRELLIB_H

#include <stddef.h>
#include <stdint.h>
#include <time.h> /* struct tm: the platform's own; the library reads its nine standard
                     fields only. It writes those nine and, with glibc, tm_gmtoff (the
                     breakdown's offset from UTC in seconds) and tm_zone (a constant name:
                     "UTC" for offset 0, else the whole hours as "+06" or "-01"). */

#if defined(_WIN32)
#include <wtypes.h> /* BSTR, OLECHAR */
#endif

/* The convention of every export: stdcall on 32-bit x86, the platform's default elsewhere. */
#if defined(_M_IX86) && defined(_MSC_VER)
#define VOSTREL_CALL __stdcall
#elif defined(__i386__)
#define VOSTREL_CALL __attribute__((__stdcall__))
#else
#define VOSTREL_CALL
#endif

#if defined(_WIN32)
/* The DLL's export table comes from its .def file; consumers import. */
#if defined(VOSTREL_BUILDING)
#define VOSTREL_API
#else
#define VOSTREL_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define VOSTREL_API __attribute__((__visibility__("default")))
#else
#define VOSTREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A signed 32-bit count of seconds since 1970-01-01 00:00:00 UTC, every day 86,400 seconds.
 * Every value is supported: -2,147,483,648 (1901-12-13 20:45:52 UTC) to 2,147,483,647
 * (2038-01-19 03:14:07 UTC), negative counts being the moments before 1970. A moment past
 * either end wraps modulo 2^32. It is not the platform's time_t, which is 64-bit on both
 * toolchains. */
typedef int32_t vostrel_time32_t;

/*
 * time_u: two little-endian 32-bit words.
 *
 *   info     bits 0-7    flags       the library sets only TIME_U_GOTO_FLAG
 *            bits 8-9    dst_hours   daylight-saving hours [0:3]
 *            bits 10-15  zone_hours  whole hours added to UTC, 6-bit two's complement [-32:31]
 *            bits 16-31  millis      milliseconds within the second [0:999]
 *   seconds  UTC seconds since 1970, as vostrel_time32_t
 *
 * The local time it denotes is seconds + (zone_hours + dst_hours) * 3600.
 */
typedef struct time_u {
    uint32_t info;
    int32_t seconds;
} time_u;

#define TIME_U_GOTO_FLAG 0x80u

#if defined(__cplusplus)
static_assert(sizeof(time_u) == 8, "time_u is two 32-bit words");
static_assert(offsetof(time_u, info) == 0 && offsetof(time_u, seconds) == 4, "time_u layout");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(time_u) == 8, "time_u is two 32-bit words");
_Static_assert(offsetof(time_u, seconds) == 4, "time_u layout");
#endif

/*
 * bigtime: unsigned 64-bit, milliseconds since 1970 times 65,536, plus bits 0-15 of a time_u
 * info word (flags, dst_hours, zone_hours) in its low 16 bits. The library takes it apart only.
 */
typedef uint64_t bigtime;

#if !defined(_WIN32)
/*
 * OLE Automation strings, which Linux lacks: the layout of the Windows allocator. The pointer
 * addresses 16-bit units; the 32-bit byte length sits just before it and a zero unit follows
 * the text. SysAllocString(NULL) returns NULL; SysFreeString(NULL) does nothing. This
 * SysFreeString clears a string (length, units and terminator) before it frees it.
 */
typedef uint16_t OLECHAR;
typedef OLECHAR* BSTR;
VOSTREL_API BSTR SysAllocString(const OLECHAR* text);
VOSTREL_API void SysFreeString(BSTR text);
VOSTREL_API uint32_t SysStringLen(BSTR text);
VOSTREL_API uint32_t SysStringByteLen(BSTR text);
#endif

/* ---- Byte order ----------------------------------------------------------------------- */

/* Ordinal 1. Byte k becomes byte 3 - k. */
VOSTREL_API uint32_t VOSTREL_CALL LongSwap(uint32_t value);
/* Ordinal 2. Byte k becomes byte 7 - k. */
VOSTREL_API uint64_t VOSTREL_CALL LongLongSwap(uint64_t value);
/* Ordinal 3. The two bytes exchanged; only the low 16 bits of the argument are read. The 32-bit
 * DLL also leaves the upper 16 bits of EAX zero, so a caller that declares the result 32 bits
 * wide still reads 0 to 65535; no other build promises that (the x86-64 conventions leave the
 * upper bits of the result register undefined), so declare and read the result as 16 bits. */
VOSTREL_API uint16_t VOSTREL_CALL ShortSwap(uint16_t value);

/* ---- Password strings ----------------------------------------------------------------- */

/*
 * Both functions digest a credential text with MD5 whose initial state may be keyed, and return
 * 32 lower-case hexadecimal characters packed two to a 16-bit unit in a new BSTR (32 bytes,
 * 16 units). The caller owns the result and releases it with SysFreeString.
 *
 * A change string works as the password itself (the login answer to any challenge follows from
 * it), so clear the 32 bytes before freeing the result: OLE Automation's SysFreeString on
 * Windows does not clear them and may keep freed strings in a cache (SecureZeroMemory(result,
 * 32); SysFreeString(result);). The library's own SysFreeString, off Windows, clears them itself.
 * The library leaves no copy of the texts, the key or the digests on the stack: each password
 * function burns the stack its work used before it returns.
 *
 * version > 0x104000 (signed): the credential text is the upper-cased name followed by the
 *   upper-cased password; both are upper-cased IN PLACE (ASCII a-z only, no locale).
 * otherwise: the credential text is the password as passed; name is not read.
 *
 * keyText: NULL for no key, or at least twelve characters read as six hexadecimal pairs
 * (leniently: see README). The key replaces six bytes of MD5's initial state, as laid out in the
 * 16-byte little-endian encoding of the state words A, B, C, D:
 *
 *   key byte      0    1    2    3    4    5
 *   state byte    0    5   10   15    2    7
 *   (word, byte)  A,0  B,1  C,2  D,3  A,2  B,3
 *   replaces      01   ab   ba   10   45   ef
 *
 * The result is NULL when the string cannot be allocated, when password is NULL, when name is
 * NULL in the joined form, or when keyText ends within its first twelve characters; in those
 * cases nothing is written.
 */

/* Ordinal 5. The login answer: MD5-hex of ("%08X" of challenge + the first digest text in upper
 * case), keyed like the first digest. */
VOSTREL_API BSTR VOSTREL_CALL EncryptPasswordString(char* name, char* password, int32_t challenge,
                                                    const char* keyText, int32_t version);
/* Ordinal 6. The password-change string: the first digest text itself. */
VOSTREL_API BSTR VOSTREL_CALL EncryptPasswordChangeString(char* name, char* password,
                                                          const char* keyText, int32_t version);

/* ---- Time conversions ----------------------------------------------------------------- */

/* Ordinal 7. The UTC seconds of a clock reading that is advanced by tm_isdst hours when
 * tm_isdst > 0. Fields need not be normalised; results wrap modulo 2^32. */
VOSTREL_API vostrel_time32_t VOSTREL_CALL struct_tm_to_time_t(const struct tm* tm);
/* Ordinal 8. As ordinal 7; dst_hours = the low two bits of a positive tm_isdst. */
VOSTREL_API void VOSTREL_CALL struct_tm_to_time_u(const struct tm* tm, time_u* out);
/* Ordinal 9. The UTC breakdown; tm_isdst = -1. */
VOSTREL_API void VOSTREL_CALL time_t_to_struct_tm(vostrel_time32_t seconds, struct tm* out);
/* Ordinal 10. The local breakdown (zone and DST hours added); tm_isdst = dst_hours. */
VOSTREL_API void VOSTREL_CALL time_u_to_struct_tm(time_u value, struct tm* out);
/* Ordinal 11. The seconds word, unchanged. */
VOSTREL_API vostrel_time32_t VOSTREL_CALL time_u_to_time_t(time_u value);
/* Ordinal 12. info 0, seconds unchanged. */
VOSTREL_API void VOSTREL_CALL time_t_to_time_u(vostrel_time32_t seconds, time_u* out);
/* Ordinal 13. The local breakdown of a bigtime; tm_isdst = dst_hours. */
VOSTREL_API void VOSTREL_CALL bigtime_to_struct_tm(bigtime value, struct tm* out);
/* Ordinal 14. UTC seconds, with millis and the low 16 bits carried into the info word. */
VOSTREL_API void VOSTREL_CALL bigtime_to_time_u(bigtime value, time_u* out);
/* Ordinal 4. The time_u of a UTC date and time marked with TIME_U_GOTO_FLAG, written as two
 * host-order words: first *seconds, then *info. month is 1 to 12, year counts from 2000; fields
 * are not range-checked. Returns 1. */
VOSTREL_API int32_t VOSTREL_CALL GetSwappedGotoTime(uint32_t* info, int32_t* seconds, int32_t hour,
                                                    int32_t minute, int32_t second, int32_t day,
                                                    int32_t month, int32_t year);

#ifdef __cplusplus
}
#endif

#endif /* VOSTRELLIB_H */
