// The tool's text output: JSON strings that are valid on every input, md5sum's lines (written
// and read back), and the end of the output.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vostrel::tool {

// The length of the longest prefix of text that is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
std::size_t Utf8Prefix(std::string_view text);
inline bool IsUtf8(std::string_view text) {
    return Utf8Prefix(text) == text.size();
}

// The characters of a UTF-8 text (its bytes that are no continuation bytes): the counts and
// places messages give.
inline std::size_t CountCharacters(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// The 1-based number of the character that byte `at` of a UTF-8 text belongs to.
inline std::size_t CharacterNumber(std::string_view text, std::size_t at) {
    return CountCharacters(text.substr(0, at + 1));
}

// A JSON string: quotes, backslashes and control characters escaped, and each byte that is not
// part of well-formed UTF-8 written as U+FFFD, so the result is valid JSON on any bytes.
std::string JsonString(std::string_view text);

// A value in a message, between double quotes.
inline std::string Quoted(std::string_view text) {
    std::string out = "\"";
    out.append(text);
    return out + "\"";
}

// The bytes of text as lower-case hexadecimal, two digits a byte.
std::string HexBytes(std::string_view text);

// md5sum's line: a name with a backslash, a newline or a carriage return is escaped (\\, \n,
// \r) and the line starts with '\', exactly as coreutils' md5sum writes it.
std::string Md5sumLine(std::string_view digest, std::string_view name);

// A name as md5sum --check shows it: escaped as above, with a leading '\', when it holds a
// newline; as it is otherwise.
std::string CheckedName(std::string_view name);

// One line of a checksum list, read as md5sum --check reads it: "DIGEST  NAME" or
// "DIGEST *NAME", with a leading '\' when the name is escaped; the digest in either case.
struct ChecksumLine {
    std::string digest;  // 32 lower-case hexadecimal characters
    std::string name;
};
std::optional<ChecksumLine> ReadChecksumLine(std::string_view line);

// Flushes standard output; Failure naming the real reason when the output could not be written
// (a full disk; on Windows also a closed pipe, which kills the tool by SIGPIPE elsewhere).
void FinishOutput();

}  // namespace vostrel::tool
