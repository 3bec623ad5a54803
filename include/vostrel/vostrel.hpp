// The C++ API of VostrelLib, for peers and tools.
//
// The same core as the fourteen C exports, so the two always agree, in the terms a peer works
// in: pure functions over std::string_view that never write the caller's text, fixed-size
// results, std::optional for what can fail, and a constant-time check of a client's answer.
//
//   auto key = vostrel::Key::parse("0123456789AB");            // strict: twelve hex digits
//   auto answer = vostrel::login_answer("alice", "secret", 0x1234ABCD, key,
//                                       vostrel::kDefaultVersion);   // 0x104001
//   bool ok = vostrel::verify_login_answer("alice", "secret", 0x1234ABCD, key,
//                                          vostrel::kDefaultVersion, received);  // no early exit
//
// It needs C++17 or later (CMake's vostrel::vostrel asks for it, pkg-config's vostrel++ adds
// -std=c++17); each value type compares with == and != at every level.
#pragma once

#if __cplusplus < 201703L && !(defined(_MSVC_LANG) && _MSVC_LANG >= 201703L)
// Below C++17 the header stops here, with one line that names the standard it needs.
#error "vostrel/vostrel.hpp needs C++17 or later (-std=c++17)"
#else

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#if defined(_WIN32) || !defined(__GNUC__)
#define VOSTREL_CXX_API
#else
#define VOSTREL_CXX_API __attribute__((__visibility__("default")))
#endif

namespace vostrel {

// A parse or range error, with a message that names the bad value and what was expected: the
// library's sentence (the C API's vostrel_error), its kind (a VOSTREL_ERROR_* value of
// vostrel/vostrel.h, 0 for an Error made from a message alone), its reason (the sentence without
// the subject and the quoted input: "month 13 is not 1 to 12") and the input it names (empty
// for a secret, which no sentence shows).
class VOSTREL_CXX_API Error : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
    Error(const std::string& message, int kind, std::size_t reason_at, std::string input = {})
        : std::invalid_argument(message),
          kind_(kind),
          reason_at_(reason_at),
          input_(std::move(input)) {}

    int kind() const noexcept { return kind_; }
    std::string_view reason() const noexcept {
        const std::string_view message(what());
        return message.substr(reason_at_ < message.size() ? reason_at_ : message.size());
    }
    const std::string& input() const noexcept { return input_; }

  private:
    int kind_ = 0;
    std::size_t reason_at_ = 0;
    std::string input_;
};

// ---- Version ----------------------------------------------------------------------------

// The version of the library that runs, "1.0.0" (vostrel_version(), which a program may compare
// with the header's VOSTREL_VERSION_STRING), and its number, MAJOR * 10000 + MINOR * 100 + PATCH.
VOSTREL_CXX_API std::string_view version();
VOSTREL_CXX_API int version_number();

// ---- Password strings -------------------------------------------------------------------

// Overwrites size bytes with zeros in a way the compiler cannot drop: for a caller's copies of
// secrets (a password, a key text, a change string).
VOSTREL_CXX_API void secure_wipe(void* data, std::size_t size);

// The 16 bytes of a digest, in RFC 1321's order. As secret as the digest text: each DigestBytes
// wipes its bytes when it is destroyed.
struct DigestBytes {
    std::array<std::uint8_t, 16> bytes{};

    VOSTREL_CXX_API ~DigestBytes();
    friend bool operator==(const DigestBytes& a, const DigestBytes& b) noexcept {
        return a.bytes == b.bytes;
    }
    friend bool operator!=(const DigestBytes& a, const DigestBytes& b) noexcept {
        return !(a == b);
    }
};

// 32 lower-case hexadecimal characters: a keyed MD5 digest as text. A change string works as
// the password itself, so each DigestText wipes its characters when it is destroyed; copies
// made of them (str(), a std::string) are the caller's to wipe.
struct DigestText {
    std::array<char, 32> chars{};

    VOSTREL_CXX_API ~DigestText();

    std::string_view view() const { return {chars.data(), chars.size()}; }
    std::string str() const { return std::string(view()); }
    // The 16 digest bytes the characters render (see DigestBytes).
    VOSTREL_CXX_API DigestBytes bytes() const;
    friend bool operator==(const DigestText& a, const DigestText& b) noexcept {
        return a.chars == b.chars;
    }
    friend bool operator!=(const DigestText& a, const DigestText& b) noexcept { return !(a == b); }
};

// Whether a text is a digest text as a client sends it (an answer or a change string): exactly
// 32 lower-case hexadecimal characters.
VOSTREL_CXX_API bool is_digest_text(std::string_view text);
// Throws Error when answer is not a digest text, saying what is wrong and where: the count of
// characters, or the first character that is upper-case or no hexadecimal digit. Counts and
// places are of characters (a UTF-8 text's bytes that are no continuation bytes). The answer is
// not repeated.
VOSTREL_CXX_API void check_answer_text(std::string_view answer);

// The six-byte key that replaces six bytes of MD5's initial state (the assignment is in the
// README and VostrelLib.h).
class VOSTREL_CXX_API Key {
  public:
    explicit Key(const std::array<std::uint8_t, 6>& bytes) : bytes_(bytes) {}
    // A key is a secret: each Key wipes its bytes when it is destroyed.
    ~Key();
    Key(const Key&) = default;
    Key& operator=(const Key&) = default;

    // Exactly twelve hexadecimal digits, either case; nullopt for anything else.
    static std::optional<Key> try_parse(std::string_view text);
    // As try_parse, but throws Error saying what is wrong and where (never the text, a secret):
    // the count of characters, or the first character that is no hexadecimal digit. Counts and
    // places are of characters (a UTF-8 text's bytes that are no continuation bytes).
    static Key parse(std::string_view text);
    // The exports' lenient reading of the first twelve characters (any characters, by the
    // formula that peers share). Throws Error when there are fewer than twelve, or a zero byte
    // stands among them (it ends a key text): the DLL reads no key from such a text and gives no
    // string, so it is refused, never taken as "no key".
    [[nodiscard]] static Key parse_lenient(std::string_view text);
    // The lenient reading with nullopt where parse_lenient throws. An empty result passed on as
    // a key means no key, silently: use parse_lenient.
    [[deprecated("nullopt passed on as a key means no key: use Key::parse_lenient")]] static std::
        optional<Key>
        lenient(std::string_view text);

    const std::array<std::uint8_t, 6>& bytes() const { return bytes_; }
    // Twelve upper-case hexadecimal digits, which the lenient reading takes back unchanged.
    std::string text() const;
    friend bool operator==(const Key& a, const Key& b) noexcept { return a.bytes_ == b.bytes_; }
    friend bool operator!=(const Key& a, const Key& b) noexcept { return !(a == b); }

  private:
    std::array<std::uint8_t, 6> bytes_;
};

// The version number above which the credential text is the upper-cased name joined with the
// upper-cased password; at or below it, the password alone.
inline constexpr std::int32_t kJoinedFormAbove = 0x104000;
// The version number a current client sends, the default of every binding and the tool.
inline constexpr std::int32_t kDefaultVersion = 0x104001;

// Whether a version's credential text is the joined form: above kJoinedFormAbove (signed), the
// name is read and both texts are upper-cased; otherwise the name plays no part.
VOSTREL_CXX_API bool is_joined_form(std::int32_t version);

// The keyed digest text of any bytes, and the same digest as bytes.
VOSTREL_CXX_API DigestText digest_text(std::string_view data, const std::optional<Key>& key = {});
VOSTREL_CXX_API DigestBytes digest(std::string_view data, const std::optional<Key>& key = {});

// The keyed digest of an input that arrives in pieces. Wipes its state when destroyed.
class VOSTREL_CXX_API Digester {
  public:
    explicit Digester(const std::optional<Key>& key = {});
    ~Digester();
    // A copy goes on from the same state, independently (each copy wipes its own state).
    Digester(const Digester&) = default;
    Digester& operator=(const Digester&) = default;

    void update(std::string_view data);
    // The digest text of everything absorbed; the digester then starts over with the same key.
    DigestText finish();
    // The same as bytes.
    DigestBytes finish_bytes();

  private:
    alignas(8) unsigned char context_[88];
    std::array<std::uint8_t, 6> key_{};
    bool keyed_;
};

// The password strings. A zero byte ends a text at the C ABI, so no client can send one: a name
// (in the joined form, where it is digested) or a password that holds one throws Error.

// The password-change string (and the first digest text of the login answer).
VOSTREL_CXX_API DigestText change_string(std::string_view name, std::string_view password,
                                         const std::optional<Key>& key, std::int32_t version);

// The answer to a login challenge.
VOSTREL_CXX_API DigestText login_answer(std::string_view name, std::string_view password,
                                        std::uint32_t challenge, const std::optional<Key>& key,
                                        std::int32_t version);

// Whether answer is the client's correct answer; false for any other text, a malformed one
// included. The comparison takes the same time wherever the texts differ; an answer of the wrong
// length is refused at once (its length is no secret).
VOSTREL_CXX_API bool verify_login_answer(std::string_view name, std::string_view password,
                                         std::uint32_t challenge, const std::optional<Key>& key,
                                         std::int32_t version, std::string_view answer);

// Equality of two byte strings of the same length in time that depends only on the length.
VOSTREL_CXX_API bool constant_time_equal(std::string_view a, std::string_view b);

// ---- Time -------------------------------------------------------------------------------

// A broken-down time in everyday terms (not struct tm's offsets).
struct CivilTime {
    std::int32_t year = 1970;  // e.g. 2000
    std::int32_t month = 1;    // [1:12]
    std::int32_t day = 1;      // [1:31]
    std::int32_t hour = 0;     // [0:23]
    std::int32_t minute = 0;   // [0:59]
    std::int32_t second = 0;   // [0:59]
    std::int32_t weekday = 4;  // [0:6], 0 is Sunday; ignored when converting to seconds
    std::int32_t yearday = 0;  // [0:365]; ignored when converting to seconds
    friend constexpr bool operator==(const CivilTime& a, const CivilTime& b) noexcept {
        return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
               a.minute == b.minute && a.second == b.second && a.weekday == b.weekday &&
               a.yearday == b.yearday;
    }
    friend constexpr bool operator!=(const CivilTime& a, const CivilTime& b) noexcept {
        return !(a == b);
    }
};

// The UTC breakdown of a signed 32-bit count of seconds since 1970 (negative counts give the
// proleptic date), and back; fields need not be normalised, results wrap modulo 2^32.
VOSTREL_CXX_API CivilTime civil_from_seconds(std::int32_t seconds);
VOSTREL_CXX_API std::int32_t seconds_from_civil(const CivilTime& time);

// The fields of a time_u info word; a bigtime's low 16 bits carry flags, dst and zone.
struct InfoWord {
    std::uint32_t flags = 0;      // [0:255]; 0x80 marks a goto time
    std::uint32_t dst_hours = 0;  // [0:3]
    std::int32_t zone_hours = 0;  // [-32:31]
    std::uint32_t millis = 0;     // [0:999]; a word from elsewhere may carry up to 65535

    static constexpr std::uint32_t kGotoFlag = 0x80;
    // The millis of a moment; no ISO 8601 text holds more.
    static constexpr std::uint32_t kMaxMillis = 999;
    // The millis the word's 16 bits hold, which a word from a capture may carry.
    static constexpr std::uint32_t kMaxWordMillis = 65535;
    // Every field as the word holds it, millis above 999 included.
    VOSTREL_CXX_API static InfoWord unpack(std::uint32_t word);
    // The word of the fields, so that unpack(word).pack() is word for every word. Throws Error
    // when a field is out of what its bits hold: flags [0:255], dst_hours [0:3], zone_hours
    // [-32:31], millis [0:65535].
    VOSTREL_CXX_API std::uint32_t pack() const;
    // How far local time runs ahead of UTC: zone_hours + dst_hours.
    VOSTREL_CXX_API std::int32_t offset_hours() const;
    friend constexpr bool operator==(const InfoWord& a, const InfoWord& b) noexcept {
        return a.flags == b.flags && a.dst_hours == b.dst_hours && a.zone_hours == b.zone_hours &&
               a.millis == b.millis;
    }
    friend constexpr bool operator!=(const InfoWord& a, const InfoWord& b) noexcept {
        return !(a == b);
    }
};

// The 8-byte record: an info word and UTC seconds.
struct TimeU {
    std::uint32_t info = 0;
    std::int32_t seconds = 0;

    InfoWord fields() const { return InfoWord::unpack(info); }
    // UTC seconds plus the zone and DST hours, wrapping modulo 2^32.
    VOSTREL_CXX_API std::int32_t local_seconds() const;
    // The goto time of a UTC date and time (info 0x80), as GetSwappedGotoTime builds it.
    VOSTREL_CXX_API static TimeU goto_time(const CivilTime& utc);
    // The goto time of an ISO 8601 text, read as parse_iso8601_time reads it. Throws Error for a
    // text with a fraction of a second (".000" too), which a goto time cannot hold, naming the
    // text between double quotes, and for every text parse_iso8601_time refuses.
    VOSTREL_CXX_API static TimeU parse_goto_time(std::string_view text);
    // The time_u of an ISO 8601 text, with the flags, dst_hours and zone_hours of fields (the
    // record's millis are the text's fraction, 0 without one). Throws Error for a field beyond
    // its bits, as pack, for a text written at another offset than zone_hours + dst_hours (a
    // moment in UTC takes any fields), and for every text parse_iso8601_time refuses.
    VOSTREL_CXX_API static TimeU parse_time_u(std::string_view text, const InfoWord& fields = {});
    // The record's 8 bytes, the info word first, in the records' own order (little_endian) or
    // in network order, and back.
    VOSTREL_CXX_API std::array<std::uint8_t, 8> to_bytes(bool little_endian) const;
    VOSTREL_CXX_API static TimeU from_bytes(const std::array<std::uint8_t, 8>& bytes,
                                            bool little_endian);
    friend constexpr bool operator==(const TimeU& a, const TimeU& b) noexcept {
        return a.info == b.info && a.seconds == b.seconds;
    }
    friend constexpr bool operator!=(const TimeU& a, const TimeU& b) noexcept { return !(a == b); }
};

// Milliseconds since 1970 shifted left by 16, an info word's low half below.
struct BigTime {
    std::uint64_t value = 0;

    // The whole seconds since 1970, which may pass 32 bits.
    VOSTREL_CXX_API std::uint64_t whole_seconds() const;
    // The low 32 bits of the whole seconds, as a time_t.
    VOSTREL_CXX_API std::int32_t seconds() const;
    VOSTREL_CXX_API std::uint32_t millis() const;  // [0:999]
    InfoWord fields() const { return InfoWord::unpack(static_cast<std::uint32_t>(value & 0xFFFF)); }
    // The time_u that bigtime_to_time_u gives.
    VOSTREL_CXX_API TimeU to_time_u() const;
    // The bigtime of a moment (whole seconds since 1970 and millis [0:999]) and the low 16 bits
    // of an info word. Throws Error for a moment a bigtime cannot hold, for millis above 999 and
    // for bits above the low 16.
    VOSTREL_CXX_API static BigTime from_moment(std::int64_t seconds, std::uint32_t millis,
                                               std::uint32_t low_bits = 0);
    // The 8 bytes, in the records' own order (little_endian) or in network order, and back.
    VOSTREL_CXX_API std::array<std::uint8_t, 8> to_bytes(bool little_endian) const;
    VOSTREL_CXX_API static BigTime from_bytes(const std::array<std::uint8_t, 8>& bytes,
                                              bool little_endian);
    friend constexpr bool operator==(const BigTime& a, const BigTime& b) noexcept {
        return a.value == b.value;
    }
    friend constexpr bool operator!=(const BigTime& a, const BigTime& b) noexcept {
        return !(a == b);
    }
};

// ISO 8601 in RFC 3339's profile: "2000-02-29T12:30:15Z", with ".123" when millis is given.
// Throws Error for millis above 999, which no ISO 8601 text can hold.
VOSTREL_CXX_API std::string format_iso8601_utc(std::int32_t seconds,
                                               std::optional<std::uint32_t> millis = {});
// The local time a time_u denotes, with its offset: "2000-02-29T18:30:15.123+06:00". The text is
// of the record's moment, also where its clock reading lies beyond the 32-bit range
// ("2038-01-19T05:14:08.000+03:00"; local_seconds wraps there). Throws Error when the record's
// millis is above 999, or its offset (zone plus DST hours) is 24 hours or more, which RFC 3339
// cannot write.
VOSTREL_CXX_API std::string format_iso8601_local(const TimeU& time);
// The same to the whole second, whatever the record's millis (above 999 included):
// "2000-02-29T18:30:15+06:00". Throws Error for an offset of 24 hours or more.
VOSTREL_CXX_API std::string format_iso8601_local_seconds(const TimeU& time);
// Whether an offset from UTC of whole hours (InfoWord::offset_hours) has an ISO 8601 text: RFC
// 3339 writes -23:59 to +23:59, while a record's zone and DST hours reach -32 to +34.
VOSTREL_CXX_API bool iso8601_offset_writable(std::int32_t offset_hours);

// A moment read from an ISO 8601 text.
struct Iso8601Time {
    std::int32_t seconds = 0;                    // UTC
    std::optional<std::uint32_t> millis;         // when the text has a fraction
    std::optional<std::int32_t> offset_minutes;  // when the text has +HH:MM or -HH:MM
    friend constexpr bool operator==(const Iso8601Time& a, const Iso8601Time& b) noexcept {
        return a.seconds == b.seconds && a.millis == b.millis &&
               a.offset_minutes == b.offset_minutes;
    }
    friend constexpr bool operator!=(const Iso8601Time& a, const Iso8601Time& b) noexcept {
        return !(a == b);
    }
};

// Reads "YYYY-MM-DDTHH:MM:SS", then optionally a fraction of one to three digits, then "Z" or
// an offset "+HH:MM"/"-HH:MM" (none means UTC); a space or 't' may stand for the T, 'z' for the
// Z. Reads every text the two format functions write. The moment must be a real date and time
// within the 32-bit count of seconds. Throws Error naming the text and what is wrong with it
// (the field, or the range) otherwise.
VOSTREL_CXX_API Iso8601Time parse_iso8601_time(std::string_view text);
// The UTC date and time of such a text, to the second.
VOSTREL_CXX_API CivilTime parse_iso8601(std::string_view text);
// The time_t of such a text. Throws Error also for a fraction of a second (".000" too), which a
// time_t cannot hold.
VOSTREL_CXX_API std::int32_t parse_time_t(std::string_view text);

// ---- Hexadecimal bytes and integers -------------------------------------------------------

// The bytes of a hexadecimal text as a capture is pasted: pairs of digits of either case, in
// groups separated by spaces, tabs, line breaks, colons or commas, 0x or 0X allowed before each
// group ("80 15 7b", "80:15:7B", "0x80157b"). Throws Error quoting the text for a character
// that is no digit, a group that is only its 0x, a group that is no whole bytes or an odd count
// of digits.
VOSTREL_CXX_API std::string parse_hex_bytes(std::string_view text);

// The integer a person typed, as every surface reads one: decimal, or hexadecimal after 0x or
// 0X, with one optional leading minus and nothing else, in [min, max]; its 64 bits (a negative
// value as the two's complement of its int64). subject names the number in a refusal, as the
// caller's own parameter is named ("challenge"; empty says "number"). Throws Error for a text
// that is no integer (quoting it), for one out of the range, and for an empty range.
VOSTREL_CXX_API std::uint64_t parse_integer(std::string_view subject, std::string_view text,
                                            std::int64_t min, std::uint64_t max);
// Throws the same Error as parse_integer when the value of a sign (negative for below zero) and
// a magnitude is out of [min, max], or the range is empty.
VOSTREL_CXX_API void check_integer(std::string_view subject, bool negative, std::uint64_t magnitude,
                                   std::int64_t min, std::uint64_t max);

// ---- Code pages -------------------------------------------------------------------------

// The encodings names and passwords are written in: 0 is UTF-8, then each code page.
VOSTREL_CXX_API std::size_t encoding_count();
// The index of an encoding's name ("utf-8", "cp1252", "windows-1252", "latin1"...; case is
// ignored). Throws Error naming it for any other.
VOSTREL_CXX_API std::size_t encoding_find(std::string_view name);
// The name ("cp1252") or the label ("cp932 (shift_jis)") of an encoding; nullopt for an index
// beyond the count.
VOSTREL_CXX_API std::optional<std::string> encoding_name(std::size_t index);
VOSTREL_CXX_API std::optional<std::string> encoding_label(std::size_t index);
// A UTF-8 text in an encoding: for a name or a password, whose copy is the caller's to wipe.
// Throws Error for an index beyond the count, a text that is not valid UTF-8 and a character
// the encoding has no bytes for, with the place of the character at fault (never the text);
// subject names the text, as the caller's own parameter is named ("name", "password"; empty
// says "text").
VOSTREL_CXX_API std::string encode(std::size_t index, std::string_view subject,
                                   std::string_view text);

}  // namespace vostrel

#endif  // C++17
