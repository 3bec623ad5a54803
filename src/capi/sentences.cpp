#include "capi/sentences.h"

#include "codepage/code_pages.h"
#include "common/characters.h"
#include "common/constant_time.h"
#include "common/hex.h"
#include "common/quote.h"
#include "password/key_text.h"

namespace vostrel::capi {
namespace {

namespace cal = time;
namespace pw = password;

constexpr char kIso8601Subject[] = "bad date and time ";
constexpr char kIso8601Pattern[] =
    "expected YYYY-MM-DDTHH:MM:SS, with .mmm and Z or +HH:MM optional (no zone is UTC), for "
    "example 2000-02-29T12:30:15Z";
constexpr char kIso8601Range[] = "outside the 32-bit count of seconds, ";
constexpr char kEncodingSubject[] = "encoding ";
constexpr char kNumberSubject[] = "number";
constexpr char kNotANumber[] =
    "is not a number: decimal, or hexadecimal after 0x, with no sign but a minus";
constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

// The longest sentence that quotes an input fits the record, whatever the input: the fixed words
// of each, the quoted input at its longest, and room for three numbers of 20 digits.
constexpr std::size_t kNumbersRoom = 3 * 20;
constexpr std::size_t kMonthRoom =
    sizeof "September" + sizeof "there is no day  in  (it has  days)";
static_assert(sizeof kIso8601Subject + common::kMostQuotedBytes + sizeof ": " +
                      (sizeof kIso8601Pattern > kMonthRoom ? sizeof kIso8601Pattern : kMonthRoom) +
                      kNumbersRoom <
                  VOSTREL_MESSAGE_CAPACITY &&
              sizeof kIso8601Subject + common::kMostQuotedBytes + sizeof ": " +
                      sizeof kIso8601Range + 2 * cal::kMaxIso8601Chars + sizeof " to " <
                  VOSTREL_MESSAGE_CAPACITY &&
              common::kMostQuotedBytes + sizeof " " + sizeof cal::kGotoFractionReason <
                  VOSTREL_MESSAGE_CAPACITY &&
              sizeof kEncodingSubject + common::kMostQuotedBytes + sizeof " " +
                      sizeof codepage::kUnknownEncodingReason <
                  VOSTREL_MESSAGE_CAPACITY &&
              common::kMostQuotedBytes + sizeof " " + sizeof kNotANumber <
                  VOSTREL_MESSAGE_CAPACITY &&
              common::kMostQuotedBytes + sizeof " " + sizeof cal::kTimeTFractionReason <
                  VOSTREL_MESSAGE_CAPACITY &&
              sizeof "group , , is no whole bytes: a byte is two hexadecimal digits" +
                      common::kMostQuotedBytes + kNumbersRoom <
                  VOSTREL_MESSAGE_CAPACITY);

// A sentence being written into the caller's record, or nowhere when the caller passed none.
class Sentence {
  public:
    Sentence(vostrel_error* error, int kind)
        : error_(error),
          kind_(kind),
          w{error != nullptr ? error->message : nullptr,
            error != nullptr ? sizeof error->message : 0} {}
    // The reason begins here.
    void reason() { reason_at_ = w.size; }
    // Fills the record; the kind.
    int end(std::size_t place = 0) {
        if (error_ != nullptr) {
            error_->kind = kind_;
            error_->place = place;
            error_->reason_at = reason_at_;
            error_->length = w.finish();
        }
        return kind_;
    }

  private:
    vostrel_error* error_;
    int kind_;
    std::size_t reason_at_ = 0;

  public:
    common::MessageWriter w;
};

// The longest name of a caller's parameter a sentence gives.
constexpr std::size_t kMostSubjectChars = 32;

// The caller's name for what a sentence is about ("password", "TimeU.fromDate"), or fallback
// when it gives none, or gives one that is no plain name: only printable ASCII other than quotes
// and backslashes, at most kMostSubjectChars of it, goes into a message unquoted.
void SubjectName(common::MessageWriter& w, const char* subject, const char* fallback) {
    std::size_t n = 0;
    if (subject != nullptr) {
        for (; n <= kMostSubjectChars && subject[n] != '\0'; ++n) {
            const char c = subject[n];
            if (c < ' ' || c > '~' || c == '"' || c == '\\') break;
        }
    }
    const bool plain = n > 0 && n <= kMostSubjectChars && subject[n] == '\0';
    w.text(plain ? subject : fallback);
}

// The text a sentence is about, as the caller names it, or "text".
void Subject(common::MessageWriter& w, const char* subject) {
    SubjectName(w, subject, "text");
    w.text(": ");
}

// "cp1252", the name of an encoding.
void EncodingName(common::MessageWriter& w, std::size_t index) {
    char name[codepage::kEncodingLabelChars];
    w.bytes(name, codepage::EncodingName(index, name));
}

// "-23:59", an offset of whole hours and the minutes given.
void Offset(common::MessageWriter& w, std::int32_t hours, std::int32_t minutes) {
    w.put(hours < 0 ? '-' : '+');
    const std::int32_t h = hours < 0 ? -hours : hours;
    w.put(static_cast<char>('0' + h / 10));
    w.put(static_cast<char>('0' + h % 10));
    w.put(':');
    w.put(static_cast<char>('0' + minutes / 10));
    w.put(static_cast<char>('0' + minutes % 10));
}

// The UTC text of a moment, as the library writes it.
void Moment(common::MessageWriter& w, std::int32_t seconds) {
    char text[cal::kMaxIso8601Chars];
    w.bytes(text, cal::format_iso8601(text, seconds, cal::kNoMillis, true, 0));
}

// " out of range [low:high]" after a field's name and value.
void OutOfRange(Sentence& s, std::int64_t low, std::int64_t high) {
    s.w.put(' ');
    s.reason();
    s.w.text("out of range [");
    s.w.signed_decimal(low);
    s.w.put(':');
    s.w.signed_decimal(high);
    s.w.put(']');
}

// "challenge " or "number ": the caller's name for an integer, and a space.
void IntegerSubject(common::MessageWriter& w, const char* subject) {
    SubjectName(w, subject, kNumberSubject);
    w.put(' ');
}

// "is out of range: expected -2147483648 to 4294967295".
void IntegerRangeReason(Sentence& s, std::int64_t min, std::uint64_t max) {
    s.w.put(' ');
    s.reason();
    s.w.text("is out of range: expected ");
    s.w.signed_decimal(min);
    s.w.text(" to ");
    s.w.decimal(max);
}

}  // namespace

int RefuseNullText(vostrel_error* error, const char* what, std::size_t size) {
    Sentence s(error, VOSTREL_ERROR_ARGUMENT);
    Subject(s.w, what);
    s.reason();
    s.w.text("a null pointer with a size of ");
    s.w.decimal(size);
    s.w.text(", where a text is read");
    return s.end();
}

int RefuseNullResult(vostrel_error* error, const char* what) {
    Sentence s(error, VOSTREL_ERROR_ARGUMENT);
    Subject(s.w, what);
    s.reason();
    s.w.text("a null pointer, where the result is written");
    return s.end();
}

int RefuseNullRecord(vostrel_error* error, const char* what) {
    Sentence s(error, VOSTREL_ERROR_ARGUMENT);
    Subject(s.w, what);
    s.reason();
    s.w.text("a null pointer, where the record is read");
    return s.end();
}

int RefuseCredential(vostrel_error* error, pw::CredentialStatus status) {
    const bool name = status == pw::CredentialStatus::kNameHoldsZero;
    Sentence s(error, name ? VOSTREL_ERROR_NAME : VOSTREL_ERROR_PASSWORD);
    s.w.text(name ? "name: " : "password: ");
    s.reason();
    s.w.text("holds a zero byte, which no client can send");
    return s.end();
}

int RefuseStrictKey(vostrel_error* error, const char* text, std::size_t size) {
    // What is wrong and where, never the text itself: a key is a secret. A character beyond
    // ASCII is no hexadecimal digit, so the first byte that is none starts the first character
    // that is none. The text is looked at only for a record that is passed, and only once the
    // verdict is public: the sentence makes public what it says.
    if (error == nullptr) return VOSTREL_ERROR_KEY;
    common::DeclassifyText(text, size);
    Sentence s(error, VOSTREL_ERROR_KEY);
    s.w.text("key: ");
    s.reason();
    const std::size_t characters = common::CountCharacters(text, size);
    std::size_t place = 0;
    if (characters != pw::kKeyTextChars) {
        s.w.decimal(characters);
        s.w.text(" characters");
    } else {
        std::size_t bad = 0;
        while (common::HexDigitValue(text[bad]) >= 0) ++bad;
        place = common::CharacterNumber(text, bad);
        s.w.text("character ");
        s.w.decimal(place);
        s.w.text(" is not hexadecimal");
    }
    s.w.text(", expected exactly 12 hexadecimal digits (0-9, A-F)");
    return s.end(place);
}

int RefuseLenientKey(vostrel_error* error, const char* text, std::size_t size) {
    // The DLL's characters are bytes: it reads the first twelve, whatever they encode.
    if (error == nullptr) return VOSTREL_ERROR_KEY;
    common::DeclassifyText(text, size);
    Sentence s(error, VOSTREL_ERROR_KEY);
    s.w.text("key: ");
    s.reason();
    std::size_t zero = 0;
    while (zero < size && zero < pw::kKeyTextChars && text[zero] != '\0') ++zero;
    if (zero < size && zero < pw::kKeyTextChars) {
        s.w.text("a zero byte at character ");
        s.w.decimal(zero + 1);
        s.w.text(", within the 12 characters the DLL reads as a key, which gives no key there");
        return s.end(zero + 1);
    }
    s.w.decimal(size);
    s.w.text(" characters, where the DLL reads 12 and gives no key with fewer");
    return s.end();
}

int RefuseAnswerText(vostrel_error* error, const char* subject, pw::AnswerTextProblem problem) {
    Sentence s(error, VOSTREL_ERROR_ANSWER);
    s.w.text(subject);
    s.w.text(": ");
    s.reason();
    switch (problem.fault) {
        case pw::AnswerTextFault::kLength:
            s.w.decimal(problem.at);
            s.w.text(" characters, expected 32 lower-case hexadecimal characters");
            return s.end();
        case pw::AnswerTextFault::kUpperCase:
            s.w.text("character ");
            s.w.decimal(problem.at);
            s.w.text(" is upper-case; a client's answer is lower-case hexadecimal");
            return s.end(problem.at);
        case pw::AnswerTextFault::kNone:
        case pw::AnswerTextFault::kNotHex:
            break;
    }
    s.w.text("character ");
    s.w.decimal(problem.at);
    s.w.text(" is not hexadecimal, expected 32 lower-case hexadecimal characters");
    return s.end(problem.at);
}

int RefuseMismatch(vostrel_error* error) {
    Sentence s(error, VOSTREL_ERROR_MISMATCH);
    s.w.text("answer: ");
    s.reason();
    s.w.text("well-formed, but not the right answer");
    return s.end();
}

int RefuseInfoFields(vostrel_error* error, const cal::InfoFields& f) {
    Sentence s(error, VOSTREL_ERROR_FIELD);
    if (f.flags > cal::kMaxFlags) {
        s.w.text("flags ");
        s.w.decimal(f.flags);
        OutOfRange(s, 0, cal::kMaxFlags);
    } else if (f.dst_hours > cal::kMaxDstHours) {
        s.w.text("dst_hours ");
        s.w.decimal(f.dst_hours);
        OutOfRange(s, 0, cal::kMaxDstHours);
    } else if (f.zone_hours < cal::kMinZoneHours || f.zone_hours > cal::kMaxZoneHours) {
        s.w.text("zone_hours ");
        s.w.signed_decimal(f.zone_hours);
        OutOfRange(s, cal::kMinZoneHours, cal::kMaxZoneHours);
    } else {
        s.w.text("millis ");
        s.w.decimal(f.millis);
        OutOfRange(s, 0, cal::kMaxWordMillis);
    }
    return s.end();
}

// "millis 1000 is out of its range 0 to 999", then why it is refused.
int RefuseMillis(vostrel_error* error, std::int64_t millis, const char* why) {
    Sentence s(error, VOSTREL_ERROR_FIELD);
    s.w.text("millis ");
    s.w.signed_decimal(millis);
    s.w.put(' ');
    s.reason();
    s.w.text("is out of its range 0 to ");
    s.w.decimal(cal::kMillisPerSecond - 1);
    s.w.text(why);
    return s.end();
}

int RefuseIso8601Millis(vostrel_error* error, std::int64_t millis) {
    return RefuseMillis(error, millis, ": no ISO 8601 time has it");
}

int RefuseIso8601Offset(vostrel_error* error, std::int32_t offset_hours) {
    Sentence s(error, VOSTREL_ERROR_RANGE);
    s.w.text("offset ");
    s.w.put(offset_hours < 0 ? '-' : '+');
    s.w.signed_decimal(offset_hours < 0 ? -std::int64_t{offset_hours} : offset_hours);
    s.w.text(" hours ");
    s.reason();
    s.w.text("has no ISO 8601 text (RFC 3339 offsets run from ");
    Offset(s.w, -cal::kMaxIso8601OffsetHours, 59);
    s.w.text(" to ");
    Offset(s.w, cal::kMaxIso8601OffsetHours, 59);
    s.w.put(')');
    return s.end();
}

int RefuseBigtimeMillis(vostrel_error* error, std::uint32_t millis) {
    return RefuseMillis(error, millis, ": whole seconds belong in the seconds");
}

int RefuseBigtimeLowBits(vostrel_error* error, std::uint32_t low_bits) {
    Sentence s(error, VOSTREL_ERROR_FIELD);
    s.w.text("low_bits ");
    s.w.decimal(low_bits);
    OutOfRange(s, 0, cal::kBigTimeLowMask);
    return s.end();
}

int RefuseBigtimeMoment(vostrel_error* error, std::int64_t seconds, std::uint32_t millis) {
    Sentence s(error, VOSTREL_ERROR_RANGE);
    s.w.text("seconds ");
    s.w.signed_decimal(seconds);
    s.w.text(" and millis ");
    s.w.decimal(millis);
    s.w.text(": ");
    s.reason();
    s.w.text("outside what a bigtime holds, 0.000 to ");
    s.w.decimal(cal::kMaxBigTimeMillis / cal::kMillisPerSecond);
    s.w.put('.');
    const std::uint64_t rest = cal::kMaxBigTimeMillis % cal::kMillisPerSecond;
    s.w.put(static_cast<char>('0' + rest / 100));
    s.w.put(static_cast<char>('0' + rest / 10 % 10));
    s.w.put(static_cast<char>('0' + rest % 10));
    s.w.text(" seconds since 1970");
    return s.end();
}

int RefuseIso8601(vostrel_error* error, const char* text, std::size_t size,
                  const cal::Iso8601Moment& m) {
    Sentence s(error, VOSTREL_ERROR_ISO8601);
    s.w.text(kIso8601Subject);
    common::AppendQuoted(s.w, text, size);
    s.w.text(": ");
    s.reason();
    std::size_t place =
        m.at < size ? common::CharacterNumber(text, m.at) : common::CountCharacters(text, size) + 1;
    switch (m.error) {
        case cal::Iso8601Error::kPattern:
            s.w.text(kIso8601Pattern);
            break;
        case cal::Iso8601Error::kMonth:
            s.w.text("month ");
            s.w.signed_decimal(m.month);
            s.w.text(" is not 1 to 12");
            break;
        case cal::Iso8601Error::kDay:
            s.w.text("there is no day ");
            s.w.signed_decimal(m.day);
            s.w.text(" in ");
            s.w.text(kMonthNames[m.month - 1]);
            s.w.put(' ');
            s.w.signed_decimal(m.year);
            s.w.text(" (it has ");
            s.w.signed_decimal(cal::days_in_month(m.year - 1900, m.month - 1));
            s.w.text(" days)");
            break;
        case cal::Iso8601Error::kHour:
            s.w.text("hour ");
            s.w.signed_decimal(m.hour);
            s.w.text(" is not 0 to 23");
            break;
        case cal::Iso8601Error::kMinute:
            s.w.text("minute ");
            s.w.signed_decimal(m.minute);
            s.w.text(" is not 0 to 59");
            break;
        case cal::Iso8601Error::kSecond:
            s.w.text("second ");
            s.w.signed_decimal(m.second);
            s.w.text(" is not 0 to 59");
            break;
        case cal::Iso8601Error::kOffset:
            s.w.text("the offset is not ");
            Offset(s.w, -cal::kMaxIso8601OffsetHours, 59);
            s.w.text(" to ");
            Offset(s.w, cal::kMaxIso8601OffsetHours, 59);
            break;
        case cal::Iso8601Error::kRange:
        case cal::Iso8601Error::kNone:
            s.w.text(kIso8601Range);
            Moment(s.w, INT32_MIN);
            s.w.text(" to ");
            Moment(s.w, INT32_MAX);
            place = 0;
            break;
    }
    return s.end(place);
}

int RefuseGotoFraction(vostrel_error* error, const char* text, std::size_t size) {
    Sentence s(error, VOSTREL_ERROR_ISO8601);
    common::AppendQuoted(s.w, text, size);
    s.w.put(' ');
    s.reason();
    s.w.text(cal::kGotoFractionReason);
    // The fraction's point stands after YYYY-MM-DDTHH:MM:SS, which the text matched.
    constexpr std::size_t kPointAt = sizeof "YYYY-MM-DDTHH:MM:SS" - 1;
    return s.end(size > kPointAt ? common::CharacterNumber(text, kPointAt) : 0);
}

int RefuseTimeTFraction(vostrel_error* error, const char* text, std::size_t size) {
    Sentence s(error, VOSTREL_ERROR_ISO8601);
    common::AppendQuoted(s.w, text, size);
    s.w.put(' ');
    s.reason();
    s.w.text(cal::kTimeTFractionReason);
    constexpr std::size_t kPointAt = sizeof "YYYY-MM-DDTHH:MM:SS" - 1;
    return s.end(size > kPointAt ? common::CharacterNumber(text, kPointAt) : 0);
}

int RefuseTimeUOffset(vostrel_error* error, const char* text, std::size_t size,
                      std::int32_t offset_minutes, std::int32_t offset_hours) {
    Sentence s(error, VOSTREL_ERROR_ISO8601);
    s.w.text("the moment is written at the offset ");
    // The sign as written: -00:30 is behind UTC though its hours are none.
    const std::int32_t m = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    char hours_minutes[sizeof "+HH:MM"] = {};
    common::MessageWriter hm{hours_minutes, sizeof hours_minutes};
    Offset(hm, m / 60, m % 60);
    hours_minutes[0] = offset_minutes < 0 ? '-' : '+';
    s.w.bytes(hours_minutes, hm.finish());
    s.w.text(", but the record's zone_hours + dst_hours is ");
    if (offset_hours > 0) s.w.put('+');
    s.w.signed_decimal(offset_hours);
    s.w.text(" hours: give the fields of that offset, or the moment in UTC");
    // The offset, +HH:MM or -HH:MM, ends the text.
    constexpr std::size_t kOffsetChars = sizeof "+HH:MM" - 1;
    return s.end(size >= kOffsetChars ? common::CharacterNumber(text, size - kOffsetChars) : 0);
}

int RefuseRecordSize(vostrel_error* error, const char* subject, std::size_t size,
                     std::size_t expected) {
    Sentence s(error, VOSTREL_ERROR_RANGE);
    SubjectName(s.w, subject, "record");
    s.w.text(": ");
    s.reason();
    s.w.decimal(size);
    s.w.text(size == 1 ? " byte, expected exactly " : " bytes, expected exactly ");
    s.w.decimal(expected);
    return s.end();
}

int RefuseEncodingName(vostrel_error* error, const char* name, std::size_t size) {
    Sentence s(error, VOSTREL_ERROR_ENCODING);
    s.w.text(kEncodingSubject);
    common::AppendQuoted(s.w, name, size);
    s.w.put(' ');
    s.reason();
    s.w.text(codepage::kUnknownEncodingReason);
    return s.end();
}

int RefuseEncodingIndex(vostrel_error* error, std::size_t index) {
    Sentence s(error, VOSTREL_ERROR_ARGUMENT);
    s.w.text("index: ");
    s.reason();
    s.w.decimal(index);
    s.w.text(" is no encoding, expected 0 to ");
    s.w.decimal(codepage::EncodingCount() - 1);
    return s.end();
}

// "password: character 2 cannot be written in cp1252": the character of a text that an
// encoding stops at, and why.
int RefuseCharacter(vostrel_error* error, int kind, const char* subject, std::size_t character,
                    const char* why, std::size_t index) {
    Sentence s(error, kind);
    Subject(s.w, subject);
    s.reason();
    s.w.text("character ");
    s.w.decimal(character);
    s.w.text(why);
    EncodingName(s.w, index);
    return s.end(character);
}

int RefuseUtf8(vostrel_error* error, const char* subject, std::size_t character,
               std::size_t index) {
    return RefuseCharacter(error, VOSTREL_ERROR_UTF8, subject, character,
                           " is not UTF-8, so the text cannot be written in ", index);
}

int RefuseUnwritable(vostrel_error* error, const char* subject, std::size_t character,
                     std::size_t index) {
    return RefuseCharacter(error, VOSTREL_ERROR_UNWRITABLE, subject, character,
                           " cannot be written in ", index);
}

int RefuseCapacity(vostrel_error* error, const char* subject, std::size_t capacity,
                   std::size_t index) {
    Sentence s(error, VOSTREL_ERROR_ARGUMENT);
    s.w.text("out: ");
    s.reason();
    SubjectName(s.w, subject, "the text");
    s.w.text(" takes more than ");
    s.w.decimal(capacity);
    s.w.text(" bytes in ");
    EncodingName(s.w, index);
    return s.end();
}

int RefuseInteger(vostrel_error* error, const char* subject, const char* text, std::size_t size,
                  std::size_t bad_at) {
    Sentence s(error, VOSTREL_ERROR_NUMBER);
    IntegerSubject(s.w, subject);
    common::AppendQuoted(s.w, text, size);
    s.w.put(' ');
    s.reason();
    s.w.text(kNotANumber);
    return s.end(bad_at < size ? common::CharacterNumber(text, bad_at)
                               : common::CountCharacters(text, size) + 1);
}

int RefuseIntegerText(vostrel_error* error, const char* subject, const char* text, std::size_t size,
                      std::int64_t min, std::uint64_t max) {
    // The text as typed: digits, x and a minus, which need no quotes; a long one is cut as a
    // quoted input is, between the same first characters and its length.
    Sentence s(error, VOSTREL_ERROR_RANGE);
    IntegerSubject(s.w, subject);
    if (size <= common::kQuotedCharacters) {
        s.w.bytes(text, size);
    } else {
        s.w.bytes(text, common::kQuotedCharacters);
        s.w.text("\xE2\x80\xA6 (");  // …
        s.w.decimal(size);
        s.w.text(" bytes)");
    }
    IntegerRangeReason(s, min, max);
    return s.end();
}

int RefuseIntegerValue(vostrel_error* error, const char* subject, bool negative,
                       std::uint64_t magnitude, std::int64_t min, std::uint64_t max) {
    Sentence s(error, VOSTREL_ERROR_RANGE);
    IntegerSubject(s.w, subject);
    if (negative && magnitude != 0) s.w.put('-');
    s.w.decimal(magnitude);
    IntegerRangeReason(s, min, max);
    return s.end();
}

int RefuseIntegerRange(vostrel_error* error, std::int64_t min, std::uint64_t max) {
    Sentence s(error, VOSTREL_ERROR_ARGUMENT);
    s.w.text("range: ");
    s.reason();
    s.w.signed_decimal(min);
    s.w.text(" to ");
    s.w.decimal(max);
    s.w.text(" is empty");
    return s.end();
}

int RefuseHexDigit(vostrel_error* error, const char* text, std::size_t size, std::size_t bad_at) {
    Sentence s(error, VOSTREL_ERROR_NUMBER);
    const std::size_t place = common::CharacterNumber(text, bad_at);
    s.w.text("character ");
    s.w.decimal(place);
    s.w.text(", ");
    common::AppendQuoted(s.w, text + bad_at,
                         common::DecodeUtf8(text + bad_at, size - bad_at).length);
    s.w.text(", ");
    s.reason();
    s.w.text("is not a hexadecimal digit");
    return s.end(place);
}

int RefuseHexNoDigits(vostrel_error* error, const char* text, std::size_t group,
                      std::size_t group_at) {
    Sentence s(error, VOSTREL_ERROR_NUMBER);
    s.w.text("group ");
    s.w.decimal(group);
    s.w.text(", ");
    common::AppendQuoted(s.w, text + group_at, 2);
    s.w.text(", ");
    s.reason();
    s.w.text("has no hexadecimal digits after its 0x");
    return s.end(common::CharacterNumber(text, group_at));
}

int RefuseHexGroup(vostrel_error* error, const char* text, std::size_t group, std::size_t group_at,
                   std::size_t group_size) {
    Sentence s(error, VOSTREL_ERROR_NUMBER);
    s.w.text("group ");
    s.w.decimal(group);
    s.w.text(", ");
    common::AppendQuoted(s.w, text + group_at, group_size);
    s.w.text(", ");
    s.reason();
    s.w.text("is no whole bytes: a byte is two hexadecimal digits");
    return s.end(common::CharacterNumber(text, group_at));
}

int RefuseHexOddDigits(vostrel_error* error, std::size_t digits) {
    Sentence s(error, VOSTREL_ERROR_NUMBER);
    s.w.decimal(digits);
    s.w.text(digits == 1 ? " hexadecimal digit: " : " hexadecimal digits: ");
    s.reason();
    s.w.text("a byte is two, so one is missing");
    return s.end();
}

int RefuseHexCapacity(vostrel_error* error, std::size_t count, std::size_t capacity) {
    Sentence s(error, VOSTREL_ERROR_ARGUMENT);
    s.w.text("out: ");
    s.reason();
    s.w.text("the text's ");
    s.w.decimal(count);
    s.w.text(" bytes take more than its ");
    s.w.decimal(capacity);
    return s.end();
}

}  // namespace vostrel::capi
