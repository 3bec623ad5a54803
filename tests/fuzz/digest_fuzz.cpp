// The digest against OpenSSL's MD5, unkeyed and keyed, in one piece and at random split points.
// Input: [flags][6 key bytes][4 split bytes][data...].
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/check.h"
#include "openssl_reference.h"
#include "password/digest.h"
#include "password/key_text.h"

namespace {

using vostrel::fuzz::Check;

using namespace vostrel::password;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    if (size < 11) return 0;
    const bool keyed = input[0] & 1;
    const std::uint8_t* key = input + 1;
    const std::uint8_t* splits = input + 7;
    const std::uint8_t* data = input + 11;
    const std::size_t length = size - 11;

    // OpenSSL with its chaining words seeded from the published key table.
    const std::string expected_text =
        vostrel::test::OpensslDigest(data, length, keyed ? key : nullptr);

    // The key as the exports receive it, read back through the lenient formula.
    char key_text[13];
    for (int i = 0; i < 6; ++i) std::snprintf(key_text + 2 * i, 3, "%02X", key[i]);
    KeyBytes key_bytes{};
    Check(KeyFromText(key_text, key_bytes), "KeyFromText");
    char out[33];
    out[32] = '#';
    MakeDigestText(out, data, length, keyed ? &key_bytes : nullptr);
    Check(std::memcmp(out, expected_text.data(), 32) == 0 && out[32] == '#', "MakeDigestText");

    std::size_t cuts[4];
    for (int i = 0; i < 4; ++i) cuts[i] = length == 0 ? 0 : splits[i] * length / 255;
    std::sort(cuts, cuts + 4);
    DigestContext context;
    DigestInit(context, keyed ? key : nullptr);
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
        DigestUpdate(context, data + at, static_cast<std::uint32_t>(cut - at));
        at = cut;
    }
    DigestUpdate(context, data + at, static_cast<std::uint32_t>(length - at));
    std::uint8_t digest[16];
    DigestFinal(digest, context);
    char digest_text[33];
    DigestToHex(digest_text, digest);
    Check(std::memcmp(digest_text, expected_text.data(), 32) == 0, "streamed digest");
    return 0;
}
