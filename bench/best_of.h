// Timing without a framework, so the same code runs natively, with -m32 and under Wine.
#pragma once

#include <algorithm>
#include <chrono>

namespace vostrel::bench {

// Nanoseconds per call of f(round), the best of five trials of `rounds` calls: the trial least
// disturbed by the rest of the machine.
template <typename F>
double BestNanoseconds(int rounds, F&& f) {
    double best = 1e300;
    for (int trial = 0; trial < 5; ++trial) {
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r) f(r);
        const std::chrono::duration<double, std::nano> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / rounds);
    }
    return best;
}

}  // namespace vostrel::bench
