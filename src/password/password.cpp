#include "password/password.h"

#include "common/hex.h"

namespace vostrel::password {
namespace {

// Feeds a text upper-cased through a small stack buffer, so texts of any length are digested
// whole and the caller's bytes are never written.
void UpdateUpperCased(DigestContext& context, Text text) {
    std::uint8_t chunk[64];
    while (text.size != 0) {
        const std::size_t n = text.size < sizeof chunk ? text.size : sizeof chunk;
        for (std::size_t i = 0; i < n; ++i)
            chunk[i] = static_cast<std::uint8_t>(UpperCase(text.data[i]));
        DigestUpdate(context, chunk, static_cast<std::uint32_t>(n));
        text.data += n;
        text.size -= n;
    }
}

}  // namespace

void CredentialDigestText(char* out, Text name, Text password, const KeyBytes* key, bool joined) {
    if (!joined) {
        MakeDigestText(out, reinterpret_cast<const std::uint8_t*>(password.data), password.size,
                       key);
        return;
    }
    // A joined text that fits the working buffer (as every one within the callers' limits does)
    // is digested in one pass; a longer one is streamed, with the same result.
    std::uint8_t joined_text[128];
    if (name.size <= sizeof joined_text && password.size <= sizeof joined_text - name.size) {
        for (std::size_t i = 0; i < name.size; ++i)
            joined_text[i] = static_cast<std::uint8_t>(UpperCase(name.data[i]));
        for (std::size_t i = 0; i < password.size; ++i)
            joined_text[name.size + i] = static_cast<std::uint8_t>(UpperCase(password.data[i]));
        MakeDigestText(out, joined_text, name.size + password.size, key);
        return;
    }
    DigestContext context;
    DigestInit(context, key != nullptr ? key->data() : nullptr);
    UpdateUpperCased(context, name);
    UpdateUpperCased(context, password);
    DigestFinalText(out, context);
}

void LoginAnswerText(char* out, const char* first_digest_text, std::uint32_t challenge,
                     const KeyBytes* key) {
    char challenge_text[8 + kDigestTextChars];
    for (int i = 0; i < 8; ++i)
        challenge_text[i] = common::kUpperHexDigits[(challenge >> (28 - 4 * i)) & 0xFu];
    for (std::size_t i = 0; i < kDigestTextChars; ++i)
        challenge_text[8 + i] = UpperCase(first_digest_text[i]);
    MakeDigestText(out, reinterpret_cast<const std::uint8_t*>(challenge_text),
                   sizeof challenge_text, key);
}

}  // namespace vostrel::password
