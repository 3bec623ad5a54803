// The WebAssembly module's exports: the core for JavaScript, over the module's own memory.
//
// The module imports nothing and has no allocator. The caller writes its inputs into the scratch
// area (vostrel_scratch) and reads results from the result area (vostrel_result); it clears both
// when a call is done. Texts come with their lengths and are never written. Every entry that
// handles a secret does its work apart and burns the stack that work used, as the DLL's exports
// do, so that no copy of a password, key or first digest stays in the module's memory.
//
// Status codes: 0 is success; the others are listed with each entry.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/constant_time.h"
#include "common/hex.h"
#include "common/wipe.h"
#include "frame/stack_depth.h"
#include "password/digest.h"
#include "password/password.h"
#include "time/calendar.h"
#include "time/iso8601.h"

#define VOSTREL_EXPORT(name) extern "C" __attribute__((export_name(#name), visibility("default")))

// The linker's symbol for the first byte past the stack and the data.
extern "C" unsigned char
    __heap_base;  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)

namespace {

namespace pw = vostrel::password;
namespace cal = vostrel::time;

constexpr std::size_t kPageBytes = 65536;
constexpr std::size_t kResultBytes = 64;

// Where results are written: digest texts, raw digests, keys, fields, ISO 8601 texts.
alignas(16) unsigned char g_result[kResultBytes];

constexpr std::int32_t kNameHoldsZero = 1, kPasswordHoldsZero = 2;

template <auto Work, typename... Args>
auto Burned(Args... args) {
    return vostrel::common::BurnedCall<vostrel::frame::kSecretStackBytes, Work>(args...);
}

const pw::KeyBytes* KeyAt(const std::uint8_t* key) {
    // KeyBytes is an array of six bytes: the caller's six bytes are one.
    return reinterpret_cast<const pw::KeyBytes*>(key);
}

// The core's credential operation over the module's texts: 0, or the core's status for a zero
// byte in the name (1) or in the password (2), which are the module's codes.
static_assert(static_cast<std::int32_t>(pw::CredentialStatus::kNameHoldsZero) == kNameHoldsZero &&
              static_cast<std::int32_t>(pw::CredentialStatus::kPasswordHoldsZero) ==
                  kPasswordHoldsZero);
std::int32_t Credential(char (&out)[pw::kDigestTextChars], const char* name, std::size_t name_size,
                        const char* password, std::size_t password_size,
                        const std::uint32_t* challenge, const std::uint8_t* key,
                        std::int32_t version) {
    return static_cast<std::int32_t>(pw::MakeCredentialDigest(
        out,
        [&](pw::CredentialForm) {
            pw::CredentialTexts texts;
            texts.name = {name, name_size};
            texts.password = {password, password_size};
            return texts;
        },
        version, KeyAt(key), challenge));
}

std::int32_t ChangeString(const char* name, std::size_t name_size, const char* password,
                          std::size_t password_size, const std::uint8_t* key,
                          std::int32_t version) {
    char out[pw::kDigestTextChars];
    const std::int32_t status =
        Credential(out, name, name_size, password, password_size, nullptr, key, version);
    if (status == 0) std::memcpy(g_result, out, sizeof out);
    return status;
}

std::int32_t LoginAnswer(const char* name, std::size_t name_size, const char* password,
                         std::size_t password_size, std::uint32_t challenge,
                         const std::uint8_t* key, std::int32_t version) {
    char answer[pw::kDigestTextChars];
    const std::int32_t status =
        Credential(answer, name, name_size, password, password_size, &challenge, key, version);
    if (status == 0) std::memcpy(g_result, answer, sizeof answer);
    return status;
}

// 0 when answer (32 characters) is the right one, 3 when it is not.
std::int32_t VerifyLoginAnswer(const char* name, std::size_t name_size, const char* password,
                               std::size_t password_size, std::uint32_t challenge,
                               const std::uint8_t* key, std::int32_t version, const char* answer) {
    char expected[pw::kDigestTextChars];
    const std::int32_t status =
        Credential(expected, name, name_size, password, password_size, &challenge, key, version);
    if (status != 0) return status;
    return vostrel::common::ConstantTimeEqual(expected, answer, sizeof expected) ? 0 : 3;
}

std::int32_t DigestText(const std::uint8_t* data, std::size_t size, const std::uint8_t* key) {
    pw::MakeDigestText(reinterpret_cast<char*>(g_result), data, size, KeyAt(key));
    return 0;
}

std::int32_t DigestStart(pw::DigestContext* context, const std::uint8_t* key) {
    pw::DigestInit(*context, key);
    return 0;
}

std::int32_t DigestMore(pw::DigestContext* context, const std::uint8_t* data, std::size_t size) {
    pw::DigestUpdateAll(*context, data, size);
    return 0;
}

// The 16 digest bytes, then their 32-character text; the context wiped.
std::int32_t DigestEnd(pw::DigestContext* context) {
    pw::DigestFinal(g_result, *context);
    pw::DigestToHex(reinterpret_cast<char*>(g_result) + pw::kDigestBytes, g_result);
    return 0;
}

// -1 when read (the six bytes in the result area); else the position of the first character
// that is not a hexadecimal digit, or -2 when the text is not twelve characters long.
std::int32_t KeyParse(const char* text, std::size_t size) {
    pw::KeyBytes key{};
    const pw::StrictKeyText read = pw::StrictKeyFromText(text, size, key);
    if (!read.read)
        return size == pw::kKeyTextChars ? static_cast<std::int32_t>(read.bad_char) : -2;
    std::memcpy(g_result, key.data(), key.size());
    return -1;
}

// 0 when read as the exports read a key text (the six bytes in the result area), 1 when a zero
// byte or the end comes within the first twelve characters.
std::int32_t KeyLenient(const char* text, std::size_t size) {
    pw::KeyBytes key{};
    char head[pw::kKeyTextChars + 1] = {};
    std::memcpy(head, text, size < pw::kKeyTextChars ? size : pw::kKeyTextChars);
    if (!pw::KeyFromText(head, key)) return 1;
    std::memcpy(g_result, key.data(), key.size());
    return 0;
}

// Twelve upper-case hexadecimal digits of six key bytes.
std::int32_t KeyText(const std::uint8_t* key) {
    for (std::size_t i = 0; i < pw::kKeyBytes; ++i) {
        g_result[2 * i] = static_cast<unsigned char>(vostrel::common::kUpperHexDigits[key[i] >> 4]);
        g_result[2 * i + 1] =
            static_cast<unsigned char>(vostrel::common::kUpperHexDigits[key[i] & 15]);
    }
    return 0;
}

void PutWords(const std::int32_t* words, std::size_t count) {
    std::memcpy(g_result, words, count * sizeof *words);
}

}  // namespace

// The module's exports are C names, lower_case with a vostrel_ prefix, as the package reads them.
// NOLINTBEGIN(readability-identifier-naming)

// The scratch area for a call's inputs: at least size bytes, the memory grown when needed.
// Null when the memory cannot grow that far.
VOSTREL_EXPORT(vostrel_scratch) unsigned char* vostrel_scratch(std::size_t size) {
    const std::size_t base = reinterpret_cast<std::size_t>(&__heap_base);
    const std::size_t have = __builtin_wasm_memory_size(0) * kPageBytes;
    if (size > SIZE_MAX - base) return nullptr;
    if (base + size > have) {
        const std::size_t pages = (base + size - have + kPageBytes - 1) / kPageBytes;
        if (__builtin_wasm_memory_grow(0, pages) == SIZE_MAX) return nullptr;
    }
    return &__heap_base;
}

VOSTREL_EXPORT(vostrel_result) unsigned char* vostrel_result() {
    return g_result;
}

// ---- the password strings (results: 32 characters); 1 a zero byte in the name, 2 in the password

VOSTREL_EXPORT(vostrel_change_string)
std::int32_t vostrel_change_string(const char* name, std::size_t name_size, const char* password,
                                   std::size_t password_size, const std::uint8_t* key,
                                   std::int32_t version) {
    return Burned<ChangeString>(name, name_size, password, password_size, key, version);
}

VOSTREL_EXPORT(vostrel_login_answer)
std::int32_t vostrel_login_answer(const char* name, std::size_t name_size, const char* password,
                                  std::size_t password_size, std::uint32_t challenge,
                                  const std::uint8_t* key, std::int32_t version) {
    return Burned<LoginAnswer>(name, name_size, password, password_size, challenge, key, version);
}

// 0 the right answer, 3 a wrong one.
VOSTREL_EXPORT(vostrel_verify_login_answer)
std::int32_t vostrel_verify_login_answer(const char* name, std::size_t name_size,
                                         const char* password, std::size_t password_size,
                                         std::uint32_t challenge, const std::uint8_t* key,
                                         std::int32_t version, const char* answer) {
    return Burned<VerifyLoginAnswer>(name, name_size, password, password_size, challenge, key,
                                     version, answer);
}

// ---- the digest (a null key is none)

VOSTREL_EXPORT(vostrel_digest_text)
std::int32_t vostrel_digest_text(const std::uint8_t* data, std::size_t size,
                                 const std::uint8_t* key) {
    return Burned<DigestText>(data, size, key);
}

VOSTREL_EXPORT(vostrel_context_bytes) std::size_t vostrel_context_bytes() {
    return sizeof(pw::DigestContext);
}

VOSTREL_EXPORT(vostrel_digest_init)
std::int32_t vostrel_digest_init(pw::DigestContext* context, const std::uint8_t* key) {
    return Burned<DigestStart>(context, key);
}

VOSTREL_EXPORT(vostrel_digest_update)
std::int32_t vostrel_digest_update(pw::DigestContext* context, const std::uint8_t* data,
                                   std::size_t size) {
    return Burned<DigestMore>(context, data, size);
}

VOSTREL_EXPORT(vostrel_digest_final)
std::int32_t vostrel_digest_final(pw::DigestContext* context) {
    return Burned<DigestEnd>(context);
}

// ---- keys

VOSTREL_EXPORT(vostrel_key_parse)
std::int32_t vostrel_key_parse(const char* text, std::size_t size) {
    return Burned<KeyParse>(text, size);
}

VOSTREL_EXPORT(vostrel_key_lenient)
std::int32_t vostrel_key_lenient(const char* text, std::size_t size) {
    return Burned<KeyLenient>(text, size);
}

VOSTREL_EXPORT(vostrel_key_text) std::int32_t vostrel_key_text(const std::uint8_t* key) {
    return Burned<KeyText>(key);
}

// ---- time

// The nine struct tm fields of a breakdown, as 32-bit words in struct tm's order.
VOSTREL_EXPORT(vostrel_breakdown) void vostrel_breakdown(std::int32_t seconds) {
    const cal::TmFields t = cal::breakdown(seconds);
    const std::int32_t words[] = {t.sec,  t.min,  t.hour, t.mday, t.mon,
                                  t.year, t.wday, t.yday, t.isdst};
    PutWords(words, 9);
}

// The seconds of the clock reading in the result area (sec, min, hour, mday, mon, year as
// struct tm counts them); wraps modulo 2^32.
VOSTREL_EXPORT(vostrel_seconds_of) std::int32_t vostrel_seconds_of() {
    std::int32_t w[6];
    std::memcpy(w, g_result, sizeof w);
    return cal::seconds_of({w[0], w[1], w[2], w[3], w[4], w[5], 0, 0, 0});
}

VOSTREL_EXPORT(vostrel_local_seconds)
std::int32_t vostrel_local_seconds(std::int32_t seconds, std::uint32_t info) {
    return cal::local_seconds(seconds, cal::unpack_info(info));
}

// The time_u of a bigtime: info, seconds.
VOSTREL_EXPORT(vostrel_time_u_of_bigtime) void vostrel_time_u_of_bigtime(std::uint64_t value) {
    const cal::TimeUWords t = cal::time_u_of_bigtime(value);
    const std::int32_t words[] = {static_cast<std::int32_t>(t.info), t.seconds};
    PutWords(words, 2);
}

VOSTREL_EXPORT(vostrel_bigtime_whole_seconds)
std::uint64_t vostrel_bigtime_whole_seconds(std::uint64_t value) {
    return cal::bigtime_whole_seconds(value);
}

// flags, dst hours, zone hours, millis.
VOSTREL_EXPORT(vostrel_unpack_info) void vostrel_unpack_info(std::uint32_t word) {
    const cal::InfoFields f = cal::unpack_info(word);
    const std::int32_t words[] = {static_cast<std::int32_t>(f.flags),
                                  static_cast<std::int32_t>(f.dst_hours), f.zone_hours,
                                  static_cast<std::int32_t>(f.millis)};
    PutWords(words, 4);
}

VOSTREL_EXPORT(vostrel_pack_info)
std::uint32_t vostrel_pack_info(std::uint32_t flags, std::uint32_t dst_hours,
                                std::int32_t zone_hours, std::uint32_t millis) {
    return cal::pack_info({flags, dst_hours, zone_hours, millis});
}

// The text of a clock reading: the breakdown of clock_seconds, millis 0 to 999 or -1 for none,
// 'Z' when utc, else the offset (-23 to 23 hours). Returns its length; 0 when millis or the
// offset cannot be written.
VOSTREL_EXPORT(vostrel_format_iso8601)
std::size_t vostrel_format_iso8601(std::int32_t clock_seconds, std::int32_t millis, bool utc,
                                   std::int32_t offset_hours) {
    if (millis < cal::kNoMillis || millis > 999) return 0;
    if (!utc && !cal::iso8601_offset_writable(offset_hours)) return 0;
    return cal::format_iso8601(reinterpret_cast<char*>(g_result), cal::breakdown(clock_seconds),
                               millis, utc, offset_hours);
}

// Reads a text; returns its Iso8601Error, and the fields year, month, day, hour, minute, second,
// millis, offset minutes, whether it has an offset, the UTC seconds, and the days of the month
// (when the month is 1 to 12 and the year 1901 to 2038) in the result area.
VOSTREL_EXPORT(vostrel_parse_iso8601)
std::int32_t vostrel_parse_iso8601(const char* text, std::size_t size) {
    const cal::Iso8601Moment m = cal::parse_iso8601(text, size);
    const std::int32_t words[] = {
        m.year,
        m.month,
        m.day,
        m.hour,
        m.minute,
        m.second,
        m.millis,
        m.offset_minutes,
        m.has_offset ? 1 : 0,
        m.seconds,
        m.error >= cal::Iso8601Error::kDay ? cal::days_in_month(m.year - 1900, m.month - 1) : 0};
    PutWords(words, 11);
    return static_cast<std::int32_t>(m.error);
}

// NOLINTEND(readability-identifier-naming)
