// The two password strings a client presents: the answer to a login challenge and the
// password-change string. Pure functions over byte texts, and one credential operation
// (MakeCredentialDigest) that every edge calls: it decides which of the caller's texts are read
// and what is refused. The exports add the in-place upper-casing and the result string of their
// ABI.
//
// The credential text is, when version > 0x104000 (signed), the upper-cased name followed by the
// upper-cased password (the joined form), and otherwise the password exactly as passed. It is
// digested with MakeDigestText's keyed MD5, whatever its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/characters.h"
#include "common/constant_time.h"
#include "password/digest.h"

namespace vostrel::password {

struct Text {
    const char* data;
    std::size_t size;
};

inline constexpr std::int32_t kJoinedFormAbove = 0x104000;

constexpr bool IsJoinedForm(std::int32_t version) {
    return version > kJoinedFormAbove;
}

// ASCII a-z to A-Z; every other byte, 0x80-0xFF included, unchanged. No locale, and no branch:
// a password's characters steer nothing.
constexpr char UpperCase(char c) {
    // A comparison's value, not a branch: it moves a-z down by 32 (0x20).
    const auto byte = static_cast<unsigned char>(c);
    const auto lower = static_cast<unsigned char>(byte - 'a') < 26u;
    return static_cast<char>(byte - (static_cast<unsigned>(lower) << 5));
}

// A zero byte ends a text at the C ABI, so no client can send one in a name or a password: the
// edges that take texts with a length refuse such a text rather than digest it. Every byte is
// read; the verdict is the caller's to make public.
constexpr bool HoldsZeroByte(Text text) {
    // Eight bytes at a time: (v - 0x01..01) & ~v & 0x80..80 is nonzero exactly when a byte of v
    // is zero. A text of eight bytes or more ends with the word of its last eight (which may
    // overlap the one before); a shorter one is read byte by byte, each byte above 255 less one
    // only when zero.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    const auto word = [&text](std::size_t at) {
        std::uint64_t v = 0;
        if (std::is_constant_evaluated()) {
            for (std::size_t k = 0; k < 8; ++k)
                v |= std::uint64_t{static_cast<unsigned char>(text.data[at + k])} << (8 * k);
        } else {
            std::memcpy(&v, text.data + at, sizeof v);  // the byte order does not matter here
        }
        return (v - kOnes) & ~v & (kOnes << 7);
    };
    std::uint64_t zero = 0;
    if (text.size < 8) {
        for (std::size_t i = 0; i < text.size; ++i)
            zero |= (std::uint64_t{static_cast<unsigned char>(text.data[i])} - 1u) >> 8;
        // cppcheck-suppress knownConditionTrueFalse  ; it reads the loop as never run
        return zero != 0;
    }
    for (std::size_t i = 0; text.size - i > 8; i += 8) zero |= word(i);
    return (zero | word(text.size - 8)) != 0;
}

static_assert(HoldsZeroByte({"0123456789abcde\0", 16}) && HoldsZeroByte({"\0", 1}) &&
              HoldsZeroByte({"01234567\0", 9}) &&
              !HoldsZeroByte({"\x01\x80\xFF"
                              "23456789",
                              11}) &&
              !HoldsZeroByte({"", 0}));

// The characters of a digest text: lower-case hexadecimal digits (all ones when c is one).
constexpr std::uint32_t DigestTextCharMask(char c) {
    const unsigned byte = static_cast<unsigned char>(c);
    return common::ByteInRange(byte, '0', '9') | common::ByteInRange(byte, 'a', 'f');
}
constexpr bool IsDigestTextChar(char c) {
    return DigestTextCharMask(c) != 0;
}

// Whether a text is a digest text as a client sends it: 32 lower-case hexadecimal characters.
// Every character is read and the verdict, which the caller acts on, made public once.
constexpr bool IsDigestText(const char* text, std::size_t size) {
    if (size != kDigestTextChars) return false;
    std::uint32_t all = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) all &= DigestTextCharMask(text[i]);
    return common::Declassify(all != 0);
}

// What is wrong with a text given as a client's answer, the one judgement that every edge's
// message reports: nothing (a digest text); a count of characters other than 32; or the first
// character that is no lower-case hexadecimal digit, upper-case (A-F) or not hexadecimal at all.
// Counts and places are of characters as CountCharacters reads them (UTF-8, else bytes).
enum class AnswerTextFault : std::int32_t {
    kNone = 0,
    kLength = 1,     // at: the count of characters
    kUpperCase = 2,  // at: the number (from 1) of the first character that is not lower-case hex
    kNotHex = 3,     // at: likewise
};

struct AnswerTextProblem {
    AnswerTextFault fault;
    std::size_t at;
};

constexpr AnswerTextProblem AnswerTextProblemOf(const char* text, std::size_t size) {
    if (IsDigestText(text, size)) return {AnswerTextFault::kNone, 0};
    // What is wrong, and where, is the message's: found once the text is known to be no answer.
    common::DeclassifyText(text, size);
    const std::size_t characters = common::CountCharacters(text, size);
    if (characters != kDigestTextChars) return {AnswerTextFault::kLength, characters};
    // A character beyond ASCII is no digit, so the first byte that is none starts the first
    // character that is none.
    std::size_t bad = 0;
    while (IsDigestTextChar(text[bad])) ++bad;
    const bool upper = text[bad] >= 'A' && text[bad] <= 'F';
    return {upper ? AnswerTextFault::kUpperCase : AnswerTextFault::kNotHex,
            common::CharacterNumber(text, bad)};
}

// The version number a current client sends (the joined form).
inline constexpr std::int32_t kDefaultVersion = 0x104001;
static_assert(IsJoinedForm(kDefaultVersion) && !IsJoinedForm(kJoinedFormAbove));

// Which of the caller's texts a version's credential text reads, and how.
struct CredentialForm {
    bool reads_name;   // the name, then the password (the joined form); else the password alone
    bool upper_cases;  // both upper-cased on the way (the joined form)
};

constexpr CredentialForm CredentialFormOf(std::int32_t version) {
    const bool joined = IsJoinedForm(version);
    return {joined, joined};
}

// The caller's texts, as an edge gives them for a form. The name is used only when the form reads
// it, so an edge need not (and must not) look at the caller's name otherwise.
struct CredentialTexts {
    Text name{nullptr, 0};
    Text password{nullptr, 0};
    // False when a text the form reads is missing (a null pointer at the C ABI).
    bool present = true;
    // True when the edge has upper-cased the texts itself where the form upper-cases them (the
    // exports do it in the caller's buffers, as they promise), so the core does not do it again.
    bool upper_cased = false;
    // True when each text ends where a zero byte stood (a C text): none can hold one.
    bool zero_terminated = false;
};

// What the credential operation refuses: results its caller can tell apart from each other and
// from a digest. A zero byte ends a text at the C ABI, so no client can send one in a name or a
// password; an edge whose texts carry a length refuses such a text rather than digest it.
enum class CredentialStatus : std::int32_t {
    kDone = 0,
    kNameHoldsZero = 1,      // a zero byte in the name, where the form reads it
    kPasswordHoldsZero = 2,  // a zero byte in the password
    kTextMissing = 3,        // a text the form reads is missing
};

// The steps of the credential operation, over texts it has checked: the first digest text (the
// change string) of the form's credential text, and the login answer for a first digest text:
// the digest text of "%08X" of challenge followed by the first digest text in upper case, with
// the same key.
void FirstDigestText(char* out, const CredentialTexts& texts, CredentialForm form,
                     const KeyBytes* key);
void LoginAnswerText(char* out, const char* first_digest_text, std::uint32_t challenge,
                     const KeyBytes* key);

// The one credential operation of the library: every edge calls it. read(form) gives the
// caller's texts for the version's form (it is called once); the operation refuses a missing text
// or a zero byte, else writes to out the first digest text (the change string) or, when challenge
// is not null, the login answer: the digest text of "%08X" of the challenge followed by the first
// digest text in upper case, with the same key (null for none). Nothing is written to out when it
// refuses.
template <typename ReadTexts>
[[gnu::always_inline]] inline CredentialStatus MakeCredentialDigest(
    char (&out)[kDigestTextChars], const ReadTexts& read, std::int32_t version, const KeyBytes* key,
    const std::uint32_t* challenge) {
    const CredentialForm form = CredentialFormOf(version);
    const CredentialTexts texts = read(form);
    if (!texts.present) return CredentialStatus::kTextMissing;
    if (!texts.zero_terminated) {
        // Both texts are read whole and the refusal, the name's first, made public once.
        const std::uint32_t name_zero =
            form.reads_name ? static_cast<std::uint32_t>(HoldsZeroByte(texts.name)) : 0u;
        const auto password_zero = static_cast<std::uint32_t>(HoldsZeroByte(texts.password));
        const std::uint32_t refusal = common::Declassify(
            name_zero * static_cast<std::uint32_t>(CredentialStatus::kNameHoldsZero) |
            (password_zero & (name_zero ^ 1u)) *
                static_cast<std::uint32_t>(CredentialStatus::kPasswordHoldsZero));
        if (refusal != 0) return static_cast<CredentialStatus>(refusal);
    }
    // The first digest text of a login stays in the caller's frame (this one is inlined into
    // it), beside the answer, as deep as the steps' own frames reach and no deeper.
    if (challenge == nullptr && !form.reads_name) {
        // The password form's change string is the digest of the password: its frames alone.
        MakeDigestText(out, reinterpret_cast<const std::uint8_t*>(texts.password.data),
                       texts.password.size, key);
    } else if (challenge == nullptr) {
        FirstDigestText(out, texts, form, key);
    } else {
        char first[kDigestTextChars];
        FirstDigestText(first, texts, form, key);
        LoginAnswerText(out, first, *challenge, key);
    }
    return CredentialStatus::kDone;
}

}  // namespace vostrel::password
