// The code pages names and passwords are written in, as a client under one sends them: one
// table of the library's own for each (code_page_tables.inc, made from Windows' conversion),
// used by the tool and the Python package on every system, so both give the same bytes, and
// refuse the same characters, on Linux and on Windows. Nothing of the system (iconv, GCONV_PATH,
// the locale, WideCharToMultiByte, Python's codecs) plays a part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vostrel::codepage {

// A run of characters: `count` code points from `first` on are written as the byte values from
// `bytes` on, each `width` bytes long (a two-byte value lead byte first).
struct CodePageRun {
    unsigned first;
    unsigned bytes;
    unsigned char width;
    unsigned count;
};

struct CodePage {
    unsigned number;
    const CodePageRun* runs_begin;
    std::size_t runs_size;
    const char* aliases[2];
};

// An encoding texts are written in: UTF-8 (the text as given) or a code page.
struct Encoding {
    std::string name;                 // as the user gave it, e.g. "cp1252"
    const CodePage* table = nullptr;  // null for UTF-8
    bool utf8() const { return table == nullptr; }
};

// "utf-8" (or "utf8"), "cpN" or "windows-N" for a supported code page N, or one of its names
// ("iso-8859-2", "latin1", "koi8-r", "shift_jis"...); case is ignored. nullopt otherwise.
std::optional<Encoding> FindEncoding(std::string_view given);

// The bytes the code page writes for the code point c into out, lead byte first: their number
// (1 or 2), or 0 when it has none for c.
std::size_t EncodeCodePoint(const CodePage& page, std::uint32_t c, char (&out)[2]);

// The supported encodings, for the help and the man page: "utf-8, cp437, cp720, ...".
std::string EncodingNames();

// Writes UTF-8 text in the encoding, into out[0, capacity). Returns the size written, or, on
// failure, nullopt with bad_character set to the 1-based number of the first character the code
// page has no bytes for (0 when the result would not fit). text is valid UTF-8.
std::optional<std::size_t> Encode(std::string_view text, const Encoding& encoding, char* out,
                                  std::size_t capacity, std::size_t& bad_character);

}  // namespace vostrel::codepage
