// A case of tests/hostile_cases.json as hostile_table.py writes it for the C++ API, the C API and
// the exports: the arguments it has, and the JSON text of the value it expects (none for a
// refusal) or the sentence of its refusal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vostrel::test {

struct HostileText {
    const char* data = nullptr;  // null when the case gives none (a null key text included)
    std::size_t size = 0;
    std::size_t times = 1;  // the text is data[0, size) written this many times
    bool given() const { return data != nullptr; }
    std::string_view view() const { return {data, size}; }  // once
    std::string str() const {
        std::string out;
        out.reserve(size * times);
        for (std::size_t i = 0; i < times; ++i) out.append(data, size);
        return out;
    }
};

struct HostileSigned {
    bool given = false;
    long long value = 0;
};

struct HostileUnsigned {
    bool given = false;
    unsigned long long value = 0;
};

struct HostileCase {
    const char* id = nullptr;
    const char* call = nullptr;
    bool for_cxx = true;
    bool for_dll = true;
    bool for_c = true;
    HostileText name, password, key, text, answer;
    const char* encoding = nullptr;  // UTF-8 when none
    HostileSigned challenge, version, seconds, millis, word, info, flags, dst_hours, zone_hours;
    HostileUnsigned value;
    const char* expected = nullptr;  // JSON, sorted keys and no spaces; null: refused
    const char* message = nullptr;   // a refusal's sentence, for the C and the C++ API
};

inline constexpr HostileCase kHostileCases[] = {
#include "hostile_cases.inc"
};

// An input that a runner cannot hand to its surface as the case gives it: the case is wrong
// for that surface (its "surfaces" should leave it out).
struct Inexpressible : std::logic_error {
    using std::logic_error::logic_error;
};

// A result's text as the table's JSON writes it, for a text that needs no escape.
inline std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            throw Inexpressible("a result the runner does not quote");
        out += c;
    }
    return out + "\"";
}

inline std::string Number(long long value) {
    return std::to_string(value);
}

inline std::string List(std::initializer_list<long long> values) {
    std::string out;
    for (const long long v : values) (out += out.empty() ? "[" : ",") += Number(v);
    return out + "]";
}

// A case's integer within [low, high], or Inexpressible.
inline long long Signed(const HostileSigned& value, const char* what, long long low,
                        long long high) {
    if (!value.given) throw Inexpressible(std::string("no ") + what);
    if (value.value < low || value.value > high)
        throw Inexpressible(std::string(what) + " is no 32-bit value");
    return value.value;
}

inline std::int32_t Int32(const HostileSigned& value, const char* what) {
    return static_cast<std::int32_t>(Signed(value, what, INT32_MIN, INT32_MAX));
}

// A 32-bit word, given signed or unsigned.
inline std::uint32_t Word32(const HostileSigned& value, const char* what) {
    return static_cast<std::uint32_t>(Signed(value, what, INT32_MIN, UINT32_MAX));
}

}  // namespace vostrel::test
