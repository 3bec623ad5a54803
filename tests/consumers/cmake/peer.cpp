// A peer checking a client's login answer with the C++ API.
#include <cstdio>

#include <vostrel/vostrel.hpp>

int main() {
    const auto key = vostrel::Key::parse("0123456789AB");
    const vostrel::DigestText answer =
        vostrel::login_answer("alice", "secret", 0x1234ABCD, key, 0x104001);
    const bool ok =
        vostrel::verify_login_answer("alice", "secret", 0x1234ABCD, key, 0x104001, answer.view()) &&
        !vostrel::verify_login_answer("alice", "wrong", 0x1234ABCD, key, 0x104001, answer.view()) &&
        vostrel::login_answer("alice", "secret", 0x1234ABCD, std::nullopt, 0x104001).str() ==
            "6c4484351fe04fb914ba86170581bedb";
    try {
        vostrel::Key::parse("not a key");
        return 1;
    } catch (const vostrel::Error&) {  // the error type crosses the shared library
    }
    std::printf("peer: %s\n", ok ? "all checks passed" : "FAILED");
    return ok ? 0 : 1;
}
