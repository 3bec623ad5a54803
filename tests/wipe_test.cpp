// Secrets do not outlive the calls that hold them: the exports' working copies (the password,
// the joined text, the key and the digest texts) are gone from their stack frames and from the
// registers a caller does not expect preserved, and a Digester wipes its context and key from
// the caller's storage when it is destroyed.
//
// Every scan is made after a warm-up call of the same work (the platform's first allocation of a
// process runs deeper than the later ones and would overwrite what the work left), and each
// table is scanned twice, the second time in the opposite order, after the other calls.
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

#if defined(_WIN32)
#include <windows.h>
#endif

#include "VostrelLib.h"
#include "codepage/code_pages.h"
#include "common/wipe.h"
#include "password/digest.h"
#include "platform/burn.h"
#include "platform/stack_depth.h"
#include "register_scan.h"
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

// The secrets of one call, as an attacker would look for them: the texts, and the first digest
// (which works as the password) and, when keyed, the key and the keyed state in binary, whole and
// word by word. Empty texts are no needles.
struct Secrets {
    std::string name, password, joined, first, first_upper, answer;
    bool keyed = true;
    std::vector<std::string> all() const {
        std::vector<std::string> needles = {
            password, AsciiUpper(password), joined, first, first_upper, answer, BytesOf(first)};
        for (const std::string& word : WordsOf(BytesOf(first))) needles.push_back(word);
        if (keyed) {
            needles.push_back(kKeyBytes);
            for (const std::string& word : KeyedStateWords()) needles.push_back(word);
        }
        std::erase_if(needles, [](const std::string& n) { return n.empty(); });
        return needles;
    }
};

Secrets SecretsOf(const std::string& name, const std::string& password, std::uint32_t challenge,
                  bool joined, bool keyed = true) {
    const char* key = keyed ? kKeyText : nullptr;
    Secrets s{name, password, joined ? AsciiUpper(name + password) : password, "", "", "", keyed};
    s.first = DigestOf(s.joined, key);
    s.first_upper = AsciiUpper(s.first);
    s.answer = vostrel::test::ReferenceAnswer(s.joined, challenge, key);
    return s;
}

// One call of a password export: which, in which form, keyed or not, and how long a text it
// digests first. The lengths are those of the digest's paths: nothing, a tail of one block, a
// tail that needs a second block, a whole block and a tail, the longest joined text, and a long
// password (password form) digested block by block in place.
struct ExportCase {
    bool login;
    std::int32_t version;
    bool keyed;
    std::size_t length;  // of the first digest's text
};

constexpr std::uint32_t kChallenge = 0x5EC7E7;

std::vector<ExportCase> ExportCases() {
    std::vector<ExportCase> cases;
    for (const bool login : {true, false}) {
        for (const std::int32_t version : {0x104001, 0x104000}) {
            for (const bool keyed : {true, false}) {
                for (const std::size_t length : {0u, 20u, 60u, 100u, 127u}) {
                    cases.push_back({login, version, keyed, length});
                }
                if (version == 0x104000) cases.push_back({login, version, keyed, 300});
            }
        }
    }
    return cases;
}

std::string Describe(const ExportCase& c) {
    return std::string(c.login ? "login" : "change") + ", version " + std::to_string(c.version) +
           (c.keyed ? ", keyed" : ", no key") + ", " + std::to_string(c.length) + " bytes";
}

// A password of the given length: letters of both cases, digits and signs, never a run that
// repeats within 32 characters.
std::string PasswordOf(std::size_t length) {
    static constexpr char kChars[] = "Tr0ub4dor&3horse-Correct+Staple!9";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += kChars[(i * 7 + i / 33) % 33];
    return text;
}

// The name and password of a case: "Mallory" and the rest of the length in the joined form (both
// empty for nothing), the password alone in the password form.
struct CaseTexts {
    std::string name, password;
};
CaseTexts TextsOf(const ExportCase& c) {
    const bool joined = c.version > 0x104000;
    if (!joined) return {"Mallory", PasswordOf(c.length)};
    if (c.length == 0) return {"", ""};
    return {"Mallory", PasswordOf(c.length - 7)};
}

Secrets SecretsOf(const ExportCase& c) {
    const CaseTexts t = TextsOf(c);
    return SecretsOf(t.name, t.password, kChallenge, c.version > 0x104000, c.keyed);
}

// The writable texts of a case, made before the call (the export upper-cases them in place), on
// the heap: no copy of them lies in the frames the scan reads.
struct CaseBuffers {
    std::vector<char> name, password;
    explicit CaseBuffers(const ExportCase& c) {
        const CaseTexts t = TextsOf(c);
        name = vostrel::test::WritableText(t.name);
        password = vostrel::test::WritableText(t.password);
    }
};

// The export of a case, called through call, which receives the function and its arguments as
// words and returns the result.
template <typename Call>
BSTR CallExportOn(const ExportCase& c, CaseBuffers& texts, Call&& call) {
    const char* key = c.keyed ? kKeyText : nullptr;
    const auto word = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    BSTR result = c.login ? call(reinterpret_cast<const void*>(&EncryptPasswordString),
                                 word(texts.name.data()), word(texts.password.data()),
                                 std::uintptr_t{kChallenge}, word(key),
                                 static_cast<std::uintptr_t>(c.version))
                          : call(reinterpret_cast<const void*>(&EncryptPasswordChangeString),
                                 word(texts.name.data()), word(texts.password.data()), word(key),
                                 static_cast<std::uintptr_t>(c.version), std::uintptr_t{0});
    return result;
}

// The same with buffers of its own; the result's text.
template <typename Call>
std::string CallExport(const ExportCase& c, Call&& call) {
    CaseBuffers texts(c);
    return vostrel::test::TakeResult(CallExportOn(c, texts, call));
}

// The export called directly, as a host calls it, its arguments the words CallExportOn gives.
// NOLINTBEGIN(performance-no-int-to-ptr): the words are the pointers a host passes
BSTR Direct(const void* fn, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c, std::uintptr_t d,
            std::uintptr_t e) {
    if (fn == reinterpret_cast<const void*>(&EncryptPasswordString)) {
        return EncryptPasswordString(reinterpret_cast<char*>(a), reinterpret_cast<char*>(b),
                                     static_cast<std::int32_t>(c), reinterpret_cast<const char*>(d),
                                     static_cast<std::int32_t>(e));
    }
    return EncryptPasswordChangeString(reinterpret_cast<char*>(a), reinterpret_cast<char*>(b),
                                       reinterpret_cast<const char*>(c),
                                       static_cast<std::int32_t>(d));
}
// NOLINTEND(performance-no-int-to-ptr)

// The cases in the order of a pass: the second pass runs them backwards.
std::vector<ExportCase> InPassOrder(std::vector<ExportCase> cases, int pass) {
    if (pass == 1) std::reverse(cases.begin(), cases.end());
    return cases;
}

TEST(Wipe, ExportsLeaveNoSecretOnTheStack) {
    VOSTREL_SKIP_UNLESS_STACK_SCANS_APPLY();
    for (int pass = 0; pass < 2; ++pass) {
        for (const ExportCase& c : InPassOrder(ExportCases(), pass)) {
            const Secrets s = SecretsOf(c);
            const std::vector<std::string> needles = s.all();
            static_cast<void>(CallExport(c, Direct));  // the warm-up
            CaseBuffers texts(c);
            ClearStackBelow();
            const BSTR result = CallBelowGap([&] { return CallExportOn(c, texts, Direct); });
            const std::vector<Found> found = FoundBelow(needles);
            EXPECT_EQ(vostrel::test::TakeResult(result), c.login ? s.answer : s.first)
                << Describe(c);
            EXPECT_TRUE(found.empty())
                << Describe(found) << " (" << Describe(c) << ", pass " << pass + 1 << ")";
        }
    }
}

// Right after each export returns, the registers its caller does not expect preserved hold no
// four consecutive bytes of a secret.
TEST(Wipe, ExportsLeaveNoSecretInTheRegisters) {
    if (!vostrel::test::kRegisterScansApply) GTEST_SKIP() << "no register thunk for this processor";
    for (int pass = 0; pass < 2; ++pass) {
        for (const ExportCase& c : InPassOrder(ExportCases(), pass)) {
            const Secrets s = SecretsOf(c);
            static_cast<void>(CallExport(c, Direct));  // the warm-up
            vostrel::test::RegisterRecord registers{};
            CaseBuffers texts(c);
            const std::string text =
                vostrel::test::TakeResult(CallExportOn(c, texts, [&](const void* fn, auto... args) {
                    registers = vostrel::test::RegistersAfter(fn, args...);
                    // NOLINTNEXTLINE(performance-no-int-to-ptr): the register the BSTR is in
                    return reinterpret_cast<BSTR>(registers.scalars[0]);
                }));
            EXPECT_EQ(text, c.login ? s.answer : s.first) << Describe(c);
            const std::vector<std::string> left = vostrel::test::PiecesIn(registers, s.all());
            std::string shown;
            for (const std::string& needle : left) (shown += ' ') += vostrel::test::Shown(needle);
            EXPECT_TRUE(left.empty()) << left.size() << " secrets in the registers:" << shown
                                      << " (" << Describe(c) << ", pass " << pass + 1 << ")";
        }
    }
}

// ---- The registers the burn claims to clear ----------------------------------------------

// A register the burn claims to clear (src/platform/burn.h) and where the thunk's record holds it:
// bytes [from, to) of a vector register, or a scalar register.
struct ClaimedRegister {
    std::string name;
    bool vector;
    int index;
    std::size_t from, to;
};

// The list of this platform's convention for the burn's form of the given vector level (x86-64
// System V): 0 XMM0-XMM15, 1 (AVX) the upper halves of YMM0-YMM15 too, 2 (AVX-512)
// XMM16-XMM31 and the parts of ZMM0-ZMM31 above their XMM too.
std::vector<ClaimedRegister> ClaimedRegisters(unsigned level) {
#if defined(__x86_64__) && !defined(_WIN32)
    const int vectors = level == 2 ? 32 : 16;
    const std::vector<std::pair<const char*, int>> scalars = {{"RAX", 0}, {"RCX", 1}, {"RDX", 2},
                                                              {"RSI", 3}, {"RDI", 4}, {"R8", 5},
                                                              {"R9", 6},  {"R10", 7}, {"R11", 8}};
#elif defined(__x86_64__)
    const int vectors = 6;
    const std::vector<std::pair<const char*, int>> scalars = {
        {"RAX", 0}, {"RCX", 1}, {"RDX", 2}, {"R8", 5}, {"R9", 6}, {"R10", 7}, {"R11", 8}};
#else
    const int vectors = 8;
    const std::vector<std::pair<const char*, int>> scalars = {{"EAX", 0}, {"ECX", 1}, {"EDX", 2}};
#endif
    std::vector<ClaimedRegister> claimed;
    for (int v = 0; v < vectors; ++v) {
        const std::string n = std::to_string(v);
        claimed.push_back({"XMM" + n, true, v, 0, 16});
        if (level == 1) claimed.push_back({"the upper half of YMM" + n, true, v, 16, 32});
        if (level == 2) {
            std::string above = "ZMM" + n;
            (above += " above XMM") += n;
            claimed.push_back({above, true, v, 16, 64});
        }
    }
    for (const auto& [name, slot] : scalars) {
        claimed.push_back({name, false, slot, 0, sizeof(std::uintptr_t)});
    }
    return claimed;
}

// What the registers are given before each call: every byte of vector register n is 0xA0 + n,
// every byte of scalar slot n 0xD0 + n, so that a register left alone is known by its pattern.
vostrel::test::RegisterRecord RegisterPatterns() {
    vostrel::test::RegisterRecord given{};
    for (int v = 0; v < 32; ++v) {
        std::memset(given.vectors[v], 0xA0 + v, sizeof given.vectors[v]);
    }
    for (int n = 0; n < 18; ++n) {
        std::memset(&given.scalars[n], 0xD0 + n, sizeof given.scalars[n]);
    }
    return given;
}

// Each claimed register left as it should not be after a call, by name, with what it holds: not
// zero, or with given_only, holding the pattern it was given. The result register (RAX, EAX:
// claimed first among the scalars) is aside for a call that returns a value.
std::string UnclearedRegisters(const std::vector<ClaimedRegister>& claimed,
                               const vostrel::test::RegisterRecord& after,
                               const vostrel::test::RegisterRecord& given, bool returns,
                               bool given_only = false) {
    std::string shown;
    for (const ClaimedRegister& r : claimed) {
        if (returns && !r.vector && r.index == 0) continue;
        const auto* held = r.vector
                               ? after.vectors[r.index]
                               : reinterpret_cast<const unsigned char*>(&after.scalars[r.index]);
        const auto* pattern = r.vector
                                  ? given.vectors[r.index]
                                  : reinterpret_cast<const unsigned char*>(&given.scalars[r.index]);
        const bool kept = std::memcmp(held + r.from, pattern + r.from, r.to - r.from) == 0;
        const bool zero =
            std::all_of(held + r.from, held + r.to, [](unsigned char b) { return b == 0; });
        if (given_only ? !kept : zero) continue;
        char hex[3];
        std::string bytes;
        for (std::size_t i = r.to; i-- > r.from;) {
            std::snprintf(hex, sizeof hex, "%02x", held[i]);
            bytes += hex;
        }
        shown += "\n  " + r.name + " holds 0x" + bytes +
                 (kept ? " (the pattern it was given: nothing cleared it)" : "");
    }
    return shown;
}

#if defined(__x86_64__) || defined(__i386__)
// The burn, called as an entry calls it (its byte count, and on x86-64 System V the vector level
// of its form), with every caller-saved register given a pattern: each register it claims is zero
// after it.
void ExpectTheBurnClears(unsigned level) {
    const vostrel::test::RegisterRecord given = RegisterPatterns();
    const auto* burn =
        reinterpret_cast<const void*>(&vostrel::platform::burn::ClearRegistersAndStack);
#if defined(__x86_64__) && !defined(_WIN32)
    const auto after = vostrel::test::RegistersAfterGiven(
        given, burn, vostrel::platform::kSecretStackBytes, level);
#else
    const auto after =
        vostrel::test::RegistersAfterGiven(given, burn, vostrel::platform::kSecretStackBytes);
#endif
    EXPECT_EQ(UnclearedRegisters(ClaimedRegisters(level), after, given, false), "");
}
#endif

// The SSE form, which every x86 processor runs.
TEST(Wipe, TheBurnClearsEveryRegisterItClaims) {
#if defined(__x86_64__) || defined(__i386__)
    ExpectTheBurnClears(0);
#else
    GTEST_SKIP() << "no register thunk for this processor";
#endif
}

#if defined(__x86_64__) && !defined(_WIN32)
// Each run only on a processor that has what the form uses: elsewhere it is not checked, and
// the test says so.
TEST(Wipe, TheBurnsAvxFormClearsEveryRegisterItClaims) {
    if (vostrel::test::VectorLevel() < 1) {
        GTEST_SKIP() << "NOT CHECKED: this processor has no AVX, so the burn's form for YMM0-YMM15 "
                        "whole cannot run here";
    }
    ExpectTheBurnClears(1);
}

TEST(Wipe, TheBurnsAvx512FormClearsEveryRegisterItClaims) {
    if (vostrel::test::VectorLevel() < 2) {
        GTEST_SKIP() << "NOT CHECKED: this processor has no AVX-512VL, so the burn's form for "
                        "XMM16-XMM31 and ZMM0-ZMM31 whole cannot run here";
    }
    ExpectTheBurnClears(2);
}
#endif

// The entries of the C++ API that handle a secret, each called through a pointer with the
// secrets, the key and storage: prepare and done (optional) set up and tear down what the call
// works on there, outside the call that is watched.
using ApiFunction = void (*)(const Secrets& s, const std::optional<vostrel::Key>& key,
                             unsigned char* storage);
struct WatchedApiCall {
    const char* what;
    ApiFunction call;
    ApiFunction prepare = nullptr;
    ApiFunction done = nullptr;
};

// Storage for a Digester or a DigestText, and after it that of a result.
constexpr std::size_t kResultAt = 256;
static_assert(sizeof(vostrel::Digester) <= kResultAt);

std::vector<WatchedApiCall> WatchedApiCalls() {
    using vostrel::DigestBytes;
    using vostrel::Digester;
    using vostrel::DigestText;
    using vostrel::Key;
    using Storage = unsigned char*;
    return {
        {"change_string",
         [](const Secrets& in, const std::optional<Key>& k, Storage out) {
             new (out) DigestText(vostrel::change_string(in.name, in.password, k, 0x104001));
         },
         nullptr,
         [](const Secrets&, const std::optional<Key>&, Storage out) {
             std::launder(reinterpret_cast<DigestText*>(out))->~DigestText();
         }},
        {"login_answer",
         [](const Secrets& in, const std::optional<Key>& k, Storage out) {
             new (out)
                 DigestText(vostrel::login_answer(in.name, in.password, kChallenge, k, 0x104001));
         },
         nullptr,
         [](const Secrets&, const std::optional<Key>&, Storage out) {
             std::launder(reinterpret_cast<DigestText*>(out))->~DigestText();
         }},
        {"verify_login_answer",
         [](const Secrets& in, const std::optional<Key>& k, Storage out) {
             *out = vostrel::verify_login_answer(in.name, in.password, kChallenge, k, 0x104001,
                                                 in.answer);
         }},
        {"digest_text",
         [](const Secrets& in, const std::optional<Key>& k, Storage out) {
             new (out) DigestText(vostrel::digest_text(in.joined, k));
         },
         nullptr,
         [](const Secrets&, const std::optional<Key>&, Storage out) {
             std::launder(reinterpret_cast<DigestText*>(out))->~DigestText();
         }},
        {"Digester(key)",
         [](const Secrets&, const std::optional<Key>& k, Storage out) { new (out) Digester(k); },
         nullptr,
         [](const Secrets&, const std::optional<Key>&, Storage out) {
             std::launder(reinterpret_cast<Digester*>(out))->~Digester();
         }},
        {"Digester::update",
         [](const Secrets& in, const std::optional<Key>&, Storage out) {
             std::launder(reinterpret_cast<Digester*>(out))->update(in.joined);
         },
         [](const Secrets&, const std::optional<Key>& k, Storage out) { new (out) Digester(k); },
         [](const Secrets&, const std::optional<Key>&, Storage out) {
             std::launder(reinterpret_cast<Digester*>(out))->~Digester();
         }},
        {"Digester::finish",
         [](const Secrets&, const std::optional<Key>&, Storage out) {
             new (out + kResultAt)
                 DigestText(std::launder(reinterpret_cast<Digester*>(out))->finish());
         },
         [](const Secrets& in, const std::optional<Key>& k, Storage out) {
             (new (out) Digester(k))->update(in.joined);
         },
         [](const Secrets&, const std::optional<Key>&, Storage out) {
             std::launder(reinterpret_cast<Digester*>(out))->~Digester();
             std::launder(reinterpret_cast<DigestText*>(out + kResultAt))->~DigestText();
         }},
        {"DigestText::bytes",
         [](const Secrets&, const std::optional<Key>&, Storage out) {
             new (out + kResultAt)
                 DigestBytes(std::launder(reinterpret_cast<DigestText*>(out))->bytes());
         },
         [](const Secrets& in, const std::optional<Key>& k, Storage out) {
             new (out) DigestText(vostrel::digest_text(in.joined, k));
         },
         [](const Secrets&, const std::optional<Key>&, Storage out) {
             std::launder(reinterpret_cast<DigestText*>(out))->~DigestText();
             std::launder(reinterpret_cast<DigestBytes*>(out + kResultAt))->~DigestBytes();
         }},
        {"Key::try_parse",
         [](const Secrets&, const std::optional<Key>&, Storage out) {
             new (out) std::optional<Key>(Key::try_parse(kKeyText));
         },
         nullptr,
         [](const Secrets&, const std::optional<Key>&, Storage out) {
             std::launder(reinterpret_cast<std::optional<Key>*>(out))->~optional();
         }},
        {"Key::parse",
         [](const Secrets&, const std::optional<Key>&, Storage out) {
             new (out) Key(Key::parse(kKeyText));
         },
         nullptr,
         [](const Secrets&, const std::optional<Key>&, Storage out) {
             std::launder(reinterpret_cast<Key*>(out))->~Key();
         }},
        {"Key::parse_lenient",
         [](const Secrets&, const std::optional<Key>&, Storage out) {
             new (out) Key(Key::parse_lenient(kKeyText));
         },
         nullptr,
         [](const Secrets&, const std::optional<Key>&, Storage out) {
             std::launder(reinterpret_cast<Key*>(out))->~Key();
         }},
    };
}

// After each entry that handles a secret, the registers the burn claims to clear: each was given a
// pattern of its own before the call, so one that the burn leaves out keeps its pattern, or what
// the work put there. After a password export, called as a host calls it, every one is zero but
// the result register, on every path. The C++ API's entries are called through a function of the
// test's, whose own return may write a scratch register (a pointer, an argument popped): there
// none keeps its pattern (that none holds a secret, ApiFunctionsLeaveNoSecretInTheRegisters
// checks). Run twice, the second time in the opposite order.
TEST(Wipe, EveryEntryLeavesTheRegistersTheBurnClaimsClear) {
#if defined(__x86_64__) || defined(__i386__)
    const unsigned level = vostrel::test::VectorLevel();
#if defined(__x86_64__) && !defined(_WIN32)
    static const char* const kForms[] = {"SSE", "AVX", "AVX-512"};
    std::printf("the registers of the burn's %s form are checked\n", kForms[level]);
    if (level < 1) std::printf("no AVX here: YMM0-YMM15 whole are NOT checked\n");
    if (level < 2)
        std::printf("no AVX-512VL here: XMM16-XMM31, ZMM0-ZMM31 whole are NOT checked\n");
#endif
    const std::vector<ClaimedRegister> claimed = ClaimedRegisters(level);
    const vostrel::test::RegisterRecord given = RegisterPatterns();
    const std::optional<vostrel::Key> key = vostrel::Key::parse(kKeyText);
    const Secrets api = SecretsOf("Mallory", "Tr0ub4dor&3horse", kChallenge, true);
    const std::vector<WatchedApiCall> calls = WatchedApiCalls();
    for (int pass = 0; pass < 2; ++pass) {
        for (const ExportCase& c : InPassOrder(ExportCases(), pass)) {
            static_cast<void>(CallExport(c, Direct));  // the warm-up
            vostrel::test::RegisterRecord after{};
            CaseBuffers texts(c);
            const std::string text =
                vostrel::test::TakeResult(CallExportOn(c, texts, [&](const void* fn, auto... args) {
                    after = vostrel::test::RegistersAfterGiven(given, fn, args...);
                    // NOLINTNEXTLINE(performance-no-int-to-ptr): the register the BSTR is in
                    return reinterpret_cast<BSTR>(after.scalars[0]);
                }));
            EXPECT_EQ(text, c.login ? SecretsOf(c).answer : SecretsOf(c).first) << Describe(c);
            EXPECT_EQ(UnclearedRegisters(claimed, after, given, true), "")
                << Describe(c) << ", pass " << pass + 1;
        }
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const WatchedApiCall& c = calls[pass == 0 ? i : calls.size() - 1 - i];
            alignas(16) unsigned char storage[2 * kResultAt];
            for (int round = 0; round < 2; ++round) {  // the first, the warm-up
                if (c.prepare != nullptr) c.prepare(api, key, storage);
                const auto after = vostrel::test::RegistersAfterGiven(
                    given, reinterpret_cast<const void*>(c.call), &api, &key, storage);
                if (c.done != nullptr) c.done(api, key, storage);
                if (round == 1) {
                    EXPECT_EQ(UnclearedRegisters(claimed, after, given, true, true), "")
                        << c.what << ", pass " << pass + 1;
                }
            }
        }
    }
#else
    GTEST_SKIP() << "no register thunk for this processor";
#endif
}

TEST(Wipe, VerifyingAnAnswerLeavesNoSecretOnTheStack) {
    VOSTREL_SKIP_UNLESS_STACK_SCANS_APPLY();
    const Secrets s = SecretsOf("Mallory", "Tr0ub4dor&3horse", 0x5EC7E7, true);
    // The answer itself is the caller's, and public: the others are secrets.
    std::vector<std::string> needles = s.all();
    needles.erase(std::find(needles.begin(), needles.end(), s.answer));
    // The key is the caller's, held above the scanned area.
    const std::optional<vostrel::Key> key = vostrel::Key::parse(kKeyText);
    const auto verify = [&] {
        return vostrel::verify_login_answer(s.name, s.password, kChallenge, key, 0x104001,
                                            s.answer);
    };
    for (int pass = 0; pass < 2; ++pass) {
        static_cast<void>(verify());  // the warm-up
        ClearStackBelow();
        const bool match = CallBelowGap(verify);
        const std::vector<Found> found = FoundBelow(needles);
        EXPECT_TRUE(match);
        EXPECT_TRUE(found.empty()) << Describe(found) << " (pass " << pass + 1 << ")";
        // Between the passes, other calls.
        static_cast<void>(CallExport({true, 0x104001, true, 20}, Direct));
    }
}

// Each function of the C++ API that handles a secret, called through a pointer so that nothing
// of the test is inlined around it, its result constructed where the test keeps it (above the
// scanned area): there it is the caller's.
struct ApiCall {
    const char* what;
    void (*call)(const Secrets& s, const std::optional<vostrel::Key>& key, unsigned char* out);
    // What the caller is given, which may pass through the registers on its way: a digest text
    // (the first, or the answer), a key. A Digester is given nothing: its state stays in the
    // caller's storage.
    enum class Gives { kNothing, kFirstDigest, kAnswer, kKey } gives;
};

const std::vector<ApiCall>& ApiCalls() {
    using vostrel::DigestText;
    using vostrel::Key;
    using Gives = ApiCall::Gives;
    static const std::vector<ApiCall> kCalls = {
        {"change_string",
         [](const Secrets& in, const std::optional<Key>& k, unsigned char* out) {
             new (out) DigestText(vostrel::change_string(in.name, in.password, k, 0x104001));
         },
         Gives::kFirstDigest},
        {"login_answer",
         [](const Secrets& in, const std::optional<Key>& k, unsigned char* out) {
             new (out)
                 DigestText(vostrel::login_answer(in.name, in.password, 0x5EC7E7, k, 0x104001));
         },
         Gives::kAnswer},
        {"digest_text",
         [](const Secrets& in, const std::optional<Key>& k, unsigned char* out) {
             new (out) DigestText(vostrel::digest_text(in.joined, k));
         },
         Gives::kFirstDigest},
        {"Digester(key)",
         [](const Secrets&, const std::optional<Key>& k, unsigned char* out) {
             new (out) vostrel::Digester(k);
         },
         Gives::kNothing},
        {"Digester",
         [](const Secrets& in, const std::optional<Key>& k, unsigned char* out) {
             vostrel::Digester digester(k);
             digester.update(in.joined);
             new (out) DigestText(digester.finish());
         },
         Gives::kFirstDigest},
        {"Key::parse",
         [](const Secrets&, const std::optional<Key>&, unsigned char* out) {
             new (out) Key(Key::parse(kKeyText));
         },
         Gives::kKey},
        {"Key::try_parse",
         [](const Secrets&, const std::optional<Key>&, unsigned char* out) {
             new (out) std::optional<Key>(Key::try_parse(kKeyText));
         },
         Gives::kKey},
        {"Key::parse_lenient",
         [](const Secrets&, const std::optional<Key>&, unsigned char* out) {
             new (out) Key(Key::parse_lenient(kKeyText));
         },
         Gives::kKey},
    };
    return kCalls;
}

// Where the test keeps each call's result: room for the largest, a Digester.
struct alignas(16) ApiResult {
    unsigned char bytes[sizeof(vostrel::Digester)];
};

// The calls in the order of a pass: the second pass runs them backwards.
std::vector<const ApiCall*> InPassOrder(const std::vector<ApiCall>& calls, int pass) {
    std::vector<const ApiCall*> order;
    order.reserve(calls.size());
    for (const ApiCall& c : calls) order.push_back(&c);
    if (pass == 1) std::reverse(order.begin(), order.end());
    return order;
}

TEST(Wipe, ApiFunctionsLeaveNoSecretOnTheStack) {
    VOSTREL_SKIP_UNLESS_STACK_SCANS_APPLY();
    const Secrets s = SecretsOf("Mallory", "Tr0ub4dor&3horse", 0x5EC7E7, true);
    const std::vector<std::string> needles = s.all();
    const std::optional<vostrel::Key> key = vostrel::Key::parse(kKeyText);
    ApiResult out;
    for (int pass = 0; pass < 2; ++pass) {
        for (const ApiCall* c : InPassOrder(ApiCalls(), pass)) {
            c->call(s, key, out.bytes);  // the warm-up
            ClearStackBelow();
            CallBelowGap([&] {
                c->call(s, key, out.bytes);
                return 0;
            });
            const std::vector<Found> found = FoundBelow(needles);
            EXPECT_TRUE(found.empty())
                << c->what << ": " << Describe(found) << " (pass " << pass + 1 << ")";
        }
    }
}

// Right after each function of the C++ API that handles a secret returns, the registers its
// caller does not expect preserved hold no four consecutive bytes of a secret, other than of
// what the caller is given.
TEST(Wipe, ApiFunctionsLeaveNoSecretInTheRegisters) {
    if (!vostrel::test::kRegisterScansApply) GTEST_SKIP() << "no register thunk for this processor";
    const Secrets s = SecretsOf("Mallory", "Tr0ub4dor&3horse", 0x5EC7E7, true);
    const std::optional<vostrel::Key> key = vostrel::Key::parse(kKeyText);
    const auto word = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    ApiResult out;
    for (int pass = 0; pass < 2; ++pass) {
        for (const ApiCall* c : InPassOrder(ApiCalls(), pass)) {
            std::vector<std::string> given;
            switch (c->gives) {
                case ApiCall::Gives::kNothing:
                    break;
                case ApiCall::Gives::kFirstDigest:
                    given = WordsOf(BytesOf(s.first));
                    // Upper-cased, its digits alone are the text's own.
                    given.insert(given.end(), {s.first, s.first_upper, BytesOf(s.first)});
                    break;
                case ApiCall::Gives::kAnswer:
                    given = {s.answer};
                    break;
                case ApiCall::Gives::kKey:
                    given = {kKeyBytes};
                    break;
            }
            std::vector<std::string> needles = s.all();
            std::erase_if(needles, [&](const std::string& n) {
                return std::find(given.begin(), given.end(), n) != given.end();
            });
            c->call(s, key, out.bytes);  // the warm-up
            const vostrel::test::RegisterRecord registers = vostrel::test::RegistersAfter(
                reinterpret_cast<const void*>(c->call), word(&s), word(&key), word(out.bytes));
            const std::vector<std::string> left = vostrel::test::PiecesIn(registers, needles);
            std::string shown;
            for (const std::string& needle : left) (shown += ' ') += vostrel::test::Shown(needle);
            EXPECT_TRUE(left.empty())
                << c->what << ": " << left.size() << " secrets in the registers:" << shown
                << " (pass " << pass + 1 << ")";
        }
    }
}

#if defined(_WIN32)
// The DLL's import of SysAllocString, OLEAUT32's, made a shallow allocator of the test's own
// while this object lives: the deepest stack an export then uses is its own work's. The strings
// it gives lie in one buffer of its own; they are read, never freed.
class ShallowAllocator {
  public:
    ShallowAllocator() : slot_(ImportSlot()) {
        if (slot_ == nullptr) return;
        DWORD old = 0;
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &old);
        saved_ = *slot_;
        *slot_ = reinterpret_cast<void*>(&Allocate);
    }
    ~ShallowAllocator() {
        if (slot_ != nullptr) *slot_ = saved_;
    }
    ShallowAllocator(const ShallowAllocator&) = delete;
    ShallowAllocator& operator=(const ShallowAllocator&) = delete;
    bool active() const { return slot_ != nullptr; }

  private:
    static BSTR WINAPI Allocate(const OLECHAR* text) {
        static std::uint32_t block[1 + 17];
        std::size_t units = 0;
        while (units < 16 && text[units] != 0) ++units;
        block[0] = static_cast<std::uint32_t>(2 * units);
        auto* chars = reinterpret_cast<OLECHAR*>(block + 1);
        for (std::size_t i = 0; i < units; ++i) chars[i] = text[i];
        chars[units] = 0;
        return chars;
    }

    // The import address table's slot for OLEAUT32's SysAllocString in the loaded DLL.
    static void** ImportSlot() {
        auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleA("VostrelLib.dll"));
        if (base == nullptr) return nullptr;
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports =
            nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             d->Name != 0; ++d) {
            auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
            for (; names->u1.AddressOfData != 0; ++names, ++slots) {
                const auto* by_name =
                    reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), "SysAllocString") ==
                    0) {
                    return reinterpret_cast<void**>(&slots->u1.Function);
                }
            }
        }
        return nullptr;
    }

    void** slot_;
    void* saved_ = nullptr;
};
#endif

// The burn of every entry that handles a secret reaches as deep as the frames of its work: the
// deepest stack a call used was last written by the burn (zeros), on every path of the exports
// (both forms, keyed or not, every length) and of the C++ API. The deepest use of each entry is
// printed for the record, less that of a call that uses almost no stack, beside the burn. On
// Windows the exports' deepest frames would be OLEAUT32's SysAllocString, the platform's: there
// the DLL allocates its results with a shallow allocator of the test's for the while.
TEST(Wipe, TheBurnReachesAsDeepAsTheWorkOfEachEntry) {
    VOSTREL_SKIP_UNLESS_STACK_SCANS_APPLY();
    constexpr unsigned char kFill = 0xA5;
    constexpr std::size_t kZeroRun = 64;
    const std::string long_password = PasswordOf(300);  // streamed, not staged
    const std::optional<vostrel::Key> key = vostrel::Key::parse(kKeyText);
    FillStackBelow(kFill);
    CallBelowGap([] { return LongSwap(7); });
    const std::size_t floor = DeepestUseBelow(kFill, 0).depth;
    std::vector<std::pair<std::string, std::function<void()>>> entries;
#if defined(_WIN32)
    const ShallowAllocator shallow;
    ASSERT_TRUE(shallow.active()) << "VostrelLib.dll imports no SysAllocString";
    for (const ExportCase& c : ExportCases()) {
        entries.emplace_back(Describe(c), [c] {
            CaseBuffers texts(c);
            static_cast<void>(CallExportOn(c, texts, Direct));  // the allocator's, not freed
        });
    }
#else
    for (const ExportCase& c : ExportCases()) {
        entries.emplace_back(Describe(c), [c] { static_cast<void>(CallExport(c, Direct)); });
    }
#endif
    entries.emplace_back("verify_login_answer", [&] {
        static_cast<void>(vostrel::verify_login_answer("Mallory", long_password, 7, key, 0x104001,
                                                       std::string(32, '0')));
    });
    entries.emplace_back("Digester(key)", [&] { vostrel::Digester digester(key); });
    entries.emplace_back("Digester::update", [&] { vostrel::Digester(key).update(long_password); });
    entries.emplace_back("Key::parse", [] { static_cast<void>(vostrel::Key::parse(kKeyText)); });
    std::size_t deepest = 0;
    for (const auto& entry : entries) {
        const std::string& what = entry.first;
        const std::function<void()>& call = entry.second;
        call();  // the warm-up
        FillStackBelow(kFill);
        CallBelowGap([&] {
            call();
            return 0;
        });
        const DeepestUse use = DeepestUseBelow(kFill, kZeroRun);
        EXPECT_TRUE(use.burnt) << what << ": the deepest stack it used is not the burn's";
        std::printf("stack used by %s: %zu bytes\n", what.c_str(), use.depth - floor);
        deepest = std::max(deepest, use.depth - floor);
    }
    std::printf("deepest: %zu bytes; the burn: %zu bytes\n", deepest,
                vostrel::platform::kSecretStackBytes);
}

// A password written in a code page: a conversion that fails leaves nothing of what it wrote in
// the caller's buffer, and neither one that succeeds nor one that runs out of room leaves a copy
// of the bytes of the character it wrote last in its frame. cp932 writes U+9AD9 as FB FC, a pair
// found nowhere else.
TEST(Wipe, CodePageConversionLeavesNothingBehind) {
    const std::optional<vostrel::codepage::Encoding> cp932 =
        vostrel::codepage::FindEncoding("cp932");
    ASSERT_TRUE(cp932.has_value());
    const std::string password = "Tr0ub4dor\u9ad9";                           // FB FC last
    for (const auto& [text, capacity] : {std::pair{password + "\u00e9", 64},  // é: no bytes
                                         std::pair{password, 10}}) {          // no room
        std::vector<char> out(static_cast<std::size_t>(capacity), '\x55');
        std::size_t bad = 0;
        EXPECT_FALSE(vostrel::codepage::Encode(text, *cp932, out.data(), out.size(), bad));
        EXPECT_EQ(std::count(out.begin(), out.end(), '\0'), capacity) << capacity << " bytes";
    }
    VOSTREL_SKIP_UNLESS_STACK_SCANS_APPLY();
    const std::vector<std::string> needles = {"\xFB\xFC"};
    for (const std::size_t capacity : {64u, 10u}) {
        std::vector<char> out(capacity);
        std::size_t bad = 0;
        const auto encode = [&] {
            return vostrel::codepage::Encode(password, *cp932, out.data(), out.size(), bad);
        };
        for (int pass = 0; pass < 2; ++pass) {
            static_cast<void>(encode());  // the warm-up
            ClearStackBelow();
            const std::optional<std::size_t> size = CallBelowGap(encode);
            const std::vector<Found> found = FoundBelow(needles);
            EXPECT_EQ(size, capacity == 64 ? std::optional<std::size_t>(11) : std::nullopt);
            EXPECT_TRUE(found.empty())
                << Describe(found) << " (" << capacity << " bytes, pass " << pass + 1 << ")";
        }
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
