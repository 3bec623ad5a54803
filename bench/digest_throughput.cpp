// The digest's throughput without any benchmark framework, so that the same program runs
// natively and cross-built for i686 under Wine (where there is no OpenSSL to compare with).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "password/digest.h"

int main() {
    struct Size {
        std::size_t bytes;
        int rounds;
    };
    const Size kSizes[] = {{40, 2000000}, {64, 2000000}, {1024, 200000}, {1 << 20, 200}};
    std::vector<std::uint8_t> data(1 << 20);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131u);
    std::printf("%-10s %12s %12s\n", "bytes", "ns/digest", "MB/s");
    for (const Size& size : kSizes) {
        char out[32];
        double best = 1e300;
        for (int trial = 0; trial < 5; ++trial) {
            const auto start = std::chrono::steady_clock::now();
            for (int r = 0; r < size.rounds; ++r) {
                data[0] = static_cast<std::uint8_t>(r);
                vostrel::password::MakeDigestText(out, data.data(), size.bytes, nullptr);
                data[1] ^= static_cast<std::uint8_t>(out[0]);
            }
            const std::chrono::duration<double, std::nano> took =
                std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count() / size.rounds);
        }
        std::printf("%-10zu %12.1f %12.1f\n", size.bytes, best,
                    static_cast<double>(size.bytes) * 1e3 / best);
    }
    return 0;
}
