// The characters of a text read as UTF-8, the counts and places that messages give: a lead byte
// with the continuation bytes it announces is one character, and so is every other byte (ASCII,
// or one that belongs to no such sequence), so a text that is not UTF-8 counts its bytes.
#pragma once

#include <cstddef>

namespace vostrel::common {

constexpr std::size_t CountCharacters(const char* text, std::size_t size) {
    const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t n = 0;
    for (std::size_t i = 0; i < size; ++n) {
        const unsigned lead = byte(i++);
        const std::size_t more = lead >= 0xF0 && lead <= 0xF4   ? 3
                                 : lead >= 0xE0 && lead <= 0xEF ? 2
                                 : lead >= 0xC2 && lead <= 0xDF ? 1
                                                                : 0;
        for (std::size_t k = 0; k < more && i < size && (byte(i) & 0xC0) == 0x80; ++k) ++i;
    }
    return n;
}

// The 1-based number of the character that byte at belongs to.
constexpr std::size_t CharacterNumber(const char* text, std::size_t at) {
    return CountCharacters(text, at + 1);
}

static_assert(CountCharacters("a\xC3\xA9\xE2\x82\xAC", 6) == 3 &&
              CountCharacters("\xFF\xFF", 2) == 2);
static_assert(CharacterNumber("\xC3\xA9g", 2) == 2);

}  // namespace vostrel::common
