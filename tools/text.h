// The tool's text output: JSON strings that are valid on every input, and md5sum's lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vostrel::tool {

// The length of the longest prefix of text that is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
std::size_t Utf8Prefix(std::string_view text);
inline bool IsUtf8(std::string_view text) {
    return Utf8Prefix(text) == text.size();
}

// A JSON string: quotes, backslashes and control characters escaped, and each byte that is not
// part of well-formed UTF-8 written as U+FFFD, so the result is valid JSON on any bytes.
std::string JsonString(std::string_view text);

// The bytes of text as lower-case hexadecimal, two digits a byte.
std::string HexBytes(std::string_view text);

// md5sum's line: a name with a backslash or newline is escaped and the line starts with '\'.
std::string Md5sumLine(std::string_view digest, std::string_view name);

}  // namespace vostrel::tool
