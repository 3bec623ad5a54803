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
#include "vostrel/vostrel.h"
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

// Bytes a call wrote from secrets, made public to compare.
std::string PublicBytes(const void* data, std::size_t size) {
    std::string out(static_cast<const char*>(data), size);
    (void)VALGRIND_MAKE_MEM_DEFINED(out.data(), out.size());
    return out;
}

// The C API called directly: every entry that takes a secret, on secret texts, with and without
// an error record. A refusal's sentence says how a malformed key or answer is malformed, which
// the library reads the text to say once its verdict is public, and only for a record; without
// one, a refusal reads no more than the verdict did.
void CheckCApi() {
    const auto* key_bytes = [] {
        static std::uint8_t bytes[VOSTREL_KEY_BYTES];
        vostrel_key_parse(kKeyText.data(), kKeyText.size(), bytes, nullptr);
        return bytes;
    }();
    vostrel_error error;
    for (vostrel_error* record : {&error, static_cast<vostrel_error*>(nullptr)}) {
        // Both key readings, of texts that give a key and of texts that give none.
        Secret strict(kKeyText);
        std::uint8_t key[VOSTREL_KEY_BYTES];
        Expect(Public(vostrel_key_parse(strict.view().data(), strict.view().size(), key, record)) ==
                   VOSTREL_OK,
               "C: strict key read");
        Expect(PublicBytes(key, sizeof key) == PublicBytes(key_bytes, sizeof key), "C: key bytes");
        for (const std::string_view bad :
             {std::string_view("0123456789AG"),
              std::string_view("Ã©"
                               "23456789AB"),
              std::string_view("0123456789A"), std::string_view("0123456789ABC")}) {
            Secret text(bad);
            Expect(Public(vostrel_key_parse(text.view().data(), text.view().size(), key, record)) ==
                       VOSTREL_ERROR_KEY,
                   "C: strict key refused");
        }
        Secret lenient("\x7F\x80zz0123456789");
        Expect(Public(vostrel_key_parse_lenient(lenient.view().data(), lenient.view().size(), key,
                                                record)) == VOSTREL_OK,
               "C: lenient key read");
        char key_text[VOSTREL_KEY_TEXT_CHARS];
        vostrel_key_text(key, key_text);
        Expect(PublicBytes(key_text, sizeof key_text) ==
                   vostrel::Key::parse_lenient("\x7F\x80zz0123456789").text(),
               "C: key text");
        for (const std::string_view bad : {std::string_view("0123\0"
                                                            "56789AB",
                                                            12),
                                           std::string_view("01234")}) {
            Secret text(bad);
            Expect(Public(vostrel_key_parse_lenient(text.view().data(), text.view().size(), key,
                                                    record)) == VOSTREL_ERROR_KEY,
                   "C: lenient key refused");
        }

        for (const std::int32_t version : {kJoined, kPasswordAlone}) {
            for (const bool keyed : {true, false}) {
                const std::uint8_t* plain_key = keyed ? key_bytes : nullptr;
                char change[VOSTREL_DIGEST_TEXT_CHARS], answer[VOSTREL_DIGEST_TEXT_CHARS];
                vostrel_change_string(kName.data(), kName.size(), kPassword.data(),
                                      kPassword.size(), plain_key, version, change, nullptr);
                vostrel_login_answer(kName.data(), kName.size(), kPassword.data(), kPassword.size(),
                                     kChallenge, plain_key, version, answer, nullptr);
                const std::string change_text(change, sizeof change);
                const std::string answer_text(answer, sizeof answer);

                Secret name(kName), password(kPassword), secret_key_text(kKeyText);
                std::uint8_t secret_key[VOSTREL_KEY_BYTES];
                vostrel_key_parse(secret_key_text.view().data(), secret_key_text.view().size(),
                                  secret_key, record);
                const std::uint8_t* k = keyed ? secret_key : nullptr;
                char text[VOSTREL_DIGEST_TEXT_CHARS];
                Expect(Public(vostrel_change_string(name.view().data(), name.view().size(),
                                                    password.view().data(), password.view().size(),
                                                    k, version, text, record)) == VOSTREL_OK &&
                           PublicBytes(text, sizeof text) == change_text,
                       "C: change string");
                Expect(Public(vostrel_login_answer(name.view().data(), name.view().size(),
                                                   password.view().data(), password.view().size(),
                                                   kChallenge, k, version, text, record)) ==
                               VOSTREL_OK &&
                           PublicBytes(text, sizeof text) == answer_text,
                       "C: login answer");

                // The right answer; wrong ones, well formed (differing first or last) and not
                // (upper case, a character too few).
                const auto verify = [&](const std::string& given) {
                    Secret secret(given);
                    return Public(vostrel_verify_login_answer(
                        name.view().data(), name.view().size(), password.view().data(),
                        password.view().size(), kChallenge, k, version, secret.view().data(),
                        secret.view().size(), record));
                };
                Expect(verify(answer_text) == VOSTREL_OK, "C: right answer verified");
                for (const std::size_t at : {std::size_t{0}, answer_text.size() - 1}) {
                    std::string wrong = answer_text;
                    wrong[at] = wrong[at] == '0' ? '1' : '0';
                    Expect(verify(wrong) == VOSTREL_ERROR_MISMATCH, "C: wrong answer refused");
                }
                std::string upper = answer_text;
                for (char& c : upper) c = c >= 'a' && c <= 'f' ? static_cast<char>(c - 32) : c;
                Expect(verify(upper) == VOSTREL_ERROR_ANSWER, "C: upper-case answer refused");
                Expect(verify(answer_text.substr(1)) == VOSTREL_ERROR_ANSWER,
                       "C: short answer refused");

                Secret right(answer_text);
                Expect(Public(vostrel_check_answer_text(right.view().data(), right.view().size(),
                                                        record)) == VOSTREL_OK,
                       "C: answer text");
                Secret upper_text(upper);
                Expect(Public(vostrel_check_answer_text(upper_text.view().data(),
                                                        upper_text.view().size(), record)) ==
                           VOSTREL_ERROR_ANSWER,
                       "C: upper-case answer text");
                std::uint8_t bytes[VOSTREL_DIGEST_BYTES];
                Expect(Public(vostrel_digest_text_bytes(right.view().data(), right.view().size(),
                                                        bytes, record)) == VOSTREL_OK,
                       "C: digest text bytes");
                std::uint8_t plain_bytes[VOSTREL_DIGEST_BYTES];
                vostrel_digest_text_bytes(answer_text.data(), answer_text.size(), plain_bytes,
                                          nullptr);
                Expect(PublicBytes(bytes, sizeof bytes) ==
                           std::string(reinterpret_cast<char*>(plain_bytes), sizeof plain_bytes),
                       "C: digest bytes of the text");
                Expect(Public(vostrel_digest_text_bytes(upper_text.view().data(),
                                                        upper_text.view().size(), bytes, record)) ==
                           VOSTREL_ERROR_ANSWER,
                       "C: digest text refused");
                // Equality of secrets, equal and not.
                Expect(Public(vostrel_equal(right.view().data(), answer, sizeof answer)) == 1,
                       "C: equal");
                Expect(Public(vostrel_equal(upper_text.view().data(), answer, sizeof answer)) == 0,
                       "C: not equal");
            }
        }

        // A refusal that depends on the secret: a zero byte in the password, or in the name.
        Secret zero_in_password(std::string_view("pass\0word", 9));
        char text[VOSTREL_DIGEST_TEXT_CHARS];
        Expect(
            Public(vostrel_change_string(kName.data(), kName.size(), zero_in_password.view().data(),
                                         zero_in_password.view().size(), key_bytes, kJoined, text,
                                         record)) == VOSTREL_ERROR_PASSWORD,
            "C: a zero byte in the password refused");
        Secret zero_in_name(std::string_view("al\0ce", 5));
        Expect(Public(vostrel_login_answer(zero_in_name.view().data(), zero_in_name.view().size(),
                                           kPassword.data(), kPassword.size(), kChallenge,
                                           key_bytes, kJoined, text, record)) == VOSTREL_ERROR_NAME,
               "C: a zero byte in the name refused");
    }

    // The keyed digest, whole and in pieces, of secret bytes under a secret key.
    char plain[VOSTREL_DIGEST_TEXT_CHARS];
    vostrel_digest_text(kPassword.data(), kPassword.size(), key_bytes, plain);
    const std::string digest(plain, sizeof plain);
    Secret data(kPassword), key_text(kKeyText);
    std::uint8_t key[VOSTREL_KEY_BYTES];
    vostrel_key_parse(key_text.view().data(), key_text.view().size(), key, nullptr);
    char text[VOSTREL_DIGEST_TEXT_CHARS];
    vostrel_digest_text(data.view().data(), data.view().size(), key, text);
    Expect(PublicBytes(text, sizeof text) == digest, "C: digest text");
    std::uint8_t bytes[VOSTREL_DIGEST_BYTES], plain_bytes[VOSTREL_DIGEST_BYTES];
    vostrel_digest(data.view().data(), data.view().size(), key, bytes);
    vostrel_digest(kPassword.data(), kPassword.size(), key_bytes, plain_bytes);
    Expect(PublicBytes(bytes, sizeof bytes) == PublicBytes(plain_bytes, sizeof plain_bytes),
           "C: digest");
    vostrel_digest_state state;
    vostrel_digest_init(&state, key);
    vostrel_digest_update(&state, data.view().data(), 7);
    vostrel_digest_update(&state, data.view().data() + 7, data.view().size() - 7);
    vostrel_digest_state copy = state;  // goes on independently
    vostrel_digest_final_text(&state, text);
    Expect(PublicBytes(text, sizeof text) == digest, "C: digest stream");
    vostrel_digest_final(&copy, bytes);
    Expect(PublicBytes(bytes, sizeof bytes) == PublicBytes(plain_bytes, sizeof plain_bytes),
           "C: digest stream's copy");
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
    CheckCApi();
    CheckExports();
    if (g_failures != 0) return 1;
    std::puts("the credential path took no branch and no index on a secret byte");
    return 0;
}
