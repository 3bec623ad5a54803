// The keyed digest's own operations: RFC 1321's suite, the streaming path held equal to the
// one-pass MakeDigestText, the lenient hex pairs and the key assignment, and the arithmetic forms
// of the secret path held to their plain definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/hex.h"
#include "guarded_page.h"
#include "password/digest.h"
#include "password/key_text.h"
#include "password/password.h"
#include "support.h"

namespace {

using namespace vostrel::password;

std::string OnePass(const std::string& data, const char* keyText = nullptr) {
    return vostrel::test::DigestOf(data, keyText);
}

// Takes the key as six raw bytes where OnePass takes text. The cuts must ascend and stay within
// the data, because each piece's length is an unsigned difference from the previous cut.
std::string Streamed(const std::string& data, const std::uint8_t* key,
                     const std::vector<std::size_t>& cuts = {}) {
    return vostrel::test::StreamedDigestOf(data, key, cuts);
}

TEST(Digest, MatchesTheRfc1321Suite) {
    struct Case {
        const char* input;
        const char* digest;
    };
    // The 62-character input leaves no room for the padding in its first 64-byte block, and the
    // 80-character one fills a block before the end.
    const Case kSuite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : kSuite) {
        EXPECT_EQ(OnePass(c.input), c.digest) << '"' << c.input << '"';
        EXPECT_EQ(Streamed(c.input, nullptr), c.digest) << '"' << c.input << '"';
    }
}

TEST(Digest, StreamingInPiecesEqualsOnePass) {
    // The fixed seed makes a failing length and its data come back on the next run.
    std::mt19937 rng(1321);
    // Padding needs one marker byte and eight length bytes, so 55 bytes still fit one block while
    // 56 need a second; 119 and 120 repeat that edge a block later, and 63 to 65 and 127 to 129
    // straddle full blocks.
    std::vector<std::size_t> lengths = {0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 129, 1000};
    for (int i = 0; i < 60; ++i) lengths.push_back(rng() % 3000);
    const std::uint8_t key[6] = {0x00, 0x11, 0x7F, 0x80, 0xC3, 0xFF};
    for (std::size_t length : lengths) {
        std::string data(length, '\0');
        for (char& c : data) c = static_cast<char>(rng());
        std::vector<std::size_t> cuts;
        if (length != 0)
            for (int k = 0; k < 4; ++k) cuts.push_back(rng() % (length + 1));
        // Unsorted cuts would make a piece's length wrap around. Equal cuts may remain and give
        // empty updates, which must change nothing.
        std::sort(cuts.begin(), cuts.end());
        EXPECT_EQ(Streamed(data, nullptr, cuts), OnePass(data)) << length;
        // The text spells the same six bytes as the raw key, in upper case because a lower-case
        // letter in the low position reads as a different value.
        EXPECT_EQ(Streamed(data, key, cuts), OnePass(data, "00117F80C3FF")) << length;
    }
}

TEST(Digest, FinalWipesTheContextAndInitLeavesTheBuffer) {
    DigestContext context;
    // A known fill makes untouched bytes visible: the buffer must still show it after DigestInit,
    // and none of it may survive DigestFinal.
    std::memset(&context, 0xA5, sizeof context);
    DigestInit(context, nullptr);
    EXPECT_TRUE(std::all_of(std::begin(context.buffer), std::end(context.buffer),
                            [](std::uint8_t b) { return b == 0xA5; }));
    EXPECT_EQ(context.count[0], 0u);
    EXPECT_EQ(context.count[1], 0u);
    DigestUpdate(context, reinterpret_cast<const std::uint8_t*>("abc"), 3);
    std::uint8_t digest[16];
    DigestFinal(digest, context);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&context);
    // Looks at the whole object, so the buffered input and the chaining words must be cleared
    // along with the count.
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof context, [](std::uint8_t b) { return b == 0; }));
}

// The digest is sixteen bytes and not one more: written against the end of a page that is
// followed by one that cannot be touched.
TEST(Digest, FinalWritesSixteenBytes) {
    const vostrel::test::GuardedPage page;
    ASSERT_TRUE(page.ok());
    // Places the sixteenth byte last on the writable page, so a seventeenth would fault instead of
    // passing unnoticed.
    auto* digest = reinterpret_cast<std::uint8_t*>(page.end()) - 16;
    DigestContext context;
    DigestInit(context, nullptr);
    DigestUpdate(context, reinterpret_cast<const std::uint8_t*>("abc"), 3);
    DigestFinal(digest, context);
    char text[33];
    DigestToHex(text, digest);
    EXPECT_STREQ(text, "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Digest, CountsBitsModulo2To64AcrossTheLowWord) {
    DigestContext context;
    DigestInit(context, nullptr);
    context.count[0] = 0xFFFFFFF8u;  // one byte short of carrying into the high word
    const std::uint8_t data[2] = {1, 2};
    DigestUpdate(context, data, 2);
    // Two bytes add 16 bits: 0xFFFFFFF8 + 16 is 2^32 + 8, which leaves 8 in the low word and
    // carries 1 into the high one.
    EXPECT_EQ(context.count[0], 8u);
    EXPECT_EQ(context.count[1], 1u);
}

TEST(Digest, FinalTextWritesThirtyTwoCharactersAndLeavesByte32) {
    DigestContext context;
    DigestInit(context, nullptr);
    DigestUpdate(context, reinterpret_cast<const std::uint8_t*>("abc"), 3);
    // The filler shows whether a terminator was written: callers get exactly 32 characters and
    // must add their own.
    char out[34];
    std::memset(out, '#', sizeof out);
    DigestFinalText(out, context);
    EXPECT_EQ(std::string(out, 32), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(out[32], '#');
}

TEST(MakeDigestText, WritesThirtyTwoCharactersAndLeavesByte32) {
    char out[34];
    std::memset(out, '#', sizeof out);
    MakeDigestText(out, reinterpret_cast<const std::uint8_t*>("abc"), 3, nullptr);
    EXPECT_EQ(std::string(out, 32), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(out[32], '#');
    EXPECT_EQ(out[33], '#');
}

TEST(HexPairToByte, FollowsTheLenientFormula) {
    struct Case {
        const char* pair;
        std::uint8_t byte;
    };
    // The values follow from subtracting 0x30 from codes up to '9' and 0x37 from those above, then
    // adding the high digit times 16 to the low one, modulo 256. "ff" gives 0x2F twice: 0x2F0 +
    // 0x2F = 0x31F, kept as 0x1F. Characters from 0x80 up count as negative and so lose 0x30. The
    // "\x80" literal is split because the escape would otherwise swallow the following 0.
    const Case kCases[] = {
        {"00", 0x00},
        {"09", 0x09},
        {"90", 0x90},
        {"7F", 0x7F},
        {"AF", 0xAF},
        {"FA", 0xFA},
        {"0A", 0x0A},
        {"0a", 0x2A},
        {"A0", 0xA0},
        {"a0", 0xA0},
        {"Ab", 0xCB},
        {"ff", 0x1F},
        {"FF", 0xFF},
        {"G0", 0x00},
        {":0", 0x30},
        {"/0", 0xF0},
        {"\x80"
         "0",
         0x00},
        {"0\x80", 0x50},
        {"\xFF\xFF", 0xBF},
        {"\x7F\x7F", 0xC8},
    };
    for (const Case& c : kCases) {
        // The cast keeps high characters from printing as negative values, and the plus sign
        // prints a number instead of a character.
        EXPECT_EQ(HexPairToByte(c.pair), c.byte)
            << std::hex << +static_cast<unsigned char>(c.pair[0]) << ' '
            << +static_cast<unsigned char>(c.pair[1]);
    }
}

// The assignment is a protocol constant: peers implement it from the published table.
TEST(KeyAssignment, IsThePublishedTable) {
    const std::uint8_t zeros[6] = {};
    EXPECT_EQ(InitialState(zeros),
              (std::array<std::uint32_t, 4>{0x67002300u, 0x00cd0089u, 0x9800dcfeu, 0x00325476u}));
    // Distinct bytes show where each lands. Counting bytes from the low end, 0x11 and 0x55 take
    // bytes 0 and 2 of the first word, 0x22 and 0x66 bytes 1 and 3 of the second, 0x33 byte 2 of
    // the third and 0x44 byte 3 of the fourth.
    const std::uint8_t key[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    EXPECT_EQ(InitialState(key),
              (std::array<std::uint32_t, 4>{0x67552311u, 0x66cd2289u, 0x9833dcfeu, 0x44325476u}));
}

// Keyed digests computed outside this code, by an independent MD5 seeded from the published
// table: they pin where each key byte lands.
TEST(KeyAssignment, KeyedKnownAnswers) {
    struct Case {
        std::string data;
        const char* key_text;
        const char* digest;
    };
    const Case kCases[] = {
        {"", "000000000000", "4aedb661d5607b7771924e5b051b2d83"},
        {"abc", "0123456789AB", "b1503012428bdfbce7fcc9d7d6934643"},
        {"abc", "FFFFFFFFFFFF", "e1e3759ff1efd4f7c11fd3740146fceb"},
        {"The quick brown fox jumps over the lazy dog", "A1B2C3D4E5F6",
         "ad065da3c787fa34da5e79a149e06947"},
        {std::string(200, 'x'), "0123456789AB", "8303543de24ec080830788edb56c069b"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(OnePass(c.data, c.key_text), c.digest) << c.key_text << ' ' << c.data.size();
        KeyBytes key{};
        // Checks the text route and the raw-byte route against one answer; the assertion stops
        // before a key that failed to parse is used.
        ASSERT_TRUE(KeyFromText(c.key_text, key));
        EXPECT_EQ(Streamed(c.data, key.data()), c.digest) << c.key_text << ' ' << c.data.size();
    }
}

TEST(KeyAssignment, TheReplacedBytesAsKeyGiveTheUnkeyedDigest) {
    // The initial words as bytes, lowest first: 0x67452301 becomes 01 23 45 67. Picking the bytes
    // at the key's positions gives the key text 01ABBA1045EF, which puts back what it replaces.
    std::uint8_t standard[16];
    for (std::size_t i = 0; i < 16; ++i)
        standard[i] = static_cast<std::uint8_t>(kInitialState[i / 4] >> (8 * (i % 4)));
    char key_text[13];
    for (std::size_t i = 0; i < kKeyBytes; ++i)
        std::snprintf(key_text + 2 * i, 3, "%02X", standard[kKeyStateBytes[i]]);
    EXPECT_EQ(OnePass("abc", key_text), OnePass("abc"));
    EXPECT_NE(OnePass("abc", "000000000000"), OnePass("abc"));
}

TEST(KeyAssignment, EveryKeyByteChangesTheDigest) {
    const std::string base = OnePass("message digest", "000000000000");
    // The set also catches two key bytes that have the same effect, which comparing with the base
    // alone would miss: six keyed digests and the base must make seven entries.
    std::set<std::string> seen = {base};
    for (std::size_t i = 0; i < kKeyBytes; ++i) {
        std::string key_text(12, '0');
        // Raises only the low digit of byte i, so each key differs from the base in a single bit.
        key_text[2 * i + 1] = '1';
        const std::string keyed = OnePass("message digest", key_text.c_str());
        EXPECT_NE(keyed, base) << i;
        seen.insert(keyed);
    }
    EXPECT_EQ(seen.size(), kKeyBytes + 1);
}

TEST(KeyText, ATerminatorWithinTwelveCharactersGivesNoKey) {
    KeyBytes key{};
    EXPECT_TRUE(KeyFromText("0123456789AB", key));
    EXPECT_EQ(key, (KeyBytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}));
    // Tries a terminator at every position, the first included, which makes the text empty; a
    // short key is refused as a whole rather than used in part.
    for (std::size_t at = 0; at < kKeyTextChars; ++at) {
        char key_text[13] = "0123456789AB";
        key_text[at] = '\0';
        EXPECT_FALSE(KeyFromText(key_text, key)) << at;
    }
}

TEST(KeyText, ReadsTwelveCharactersAndNoMore) {
    EXPECT_EQ(OnePass("abc", "0123456789AB"), OnePass("abc", "0123456789ABCDEF"));
    EXPECT_EQ(OnePass("abc", "0123456789AB"), OnePass("abc", "0123456789ABzz"));
    // Lower case counts the same in the high position, 32 more in the low one.
    EXPECT_EQ(OnePass("abc", "a0a0a0a0a0a0"), OnePass("abc", "A0A0A0A0A0A0"));
    // A low 'a' is 0x61 - 0x37 = 0x2A, so "0a" reads as the byte that "2A" spells.
    EXPECT_EQ(OnePass("abc", "0a0a0a0a0a0a"), OnePass("abc", "2A2A2A2A2A2A"));
    // No terminator needed after the twelfth character.
    const char unterminated[12] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B'};
    char key_text[12];
    std::memcpy(key_text, unterminated, sizeof key_text);
    EXPECT_EQ(OnePass("abc", key_text), OnePass("abc", "0123456789AB"));
}

}  // namespace

// The arithmetic forms that keep secret bytes from steering a branch or indexing memory, held to
// their plain definitions on every byte (and every pair, every nibble).
namespace {

int PlainHexDigitValue(unsigned c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

unsigned PlainLenientValue(unsigned c) {
    return (c >= 0x3A && c <= 0x7F) ? c - 55u : c - 48u;
}

TEST(ConstantTimeForms, EqualThePlainDefinitionsOnEveryByte) {
    for (unsigned c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        EXPECT_EQ(vostrel::common::HexDigitValue(ch), PlainHexDigitValue(c)) << c;
        EXPECT_EQ(static_cast<unsigned char>(UpperCase(ch)), c >= 'a' && c <= 'z' ? c - 32u : c)
            << c;
        EXPECT_EQ(IsDigestTextChar(ch), (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << c;
        for (unsigned d = 0; d < 256; ++d) {
            const char pair[2] = {ch, static_cast<char>(d)};
            ASSERT_EQ(HexPairToByte(pair),
                      static_cast<std::uint8_t>(16u * PlainLenientValue(c) + PlainLenientValue(d)))
                << c << ' ' << d;
        }
    }
    for (unsigned n = 0; n < 16; ++n) {
        EXPECT_EQ(vostrel::common::HexDigitChar(n), "0123456789abcdef"[n]);
        EXPECT_EQ(vostrel::common::HexDigitChar(n, true), "0123456789ABCDEF"[n]);
    }
    std::mt19937 rng(37);
    for (int i = 0; i < 1000; ++i) {
        const auto word = static_cast<std::uint32_t>(rng());
        char plain[9];
        std::snprintf(plain, sizeof plain, "%02x%02x%02x%02x", word & 0xFF, word >> 8 & 0xFF,
                      word >> 16 & 0xFF, word >> 24);
        const std::uint64_t digits = vostrel::common::HexDigitsOfBytes(word);
        char text[8];
        for (int k = 0; k < 8; ++k) text[k] = static_cast<char>(digits >> (8 * k));
        EXPECT_EQ(std::string(text, 8), plain);
    }
}

TEST(ConstantTimeForms, ZeroByteFoundAtEveryPlaceOfEveryLength) {
    for (std::size_t size = 0; size <= 40; ++size) {
        std::string text(size, 'x');
        EXPECT_FALSE(HoldsZeroByte({text.data(), size})) << size;
        for (std::size_t at = 0; at < size; ++at) {
            text[at] = '\0';
            EXPECT_TRUE(HoldsZeroByte({text.data(), size})) << size << ' ' << at;
            text[at] = static_cast<char>(at % 2 == 0 ? 0x80 : 0x01);  // no zero, borrows
            EXPECT_FALSE(HoldsZeroByte({text.data(), size})) << size << ' ' << at;
            text[at] = 'x';
        }
    }
}

TEST(ConstantTimeForms, KeyReadingsFindTheFirstFault) {
    const std::string good = "0123456789aB";
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (const char bad : {'g', '/', ':', '\0', '\xC3'}) {
            std::string text = good;
            text[at] = bad;
            text[good.size() - 1] = bad;  // a second fault, after the first
            KeyBytes key{};
            const StrictKeyText strict = StrictKeyFromText(text.data(), text.size(), key);
            EXPECT_FALSE(strict.read);
            EXPECT_EQ(strict.bad_char, at);
            EXPECT_EQ(key, KeyBytes{}) << "written though not read";
            EXPECT_EQ(LenientKeyFromText(text.data(), text.size(), key), bad != '\0');
        }
    }
    KeyBytes key{};
    ASSERT_TRUE(StrictKeyFromText(good.data(), good.size(), key).read);
    EXPECT_EQ(key, (KeyBytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}));
    EXPECT_FALSE(LenientKeyFromText(good.data(), 11, key));
}

}  // namespace
