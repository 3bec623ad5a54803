// Whether the verifier's time tells a right answer from a wrong one, in the manner of dudect
// (Reparaz, Balasch and Verbauwhede, "Dude, is my code constant time?", 2017): many calls of
// vostrel::verify_login_answer on answers of three classes, drawn in random order: the right
// answer, one that differs in its first character and one that differs in its last. Each call is
// timed with the processor's cycle counter; the times of each pair of classes are compared with
// Welch's t-test, over all measurements and over those below each of a few percentiles (which
// drops the interrupts and migrations of a shared machine). |t| below 4.5 finds no difference;
// dudect takes 10 for a certain one.
//
// A measurement, not a pass/fail test: a loaded machine adds noise, never a difference between
// classes drawn in random order. The result is recorded in docs/PERFORMANCE.md.
#include <x86intrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "vostrel/vostrel.hpp"

namespace {

constexpr std::size_t kClasses = 3;
constexpr const char* kClassNames[kClasses] = {"right", "first differs", "last differs"};

// Welch's t statistic of two samples.
struct Moments {
    double n = 0, mean = 0, m2 = 0;
    void add(double x) {
        n += 1;
        const double delta = x - mean;
        mean += delta / n;
        m2 += delta * (x - mean);
    }
    double variance() const { return n > 1 ? m2 / (n - 1) : 0; }
};

double WelchT(const Moments& a, const Moments& b) {
    const double se = std::sqrt(a.variance() / a.n + b.variance() / b.n);
    return se == 0 ? 0 : (a.mean - b.mean) / se;
}

std::uint64_t Cycles() {
    _mm_lfence();
    const std::uint64_t t = __rdtsc();
    _mm_lfence();
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const long measurements = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2000000;
    const std::string name = "alice";
    const std::string password = "Correct horse battery staple, 40 bytes!";
    const std::uint32_t challenge = 0x1234ABCDu;
    const std::optional<vostrel::Key> key = vostrel::Key::parse("0123456789AB");
    const std::int32_t version = vostrel::kDefaultVersion;

    const std::string right = vostrel::login_answer(name, password, challenge, key, version).str();
    std::array<std::string, kClasses> answers = {right, right, right};
    answers[1].front() = right.front() == '0' ? '1' : '0';
    answers[2].back() = right.back() == '0' ? '1' : '0';

    std::mt19937 rng(37);
    std::vector<std::uint8_t> classes(static_cast<std::size_t>(measurements));
    for (auto& c : classes) c = static_cast<std::uint8_t>(rng() % kClasses);
    std::vector<std::uint32_t> times(classes.size());

    int rights = 0;
    for (int warm = 0; warm < 10000; ++warm) {
        rights += vostrel::verify_login_answer(name, password, challenge, key, version,
                                               answers[static_cast<std::size_t>(warm) % kClasses]);
    }
    // Every answer is timed from the one buffer, so the classes differ in their bytes alone.
    std::string answer = right;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        std::copy(answers[classes[i]].begin(), answers[classes[i]].end(), answer.begin());
        const std::uint64_t start = Cycles();
        const bool ok =
            vostrel::verify_login_answer(name, password, challenge, key, version, answer);
        const std::uint64_t took = Cycles() - start;
        rights += ok;
        times[i] = static_cast<std::uint32_t>(std::min<std::uint64_t>(took, UINT32_MAX));
    }
    if (rights == 0) return 1;  // the results are used, so no call is dropped

    std::vector<std::uint32_t> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double percentiles[] = {1.0, 0.99, 0.90, 0.50};
    std::printf("verify_login_answer: %ld calls, median %u cycles\n", measurements,
                sorted[sorted.size() / 2]);
    std::printf("%-10s %-30s %10s %10s %10s %8s\n", "kept", "classes", "mean A", "mean B", "calls",
                "t");
    double worst = 0;
    for (const double p : percentiles) {
        const std::uint32_t limit = sorted[std::min(
            sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
        std::array<Moments, kClasses> m{};
        for (std::size_t i = 0; i < times.size(); ++i)
            if (times[i] <= limit) m[classes[i]].add(times[i]);
        for (std::size_t a = 0; a < kClasses; ++a) {
            for (std::size_t b = a + 1; b < kClasses; ++b) {
                const double t = WelchT(m[a], m[b]);
                worst = std::max(worst, std::fabs(t));
                const std::string pair = std::string(kClassNames[a]) + " / " + kClassNames[b];
                std::printf("%-10s %-30s %10.1f %10.1f %10.0f %8.2f\n",
                            (std::to_string(static_cast<int>(p * 100)) + "%").c_str(), pair.c_str(),
                            m[a].mean, m[b].mean, m[a].n + m[b].n, t);
            }
        }
    }
    std::printf("largest |t|: %.2f (%s)\n", worst,
                worst < 4.5 ? "no difference found" : "a difference: the classes are told apart");
    return 0;
}
