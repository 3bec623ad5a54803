// The WebAssembly module's exports: the core for JavaScript, over the module's own memory.
//
// The module imports nothing and has no allocator. The caller writes its inputs into the scratch
// area (vostrel_scratch) and reads results from the result area (vostrel_result); it clears both
// when a call is done. Texts come with their lengths and are never written. Every entry that
// handles a secret does its work apart and burns the stack that work used, as the DLL's exports
// do, so that no copy of a password, key or first digest stays in the module's memory.
//
// What each entry returns and where its results lie is the contract of contract.h, which the
// module exports by name (vostrel_contract).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "contract.h"

#include "codepage/code_pages.h"
#include "common/constant_time.h"
#include "common/hex.h"
#include "password/digest.h"
#include "password/key_text.h"
#include "password/password.h"
#include "platform/burn.h"
#include "platform/stack_depth.h"
#include "time/calendar.h"
#include "time/iso8601.h"
#include "time/records.h"

#define VOSTREL_EXPORT(name) extern "C" __attribute__((export_name(#name), visibility("default")))

// The linker's symbol for the first byte past the stack and the data.
extern "C" unsigned char
    __heap_base;  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)

namespace {

namespace pw = vostrel::password;
namespace cal = vostrel::time;
using namespace vostrel::wasm;  // NOLINT(google-build-using-namespace): the contract's names

constexpr std::size_t kPageBytes = 65536;

// Where results are written: digest texts, raw digests, keys, fields, ISO 8601 texts.
alignas(16) unsigned char g_result[kResultBytes];

char* ResultText(std::int32_t at) {
    return reinterpret_cast<char*>(g_result) + at;
}

// The contract by name, for the package's JavaScript: pairs of a name (a C text) and a value,
// ended by a null name.
struct ContractEntry {
    const char* name;
    std::int32_t value;
};
#define VOSTREL_CONTRACT_ENTRY(name) {#name, static_cast<std::int32_t>(vostrel::wasm::name)},
constexpr ContractEntry kContract[] = {VOSTREL_WASM_CONTRACT(VOSTREL_CONTRACT_ENTRY){nullptr, 0}};
#undef VOSTREL_CONTRACT_ENTRY

// The contract's sentences by name: pairs of a name and a text (C texts), ended by a null name.
struct TextEntry {
    const char* name;
    const char* text;
};
#define VOSTREL_TEXT_ENTRY(name) {#name, vostrel::wasm::name},
constexpr TextEntry kTexts[] = {VOSTREL_WASM_TEXTS(VOSTREL_TEXT_ENTRY){nullptr, nullptr}};
#undef VOSTREL_TEXT_ENTRY

template <auto Work, typename... Args>
auto Burned(Args... args) {
    return vostrel::platform::BurnedCall<vostrel::platform::kSecretStackBytes, Work>(args...);
}

const pw::KeyBytes* KeyAt(const std::uint8_t* key) {
    // KeyBytes is an array of six bytes: the caller's six bytes are one.
    return reinterpret_cast<const pw::KeyBytes*>(key);
}

// The core's credential operation over the module's texts: kDone, or the core's status for a
// zero byte in the name or in the password (the contract's statuses are the core's).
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
    if (status == kDone) std::memcpy(ResultText(kDigestTextAt), out, sizeof out);
    return status;
}

std::int32_t LoginAnswer(const char* name, std::size_t name_size, const char* password,
                         std::size_t password_size, std::uint32_t challenge,
                         const std::uint8_t* key, std::int32_t version) {
    char answer[pw::kDigestTextChars];
    const std::int32_t status =
        Credential(answer, name, name_size, password, password_size, &challenge, key, version);
    if (status == kDone) std::memcpy(ResultText(kDigestTextAt), answer, sizeof answer);
    return status;
}

// kDone for the right answer; kWrongAnswer for any other, a malformed one included (a server
// checks what a client sent, which may be anything).
std::int32_t VerifyLoginAnswer(const char* name, std::size_t name_size, const char* password,
                               std::size_t password_size, std::uint32_t challenge,
                               const std::uint8_t* key, std::int32_t version, const char* answer,
                               std::size_t answer_size) {
    char expected[pw::kDigestTextChars];
    const std::int32_t status =
        Credential(expected, name, name_size, password, password_size, &challenge, key, version);
    if (status != kDone) return status;
    // The expected answer is a digest text, so an answer equal to it is one: the comparison alone
    // decides, over every byte, and its verdict is the result.
    if (answer_size != sizeof expected) return kWrongAnswer;
    return vostrel::common::ConstantTimeEqual(expected, answer, sizeof expected) ? kDone
                                                                                 : kWrongAnswer;
}

// What is wrong with an answer text (kAnswerFine when nothing), with the count or place of
// characters in the word kAnswerAt. An answer is no secret: nothing to burn.
std::int32_t AnswerTextProblem(const char* answer, std::size_t size) {
    const pw::AnswerTextProblem problem = pw::AnswerTextProblemOf(answer, size);
    const auto at = static_cast<std::int32_t>(problem.at);
    std::memcpy(g_result + 4 * kAnswerAt, &at, sizeof at);
    return AnswerFault(problem.fault);
}

// The digest text, and the 16 bytes it writes.
std::int32_t DigestText(const std::uint8_t* data, std::size_t size, const std::uint8_t* key) {
    char* text = ResultText(kDigestTextAt);
    pw::MakeDigestText(text, data, size, KeyAt(key));
    for (std::size_t i = 0; i < pw::kDigestBytes; ++i) {
        g_result[kDigestAt + i] =
            static_cast<unsigned char>(vostrel::common::HexDigitValue(text[2 * i]) << 4 |
                                       vostrel::common::HexDigitValue(text[2 * i + 1]));
    }
    return kDone;
}

std::int32_t DigestStart(pw::DigestContext* context, const std::uint8_t* key) {
    pw::DigestInit(*context, key);
    return kDone;
}

std::int32_t DigestMore(pw::DigestContext* context, const std::uint8_t* data, std::size_t size) {
    pw::DigestUpdateAll(*context, data, size);
    return kDone;
}

// The 16 digest bytes, then their 32-character text; the context wiped.
std::int32_t DigestEnd(pw::DigestContext* context) {
    pw::DigestFinal(g_result + kDigestAt, *context);
    pw::DigestToHex(ResultText(kDigestTextAt), g_result + kDigestAt);
    return kDone;
}

// kDone when read (the six bytes at kKeyAt); kKeyLength when the text is not twelve characters
// long; kKeyNotHex with the position of the first character that is no hexadecimal digit in the
// word kBadChar.
std::int32_t KeyParse(const char* text, std::size_t size) {
    pw::KeyBytes key{};
    const pw::StrictKeyText read = pw::StrictKeyFromText(text, size, key);
    if (!read.read) {
        if (size != pw::kKeyTextChars) return kKeyLength;
        const auto bad = static_cast<std::int32_t>(read.bad_char);
        std::memcpy(g_result + 4 * kBadChar, &bad, sizeof bad);
        return kKeyNotHex;
    }
    std::memcpy(g_result + kKeyAt, key.data(), key.size());
    return kDone;
}

// kDone when read as the exports read a key text (the six bytes at kKeyAt), kKeyUnread when a
// zero byte or the end comes within the first twelve characters.
std::int32_t KeyLenient(const char* text, std::size_t size) {
    pw::KeyBytes key{};
    if (!pw::LenientKeyFromText(text, size, key)) return kKeyUnread;
    std::memcpy(g_result + kKeyAt, key.data(), key.size());
    return kDone;
}

// Twelve upper-case hexadecimal digits of six key bytes, at kKeyTextAt.
std::int32_t KeyText(const std::uint8_t* key) {
    char* text = ResultText(kKeyTextAt);
    for (std::size_t i = 0; i < pw::kKeyBytes; ++i) {
        text[2 * i] = vostrel::common::HexDigitChar(key[i] >> 4u, true);
        text[2 * i + 1] = vostrel::common::HexDigitChar(key[i] & 15u, true);
    }
    return kDone;
}

void PutWords(const std::int32_t* words, std::size_t count) {
    std::memcpy(g_result, words, count * sizeof *words);
}

// Writes a UTF-8 text in place in the code page of encoding `index`: the size written, or
// kUnwritable with the number of the first character the code page lacks in the word kBadChar
// (the text then wiped). A code page takes no more bytes for a character than UTF-8 does, and
// each character is read before its bytes are written, so the text can be its own output.
std::int32_t EncodeInPlace(std::size_t index, char* text, std::size_t size) {
    std::size_t bad = 0;
    const auto written = vostrel::codepage::Encode(
        {text, size}, vostrel::codepage::CodePageOf(index), text, size, bad);
    if (written) return static_cast<std::int32_t>(*written);
    const auto at = static_cast<std::int32_t>(bad);
    std::memcpy(g_result + 4 * kBadChar, &at, sizeof at);
    return kUnwritable;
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

// The contract's names and values: pairs of a name's address and a 32-bit value, ended by a
// null name.
VOSTREL_EXPORT(vostrel_contract) const void* vostrel_contract() {
    return kContract;
}

// The contract's sentences: pairs of a name's address and a text's, ended by a null name.
VOSTREL_EXPORT(vostrel_texts) const void* vostrel_texts() {
    return kTexts;
}

// ---- the password strings (results: at kDigestTextAt); kNameHoldsZero, kPasswordHoldsZero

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

// kDone the right answer, kWrongAnswer any other text; answer is read only when answer_size is
// 32.
VOSTREL_EXPORT(vostrel_verify_login_answer)
std::int32_t vostrel_verify_login_answer(const char* name, std::size_t name_size,
                                         const char* password, std::size_t password_size,
                                         std::uint32_t challenge, const std::uint8_t* key,
                                         std::int32_t version, const char* answer,
                                         std::size_t answer_size) {
    return Burned<VerifyLoginAnswer>(name, name_size, password, password_size, challenge, key,
                                     version, answer, answer_size);
}

// What is wrong with an answer text, as the contract's kAnswer faults.
VOSTREL_EXPORT(vostrel_answer_text_problem)
std::int32_t vostrel_answer_text_problem(const char* answer, std::size_t size) {
    return AnswerTextProblem(answer, size);
}

// ---- the digest (a null key is none)

VOSTREL_EXPORT(vostrel_digest_text)
std::int32_t vostrel_digest_text(const std::uint8_t* data, std::size_t size,
                                 const std::uint8_t* key) {
    return Burned<DigestText>(data, size, key);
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

// ---- time (fields: words of the result area, at the contract's indices)

VOSTREL_EXPORT(vostrel_breakdown) void vostrel_breakdown(std::int32_t seconds) {
    const cal::TmFields t = cal::breakdown(seconds);
    std::int32_t words[kTmWords];
    words[kTmSec] = t.sec;
    words[kTmMin] = t.min;
    words[kTmHour] = t.hour;
    words[kTmMday] = t.mday;
    words[kTmMon] = t.mon;
    words[kTmYear] = t.year;
    words[kTmWday] = t.wday;
    words[kTmYday] = t.yday;
    words[kTmIsdst] = t.isdst;
    PutWords(words, kTmWords);
}

VOSTREL_EXPORT(vostrel_local_seconds)
std::int32_t vostrel_local_seconds(std::int32_t seconds, std::uint32_t info) {
    return cal::local_seconds(seconds, cal::unpack_info(info));
}

VOSTREL_EXPORT(vostrel_time_u_of_bigtime) void vostrel_time_u_of_bigtime(std::uint64_t value) {
    const cal::TimeUWords t = cal::time_u_of_bigtime(value);
    std::int32_t words[kTimeUWords];
    words[kTimeUInfo] = static_cast<std::int32_t>(t.info);
    words[kTimeUSeconds] = t.seconds;
    PutWords(words, kTimeUWords);
}

VOSTREL_EXPORT(vostrel_bigtime_whole_seconds)
std::uint64_t vostrel_bigtime_whole_seconds(std::uint64_t value) {
    return cal::bigtime_whole_seconds(value);
}

VOSTREL_EXPORT(vostrel_unpack_info) void vostrel_unpack_info(std::uint32_t word) {
    const cal::InfoFields f = cal::unpack_info(word);
    std::int32_t words[kInfoWords];
    words[kInfoFlags] = static_cast<std::int32_t>(f.flags);
    words[kInfoDstHours] = static_cast<std::int32_t>(f.dst_hours);
    words[kInfoZoneHours] = f.zone_hours;
    words[kInfoMillis] = static_cast<std::int32_t>(f.millis);
    PutWords(words, kInfoWords);
}

VOSTREL_EXPORT(vostrel_pack_info)
std::uint32_t vostrel_pack_info(std::uint32_t flags, std::uint32_t dst_hours,
                                std::int32_t zone_hours, std::uint32_t millis) {
    return cal::pack_info({flags, dst_hours, zone_hours, millis});
}

// The text of a moment at kIsoTextAt: its UTC seconds, millis 0 to 999 or kNoMillis, 'Z' when
// utc, else its clock reading at the offset and the offset. Returns its length; 0 when millis or
// the offset cannot be written.
VOSTREL_EXPORT(vostrel_format_iso8601)
std::size_t vostrel_format_iso8601(std::int32_t seconds, std::int32_t millis, bool utc,
                                   std::int32_t offset_hours) {
    if (millis < cal::kNoMillis || millis >= static_cast<std::int32_t>(cal::kMillisPerSecond))
        return 0;
    if (!utc && !cal::iso8601_offset_writable(offset_hours)) return 0;
    return cal::format_iso8601(ResultText(kIsoTextAt), seconds, millis, utc, offset_hours);
}

// Reads a text; returns its ISO 8601 error number (kIsoNone when read) and the kIsoWords fields
// in the result area.
VOSTREL_EXPORT(vostrel_parse_iso8601)
std::int32_t vostrel_parse_iso8601(const char* text, std::size_t size) {
    const cal::Iso8601Moment m = cal::parse_iso8601(text, size);
    std::int32_t words[kIsoWords];
    words[kIsoYear] = m.year;
    words[kIsoMonth] = m.month;
    words[kIsoDay] = m.day;
    words[kIsoHour] = m.hour;
    words[kIsoMinute] = m.minute;
    words[kIsoSecond] = m.second;
    words[kIsoMillis] = m.millis;
    words[kIsoOffsetMinutes] = m.offset_minutes;
    words[kIsoHasOffset] = m.has_offset ? 1 : 0;
    words[kIsoSeconds] = m.seconds;
    words[kIsoMonthDays] =
        m.error >= cal::Iso8601Error::kDay ? cal::days_in_month(m.year - 1900, m.month - 1) : 0;
    PutWords(words, kIsoWords);
    return static_cast<std::int32_t>(m.error);
}

// ---- the encodings (0 is UTF-8, then the code pages)

VOSTREL_EXPORT(vostrel_encoding_count) std::size_t vostrel_encoding_count() {
    return vostrel::codepage::EncodingCount();
}

// The encoding a name gives, or kEncodingUnknown.
VOSTREL_EXPORT(vostrel_encoding_find)
std::int32_t vostrel_encoding_find(const char* name, std::size_t size) {
    const std::size_t index = vostrel::codepage::FindEncodingIndex({name, size});
    return index == vostrel::codepage::kNoEncoding ? kEncodingUnknown
                                                   : static_cast<std::int32_t>(index);
}

// The name ("cp1252") of an encoding at kEncodingTextAt; its length.
VOSTREL_EXPORT(vostrel_encoding_name) std::size_t vostrel_encoding_name(std::size_t index) {
    char name[vostrel::codepage::kEncodingLabelChars];
    const std::size_t size = vostrel::codepage::EncodingName(index, name);
    std::memcpy(ResultText(kEncodingTextAt), name, size);
    return size;
}

// The name and other names ("cp932 (shift_jis)") of an encoding at kEncodingTextAt; its length.
VOSTREL_EXPORT(vostrel_encoding_label) std::size_t vostrel_encoding_label(std::size_t index) {
    char label[vostrel::codepage::kEncodingLabelChars];
    const std::size_t size = vostrel::codepage::EncodingLabel(index, label);
    std::memcpy(ResultText(kEncodingTextAt), label, size);
    return size;
}

// A name's or a password's UTF-8 text written in place in an encoding (EncodeInPlace).
VOSTREL_EXPORT(vostrel_encode)
std::int32_t vostrel_encode(std::size_t index, char* text, std::size_t size) {
    return Burned<EncodeInPlace>(index, text, size);
}

// ---- the records as bytes (little: least significant byte first)

VOSTREL_EXPORT(vostrel_time_u_from_bytes)
void vostrel_time_u_from_bytes(const std::uint8_t* bytes, bool little) {
    std::uint8_t record[cal::kTimeUBytes];
    std::memcpy(record, bytes, sizeof record);
    const cal::TimeUWords t = cal::time_u_from_bytes(record, little);
    std::int32_t words[kTimeUWords];
    words[kTimeUInfo] = static_cast<std::int32_t>(t.info);
    words[kTimeUSeconds] = t.seconds;
    PutWords(words, kTimeUWords);
}

// The kTimeUBytes bytes of a time_u at kRecordBytesAt.
VOSTREL_EXPORT(vostrel_time_u_to_bytes)
void vostrel_time_u_to_bytes(std::uint32_t info, std::int32_t seconds, bool little) {
    std::uint8_t record[cal::kTimeUBytes];
    cal::time_u_to_bytes({info, seconds}, record, little);
    std::memcpy(g_result + kRecordBytesAt, record, sizeof record);
}

VOSTREL_EXPORT(vostrel_bigtime_from_bytes)
std::uint64_t vostrel_bigtime_from_bytes(const std::uint8_t* bytes, bool little) {
    return cal::word_from_bytes(bytes, cal::kBigTimeBytes, little);
}

// The kBigTimeBytes bytes of a bigtime at kRecordBytesAt.
VOSTREL_EXPORT(vostrel_bigtime_to_bytes)
void vostrel_bigtime_to_bytes(std::uint64_t value, bool little) {
    cal::word_to_bytes(value, g_result + kRecordBytesAt, cal::kBigTimeBytes, little);
}

VOSTREL_EXPORT(vostrel_info_from_bytes)
std::uint32_t vostrel_info_from_bytes(const std::uint8_t* bytes, bool little) {
    return static_cast<std::uint32_t>(cal::word_from_bytes(bytes, cal::kInfoWordBytes, little));
}

// The kInfoWordBytes bytes of an info word at kRecordBytesAt.
VOSTREL_EXPORT(vostrel_info_to_bytes) void vostrel_info_to_bytes(std::uint32_t word, bool little) {
    cal::word_to_bytes(word, g_result + kRecordBytesAt, cal::kInfoWordBytes, little);
}

// NOLINTEND(readability-identifier-naming)
