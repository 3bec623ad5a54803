// OpenSSL's MD5 as the outside oracle: the digest, keyed and unkeyed, and the login answer.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "VostrelLib.h"
#include "openssl_reference.h"
#include "password/digest.h"
#include "support.h"

namespace {

using namespace vostrel::password;
using vostrel::test::OpensslDigest;

using vostrel::test::AsciiUpper;
using vostrel::test::DigestOf;
using vostrel::test::StreamedDigestOf;

// Each input is digested in one call and again in pieces, with and without a key, and every result
// must equal OpenSSL's.
TEST(DigestAgainstOpenssl, RandomInputsKeyedAndUnkeyedInOneAndManyPieces) {
    std::mt19937_64 rng(20261222);
    // MD5 padding adds one byte and an 8-byte length, so a 55-byte tail still fits its 64-byte
    // block and 56 spills into another; 119 and 120 repeat that edge one block later.
    std::vector<std::size_t> lengths = {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 4096};
    for (int i = 0; i < 300; ++i) lengths.push_back(rng() % 4000);
    for (std::size_t length : lengths) {
        std::string data(length, '\0');
        for (char& c : data) c = static_cast<char>(rng());
        std::uint8_t key[6];
        char key_text[13];
        for (int i = 0; i < 6; ++i) {
            key[i] = static_cast<std::uint8_t>(rng());
            // Each call writes two digits and a terminator that the next one overwrites, so the 13
            // bytes end as twelve digits and a zero.
            std::snprintf(key_text + 2 * i, 3, "%02X", key[i]);
        }
        std::vector<std::size_t> cuts;
        // Up to five cuts from 0 to length inclusive; a repeated cut or one at either end makes an
        // empty piece.
        for (std::size_t k = rng() % 6; k != 0 && length != 0; --k)
            cuts.push_back(rng() % (length + 1));
        // The reference takes cut - at as an unsigned size, so a cut below the one before it would
        // wrap to a huge length.
        std::sort(cuts.begin(), cuts.end());

        const std::string plain = OpensslDigest(data);
        const std::string keyed = OpensslDigest(data, key);
        EXPECT_EQ(DigestOf(data), plain) << length;
        EXPECT_EQ(DigestOf(data, key_text), keyed) << length;
        EXPECT_EQ(StreamedDigestOf(data, nullptr, cuts), plain) << length;
        EXPECT_EQ(StreamedDigestOf(data, key, cuts), OpensslDigest(data, key, cuts)) << length;
    }
}

TEST(DigestAgainstOpenssl, OneMebibyte) {
    std::string data(1 << 20, '\0');
    std::mt19937 rng(5);
    for (char& c : data) c = static_cast<char>(rng());
    EXPECT_EQ(DigestOf(data), OpensslDigest(data));
}

// An input of 2^29 bytes or more in one call: its bit count passes 32 bits, so the high words of
// the count (DigestUpdate) and of the length block (MakeDigestText) carry. The input is a mapping
// of zero pages, which costs no memory.
TEST(DigestAgainstOpenssl, OneCallOfHalfAGibibyteOrMore) {
    // The bit count is 2^32 + 40: a low word of 40 with 1 carried into the high word.
    constexpr std::size_t kLength = (std::size_t{1} << 29) + 5;
    void* mapping = mmap(nullptr, kLength, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    const auto* data = static_cast<const std::uint8_t*>(mapping);
    const std::string expected = OpensslDigest(data, kLength);
    char text[32];
    vostrel::password::MakeDigestText(text, data, kLength, nullptr);
    // A mismatch here does not end the test, so the streamed check and the munmap still run.
    EXPECT_EQ(std::string(text, 32), expected);
    vostrel::password::DigestContext context;
    vostrel::password::DigestInit(context, nullptr);
    vostrel::password::DigestUpdate(context, data, static_cast<std::uint32_t>(kLength));
    vostrel::password::DigestFinalText(text, context);
    EXPECT_EQ(std::string(text, 32), expected);
    munmap(mapping, kLength);
}

std::string OpensslHex(const std::string& text) {
    return OpensslDigest(text);
}

TEST(PasswordAgainstOpenssl, UnkeyedLoginAnswersAndChangeStrings) {
    std::mt19937 rng(77);
    for (int i = 0; i < 200; ++i) {
        std::string name(rng() % 40, '\0'), password(rng() % 40, '\0');
        // Bytes run from 1 to 255, since a zero would end the C text early.
        for (char& c : name) c = static_cast<char>(1 + rng() % 255);
        for (char& c : password) c = static_cast<char>(1 + rng() % 255);
        const auto challenge = static_cast<std::uint32_t>(rng());
        const bool joined = i % 2 == 0;
        // Even rounds go up from 0x104001 and odd rounds down from 0x103FFF, so both forms are
        // covered.
        const std::int32_t version = joined ? 0x104001 + i : 0x104000 - i;
        const std::string credential = joined ? AsciiUpper(name + password) : password;

        char prefix[9];
        std::snprintf(prefix, sizeof prefix, "%08X", challenge);
        const std::string first = OpensslHex(credential);
        // The second digest covers 40 characters: eight challenge digits, then the first digest in
        // upper case.
        const std::string answer = OpensslHex(prefix + AsciiUpper(first));

        std::vector<char> n = vostrel::test::WritableText(name);
        std::vector<char> p = vostrel::test::WritableText(password);
        EXPECT_EQ(vostrel::test::TakeResult(EncryptPasswordString(
                      n.data(), p.data(), static_cast<std::int32_t>(challenge), nullptr, version)),
                  answer);
        // In the joined form the login call has already upper-cased these buffers; doing so again
        // changes nothing, so the first digest still matches.
        EXPECT_EQ(vostrel::test::TakeResult(
                      EncryptPasswordChangeString(n.data(), p.data(), nullptr, version)),
                  first);
    }
}

}  // namespace
