#include "vostrel/vostrel.hpp"

#include <cstdint>
#include <cstring>
#include <new>

#include "common/characters.h"
#include "common/constant_time.h"
#include "common/hex.h"
#include "common/wipe.h"
#include "password/digest.h"
#include "password/key_text.h"
#include "password/password.h"
#include "platform/burn.h"
#include "platform/stack_depth.h"
#include "time/calendar.h"
#include "time/iso8601.h"
#include "time/records.h"

namespace vostrel {
namespace {

namespace pw = password;
namespace cal = time;

static_assert(sizeof(pw::DigestContext) == 88);
static_assert(kJoinedFormAbove == pw::kJoinedFormAbove);
static_assert(kDefaultVersion == pw::kDefaultVersion);
static_assert(InfoWord::kGotoFlag == cal::kGotoFlag &&
              InfoWord::kMaxWordMillis == cal::kMaxWordMillis);
static_assert(sizeof(DigestText{}.chars) == pw::kDigestTextChars);
static_assert(sizeof(DigestBytes{}.bytes) == pw::kDigestBytes);

// The core's view of an optional key: its bytes, or null for none.
const pw::KeyBytes* KeyOf(const std::optional<Key>& key) {
    return key ? &key->bytes() : nullptr;
}

DigestText ToDigestText(const char (&text)[32]) {
    DigestText result;
    std::memcpy(result.chars.data(), text, sizeof text);
    return result;
}

// A result's characters as the core's output array (std::array holds exactly its elements).
char (&CharsOf(DigestText& text))[pw::kDigestTextChars] {
    return *reinterpret_cast<char(*)[pw::kDigestTextChars]>(text.chars.data());
}

pw::DigestContext& ContextOf(unsigned char* storage) {
    return *std::launder(reinterpret_cast<pw::DigestContext*>(storage));
}

std::size_t CountCharacters(std::string_view text) {
    return common::CountCharacters(text.data(), text.size());
}

std::size_t CharacterNumber(std::string_view text, std::size_t at) {
    return common::CharacterNumber(text.data(), at);
}

// The clock reading in the core's fields, for a count of seconds. Any year and month are taken:
// the month is brought into [0:11] with its whole years moved into the year, and the year is
// kept modulo 2^32, which the count of seconds, a multiple of four years' worth modulo 2^32,
// does not see.
cal::TmFields ToCore(const CivilTime& t) {
    const std::int64_t months = std::int64_t{t.month} - 1;
    const std::int64_t carry = (months >= 0 ? months : months - 11) / 12;  // floor(months / 12)
    const auto mon = static_cast<std::int32_t>(months - 12 * carry);
    const auto year =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int64_t{t.year} - 1900 + carry));
    return {t.second, t.minute, t.hour, t.day, mon, year, 0, 0, 0};
}

// Every entry that handles a secret burns the stack of its work: the depth measured for this
// target.
template <typename Work>
auto Burned(const Work& work) {
    return platform::Burned<platform::kSecretStackBytes>(work);
}

}  // namespace

void secure_wipe(void* data, std::size_t size) {
    common::SecureWipe(data, size);
}

DigestText::~DigestText() {
    common::SecureWipe(chars);
}

DigestBytes::~DigestBytes() {
    common::SecureWipe(bytes);
}

DigestBytes DigestText::bytes() const {
    // A change string is as good as the password, in binary too.
    return Burned([this] {
        DigestBytes result;
        for (std::size_t i = 0; i < result.bytes.size(); ++i) {
            result.bytes[i] = static_cast<std::uint8_t>(common::HexDigitValue(chars[2 * i]) << 4 |
                                                        common::HexDigitValue(chars[2 * i + 1]));
        }
        return result;
    });
}

bool is_digest_text(std::string_view text) {
    return pw::IsDigestText(text.data(), text.size());
}

void check_answer_text(std::string_view answer) {
    const pw::AnswerTextProblem problem = pw::AnswerTextProblemOf(answer.data(), answer.size());
    const std::string at = std::to_string(problem.at);
    switch (problem.fault) {
        case pw::AnswerTextFault::kNone:
            return;
        case pw::AnswerTextFault::kLength:
            throw Error("answer: " + at +
                        " characters, expected 32 lower-case hexadecimal characters");
        case pw::AnswerTextFault::kUpperCase:
            throw Error("answer: character " + at +
                        " is upper-case; a client's answer is lower-case hexadecimal");
        case pw::AnswerTextFault::kNotHex:
            break;
    }
    throw Error("answer: character " + at +
                " is not hexadecimal, expected 32 lower-case hexadecimal characters");
}

Key::~Key() {
    common::SecureWipe(bytes_);
}

// ---- Key ------------------------------------------------------------------------------------

std::optional<Key> Key::try_parse(std::string_view text) {
    return Burned([text]() -> std::optional<Key> {
        pw::KeyBytes parsed{};
        if (!pw::StrictKeyFromText(text.data(), text.size(), parsed).read) return std::nullopt;
        return Key(parsed);
    });
}

Key Key::parse(std::string_view text) {
    if (std::optional<Key> key = try_parse(text)) return *key;
    // What is wrong and where, never the text itself: a key is a secret. A character beyond
    // ASCII is no hexadecimal digit, so the first byte that is none starts the first character
    // that is none.
    const std::size_t characters = CountCharacters(text);
    if (characters != pw::kKeyTextChars) {
        throw Error("key: " + std::to_string(characters) +
                    " characters, expected exactly 12 hexadecimal digits (0-9, A-F)");
    }
    std::size_t bad = 0;
    while (common::HexDigitValue(text[bad]) >= 0) ++bad;
    throw Error("key: character " + std::to_string(CharacterNumber(text, bad)) +
                " is not hexadecimal, expected exactly 12 hexadecimal digits (0-9, A-F)");
}

Key Key::parse_lenient(std::string_view text) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (std::optional<Key> key = lenient(text)) return *key;
#pragma GCC diagnostic pop
    // The DLL's characters are bytes: it reads the first twelve, whatever they encode.
    const std::size_t zero = text.substr(0, pw::kKeyTextChars).find('\0');
    if (zero != std::string_view::npos) {
        throw Error("key: a zero byte at character " + std::to_string(zero + 1) +
                    ", within the 12 characters the DLL reads as a key, which gives no key there");
    }
    throw Error("key: " + std::to_string(text.size()) +
                " characters, where the DLL reads 12 and gives no key with fewer");
}

std::optional<Key> Key::lenient(std::string_view text) {
    return Burned([text]() -> std::optional<Key> {
        // As the exports read a key text: a zero byte within the first twelve characters ends
        // it.
        pw::KeyBytes read{};
        if (!pw::LenientKeyFromText(text.data(), text.size(), read)) return std::nullopt;
        return Key(read);
    });
}

std::string Key::text() const {
    std::string text;
    for (std::uint8_t b : bytes_) {
        text += common::HexDigitChar(b >> 4u, true);
        text += common::HexDigitChar(b & 15u, true);
    }
    return text;
}

// ---- Digests ---------------------------------------------------------------------------------

DigestText digest_text(std::string_view data, const std::optional<Key>& key) {
    return Burned([&] {
        char out[32];
        pw::MakeDigestText(out, reinterpret_cast<const std::uint8_t*>(data.data()), data.size(),
                           KeyOf(key));
        return ToDigestText(out);
    });
}

Digester::Digester(const std::optional<Key>& key) : keyed_(key.has_value()) {
    // The keyed starting state passes through the registers on its way into the context.
    Burned([&] {
        if (key) key_ = key->bytes();
        pw::DigestInit(ContextOf(context_), keyed_ ? key_.data() : nullptr);
        return true;
    });
}

Digester::~Digester() {
    common::SecureWipe(context_);
    common::SecureWipe(key_);
}

void Digester::update(std::string_view data) {
    Burned([&] {
        pw::DigestUpdateAll(ContextOf(context_), reinterpret_cast<const std::uint8_t*>(data.data()),
                            data.size());
        return true;
    });
}

DigestText Digester::finish() {
    return Burned([&] {
        char out[32];
        pw::DigestFinalText(out, ContextOf(context_));
        pw::DigestInit(ContextOf(context_), keyed_ ? key_.data() : nullptr);
        DigestText result = ToDigestText(out);
        return result;
    });
}

bool is_joined_form(std::int32_t version) {
    return pw::IsJoinedForm(version);
}

namespace {

// The core's credential operation over the API's texts: the first digest text, or the login
// answer when challenge is not null. Runs within a burned call, inlined into it so that each
// entry's work is one frame; the refusal comes back as a status, to be thrown once the stack is
// burned.
[[gnu::always_inline]] inline pw::CredentialStatus Credential(
    char (&out)[pw::kDigestTextChars], std::string_view name, std::string_view password,
    const std::uint32_t* challenge, const std::optional<Key>& key, std::int32_t version) {
    return pw::MakeCredentialDigest(
        out,
        [&](pw::CredentialForm) {
            pw::CredentialTexts texts;
            texts.name = {name.data(), name.size()};
            texts.password = {password.data(), password.size()};
            return texts;
        },
        version, KeyOf(key), challenge);
}

// Error for the core's refusal, in the API's words.
void ThrowIfRefused(pw::CredentialStatus status) {
    switch (status) {
        case pw::CredentialStatus::kDone:
            return;
        case pw::CredentialStatus::kNameHoldsZero:
            throw Error("name: holds a zero byte, which no client can send");
        case pw::CredentialStatus::kPasswordHoldsZero:
        case pw::CredentialStatus::kTextMissing:  // a string_view is never missing
            throw Error("password: holds a zero byte, which no client can send");
    }
}

}  // namespace

DigestText change_string(std::string_view name, std::string_view password,
                         const std::optional<Key>& key, std::int32_t version) {
    DigestText change;
    // Written straight into the result, which the core leaves as it was when it refuses.
    const auto work = [&] {
        return Credential(CharsOf(change), name, password, nullptr, key, version);
    };
    // The password form's work is the digest alone, which reaches less deep.
    ThrowIfRefused(pw::IsJoinedForm(version)
                       ? Burned(work)
                       : platform::Burned<platform::kPasswordFormStackBytes>(work));
    return change;
}

DigestText login_answer(std::string_view name, std::string_view password, std::uint32_t challenge,
                        const std::optional<Key>& key, std::int32_t version) {
    DigestText answer;
    ThrowIfRefused(Burned(
        [&] { return Credential(CharsOf(answer), name, password, &challenge, key, version); }));
    return answer;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && common::ConstantTimeEqual(a.data(), b.data(), a.size());
}

bool verify_login_answer(std::string_view name, std::string_view password, std::uint32_t challenge,
                         const std::optional<Key>& key, std::int32_t version,
                         std::string_view answer) {
    bool right = false;
    ThrowIfRefused(Burned([&] {
        char expected[pw::kDigestTextChars];
        const pw::CredentialStatus status =
            Credential(expected, name, password, &challenge, key, version);
        right = status == pw::CredentialStatus::kDone && answer.size() == sizeof expected &&
                common::ConstantTimeEqual(expected, answer.data(), answer.size());
        return status;
    }));
    return right;
}

// ---- Time -----------------------------------------------------------------------------------

CivilTime civil_from_seconds(std::int32_t seconds) {
    const cal::TmFields t = cal::breakdown(seconds);
    return {t.year + 1900, t.mon + 1, t.mday, t.hour, t.min, t.sec, t.wday, t.yday};
}

std::int32_t seconds_from_civil(const CivilTime& time) {
    return cal::seconds_of(ToCore(time));
}

InfoWord InfoWord::unpack(std::uint32_t word) {
    const cal::InfoFields f = cal::unpack_info(word);
    return {f.flags, f.dst_hours, f.zone_hours, f.millis};
}

std::uint32_t InfoWord::pack() const {
    const cal::InfoFields fields{flags, dst_hours, zone_hours, millis};
    if (cal::info_fields_fit(fields)) return cal::pack_info(fields);
    const auto range = [](auto low, auto high) {
        return " out of range [" + std::to_string(low) + ":" + std::to_string(high) + "]";
    };
    if (flags > cal::kMaxFlags)
        throw Error("flags " + std::to_string(flags) + range(0, cal::kMaxFlags));
    if (dst_hours > cal::kMaxDstHours)
        throw Error("dst_hours " + std::to_string(dst_hours) + range(0, cal::kMaxDstHours));
    if (zone_hours < cal::kMinZoneHours || zone_hours > cal::kMaxZoneHours) {
        throw Error("zone_hours " + std::to_string(zone_hours) +
                    range(cal::kMinZoneHours, cal::kMaxZoneHours));
    }
    throw Error("millis " + std::to_string(millis) + range(0, cal::kMaxWordMillis));
}

std::int32_t InfoWord::offset_hours() const {
    return cal::offset_hours({flags, dst_hours, zone_hours, millis});
}

std::uint64_t BigTime::whole_seconds() const {
    return cal::bigtime_whole_seconds(value);
}

std::int32_t BigTime::seconds() const {
    return cal::split_bigtime(value).seconds;
}

std::uint32_t BigTime::millis() const {
    return cal::split_bigtime(value).millis;
}

TimeU BigTime::to_time_u() const {
    const cal::TimeUWords words = cal::time_u_of_bigtime(value);
    return {words.info, words.seconds};
}

std::int32_t TimeU::local_seconds() const {
    return cal::local_seconds(seconds, cal::unpack_info(info));
}

TimeU TimeU::goto_time(const CivilTime& utc) {
    return {cal::kGotoFlag, cal::seconds_of(ToCore(utc))};
}

namespace {

void CheckMillis(std::optional<std::uint32_t> millis) {
    if (millis && *millis > InfoWord::kMaxMillis) {
        throw Error("millis " + std::to_string(*millis) +
                    " is out of its range 0 to 999: no ISO 8601 time has it");
    }
}

std::string FormatIso8601(std::int32_t seconds, std::optional<std::uint32_t> millis, bool utc,
                          std::int32_t offset_hours) {
    CheckMillis(millis);
    char text[cal::kMaxIso8601Chars];
    const std::size_t n = cal::format_iso8601(
        text, seconds, millis ? static_cast<std::int32_t>(*millis) : cal::kNoMillis, utc,
        offset_hours);
    return {text, n};
}

const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

// The moment of a text, or Error naming the text and what is wrong with it.
cal::Iso8601Moment ReadIso8601(std::string_view text) {
    const cal::Iso8601Moment m = cal::parse_iso8601(text.data(), text.size());
    if (m.error == cal::Iso8601Error::kNone) return m;
    std::string what;
    switch (m.error) {
        case cal::Iso8601Error::kPattern:
            what =
                "expected YYYY-MM-DDTHH:MM:SS, with .mmm and Z or +HH:MM optional (no zone is "
                "UTC), for example 2000-02-29T12:30:15Z";
            break;
        case cal::Iso8601Error::kMonth:
            what = "month " + std::to_string(m.month) + " is not 1 to 12";
            break;
        case cal::Iso8601Error::kDay:
            what = "there is no day " + std::to_string(m.day) + " in " + kMonthNames[m.month - 1] +
                   " " + std::to_string(m.year) + " (it has " +
                   std::to_string(cal::days_in_month(m.year - 1900, m.month - 1)) + " days)";
            break;
        case cal::Iso8601Error::kHour:
            what = "hour " + std::to_string(m.hour) + " is not 0 to 23";
            break;
        case cal::Iso8601Error::kMinute:
            what = "minute " + std::to_string(m.minute) + " is not 0 to 59";
            break;
        case cal::Iso8601Error::kSecond:
            what = "second " + std::to_string(m.second) + " is not 0 to 59";
            break;
        case cal::Iso8601Error::kOffset:
            what = "the offset is not -23:59 to +23:59";
            break;
        case cal::Iso8601Error::kRange:
        case cal::Iso8601Error::kNone:
            what =
                "outside the 32-bit count of seconds, 1901-12-13T20:45:52Z to "
                "2038-01-19T03:14:07Z";
            break;
    }
    std::string message = "bad date and time \"";
    message.append(text).append("\": ").append(what);
    throw Error(message);
}

}  // namespace

std::string format_iso8601_utc(std::int32_t seconds, std::optional<std::uint32_t> millis) {
    return FormatIso8601(seconds, millis, true, 0);
}

bool iso8601_offset_writable(std::int32_t offset_hours) {
    return cal::iso8601_offset_writable(offset_hours);
}

namespace {

// The local text of a record, with its millis or to the whole second.
std::string FormatIso8601Local(const TimeU& time, bool with_millis) {
    const InfoWord f = time.fields();
    const std::int32_t offset = f.offset_hours();
    if (!cal::iso8601_offset_writable(offset)) {
        throw Error("offset " + std::string(offset < 0 ? "-" : "+") +
                    std::to_string(offset < 0 ? -offset : offset) +
                    " hours has no ISO 8601 text (RFC 3339 offsets run from -23:59 to +23:59)");
    }
    return FormatIso8601(time.seconds,
                         with_millis ? std::optional<std::uint32_t>(f.millis) : std::nullopt, false,
                         offset);
}

}  // namespace

std::string format_iso8601_local(const TimeU& time) {
    return FormatIso8601Local(time, true);
}

std::string format_iso8601_local_seconds(const TimeU& time) {
    return FormatIso8601Local(time, false);
}

TimeU TimeU::parse_goto_time(std::string_view text) {
    const cal::Iso8601Moment m = ReadIso8601(text);
    if (m.millis != cal::kNoMillis) {
        std::string message = "\"";
        message.append(text).append("\" ").append(cal::kGotoFractionReason);
        throw Error(message);
    }
    return {cal::kGotoFlag, m.seconds};
}

CivilTime parse_iso8601(std::string_view text) {
    return civil_from_seconds(ReadIso8601(text).seconds);
}

Iso8601Time parse_iso8601_time(std::string_view text) {
    const cal::Iso8601Moment m = ReadIso8601(text);
    Iso8601Time t;
    t.seconds = m.seconds;
    if (m.millis != cal::kNoMillis) t.millis = static_cast<std::uint32_t>(m.millis);
    if (m.has_offset) t.offset_minutes = m.offset_minutes;
    return t;
}

}  // namespace vostrel
