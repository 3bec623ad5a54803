// The keyed digest as an outside reference: OpenSSL's MD5 with its chaining words seeded from
// the published key table, written out here rather than taken from the code under test.
#pragma once

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vostrel::test {

// Key byte i replaces byte kPublishedKeyTable[i].byte of word kPublishedKeyTable[i].word (0 = A,
// byte 0 the least significant), as README and VostrelLib.h publish it.
struct StateByte {
    int word, byte;
};
inline constexpr StateByte kPublishedKeyTable[6] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 2}, {1, 3}};

// MD5_Init, then the key bytes (when key is not null) placed by the published table.
inline MD5_CTX OpensslKeyedInit(const std::uint8_t* key) {
    MD5_CTX context;
    MD5_Init(&context);
    if (key != nullptr) {
        MD5_LONG* words[4] = {&context.A, &context.B, &context.C, &context.D};
        for (int i = 0; i < 6; ++i) {
            MD5_LONG& word = *words[kPublishedKeyTable[i].word];
            const int shift = 8 * kPublishedKeyTable[i].byte;
            const std::uint32_t mask = 0xFFu << shift;
            word = static_cast<MD5_LONG>((word & ~mask) | (std::uint32_t{key[i]} << shift));
        }
    }
    return context;
}

inline std::string HexOf(const unsigned char* digest) {
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return std::string(text, 32);
}

// The keyed digest text of data, fed to OpenSSL in pieces that end at the given cut points.
inline std::string OpensslDigest(const std::uint8_t* data, std::size_t length,
                                 const std::uint8_t* key = nullptr,
                                 const std::vector<std::size_t>& cuts = {}) {
    MD5_CTX context = OpensslKeyedInit(key);
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
        MD5_Update(&context, data + at, cut - at);
        at = cut;
    }
    MD5_Update(&context, data + at, length - at);
    unsigned char digest[16];
    MD5_Final(digest, &context);
    return HexOf(digest);
}

inline std::string OpensslDigest(const std::string& data, const std::uint8_t* key = nullptr,
                                 const std::vector<std::size_t>& cuts = {}) {
    return OpensslDigest(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), key,
                         cuts);
}

}  // namespace vostrel::test
