// The instructions each core call, each C++ API call and each of the fourteen exports executes,
// counted by valgrind's callgrind, which counts the same on any load: run under
// `valgrind --tool=callgrind`, each call is made twice to warm up, then the counters are zeroed,
// the call made kCalls times and the counts dumped under its name (client requests). The
// loop's own few instructions are part of each count. bench/instruction_counts.py reads the
// dumps, compares them with the baseline bench/instruction_counts.txt, or writes it.
#include <valgrind/callgrind.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "VostrelLib.h"
#include "password/digest.h"
#include "password/key_text.h"
#include "password/password.h"
#include "time/calendar.h"
#include "vostrel/vostrel.hpp"

namespace {

constexpr int kCalls = 16;

// What a call returns is kept, so that no call is dropped.
volatile std::uint64_t g_sink;

template <typename F>
void Count(const char* name, F&& call) {
    call();
    call();
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < kCalls; ++i) call();
    CALLGRIND_DUMP_STATS_AT(name);
}

void Sink(std::uint64_t v) {
    g_sink = g_sink + v;
}

// A value the compiler cannot see through, so that no call on constants is folded away.
template <typename T>
T Opaque(T value) {
    __asm__ volatile("" : "+r"(value));
    return value;
}

namespace pw = vostrel::password;

void CountCore() {
    static constexpr pw::KeyBytes kKey = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
    unsigned char data[1024];
    for (std::size_t i = 0; i < sizeof data; ++i) data[i] = static_cast<unsigned char>(i * 7);
    char out[32];
    for (const std::size_t size : {std::size_t{40}, std::size_t{64}, std::size_t{1024}}) {
        const std::string name = "core MakeDigestText keyed " + std::to_string(size);
        Count(name.c_str(), [&] {
            pw::MakeDigestText(out, data, size, &kKey);
            Sink(static_cast<unsigned char>(out[0]));
        });
    }
    Count("core DigestInit+Update+Final 40", [&] {
        pw::DigestContext context;
        pw::DigestInit(context, kKey.data());
        pw::DigestUpdate(context, data, 40);
        unsigned char digest[16];
        pw::DigestFinal(digest, context);
        Sink(digest[0]);
    });
    Count("core StrictKeyFromText", [] {
        pw::KeyBytes key{};
        Sink(pw::StrictKeyFromText(Opaque("0123456789aB"), 12, key).read + key[5]);
    });
    Count("core LenientKeyFromText", [] {
        pw::KeyBytes key{};
        Sink(pw::LenientKeyFromText(Opaque("0123456789aB"), 12, key) + key[5]);
    });
    Count("core AnswerTextProblemOf", [] {
        Sink(static_cast<std::uint64_t>(
            pw::AnswerTextProblemOf(Opaque("0123456789abcdef0123456789abcdef"), 32).fault));
    });
    Count("core breakdown", [] {
        Sink(static_cast<std::uint64_t>(vostrel::time::breakdown(Opaque(1234567890)).mday));
    });
}

void CountApi() {
    const std::optional<vostrel::Key> key = vostrel::Key::parse("0123456789AB");
    const std::string password(40, 'p');
    Count("api change_string 40", [&] {
        Sink(static_cast<unsigned char>(
            vostrel::change_string({}, password, std::nullopt, 0x104000).chars[0]));
    });
    Count("api login_answer keyed", [&] {
        Sink(static_cast<unsigned char>(
            vostrel::login_answer("alice", "secret", 7, key, vostrel::kDefaultVersion).chars[0]));
    });
    const std::string answer =
        vostrel::login_answer("alice", "secret", 7, key, vostrel::kDefaultVersion).str();
    Count("api verify_login_answer keyed", [&] {
        Sink(vostrel::verify_login_answer("alice", "secret", 7, key, vostrel::kDefaultVersion,
                                          answer));
    });
    Count("api Key::try_parse", [] { Sink(vostrel::Key::try_parse("0123456789AB").has_value()); });
    Count("api digest_text 40",
          [&] { Sink(static_cast<unsigned char>(vostrel::digest_text(password, key).chars[0])); });
}

void CountExports() {
    char name[] = "alice";
    char password[41];
    std::memset(password, 'p', 40);
    password[40] = '\0';
    char key_text[] = "0123456789AB";
    const auto result = [](BSTR text) {
        Sink(text != nullptr ? text[0] : 0);
        SysFreeString(text);
    };
    Count("export EncryptPasswordChangeString 40",
          [&] { result(EncryptPasswordChangeString(name, password, nullptr, 0x104000)); });
    Count("export EncryptPasswordChangeString joined keyed",
          [&] { result(EncryptPasswordChangeString(name, password, key_text, 0x104001)); });
    Count("export EncryptPasswordString joined keyed",
          [&] { result(EncryptPasswordString(name, password, 7, key_text, 0x104001)); });
    Count("export LongSwap", [] { Sink(LongSwap(static_cast<std::uint32_t>(g_sink))); });
    Count("export LongLongSwap", [] { Sink(LongLongSwap(g_sink)); });
    Count("export ShortSwap", [] { Sink(ShortSwap(static_cast<std::uint16_t>(g_sink))); });
    Count("export GetSwappedGotoTime", [] {
        std::uint32_t info = 0;
        std::int32_t seconds = 0;
        Sink(static_cast<std::uint64_t>(GetSwappedGotoTime(&info, &seconds, 12, 30, 15, 9, 2, 0)) +
             info);
    });
    struct tm tm {};
    time_t_to_struct_tm(1234567890, &tm);
    Count("export time_t_to_struct_tm", [&] {
        time_t_to_struct_tm(1234567890, &tm);
        Sink(static_cast<std::uint64_t>(tm.tm_mday));
    });
    Count("export struct_tm_to_time_t",
          [&] { Sink(static_cast<std::uint64_t>(struct_tm_to_time_t(&tm))); });
    time_u u{};
    Count("export struct_tm_to_time_u", [&] {
        struct_tm_to_time_u(&tm, &u);
        Sink(u.info);
    });
    Count("export time_u_to_struct_tm", [&] {
        time_u_to_struct_tm(u, &tm);
        Sink(static_cast<std::uint64_t>(tm.tm_mday));
    });
    Count("export time_u_to_time_t",
          [&] { Sink(static_cast<std::uint64_t>(time_u_to_time_t(u))); });
    Count("export time_t_to_time_u", [&] {
        time_t_to_time_u(1234567890, &u);
        Sink(u.info);
    });
    const bigtime big = (std::uint64_t{1234567890} * 1000 + 250) << 16 | 0x0080;
    Count("export bigtime_to_struct_tm", [&] {
        bigtime_to_struct_tm(big, &tm);
        Sink(static_cast<std::uint64_t>(tm.tm_mday));
    });
    Count("export bigtime_to_time_u", [&] {
        bigtime_to_time_u(big, &u);
        Sink(u.info);
    });
}

}  // namespace

int main() {
    if (RUNNING_ON_VALGRIND == 0) {
        std::fprintf(stderr, "not run: this program counts under valgrind --tool=callgrind\n");
        return 1;
    }
    CountCore();
    CountApi();
    CountExports();
    return 0;
}
