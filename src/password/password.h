// The two password strings a client presents: the answer to a login challenge and the
// password-change string. Pure functions over byte texts; the exports add the in-place
// upper-casing and the result string of their ABI.
//
// The credential text is, when version > 0x104000 (signed), the upper-cased name followed by the
// upper-cased password (the joined form), and otherwise the password exactly as passed. It is
// digested with MakeDigestText's keyed MD5, whatever its length.
#pragma once

#include <cstddef>
#include <cstdint>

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

// ASCII a-z to A-Z; every other byte, 0x80-0xFF included, unchanged. No locale.
constexpr char UpperCase(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

// A zero byte ends a text at the C ABI, so no client can send one in a name or a password: the
// edges that take texts with a length refuse such a text rather than digest it.
constexpr bool HoldsZeroByte(Text text) {
    for (std::size_t i = 0; i < text.size; ++i) {
        if (text.data[i] == '\0') return true;
    }
    return false;
}

// Whether a text is a digest text as a client sends it: 32 lower-case hexadecimal characters.
constexpr bool IsDigestText(const char* text, std::size_t size) {
    if (size != kDigestTextChars) return false;
    for (std::size_t i = 0; i < size; ++i) {
        if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))) {
            return false;
        }
    }
    return true;
}

// The first digest text: of the joined form (name and password upper-cased on the way, the
// caller's texts untouched) or of the password alone.
void CredentialDigestText(char* out, Text name, Text password, const KeyBytes* key, bool joined);

// The login answer for a first digest text: the digest text of "%08X" of challenge followed by
// the first digest text in upper case, with the same key.
void LoginAnswerText(char* out, const char* first_digest_text, std::uint32_t challenge,
                     const KeyBytes* key);

}  // namespace vostrel::password
