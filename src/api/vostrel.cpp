// The C++ API over the C API: the same calls in the terms of vostrel.hpp, and the C API's
// refusals thrown as Error, with the sentence, the kind, the reason and the input they name.
// Everything the library decides, the stack burns and the sentences included, is the C API's.
#include "vostrel/vostrel.hpp"

#include <cstdint>
#include <cstring>

#include "capi/sentences.h"
#include "common/wipe.h"
#include "vostrel/vostrel.h"

namespace vostrel {
namespace {

static_assert(kJoinedFormAbove == VOSTREL_JOINED_FORM_ABOVE);
static_assert(kDefaultVersion == VOSTREL_DEFAULT_VERSION);
static_assert(InfoWord::kGotoFlag == VOSTREL_GOTO_FLAG);
static_assert(sizeof(DigestText{}.chars) == VOSTREL_DIGEST_TEXT_CHARS);
static_assert(sizeof(DigestBytes{}.bytes) == VOSTREL_DIGEST_BYTES);
static_assert(sizeof(std::declval<Key>().bytes()) == VOSTREL_KEY_BYTES);
static_assert(sizeof(std::declval<TimeU>().to_bytes(true)) == VOSTREL_TIME_U_BYTES);
static_assert(sizeof(std::declval<BigTime>().to_bytes(true)) == VOSTREL_BIGTIME_BYTES);

// The refusal in the record, as Error; input is the text its sentence quotes.
[[noreturn]] void Throw(const vostrel_error& error, std::string_view input = {}) {
    throw Error(std::string(error.message, error.length), error.kind, error.reason_at,
                std::string(input));
}

// The C API's view of an optional key: its bytes, or null for none.
const std::uint8_t* KeyOf(const std::optional<Key>& key) {
    return key ? key->bytes().data() : nullptr;
}

vostrel_digest_state* StateOf(unsigned char* storage) {
    return reinterpret_cast<vostrel_digest_state*>(storage);
}
static_assert(sizeof(vostrel_digest_state) == 88);

vostrel_civil ToC(const CivilTime& t) {
    return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.weekday, t.yearday};
}

vostrel_info ToC(const InfoWord& f) {
    return {f.flags, f.dst_hours, f.zone_hours, f.millis};
}

vostrel_time_u ToC(const TimeU& t) {
    return {t.info, t.seconds};
}

TimeU FromC(vostrel_time_u t) {
    return {t.info, t.seconds};
}

// A caller's subject as the C API reads it: zero-terminated (an empty one names nothing).
std::string SubjectOf(std::string_view subject) {
    return std::string(subject);
}

}  // namespace

std::string_view version() {
    return vostrel_version();
}

int version_number() {
    return vostrel_version_number();
}

void secure_wipe(void* data, std::size_t size) {
    vostrel_wipe(data, size);
}

DigestText::~DigestText() {
    // Runs for temporaries and during exception unwinding too, so a digest is cleared however its
    // scope ends.
    common::SecureWipe(chars);
}

DigestBytes::~DigestBytes() {
    common::SecureWipe(bytes);
}

DigestBytes DigestText::bytes() const {
    DigestBytes result;
    (void)vostrel_digest_text_bytes(chars.data(), chars.size(), result.bytes.data(), nullptr);
    return result;
}

bool is_digest_text(std::string_view text) {
    return vostrel_check_answer_text(text.data(), text.size(), nullptr) == VOSTREL_OK;
}

void check_answer_text(std::string_view answer) {
    vostrel_error error;
    if (vostrel_check_answer_text(answer.data(), answer.size(), &error) != VOSTREL_OK) Throw(error);
}

Key::~Key() {
    common::SecureWipe(bytes_);
}

// ---- Key ------------------------------------------------------------------------------------

// Each reading writes the key straight into the result, which it leaves as it was (zeros) when
// it refuses.

std::optional<Key> Key::try_parse(std::string_view text) {
    std::optional<Key> key(std::in_place, std::array<std::uint8_t, 6>{});
    if (vostrel_key_parse(text.data(), text.size(), key->bytes_.data(), nullptr) != VOSTREL_OK)
        key.reset();
    return key;
}

Key Key::parse(std::string_view text) {
    Key key(std::array<std::uint8_t, 6>{});
    vostrel_error error;
    if (vostrel_key_parse(text.data(), text.size(), key.bytes_.data(), &error) != VOSTREL_OK)
        Throw(error);
    return key;
}

Key Key::parse_lenient(std::string_view text) {
    Key key(std::array<std::uint8_t, 6>{});
    vostrel_error error;
    if (vostrel_key_parse_lenient(text.data(), text.size(), key.bytes_.data(), &error) !=
        VOSTREL_OK) {
        Throw(error);
    }
    return key;
}

std::optional<Key> Key::lenient(std::string_view text) {
    std::optional<Key> key(std::in_place, std::array<std::uint8_t, 6>{});
    if (vostrel_key_parse_lenient(text.data(), text.size(), key->bytes_.data(), nullptr) !=
        VOSTREL_OK) {
        key.reset();
    }
    return key;
}

std::string Key::text() const {
    char text[VOSTREL_KEY_TEXT_CHARS];
    vostrel_key_text(bytes_.data(), text);
    std::string result(text, sizeof text);
    common::SecureWipe(text);
    return result;
}

// ---- Digests ---------------------------------------------------------------------------------

DigestText digest_text(std::string_view data, const std::optional<Key>& key) {
    DigestText result;
    vostrel_digest_text(data.data(), data.size(), KeyOf(key), result.chars.data());
    return result;
}

DigestBytes digest(std::string_view data, const std::optional<Key>& key) {
    DigestBytes result;
    vostrel_digest(data.data(), data.size(), KeyOf(key), result.bytes.data());
    return result;
}

Digester::Digester(const std::optional<Key>& key) : keyed_(key.has_value()) {
    if (key) key_ = key->bytes();
    vostrel_digest_init(StateOf(context_), keyed_ ? key_.data() : nullptr);
}

Digester::~Digester() {
    // The context can hold input not yet hashed as well as the running state, so it is wiped along
    // with the key.
    common::SecureWipe(context_);
    common::SecureWipe(key_);
}

void Digester::update(std::string_view data) {
    vostrel_digest_update(StateOf(context_), data.data(), data.size());
}

DigestText Digester::finish() {
    DigestText result;
    vostrel_digest_final_text(StateOf(context_), result.chars.data());
    vostrel_digest_init(StateOf(context_), keyed_ ? key_.data() : nullptr);
    return result;
}

DigestBytes Digester::finish_bytes() {
    DigestBytes result;
    vostrel_digest_final(StateOf(context_), result.bytes.data());
    vostrel_digest_init(StateOf(context_), keyed_ ? key_.data() : nullptr);
    return result;
}

bool is_joined_form(std::int32_t version) {
    return vostrel_is_joined_form(version) != 0;
}

// The password strings are written straight into the result, which the C API leaves as it was
// when it refuses.

DigestText change_string(std::string_view name, std::string_view password,
                         const std::optional<Key>& key, std::int32_t version) {
    DigestText change;
    vostrel_error error;
    if (vostrel_change_string(name.data(), name.size(), password.data(), password.size(),
                              KeyOf(key), version, change.chars.data(), &error) != VOSTREL_OK) {
        Throw(error);
    }
    return change;
}

DigestText login_answer(std::string_view name, std::string_view password, std::uint32_t challenge,
                        const std::optional<Key>& key, std::int32_t version) {
    DigestText answer;
    vostrel_error error;
    if (vostrel_login_answer(name.data(), name.size(), password.data(), password.size(), challenge,
                             KeyOf(key), version, answer.chars.data(), &error) != VOSTREL_OK) {
        Throw(error);
    }
    return answer;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && vostrel_equal(a.data(), b.data(), a.size()) != 0;
}

bool verify_login_answer(std::string_view name, std::string_view password, std::uint32_t challenge,
                         const std::optional<Key>& key, std::int32_t version,
                         std::string_view answer) {
    vostrel_error error;
    const int status = vostrel_verify_login_answer(name.data(), name.size(), password.data(),
                                                   password.size(), challenge, KeyOf(key), version,
                                                   answer.data(), answer.size(), &error);
    if (status == VOSTREL_OK) return true;
    // Any other answer is a wrong one, a malformed one included.
    if (status == VOSTREL_ERROR_MISMATCH || status == VOSTREL_ERROR_ANSWER) return false;
    Throw(error);
}

// ---- Time -----------------------------------------------------------------------------------

CivilTime civil_from_seconds(std::int32_t seconds) {
    vostrel_civil t;
    vostrel_civil_from_seconds(seconds, &t);
    return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.weekday, t.yearday};
}

std::int32_t seconds_from_civil(const CivilTime& time) {
    const vostrel_civil t = ToC(time);
    return vostrel_seconds_from_civil(&t);
}

InfoWord InfoWord::unpack(std::uint32_t word) {
    vostrel_info f;
    vostrel_info_unpack(word, &f);
    return {f.flags, f.dst_hours, f.zone_hours, f.millis};
}

std::uint32_t InfoWord::pack() const {
    const vostrel_info fields = ToC(*this);
    std::uint32_t word = 0;
    vostrel_error error;
    if (vostrel_info_pack(&fields, &word, &error) != VOSTREL_OK) Throw(error);
    return word;
}

std::int32_t InfoWord::offset_hours() const {
    const vostrel_info fields = ToC(*this);
    return vostrel_info_offset_hours(&fields);
}

std::uint64_t BigTime::whole_seconds() const {
    return vostrel_bigtime_whole_seconds(value);
}

std::int32_t BigTime::seconds() const {
    return vostrel_bigtime_seconds(value);
}

std::uint32_t BigTime::millis() const {
    return vostrel_bigtime_millis(value);
}

TimeU BigTime::to_time_u() const {
    return FromC(vostrel_bigtime_to_time_u(value));
}

BigTime BigTime::from_moment(std::int64_t seconds, std::uint32_t millis, std::uint32_t low_bits) {
    BigTime time;
    vostrel_error error;
    if (vostrel_bigtime_from_moment(seconds, millis, low_bits, &time.value, &error) != VOSTREL_OK)
        Throw(error);
    return time;
}

std::array<std::uint8_t, 8> BigTime::to_bytes(bool little_endian) const {
    std::array<std::uint8_t, 8> bytes{};
    vostrel_bigtime_to_bytes(value, little_endian ? 1 : 0, bytes.data());
    return bytes;
}

BigTime BigTime::from_bytes(const std::array<std::uint8_t, 8>& bytes, bool little_endian) {
    return {vostrel_bigtime_from_bytes(bytes.data(), little_endian ? 1 : 0)};
}

std::array<std::uint8_t, 8> TimeU::to_bytes(bool little_endian) const {
    std::array<std::uint8_t, 8> bytes{};
    vostrel_time_u_to_bytes(ToC(*this), little_endian ? 1 : 0, bytes.data());
    return bytes;
}

TimeU TimeU::from_bytes(const std::array<std::uint8_t, 8>& bytes, bool little_endian) {
    return FromC(vostrel_time_u_from_bytes(bytes.data(), little_endian ? 1 : 0));
}

std::int32_t TimeU::local_seconds() const {
    return vostrel_time_u_local_seconds(ToC(*this));
}

TimeU TimeU::goto_time(const CivilTime& utc) {
    const vostrel_civil t = ToC(utc);
    return FromC(vostrel_goto_time(&t));
}

std::string format_iso8601_utc(std::int32_t seconds, std::optional<std::uint32_t> millis) {
    vostrel_error error;
    if (millis && *millis > InfoWord::kMaxMillis) {
        // Beyond what the C API's signed millis can carry too: the same refusal.
        capi::RefuseIso8601Millis(&error, *millis);
        Throw(error);
    }
    char text[VOSTREL_ISO8601_CAPACITY];
    std::size_t length = 0;
    if (vostrel_format_iso8601_utc(seconds,
                                   millis ? static_cast<std::int32_t>(*millis) : VOSTREL_NO_MILLIS,
                                   text, &length, &error) != VOSTREL_OK) {
        Throw(error);
    }
    return {text, length};
}

bool iso8601_offset_writable(std::int32_t offset_hours) {
    return vostrel_iso8601_offset_writable(offset_hours) != 0;
}

namespace {

// The local text of a record, with its millis or to the whole second.
std::string FormatIso8601Local(const TimeU& time, bool with_millis) {
    char text[VOSTREL_ISO8601_CAPACITY];
    std::size_t length = 0;
    vostrel_error error;
    if (vostrel_format_iso8601_local(ToC(time), with_millis ? 1 : 0, text, &length, &error) !=
        VOSTREL_OK) {
        Throw(error);
    }
    return {text, length};
}

}  // namespace

std::string format_iso8601_local(const TimeU& time) {
    return FormatIso8601Local(time, true);
}

std::string format_iso8601_local_seconds(const TimeU& time) {
    return FormatIso8601Local(time, false);
}

TimeU TimeU::parse_goto_time(std::string_view text) {
    vostrel_time_u time;
    vostrel_error error;
    if (vostrel_parse_goto_time(text.data(), text.size(), &time, &error) != VOSTREL_OK)
        Throw(error, text);
    return FromC(time);
}

TimeU TimeU::parse_time_u(std::string_view text, const InfoWord& fields) {
    const vostrel_info f = ToC(fields);
    vostrel_time_u time;
    vostrel_error error;
    if (vostrel_parse_time_u(text.data(), text.size(), &f, &time, &error) != VOSTREL_OK)
        Throw(error, text);
    return FromC(time);
}

std::int32_t parse_time_t(std::string_view text) {
    std::int32_t seconds = 0;
    vostrel_error error;
    if (vostrel_parse_time_t(text.data(), text.size(), &seconds, &error) != VOSTREL_OK)
        Throw(error, text);
    return seconds;
}

Iso8601Time parse_iso8601_time(std::string_view text) {
    vostrel_iso8601_time m;
    vostrel_error error;
    if (vostrel_parse_iso8601(text.data(), text.size(), &m, &error) != VOSTREL_OK)
        Throw(error, text);
    Iso8601Time t;
    t.seconds = m.seconds;
    if (m.millis != VOSTREL_NO_MILLIS) t.millis = static_cast<std::uint32_t>(m.millis);
    if (m.has_offset != 0) t.offset_minutes = m.offset_minutes;
    return t;
}

CivilTime parse_iso8601(std::string_view text) {
    return civil_from_seconds(parse_iso8601_time(text).seconds);
}

// ---- Hexadecimal bytes and integers ---------------------------------------------------------

std::string parse_hex_bytes(std::string_view text) {
    // Half the text's characters are always enough, as the C API says.
    std::string bytes(text.size() / 2, '\0');
    std::size_t length = 0;
    vostrel_error error;
    if (vostrel_parse_hex_bytes(text.data(), text.size(),
                                reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size(),
                                &length, &error) != VOSTREL_OK) {
        Throw(error, text);
    }
    bytes.resize(length);
    return bytes;
}

std::uint64_t parse_integer(std::string_view subject, std::string_view text, std::int64_t min,
                            std::uint64_t max) {
    std::uint64_t value = 0;
    vostrel_error error;
    if (vostrel_parse_integer(SubjectOf(subject).c_str(), text.data(), text.size(), min, max,
                              &value, &error) != VOSTREL_OK) {
        Throw(error, text);
    }
    return value;
}

void check_integer(std::string_view subject, bool negative, std::uint64_t magnitude,
                   std::int64_t min, std::uint64_t max) {
    vostrel_error error;
    if (vostrel_check_integer(SubjectOf(subject).c_str(), negative ? 1 : 0, magnitude, min, max,
                              &error) != VOSTREL_OK) {
        Throw(error);
    }
}

// ---- Code pages -------------------------------------------------------------------------------

std::size_t encoding_count() {
    return vostrel_encoding_count();
}

std::size_t encoding_find(std::string_view name) {
    std::size_t index = 0;
    vostrel_error error;
    if (vostrel_encoding_find(name.data(), name.size(), &index, &error) != VOSTREL_OK)
        Throw(error, name);
    return index;
}

namespace {

// An encoding's name or label, as the C API writes it, or nullopt beyond the count.
std::optional<std::string> EncodingText(std::size_t (*write)(std::size_t, char*),
                                        std::size_t index) {
    char text[VOSTREL_ENCODING_LABEL_CAPACITY];
    const std::size_t length = write(index, text);
    if (length == 0) return std::nullopt;
    return std::string(text, length);
}

}  // namespace

std::optional<std::string> encoding_name(std::size_t index) {
    return EncodingText(vostrel_encoding_name, index);
}

std::optional<std::string> encoding_label(std::size_t index) {
    return EncodingText(vostrel_encoding_label, index);
}

std::string encode(std::size_t index, std::string_view subject, std::string_view text) {
    // A code page takes at most two bytes for a character, of which UTF-8 takes at least one.
    std::string out(text.size() * 2, '\0');
    std::size_t length = 0;
    vostrel_error error;
    if (vostrel_encode(index, SubjectOf(subject).c_str(), text.data(), text.size(), out.data(),
                       out.size(), &length, &error) != VOSTREL_OK) {
        Throw(error);
    }
    out.resize(length);
    return out;
}

}  // namespace vostrel
