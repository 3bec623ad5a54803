/*
 * Turns an encoding name into a table and writes UTF-8 text as that encoding's bytes. FindEncoding
 * yields an Encoding whose null table means UTF-8; Encode copies such text unchanged, and
 * otherwise decodes one code point at a time and looks each up with EncodeCodePoint. That lookup
 * is a binary search, so a page's runs must stay sorted by first code point.
 */
#include "codepage/code_pages.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>

#include "common/wipe.h"

namespace vostrel::codepage {
namespace {

// The tables, generated: kRunsN[] for each code page N, each run's first code points in
// ascending order, and kCodePages[].
#include "code_page_tables.inc"

std::string Lower(std::string_view text) {
    std::string out;
    // std::tolower needs an unsigned char value: a negative char other than EOF would be undefined
    // behaviour.
    for (const char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The code point of the UTF-8 sequence at text[at], which moves past it. text is valid UTF-8.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i]));
    };
    const std::uint32_t lead = byte(at);
    std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload bits. For E2 82 AC, n is 3 and the mask 0x0F, leaving
    // 2; the loop then makes 0x82 and 0x20AC.
    std::uint32_t c = n == 1 ? lead : lead & (0x7Fu >> n);
    for (std::size_t i = 1; i < n; ++i) c = c << 6 | (byte(at + i) & 0x3Fu);
    at += n;
    return c;
}

}  // namespace

std::optional<Encoding> FindEncoding(std::string_view given) {
    const std::string name = Lower(given);
    Encoding e;
    e.name = std::string(given);
    // The default null table already says UTF-8, so e needs no more than its name.
    if (name == "utf-8" || name == "utf8") return e;
    for (const CodePage& entry : kCodePages) {
        const CodePage* page = &entry;
        const std::string number = std::to_string(page->number);
        bool match = name == "cp" + number || name == "windows-" + number;
        for (const char* alias : page->aliases)
            match = match || (alias != nullptr && name == alias);
        if (match) {
            e.table = page;
            return e;
        }
    }
    return std::nullopt;
}

std::string EncodingNames() {
    std::string out = "utf-8";
    for (const CodePage& entry : kCodePages) {
        const CodePage* page = &entry;
        out += ", cp" + std::to_string(page->number);
        if (page->aliases[0] != nullptr) {
            out += std::string(" (") + page->aliases[0];
            if (page->aliases[1] != nullptr) out += std::string(", ") + page->aliases[1];
            out += ")";
        }
    }
    return out;
}

std::size_t EncodeCodePoint(const CodePage& page, std::uint32_t c, char (&out)[2]) {
    const CodePageRun* begin = page.runs_begin;
    const CodePageRun* end = begin + page.runs_size;
    // The last run that starts at or before c.
    const CodePageRun* run = std::upper_bound(
        begin, end, c, [](std::uint32_t v, const CodePageRun& r) { return v < r.first; });
    // The offset cannot wrap, since the run before upper_bound's result starts at or before c.
    // With first 0x410 and count 32, 0x42F (offset 31) is in the run, while 0x430 falls in the gap
    // after it and gives 0.
    if (run == begin || c - (run - 1)->first >= (run - 1)->count) return 0;
    --run;
    const unsigned value = run->bytes + (c - run->first);
    if (run->width == 2) {
        out[0] = static_cast<char>(value >> 8);
        out[1] = static_cast<char>(value & 0xFF);
        return 2;
    }
    out[0] = static_cast<char>(value & 0xFF);
    return 1;
}

std::optional<std::size_t> Encode(std::string_view text, const Encoding& encoding, char* out,
                                  std::size_t capacity, std::size_t& bad_character) {
    // Cleared first, so that a nullopt with 0 left here means the result did not fit.
    bad_character = 0;
    if (encoding.utf8()) {
        if (text.size() > capacity) return std::nullopt;
        std::copy(text.begin(), text.end(), out);
        return text.size();
    }
    std::size_t written = 0, at = 0, character = 0;
    while (at < text.size()) {
        const std::uint32_t c = NextCodePoint(text, at);
        ++character;
        char bytes[2];
        const std::size_t width = EncodeCodePoint(*encoding.table, c, bytes);
        if (width == 0) bad_character = character;
        // written never exceeds capacity, so the subtraction cannot wrap.
        if (width == 0 || capacity - written < width) {
            common::SecureWipe(bytes);
            // Clears the whole buffer, not just the bytes written, so a failed call leaves no
            // partial password in it.
            common::SecureWipe(out, capacity);
            return std::nullopt;
        }
        for (std::size_t i = 0; i < width; ++i) out[written++] = bytes[i];
        common::SecureWipe(bytes);
    }
    return written;
}

}  // namespace vostrel::codepage
