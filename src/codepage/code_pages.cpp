#include "codepage/code_pages.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "common/wipe.h"

namespace vostrel::codepage {
namespace {

// The tables, generated: kRunsN[] for each code page N, each run's first code points in
// ascending order, and kCodePages[].
#include "code_page_tables.inc"

constexpr char kUtf8Name[] = "utf-8";

constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The module's builds link no C library: texts are compared and copied by these loops, with no
// strlen or memcmp.

// Whether given, ignoring ASCII case, is name (a lower-case C text).
bool SameName(std::string_view given, const char* name) {
    std::size_t i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i == given.size() || LowerAscii(given[i]) != name[i]) return false;
    }
    return i == given.size();
}

// The decimal digits of n into out; their count.
std::size_t Decimal(unsigned n, char (&out)[10]) {
    char reversed[10];
    std::size_t size = 0;
    do {
        reversed[size++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    for (std::size_t i = 0; i < size; ++i) out[i] = reversed[size - 1 - i];
    return size;
}

// Whether given is prefix (lower-case) then the decimal digits of number, ignoring case.
bool NumberedName(std::string_view given, const char* prefix, unsigned number) {
    std::size_t at = 0;
    for (; prefix[at] != '\0'; ++at) {
        if (at == given.size() || LowerAscii(given[at]) != prefix[at]) return false;
    }
    char digits[10];
    const std::size_t count = Decimal(number, digits);
    if (given.size() - at != count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (given[at + i] != digits[i]) return false;
    }
    return true;
}

// Appends the first count characters of text to out[size, kEncodingLabelChars), as far as they go.
void Append(char (&out)[kEncodingLabelChars], std::size_t& size, const char* text,
            std::size_t count) {
    for (std::size_t i = 0; i < count && size < kEncodingLabelChars; ++i) out[size++] = text[i];
}

// Appends a C text.
void Append(char (&out)[kEncodingLabelChars], std::size_t& size, const char* text) {
    for (; *text != '\0' && size < kEncodingLabelChars; ++text) out[size++] = *text;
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

std::size_t EncodingCount() {
    return 1 + std::size(kCodePages);
}

const CodePage* CodePageOf(std::size_t index) {
    return index >= 1 && index < EncodingCount() ? &kCodePages[index - 1] : nullptr;
}

std::size_t FindEncodingIndex(std::string_view given) {
    if (SameName(given, kUtf8Name) || SameName(given, "utf8")) return 0;
    for (std::size_t i = 1; i < EncodingCount(); ++i) {
        const CodePage& page = *CodePageOf(i);
        bool match =
            NumberedName(given, "cp", page.number) || NumberedName(given, "windows-", page.number);
        for (const char* alias : page.aliases)
            match = match || (alias != nullptr && SameName(given, alias));
        if (match) return i;
    }
    return kNoEncoding;
}

std::size_t EncodingName(std::size_t index, char (&out)[kEncodingLabelChars]) {
    std::size_t size = 0;
    if (index == 0) {
        Append(out, size, kUtf8Name);
    } else if (const CodePage* page = CodePageOf(index)) {
        char digits[10];
        const std::size_t count = Decimal(page->number, digits);
        Append(out, size, "cp");
        Append(out, size, digits, count);
    }
    return size;
}

std::size_t EncodingLabel(std::size_t index, char (&out)[kEncodingLabelChars]) {
    std::size_t size = EncodingName(index, out);
    const CodePage* page = CodePageOf(index);
    if (page == nullptr || page->aliases[0] == nullptr) return size;
    Append(out, size, " (");
    Append(out, size, page->aliases[0]);
    if (page->aliases[1] != nullptr) {
        Append(out, size, ", ");
        Append(out, size, page->aliases[1]);
    }
    Append(out, size, ")");
    return size;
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

std::optional<std::size_t> Encode(std::string_view text, const CodePage* page, char* out,
                                  std::size_t capacity, std::size_t& bad_character) {
    bad_character = 0;
    if (page == nullptr) {
        if (text.size() > capacity) return std::nullopt;
        std::copy(text.begin(), text.end(), out);
        return text.size();
    }
    std::size_t written = 0, at = 0, character = 0;
    while (at < text.size()) {
        const std::uint32_t c = NextCodePoint(text, at);
        ++character;
        char bytes[2];
        const std::size_t width = EncodeCodePoint(*page, c, bytes);
        if (width == 0) bad_character = character;
        if (width == 0 || capacity - written < width) {
            common::SecureWipe(bytes);
            common::SecureWipe(out, capacity);
            return std::nullopt;
        }
        for (std::size_t i = 0; i < width; ++i) out[written++] = bytes[i];
        common::SecureWipe(bytes);
    }
    return written;
}

}  // namespace vostrel::codepage
