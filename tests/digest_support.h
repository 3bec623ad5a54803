// Shared by the digest and password tests and fuzz targets: the digest text of a whole input,
// the same through the streaming operations, and the login answer composed from digests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "password/digest.h"

namespace vostrel::test {

// MakeDigestText of a whole input, keyed by a key text of twelve characters (or none).
inline std::string DigestOf(const std::string& data, const char* keyText = nullptr) {
    password::KeyBytes key{};
    if (keyText != nullptr && !password::KeyFromText(keyText, key)) return "<short key text>";
    char out[32];
    password::MakeDigestText(out, reinterpret_cast<const std::uint8_t*>(data.data()), data.size(),
                             keyText != nullptr ? &key : nullptr);
    return std::string(out, 32);
}

// The RFC's structure: init, updates at the given split points, final, hex.
inline std::string StreamedDigestOf(const std::string& data, const std::uint8_t* key,
                                    const std::vector<std::size_t>& cuts = {}) {
    password::DigestContext context;
    password::DigestInit(context, key);
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
        password::DigestUpdate(context, reinterpret_cast<const std::uint8_t*>(data.data()) + at,
                               static_cast<std::uint32_t>(cut - at));
        at = cut;
    }
    password::DigestUpdate(context, reinterpret_cast<const std::uint8_t*>(data.data()) + at,
                           static_cast<std::uint32_t>(data.size() - at));
    std::uint8_t digest[16];
    password::DigestFinal(digest, context);
    char text[33];
    password::DigestToHex(text, digest);
    return std::string(text, 32);
}

// ASCII a-z to A-Z, nothing else.
inline std::string AsciiUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    return s;
}

// The login answer for a credential text: the digest of "%08X" of the challenge followed by the
// first digest text in upper case.
inline std::string ReferenceAnswer(const std::string& credential, std::uint32_t challenge,
                                   const char* keyText) {
    char prefix[9];
    std::snprintf(prefix, sizeof prefix, "%08X", challenge);
    return DigestOf(prefix + AsciiUpper(DigestOf(credential, keyText)), keyText);
}

}  // namespace vostrel::test
