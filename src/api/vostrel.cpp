#include "vostrel/vostrel.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/hex.h"
#include "common/wipe.h"
#include "frame/stack_depth.h"
#include "password/digest.h"
#include "password/password.h"
#include "time/calendar.h"

namespace vostrel {
namespace {

namespace pw = password;
namespace cal = time;

static_assert(sizeof(pw::DigestContext) == 88);
static_assert(kJoinedFormAbove == pw::kJoinedFormAbove);

// The core's view of an optional key: its bytes, or null for none.
const pw::KeyBytes* KeyOf(const std::optional<Key>& key) {
    return key ? &key->bytes() : nullptr;
}

DigestText ToDigestText(const char (&text)[32]) {
    DigestText result;
    std::memcpy(result.chars.data(), text, sizeof text);
    return result;
}

pw::DigestContext& ContextOf(unsigned char* storage) {
    return *std::launder(reinterpret_cast<pw::DigestContext*>(storage));
}

cal::TmFields ToCore(const CivilTime& t) {
    return {t.second, t.minute, t.hour, t.day, t.month - 1, t.year - 1900, 0, 0, 0};
}

// Every entry that handles a secret burns the stack of its work: the depth measured for this
// target.
template <typename Work>
auto Burned(const Work& work) {
    return common::Burned<frame::kSecretStackBytes>(work);
}

}  // namespace

void secure_wipe(void* data, std::size_t size) {
    common::SecureWipe(data, size);
}

DigestText::~DigestText() {
    common::SecureWipe(chars);
}

Key::~Key() {
    common::SecureWipe(bytes_);
}

// ---- Key ------------------------------------------------------------------------------------

std::optional<Key> Key::try_parse(std::string_view text) {
    return Burned([text]() -> std::optional<Key> {
        if (text.size() != pw::kKeyTextChars) return std::nullopt;
        std::array<std::uint8_t, 6> parsed{};
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            const int high = common::HexDigitValue(text[2 * i]),
                      low = common::HexDigitValue(text[2 * i + 1]);
            if (high < 0 || low < 0) return std::nullopt;
            parsed[i] = static_cast<std::uint8_t>(high << 4 | low);
        }
        return Key(parsed);
    });
}

Key Key::parse(std::string_view text) {
    if (std::optional<Key> key = try_parse(text)) return *key;
    // What is wrong and where, never the text itself: a key is a secret.
    if (text.size() != pw::kKeyTextChars) {
        throw Error("key: " + std::to_string(text.size()) +
                    " characters, expected exactly 12 hexadecimal digits (0-9, A-F)");
    }
    std::size_t at = 0;
    while (common::HexDigitValue(text[at]) >= 0) ++at;
    throw Error("key: character " + std::to_string(at + 1) +
                " is not hexadecimal, expected exactly 12 hexadecimal digits (0-9, A-F)");
}

std::optional<Key> Key::lenient(std::string_view text) {
    return Burned([text]() -> std::optional<Key> {
        // As the exports read a key text: a zero byte within the first twelve characters ends
        // it.
        pw::KeyBytes read{};
        if (text.size() < pw::kKeyTextChars || !pw::KeyFromText(text.data(), read)) {
            return std::nullopt;
        }
        return Key(read);
    });
}

std::string Key::text() const {
    std::string text;
    for (std::uint8_t b : bytes_) {
        text += common::kUpperHexDigits[b >> 4];
        text += common::kUpperHexDigits[b & 15];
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
    if (key) key_ = key->bytes();
    pw::DigestInit(ContextOf(context_), keyed_ ? key_.data() : nullptr);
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

namespace {

void ChangeStringText(char (&out)[32], std::string_view name, std::string_view password,
                      const std::optional<Key>& key, std::int32_t version) {
    pw::CredentialDigestText(out, {name.data(), name.size()}, {password.data(), password.size()},
                             KeyOf(key), pw::IsJoinedForm(version));
}

DigestText LoginAnswer(std::string_view name, std::string_view password, std::uint32_t challenge,
                       const std::optional<Key>& key, std::int32_t version) {
    char first[32];
    ChangeStringText(first, name, password, key, version);
    char answer[32];
    pw::LoginAnswerText(answer, first, challenge, KeyOf(key));
    DigestText result = ToDigestText(answer);
    return result;
}

}  // namespace

DigestText change_string(std::string_view name, std::string_view password,
                         const std::optional<Key>& key, std::int32_t version) {
    return Burned([&] {
        char out[32];
        ChangeStringText(out, name, password, key, version);
        DigestText result = ToDigestText(out);
        return result;
    });
}

DigestText login_answer(std::string_view name, std::string_view password, std::uint32_t challenge,
                        const std::optional<Key>& key, std::int32_t version) {
    return Burned([&] { return LoginAnswer(name, password, challenge, key, version); });
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Volatile reads keep every byte compared: the loop cannot end early or become memcmp.
    const volatile unsigned char* x = reinterpret_cast<const unsigned char*>(a.data());
    const volatile unsigned char* y = reinterpret_cast<const unsigned char*>(b.data());
    unsigned difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned>(x[i] ^ y[i]);
    return difference == 0;
}

bool verify_login_answer(std::string_view name, std::string_view password, std::uint32_t challenge,
                         const std::optional<Key>& key, std::int32_t version,
                         std::string_view answer) {
    if (answer.size() != 32) return false;
    return Burned([&] {
        const DigestText expected = LoginAnswer(name, password, challenge, key, version);
        return constant_time_equal(expected.view(), answer);
    });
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
    if (flags > 0xFF) throw Error("flags " + std::to_string(flags) + " out of range [0:255]");
    if (dst_hours > 3)
        throw Error("dst_hours " + std::to_string(dst_hours) + " out of range [0:3]");
    if (zone_hours < -32 || zone_hours > 31)
        throw Error("zone_hours " + std::to_string(zone_hours) + " out of range [-32:31]");
    if (millis > kMaxMillis)
        throw Error("millis " + std::to_string(millis) + " out of range [0:999]");
    return cal::pack_info({flags, dst_hours, zone_hours, millis});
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

std::string FormatClock(const CivilTime& t, std::optional<std::uint32_t> millis) {
    char text[40];
    // Every field is in range (a breakdown), so the text always fits.
    static_cast<void>(std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year,
                                    t.month, t.day, t.hour, t.minute, t.second));
    std::string result = text;
    if (millis) {
        static_cast<void>(std::snprintf(text, sizeof text, ".%03u", *millis));
        result += text;
    }
    return result;
}

}  // namespace

std::string format_iso8601_utc(std::int32_t seconds, std::optional<std::uint32_t> millis) {
    CheckMillis(millis);
    return FormatClock(civil_from_seconds(seconds), millis) + "Z";
}

std::string format_iso8601_local(const TimeU& time) {
    const InfoWord f = time.fields();
    CheckMillis(f.millis);
    const std::int32_t offset = f.offset_hours();
    char zone[16];
    static_cast<void>(std::snprintf(zone, sizeof zone, "%c%02d:00", offset < 0 ? '-' : '+',
                                    offset < 0 ? -offset : offset));
    return FormatClock(civil_from_seconds(time.local_seconds()), f.millis) + zone;
}

CivilTime parse_iso8601(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS, digits where the pattern has 9.
    constexpr std::string_view kPattern = "9999-99-99T99:99:99";
    std::string quoted(1, '"');
    quoted.append(text).push_back('"');
    std::string_view body = text;
    if (!body.empty() && (body.back() == 'Z' || body.back() == 'z')) body.remove_suffix(1);
    bool ok = body.size() == kPattern.size();
    for (std::size_t i = 0; ok && i < body.size(); ++i) {
        const char c = body[i], p = kPattern[i];
        ok = p == '9' ? (c >= '0' && c <= '9') : (c == p || (p == 'T' && (c == ' ' || c == 't')));
    }
    if (!ok) {
        throw Error("bad date and time " + quoted +
                    ": expected YYYY-MM-DDTHH:MM:SS (UTC), for example 2000-02-29T12:30:15");
    }
    auto number = [&](std::size_t at) { return 10 * (body[at] - '0') + (body[at + 1] - '0'); };
    CivilTime t;
    t.year = 100 * number(0) + number(2);
    t.month = number(5);
    t.day = number(8);
    t.hour = number(11);
    t.minute = number(14);
    t.second = number(17);

    auto bad = [&](const std::string& what) {
        return Error("bad date and time " + quoted + ": " + what);
    };
    if (t.month < 1 || t.month > 12)
        throw bad("month " + std::to_string(t.month) + " is not 1 to 12");
    // The four-year rule is the Gregorian calendar on the whole 32-bit range; a year outside it
    // is refused below whatever its day.
    const std::int32_t month_days = cal::days_in_month(t.year - 1900, t.month - 1);
    if (t.day < 1 || t.day > month_days) {
        static constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};
        throw bad("there is no day " + std::to_string(t.day) + " in " + kMonths[t.month - 1] + " " +
                  std::to_string(t.year) + " (it has " + std::to_string(month_days) + " days)");
    }
    if (t.hour > 23) throw bad("hour " + std::to_string(t.hour) + " is not 0 to 23");
    if (t.minute > 59) throw bad("minute " + std::to_string(t.minute) + " is not 0 to 59");
    if (t.second > 59) throw bad("second " + std::to_string(t.second) + " is not 0 to 59");

    // Within the 32-bit count of seconds. The four-year rule is the Gregorian calendar over the
    // whole range, so the count is exact for every year that can lie in it.
    const bool in_years = t.year >= 1901 && t.year <= 2038;
    const std::int64_t seconds =
        in_years ? std::int64_t{cal::struct_tm_to_days(t.year - 1900, t.month - 1, t.day)} *
                           cal::kSecondsPerDay +
                       (t.hour * 60 + t.minute) * 60 + t.second
                 : 0;
    if (!in_years || seconds < INT32_MIN || seconds > INT32_MAX) {
        throw bad(
            "outside the 32-bit count of seconds, 1901-12-13T20:45:52 to 2038-01-19T03:14:07");
    }
    const CivilTime normal = civil_from_seconds(static_cast<std::int32_t>(seconds));
    t.weekday = normal.weekday;
    t.yearday = normal.yearday;
    return t;
}

}  // namespace vostrel
