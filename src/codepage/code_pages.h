// The code pages names and passwords are written in, as a client under one sends them: one
// table of the library's own for each (code_page_tables.inc, made from Windows' conversion),
// used by the tool, the Python package and the WebAssembly module on every system, so all give
// the same bytes, and refuse the same characters and the same names, on Linux, on Windows and in
// a browser. Nothing of the system (iconv, GCONV_PATH, the locale, WideCharToMultiByte, Python's
// codecs) plays a part.
//
// The encodings are numbered: 0 is UTF-8, then each code page in the tables' order. Finding one
// by name, writing a text in one and naming one need no allocation and no C library (the
// WebAssembly module links this file); the std::string forms below are for the tool and Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vostrel::codepage {

// A run of characters: `count` code points from `first` on are written as the byte values from
// `bytes` on, each `width` bytes long (a two-byte value lead byte first). Every code page maps
// characters of the Basic Multilingual Plane to values of at most 16 bits, in runs of at most 256
// (a lead byte's trail bytes), so a run takes six bytes: the tables are a quarter of a megabyte
// in every build, the WebAssembly module's included.
struct CodePageRun {
    std::uint16_t first;
    std::uint16_t bytes;
    std::uint16_t width : 2;   // [1:2]
    std::uint16_t count : 14;  // [1:256]
};
static_assert(sizeof(CodePageRun) == 6);

struct CodePage {
    unsigned number;
    const CodePageRun* runs_begin;
    std::size_t runs_size;
    const char* aliases[2];
};

// The encodings: UTF-8 (0), then every code page.
std::size_t EncodingCount();
// The code page of encoding `index`; null for UTF-8 and for an index beyond the count.
const CodePage* CodePageOf(std::size_t index);

inline constexpr std::size_t kNoEncoding = static_cast<std::size_t>(-1);
// The encoding a name gives: "utf-8" (or "utf8"), "cpN" or "windows-N" for a supported code page
// N, or one of its names ("iso-8859-2", "latin1", "koi8-r", "shift_jis"...); case is ignored.
// kNoEncoding for any other name.
std::size_t FindEncodingIndex(std::string_view given);

// The longest text EncodingLabel writes: "cp28591 (iso-8859-1, latin1)" and room to spare.
inline constexpr std::size_t kEncodingLabelChars = 48;
// The name of encoding `index` ("utf-8", "cp1252") into out; its length (0 for no encoding).
std::size_t EncodingName(std::size_t index, char (&out)[kEncodingLabelChars]);
// The name and, in parentheses, the other names of encoding `index`: "cp932 (shift_jis)".
std::size_t EncodingLabel(std::size_t index, char (&out)[kEncodingLabelChars]);

// Why a name is refused, after the name: the one sentence every surface gives.
inline constexpr char kUnknownEncodingReason[] =
    "is not known: expected utf-8 or a code page (such as cp1252, latin1, iso-8859-2, koi8-r or "
    "shift_jis)";

// The bytes the code page writes for the code point c into out, lead byte first: their number
// (1 or 2), or 0 when it has none for c.
std::size_t EncodeCodePoint(const CodePage& page, std::uint32_t c, char (&out)[2]);

// Writes UTF-8 text in the code page (UTF-8 itself when page is null), into out[0, capacity).
// Returns the size written, or, on failure, nullopt with bad_character set to the 1-based number
// of the first character the code page has no bytes for (0 when the result would not fit); out
// is then wiped. text is valid UTF-8.
std::optional<std::size_t> Encode(std::string_view text, const CodePage* page, char* out,
                                  std::size_t capacity, std::size_t& bad_character);

// ---- for the tool and the Python package

// An encoding texts are written in: UTF-8 (the text as given) or a code page.
struct Encoding {
    std::string name;                 // as the user gave it, e.g. "cp1252"
    const CodePage* table = nullptr;  // null for UTF-8
    bool utf8() const { return table == nullptr; }
};

// The encoding of a name, as FindEncodingIndex finds it; nullopt for none.
inline std::optional<Encoding> FindEncoding(std::string_view given) {
    const std::size_t index = FindEncodingIndex(given);
    if (index == kNoEncoding) return std::nullopt;
    return Encoding{std::string(given), CodePageOf(index)};
}

// The supported encodings, for the help and the man page: "utf-8, cp437, cp720, ...".
inline std::string EncodingNames() {
    std::string out;
    char label[kEncodingLabelChars];
    for (std::size_t i = 0; i < EncodingCount(); ++i) {
        if (i > 0) out += ", ";
        out.append(label, EncodingLabel(i, label));
    }
    return out;
}

inline std::optional<std::size_t> Encode(std::string_view text, const Encoding& encoding, char* out,
                                         std::size_t capacity, std::size_t& bad_character) {
    return Encode(text, encoding.table, out, capacity, bad_character);
}

}  // namespace vostrel::codepage
