// The key parsers on arbitrary text. The strict reading (Key::try_parse, Key::parse) takes
// exactly twelve hexadecimal digits of either case; Key::parse's error says what is wrong and
// where in fixed words, counting characters, never the text. The lenient reading
// (Key::parse_lenient, and the deprecated Key::lenient) takes the first twelve characters of any
// text that has twelve before a zero byte, each counting c - 55 when its code lies from 0x3A to
// 0x7F and c - 48 otherwise (the formula the peers share), written out here on its own.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "vostrel/vostrel.hpp"

namespace {

using vostrel::fuzz::Check;

int Hex(char c) {
    const std::string_view digits = "0123456789abcdef";
    const char lower = (c >= 'A' && c <= 'F') ? static_cast<char>(c + 32) : c;
    const std::size_t at = digits.find(lower);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

unsigned Lenient(char ch) {
    const unsigned c = static_cast<unsigned char>(ch);
    return (c >= 0x3A && c <= 0x7F) ? c - 55u : c - 48u;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(input), size);

    std::optional<std::array<std::uint8_t, 6>> strict;
    if (text.size() == 12) {
        std::array<std::uint8_t, 6> bytes{};
        bool all_hex = true;
        for (std::size_t i = 0; i < 6 && all_hex; ++i) {
            const int high = Hex(text[2 * i]), low = Hex(text[2 * i + 1]);
            all_hex = high >= 0 && low >= 0;
            bytes[i] = static_cast<std::uint8_t>(16 * high + low);
        }
        if (all_hex) strict = bytes;
    }
    const std::optional<vostrel::Key> parsed = vostrel::Key::try_parse(text);
    Check(parsed.has_value() == strict.has_value(), "try_parse takes twelve hex digits");
    if (parsed) Check(parsed->bytes() == *strict, "try_parse's bytes");
    try {
        const vostrel::Key key = vostrel::Key::parse(text);
        Check(strict && key.bytes() == *strict, "parse agrees with try_parse");
        Check(vostrel::Key::parse_lenient(key.text()) == key,
              "the lenient reading of a key's text");
    } catch (const vostrel::Error& e) {
        Check(!strict, "parse throws exactly when try_parse refuses");
        // What is wrong and where, in fixed words: never the text. Counts and places are of
        // characters read as UTF-8: a continuation byte that a lead byte (C2-DF, E0-EF, F0-F4:
        // one, two or three more) announced belongs to it; every other byte is one.
        const auto characters = [](std::string_view t) {
            std::size_t n = 0;
            int owed = 0;  // continuation bytes the last lead byte still announces
            for (const char c : t) {
                const auto b = static_cast<unsigned char>(c);
                if (owed > 0 && b >= 0x80 && b <= 0xBF) {
                    --owed;
                    continue;
                }
                ++n;
                owed = (b >= 0xC2 && b <= 0xDF)   ? 1
                       : (b >= 0xE0 && b <= 0xEF) ? 2
                       : (b >= 0xF0 && b <= 0xF4) ? 3
                                                  : 0;
            }
            return n;
        };
        std::string expected = "key: ";
        if (characters(text) != 12) {
            expected += std::to_string(characters(text)) + " characters";
        } else {
            std::size_t at = 0;
            while (Hex(text[at]) >= 0) ++at;
            expected += "character " + std::to_string(characters(text.substr(0, at + 1))) +
                        " is not hexadecimal";
        }
        expected += ", expected exactly 12 hexadecimal digits (0-9, A-F)";
        Check(e.what() == expected, "parse's error says what and where, not the text");
    }

    std::optional<std::array<std::uint8_t, 6>> lenient;
    if (text.size() >= 12 && text.substr(0, 12).find('\0') == std::string::npos) {
        std::array<std::uint8_t, 6> bytes{};
        for (std::size_t i = 0; i < 6; ++i) {
            bytes[i] =
                static_cast<std::uint8_t>(16u * Lenient(text[2 * i]) + Lenient(text[2 * i + 1]));
        }
        lenient = bytes;
    }
    try {
        const vostrel::Key read = vostrel::Key::parse_lenient(text);
        Check(lenient.has_value(), "parse_lenient refuses fewer than twelve characters");
        Check(read.bytes() == *lenient, "parse_lenient's bytes by the shared formula");
    } catch (const vostrel::Error&) {
        Check(!lenient, "parse_lenient throws exactly where the DLL reads no key");
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const std::optional<vostrel::Key> read = vostrel::Key::lenient(text);
#pragma GCC diagnostic pop
    Check(read.has_value() == lenient.has_value(), "lenient needs twelve characters");
    if (read) Check(read->bytes() == *lenient, "lenient's bytes by the shared formula");
    return 0;
}
