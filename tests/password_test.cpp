// The two password exports, through the library's ABI. The reference composes the answer from
// the digest itself, so these run in both worlds; the OpenSSL comparisons live beside them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "VostrelLib.h"
#include "guarded_page.h"
#include "password/password.h"
#include "support.h"

namespace {

using vostrel::test::TakeResult;

constexpr std::int32_t kJoined = 0x104001;
constexpr std::int32_t kPasswordOnly = 0x104000;

using vostrel::test::ReferenceAnswer;

std::string Digest(const std::string& text, const char* keyText) {
    return vostrel::test::DigestOf(text, keyText);
}

std::string Upper(const std::string& s) {
    return vostrel::test::AsciiUpper(s);
}

// Mutable copies of the caller's texts, as a host would pass them.
struct Credentials {
    std::vector<char> name, password;
    Credentials(const std::string& n, const std::string& p)
        : name(vostrel::test::WritableText(n)), password(vostrel::test::WritableText(p)) {}
    std::string name_text() const { return name.data(); }
    std::string password_text() const { return password.data(); }
};

std::string Login(Credentials& c, std::uint32_t challenge, const char* keyText,
                  std::int32_t version) {
    return TakeResult(EncryptPasswordString(
        c.name.data(), c.password.data(), static_cast<std::int32_t>(challenge), keyText, version));
}

std::string Change(Credentials& c, const char* keyText, std::int32_t version) {
    return TakeResult(
        EncryptPasswordChangeString(c.name.data(), c.password.data(), keyText, version));
}

TEST(PasswordStrings, VersionAbove0x104000SelectsTheJoinedForm) {
    struct Case {
        std::int32_t version;
        bool joined;
    };
    const Case kCases[] = {{0x104000, false}, {0x104001, true},   {0x7FFFFFFF, true}, {0, false},
                           {-1, false},       {INT32_MIN, false}, {0x103FFF, false}};
    for (const Case& c : kCases) {
        Credentials creds("Alice", "s3Cret");
        const std::string credential = c.joined ? "ALICES3CRET" : "s3Cret";
        EXPECT_EQ(Change(creds, nullptr, c.version), Digest(credential, nullptr)) << c.version;
        EXPECT_EQ(Login(creds, 0x1234ABCD, nullptr, c.version),
                  ReferenceAnswer(credential, 0x1234ABCD, nullptr))
            << c.version;
    }
}

TEST(PasswordStrings, JoinedFormUpperCasesTheCallersTextsInPlace) {
    Credentials creds("mIxEd\xE9z", "pa55w\xF6rd");
    const std::string first = Login(creds, 7, nullptr, kJoined);
    EXPECT_EQ(creds.name_text(), "MIXED\xE9Z");
    EXPECT_EQ(creds.password_text(), "PA55W\xF6RD");
    EXPECT_EQ(Login(creds, 7, nullptr, kJoined), first);  // the same buffers again
    Credentials upper("MIXED\xE9Z", "PA55W\xF6RD");
    EXPECT_EQ(Login(upper, 7, nullptr, kJoined), first);
    EXPECT_EQ(first, ReferenceAnswer("MIXED\xE9ZPA55W\xF6RD", 7, nullptr));
}

TEST(PasswordStrings, PasswordFormTakesThePasswordAsPassedAndReadsNoName) {
    Credentials creds("alice", "MiXeD\x80\xFF");
    const std::string answer = Login(creds, 42, nullptr, kPasswordOnly);
    EXPECT_EQ(creds.name_text(), "alice");
    EXPECT_EQ(creds.password_text(), "MiXeD\x80\xFF");
    EXPECT_EQ(answer, ReferenceAnswer("MiXeD\x80\xFF", 42, nullptr));
    Credentials lower("alice", "mixed\x80\xFF");
    EXPECT_NE(Login(lower, 42, nullptr, kPasswordOnly), answer);
    char password[] = "MiXeD\x80\xFF";
    EXPECT_EQ(TakeResult(EncryptPasswordString(nullptr, password, 42, nullptr, kPasswordOnly)),
              answer);
}

TEST(PasswordStrings, ChangeStringIsTheFirstDigestText) {
    const char* key = "0123456789AB";
    Credentials creds("bob", "hunter2");
    EXPECT_EQ(Change(creds, key, kJoined), Digest("BOBHUNTER2", key));
    EXPECT_EQ(Change(creds, nullptr, kPasswordOnly), Digest("HUNTER2", nullptr));
}

// Computed outside this code, by an independent MD5 seeded from the published key table.
TEST(PasswordStrings, KeyedKnownAnswers) {
    struct Case {
        const char *name, *password;
        std::int32_t version;
        std::uint32_t challenge;
        const char *key_text, *change, *answer;
    };
    const Case kCases[] = {
        {"alice", "secret", kJoined, 0x1234ABCD, "0123456789AB", "c3c55daf82634710b91b2fb93f8298a8",
         "37c317636745000a26cc7390ec6ebffd"},
        {"x", "secret", kPasswordOnly, 0, "FFFFFFFFFFFF", "5c1087ab22246ab48ab416b7525c0795",
         "0f355f47c2dcd5fae0bb593efb826251"},
        {"Bob", "Hunter2", kJoined, 0xFFFFFFFF, "000000000000", "716b51305319be10e0e3b5b0e66928f6",
         "1fcdd73253d358e5ed6d875f2ce7dc0c"},
    };
    for (const Case& c : kCases) {
        Credentials login(c.name, c.password), change(c.name, c.password);
        EXPECT_EQ(Login(login, c.challenge, c.key_text, c.version), c.answer) << c.name;
        EXPECT_EQ(Change(change, c.key_text, c.version), c.change) << c.name;
    }
}

TEST(PasswordStrings, EmptyJoinedTextDigestsTheEmptyText) {
    Credentials creds("", "");
    EXPECT_EQ(Change(creds, nullptr, kJoined), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(PasswordStrings, ChallengeIsPrintedAsEightUpperCaseHexDigits) {
    for (std::uint32_t challenge : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        Credentials creds("n", "p");
        EXPECT_EQ(Login(creds, challenge, nullptr, kJoined),
                  ReferenceAnswer("NP", challenge, nullptr))
            << std::hex << challenge;
    }
}

TEST(PasswordStrings, ResultIsANewLowerCaseStringOf32Bytes) {
    char name[] = "carol";
    char password[] = "pw";
    BSTR first = EncryptPasswordString(name, password, 99, nullptr, kJoined);
    BSTR second = EncryptPasswordString(name, password, 99, nullptr, kJoined);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(SysStringByteLen(first), 32u);
    EXPECT_EQ(SysStringLen(first), 16u);
    const std::string a = TakeResult(first);
    const std::string b = TakeResult(second);
    EXPECT_EQ(a, b);
    ASSERT_EQ(a.size(), 32u);
    for (char c : a) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << a;
}

TEST(PasswordStrings, KeyTextFollowsTheLenientFormula) {
    auto login = [](const char* key) {
        Credentials creds("dave", "pw");
        return Login(creds, 5, key, kJoined);
    };
    EXPECT_EQ(login("0a0a0a0a0a0a"), login("2A2A2A2A2A2A"));
    EXPECT_EQ(login("a0a0a0a0a0a0"), login("A0A0A0A0A0A0"));
    EXPECT_EQ(login("0123456789AB"), login("0123456789ABjunk"));
    EXPECT_NE(login("0123456789AB"), login(nullptr));
    EXPECT_EQ(login("0123456789AB"), ReferenceAnswer("DAVEPW", 5, "0123456789AB"));
}

TEST(PasswordStrings, JoinedTextOf127CharactersIsAccepted) {
    const std::string name(60, 'n');
    const std::string password(67, 'p');
    Credentials creds(name, password);
    EXPECT_EQ(Change(creds, nullptr, kJoined), Digest(Upper(name + password), nullptr));
}

// A joined text past the 128-byte working buffer is digested whole, not truncated.
TEST(PasswordStrings, JoinedTextOfAnyLengthIsDigestedWhole) {
    for (std::size_t total : {128u, 129u, 500u, 5000u}) {
        const std::string name(total / 3, 'x');
        const std::string password(total - total / 3, 'y');
        Credentials creds(name, password);
        const std::string whole = Upper(name + password);
        EXPECT_EQ(Change(creds, "00FF00FF00FF", kJoined), Digest(whole, "00FF00FF00FF")) << total;
        EXPECT_EQ(Login(creds, 3, nullptr, kJoined), ReferenceAnswer(whole, 3, nullptr)) << total;
    }
}

// Every length up to 200 at every alignment, then texts that end on the last byte before a page
// that cannot be read: the length scan, the copies of the tail and the wipes in all their forms.
TEST(PasswordStrings, AnyLengthAtAnyAlignmentAndAtThePageEnd) {
    std::vector<char> buffer(200 + 16 + 1);
    for (std::size_t length = 0; length <= 200; ++length) {
        for (std::size_t offset = 0; offset < 16; ++offset) {
            std::string text(length, ' ');
            for (std::size_t i = 0; i < length; ++i)
                text[i] = static_cast<char>('!' + (i * 7 + length + offset) % 90);
            char* at = buffer.data() + offset;
            std::copy(text.begin(), text.end(), at);
            at[length] = '\0';
            char name[] = "n";
            ASSERT_EQ(TakeResult(EncryptPasswordChangeString(name, at, nullptr, kPasswordOnly)),
                      Digest(text, nullptr))
                << length << " at " << offset;
        }
    }
    const vostrel::test::GuardedPage page;
    ASSERT_TRUE(page.ok());
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 55u, 56u, 63u, 64u, 65u, 1000u, 4000u}) {
        char* at = page.end() - length - 1;
        const std::string text(length, 'q');
        std::copy(text.begin(), text.end(), at);
        at[length] = '\0';
        char name[] = "n";
        EXPECT_EQ(TakeResult(EncryptPasswordChangeString(name, at, nullptr, kPasswordOnly)),
                  Digest(text, nullptr))
            << length;
        std::string joined = "N";
        joined += Upper(text);
        EXPECT_EQ(TakeResult(EncryptPasswordChangeString(name, at, nullptr, kJoined)),
                  Digest(joined, nullptr))
            << length;
    }
}

// A text that would be read is null, or the key text ends within twelve characters: the result
// is a null string and the caller's texts are left as they were.
TEST(PasswordStrings, UnusableArgumentsGiveANullStringAndTouchNothing) {
    char name[] = "erin";
    char password[] = "pw";
    EXPECT_EQ(EncryptPasswordString(nullptr, password, 1, nullptr, kJoined), nullptr);
    EXPECT_EQ(EncryptPasswordChangeString(nullptr, password, nullptr, kJoined), nullptr);
    EXPECT_EQ(EncryptPasswordString(name, nullptr, 1, nullptr, kJoined), nullptr);
    EXPECT_EQ(EncryptPasswordString(name, nullptr, 1, nullptr, kPasswordOnly), nullptr);
    EXPECT_EQ(EncryptPasswordChangeString(name, nullptr, nullptr, kPasswordOnly), nullptr);
    EXPECT_STREQ(password, "pw");

    // A short key text: nothing past its terminator is read (the bytes after it are not ours).
    for (std::size_t length = 0; length < 12; ++length) {
        std::vector<char> key(length + 1, 'A');
        key[length] = '\0';
        EXPECT_EQ(EncryptPasswordString(name, password, 1, key.data(), kJoined), nullptr);
        EXPECT_EQ(EncryptPasswordChangeString(name, password, key.data(), kJoined), nullptr);
    }
    EXPECT_STREQ(name, "erin");
    EXPECT_STREQ(password, "pw");
}

// The core's one credential operation, which every edge calls: it asks an edge for the texts of
// the version's form once, refuses what no client can send with results told apart, writes
// nothing when it refuses, and leaves an edge's own upper-casing as it is.
TEST(CredentialOperation, ReadsTheFormsTextsAndRefusesDistinctly) {
    namespace pw = vostrel::password;
    struct Case {
        std::string_view name, password;
        std::int32_t version;
        pw::CredentialStatus status;
        std::string credential;  // the text digested when it is done
    };
    using namespace std::string_view_literals;
    const Case kCases[] = {
        {"Alice"sv, "s3Cret"sv, 0x104001, pw::CredentialStatus::kDone, "ALICES3CRET"},
        {"Alice"sv, "s3Cret"sv, 0x104000, pw::CredentialStatus::kDone, "s3Cret"},
        {"Al\0ce"sv, "s3Cret"sv, 0x104001, pw::CredentialStatus::kNameHoldsZero, ""},
        {"Al\0ce"sv, "s3Cret"sv, 0x104000, pw::CredentialStatus::kDone, "s3Cret"},
        {"Alice"sv, "s3\0ret"sv, 0x104001, pw::CredentialStatus::kPasswordHoldsZero, ""},
        {"Al\0ce"sv, "s3\0ret"sv, 0x104000, pw::CredentialStatus::kPasswordHoldsZero, ""},
        {"Al\0ce"sv, "s3\0ret"sv, 0x104001, pw::CredentialStatus::kNameHoldsZero, ""}};
    const std::uint32_t challenge = 0x1234ABCD;
    for (const Case& c : kCases) {
        for (const std::uint32_t* asked_challenge :
             {static_cast<const std::uint32_t*>(nullptr), &challenge}) {
            int reads = 0;
            pw::CredentialForm asked{};
            char out[32];
            std::memset(out, 'x', sizeof out);
            const pw::CredentialStatus status = pw::MakeCredentialDigest(
                out,
                [&](pw::CredentialForm form) {
                    ++reads;
                    asked = form;
                    pw::CredentialTexts texts;
                    texts.name = {c.name.data(), c.name.size()};
                    texts.password = {c.password.data(), c.password.size()};
                    return texts;
                },
                c.version, nullptr, asked_challenge);
            EXPECT_EQ(reads, 1);
            EXPECT_EQ(asked.reads_name, c.version > 0x104000);
            EXPECT_EQ(asked.upper_cases, c.version > 0x104000);
            EXPECT_EQ(status, c.status) << c.credential;
            const std::string text(out, sizeof out);
            if (status != pw::CredentialStatus::kDone) {
                EXPECT_EQ(text, std::string(sizeof out, 'x'));
            } else if (asked_challenge == nullptr) {
                EXPECT_EQ(text, Digest(c.credential, nullptr));
            } else {
                EXPECT_EQ(text, ReferenceAnswer(c.credential, challenge, nullptr));
            }
        }
    }
}

TEST(CredentialOperation, MissingTextsAndAnEdgesOwnUpperCasing) {
    namespace pw = vostrel::password;
    char out[32];
    // An edge that gives these texts, with one flag (when given) turned from its default.
    const auto give = [](std::string_view name, std::string_view password,
                         bool pw::CredentialTexts::*flag) {
        pw::CredentialTexts texts;
        texts.name = {name.data(), name.size()};
        texts.password = {password.data(), password.size()};
        if (flag != nullptr) texts.*flag = !(texts.*flag);
        return [texts](pw::CredentialForm) { return texts; };
    };
    using namespace std::string_view_literals;
    EXPECT_EQ(pw::MakeCredentialDigest(out, give("Bob", "Pw", &pw::CredentialTexts::present),
                                       0x104001, nullptr, nullptr),
              pw::CredentialStatus::kTextMissing);
    // Texts the edge says it upper-cased are digested as given: the core does not do it again.
    ASSERT_EQ(pw::MakeCredentialDigest(out, give("Bob", "Pw", &pw::CredentialTexts::upper_cased),
                                       0x104001, nullptr, nullptr),
              pw::CredentialStatus::kDone);
    EXPECT_EQ(std::string(out, sizeof out), Digest("BobPw", nullptr));
    ASSERT_EQ(pw::MakeCredentialDigest(out, give("Bob", "Pw", nullptr), 0x104001, nullptr, nullptr),
              pw::CredentialStatus::kDone);
    EXPECT_EQ(std::string(out, sizeof out), Digest("BOBPW", nullptr));
    // A C text ends at its zero byte: the check is left to the edge that says so.
    EXPECT_EQ(
        pw::MakeCredentialDigest(out, give("B\0b"sv, "pw", &pw::CredentialTexts::zero_terminated),
                                 0x104001, nullptr, nullptr),
        pw::CredentialStatus::kDone);
    // The default version is the joined form, the threshold the last one of the password form.
    EXPECT_TRUE(pw::CredentialFormOf(pw::kDefaultVersion).reads_name);
    EXPECT_FALSE(pw::CredentialFormOf(pw::kJoinedFormAbove).reads_name);
}

}  // namespace

namespace {

// The one judgement of an answer text, with the count or place each edge's message reports.
TEST(AnswerText, FaultKindAndCharacterCountOrPlace) {
    using vostrel::password::AnswerTextFault;
    const std::string good = "0123456789abcdef0123456789abcdef";
    // A text that starts with `head`: appended, not inserted in front (GCC 12 warns of the latter).
    const auto starting = [](std::string head, const std::string& tail) { return head += tail; };
    struct Case {
        std::string text;
        AnswerTextFault fault;
        std::size_t at;
    };
    const Case kCases[] = {
        {good, AnswerTextFault::kNone, 0},
        {"", AnswerTextFault::kLength, 0},
        {good.substr(1), AnswerTextFault::kLength, 31},
        {good + "0", AnswerTextFault::kLength, 33},
        {starting("\u20ac", good.substr(0, 30)), AnswerTextFault::kLength, 31},  // 33 bytes
        {good.substr(0, 30) + "\u00e9", AnswerTextFault::kLength, 31},           // 32 bytes
        {good.substr(0, 10) + "C" + good.substr(11), AnswerTextFault::kUpperCase, 11},
        {good.substr(0, 10) + "G" + good.substr(11), AnswerTextFault::kNotHex, 11},
        {starting("A", good.substr(1)), AnswerTextFault::kUpperCase, 1},
        {good.substr(0, 31) + "F", AnswerTextFault::kUpperCase, 32},
        {starting("\u00e9", good.substr(0, 31)), AnswerTextFault::kNotHex, 1},
        {good.substr(0, 31) + "\xff", AnswerTextFault::kNotHex, 32},
        {good.substr(0, 31) + " ", AnswerTextFault::kNotHex, 32},
        {std::string(32, '\0'), AnswerTextFault::kNotHex, 1},
    };
    for (const Case& c : kCases) {
        const auto problem = vostrel::password::AnswerTextProblemOf(c.text.data(), c.text.size());
        EXPECT_EQ(problem.fault, c.fault) << c.text;
        EXPECT_EQ(problem.at, c.at) << c.text;
    }
}

}  // namespace
