// A peer checking a client's login answer with the C++ API, and comparing its values; built at
// C++17 and C++20 alike.
#include <cstdio>

#include <vostrel/vostrel.hpp>

namespace {

// Equal to itself and to a copy, unequal to a value that differs in one field.
template <typename T>
bool ComparesAsAValue(const T& value, const T& other) {
    const T copy = value;  // NOLINT(performance-unnecessary-copy-initialization): compared
    return value == copy && !(value != copy) && value != other && !(value == other);
}

}  // namespace

int main() {
    const auto key = vostrel::Key::parse("0123456789AB");
    const vostrel::DigestText answer =
        vostrel::login_answer("alice", "secret", 0x1234ABCD, key, 0x104001);
    bool ok =
        vostrel::verify_login_answer("alice", "secret", 0x1234ABCD, key, 0x104001, answer.view()) &&
        !vostrel::verify_login_answer("alice", "wrong", 0x1234ABCD, key, 0x104001, answer.view()) &&
        vostrel::login_answer("alice", "secret", 0x1234ABCD, std::nullopt, 0x104001).str() ==
            "6c4484351fe04fb914ba86170581bedb";
    try {
        vostrel::Key::parse("not a key");
        return 1;
    } catch (const vostrel::Error&) {  // the error type crosses the shared library
    }
    const vostrel::DigestText other = vostrel::change_string("alice", "secret", key, 0x104001);
    const vostrel::CivilTime leap_day = vostrel::parse_iso8601("2000-02-29T12:30:15Z");
    vostrel::CivilTime next_second = leap_day;
    next_second.second = 16;
    ok = ok && ComparesAsAValue(answer, other) && ComparesAsAValue(answer.bytes(), other.bytes()) &&
         ComparesAsAValue(key, vostrel::Key::parse("0123456789AC")) &&
         ComparesAsAValue(leap_day, next_second) &&
         ComparesAsAValue(vostrel::InfoWord{0x80, 1, 5, 123}, vostrel::InfoWord{0x80, 1, 5, 124}) &&
         ComparesAsAValue(vostrel::TimeU{0x80, 951827415}, vostrel::TimeU{0x80, 951827416}) &&
         ComparesAsAValue(vostrel::BigTime{1}, vostrel::BigTime{2}) &&
         ComparesAsAValue(vostrel::parse_iso8601_time("2000-02-29T12:30:15.5+01:00"),
                          vostrel::parse_iso8601_time("2000-02-29T12:30:15.5+02:00"));
    std::printf("peer: %s\n", ok ? "all checks passed" : "FAILED");
    return ok ? 0 : 1;
}
