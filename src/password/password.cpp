#include "password/password.h"

#include <cstring>

#include "common/hex.h"

namespace vostrel::password {
namespace {

// The byte a text contributes to the credential text: upper-cased when the form asks it and the
// edge has not done so already.
std::uint8_t CredentialByte(char c, bool upper_case) {
    return static_cast<std::uint8_t>(upper_case ? UpperCase(c) : c);
}

// Feeds a text through a small stack buffer, upper-cased when asked, so texts of any length are
// digested whole and the caller's bytes are never written.
void UpdateText(DigestContext& context, Text text, bool upper_case) {
    std::uint8_t chunk[64];
    while (text.size != 0) {
        const std::size_t n = text.size < sizeof chunk ? text.size : sizeof chunk;
        for (std::size_t i = 0; i < n; ++i) chunk[i] = CredentialByte(text.data[i], upper_case);
        DigestUpdate(context, chunk, static_cast<std::uint32_t>(n));
        text.data += n;
        text.size -= n;
    }
}

// The first digest text of the joined form: the name, then the password.
// The credential bytes of name, then of password, into out, which holds both.
[[gnu::always_inline]] inline void WriteJoined(std::uint8_t* out, Text name, Text password,
                                               bool upper_case) {
    for (std::size_t i = 0; i < name.size; ++i) out[i] = CredentialByte(name.data[i], upper_case);
    for (std::size_t i = 0; i < password.size; ++i)
        out[name.size + i] = CredentialByte(password.data[i], upper_case);
}

void JoinedDigestText(char* out, Text name, Text password, bool upper_case, const KeyBytes* key) {
    // A joined text that fits one block is written straight into it; one that fits the working
    // buffer (as every one within the callers' limits does) is digested in one pass; a longer
    // one is streamed, with the same result.
    if (name.size <= kBlockTextBytes && password.size <= kBlockTextBytes - name.size) {
        alignas(16) std::uint8_t block[64] = {};
        WriteJoined(block, name, password, upper_case);
        MakeDigestTextOfBlock(out, block, name.size + password.size, key);
        return;
    }
    std::uint8_t joined_text[128];
    if (name.size <= sizeof joined_text && password.size <= sizeof joined_text - name.size) {
        WriteJoined(joined_text, name, password, upper_case);
        MakeDigestText(out, joined_text, name.size + password.size, key);
        return;
    }
    DigestContext context;
    DigestInit(context, key != nullptr ? key->data() : nullptr);
    UpdateText(context, name, upper_case);
    UpdateText(context, password, upper_case);
    DigestFinalText(out, context);
}

}  // namespace

void FirstDigestText(char* out, const CredentialTexts& texts, CredentialForm form,
                     const KeyBytes* key) {
    if (form.reads_name) {
        JoinedDigestText(out, texts.name, texts.password, form.upper_cases && !texts.upper_cased,
                         key);
    } else {
        MakeDigestText(out, reinterpret_cast<const std::uint8_t*>(texts.password.data),
                       texts.password.size, key);
    }
}

void LoginAnswerText(char* out, const char* first_digest_text, std::uint32_t challenge,
                     const KeyBytes* key) {
    // "%08X" of the challenge: its bytes from the most significant, two digits each, written
    // straight into the one block the digest takes.
    constexpr std::size_t kAnswerTextBytes = 8 + kDigestTextChars;
    static_assert(kAnswerTextBytes <= kBlockTextBytes);
    alignas(16) std::uint8_t challenge_text[64] = {};
    const std::uint64_t digits = common::HexDigitsOfBytes(__builtin_bswap32(challenge), true);
    std::memcpy(challenge_text, &digits, sizeof digits);  // a little-endian host's byte order
    // The first digest text in upper case, sixteen characters at a time: its characters are
    // 0-9 and a-f, and a letter (above '9') moves down by 32.
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    for (std::size_t i = 0; i < kDigestTextChars; i += sizeof(Bytes)) {
        Bytes c;
        std::memcpy(&c, first_digest_text + i, sizeof c);
        c -= reinterpret_cast<Bytes>(c > '9') & 32;
        std::memcpy(challenge_text + 8 + i, &c, sizeof c);
    }
    MakeDigestTextOfBlock(out, challenge_text, kAnswerTextBytes, key);
}

}  // namespace vostrel::password
