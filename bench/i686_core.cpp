// The digest core compiled for i686 as the DLL is (SSE2 baseline), run natively on Linux against
// OpenSSL's i386 libcrypto, whose MD5 is hand-written assembly: the floor on this platform. The
// same hex rendering follows OpenSSL's digest, so both sides produce the same 32 characters.
// Ends with the table of ratios, ours / theirs.
#define OPENSSL_SUPPRESS_DEPRECATED  // MD5() is the one-call form a caller would use
#include <openssl/md5.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "best_of.h"
#include "password/digest.h"

namespace {

volatile unsigned sink;

void TheirDigestText(char* out, const std::uint8_t* data, std::size_t n) {
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5(data, n, digest);
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = kDigits[digest[i] >> 4];
        out[2 * i + 1] = kDigits[digest[i] & 15];
    }
}

}  // namespace

int main() {
    std::vector<std::uint8_t> data(1 << 20);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131u);
    {
        char a[32], b[32];
        vostrel::password::MakeDigestText(a, data.data(), 1000, nullptr);
        TheirDigestText(b, data.data(), 1000);
        if (std::memcmp(a, b, 32) != 0) {
            std::fprintf(stderr, "i686_core: the core and OpenSSL disagree\n");
            return 1;
        }
    }
    struct Size {
        std::size_t bytes;
        int rounds;
    };
    const Size kSizes[] = {{40, 2000000}, {64, 2000000}, {1024, 200000}, {1 << 20, 200}};
    std::printf("| input | ours ns | OpenSSL MD5() ns | ratio |\n|---|---:|---:|---:|\n");
    for (const Size& size : kSizes) {
        char out[32];
        const double ours = vostrel::bench::BestNanoseconds(size.rounds, [&](int r) {
            data[0] = static_cast<std::uint8_t>(r);
            vostrel::password::MakeDigestText(out, data.data(), size.bytes, nullptr);
            sink = sink + static_cast<unsigned>(out[0]);
        });
        const double theirs = vostrel::bench::BestNanoseconds(size.rounds, [&](int r) {
            data[0] = static_cast<std::uint8_t>(r);
            TheirDigestText(out, data.data(), size.bytes);
            sink = sink + static_cast<unsigned>(out[0]);
        });
        std::printf("| %zu B | %.1f | %.1f | %.2f |\n", size.bytes, ours, theirs, ours / theirs);
    }
    return 0;
}
