// The password exports on arbitrary bytes: name, password and key text of any length with
// terminators anywhere (or null), any version and challenge. No crash, no sanitizer report, and
// the results equal a reference composed from the digest.
// Input: [version 4][challenge 4][mode 1][name length 1][key length 1][name][key][password].
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VostrelLib.h"
#include "fuzz/check.h"
#include "support.h"

namespace {

using vostrel::fuzz::Check;

using vostrel::test::DigestOf;
// Exactly the bytes given, on the heap, so that any read past them is caught.
std::vector<char> Exact(const std::uint8_t* data, std::size_t n) {
    return std::vector<char>(data, data + n);
}

std::string Take(BSTR s) {
    if (s == nullptr) return "<null>";
    std::string text(reinterpret_cast<const char*>(s), SysStringByteLen(s));
    SysFreeString(s);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    if (size < 11) return 0;
    std::int32_t version;
    std::uint32_t challenge;
    std::memcpy(&version, input, 4);
    std::memcpy(&challenge, input + 4, 4);
    const std::uint8_t mode = input[8];
    std::size_t name_length = input[9], key_length = input[10];
    const std::uint8_t* rest = input + 11;
    std::size_t left = size - 11;
    name_length = std::min(name_length, left);
    const std::uint8_t* name_bytes = rest;
    rest += name_length;
    left -= name_length;
    key_length = std::min(key_length, left);
    const std::uint8_t* key_bytes = rest;
    rest += key_length;
    left -= key_length;

    // Each text is its bytes and one terminator, on the heap: a zero byte among them ends it
    // early, and any read past the terminator is caught.
    std::vector<char> name = Exact(name_bytes, name_length), password = Exact(rest, left);
    std::vector<char> key = Exact(key_bytes, key_length);
    name.push_back('\0');
    password.push_back('\0');
    key.push_back('\0');
    const bool null_name = mode & 1, null_password = mode & 2, null_key = mode & 4;
    const bool joined = version > 0x104000;

    const std::string n(name.data()), p(password.data()), k(key.data());
    const bool key_complete = k.size() >= 12;
    const char* key_arg = null_key ? nullptr : key.data();
    const bool expect_null = null_password || (joined && null_name) || (!null_key && !key_complete);
    const char* ref_key = null_key ? nullptr : k.c_str();

    std::string first;
    if (!expect_null) first = DigestOf(joined ? vostrel::test::AsciiUpper(n + p) : p, ref_key);
    const std::string answer =
        expect_null ? "<null>"
                    : vostrel::test::ReferenceAnswer(joined ? vostrel::test::AsciiUpper(n + p) : p,
                                                     challenge, ref_key);

    std::vector<char> name2 = name, password2 = password;
    Check(Take(EncryptPasswordString(
              null_name ? nullptr : name.data(), null_password ? nullptr : password.data(),
              static_cast<std::int32_t>(challenge), key_arg, version)) == answer,
          "EncryptPasswordString");
    Check(Take(EncryptPasswordChangeString(null_name ? nullptr : name2.data(),
                                           null_password ? nullptr : password2.data(), key_arg,
                                           version)) == (expect_null ? "<null>" : first),
          "EncryptPasswordChangeString");
    // Upper-cased in place exactly when a result came back in the joined form.
    const bool upper = joined && !expect_null;
    Check(std::string(name.data()) == (upper ? vostrel::test::AsciiUpper(n) : n), "name in place");
    Check(std::string(password.data()) == (upper ? vostrel::test::AsciiUpper(p) : p),
          "password in place");
    return 0;
}
