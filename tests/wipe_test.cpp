// Secrets do not outlive the calls that hold them: the exports' working copies (the password,
// the joined text, the key and the digest texts) are wiped from their stack frames, and a
// Digester wipes its context and key from the caller's storage when it is destroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "VostrelLib.h"
#include "password/digest.h"
#include "stack_scan.h"
#include "support.h"
#include "vostrel/vostrel.hpp"

namespace {

using vostrel::test::AsciiUpper;
using vostrel::test::CallBelowGap;
using vostrel::test::ClearStackBelow;
using vostrel::test::DeepestUse;
using vostrel::test::DeepestUseBelow;
using vostrel::test::Describe;
using vostrel::test::DigestOf;
using vostrel::test::FillStackBelow;
using vostrel::test::Found;
using vostrel::test::FoundBelow;

constexpr char kKeyText[] = "A73C915ED24B";
const std::string kKeyBytes = "\xA7\x3C\x91\x5E\xD2\x4B";

// The bytes of a hexadecimal text.
std::string BytesOf(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// The four 32-bit words of a 16-byte digest or state, each as its little-endian bytes: a
// chaining word left in a spill slot is found on its own.
std::vector<std::string> WordsOf(const std::string& bytes) {
    std::vector<std::string> words;
    for (std::size_t i = 0; i < 16; i += 4) words.push_back(bytes.substr(i, 4));
    return words;
}

// The keyed initial state A, B, C, D: the key's bytes among MD5's constants.
std::vector<std::string> KeyedStateWords() {
    std::array<std::uint8_t, 6> key{};
    std::memcpy(key.data(), kKeyBytes.data(), key.size());
    std::string bytes;
    for (const std::uint32_t word : vostrel::password::InitialState(key.data())) {
        for (int b = 0; b < 4; ++b) bytes += static_cast<char>(word >> (8 * b));
    }
    return WordsOf(bytes);
}

// The secrets of one login, as an attacker would look for them: the texts, and the first digest
// (which works as the password) and the keyed state in binary, whole and word by word.
struct Secrets {
    std::string name, password, joined, first, first_upper, answer;
    std::vector<std::string> all() const {
        std::vector<std::string> needles = {password,  AsciiUpper(password), joined,
                                            first,     first_upper,          answer,
                                            kKeyBytes, BytesOf(first)};
        for (const std::string& word : WordsOf(BytesOf(first))) needles.push_back(word);
        for (const std::string& word : KeyedStateWords()) needles.push_back(word);
        return needles;
    }
};

Secrets SecretsOf(const std::string& name, const std::string& password, std::uint32_t challenge,
                  bool joined) {
    Secrets s{name, password, joined ? AsciiUpper(name + password) : password, "", "", ""};
    s.first = DigestOf(s.joined, kKeyText);
    s.first_upper = AsciiUpper(s.first);
    s.answer = vostrel::test::ReferenceAnswer(s.joined, challenge, kKeyText);
    return s;
}

// Each export alone, in both forms: a later call would overwrite what an earlier one left.
TEST(Wipe, ExportsLeaveNoSecretOnTheStack) {
    VOSTREL_SKIP_UNLESS_STACK_SCANS_APPLY();
    for (const bool login : {true, false}) {
        for (const std::int32_t version : {0x104001, 0x104000}) {
            const Secrets s =
                SecretsOf("Mallory", "Tr0ub4dor&3horse", 0x5EC7E7, version > 0x104000);
            const std::vector<std::string> needles = s.all();
            std::vector<char> name = vostrel::test::WritableText(s.name),
                              password = vostrel::test::WritableText(s.password);
            ClearStackBelow();
            BSTR result = CallBelowGap([&] {
                return login ? EncryptPasswordString(name.data(), password.data(), 0x5EC7E7,
                                                     kKeyText, version)
                             : EncryptPasswordChangeString(name.data(), password.data(), kKeyText,
                                                           version);
            });
            const std::vector<Found> found = FoundBelow(needles);
            EXPECT_EQ(vostrel::test::TakeResult(result), login ? s.answer : s.first);
            EXPECT_TRUE(found.empty()) << Describe(found) << " (" << (login ? "login" : "change")
                                       << ", version " << version << ")";
        }
    }
}

TEST(Wipe, VerifyingAnAnswerLeavesNoSecretOnTheStack) {
    VOSTREL_SKIP_UNLESS_STACK_SCANS_APPLY();
    const Secrets s = SecretsOf("Mallory", "Tr0ub4dor&3horse", 0x5EC7E7, true);
    // The answer itself is the caller's, and public: the others are secrets.
    std::vector<std::string> needles = s.all();
    needles.erase(std::find(needles.begin(), needles.end(), s.answer));
    // The key is the caller's, held above the scanned area.
    const std::optional<vostrel::Key> key = vostrel::Key::parse(kKeyText);
    ClearStackBelow();
    const bool match = CallBelowGap([&] {
        return vostrel::verify_login_answer(s.name, s.password, 0x5EC7E7, key, 0x104001, s.answer);
    });
    const std::vector<Found> found = FoundBelow(needles);
    EXPECT_TRUE(match);
    EXPECT_TRUE(found.empty()) << Describe(found);
}

// Each function of the C++ API that handles a secret, called through a pointer so that nothing
// of the test is inlined around it, its result constructed where the test keeps it (above the
// scanned area): there it is the caller's.
struct ApiCall {
    const char* what;
    void (*call)(const Secrets& s, const std::optional<vostrel::Key>& key, unsigned char* out);
};

TEST(Wipe, ApiFunctionsLeaveNoSecretOnTheStack) {
    VOSTREL_SKIP_UNLESS_STACK_SCANS_APPLY();
    using vostrel::DigestText;
    using vostrel::Key;
    const Secrets s = SecretsOf("Mallory", "Tr0ub4dor&3horse", 0x5EC7E7, true);
    const std::vector<std::string> needles = s.all();
    const std::optional<vostrel::Key> key = vostrel::Key::parse(kKeyText);
    const ApiCall kCalls[] = {
        {"change_string",
         [](const Secrets& in, const std::optional<Key>& k, unsigned char* out) {
             new (out) DigestText(vostrel::change_string(in.name, in.password, k, 0x104001));
         }},
        {"login_answer",
         [](const Secrets& in, const std::optional<Key>& k, unsigned char* out) {
             new (out)
                 DigestText(vostrel::login_answer(in.name, in.password, 0x5EC7E7, k, 0x104001));
         }},
        {"digest_text",
         [](const Secrets& in, const std::optional<Key>& k, unsigned char* out) {
             new (out) DigestText(vostrel::digest_text(in.joined, k));
         }},
        {"Digester",
         [](const Secrets& in, const std::optional<Key>& k, unsigned char* out) {
             vostrel::Digester digester(k);
             digester.update(in.joined);
             new (out) DigestText(digester.finish());
         }},
        {"Key::parse", [](const Secrets&, const std::optional<Key>&,
                          unsigned char* out) { new (out) Key(Key::parse(kKeyText)); }},
        {"Key::try_parse",
         [](const Secrets&, const std::optional<Key>&, unsigned char* out) {
             new (out) std::optional<Key>(Key::try_parse(kKeyText));
         }},
        {"Key::lenient",
         [](const Secrets&, const std::optional<Key>&, unsigned char* out) {
             new (out) std::optional<Key>(Key::lenient(kKeyText));
         }},
    };
    alignas(16) unsigned char out[64];
    for (const ApiCall& c : kCalls) {
        ClearStackBelow();
        CallBelowGap([&] {
            c.call(s, key, out);
            return 0;
        });
        const std::vector<Found> found = FoundBelow(needles);
        EXPECT_TRUE(found.empty()) << c.what << ": " << Describe(found);
    }
}

// The burn of every entry that handles a secret reaches as deep as the frames of its work: the
// deepest stack a call used was last written by the burn (zeros), however long the texts. The
// depths are printed for the record, less that of a call that uses almost no stack. On Windows
// the exports' deepest frames are OLEAUT32's SysAllocString, the platform's and not burnt; the
// scans above hold the exports' own frames there.
TEST(Wipe, TheBurnReachesAsDeepAsTheWorkOfEachEntry) {
    VOSTREL_SKIP_UNLESS_STACK_SCANS_APPLY();
    constexpr unsigned char kFill = 0xA5;
    constexpr std::size_t kZeroRun = 64;
    const std::string long_password(300, 'p');  // streamed, not staged in the joined buffer
    const std::optional<vostrel::Key> key = vostrel::Key::parse(kKeyText);
    FillStackBelow(kFill);
    CallBelowGap([] { return LongSwap(7); });
    const std::size_t floor = DeepestUseBelow(kFill, 0).depth;
    std::vector<std::pair<const char*, std::function<void()>>> entries = {
        {"EncryptPasswordString",
         [&] {
             std::vector<char> n = vostrel::test::WritableText("Mallory"),
                               p = vostrel::test::WritableText(long_password);
             vostrel::test::TakeResult(
                 EncryptPasswordString(n.data(), p.data(), 7, kKeyText, 0x104001));
         }},
        {"EncryptPasswordChangeString",
         [&] {
             std::vector<char> n = vostrel::test::WritableText("Mallory"),
                               p = vostrel::test::WritableText("secret");
             vostrel::test::TakeResult(
                 EncryptPasswordChangeString(n.data(), p.data(), kKeyText, 0x104001));
         }},
        {"verify_login_answer",
         [&] {
             static_cast<void>(vostrel::verify_login_answer("Mallory", long_password, 7, key,
                                                            0x104001, std::string(32, '0')));
         }},
        {"Digester::update", [&] { vostrel::Digester(key).update(long_password); }},
        {"Key::parse", [] { static_cast<void>(vostrel::Key::parse(kKeyText)); }},
    };
#if defined(_WIN32)
    entries.erase(entries.begin(), entries.begin() + 2);
#endif
    for (const auto& entry : entries) {
        const char* what = entry.first;
        FillStackBelow(kFill);
        CallBelowGap([&] {
            entry.second();
            return 0;
        });
        const DeepestUse use = DeepestUseBelow(kFill, kZeroRun);
        EXPECT_TRUE(use.burnt) << what << ": the deepest stack it used is not the burn's";
        std::printf("stack used by %s: %zu bytes\n", what, use.depth - floor);
    }
}

TEST(Wipe, SecureWipeZeroesEveryByte) {
    char text[] = "a password";
    vostrel::secure_wipe(text, sizeof text);
    EXPECT_EQ(std::count(text, text + sizeof text, 0), static_cast<std::ptrdiff_t>(sizeof text));
}

TEST(Wipe, DigestTextWipesItselfWhenDestroyed) {
    alignas(vostrel::DigestText) unsigned char storage[sizeof(vostrel::DigestText)] = {};
    auto* text = new (storage) vostrel::DigestText(vostrel::digest_text("secret"));
    ASSERT_EQ(text->str(), "5ebe2294ecd0e0f08eab7690d2a6ee69");
    text->~DigestText();
    EXPECT_EQ(std::count(storage, storage + sizeof storage, 0), sizeof storage);
}

TEST(Wipe, DigesterDestructorWipesTheCallersStorage) {
    const std::string text = "a secret shorter than one block";  // stays in the context's buffer
    alignas(vostrel::Digester) unsigned char storage[sizeof(vostrel::Digester)] = {};
    auto* digester = new (storage) vostrel::Digester(vostrel::Key::parse(kKeyText));
    digester->update(text);
    auto holds = [&](const std::string& needle) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(needle.data());
        return std::search(storage, storage + sizeof storage, bytes, bytes + needle.size()) !=
               storage + sizeof storage;
    };
    ASSERT_TRUE(holds(text));
    ASSERT_TRUE(holds(kKeyBytes));
    digester->~Digester();
    EXPECT_FALSE(holds(text));
    EXPECT_FALSE(holds(kKeyBytes));
}

}  // namespace
