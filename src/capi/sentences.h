// The sentence of every refusal the library makes, written once: each function fills a C API
// error record (when the caller passed one) with the kind, the place at fault, where the reason
// begins and the whole sentence, and returns the kind. Every surface (the C API, the C++ API over
// it, the Python package, the WebAssembly module, the tool) gives these sentences as they are.
// Nothing is allocated and no C library is called, so the WebAssembly module links them too.
// Inputs appear quoted by the one rule of common/quote.h; secrets never appear.
#pragma once

#include <cstddef>
#include <cstdint>

#include "password/password.h"
#include "time/iso8601.h"
#include "time/records.h"
#include "vostrel/vostrel.h"

namespace vostrel::capi {

// VOSTREL_ERROR_ARGUMENT: a null pointer for a text of size bytes, or for a result.
int RefuseNullText(vostrel_error* error, const char* what, std::size_t size);
int RefuseNullResult(vostrel_error* error, const char* what);
// VOSTREL_ERROR_ARGUMENT: a null pointer for a record the call reads.
int RefuseNullRecord(vostrel_error* error, const char* what);

// VOSTREL_ERROR_NAME or VOSTREL_ERROR_PASSWORD: the credential operation's refusal (status is
// not kDone).
int RefuseCredential(vostrel_error* error, password::CredentialStatus status);

// VOSTREL_ERROR_KEY for a key text of size bytes that the strict reading refused: the count of
// characters, or the first that is no digit.
int RefuseStrictKey(vostrel_error* error, const char* text, std::size_t size);
// VOSTREL_ERROR_KEY for a key text the lenient reading refused.
int RefuseLenientKey(vostrel_error* error, const char* text, std::size_t size);

// VOSTREL_ERROR_ANSWER for a text that is no digest text; subject is "answer" or "digest text".
int RefuseAnswerText(vostrel_error* error, const char* subject,
                     password::AnswerTextProblem problem);
// VOSTREL_ERROR_MISMATCH: a well-formed answer that is not the right one.
int RefuseMismatch(vostrel_error* error);

// VOSTREL_ERROR_FIELD for info fields that do not fit their bits (info_fields_fit is false).
int RefuseInfoFields(vostrel_error* error, const time::InfoFields& fields);
// VOSTREL_ERROR_FIELD for millis beyond 0 to 999, which no ISO 8601 time has.
int RefuseIso8601Millis(vostrel_error* error, std::int64_t millis);
// VOSTREL_ERROR_RANGE for an offset of whole hours that has no ISO 8601 text.
int RefuseIso8601Offset(vostrel_error* error, std::int32_t offset_hours);

// VOSTREL_ERROR_FIELD for a bigtime's millis above 999 or low bits above 16; VOSTREL_ERROR_RANGE
// for a moment a bigtime cannot hold.
int RefuseBigtimeMillis(vostrel_error* error, std::uint32_t millis);
int RefuseBigtimeLowBits(vostrel_error* error, std::uint32_t low_bits);
int RefuseBigtimeMoment(vostrel_error* error, std::int64_t seconds, std::uint32_t millis);

// VOSTREL_ERROR_ISO8601 for a text parse_iso8601 refused (moment.error is not kNone), and for a
// moment with a fraction where a goto time is read.
int RefuseIso8601(vostrel_error* error, const char* text, std::size_t size,
                  const time::Iso8601Moment& moment);
int RefuseGotoFraction(vostrel_error* error, const char* text, std::size_t size);
// VOSTREL_ERROR_ISO8601 for a moment with a fraction where a time_t is read, and for a moment
// written at an offset (offset_minutes) that is not a time_u's fields' own (offset_hours).
int RefuseTimeTFraction(vostrel_error* error, const char* text, std::size_t size);
int RefuseTimeUOffset(vostrel_error* error, const char* text, std::size_t size,
                      std::int32_t offset_minutes, std::int32_t offset_hours);

// VOSTREL_ERROR_RANGE for size bytes where a record (named by subject, "record" when null) is
// expected bytes.
int RefuseRecordSize(vostrel_error* error, const char* subject, std::size_t size,
                     std::size_t expected);

// VOSTREL_ERROR_ENCODING for a name no encoding has; VOSTREL_ERROR_ARGUMENT for an index beyond
// the encodings.
int RefuseEncodingName(vostrel_error* error, const char* name, std::size_t size);
int RefuseEncodingIndex(vostrel_error* error, std::size_t index);
// For a text written in encoding index: VOSTREL_ERROR_UTF8 naming the character that is no
// UTF-8, VOSTREL_ERROR_UNWRITABLE the first one the encoding has no bytes for, and
// VOSTREL_ERROR_ARGUMENT when the result takes more than capacity bytes.
// subject names the text ("text" when null).
int RefuseUtf8(vostrel_error* error, const char* subject, std::size_t character, std::size_t index);
int RefuseUnwritable(vostrel_error* error, const char* subject, std::size_t character,
                     std::size_t index);
int RefuseCapacity(vostrel_error* error, const char* subject, std::size_t capacity,
                   std::size_t index);

// For an integer a person typed (common/integer.h), named by subject ("number" when null):
// VOSTREL_ERROR_NUMBER for a text that is no integer, with the byte of its first bad character;
// VOSTREL_ERROR_RANGE for one outside [min, max]: the value in decimal, or the text as typed for
// a magnitude beyond 64 bits.
int RefuseInteger(vostrel_error* error, const char* subject, const char* text, std::size_t size,
                  std::size_t bad_at);
int RefuseIntegerText(vostrel_error* error, const char* subject, const char* text, std::size_t size,
                      std::int64_t min, std::uint64_t max);
int RefuseIntegerValue(vostrel_error* error, const char* subject, bool negative,
                       std::uint64_t magnitude, std::int64_t min, std::uint64_t max);
// VOSTREL_ERROR_ARGUMENT for an empty range.
int RefuseIntegerRange(vostrel_error* error, std::int64_t min, std::uint64_t max);

// For a hexadecimal text of bytes (common/hex_bytes.h): VOSTREL_ERROR_NUMBER for a character
// that is no digit (its byte bad_at), a group that is only its 0x (at group_at), a group that
// is no whole bytes, or an odd count of digits; VOSTREL_ERROR_ARGUMENT when the bytes take more
// than capacity.
int RefuseHexDigit(vostrel_error* error, const char* text, std::size_t size, std::size_t bad_at);
int RefuseHexNoDigits(vostrel_error* error, const char* text, std::size_t group,
                      std::size_t group_at);
int RefuseHexGroup(vostrel_error* error, const char* text, std::size_t group, std::size_t group_at,
                   std::size_t group_size);
int RefuseHexOddDigits(vostrel_error* error, std::size_t digits);
int RefuseHexCapacity(vostrel_error* error, std::size_t count, std::size_t capacity);

}  // namespace vostrel::capi
