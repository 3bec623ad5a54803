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
#include "common/constant_time.h"
#include "password/key_text.h"
#include "password/password.h"
#include "platform/burn.h"
#include "platform/platform.h"
#include "platform/stack_depth.h"

namespace {

namespace pw = vostrel::password;

// The length of a C text. Finding the end of a zero-terminated text is the one step of the
// exports that looks at a secret byte: it learns where the first zero byte is, which is the
// text's length and public. Everything after it is constant time in the texts' bytes.
std::size_t Length(const char* text) {
    std::size_t n = 0;
    while (vostrel::common::Declassify(text[n] != '\0')) ++n;
    return n;
}

// The same scan for a key text, which is read to its terminator or its twelfth character.
std::size_t KeyTextLength(const char* text) {
    std::size_t n = 0;
    while (n < pw::kKeyTextChars && vostrel::common::Declassify(text[n] != '\0')) ++n;
    return n;
}

// Upper-cases a text in place and returns its length.
std::size_t UpperCaseInPlace(char* text) {
    const std::size_t n = Length(text);
    for (std::size_t i = 0; i < n; ++i) text[i] = pw::UpperCase(text[i]);
    return n;
}

// The caller's key text, read once: none for a null text, or its six bytes.
class EdgeKey {
  public:
    // False when a non-null key text ends within its first twelve characters.
    bool read(const char* keyText) {
        if (keyText == nullptr) return true;
        present_ = pw::LenientKeyFromText(keyText, KeyTextLength(keyText), bytes_);
        return present_;
    }
    const pw::KeyBytes* get() const { return present_ ? &bytes_ : nullptr; }

  private:
    pw::KeyBytes bytes_{};
    bool present_ = false;
};

// The caller's C texts for the core's form: the name only when the form reads it, both
// upper-cased in place when it upper-cases them (the exports' promise), and nothing written when
// a text the form reads is null.
pw::CredentialTexts CallerTexts(char* name, char* password, pw::CredentialForm form) {
    pw::CredentialTexts texts;
    texts.zero_terminated = true;
    if (password == nullptr || (form.reads_name && name == nullptr)) {
        texts.present = false;
        return texts;
    }
    if (form.upper_cases) {
        texts.upper_cased = true;
        if (form.reads_name) texts.name = {name, UpperCaseInPlace(name)};
        texts.password = {password, UpperCaseInPlace(password)};
    } else {
        if (form.reads_name) texts.name = {name, Length(name)};
        texts.password = {password, Length(password)};
    }
    return texts;
}

// The work of both exports: a null result for a key text too short or a missing text, else the
// change string, or the login answer when challenge is given.
[[gnu::always_inline]] inline BSTR CredentialString(char* name, char* password,
                                                    const std::uint32_t* challenge,
                                                    const char* keyText, int32_t version) {
    EdgeKey key;
    if (!key.read(keyText)) return nullptr;
    char text[pw::kDigestTextChars];
    const pw::CredentialStatus status = pw::MakeCredentialDigest(
        text, [&](pw::CredentialForm form) { return CallerTexts(name, password, form); }, version,
        key.get(), challenge);
    if (status != pw::CredentialStatus::kDone) return nullptr;
    return vostrel::platform::MakeResultString(text);
}

// The work of EncryptPasswordString.
BSTR LoginAnswerString(char* name, char* password, int32_t challenge, const char* keyText,
                       int32_t version) {
    const auto word = static_cast<std::uint32_t>(challenge);
    return CredentialString(name, password, &word, keyText, version);
}

// The work of EncryptPasswordChangeString.
BSTR ChangeString(char* name, char* password, const char* keyText, int32_t version) {
    return CredentialString(name, password, nullptr, keyText, version);
}

}  // namespace

extern "C" {

BSTR VOSTREL_CALL EncryptPasswordString(char* name, char* password, int32_t challenge,
                                        const char* keyText, int32_t version) {
    return vostrel::platform::BurnedCall<vostrel::platform::kSecretStackBytes, LoginAnswerString>(
        name, password, challenge, keyText, version);
}

BSTR VOSTREL_CALL EncryptPasswordChangeString(char* name, char* password, const char* keyText,
                                              int32_t version) {
    // The password form's work is the digest alone, which reaches less deep.
    if (!pw::IsJoinedForm(version)) {
        return vostrel::platform::BurnedCall<vostrel::platform::kPasswordFormStackBytes,
                                             ChangeString>(name, password, keyText, version);
    }
    return vostrel::platform::BurnedCall<vostrel::platform::kSecretStackBytes, ChangeString>(
        name, password, keyText, version);
}

}  // extern "C"
