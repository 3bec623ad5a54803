// Secrets do not outlive the calls that hold them: the exports' working copies (the password,
// the joined text, the key and the digest texts) are wiped from their stack frames, and a
// Digester wipes its context and key from the caller's storage when it is destroyed.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "VostrelLib.h"
#include "digest_support.h"
#include "stack_scan.h"
#include "support.h"
#include "vostrel/vostrel.hpp"

namespace {

using vostrel::test::AsciiUpper;
using vostrel::test::CallBelowGap;
using vostrel::test::ClearStackBelow;
using vostrel::test::Describe;
using vostrel::test::DigestOf;
using vostrel::test::Found;
using vostrel::test::FoundBelow;

constexpr char kKeyText[] = "A73C915ED24B";
const std::string kKeyBytes = "\xA7\x3C\x91\x5E\xD2\x4B";

// The secrets of one login, as an attacker would look for them.
struct Secrets {
    std::string name, password, joined, first, first_upper, answer;
    std::vector<std::string> all() const {
        return {password, AsciiUpper(password), joined, first, first_upper, answer, kKeyBytes};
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

std::vector<char> Writable(const std::string& text) {
    std::vector<char> v(text.begin(), text.end());
    v.push_back('\0');
    return v;
}

// Each export alone, in both forms: a later call would overwrite what an earlier one left.
TEST(Wipe, ExportsLeaveNoSecretOnTheStack) {
    for (const bool login : {true, false}) {
        for (const std::int32_t version : {0x104001, 0x104000}) {
            const Secrets s =
                SecretsOf("Mallory", "Tr0ub4dor&3horse", 0x5EC7E7, version > 0x104000);
            const std::vector<std::string> needles = s.all();
            std::vector<char> name = Writable(s.name), password = Writable(s.password);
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
