// The C++ API: the strict key parse, agreement with the C exports, the constant-time check and
// the time value types.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "VostrelLib.h"
#include "guarded_page.h"
#include "support.h"
#include "vostrel/vostrel.h"
#include "vostrel/vostrel.hpp"

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace {

using vostrel::test::TakeResult;

// The strict reading takes two digits a byte, the first digit being the high half, and letter case
// does not matter: "AB" and "ab" both give 0xAB.
TEST(Key, ParsesExactlyTwelveHexDigits) {
    const std::array<std::uint8_t, 6> expected = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
    EXPECT_EQ(vostrel::Key::try_parse("0123456789AB")->bytes(), expected);
    EXPECT_EQ(vostrel::Key::try_parse("0123456789ab")->bytes(), expected);
    // Apart from the three texts of wrong length (0, 11 and 13), each text here has exactly twelve
    // characters, so only its content can refuse it. The space, the "0x" and the minus sign are
    // what a general number parser would accept; \xC1 is 'A' with its high bit set, which a reader
    // that masks characters to seven bits would take for a digit.
    for (const char* bad : {"", "0123456789A", "0123456789ABC", "0123456789AG", " 123456789AB",
                            "0x23456789AB", "0123456789A\xC1", "-123456789AB"})
        EXPECT_FALSE(vostrel::Key::try_parse(bad).has_value()) << bad;
}

// A key is a secret: the message says what is wrong and where, and never repeats the text.
TEST(Key, ParseErrorSaysWhereAndNeverShowsTheKey) {
    struct Case {
        const char *text, *message;
    };
    // Each message is looked for as a substring, so a case may give only the part that matters to
    // it. Places count from 1: the space in "01234 6789AB" is character 6.
    const Case kCases[] = {{"", "key: 0 characters, expected exactly 12 hexadecimal digits"},
                           {"ABCDE", "key: 5 characters, expected exactly 12"},
                           {"ABCDEF0123456", "key: 13 characters"},
                           {"G23456789ABC", "key: character 1 is not hexadecimal"},
                           {"0123456789AG", "key: character 12 is not hexadecimal"},
                           {"01234 6789AB", "key: character 6 is not hexadecimal"}};
    for (const Case& c : kCases) {
        try {
            vostrel::Key::parse(c.text);
            // Reached only when parse returns without throwing. ADD_FAILURE records the failure
            // and lets the loop go on to the remaining cases.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const vostrel::Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            // Shorter texts are left out because the check below cannot work on them: the empty
            // text's prefix is empty, and find reports an empty string at place 0 of any message.
            if (std::strlen(c.text) >= 5) {
                EXPECT_EQ(message.find(std::string(c.text).substr(0, 5)), std::string::npos)
                    << message;
            }
        }
    }
}

// The lenient reading takes any twelve nonzero bytes as digits and ignores what follows them,
// where the strict one refuses such texts.
TEST(Key, LenientReadingMatchesTheExports) {
    // The expected bytes fit a letter counted as its distance from 'A' plus 10, whatever its case:
    // 'a' is 97 - 65 + 10 = 42 = 0x2A, so "0a" gives 0x2A. In the next line "a0" gives 42 * 16 =
    // 0x2A0, of which a byte keeps 0xA0.
    EXPECT_EQ(vostrel::Key::parse_lenient("0a0a0a0a0a0a"), vostrel::Key::parse("2A2A2A2A2A2A"));
    EXPECT_EQ(vostrel::Key::parse_lenient("a0a0a0a0a0a0"), vostrel::Key::parse("A0A0A0A0A0A0"));
    EXPECT_EQ(vostrel::Key::parse_lenient("0123456789ABjunk"), vostrel::Key::parse("0123456789AB"));
    EXPECT_THROW((void)vostrel::Key::parse_lenient("0123456789A"), vostrel::Error);
    // A zero byte ends a key text: the exports give no string for it, and the API no key.
    for (std::size_t at = 0; at < 12; ++at) {
        // The text is made anew on each pass, so it holds one zero byte only. The API sees all
        // twelve characters with the zero among them, while c_str() hands the export a text that
        // ends after `at` characters; both must refuse it.
        std::string text = "0123456789AB";
        text[at] = '\0';
        EXPECT_THROW((void)vostrel::Key::parse_lenient(text), vostrel::Error) << at;
        char name[] = "n", password[] = "p";
        EXPECT_EQ(EncryptPasswordChangeString(name, password, text.c_str(), 0x104001), nullptr);
    }
    // The bytes cover zero, the largest value and both sides of the sign bit. The text must come
    // out in upper case with leading zeros kept, because the lenient reading gives lower-case
    // letters other values; the last check reads it back that way.
    const vostrel::Key key({0x00, 0x7F, 0x80, 0xFF, 0x10, 0x01});
    EXPECT_EQ(key.text(), "007F80FF1001");
    EXPECT_EQ(vostrel::Key::parse_lenient(key.text()), key);
}

// Where the DLL reads no key (and gives no string), the lenient reading refuses the text instead
// of giving "no key"; the message says why and never repeats the text.
TEST(Key, LenientRefusalSaysWhyAndCountsCharacters) {
    struct Case {
        // A view carries its length, so a text can hold a zero byte; a const char* would end
        // there. The sv suffix on the cases below keeps that length from the literal.
        std::string_view text;
        const char* message;
    };
    using namespace std::string_view_literals;
    const Case kCases[] = {
        {""sv, "key: 0 characters, where the DLL reads 12"},
        {"0123456789A"sv, "key: 11 characters, where the DLL reads 12"},
        {"SECRET\0SECRETSECRET"sv, "key: a zero byte at character 7, within the 12"},
        // The DLL's characters are bytes, whatever they encode.
        {"\u00e9\u00e9\u00e9\u00e9\u00e9"sv, "key: 10 characters"},
        {"\u00e9\u00e9\0SECRETSECRET"sv, "key: a zero byte at character 5,"}};
    for (const Case& c : kCases) {
        try {
            (void)vostrel::Key::parse_lenient(c.text);
            ADD_FAILURE() << "no error for case " << c.message;
        } catch (const vostrel::Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            // The texts long enough to carry a secret are built from the word SECRET, so finding
            // it in a message would mean that key text had leaked into it.
            EXPECT_EQ(message.find("SECRET"), std::string::npos) << message;
        }
    }
}

// The deprecated optional form reads as parse_lenient does, and is empty where it throws.
TEST(Key, DeprecatedLenientAgreesWithParseLenient) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The last text is thirteen bytes long, among them bytes above 0x7F, punctuation and a space,
    // so it tests both odd digits and an ignored tail.
    for (const std::string_view text :
         {"0a0a0a0a0a0a", "0123456789ABjunk", "\xff\x80!~ zZ09aAfF"}) {
        // Comparing an optional with a key holds only when the optional has a value and that value
        // is equal, so an empty result fails here too.
        EXPECT_EQ(vostrel::Key::lenient(text), vostrel::Key::parse_lenient(text)) << text;
    }
    EXPECT_FALSE(vostrel::Key::lenient("0123456789A").has_value());
    // The literal is split after \0 because an octal escape takes up to three digits: joined up,
    // \067 would be read as the single character '7'. The explicit length of 12 is needed to carry
    // the view past the zero byte.
    EXPECT_FALSE(vostrel::Key::lenient(std::string_view("01234\0"
                                                        "6789AB",
                                                        12))
                     .has_value());
#pragma GCC diagnostic pop
}

// Counts and places in the strict key's messages are of characters, not of UTF-8 bytes.
TEST(Key, ParseErrorsCountCharacters) {
    struct Case {
        const char *text, *message;
    };
    const Case kCases[] = {
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "key: 6 characters,"},  // twelve bytes
        {"0123456789A\u00e9", "key: character 12 is not hexadecimal"},
        {"\u00e90123456789A", "key: character 1 is not hexadecimal"},
        {"01234567\u20ac\u20acAB", "key: character 9 is not hexadecimal"},
        {"\u20ac123456789AB", "key: character 1 is not hexadecimal"},
        {"01\u20ac3456789AB", "key: character 3 is not hexadecimal"},
        {"0123456789AB\u20ac", "key: 13 characters"},
        // A text that is not UTF-8 counts its stray bytes as characters.
        {"\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80", "key: character 1 is not hexadecimal"},
        {"0123456789\xC3", "key: 11 characters"},
        {"0123456789\xC3\x80\x80", "key: character 11 is not hexadecimal"},
        {"0123456789\xC3\x80\x80\x80", "key: 13 characters"},
        {"0123456789A\xF0\x9F\x98\x80\x80", "key: 13 characters"},  // a stray byte past four
        // The first and last lead byte of each length, and the bytes just beyond them.
        {"0123456789A\xC2\xA0", "key: character 12 is not hexadecimal"},
        {"0123456789A\xDF\xBF", "key: character 12 is not hexadecimal"},
        {"0123456789A\xC1\x80", "key: 13 characters"},
        {"0123456789A\xE0\xA0\x80", "key: character 12 is not hexadecimal"},
        {"0123456789A\xEF\xBF\xBF", "key: character 12 is not hexadecimal"},
        {"0123456789A\xF0\x90\x80\x80", "key: character 12 is not hexadecimal"},
        {"0123456789A\xF4\x8F\xBF\xBF", "key: character 12 is not hexadecimal"},
        {"0123456789A\xF5\x80\x80\x80", "key: 15 characters"}};
    for (const Case& c : kCases) {
        try {
            (void)vostrel::Key::parse(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const vostrel::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The facts every edge reads from the API instead of restating them, against the exports.
TEST(PasswordApi, VersionConstantsAndTheJoinedForm) {
    EXPECT_EQ(vostrel::kDefaultVersion, 0x104001);
    EXPECT_EQ(vostrel::kJoinedFormAbove, 0x104000);
    EXPECT_TRUE(vostrel::is_joined_form(vostrel::kDefaultVersion));
    // The versions stand at both ends of the signed range and on either side of the limit
    // 0x104000. The comparison must be signed: taken as unsigned, -1 would be above the limit.
    for (const std::int32_t version : {INT32_MIN, -1, 0, 0x104000, 0x104001, 0x104002, INT32_MAX}) {
        // The exports read the name only in the joined form: a null name gives no string there.
        char password[] = "secret";
        BSTR without_name = EncryptPasswordChangeString(nullptr, password, nullptr, version);
        // The export serves as the witness: it gives null for a null name exactly when the version
        // selects the joined form, so is_joined_form must be true in just those cases.
        EXPECT_EQ(vostrel::is_joined_form(version), without_name == nullptr) << version;
        if (without_name != nullptr) SysFreeString(without_name);
        // The limit itself is still the password form; the joined form starts one above it, at
        // 0x104001.
        EXPECT_EQ(vostrel::is_joined_form(version), version > vostrel::kJoinedFormAbove);
    }
}

TEST(PasswordApi, AnswerTextCheckSaysWhatIsWrong) {
    const std::string good = vostrel::login_answer("alice", "secret", 1, {}, 0x104001).str();
    EXPECT_TRUE(vostrel::is_digest_text(good));
    EXPECT_NO_THROW(vostrel::check_answer_text(good));
    std::string upper = good;
    // strcspn gives the index of the first lower-case letter, and only that place becomes
    // upper-case. Where it falls depends on the digest, so the message expected for this text
    // below leaves out the character's number.
    upper[std::strcspn(good.c_str(), "abcdef")] = 'A';
    struct Case {
        std::string text;
        const char* message;  // empty: accepted
    };
    const Case kCases[] = {
        {"", "answer: 0 characters, expected 32 lower-case hexadecimal characters"},
        {good.substr(1), "answer: 31 characters"},
        {good + "0", "answer: 33 characters"},
        {upper, " is upper-case; a client's answer is lower-case hexadecimal"},
        {"g" + good.substr(1), "answer: character 1 is not hexadecimal"},
        {good.substr(0, 31) + "\u00e9", "answer: character 32 is not hexadecimal"},
        {"\u00e9" + good.substr(0, 31), "answer: character 1 is not hexadecimal"},
        {"\u20ac" + good.substr(0, 30), "answer: 31 characters"},
        {good.substr(0, 31) + " ", "answer: character 32 is not hexadecimal"},
        {std::string(32, '\0'), "answer: character 1 is not hexadecimal"}};
    for (const Case& c : kCases) {
        EXPECT_FALSE(vostrel::is_digest_text(c.text)) << c.message;
        // A malformed answer makes verification return false, without an exception; only
        // check_answer_text throws to explain what is wrong.
        EXPECT_FALSE(vostrel::verify_login_answer("alice", "secret", 1, {}, 0x104001, c.text));
        try {
            vostrel::check_answer_text(c.text);
            ADD_FAILURE() << "no error for the case " << c.message;
        } catch (const vostrel::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// RFC 1321's test suite, as bytes and back.
TEST(PasswordApi, DigestBytesAreTheDigestTextsBytes) {
    const vostrel::DigestBytes abc = vostrel::digest_text("abc").bytes();
    const std::array<std::uint8_t, 16> expected = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                                   0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(abc.bytes, expected);
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 rng(27);
    for (int i = 0; i < 50; ++i) {
        const vostrel::DigestText text =
            vostrel::change_string("n", std::to_string(rng()), {}, 0x104001);
        const vostrel::DigestBytes bytes = text.bytes();
        std::string hex;
        for (const std::uint8_t b : bytes.bytes) {
            char pair[3];
            // The width 02 keeps a leading zero: a byte 0x0a must give "0a", or every later digit
            // would shift. The buffer's three characters are the two digits and the terminator.
            std::snprintf(pair, sizeof pair, "%02x", b);
            hex += pair;
        }
        EXPECT_EQ(hex, text.str());
    }
}

using vostrel::test::WritableText;

// The same random inputs go through the C++ API and the C exports, and the strings must be equal.
// The name and password are raw bytes, not only ASCII.
TEST(PasswordApi, AgreesWithTheExportsOnAnyBytes) {
    std::mt19937 rng(6);
    for (int i = 0; i < 300; ++i) {
        // Lengths run from 0 to 29, so empty texts occur. The bytes drawn below run from 1 to 255:
        // a zero would end the text for the export and make the API throw.
        std::string name(rng() % 30, '\0'), password(rng() % 30, '\0');
        for (char& c : name) c = static_cast<char>(1 + rng() % 255);
        for (char& c : password) c = static_cast<char>(1 + rng() % 255);
        const auto challenge = static_cast<std::uint32_t>(rng());
        // Every third pass uses the password form and the others the joined form. With a key on
        // every even pass, any six passes in a row meet all four pairings of form and key.
        const std::int32_t version = (i % 3 == 0) ? 0x104000 : 0x104001 + i;
        std::optional<vostrel::Key> key;
        if (i % 2 == 0) key = vostrel::Key({static_cast<std::uint8_t>(rng()), 2, 3, 4, 5, 6});
        // key_text must stay alive as long as key_arg, which points into it. Without a key the
        // export gets a null pointer, not the empty text, which would be a key text that is too
        // short.
        const std::string key_text = key ? key->text() : "";
        const char* key_arg = key ? key_text.c_str() : nullptr;

        // The exports take writable buffers. They are filled again before the second export, so
        // that it starts from the original texts whatever the first call left in them.
        auto n = WritableText(name), p = WritableText(password);
        // The challenge is unsigned in the API and signed in the export. The cast keeps the 32
        // bits, so values of 2^31 and above are compared as well.
        EXPECT_EQ(vostrel::login_answer(name, password, challenge, key, version).str(),
                  TakeResult(EncryptPasswordString(
                      n.data(), p.data(), static_cast<std::int32_t>(challenge), key_arg, version)));
        n = WritableText(name);
        p = WritableText(password);
        EXPECT_EQ(vostrel::change_string(name, password, key, version).str(),
                  TakeResult(EncryptPasswordChangeString(n.data(), p.data(), key_arg, version)));
    }
}

// The API upper-cases its own copies in the joined form: the caller's buffers keep their letter
// case, while the result is that of the upper-cased texts. In the password form case counts.
TEST(PasswordApi, JoinedFormUpperCasesCopiesNotTheCallersTexts) {
    // These are arrays, not literals, so that a write through the views would be possible and
    // would show in the STREQ checks below.
    char name[] = "alice";
    char password[] = "secret";
    const std::string_view n(name), p(password);
    const auto joined = vostrel::change_string(n, p, std::nullopt, 0x104001);
    EXPECT_STREQ(name, "alice");
    EXPECT_STREQ(password, "secret");
    EXPECT_EQ(joined, vostrel::change_string("ALICE", "SECRET", std::nullopt, 0x104001));
    // The joined form digests the name followed directly by the password, both in upper case, with
    // nothing between them.
    EXPECT_EQ(joined, vostrel::digest_text("ALICESECRET"));
    EXPECT_EQ(vostrel::login_answer(n, p, 1, std::nullopt, 0x104001),
              vostrel::login_answer("ALICE", "SECRET", 1, std::nullopt, 0x104001));
    // At 0x104000 only the password is digested and its letter case is kept, so "secret" and
    // "SECRET" must differ.
    EXPECT_NE(vostrel::change_string(n, p, std::nullopt, 0x104000),
              vostrel::change_string("ALICE", "SECRET", std::nullopt, 0x104000));
    EXPECT_STREQ(name, "alice");
    EXPECT_STREQ(password, "secret");
}

// A name and a password are read to their lengths and no byte further: each in turn ends at the
// last byte before a page that cannot be touched, with no terminator after it, in the joined form
// (staged whole up to 128 bytes together, streamed beyond) and the password form.
TEST(PasswordApi, ReadsTheTextsToTheirLengthsAndNoFurther) {
    const vostrel::test::GuardedPage page;
    ASSERT_TRUE(page.ok());
    const std::pair<std::size_t, std::size_t> kSizes[] = {
        {7, 0}, {0, 9}, {128, 0}, {60, 68}, {100, 200}};
    for (const auto& [name_size, password_size] : kSizes) {
        for (const bool name_at_the_end : {true, false}) {
            const std::string name(name_size, 'n'), password(password_size, 'p');
            const std::string& last = name_at_the_end ? name : password;
            char* at = page.end() - last.size();
            std::copy(last.begin(), last.end(), at);
            const std::string_view guarded(at, last.size());
            const std::string_view n = name_at_the_end ? guarded : std::string_view(name);
            const std::string_view p = name_at_the_end ? std::string_view(password) : guarded;
            const std::string what =
                std::to_string(name_size) + " + " + std::to_string(password_size) +
                (name_at_the_end ? ", the name" : ", the password") + " at the end";
            EXPECT_EQ(vostrel::change_string(n, p, std::nullopt, 0x104001),
                      vostrel::digest_text(vostrel::test::AsciiUpper(name + password)))
                << what;
            EXPECT_EQ(vostrel::change_string(n, p, std::nullopt, 0x104000),
                      vostrel::digest_text(password))
                << what;
        }
    }
}

// The answer depends on the challenge, the key and the form chosen by the version; changing any
// one of them alone must make verification fail. The letter case of the name and password does not
// matter in the joined form.
TEST(PasswordApi, VerifyAcceptsOnlyTheExactAnswer) {
    const auto key = vostrel::Key::parse("0123456789AB");
    const std::string answer = vostrel::login_answer("alice", "secret", 77, key, 0x104001).str();
    EXPECT_TRUE(vostrel::verify_login_answer("alice", "secret", 77, key, 0x104001, answer));
    EXPECT_TRUE(vostrel::verify_login_answer("ALICE", "SECRET", 77, key, 0x104001, answer));
    EXPECT_FALSE(vostrel::verify_login_answer("alice", "secret", 78, key, 0x104001, answer));
    EXPECT_FALSE(
        vostrel::verify_login_answer("alice", "secret", 77, std::nullopt, 0x104001, answer));
    EXPECT_FALSE(vostrel::verify_login_answer("alice", "secret", 77, key, 0x104000, answer));
    // Each place is changed in turn, which would expose a comparison that stops early or skips
    // one. A '0' becomes '1' and anything else becomes '0', so the text always differs and stays
    // well-formed hexadecimal.
    for (std::size_t i = 0; i < answer.size(); ++i) {
        std::string wrong = answer;
        wrong[i] = wrong[i] == '0' ? '1' : '0';
        EXPECT_FALSE(vostrel::verify_login_answer("alice", "secret", 77, key, 0x104001, wrong))
            << i;
    }
    std::string upper = answer;
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // An answer made of decimal digits alone has no upper-case variant and would rightly be
    // accepted, so the check applies only when the text changed.
    if (upper != answer) {
        EXPECT_FALSE(vostrel::verify_login_answer("alice", "secret", 77, key, 0x104001, upper));
    }
    EXPECT_FALSE(vostrel::verify_login_answer("alice", "secret", 77, key, 0x104001, answer + "0"));
    EXPECT_FALSE(vostrel::verify_login_answer("alice", "secret", 77, key, 0x104001, ""));
}

TEST(PasswordApi, ConstantTimeEqualComparesWholeStrings) {
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    // The pairs differ at the end, at the start, in length only, and after a zero byte. The last
    // pair needs explicit lengths: as C strings both would be "a" and count as equal.
    const Case kCases[] = {{"", "", true},
                           {"a", "a", true},
                           {"a", "b", false},
                           {"abc", "abd", false},
                           {"xbc", "abc", false},
                           {"ab", "abc", false},
                           {std::string_view("a\0b", 3), std::string_view("a\0c", 3), false}};
    for (const Case& c : kCases) EXPECT_EQ(vostrel::constant_time_equal(c.a, c.b), c.equal) << c.a;
}

// A zero byte ends a text at the C ABI: a text that holds one is refused where it would be
// digested (the name in the joined form only), never digested to a string no client presents.
TEST(PasswordApi, RefusesAZeroByteWhereItWouldBeDigested) {
    const std::string with_zero("sec\0ret", 7);
    const auto key = vostrel::Key::parse("0123456789AB");
    // One joined version and two of the password form, one of them negative: the password is
    // digested in each, so each must refuse it.
    for (const std::int32_t version : {0x104001, 0x104000, -1}) {
        EXPECT_THROW(vostrel::change_string("alice", with_zero, key, version), vostrel::Error);
        EXPECT_THROW(vostrel::login_answer("alice", with_zero, 1, key, version), vostrel::Error);
        // The answer given is well-formed, 32 digits long, so the exception can only come from the
        // password.
        EXPECT_THROW(
            vostrel::verify_login_answer("alice", with_zero, 1, key, version, std::string(32, '0')),
            vostrel::Error);
    }
    EXPECT_THROW(vostrel::change_string(with_zero, "secret", key, 0x104001), vostrel::Error);
    // In the password form the name is not read, so its zero byte does no harm and the result is
    // the same as for an empty name.
    EXPECT_EQ(vostrel::change_string(with_zero, "secret", key, 0x104000),
              vostrel::change_string("", "secret", key, 0x104000));
    // No ADD_FAILURE is needed for a missing exception: the loop above has already required this
    // very call to throw. Only the wording is checked here.
    try {
        vostrel::login_answer("alice", with_zero, 1, key, 0x104001);
    } catch (const vostrel::Error& e) {
        EXPECT_STREQ(e.what(), "password: holds a zero byte, which no client can send");
    }
}

// A copy of a digester goes on from the same state, independently.
TEST(PasswordApi, DigesterCopiesAreIndependent) {
    vostrel::Digester digester(vostrel::Key::parse("00FF00FF00FF"));
    digester.update("ab");
    vostrel::Digester twin = digester;
    twin.update("c");
    // The copy is finished first. The original must still give the digest of "ab", untouched by
    // the copy's extra byte and by its finish.
    EXPECT_EQ(twin.finish(), vostrel::digest_text("abc", vostrel::Key::parse("00FF00FF00FF")));
    EXPECT_EQ(digester.finish(), vostrel::digest_text("ab", vostrel::Key::parse("00FF00FF00FF")));
}

TEST(PasswordApi, DigesterInPiecesEqualsOneCall) {
    // The explicit length keeps the zero byte inside the data: a digester takes raw bytes, unlike
    // the password functions, which refuse a zero. In all there are 13 + 300 = 313 bytes.
    const std::string data = std::string("embedded\0zero", 13) + std::string(300, 'x');
    const auto key = vostrel::Key::parse("00FF00FF00FF");
    vostrel::Digester digester(key);
    // Pieces of 37 bytes do not line up with MD5's 64-byte blocks: the second one covers bytes 37
    // to 73 and straddles the first block's end. The 313 bytes make eight full pieces and one of
    // 17, which substr cuts short by itself.
    for (std::size_t at = 0; at < data.size(); at += 37)
        digester.update(std::string_view(data).substr(at, 37));
    EXPECT_EQ(digester.finish(), vostrel::digest_text(data, key));
    // finish resets the digester but keeps its key, so finishing again gives the keyed digest of
    // the empty text.
    EXPECT_EQ(digester.finish(), vostrel::digest_text("", key));  // started over
    EXPECT_EQ(vostrel::digest_text("abc").str(), "900150983cd24fb0d6963f7d28e17f72");
}

#if defined(__unix__) && UINTPTR_MAX > 0xFFFFFFFFu
// The core's update takes a 32-bit length, so a longer piece must be split. A read-only mapping
// of zero pages past 4 GiB costs no memory; its MD5 comes from md5sum of /dev/zero.
TEST(PasswordApi, DigesterTakesPiecesLargerThanFourGibibytes) {
    // Cut to 32 bits this length would be 100, so an update that did not split the piece would
    // digest only 100 bytes and give another digest.
    const std::size_t length = (std::size_t{1} << 32) + 100;
    void* zeros =
        mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // An ASSERT ends the test here; going on would read through MAP_FAILED, which is not a
    // mapping.
    ASSERT_NE(zeros, MAP_FAILED);
    vostrel::Digester digester;
    digester.update({static_cast<const char*>(zeros), length});
    EXPECT_EQ(digester.finish().str(), "3601846a07f37ff8fbbeed3a1a7999b7");
    munmap(zeros, length);
}
#endif

TEST(TimeApi, CivilTimeAgreesWithTheExports) {
    std::mt19937 rng(8);
    for (int i = 0; i < 20000; ++i) {
        // The cast keeps all 32 random bits, so moments before 1970 come up about as often as
        // later ones.
        const auto s = static_cast<std::int32_t>(rng());
        struct tm tm;
        time_t_to_struct_tm(s, &tm);
        const vostrel::CivilTime c = vostrel::civil_from_seconds(s);
        // struct tm counts years from 1900 and months from 0, while CivilTime holds the full year
        // and months from 1. The weekday and the day of the year keep struct tm's counting from 0.
        EXPECT_EQ(c, (vostrel::CivilTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                         tm.tm_min, tm.tm_sec, tm.tm_wday, tm.tm_yday}));
        // The way back must give the exact count, including its sign.
        EXPECT_EQ(vostrel::seconds_from_civil(c), s);
    }
}

// A month or a year at either end of 32 bits is the same moment as the month moved into the
// year, where nothing overflows: -2^31 months into 2000 are 178956971 years less month 4.
TEST(TimeApi, CivilTimeTakesAnyMonthAndYear) {
    constexpr std::int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    const std::pair<vostrel::CivilTime, vostrel::CivilTime> same[] = {
        {{2000, kMin, 1}, {2000 - 178956971, 4, 1}},
        {{2000, kMax, 1}, {2000 + 178956970, 7, 1}},
        {{kMin, 13, 1}, {kMin + 1, 1, 1}},
        {{kMax, 0, 1}, {kMax - 1, 12, 1}},
    };
    for (const auto& [a, b] : same) {
        EXPECT_EQ(vostrel::seconds_from_civil(a), vostrel::seconds_from_civil(b))
            << a.year << "-" << a.month;
    }
}

TEST(TimeApi, InfoWordPacksAndUnpacks) {
    // The upper half 0x03E7 is 999 millis. In the lower half 0xFC80 the flags are 0x80, bits 8-9
    // are 0, and bits 10-15 are all ones, which as 6-bit two's complement is -1.
    const vostrel::InfoWord f = vostrel::InfoWord::unpack(0x3E7FC80);
    EXPECT_EQ(f, (vostrel::InfoWord{0x80, 0, -1, 999}));
    EXPECT_EQ(f.pack(), 0x3E7FC80u);
    // DST 3 gives 3 << 8 = 0x300 and zone 31 gives 31 << 10 = 0x7C00, together 0x7F00. Zone -32
    // keeps the six bits 0x20, which shifted by 10 are 0x8000.
    EXPECT_EQ((vostrel::InfoWord{0, 3, 31, 0}).pack(), 0x7F00u);
    EXPECT_EQ((vostrel::InfoWord{0, 0, -32, 0}).pack(), 0x8000u);
    // Each value is one step past what its bits hold. InfoWord::pack must throw here, where
    // time::pack_info would silently drop the extra bits: a zone of 32 would come back as -32.
    EXPECT_THROW((vostrel::InfoWord{256, 0, 0, 0}).pack(), vostrel::Error);
    EXPECT_THROW((vostrel::InfoWord{0, 4, 0, 0}).pack(), vostrel::Error);
    EXPECT_THROW((vostrel::InfoWord{0, 0, 32, 0}).pack(), vostrel::Error);
    EXPECT_THROW((vostrel::InfoWord{0, 0, -33, 0}).pack(), vostrel::Error);
    EXPECT_THROW((vostrel::InfoWord{0, 0, 0, 65536}).pack(), vostrel::Error);
    EXPECT_EQ((vostrel::InfoWord{0, 0, 0, 999}).pack(), 999u << 16);
    // Unpacking is faithful to what the word holds, millis past 999 included, and packing gives
    // the word back: a word from a capture is rebuilt whole.
    EXPECT_EQ(vostrel::InfoWord::unpack(0xFFFF0000u).millis, 65535u);
    EXPECT_EQ((vostrel::InfoWord{0, 0, 0, 1000}).pack(), 1000u << 16);
    std::mt19937 rng(5);
    for (int i = 0; i < 10000; ++i) {
        const auto word = static_cast<std::uint32_t>(rng());
        EXPECT_EQ(vostrel::InfoWord::unpack(word).pack(), word);
    }
    for (const std::uint32_t word : {0u, 0xFFFFFFFFu, 0xFFFF0000u, 0x0000FFFFu, 0x80008000u})
        EXPECT_EQ(vostrel::InfoWord::unpack(word).pack(), word);
    try {
        (void)vostrel::InfoWord{0, 0, 0, 70000}.pack();
        ADD_FAILURE() << "no error for millis 70000";
    } catch (const vostrel::Error& e) {
        EXPECT_STREQ(e.what(), "millis 70000 out of range [0:65535]");
    }
}

// A field out of what its bits hold is named with its range: the first such field in the order
// flags, dst_hours, zone_hours, millis, the fields before it at their largest.
TEST(TimeApi, InfoWordNamesTheFieldOutOfRange) {
    struct Case {
        vostrel::InfoWord fields;
        const char* message;
    };
    const Case kCases[] = {
        {{256, 0, 0, 0}, "flags 256 out of range [0:255]"},
        {{255, 4, 0, 0}, "dst_hours 4 out of range [0:3]"},
        {{255, 3, 32, 0}, "zone_hours 32 out of range [-32:31]"},
        {{255, 3, -33, 0}, "zone_hours -33 out of range [-32:31]"},
        {{0, 0, 32, 65535}, "zone_hours 32 out of range [-32:31]"},
        {{255, 3, 31, 65536}, "millis 65536 out of range [0:65535]"},
    };
    for (const Case& c : kCases) {
        try {
            (void)c.fields.pack();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const vostrel::Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ((vostrel::InfoWord{255, 3, 31, 65535}).pack(), 0xFFFF7FFFu);
    EXPECT_EQ((vostrel::InfoWord{255, 3, -32, 0}).pack(), 0x83FFu);
}

TEST(TimeApi, RecordsAgreeWithTheExports) {
    // The low half 0x1580 holds flags 0x80, DST 1 and zone 5. The milliseconds above it split into
    // 951782400 seconds and 123 millis.
    const vostrel::BigTime big{951782400123ull << 16 | 0x1580};
    time_u u;
    bigtime_to_time_u(big.value, &u);
    EXPECT_EQ(big.to_time_u(), (vostrel::TimeU{u.info, u.seconds}));
    EXPECT_EQ(big.seconds(), 951782400);
    EXPECT_EQ(big.millis(), 123u);
    EXPECT_EQ(big.fields().zone_hours, 5);

    std::uint32_t info;
    std::int32_t seconds;
    // The arguments are hour, minute, second, day, month and a year counted from 2000, as the text
    // compared below shows: 2000-02-29 12:30:15.
    GetSwappedGotoTime(&info, &seconds, 12, 30, 15, 29, 2, 0);
    EXPECT_EQ(vostrel::TimeU::goto_time(vostrel::parse_iso8601("2000-02-29T12:30:15")),
              (vostrel::TimeU{info, seconds}));
    // 0x7F00 is zone 31 with DST 3, the largest offset a word can carry: local time runs 34 hours
    // ahead.
    EXPECT_EQ((vostrel::TimeU{0x7F00, 0}).local_seconds(), 34 * 3600);
}

// A goto time holds whole seconds: a text with a fraction, even of nothing, is refused, never
// dropped, and so is every text parse_iso8601_time refuses.
TEST(TimeApi, GotoTimeOfATextRefusesAFraction) {
    EXPECT_EQ(vostrel::TimeU::parse_goto_time("2000-02-29T13:30:15+01:00"),
              vostrel::TimeU::goto_time(vostrel::parse_iso8601("2000-02-29T12:30:15Z")));
    for (const char* text : {"2000-02-29T12:30:15.5Z", "2000-02-29T12:30:15.000"}) {
        try {
            (void)vostrel::TimeU::parse_goto_time(text);
            ADD_FAILURE() << "no error for " << text;
        } catch (const vostrel::Error& e) {
            EXPECT_EQ(e.what(), "\"" + std::string(text) +
                                    "\" has a fraction of a second, which a goto time cannot "
                                    "hold: give YYYY-MM-DDTHH:MM:SS");
        }
    }
    EXPECT_THROW((void)vostrel::TimeU::parse_goto_time("2000-02-30T00:00:00"), vostrel::Error);
}

TEST(TimeApi, FormatsIso8601) {
    EXPECT_EQ(vostrel::format_iso8601_utc(951827415), "2000-02-29T12:30:15Z");
    EXPECT_EQ(vostrel::format_iso8601_utc(0, 7), "1970-01-01T00:00:00.007Z");
    EXPECT_EQ(vostrel::format_iso8601_utc(-1), "1969-12-31T23:59:59Z");
    // 0x7B1580 holds 0x7B = 123 millis, zone 5 and DST 1. The moment is midnight UTC, so the clock
    // reads 06:00 and the offset written is the sum, +06:00.
    EXPECT_EQ(vostrel::format_iso8601_local({0x7B1580, 951782400}),
              "2000-02-29T06:00:00.123+06:00");
    EXPECT_EQ(vostrel::format_iso8601_local({0x3E7FC80, 3600}), "1970-01-01T00:00:00.999-01:00");
    // No ISO 8601 text holds a millisecond count past 999.
    EXPECT_THROW(vostrel::format_iso8601_utc(0, 1000), vostrel::Error);
    // 0x03E8 in the upper half is 1000 millis, the first count that three digits cannot write.
    EXPECT_THROW(vostrel::format_iso8601_local({0x03E80000, 0}), vostrel::Error);
}

TEST(TimeApi, ParsesIso8601) {
    const vostrel::CivilTime t = vostrel::parse_iso8601("2000-02-29T12:30:15Z");
    // The last two fields are worked out from the date, not read from the text: weekday 2 is
    // Tuesday, and 29 February is day 59 counted from 0.
    EXPECT_EQ(t, (vostrel::CivilTime{2000, 2, 29, 12, 30, 15, 2, 59}));
    EXPECT_EQ(vostrel::parse_iso8601("2000-02-29t12:30:15z"), t);
    EXPECT_EQ(vostrel::parse_iso8601("2000-02-29 12:30:15"), t);
    // Each field at its limit, and the two ends of the 32-bit range.
    for (const char* good : {"2001-01-31T23:59:59", "2004-02-29T00:00:00", "2001-12-01T00:00:00",
                             "2038-01-19T03:14:07", "1901-12-13T20:45:52"})
        EXPECT_NO_THROW(vostrel::parse_iso8601(good)) << good;
}

// Every text the format functions write reads back as the moment it was written from.
TEST(TimeApi, Iso8601ReadsWhatIsWritten) {
    using T = vostrel::Iso8601Time;
    // The smallest value is written as a subtraction because 2147483648 does not fit an int, and
    // the literal would take a wider type than the rest of the list.
    for (const std::int32_t s : {0, -1, 951827415, 2147483647, -2147483647 - 1}) {
        // An empty second field means the text had no millis, and an empty third that it had no
        // explicit offset: 'Z' gives the moment but no offset.
        EXPECT_EQ(vostrel::parse_iso8601_time(vostrel::format_iso8601_utc(s)), (T{s, {}, {}}));
        EXPECT_EQ(vostrel::parse_iso8601_time(vostrel::format_iso8601_utc(s, 7)), (T{s, 7, {}}));
    }
    // +06:00 (zone 5, DST 1) and -01:00, with millis 123 and 999.
    EXPECT_EQ(vostrel::parse_iso8601_time(vostrel::format_iso8601_local({0x7B1580, 951782400})),
              (T{951782400, 123, 360}));
    EXPECT_EQ(vostrel::parse_iso8601_time(vostrel::format_iso8601_local({0x3E7FC80, 3600})),
              (T{3600, 999, -60}));
    // A single fraction digit counts tenths, so .5 is 500 millis. A clock 30 minutes behind UTC
    // shows a moment that is 1800 seconds later in UTC than the text reads.
    EXPECT_EQ(vostrel::parse_iso8601_time("2000-02-29T12:30:15.5-00:30"),
              (T{951827415 + 1800, 500, -30}));
    // RFC 3339's widest offsets.
    EXPECT_EQ(vostrel::parse_iso8601_time("2000-02-29T12:30:15+23:59"),
              (T{951827415 - 86340, {}, 1439}));
    EXPECT_EQ(vostrel::parse_iso8601_time("2000-02-29T12:30:15-23:59"),
              (T{951827415 + 86340, {}, -1439}));
    // A clock 13 hours ahead has already passed into 1 March; taking the offset off must carry the
    // date back over the leap day.
    EXPECT_EQ(vostrel::parse_iso8601("2000-03-01T01:30:15+13:00"),
              vostrel::parse_iso8601("2000-02-29T12:30:15"));
}

// The local text is of the record's moment at every offset that has a text, also at both ends
// of the 32-bit range, where the clock reading lies beyond it (and local_seconds wraps): the
// clock as std::chrono reads it, and the text reads back as the record.
TEST(TimeApi, LocalTextIsOfTheRecordsMomentAtEveryOffset) {
    using T = vostrel::Iso8601Time;
    for (const std::int32_t s :
         {INT32_MIN, INT32_MIN + 1, -1, 0, 2147480048, INT32_MAX - 1, INT32_MAX}) {
        for (std::int32_t zone = -32; zone <= 31; ++zone) {
            for (std::uint32_t dst = 0; dst <= 3; ++dst) {
                const vostrel::TimeU t{vostrel::InfoWord{0, dst, zone, 999}.pack(), s};
                const std::int32_t offset = t.fields().offset_hours();
                if (!vostrel::iso8601_offset_writable(offset)) continue;
                const vostrel::test::Fields c = vostrel::test::CivilOf(s + 3600LL * offset);
                char expected[64];
                std::snprintf(expected, sizeof expected,
                              "%04d-%02d-%02dT%02d:%02d:%02d.999%+03d:00", c.year + 1900, c.mon + 1,
                              c.mday, c.hour, c.min, c.sec, offset);
                const std::string text = vostrel::format_iso8601_local(t);
                EXPECT_EQ(text, expected) << s << " at " << offset;
                EXPECT_EQ(vostrel::parse_iso8601_time(text), (T{s, 999, 60 * offset})) << text;
                const std::string whole = vostrel::format_iso8601_local_seconds(t);
                EXPECT_EQ(vostrel::parse_iso8601_time(whole), (T{s, {}, 60 * offset})) << whole;
            }
        }
    }
}

// The reader reads nothing past its text: every prefix of every form, written against the end
// of a page followed by one that cannot be touched, is read or refused.
TEST(TimeApi, Iso8601ReadsNothingPastItsText) {
    const vostrel::test::GuardedPage page;
    ASSERT_TRUE(page.ok());
    std::size_t read = 0;
    for (const std::string_view text :
         {"2000-02-29T12:30:15.123+06:00", "2000-02-29 12:30:15.5-23:59", "2000-02-29t12:30:15z",
          "2000-02-29T12:30:15Z"}) {
        for (std::size_t n = 0; n <= text.size(); ++n) {
            char* const at = page.end() - n;
            std::memcpy(at, text.data(), n);
            try {
                (void)vostrel::parse_iso8601_time({at, n});
                ++read;
            } catch (const vostrel::Error&) {
            }
        }
    }
    // Each form whole, and each prefix that ends after the seconds or a digit of the fraction.
    EXPECT_EQ(read, 12u);
}

// Offsets of 24 hours or more (zone 31 with DST 3 reaches 34) have no RFC 3339 text.
TEST(TimeApi, Iso8601RefusesOffsetsRfc3339CannotWrite) {
    EXPECT_EQ(vostrel::format_iso8601_local({vostrel::InfoWord{0, 0, 23, 0}.pack(), 0}),
              "1970-01-01T23:00:00.000+23:00");
    // The offsets are 24 and 34 hours on one side, -24 and -32 on the other: the first ones
    // refused and the furthest a word can reach.
    for (const auto& [dst, zone] :
         {std::pair{1u, 23}, std::pair{3u, 31}, std::pair{0u, -24}, std::pair{0u, -32}}) {
        const vostrel::TimeU t{vostrel::InfoWord{0, dst, zone, 0}.pack(), 0};
        try {
            vostrel::format_iso8601_local(t);
            ADD_FAILURE() << "no error for offset " << t.fields().offset_hours();
        } catch (const vostrel::Error& e) {
            EXPECT_NE(std::string(e.what()).find("hours has no ISO 8601 text"), std::string::npos);
        }
    }
}

// Every offset a record can carry (-32 to +34 hours), against what format_iso8601_local does.
TEST(TimeApi, OffsetCheckSaysWhatTheLocalTextCanWrite) {
    for (std::int32_t zone = -32; zone <= 31; ++zone) {
        for (std::uint32_t dst = 0; dst <= 3; ++dst) {
            const vostrel::InfoWord f{0, dst, zone, 0};
            const std::int32_t offset = f.offset_hours();
            EXPECT_EQ(vostrel::iso8601_offset_writable(offset), offset >= -23 && offset <= 23);
            bool written = true;
            try {
                (void)vostrel::format_iso8601_local({f.pack(), 0});
            } catch (const vostrel::Error&) {
                written = false;
            }
            // The millis are 0 throughout, so the offset is the only reason for the text to be
            // refused, and the predicate must agree with the exception in all 256 combinations.
            EXPECT_EQ(vostrel::iso8601_offset_writable(offset), written) << offset;
        }
    }
}

// The local text to the whole second is the local text without its ".mmm", for any millis the
// word carries (above 999 too, which no ISO 8601 text holds).
TEST(TimeApi, LocalTextWithoutMillis) {
    std::mt19937 rng(29);
    auto next = [&rng](std::uint32_t below) { return static_cast<std::uint32_t>(rng() % below); };
    for (int i = 0; i < 2000; ++i) {
        const auto zone = static_cast<std::int32_t>(next(64)) - 32;
        const std::uint32_t low = vostrel::InfoWord{next(256), next(4), zone, 0}.pack();
        const auto seconds = static_cast<std::int32_t>(rng());
        // The shift binds tighter than the |, so the random 16 bits land in the millis above the
        // low half, which was packed with millis 0.
        const vostrel::TimeU t{low | next(65536) << 16, seconds};
        if (!vostrel::iso8601_offset_writable(t.fields().offset_hours())) {
            EXPECT_THROW((void)vostrel::format_iso8601_local_seconds(t), vostrel::Error);
            continue;
        }
        // The expected text is made from the word with millis 0, because format_iso8601_local
        // refuses counts above 999. Its fraction is then always ".000", and those four characters
        // are cut out.
        std::string expected = vostrel::format_iso8601_local({low, seconds});
        expected.erase(expected.find(".000"), 4);
        EXPECT_EQ(vostrel::format_iso8601_local_seconds(t), expected);
    }
    // The word carries 65535 millis, more than a minute's worth, yet the text stays at 06:00:00:
    // the excess is dropped, not carried into the seconds.
    EXPECT_EQ(vostrel::format_iso8601_local_seconds(
                  {0xFFFF0000u | vostrel::InfoWord{0x80, 1, 5, 0}.pack(), 951782400}),
              "2000-02-29T06:00:00+06:00");
}

// Each case breaks one limit on a day where no other limit rejects it, and the message names
// the field and the value.
TEST(TimeApi, Iso8601ErrorsNameTheFieldAndTheValue) {
    struct Case {
        const char *text, *message;
    };
    // Some cases depend on the order of the checks or on arithmetic. 2106-02-07T06:28:16 is
    // exactly 2^32 seconds, which would wrap to 0 if the range were tested after narrowing.
    // 2100-02-30 is reported as out of range, not as a bad day, since the year is checked first
    // and the four-year rule does not hold for 2100. 04:14:08+01:00 shows that the range applies
    // to the UTC moment, after the offset is taken off.
    const Case kCases[] = {
        {"2001-01-15T24:00:00", "hour 24 is not 0 to 23"},
        {"2001-01-15T12:60:00", "minute 60 is not 0 to 59"},
        {"2001-01-15T12:00:60", "second 60 is not 0 to 59"},
        {"2001-01-32T00:00:00", "no day 32 in January 2001 (it has 31 days)"},
        {"2001-04-31T00:00:00", "no day 31 in April 2001 (it has 30 days)"},
        {"2001-02-29T00:00:00", "no day 29 in February 2001 (it has 28 days)"},
        {"2000-02-30T00:00:00", "no day 30 in February 2000 (it has 29 days)"},
        {"2001-01-00T00:00:00", "no day 0 in January 2001"},
        {"2001-13-01T00:00:00", "month 13 is not 1 to 12"},
        {"2001-00-01T00:00:00", "month 0 is not 1 to 12"},
        {"2038-01-19T03:14:08", "outside the 32-bit count of seconds"},
        {"1901-12-13T20:45:51", "outside the 32-bit count of seconds"},
        {"2106-02-07T06:28:16", "outside the 32-bit count of seconds"},
        {"0000-01-01T00:00:00", "outside the 32-bit count of seconds"},
        {"", "expected YYYY-MM-DDTHH:MM:SS"},
        {"2000-02-29", "expected YYYY-MM-DDTHH:MM:SS"},
        {"2000-2-29T12:30:15", "expected YYYY-MM-DDTHH:MM:SS"},
        {"2000-02-29T12:30:15+1:00", "expected YYYY-MM-DDTHH:MM:SS"},
        {"2000-02-29T12:30:15.", "expected YYYY-MM-DDTHH:MM:SS"},
        {"2000-02-29T12:30:15.1234", "expected YYYY-MM-DDTHH:MM:SS"},
        {"2000-02-29T12:30:15Z+01:00", "expected YYYY-MM-DDTHH:MM:SS"},
        {"2000-02-29T12:30:15+24:00", "offset is not -23:59 to +23:59"},
        {"2000-02-29T12:30:15+01:60", "offset is not -23:59 to +23:59"},
        {"2038-01-19T04:14:08+01:00", "outside the 32-bit count of seconds"},
        {"2100-02-30T00:00:00", "outside the 32-bit count of seconds"},
        {"20000-02-29T12:30:15", "expected YYYY-MM-DDTHH:MM:SS"},
        {"2000-02-29X12:30:15", "expected YYYY-MM-DDTHH:MM:SS"},
        {"2000/02/29T12:30:15", "expected YYYY-MM-DDTHH:MM:SS"},
        {"2000-02-29T12-30:15", "expected YYYY-MM-DDTHH:MM:SS"},
    };
    for (const Case& c : kCases) {
        try {
            vostrel::parse_iso8601(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const vostrel::Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            // Unlike the key errors, these must quote the whole text. For the empty text this
            // looks for a pair of quotes with nothing between them.
            EXPECT_NE(message.find('"' + std::string(c.text) + '"'), std::string::npos) << message;
        }
    }
}

// ---- Every function of the C API, through the C++ API -----------------------------------------

// A call's outcome: accepted (kind VOSTREL_OK), or refused with a kind and a sentence. The C++
// API's refusal is the C API's record as it is.
struct Outcome {
    int kind = VOSTREL_OK;
    std::string message;
    friend bool operator==(const Outcome& a, const Outcome& b) {
        return a.kind == b.kind && a.message == b.message;
    }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << o.kind << " " << o.message;
}

Outcome OfC(int status, const vostrel_error& error) {
    if (status == VOSTREL_OK) return {};
    EXPECT_EQ(error.kind, status);
    return {error.kind, std::string(error.message, error.length)};
}

template <class Call>
Outcome OfCxx(Call&& call) {
    try {
        call();
        return {};
    } catch (const vostrel::Error& e) {
        return {e.kind(), e.what()};
    }
}

constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t kUint64Max = std::numeric_limits<std::uint64_t>::max();

TEST(CApiReach, VersionIsTheLibrarys) {
    EXPECT_EQ(vostrel::version(), std::string_view(vostrel_version()));
    EXPECT_EQ(vostrel::version(), VOSTREL_VERSION_STRING);
    EXPECT_EQ(vostrel::version_number(), vostrel_version_number());
    EXPECT_EQ(vostrel::version_number(), VOSTREL_VERSION_NUMBER);
}

TEST(CApiReach, DigestBytesAgreeWithTheCApiAndTheText) {
    const std::optional<vostrel::Key> keys[] = {std::nullopt, vostrel::Key::parse("0123456789AB")};
    for (const std::string& data : {std::string(), std::string("abc"), std::string(200, '\xFF')}) {
        for (const auto& key : keys) {
            std::array<std::uint8_t, VOSTREL_DIGEST_BYTES> expected{};
            vostrel_digest(data.data(), data.size(), key ? key->bytes().data() : nullptr,
                           expected.data());
            EXPECT_EQ(vostrel::digest(data, key).bytes, expected);
            EXPECT_EQ(vostrel::digest(data, key), vostrel::digest_text(data, key).bytes());
            vostrel::Digester digester(key);
            digester.update(data);
            EXPECT_EQ(digester.finish_bytes(), vostrel::digest(data, key));
            // The digester starts over with the same key.
            digester.update(data);
            EXPECT_EQ(digester.finish(), vostrel::digest_text(data, key));
        }
    }
    // RFC 1321's digest of "abc", unkeyed.
    EXPECT_EQ(vostrel::digest("abc").bytes,
              (std::array<std::uint8_t, 16>{0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0xd6,
                                            0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72}));
}

TEST(CApiReach, IntegersAsTheCApiReadsThem) {
    struct Case {
        const char* subject;
        std::string text;
        std::int64_t min;
        std::uint64_t max;
    };
    const Case kCases[] = {
        {"challenge", "42", 0, 0xFFFFFFFF},
        {"challenge", "0x2A", 0, 0xFFFFFFFF},
        {"challenge", "0X2a", 0, 0xFFFFFFFF},
        {"challenge", "-1", kInt64Min, kUint64Max},
        {"challenge", "-0x8000000000000000", kInt64Min, kUint64Max},
        {"challenge", "0xFFFFFFFFFFFFFFFF", kInt64Min, kUint64Max},
        {"challenge", "4294967296", -2147483648LL, 0xFFFFFFFF},
        {"challenge", "-2147483649", -2147483648LL, 0xFFFFFFFF},
        {"challenge", "99999999999999999999999", 0, 0xFFFFFFFF},
        {"challenge", "", 0, 0xFFFFFFFF},
        {"challenge", "+1", 0, 0xFFFFFFFF},
        {"challenge", "1 ", 0, 0xFFFFFFFF},
        {"challenge", "0x", 0, 0xFFFFFFFF},
        {"challenge", "0x0x1", 0, 0xFFFFFFFF},
        {"challenge", std::string("1\0", 2), 0, 0xFFFFFFFF},
        {"challenge", "5", 5, 4},
        {"", "12a", 0, 100},
        {"version", "0x104001", 0, 0x7FFFFFFF},
    };
    for (const Case& c : kCases) {
        std::uint64_t expected = 0;
        vostrel_error error;
        const Outcome want = OfC(vostrel_parse_integer(c.subject, c.text.data(), c.text.size(),
                                                       c.min, c.max, &expected, &error),
                                 error);
        std::uint64_t value = 0;
        EXPECT_EQ(OfCxx([&] { value = vostrel::parse_integer(c.subject, c.text, c.min, c.max); }),
                  want)
            << c.text;
        if (want.kind == VOSTREL_OK) {
            EXPECT_EQ(value, expected) << c.text;
        }
    }
    // The input is the text; an empty subject says what no subject says.
    try {
        (void)vostrel::parse_integer("", "12a", 0, 100);
        ADD_FAILURE();
    } catch (const vostrel::Error& e) {
        EXPECT_EQ(e.input(), "12a");
        vostrel_error error;
        std::uint64_t value = 0;
        ASSERT_NE(vostrel_parse_integer(nullptr, "12a", 3, 0, 100, &value, &error), VOSTREL_OK);
        EXPECT_STREQ(e.what(), error.message);
    }
}

TEST(CApiReach, IntegerChecksAsTheCApiChecksThem) {
    struct Case {
        bool negative;
        std::uint64_t magnitude;
        std::int64_t min;
        std::uint64_t max;
    };
    const Case kCases[] = {
        {false, 0, 0, 0},
        {false, 0xFFFFFFFF, 0, 0xFFFFFFFF},
        {false, 0x100000000, -2147483648LL, 0xFFFFFFFF},
        {true, 2147483649, -2147483648LL, 0xFFFFFFFF},
        {true, 1, 0, 10},
        {true, 0x8000000000000000, kInt64Min, kUint64Max},
        {false, kUint64Max, kInt64Min, kUint64Max},
        {false, 3, 4, 3},
    };
    for (const char* subject : {"challenge", ""}) {
        for (const Case& c : kCases) {
            vostrel_error error;
            const Outcome want = OfC(vostrel_check_integer(subject, c.negative ? 1 : 0, c.magnitude,
                                                           c.min, c.max, &error),
                                     error);
            EXPECT_EQ(OfCxx([&] {
                          vostrel::check_integer(subject, c.negative, c.magnitude, c.min, c.max);
                      }),
                      want)
                << c.magnitude;
        }
    }
}

TEST(CApiReach, HexBytesAsTheCApiReadsThem) {
    const std::string kTexts[] = {"80 15 7b", "80:15:7B", "0x80157b", "0X80,0x15\t7B\r\n",
                                  "",         "8 0 1 5",  "80 1",     "80157",
                                  "zz",       "80 1g",    "0x",       std::string("80\0", 3)};
    for (const std::string& text : kTexts) {
        std::uint8_t out[16];
        std::size_t length = 0;
        vostrel_error error;
        const Outcome want =
            OfC(vostrel_parse_hex_bytes(text.data(), text.size(), out, sizeof out, &length, &error),
                error);
        std::string bytes;
        EXPECT_EQ(OfCxx([&] { bytes = vostrel::parse_hex_bytes(text); }), want) << text;
        if (want.kind == VOSTREL_OK) {
            EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(out), length)) << text;
        }
    }
    EXPECT_EQ(vostrel::parse_hex_bytes("80 15 7b"), "\x80\x15\x7B");
}

TEST(CApiReach, TimeTAndTimeUTextsAsTheCApiReadsThem) {
    vostrel::InfoWord plus_two;
    plus_two.zone_hours = 1;
    plus_two.dst_hours = 1;
    vostrel::InfoWord too_wide;
    too_wide.dst_hours = 4;
    const vostrel::InfoWord kFields[] = {{}, plus_two, too_wide};
    const char* const kTexts[] = {"2000-02-29T12:30:15Z",      "2000-02-29T12:30:15.123Z",
                                  "2000-02-29T14:30:15+02:00", "2000-02-29T14:30:15.5+02:00",
                                  "2000-02-29T13:30:15+01:00", "1901-12-13T20:45:52Z",
                                  "2038-01-19T03:14:08Z",      "2000-02-30T00:00:00Z",
                                  "2000-02-29T12:30:15.000",   "not a time"};
    for (const char* text : kTexts) {
        const std::size_t size = std::strlen(text);
        std::int32_t seconds = 0;
        vostrel_error error;
        const Outcome want_t = OfC(vostrel_parse_time_t(text, size, &seconds, &error), error);
        std::int32_t got = 0;
        EXPECT_EQ(OfCxx([&] { got = vostrel::parse_time_t(text); }), want_t) << text;
        if (want_t.kind == VOSTREL_OK) {
            EXPECT_EQ(got, seconds) << text;
        }
        for (const vostrel::InfoWord& fields : kFields) {
            const vostrel_info f = {fields.flags, fields.dst_hours, fields.zone_hours,
                                    fields.millis};
            vostrel_time_u time{};
            const Outcome want_u = OfC(vostrel_parse_time_u(text, size, &f, &time, &error), error);
            vostrel::TimeU record;
            EXPECT_EQ(OfCxx([&] { record = vostrel::TimeU::parse_time_u(text, fields); }), want_u)
                << text;
            if (want_u.kind == VOSTREL_OK) {
                EXPECT_EQ(record.info, time.info) << text;
                EXPECT_EQ(record.seconds, time.seconds) << text;
            }
        }
    }
    try {
        (void)vostrel::parse_time_t("2000-02-29T12:30:15.000");
        ADD_FAILURE();
    } catch (const vostrel::Error& e) {
        EXPECT_EQ(e.input(), "2000-02-29T12:30:15.000");
    }
}

TEST(CApiReach, BigTimeOfAMomentAsTheCApiBuildsIt) {
    struct Case {
        std::int64_t seconds;
        std::uint32_t millis, low_bits;
    };
    const Case kCases[] = {{0, 0, 0},
                           {951827415, 123, 0x8081},
                           {-1, 999, 0},
                           {std::int64_t{1} << 40, 0, 0},
                           {kInt64Min, 0, 0},
                           {std::numeric_limits<std::int64_t>::max(), 0, 0},
                           {951827415, 1000, 0},
                           {951827415, 0, 0x10000}};
    for (const Case& c : kCases) {
        std::uint64_t expected = 0;
        vostrel_error error;
        const Outcome want = OfC(
            vostrel_bigtime_from_moment(c.seconds, c.millis, c.low_bits, &expected, &error), error);
        vostrel::BigTime time;
        EXPECT_EQ(
            OfCxx([&] { time = vostrel::BigTime::from_moment(c.seconds, c.millis, c.low_bits); }),
            want)
            << c.seconds;
        if (want.kind == VOSTREL_OK) {
            EXPECT_EQ(time.value, expected) << c.seconds;
        }
    }
    const vostrel::BigTime time = vostrel::BigTime::from_moment(951827415, 123);
    EXPECT_EQ(time.whole_seconds(), 951827415u);
    EXPECT_EQ(time.millis(), 123u);
}

TEST(CApiReach, RecordsAsBytesInEitherOrder) {
    const vostrel::TimeU kTimes[] = {{0, 0}, {0x12345678, -2}, {0x80, 951827415}};
    const std::uint64_t kBigTimes[] = {0, 0x0102030405060708, kUint64Max};
    for (const bool little_endian : {true, false}) {
        for (const vostrel::TimeU& t : kTimes) {
            std::array<std::uint8_t, VOSTREL_TIME_U_BYTES> expected{};
            vostrel_time_u_to_bytes({t.info, t.seconds}, little_endian ? 1 : 0, expected.data());
            EXPECT_EQ(t.to_bytes(little_endian), expected);
            EXPECT_EQ(vostrel::TimeU::from_bytes(expected, little_endian), t);
        }
        for (const std::uint64_t value : kBigTimes) {
            std::array<std::uint8_t, VOSTREL_BIGTIME_BYTES> expected{};
            vostrel_bigtime_to_bytes(value, little_endian ? 1 : 0, expected.data());
            EXPECT_EQ(vostrel::BigTime{value}.to_bytes(little_endian), expected);
            EXPECT_EQ(vostrel::BigTime::from_bytes(expected, little_endian).value, value);
        }
    }
    // The info word first; network order is big-endian.
    EXPECT_EQ((vostrel::TimeU{0x01020304, 0x05060708}.to_bytes(false)),
              (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ((vostrel::TimeU{0x01020304, 0x05060708}.to_bytes(true)),
              (std::array<std::uint8_t, 8>{4, 3, 2, 1, 8, 7, 6, 5}));
}

TEST(CApiReach, EncodingsAsTheCApiNamesThem) {
    const std::size_t count = vostrel::encoding_count();
    EXPECT_EQ(count, vostrel_encoding_count());
    ASSERT_GT(count, 1u);
    for (std::size_t index = 0; index <= count; ++index) {
        char name[VOSTREL_ENCODING_LABEL_CAPACITY], label[VOSTREL_ENCODING_LABEL_CAPACITY];
        const std::size_t name_length = vostrel_encoding_name(index, name);
        const std::size_t label_length = vostrel_encoding_label(index, label);
        if (index == count) {
            EXPECT_EQ(vostrel::encoding_name(index), std::nullopt);
            EXPECT_EQ(vostrel::encoding_label(index), std::nullopt);
            continue;
        }
        EXPECT_EQ(vostrel::encoding_name(index), std::string(name, name_length));
        EXPECT_EQ(vostrel::encoding_label(index), std::string(label, label_length));
        EXPECT_EQ(vostrel::encoding_find(std::string(name, name_length)), index);
    }
    for (const std::string name : {"UTF-8", "windows-1252", "Latin1", "koi8-r", "ebcdic", ""}) {
        std::size_t expected = 0;
        vostrel_error error;
        const Outcome want =
            OfC(vostrel_encoding_find(name.data(), name.size(), &expected, &error), error);
        std::size_t index = 0;
        EXPECT_EQ(OfCxx([&] { index = vostrel::encoding_find(name); }), want) << name;
        if (want.kind == VOSTREL_OK) {
            EXPECT_EQ(index, expected) << name;
        }
    }
}

TEST(CApiReach, EncodeAsTheCApiWrites) {
    struct Case {
        const char* encoding;
        const char* subject;
        std::string text;
    };
    const Case kCases[] = {
        {"utf-8", "password", "p\xC3\xA9\xE2\x82\xAC"},
        {"cp1252", "password", "p\xC3\xA9\xE2\x82\xAC"},
        {"cp1252", "name", "a\xE2\x98\x83"},
        {"cp1252", "", "ab\xFF"},
        {"koi8-r", "name", "\xD0\x96\xD0\xB8"},
        {"cp932", "name", "\xE3\x81\x82\xEF\xBD\xA1"},
        {"cp1252", "password", ""},
        {"cp1252", "password", std::string("a\0b", 3)},
    };
    for (const Case& c : kCases) {
        const std::size_t index = vostrel::encoding_find(c.encoding);
        char out[64];
        std::size_t length = 0;
        vostrel_error error;
        const Outcome want = OfC(vostrel_encode(index, c.subject, c.text.data(), c.text.size(), out,
                                                sizeof out, &length, &error),
                                 error);
        std::string encoded;
        EXPECT_EQ(OfCxx([&] { encoded = vostrel::encode(index, c.subject, c.text); }), want)
            << c.encoding << " " << c.text;
        if (want.kind == VOSTREL_OK) {
            EXPECT_EQ(encoded, std::string(out, length)) << c.text;
        }
    }
    // An index beyond the count, refused as the C API refuses it.
    const std::size_t beyond = vostrel::encoding_count();
    char out[4];
    std::size_t length = 0;
    vostrel_error error;
    const Outcome want =
        OfC(vostrel_encode(beyond, "name", "a", 1, out, sizeof out, &length, &error), error);
    EXPECT_EQ(want.kind, VOSTREL_ERROR_ARGUMENT);
    EXPECT_EQ(OfCxx([&] { (void)vostrel::encode(beyond, "name", "a"); }), want);
    EXPECT_EQ(vostrel::encode(vostrel::encoding_find("cp1252"), "password", "\xC3\xA9"), "\xE9");
}

}  // namespace
