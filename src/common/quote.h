// The sentences of refusals, written into a caller's fixed buffer, and the one rule by which an
// input appears in them. No allocation, no C library and no exceptions: the WebAssembly module,
// which links none of them, writes the same sentences.
//
// An input is quoted between double quotes, so that a message stays one line on a terminal and
// shows what the input held, never what it makes a terminal do:
// - '"' and '\' take a backslash; a line feed, a carriage return and a tab are \n, \r and \t;
// - every other C0 control, DEL, a zero byte and each byte that is not part of valid UTF-8 is
//   \xHH;
// - the C1 controls (U+0080 to U+009F), the bidirectional controls (U+061C, U+200E, U+200F,
//   U+202A to U+202E, U+2066 to U+2069) and the line and paragraph separators (U+2028, U+2029)
//   are \u{XXXX}, which no terminal or text view reorders or breaks on;
// - an input of more than kQuotedCharacters characters is shown as its first ones and "…"
//   within the quotes, and its length after them: "aaaa…" (1048576 bytes).
// Secrets (passwords, key texts, answers) are never quoted: their sentences say what is wrong
// and where.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/characters.h"

namespace vostrel::common {

// A message being written into out[0, capacity): what does not fit, and the zero byte after
// it, is dropped (the sentences' longest form fits, by the assertions of their file).
struct MessageWriter {
    char* out;
    std::size_t capacity;
    std::size_t size = 0;

    constexpr void put(char c) {
        if (size + 1 < capacity) out[size++] = c;
    }
    constexpr void bytes(const char* text, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) put(text[i]);
    }
    // A zero-terminated text of the library's own.
    constexpr void text(const char* s) {
        for (; *s != '\0'; ++s) put(*s);
    }
    constexpr void decimal(std::uint64_t value) {
        char digits[20];
        std::size_t n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) put(digits[--n]);
    }
    constexpr void signed_decimal(std::int64_t value) {
        if (value < 0) put('-');
        decimal(value < 0 ? 0u - static_cast<std::uint64_t>(value)
                          : static_cast<std::uint64_t>(value));
    }
    // The 0-9A-F digits of value, count of them.
    constexpr void hex(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            const unsigned nibble = (value >> (4 * i)) & 15u;
            put(static_cast<char>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10));
        }
    }
    // Ends the text with its zero byte; its length.
    constexpr std::size_t finish() {
        if (capacity != 0) out[size] = '\0';
        return size;
    }
};

// The characters of an input a message shows; a longer input is cut after them.
inline constexpr std::size_t kQuotedCharacters = 64;
// The most one character takes quoted: \u{XXXX} for one of three bytes, \xHH for each byte that
// is no UTF-8 (one character each).
inline constexpr std::size_t kMostQuotedCharacterBytes = 8;
// The longest quoted input: the quotes, the characters, "…" and " (N bytes)" for any size_t N.
inline constexpr std::size_t kMostQuotedBytes =
    2 + kQuotedCharacters * kMostQuotedCharacterBytes + 3 + sizeof " ( bytes)" - 1 + 20;

// Whether a code point is shown as \u{XXXX}.
constexpr bool ShownAsCodePoint(std::uint32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 ||
           c == 0x2029;
}

// Writes text[0, size) quoted by the rule above.
constexpr void AppendQuoted(MessageWriter& w, const char* text, std::size_t size) {
    w.put('"');
    std::size_t at = 0;
    std::size_t characters = 0;
    for (; at < size && characters < kQuotedCharacters; ++characters) {
        const Utf8Character c = DecodeUtf8(text + at, size - at);
        const auto byte = static_cast<unsigned char>(text[at]);
        if (!c.valid || c.code_point < 0x20 || c.code_point == 0x7F) {
            if (c.valid && (byte == '\n' || byte == '\r' || byte == '\t')) {
                w.put('\\');
                w.put(byte == '\n' ? 'n' : byte == '\r' ? 'r' : 't');
            } else {
                w.text("\\x");
                w.hex(byte, 2);
            }
        } else if (c.code_point == '"' || c.code_point == '\\') {
            w.put('\\');
            w.put(static_cast<char>(byte));
        } else if (ShownAsCodePoint(c.code_point)) {
            w.text("\\u{");
            w.hex(c.code_point, 4);
            w.put('}');
        } else {
            w.bytes(text + at, c.length);
        }
        at += c.length;
    }
    if (at < size) w.text("\xE2\x80\xA6");  // …
    w.put('"');
    if (at < size) {
        w.text(" (");
        w.decimal(size);
        w.text(" bytes)");
    }
}

static_assert([] {
    char out[64] = {};
    MessageWriter w{out, sizeof out};
    AppendQuoted(w, "a\"\\\n\x01\x7F\xC2\x85\xE2\x80\xAE\xFF\xC3\xA9", 14);
    constexpr char kExpected[] = "\"a\\\"\\\\\\n\\x01\\x7F\\u{0085}\\u{202E}\\xFF\xC3\xA9\"";
    const std::size_t n = w.finish();
    for (std::size_t i = 0; i != sizeof(kExpected); ++i) {
        if (out[i] != kExpected[i]) return false;
    }
    return n == sizeof kExpected - 1;
}());

}  // namespace vostrel::common
