/*
 * Sorts arbitrary bytes into text that can be printed. SequenceLength judges one UTF-8 sequence at
 * a time; Utf8Prefix repeats it to find where well-formed text ends, and JsonString repeats it to
 * choose between copying, escaping and replacing. The hexadecimal and md5sum writers go byte by
 * byte and do not look at the encoding. Nothing is kept between calls.
 */
#include "text.h"

#include <cstdio>

#include "common/hex.h"

namespace vostrel::tool {
namespace {

// The length of the well-formed UTF-8 sequence at the start of s, or 0.
std::size_t SequenceLength(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Needs a non-empty s; both callers loop only while bytes remain.
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t n;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The size is tested first, so byte(1) is not read past the end. E0 80 80 fails here: its
    // second byte is below the raised low of 0xA0.
    if (s.size() < n || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    return n;
}

}  // namespace

std::size_t Utf8Prefix(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t n = SequenceLength(text.substr(at));
        if (n == 0) break;
        at += n;
    }
    return at;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        const std::size_t n = SequenceLength(text);
        const auto c = static_cast<unsigned char>(text[0]);
        if (n == 0) {
            out += "\\ufffd";
            // Only one byte goes, so what follows a broken sequence is judged afresh: E2 82 41
            // gives two U+FFFD and then A.
            text.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            // A backslash, u, four digits and the terminator take seven bytes.
            char escape[8];
            static_cast<void>(
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c)));
            out += escape;
        } else {
            out.append(text.substr(0, n));
        }
        text.remove_prefix(n);
    }
    return out + "\"";
}

std::string HexBytes(std::string_view text) {
    std::string out;
    for (const char c : text)
        out.append(common::kLowerHexPairs[static_cast<unsigned char>(c)].data(), 2);
    return out;
}

std::string Md5sumLine(std::string_view digest, std::string_view name) {
    std::string escaped;
    bool escapes = false;
    for (const char c : name) {
        if (c == '\\') {
            escaped += "\\\\";
            escapes = true;
        } else if (c == '\n') {
            escaped += "\\n";
            escapes = true;
        } else {
            escaped += c;
        }
    }
    std::string line(escapes ? "\\" : "");
    line.append(digest).append("  ").append(escaped);
    return line;
}

}  // namespace vostrel::tool
