// The password-string exports: ABI adapters that upper-case the caller's texts in place in the
// joined form, call the core and hand the 32 characters to the platform's string allocator.
//
// The key text is read once, here. A null text that would be read, or a key text that ends
// within its first twelve characters, gives a null result and writes nothing; a joined text of
// any length is digested whole.
//
// Each export does its work in a function of its own and then burns the stack that work used:
// the key, the credential text, the first digest and their copies in the core's frames go with
// it, so no buffer of the work is wiped by name.
#include "common/wipe.h"
#include "frame/platform.h"
#include "frame/stack_depth.h"
#include "password/password.h"

namespace {

namespace pw = vostrel::password;

std::size_t Length(const char* text) {
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

// Upper-cases a text in place and returns its length.
std::size_t UpperCaseInPlace(char* text) {
    std::size_t n = 0;
    for (; text[n] != '\0'; ++n) text[n] = pw::UpperCase(text[n]);
    return n;
}

// The caller's key text, read once: none for a null text, or its six bytes.
class EdgeKey {
  public:
    // False when a non-null key text ends within its first twelve characters.
    bool read(const char* keyText) {
        if (keyText == nullptr) return true;
        present_ = pw::KeyFromText(keyText, bytes_);
        return present_;
    }
    const pw::KeyBytes* get() const { return present_ ? &bytes_ : nullptr; }

  private:
    pw::KeyBytes bytes_{};
    bool present_ = false;
};

// Checks the arguments, applies the in-place upper-casing and writes the first digest text.
// False when the call must return a null string.
bool FirstDigestText(char (&out)[pw::kDigestTextChars], char* name, char* password,
                     const pw::KeyBytes* key, std::int32_t version) {
    const bool joined = pw::IsJoinedForm(version);
    if (password == nullptr || (joined && name == nullptr)) return false;
    pw::Text name_text{nullptr, 0};
    pw::Text password_text{password, 0};
    if (joined) {
        name_text.data = name;
        name_text.size = UpperCaseInPlace(name);
        password_text.size = UpperCaseInPlace(password);
    } else {
        password_text.size = Length(password);
    }
    pw::CredentialDigestText(out, name_text, password_text, key, joined);
    return true;
}

// The work of EncryptPasswordString.
BSTR LoginAnswerString(char* name, char* password, int32_t challenge, const char* keyText,
                       int32_t version) {
    EdgeKey key;
    char first[pw::kDigestTextChars];
    if (!key.read(keyText) || !FirstDigestText(first, name, password, key.get(), version)) {
        return nullptr;
    }
    char answer[pw::kDigestTextChars];
    pw::LoginAnswerText(answer, first, static_cast<uint32_t>(challenge), key.get());
    return vostrel::frame::MakeResultString(answer);
}

// The work of EncryptPasswordChangeString.
BSTR ChangeString(char* name, char* password, const char* keyText, int32_t version) {
    EdgeKey key;
    char text[pw::kDigestTextChars];
    if (!key.read(keyText) || !FirstDigestText(text, name, password, key.get(), version)) {
        return nullptr;
    }
    return vostrel::frame::MakeResultString(text);
}

}  // namespace

extern "C" {

BSTR VOSTREL_CALL EncryptPasswordString(char* name, char* password, int32_t challenge,
                                        const char* keyText, int32_t version) {
    return vostrel::common::BurnedCall<vostrel::frame::kSecretStackBytes, LoginAnswerString>(
        name, password, challenge, keyText, version);
}

BSTR VOSTREL_CALL EncryptPasswordChangeString(char* name, char* password, const char* keyText,
                                              int32_t version) {
    return vostrel::common::BurnedCall<vostrel::frame::kSecretStackBytes, ChangeString>(
        name, password, keyText, version);
}

}  // extern "C"
