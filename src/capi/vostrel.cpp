// The C API (vostrel/vostrel.h) over the core: every check of the caller's pointers, every
// refusal's record (capi/sentences.h), and the stack burn around each call that handles a
// secret. Nothing here allocates, throws or calls the C library beyond what the freestanding
// builds provide (memcpy, memset), so the WebAssembly module can link it as it is.
#include "vostrel/vostrel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "capi/sentences.h"
#include "codepage/code_pages.h"
#include "common/characters.h"
#include "common/constant_time.h"
#include "common/hex.h"
#include "common/hex_bytes.h"
#include "common/integer.h"
#include "common/wipe.h"
#include "password/digest.h"
#include "password/key_text.h"
#include "password/password.h"
#include "platform/burn.h"
#include "platform/stack_depth.h"
#include "time/calendar.h"
#include "time/iso8601.h"
#include "time/records.h"

namespace {

namespace pw = vostrel::password;
namespace cal = vostrel::time;
namespace cp = vostrel::codepage;
namespace common = vostrel::common;
namespace capi = vostrel::capi;
namespace platform = vostrel::platform;

static_assert(VOSTREL_KEY_BYTES == pw::kKeyBytes && VOSTREL_KEY_TEXT_CHARS == pw::kKeyTextChars);
static_assert(VOSTREL_DIGEST_BYTES == pw::kDigestBytes &&
              VOSTREL_DIGEST_TEXT_CHARS == pw::kDigestTextChars);
static_assert(VOSTREL_JOINED_FORM_ABOVE == pw::kJoinedFormAbove &&
              VOSTREL_DEFAULT_VERSION == pw::kDefaultVersion);
static_assert(VOSTREL_GOTO_FLAG == cal::kGotoFlag && VOSTREL_NO_MILLIS == cal::kNoMillis);
static_assert(VOSTREL_INFO_WORD_BYTES == cal::kInfoWordBytes &&
              VOSTREL_TIME_U_BYTES == cal::kTimeUBytes &&
              VOSTREL_BIGTIME_BYTES == cal::kBigTimeBytes);
static_assert(VOSTREL_ISO8601_CAPACITY >= cal::kMaxIso8601Chars);
static_assert(VOSTREL_ENCODING_LABEL_CAPACITY == cp::kEncodingLabelChars);
static_assert(sizeof(vostrel_digest_state) >= sizeof(pw::DigestContext) &&
              alignof(vostrel_digest_state) >= alignof(pw::DigestContext));
static_assert(sizeof(pw::KeyBytes) == VOSTREL_KEY_BYTES && alignof(pw::KeyBytes) == 1);

// Every call that handles a secret burns the stack of its work: the depth measured for this
// target (the password form's change string reaches less deep).
template <typename Work>
auto Burned(const Work& work) {
    return platform::Burned<platform::kSecretStackBytes>(work);
}

// The caller's six key bytes as the core's key (an array of six bytes is six bytes), or null.
const pw::KeyBytes* KeyAt(const std::uint8_t* key) {
    return reinterpret_cast<const pw::KeyBytes*>(key);
}
pw::KeyBytes& KeyAt(std::uint8_t* key) {
    return *reinterpret_cast<pw::KeyBytes*>(key);
}

char (&DigestChars(char* text))[pw::kDigestTextChars] {
    return *reinterpret_cast<char(*)[pw::kDigestTextChars]>(text);
}

pw::DigestContext& ContextOf(vostrel_digest_state* state) {
    return *std::launder(reinterpret_cast<pw::DigestContext*>(state->opaque));
}

// A text the caller gave: a null pointer with size 0 is the empty text.
constexpr const char* TextOr(const char* text) {
    return text != nullptr ? text : "";
}

// The core's clock reading for a broken-down time. Any year and month are taken: the month is
// brought into [0:11] with its whole years moved into the year, and the year is kept modulo 2^32,
// which the count of seconds, a multiple of four years' worth modulo 2^32, does not see.
cal::TmFields ToCore(const vostrel_civil& t) {
    const std::int64_t months = std::int64_t{t.month} - 1;
    const std::int64_t carry = (months >= 0 ? months : months - 11) / 12;  // floor(months / 12)
    const auto mon = static_cast<std::int32_t>(months - 12 * carry);
    const auto year =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int64_t{t.year} - 1900 + carry));
    return {t.second, t.minute, t.hour, t.day, mon, year, 0, 0, 0};
}

cal::InfoFields ToCore(const vostrel_info& info) {
    return {info.flags, info.dst_hours, info.zone_hours, info.millis};
}

// The credential operation over the caller's texts (checked for null pointers), written
// straight into out, which the core leaves as it was when it refuses: the change string when
// challenge is null, else the login answer. Called apart (common::BurnedCall), its arguments
// passed as they are, so that each call's work is one frame, burned once.
[[gnu::always_inline]] inline pw::CredentialStatus Credential(
    char* out, const char* name, std::size_t name_size, const char* password,
    std::size_t password_size, const std::uint32_t* challenge, const std::uint8_t* key,
    std::int32_t version) {
    return pw::MakeCredentialDigest(
        DigestChars(out),
        [&](pw::CredentialForm) {
            pw::CredentialTexts texts;
            texts.name = {name, name_size};
            texts.password = {password, password_size};
            return texts;
        },
        version, KeyAt(key), challenge);
}

// The refusal of a null pointer among the credential call's texts and result, when there is
// one.
[[gnu::noinline, gnu::cold]] int RefuseNullCredentialText(const char* name, std::size_t name_size,
                                                          const char* password,
                                                          std::size_t password_size,
                                                          std::int32_t version, const void* result,
                                                          vostrel_error* error) {
    if (result == nullptr) return capi::RefuseNullResult(error, "text");
    // The name is read only in the joined form.
    if (name == nullptr && name_size != 0 && pw::IsJoinedForm(version))
        return capi::RefuseNullText(error, "name", name_size);
    if (password == nullptr && password_size != 0)
        return capi::RefuseNullText(error, "password", password_size);
    return VOSTREL_OK;
}

// Whether the credential call has a null pointer to refuse: a text of some size, or the
// result.
inline bool AnyNull(const char* name, std::size_t name_size, const char* password,
                    std::size_t password_size, const void* result) {
    return (name == nullptr && name_size != 0) || (password == nullptr && password_size != 0) ||
           result == nullptr;
}

// The strict and the lenient reading of a key, apart: the core writes the key only when it
// reads one.
bool ReadStrictKey(const char* text, std::size_t size, std::uint8_t* key) {
    return pw::StrictKeyFromText(text, size, KeyAt(key)).read;
}
bool ReadLenientKey(const char* text, std::size_t size, std::uint8_t* key) {
    return pw::LenientKeyFromText(text, size, KeyAt(key));
}

// The end of a streaming digest: its result by write (when the caller gives room for one), then
// the state wiped.
template <typename Out>
void FinishDigest(vostrel_digest_state* state, Out* out, void (*write)(Out*, pw::DigestContext&)) {
    if (state == nullptr) return;
    if (out != nullptr) {
        Burned([&] {
            write(out, ContextOf(state));
            return true;
        });
    }
    common::SecureWipe(*state);
}

}  // namespace

extern "C" {

const char* vostrel_version(void) {
    return VOSTREL_VERSION_STRING;
}

int vostrel_version_number(void) {
    return VOSTREL_VERSION_NUMBER;
}

// ---- Password strings

void vostrel_wipe(void* data, size_t size) {
    if (data != nullptr) common::SecureWipe(data, size);
}

int vostrel_equal(const void* a, const void* b, size_t size) {
    if (size == 0) return 1;
    if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
    return common::ConstantTimeEqual(a, b, size) ? 1 : 0;
}

int vostrel_is_joined_form(int32_t version) {
    return pw::IsJoinedForm(version) ? 1 : 0;
}

int vostrel_key_parse(const char* text, size_t size, uint8_t key[VOSTREL_KEY_BYTES],
                      vostrel_error* error) {
    if (text == nullptr && size != 0) return capi::RefuseNullText(error, "text", size);
    if (key == nullptr) return capi::RefuseNullResult(error, "key");
    text = TextOr(text);
    const bool read =
        platform::BurnedCall<platform::kSecretStackBytes, ReadStrictKey>(text, size, key);
    return read ? VOSTREL_OK : capi::RefuseStrictKey(error, text, size);
}

int vostrel_key_parse_lenient(const char* text, size_t size, uint8_t key[VOSTREL_KEY_BYTES],
                              vostrel_error* error) {
    if (text == nullptr && size != 0) return capi::RefuseNullText(error, "text", size);
    if (key == nullptr) return capi::RefuseNullResult(error, "key");
    text = TextOr(text);
    const bool read =
        platform::BurnedCall<platform::kSecretStackBytes, ReadLenientKey>(text, size, key);
    return read ? VOSTREL_OK : capi::RefuseLenientKey(error, text, size);
}

void vostrel_key_text(const uint8_t key[VOSTREL_KEY_BYTES], char text[VOSTREL_KEY_TEXT_CHARS]) {
    if (key == nullptr || text == nullptr) return;
    for (std::size_t i = 0; i < pw::kKeyBytes; ++i) {
        text[2 * i] = common::HexDigitChar(key[i] >> 4u, true);
        text[2 * i + 1] = common::HexDigitChar(key[i] & 15u, true);
    }
}

int vostrel_change_string(const char* name, size_t name_size, const char* password,
                          size_t password_size, const uint8_t* key, int32_t version,
                          char text[VOSTREL_DIGEST_TEXT_CHARS], vostrel_error* error) {
    if (AnyNull(name, name_size, password, password_size, text)) [[unlikely]] {
        if (const int refused = RefuseNullCredentialText(name, name_size, password, password_size,
                                                         version, text, error))
            return refused;
    }
    name = TextOr(name);
    password = TextOr(password);
    // The password form's work is the digest alone, which reaches less deep.
    const pw::CredentialStatus status =
        pw::IsJoinedForm(version)
            ? platform::BurnedCall<platform::kSecretStackBytes, Credential>(
                  text, name, name_size, password, password_size,
                  static_cast<const std::uint32_t*>(nullptr), key, version)
            : platform::BurnedCall<platform::kPasswordFormStackBytes, Credential>(
                  text, name, name_size, password, password_size,
                  static_cast<const std::uint32_t*>(nullptr), key, version);
    if (status != pw::CredentialStatus::kDone) [[unlikely]]
        return capi::RefuseCredential(error, status);
    return VOSTREL_OK;
}

int vostrel_login_answer(const char* name, size_t name_size, const char* password,
                         size_t password_size, uint32_t challenge, const uint8_t* key,
                         int32_t version, char text[VOSTREL_DIGEST_TEXT_CHARS],
                         vostrel_error* error) {
    if (AnyNull(name, name_size, password, password_size, text)) [[unlikely]] {
        if (const int refused = RefuseNullCredentialText(name, name_size, password, password_size,
                                                         version, text, error))
            return refused;
    }
    name = TextOr(name);
    password = TextOr(password);
    const pw::CredentialStatus status =
        platform::BurnedCall<platform::kSecretStackBytes, Credential>(
            text, name, name_size, password, password_size, &challenge, key, version);
    if (status != pw::CredentialStatus::kDone) [[unlikely]]
        return capi::RefuseCredential(error, status);
    return VOSTREL_OK;
}

int vostrel_verify_login_answer(const char* name, size_t name_size, const char* password,
                                size_t password_size, uint32_t challenge, const uint8_t* key,
                                int32_t version, const char* answer, size_t answer_size,
                                vostrel_error* error) {
    if (answer == nullptr && answer_size != 0)
        return capi::RefuseNullText(error, "answer", answer_size);
    answer = TextOr(answer);
    if (AnyNull(name, name_size, password, password_size, answer)) [[unlikely]] {
        if (const int refused = RefuseNullCredentialText(name, name_size, password, password_size,
                                                         version, answer, error))
            return refused;
    }
    name = TextOr(name);
    password = TextOr(password);
    bool right = false;
    const pw::CredentialStatus status = Burned([&] {
        char expected[pw::kDigestTextChars];
        const pw::CredentialStatus made = Credential(expected, name, name_size, password,
                                                     password_size, &challenge, key, version);
        // The expected answer is a digest text, so an answer equal to it is one: the comparison
        // alone decides, over every byte.
        right = made == pw::CredentialStatus::kDone && answer_size == sizeof expected &&
                common::ConstantTimeEqual(expected, answer, sizeof expected);
        return made;
    });
    if (status != pw::CredentialStatus::kDone) return capi::RefuseCredential(error, status);
    if (right) return VOSTREL_OK;
    // Any other answer: what is wrong with it, when it is no answer at all, and where, for a
    // caller who asks (the answer is read no further without a record).
    if (pw::IsDigestText(answer, answer_size)) return capi::RefuseMismatch(error);
    if (error == nullptr) return VOSTREL_ERROR_ANSWER;
    return capi::RefuseAnswerText(error, "answer", pw::AnswerTextProblemOf(answer, answer_size));
}

int vostrel_check_answer_text(const char* text, size_t size, vostrel_error* error) {
    if (text == nullptr && size != 0) return capi::RefuseNullText(error, "answer", size);
    text = TextOr(text);
    if (pw::IsDigestText(text, size)) return VOSTREL_OK;
    // What is wrong and where, for a caller who asks.
    if (error == nullptr) return VOSTREL_ERROR_ANSWER;
    return capi::RefuseAnswerText(error, "answer", pw::AnswerTextProblemOf(text, size));
}

// ---- The keyed digest

void vostrel_digest(const void* data, size_t size, const uint8_t* key,
                    uint8_t digest[VOSTREL_DIGEST_BYTES]) {
    if (digest == nullptr || (data == nullptr && size != 0)) return;
    const auto* bytes = data != nullptr ? static_cast<const std::uint8_t*>(data)
                                        : reinterpret_cast<const std::uint8_t*>("");
    Burned([&] {
        pw::DigestContext context;
        pw::DigestInit(context, key);
        pw::DigestUpdateAll(context, bytes, size);
        pw::DigestFinal(digest, context);  // wipes the context
        return true;
    });
}

void vostrel_digest_text(const void* data, size_t size, const uint8_t* key,
                         char text[VOSTREL_DIGEST_TEXT_CHARS]) {
    if (text == nullptr || (data == nullptr && size != 0)) return;
    const auto* bytes = data != nullptr ? static_cast<const std::uint8_t*>(data)
                                        : reinterpret_cast<const std::uint8_t*>("");
    Burned([&] {
        pw::MakeDigestText(text, bytes, size, KeyAt(key));
        return true;
    });
}

int vostrel_digest_text_bytes(const char* text, size_t size, uint8_t digest[VOSTREL_DIGEST_BYTES],
                              vostrel_error* error) {
    if (text == nullptr && size != 0) return capi::RefuseNullText(error, "digest text", size);
    if (digest == nullptr) return capi::RefuseNullResult(error, "digest");
    text = TextOr(text);
    if (!pw::IsDigestText(text, size)) {
        if (error == nullptr) return VOSTREL_ERROR_ANSWER;
        return capi::RefuseAnswerText(error, "digest text", pw::AnswerTextProblemOf(text, size));
    }
    // A change string is as good as the password, in binary too.
    Burned([&] {
        for (std::size_t i = 0; i < pw::kDigestBytes; ++i) {
            digest[i] = static_cast<std::uint8_t>(common::HexDigitValue(text[2 * i]) << 4 |
                                                  common::HexDigitValue(text[2 * i + 1]));
        }
        return true;
    });
    return VOSTREL_OK;
}

void vostrel_digest_init(vostrel_digest_state* state, const uint8_t* key) {
    if (state == nullptr) return;
    // The keyed starting state passes through the registers on its way into the state.
    Burned([&] {
        pw::DigestInit(*::new (state->opaque) pw::DigestContext, key);
        return true;
    });
}

void vostrel_digest_update(vostrel_digest_state* state, const void* data, size_t size) {
    if (state == nullptr || data == nullptr || size == 0) return;
    Burned([&] {
        pw::DigestUpdateAll(ContextOf(state), static_cast<const std::uint8_t*>(data), size);
        return true;
    });
}

void vostrel_digest_final(vostrel_digest_state* state, uint8_t digest[VOSTREL_DIGEST_BYTES]) {
    FinishDigest(state, digest, pw::DigestFinal);
}

void vostrel_digest_final_text(vostrel_digest_state* state, char text[VOSTREL_DIGEST_TEXT_CHARS]) {
    FinishDigest(state, text, pw::DigestFinalText);
}

// ---- Time

void vostrel_civil_from_seconds(int32_t seconds, vostrel_civil* civil) {
    if (civil == nullptr) return;
    const cal::TmFields t = cal::breakdown(seconds);
    *civil = {t.year + 1900, t.mon + 1, t.mday, t.hour, t.min, t.sec, t.wday, t.yday};
}

int32_t vostrel_seconds_from_civil(const vostrel_civil* civil) {
    return civil != nullptr ? cal::seconds_of(ToCore(*civil)) : 0;
}

void vostrel_info_unpack(uint32_t word, vostrel_info* info) {
    if (info == nullptr) return;
    const cal::InfoFields f = cal::unpack_info(word);
    *info = {f.flags, f.dst_hours, f.zone_hours, f.millis};
}

int vostrel_info_pack(const vostrel_info* info, uint32_t* word, vostrel_error* error) {
    if (info == nullptr) return capi::RefuseNullRecord(error, "info");
    if (word == nullptr) return capi::RefuseNullResult(error, "word");
    const cal::InfoFields fields = ToCore(*info);
    if (!cal::info_fields_fit(fields)) return capi::RefuseInfoFields(error, fields);
    *word = cal::pack_info(fields);
    return VOSTREL_OK;
}

int32_t vostrel_info_offset_hours(const vostrel_info* info) {
    return info != nullptr ? cal::offset_hours(ToCore(*info)) : 0;
}

int32_t vostrel_time_u_local_seconds(vostrel_time_u time) {
    return cal::local_seconds(time.seconds, cal::unpack_info(time.info));
}

vostrel_time_u vostrel_goto_time(const vostrel_civil* utc) {
    return {cal::kGotoFlag, utc != nullptr ? cal::seconds_of(ToCore(*utc)) : 0};
}

uint64_t vostrel_bigtime_whole_seconds(uint64_t bigtime) {
    return cal::bigtime_whole_seconds(bigtime);
}

int32_t vostrel_bigtime_seconds(uint64_t bigtime) {
    return cal::split_bigtime(bigtime).seconds;
}

uint32_t vostrel_bigtime_millis(uint64_t bigtime) {
    return cal::split_bigtime(bigtime).millis;
}

vostrel_time_u vostrel_bigtime_to_time_u(uint64_t bigtime) {
    const cal::TimeUWords words = cal::time_u_of_bigtime(bigtime);
    return {words.info, words.seconds};
}

int vostrel_bigtime_from_moment(int64_t seconds, uint32_t millis, uint32_t low_bits,
                                uint64_t* bigtime, vostrel_error* error) {
    if (bigtime == nullptr) return capi::RefuseNullResult(error, "bigtime");
    if (millis >= cal::kMillisPerSecond) return capi::RefuseBigtimeMillis(error, millis);
    if (low_bits > cal::kBigTimeLowMask) return capi::RefuseBigtimeLowBits(error, low_bits);
    constexpr auto kMaxSeconds =
        static_cast<std::int64_t>(cal::kMaxBigTimeMillis / cal::kMillisPerSecond);
    const std::uint64_t ms = static_cast<std::uint64_t>(seconds) * cal::kMillisPerSecond + millis;
    if (seconds < 0 || seconds > kMaxSeconds || ms > cal::kMaxBigTimeMillis)
        return capi::RefuseBigtimeMoment(error, seconds, millis);
    *bigtime = cal::bigtime_of(ms, low_bits);
    return VOSTREL_OK;
}

void vostrel_time_u_to_bytes(vostrel_time_u time, int little_endian,
                             uint8_t bytes[VOSTREL_TIME_U_BYTES]) {
    if (bytes == nullptr) return;
    cal::time_u_to_bytes({time.info, time.seconds},
                         *reinterpret_cast<std::uint8_t(*)[cal::kTimeUBytes]>(bytes),
                         little_endian != 0);
}

vostrel_time_u vostrel_time_u_from_bytes(const uint8_t bytes[VOSTREL_TIME_U_BYTES],
                                         int little_endian) {
    if (bytes == nullptr) return {0, 0};
    const cal::TimeUWords words = cal::time_u_from_bytes(
        *reinterpret_cast<const std::uint8_t(*)[cal::kTimeUBytes]>(bytes), little_endian != 0);
    return {words.info, words.seconds};
}

void vostrel_bigtime_to_bytes(uint64_t bigtime, int little_endian,
                              uint8_t bytes[VOSTREL_BIGTIME_BYTES]) {
    if (bytes != nullptr)
        cal::word_to_bytes(bigtime, bytes, cal::kBigTimeBytes, little_endian != 0);
}

uint64_t vostrel_bigtime_from_bytes(const uint8_t bytes[VOSTREL_BIGTIME_BYTES], int little_endian) {
    return bytes != nullptr ? cal::word_from_bytes(bytes, cal::kBigTimeBytes, little_endian != 0)
                            : 0;
}

int vostrel_record_size_check(const char* subject, size_t size, size_t expected,
                              vostrel_error* error) {
    return size == expected ? VOSTREL_OK : capi::RefuseRecordSize(error, subject, size, expected);
}

// ---- ISO 8601

int vostrel_format_iso8601_utc(int32_t seconds, int32_t millis, char text[VOSTREL_ISO8601_CAPACITY],
                               size_t* length, vostrel_error* error) {
    if (text == nullptr) return capi::RefuseNullResult(error, "text");
    if (length == nullptr) return capi::RefuseNullResult(error, "length");
    if (millis != cal::kNoMillis && (millis < 0 || millis >= std::int32_t{cal::kMillisPerSecond}))
        return capi::RefuseIso8601Millis(error, millis);
    *length = cal::format_iso8601(text, seconds, millis, true, 0);
    return VOSTREL_OK;
}

int vostrel_format_iso8601_local(vostrel_time_u time, int with_millis,
                                 char text[VOSTREL_ISO8601_CAPACITY], size_t* length,
                                 vostrel_error* error) {
    if (text == nullptr) return capi::RefuseNullResult(error, "text");
    if (length == nullptr) return capi::RefuseNullResult(error, "length");
    const cal::InfoFields f = cal::unpack_info(time.info);
    const std::int32_t offset = cal::offset_hours(f);
    if (!cal::iso8601_offset_writable(offset)) return capi::RefuseIso8601Offset(error, offset);
    if (with_millis != 0 && f.millis >= cal::kMillisPerSecond)
        return capi::RefuseIso8601Millis(error, f.millis);
    *length = cal::format_iso8601(
        text, time.seconds, with_millis != 0 ? static_cast<std::int32_t>(f.millis) : cal::kNoMillis,
        false, offset);
    return VOSTREL_OK;
}

int vostrel_iso8601_offset_writable(int32_t offset_hours) {
    return cal::iso8601_offset_writable(offset_hours) ? 1 : 0;
}

int vostrel_parse_iso8601(const char* text, size_t size, vostrel_iso8601_time* time,
                          vostrel_error* error) {
    if (text == nullptr && size != 0) return capi::RefuseNullText(error, "text", size);
    if (time == nullptr) return capi::RefuseNullResult(error, "time");
    text = TextOr(text);
    const cal::Iso8601Moment m = cal::parse_iso8601(text, size);
    if (m.error != cal::Iso8601Error::kNone) return capi::RefuseIso8601(error, text, size, m);
    *time = {m.seconds, m.millis, m.has_offset ? 1 : 0, m.offset_minutes};
    return VOSTREL_OK;
}

int vostrel_parse_goto_time(const char* text, size_t size, vostrel_time_u* time,
                            vostrel_error* error) {
    if (text == nullptr && size != 0) return capi::RefuseNullText(error, "text", size);
    if (time == nullptr) return capi::RefuseNullResult(error, "time");
    text = TextOr(text);
    const cal::Iso8601Moment m = cal::parse_iso8601(text, size);
    if (m.error != cal::Iso8601Error::kNone) return capi::RefuseIso8601(error, text, size, m);
    if (m.millis != cal::kNoMillis) return capi::RefuseGotoFraction(error, text, size);
    *time = {cal::kGotoFlag, m.seconds};
    return VOSTREL_OK;
}

int vostrel_parse_time_t(const char* text, size_t size, int32_t* seconds, vostrel_error* error) {
    if (text == nullptr && size != 0) return capi::RefuseNullText(error, "text", size);
    if (seconds == nullptr) return capi::RefuseNullResult(error, "seconds");
    text = TextOr(text);
    const cal::Iso8601Moment m = cal::parse_iso8601(text, size);
    if (m.error != cal::Iso8601Error::kNone) return capi::RefuseIso8601(error, text, size, m);
    if (m.millis != cal::kNoMillis) return capi::RefuseTimeTFraction(error, text, size);
    *seconds = m.seconds;
    return VOSTREL_OK;
}

int vostrel_parse_time_u(const char* text, size_t size, const vostrel_info* fields,
                         vostrel_time_u* time, vostrel_error* error) {
    if (text == nullptr && size != 0) return capi::RefuseNullText(error, "text", size);
    if (fields == nullptr) return capi::RefuseNullRecord(error, "fields");
    if (time == nullptr) return capi::RefuseNullResult(error, "time");
    text = TextOr(text);
    cal::InfoFields f = ToCore(*fields);
    const cal::Iso8601Moment m = cal::parse_iso8601(text, size);
    if (m.error != cal::Iso8601Error::kNone) return capi::RefuseIso8601(error, text, size, m);
    f.millis = m.millis != cal::kNoMillis ? static_cast<std::uint32_t>(m.millis) : 0;
    if (!cal::info_fields_fit(f)) return capi::RefuseInfoFields(error, f);
    const std::int32_t hours = cal::offset_hours(f);
    if (m.has_offset && m.offset_minutes != 60 * hours)
        return capi::RefuseTimeUOffset(error, text, size, m.offset_minutes, hours);
    *time = {cal::pack_info(f), m.seconds};
    return VOSTREL_OK;
}

// ---- Integers

int vostrel_parse_integer(const char* subject, const char* text, size_t size, int64_t min,
                          uint64_t max, uint64_t* value, vostrel_error* error) {
    if (text == nullptr && size != 0) return capi::RefuseNullText(error, "text", size);
    if (value == nullptr) return capi::RefuseNullResult(error, "value");
    if (!common::IntegerRangeUsable(min, max)) return capi::RefuseIntegerRange(error, min, max);
    text = TextOr(text);
    const common::TypedInteger n = common::ReadTypedInteger(text, size);
    if (!n.read) return capi::RefuseInteger(error, subject, text, size, n.bad_at);
    // The value in decimal, as a binding's check writes it, so that every surface says the same
    // of the same number; beyond 64 bits, the text as typed.
    if (n.overflow) return capi::RefuseIntegerText(error, subject, text, size, min, max);
    if (!common::IntegerInRange(n.negative, n.magnitude, min, max))
        return capi::RefuseIntegerValue(error, subject, n.negative, n.magnitude, min, max);
    *value = common::IntegerBits(n.negative, n.magnitude);
    return VOSTREL_OK;
}

int vostrel_check_integer(const char* subject, int negative, uint64_t magnitude, int64_t min,
                          uint64_t max, vostrel_error* error) {
    if (!common::IntegerRangeUsable(min, max)) return capi::RefuseIntegerRange(error, min, max);
    if (!common::IntegerInRange(negative != 0, magnitude, min, max))
        return capi::RefuseIntegerValue(error, subject, negative != 0, magnitude, min, max);
    return VOSTREL_OK;
}

// ---- Hexadecimal bytes

int vostrel_parse_hex_bytes(const char* text, size_t size, uint8_t* out, size_t capacity,
                            size_t* length, vostrel_error* error) {
    if (text == nullptr && size != 0) return capi::RefuseNullText(error, "text", size);
    if (out == nullptr && capacity != 0) return capi::RefuseNullResult(error, "out");
    if (length == nullptr) return capi::RefuseNullResult(error, "length");
    text = TextOr(text);
    const common::HexBytesText r = common::ReadHexBytesText(text, size);
    switch (r.fault) {
        case common::HexBytesFault::kNotDigit:
            return capi::RefuseHexDigit(error, text, size, r.bad_at);
        case common::HexBytesFault::kNoDigits:
            return capi::RefuseHexNoDigits(error, text, r.group, r.group_at);
        case common::HexBytesFault::kWholeBytes:
            return capi::RefuseHexGroup(error, text, r.group, r.group_at, r.group_size);
        case common::HexBytesFault::kOddDigits:
            return capi::RefuseHexOddDigits(error, r.digits);
        case common::HexBytesFault::kNone:
            break;
    }
    const std::size_t count = r.digits / 2;
    if (count > capacity) return capi::RefuseHexCapacity(error, count, capacity);
    if (count != 0) common::WriteHexBytes(text, size, out);
    *length = count;
    return VOSTREL_OK;
}

// ---- Code pages

size_t vostrel_encoding_count(void) {
    return cp::EncodingCount();
}

int vostrel_encoding_find(const char* name, size_t size, size_t* index, vostrel_error* error) {
    if (name == nullptr && size != 0) return capi::RefuseNullText(error, "name", size);
    if (index == nullptr) return capi::RefuseNullResult(error, "index");
    name = TextOr(name);
    const std::size_t found = cp::FindEncodingIndex({name, size});
    if (found == cp::kNoEncoding) return capi::RefuseEncodingName(error, name, size);
    *index = found;
    return VOSTREL_OK;
}

size_t vostrel_encoding_name(size_t index, char text[VOSTREL_ENCODING_LABEL_CAPACITY]) {
    if (text == nullptr) return 0;
    return cp::EncodingName(index, *reinterpret_cast<char(*)[cp::kEncodingLabelChars]>(text));
}

size_t vostrel_encoding_label(size_t index, char text[VOSTREL_ENCODING_LABEL_CAPACITY]) {
    if (text == nullptr) return 0;
    return cp::EncodingLabel(index, *reinterpret_cast<char(*)[cp::kEncodingLabelChars]>(text));
}

int vostrel_encode(size_t index, const char* subject, const char* text, size_t size, char* out,
                   size_t capacity, size_t* length, vostrel_error* error) {
    if (index >= cp::EncodingCount()) return capi::RefuseEncodingIndex(error, index);
    if (text == nullptr && size != 0) return capi::RefuseNullText(error, "text", size);
    if (out == nullptr && capacity != 0) return capi::RefuseNullResult(error, "out");
    if (length == nullptr) return capi::RefuseNullResult(error, "length");
    text = TextOr(text);
    const std::size_t valid = common::Utf8Prefix(text, size);
    if (valid != size)
        return capi::RefuseUtf8(error, subject, common::CharacterNumber(text, valid), index);
    char none = 0;
    std::size_t bad = 0;
    const auto written = cp::Encode(std::string_view(text, size), cp::CodePageOf(index),
                                    out != nullptr ? out : &none, capacity, bad);
    if (!written) {
        return bad == 0 ? capi::RefuseCapacity(error, subject, capacity, index)
                        : capi::RefuseUnwritable(error, subject, bad, index);
    }
    *length = *written;
    return VOSTREL_OK;
}

}  // extern "C"
