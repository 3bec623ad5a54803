// The contract between the WebAssembly module and the package's JavaScript, written once: the
// statuses the entries return, where each result lies in the result area, the ISO 8601 error
// numbers, the constants the package needs and the core's sentences it gives. The module exports
// all of it by name (vostrel_contract, vostrel_texts), so the JavaScript reads every number and
// sentence from the module and agrees on none by position or by a literal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codepage/code_pages.h"
#include "password/digest.h"
#include "password/key_text.h"
#include "password/password.h"
#include "time/calendar.h"
#include "time/iso8601.h"
#include "time/records.h"

namespace vostrel::wasm {

// What an entry returns. A credential entry's refusals are the core's own statuses.
enum Status : std::int32_t {
    kDone = static_cast<std::int32_t>(password::CredentialStatus::kDone),
    // a zero byte in the name, where the version reads it
    kNameHoldsZero = static_cast<std::int32_t>(password::CredentialStatus::kNameHoldsZero),
    // a zero byte in the password
    kPasswordHoldsZero = static_cast<std::int32_t>(password::CredentialStatus::kPasswordHoldsZero),
    kWrongAnswer = 10,      // verify: not the right answer (a malformed one included)
    kKeyLength = 11,        // strict key: not twelve characters
    kKeyNotHex = 12,        // strict key: a character that is no hexadecimal digit (kBadChar)
    kKeyUnread = 13,        // lenient key: a zero byte or the end within the first twelve
    kEncodingUnknown = -1,  // an encoding's name: none of the library's
    kUnwritable = -2,       // encode: a character the code page lacks (its number in kBadChar)
};

// The result area: bytes, and 32-bit words from its start.
inline constexpr std::size_t kResultBytes = 64;
enum ResultLayout : std::int32_t {
    kDigestAt = 0,        // the 16 bytes of a digest
    kDigestTextAt = 16,   // the 32 characters of a digest text or a password string
    kKeyAt = 0,           // the six bytes of a key read
    kKeyTextAt = 0,       // the twelve characters of a key's text
    kIsoTextAt = 0,       // an ISO 8601 text
    kBadChar = 0,         // word: the position (from 0) of a key text's first bad character
    kAnswerAt = 0,        // word: an answer text's count or place of characters (its fault's)
    kEncodingTextAt = 0,  // an encoding's name or label
    kRecordBytesAt = 0,   // the bytes of a record written
};
static_assert(kDigestTextAt >= static_cast<std::int32_t>(vostrel::password::kDigestBytes) &&
              kDigestTextAt + vostrel::password::kDigestTextChars <= kResultBytes &&
              vostrel::time::kMaxIso8601Chars <= kResultBytes &&
              vostrel::codepage::kEncodingLabelChars <= kResultBytes &&
              vostrel::time::kTimeUBytes <= kResultBytes);

// The words of a breakdown, in struct tm's order and counts (month from 0, year from 1900).
enum TmWord : std::int32_t {
    kTmSec,
    kTmMin,
    kTmHour,
    kTmMday,
    kTmMon,
    kTmYear,
    kTmWday,
    kTmYday,
    kTmIsdst,
    kTmWords
};
// The words of a time_u.
enum TimeUWord : std::int32_t { kTimeUInfo, kTimeUSeconds, kTimeUWords };
// The fields of an info word.
enum InfoWord : std::int32_t { kInfoFlags, kInfoDstHours, kInfoZoneHours, kInfoMillis, kInfoWords };
// The fields of an ISO 8601 text read, as written (month 1 to 12), then the UTC seconds and the
// days of its month (when the month is 1 to 12 and the year 1901 to 2038).
enum IsoWord : std::int32_t {
    kIsoYear,
    kIsoMonth,
    kIsoDay,
    kIsoHour,
    kIsoMinute,
    kIsoSecond,
    kIsoMillis,
    kIsoOffsetMinutes,
    kIsoHasOffset,
    kIsoSeconds,
    kIsoMonthDays,
    kIsoWords
};
static_assert(kIsoWords * 4 <= static_cast<std::int32_t>(kResultBytes));

// The ISO 8601 errors of the core's reader.
constexpr std::int32_t IsoError(time::Iso8601Error error) {
    return static_cast<std::int32_t>(error);
}
inline constexpr std::int32_t kIsoNone = IsoError(time::Iso8601Error::kNone),
                              kIsoPattern = IsoError(time::Iso8601Error::kPattern),
                              kIsoBadMonth = IsoError(time::Iso8601Error::kMonth),
                              kIsoRange = IsoError(time::Iso8601Error::kRange),
                              kIsoBadDay = IsoError(time::Iso8601Error::kDay),
                              kIsoBadHour = IsoError(time::Iso8601Error::kHour),
                              kIsoBadMinute = IsoError(time::Iso8601Error::kMinute),
                              kIsoBadSecond = IsoError(time::Iso8601Error::kSecond),
                              kIsoBadOffset = IsoError(time::Iso8601Error::kOffset);

// What is wrong with an answer text: the core's faults.
constexpr std::int32_t AnswerFault(password::AnswerTextFault fault) {
    return static_cast<std::int32_t>(fault);
}
inline constexpr std::int32_t kAnswerFine = AnswerFault(password::AnswerTextFault::kNone),
                              kAnswerLength = AnswerFault(password::AnswerTextFault::kLength),
                              kAnswerUpperCase = AnswerFault(password::AnswerTextFault::kUpperCase),
                              kAnswerNotHex = AnswerFault(password::AnswerTextFault::kNotHex);

// The core's facts that the package needs: the version rule, sizes, the info word's fields.
inline constexpr std::int32_t kDefaultVersion = password::kDefaultVersion,
                              kJoinedFormAbove = password::kJoinedFormAbove;
inline constexpr std::size_t kKeyBytes = password::kKeyBytes,
                             kKeyTextChars = password::kKeyTextChars,
                             kDigestBytes = password::kDigestBytes,
                             kDigestTextChars = password::kDigestTextChars,
                             kContextBytes = sizeof(password::DigestContext);
inline constexpr std::uint32_t kGotoFlag = time::kGotoFlag, kFlagsMask = time::kFlagsMask,
                               kDstMask = time::kDstMask, kZoneMask = time::kZoneMask,
                               kMillisShift = time::kMillisShift,
                               kMillisPerSecond = time::kMillisPerSecond;
inline constexpr std::int32_t kMaxIso8601OffsetHours = time::kMaxIso8601OffsetHours,
                              kNoMillis = time::kNoMillis;
inline constexpr std::size_t kInfoWordBytes = time::kInfoWordBytes,
                             kBigTimeBytes = time::kBigTimeBytes, kTimeUBytes = time::kTimeUBytes;

// The core's sentences that the package gives: each a reason, after the input it is about.
inline constexpr const char* kGotoFractionReason = time::kGotoFractionReason;
inline constexpr const char* kUnknownEncodingReason = codepage::kUnknownEncodingReason;

}  // namespace vostrel::wasm

// Every name of the contract, as the module exports them (each a 32-bit value).
// clang-format off
#define VOSTREL_WASM_CONTRACT(X)                                                                   \
    X(kDone) X(kNameHoldsZero) X(kPasswordHoldsZero) X(kWrongAnswer) X(kKeyLength) X(kKeyNotHex)   \
    X(kKeyUnread)                                                                                  \
    X(kResultBytes) X(kDigestAt) X(kDigestTextAt) X(kKeyAt) X(kKeyTextAt) X(kIsoTextAt)            \
    X(kBadChar) X(kAnswerAt)                                                                       \
    X(kAnswerFine) X(kAnswerLength) X(kAnswerUpperCase) X(kAnswerNotHex)                           \
    X(kTmSec) X(kTmMin) X(kTmHour) X(kTmMday) X(kTmMon) X(kTmYear) X(kTmWday) X(kTmYday)           \
    X(kTmIsdst) X(kTmWords)                                                                        \
    X(kTimeUInfo) X(kTimeUSeconds) X(kTimeUWords)                                                  \
    X(kInfoFlags) X(kInfoDstHours) X(kInfoZoneHours) X(kInfoMillis) X(kInfoWords)                  \
    X(kIsoYear) X(kIsoMonth) X(kIsoDay) X(kIsoHour) X(kIsoMinute) X(kIsoSecond) X(kIsoMillis)      \
    X(kIsoOffsetMinutes) X(kIsoHasOffset) X(kIsoSeconds) X(kIsoMonthDays) X(kIsoWords)             \
    X(kIsoNone) X(kIsoPattern) X(kIsoBadMonth) X(kIsoRange) X(kIsoBadDay) X(kIsoBadHour)           \
    X(kIsoBadMinute) X(kIsoBadSecond) X(kIsoBadOffset)                                             \
    X(kDefaultVersion) X(kJoinedFormAbove) X(kKeyBytes) X(kKeyTextChars) X(kDigestBytes)           \
    X(kDigestTextChars) X(kContextBytes)                                                           \
    X(kGotoFlag) X(kFlagsMask) X(kDstMask) X(kZoneMask) X(kMillisShift) X(kMillisPerSecond)        \
    X(kMaxIso8601OffsetHours) X(kNoMillis)                                                         \
    X(kEncodingUnknown) X(kUnwritable) X(kEncodingTextAt) X(kRecordBytesAt)                             \
    X(kInfoWordBytes) X(kBigTimeBytes) X(kTimeUBytes)
// Every sentence of the contract, as the module exports them (each a C text).
#define VOSTREL_WASM_TEXTS(X) X(kGotoFractionReason) X(kUnknownEncodingReason)
// clang-format on
