// The credential path in constant time, checked by valgrind's memcheck: every secret input (the
// password, the name in the joined form, the key text and the key, the answer) is marked
// undefined, so that memcheck reports every branch and every memory index that depends on one of
// its bytes. Lengths are public and stay defined; the library makes a verdict public where it
// branches on it (common::Declassify, which this build of it turns into a client request), and
// this program makes each result public before it compares it with the value the same call gave
// on defined inputs. Run as `valgrind --error-exitcode=...`: any report fails it, and so does a
// run outside valgrind.
#include <valgrind/memcheck.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "VostrelLib.h"
#include "vostrel/vostrel.hpp"

namespace {

int g_failures = 0;

void Expect(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++g_failures;
    }
}

// A copy of a text whose bytes memcheck takes for secrets: undefined, its length defined.
struct Secret {
    explicit Secret(std::string_view text) : bytes(text) {
        (void)VALGRIND_MAKE_MEM_UNDEFINED(bytes.data(), bytes.size());
    }
    std::string_view view() const { return bytes; }
    char* c_str() { return bytes.data(); }
    std::string bytes;
};

template <typename T>
T Public(T value) {
    (void)VALGRIND_MAKE_MEM_DEFINED(&value, sizeof value);
    return value;
}

std::string PublicText(const vostrel::DigestText& text) {
    std::string out = text.str();
    (void)VALGRIND_MAKE_MEM_DEFINED(out.data(), out.size());
    return out;
}

// An export's result string as its 32 characters, made public, the string freed.
std::string PublicText(BSTR result) {
    if (Public(result) == nullptr) return "(null)";
    std::string out(reinterpret_cast<const char*>(result), 32);
    (void)VALGRIND_MAKE_MEM_DEFINED(out.data(), out.size());
    SysFreeString(result);
    return out;
}

constexpr std::string_view kName = "alice";
constexpr std::string_view kPassword = "Correct horse battery staple, 40 bytes!";
constexpr std::string_view kKeyText = "0123456789aB";
constexpr std::int32_t kJoined = vostrel::kDefaultVersion;
constexpr std::int32_t kPasswordAlone = vostrel::kJoinedFormAbove;
constexpr std::uint32_t kChallenge = 0x1234ABCDu;

void CheckApi() {
    namespace v = vostrel;
    const v::Key key = v::Key::parse(kKeyText);
    for (const std::int32_t version : {kJoined, kPasswordAlone}) {
        for (const bool keyed : {true, false}) {
            const std::optional<v::Key> plain = keyed ? std::optional(key) : std::nullopt;
            const std::string change = v::change_string(kName, kPassword, plain, version).str();
            const std::string answer =
                v::login_answer(kName, kPassword, kChallenge, plain, version).str();

            Secret name(kName), password(kPassword), key_text(kKeyText);
            std::optional<v::Key> secret_key;
            if (keyed) secret_key = v::Key::try_parse(key_text.view());
            Expect(Public(secret_key.has_value()) == keyed, "strict key read");
            Expect(PublicText(v::change_string(name.view(), password.view(), secret_key,
                                               version)) == change,
                   "change string");
            Expect(PublicText(v::login_answer(name.view(), password.view(), kChallenge, secret_key,
                                              version)) == answer,
                   "login answer");

            // A right answer, and wrong ones differing in the first and in the last character.
            Secret right(answer);
            Expect(Public(v::verify_login_answer(name.view(), password.view(), kChallenge,
                                                 secret_key, version, right.view())),
                   "right answer verified");
            for (const std::size_t at : {std::size_t{0}, answer.size() - 1}) {
                std::string wrong_text = answer;
                wrong_text[at] = wrong_text[at] == '0' ? '1' : '0';
                Secret wrong(wrong_text);
                Expect(!Public(v::verify_login_answer(name.view(), password.view(), kChallenge,
                                                      secret_key, version, wrong.view())),
                       "wrong answer refused");
            }
            Expect(Public(v::is_digest_text(right.view())), "answer text");
            v::check_answer_text(right.view());
        }
    }

    // The lenient reading, the key's own text and the digest, its bytes and its stream.
    Secret lenient_text("\x7F\x80zz0123456789");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const std::optional<v::Key> lenient = v::Key::lenient(lenient_text.view());
    Secret zero_in_key(
        std::string_view("0123\0"
                         "56789AB",
                         12));
    Expect(!Public(v::Key::lenient(zero_in_key.view()).has_value()), "lenient key: zero byte");
#pragma GCC diagnostic pop
    Expect(Public(lenient.has_value()), "lenient key read");
    const v::Key lenient_key = v::Key::parse_lenient("\x7F\x80zz0123456789");
    std::string key_text = lenient->text();
    (void)VALGRIND_MAKE_MEM_DEFINED(key_text.data(), key_text.size());
    Expect(key_text == lenient_key.text(), "key text");
    Secret bad_key("0123456789AG");
    Expect(!Public(v::Key::try_parse(bad_key.view()).has_value()), "strict key: not a digit");

    const std::string digest = v::digest_text(kPassword, key).str();
    Secret data(kPassword);
    const std::optional<v::Key> secret_key = v::Key::try_parse(Secret(kKeyText).view());
    const v::DigestText text = v::digest_text(data.view(), secret_key);
    Expect(PublicText(text) == digest, "digest text");
    v::DigestBytes bytes = text.bytes();
    (void)VALGRIND_MAKE_MEM_DEFINED(bytes.bytes.data(), bytes.bytes.size());
    Expect(bytes == v::digest_text(kPassword, key).bytes(), "digest bytes");
    v::Digester digester(secret_key);
    digester.update(data.view().substr(0, 7));
    digester.update(data.view().substr(7));
    Expect(PublicText(digester.finish()) == digest, "digest stream");

    // A refusal that depends on the secret: a zero byte in the password.
    Secret zero_in_password(std::string_view("pass\0word", 9));
    bool refused = false;
    try {
        (void)v::change_string(kName, zero_in_password.view(), key, kJoined);
    } catch (const v::Error&) {
        refused = true;
    }
    Expect(refused, "a zero byte in the password refused");
}

// The exports, whose C texts end at their terminators: the scan for it is the one step that
// looks at their bytes, and makes only the length public.
void CheckExports() {
    for (const std::int32_t version : {kJoined, kPasswordAlone}) {
        for (const bool keyed : {true, false}) {
            std::string name(kName), password(kPassword), key_text(kKeyText);
            const char* plain_key = keyed ? key_text.c_str() : nullptr;
            const std::string change = PublicText(
                EncryptPasswordChangeString(name.data(), password.data(), plain_key, version));
            name = kName;
            password = kPassword;
            const std::string answer = PublicText(
                EncryptPasswordString(name.data(), password.data(),
                                      static_cast<std::int32_t>(kChallenge), plain_key, version));

            Secret secret_name(kName), secret_password(kPassword), secret_key(kKeyText);
            const char* key = keyed ? secret_key.c_str() : nullptr;
            Expect(PublicText(EncryptPasswordChangeString(
                       secret_name.c_str(), secret_password.c_str(), key, version)) == change,
                   "export: change string");
            Secret name2(kName), password2(kPassword);
            Expect(PublicText(EncryptPasswordString(name2.c_str(), password2.c_str(),
                                                    static_cast<std::int32_t>(kChallenge), key,
                                                    version)) == answer,
                   "export: login answer");
        }
    }
    // A key text that ends within its twelve characters gives no string.
    std::string name(kName), password(kPassword);
    Secret short_key("01234");
    Expect(PublicText(EncryptPasswordChangeString(name.data(), password.data(), short_key.c_str(),
                                                  kJoined)) == "(null)",
           "export: short key text");
}

}  // namespace

int main() {
    if (RUNNING_ON_VALGRIND == 0) {
        std::fprintf(stderr, "not run: this check runs under valgrind's memcheck\n");
        return 1;
    }
    CheckApi();
    CheckExports();
    if (g_failures != 0) return 1;
    std::puts("the credential path took no branch and no index on a secret byte");
    return 0;
}
