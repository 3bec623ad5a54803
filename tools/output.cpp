#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "common/hex.h"
#include "status.h"

namespace vostrel::tool {
namespace {

// The length of the well-formed UTF-8 sequence at the start of s, or 0.
std::size_t SequenceLength(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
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
            text.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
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

namespace {

// The name escaped as md5sum escapes it, and whether it needed escaping.
std::string Escaped(std::string_view name, bool& escaped) {
    std::string out;
    escaped = false;
    for (const char c : name) {
        if (c == '\\' || c == '\n' || c == '\r') {
            out += '\\';
            out += c == '\\' ? '\\' : c == '\n' ? 'n' : 'r';
            escaped = true;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string Md5sumLine(std::string_view digest, std::string_view name) {
    bool escaped = false;
    const std::string text = Escaped(name, escaped);
    std::string line(escaped ? "\\" : "");
    line.append(digest).append("  ").append(text);
    return line;
}

std::string CheckedName(std::string_view name) {
    if (name.find('\n') == std::string_view::npos) return std::string(name);
    bool escaped = false;
    std::string out(1, '\\');
    out += Escaped(name, escaped);
    return out;
}

std::optional<ChecksumLine> ReadChecksumLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool escaped = !line.empty() && line.front() == '\\';
    if (escaped) line.remove_prefix(1);
    if (line.size() < 35 || line[32] != ' ' || (line[33] != ' ' && line[33] != '*')) {
        return std::nullopt;
    }
    ChecksumLine result;
    for (std::size_t i = 0; i < 32; ++i) {
        const int v = common::HexDigitValue(line[i]);
        if (v < 0) return std::nullopt;
        result.digest += common::kLowerHexDigits[v];
    }
    const std::string_view name = line.substr(34);
    if (!escaped) {
        result.name = std::string(name);
        return result;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            result.name += name[i];
            continue;
        }
        if (++i == name.size()) return std::nullopt;
        if (name[i] == '\\') {
            result.name += '\\';
        } else if (name[i] == 'n') {
            result.name += '\n';
        } else if (name[i] == 'r') {
            result.name += '\r';
        } else {
            return std::nullopt;
        }
    }
    return result;
}

void FinishOutput() {
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return;
    std::string reason = std::strerror(errno);
#if defined(_WIN32)
    // The C runtime reports a write to a closed pipe as EINVAL; the system says what it was.
    const DWORD error = GetLastError();
    if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) {
        reason = std::strerror(EPIPE);
    }
#endif
    throw Failure("write error: " + reason);
}

}  // namespace vostrel::tool
