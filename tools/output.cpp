#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "common/hex.h"
#include "common/wipe.h"
#include "status.h"
#include "system.h"

namespace vostrel::tool {
namespace {

// The length of the well-formed UTF-8 sequence at the start of s, or 0.
std::size_t SequenceLength(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // The text must not be empty; both callers loop only while bytes remain.
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t n;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // C0 and C1 are left out because they could only start overlong forms of ASCII, and F5 and up
    // because they pass U+10FFFF.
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
    // The size is tested first, so a sequence cut off by the end of the text gives 0 without a
    // read past it.
    if (s.size() < n || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    return n;
}

}  // namespace

// Steps from sequence to sequence and stops at the first malformed byte: "ab" followed by the byte
// FF gives 2.
std::size_t Utf8Prefix(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t n = SequenceLength(text.substr(at));
        if (n == 0) break;
        at += n;
    }
    return at;
}

namespace {

void Write(std::string_view text) {
    // The result can be dropped here because stdio keeps an error flag on the stream, which
    // FinishOutput asks for.
    static_cast<void>(std::fwrite(text.data(), 1, text.size(), stdout));
}

// A JSON string, written a piece at a time.
void WriteJsonString(std::string_view text) {
    Write("\"");
    while (!text.empty()) {
        const std::size_t n = SequenceLength(text);
        const auto c = static_cast<unsigned char>(text[0]);
        // Just one byte is skipped, so decoding resumes at the next: a sequence cut short as E2 82
        // comes out as two replacement characters.
        if (n == 0) {
            Write("\\ufffd");
            text.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            const char escape[2] = {'\\', static_cast<char>(c)};
            Write({escape, 2});
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            static_cast<void>(
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c)));
            Write(escape);
        } else {
            Write(text.substr(0, n));
        }
        text.remove_prefix(n);
    }
    Write("\"");
}

}  // namespace

// The opening brace is written late, with the first field, and first_ decides between it and a
// comma. Thus object("a"), integer("b", 1), end_object() and end() give {"a": {"b": 1}}.
Record& Record::name(std::string_view name) {
    Write(first_ ? "{" : ", ");
    first_ = false;
    WriteJsonString(name);
    Write(": ");
    return *this;
}

// The value goes out verbatim, so it has to be valid JSON already, as the digits and the true or
// false of integer and boolean are.
Record& Record::raw(std::string_view name, std::string_view json) {
    if (!json_) return *this;
    this->name(name);
    Write(json);
    return *this;
}

Record& Record::string(std::string_view name, std::string_view value) {
    if (!json_) return *this;
    this->name(name);
    WriteJsonString(value);
    return *this;
}

Record& Record::strings(std::string_view name, const std::vector<std::string>& values) {
    if (!json_) return *this;
    this->name(name);
    Write("[");
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) Write(", ");
        WriteJsonString(values[i]);
    }
    Write("]");
    return *this;
}

Record& Record::object(std::string_view name) {
    if (!json_) return *this;
    this->name(name);
    // One flag serves any depth: the enclosing object holds at least this field, so end_object can
    // set it back to false without having saved it.
    first_ = true;
    return *this;
}

Record& Record::end_object() {
    if (!json_) return *this;
    // With no field since object(), the opening brace is still unwritten, so both are written
    // here.
    Write(first_ ? "{}" : "}");
    first_ = false;
    return *this;
}

Record& Record::line(std::string_view text, char end) {
    if (json_) return *this;
    Write(text);
    Write({&end, 1});
    return *this;
}

Record& Record::column(std::string_view label, std::string_view text) {
    if (json_) return *this;
    constexpr std::size_t kColumn = 12;
    Write(label);
    // Pads the label to 12 characters; a label of 12 or more runs straight into its text.
    for (std::size_t n = label.size(); n < kColumn; ++n) Write(" ");
    return line(text);
}

// The caller has to make this call, as no destructor closes the JSON object. Text records need
// nothing more, since line() has ended each line.
void Record::end() {
    if (json_) Write(first_ ? "{}\n" : "}\n");
}

std::string HexBytes(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const unsigned byte = static_cast<unsigned char>(c);
        out += common::HexDigitChar(byte >> 4);
        out += common::HexDigitChar(byte & 15u);
    }
    return out;
}

namespace {

// The name escaped as md5sum escapes it, and whether it needed escaping.
std::string Escaped(std::string_view name, bool& escaped) {
    std::string out;
    escaped = false;
    for (const char c : name) {
        // The backslash is escaped too, or a name holding a real backslash and n would read back
        // as a newline.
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

std::string Md5sumLine(std::string_view digest, std::string_view name, const Md5sumStyle& style) {
    bool escaped = false;
    const std::string text = style.zero ? std::string(name) : Escaped(name, escaped);
    std::string line(escaped ? "\\" : "");
    if (style.tag) return line.append("MD5 (").append(text).append(") = ").append(digest);
    return line.append(digest).append(style.binary ? " *" : "  ").append(text);
}

std::string CheckedName(std::string_view name) {
    // Only a newline triggers escaping here, unlike in Md5sumLine, but then backslashes and
    // carriage returns are escaped as well.
    if (name.find('\n') == std::string_view::npos) return std::string(name);
    bool escaped = false;
    std::string out(1, '\\');
    out += Escaped(name, escaped);
    return out;
}

namespace {

// A name as md5sum --check unescapes it (\\, \n and \r); nullopt for any other escape.
std::optional<std::string> Unescaped(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            out += name[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash at the very end has none and
        // makes the name unreadable.
        if (++i == name.size()) return std::nullopt;
        if (name[i] == '\\') {
            out += '\\';
        } else if (name[i] == 'n') {
            out += '\n';
        } else if (name[i] == 'r') {
            out += '\r';
        } else {
            return std::nullopt;
        }
    }
    return out;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// 32 hexadecimal digits, either case, written in lower case.
std::optional<std::string> ReadDigest(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    std::string digest;
    for (const char c : text) {
        const int v = common::HexDigitValue(c);
        if (v < 0) return std::nullopt;
        digest += common::HexDigitChar(static_cast<unsigned>(v));
    }
    return digest;
}

}  // namespace

std::optional<ChecksumLine> ReadChecksumLine(std::string_view line, ChecksumForm& form) {
    // md5sum finds the parts in the whole line, then reads each as a C string: up to a zero byte.
    const auto text = [](std::string_view part) { return part.substr(0, part.find('\0')); };
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    const bool escaped = !line.empty() && line.front() == '\\';
    if (escaped) line.remove_prefix(1);
    std::optional<std::string> digest, name;
    if (line.substr(0, 3) == "MD5") {
        // md5sum --tag's line: MD5 (NAME) = DIGEST, the name up to the last ')'.
        line.remove_prefix(3);
        if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (line.empty() || line.front() != '(') return std::nullopt;
        line.remove_prefix(1);
        const std::size_t close = line.rfind(')');
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view rest = line.substr(close + 1);
        while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
        if (rest.empty() || rest.front() != '=') return std::nullopt;
        rest.remove_prefix(1);
        while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
        digest = ReadDigest(text(rest));
        const std::string_view named = text(line.substr(0, close));
        name = escaped ? Unescaped(named) : std::string(named);
    } else {
        // DIGEST, a blank, then " NAME" or "*NAME", or NAME alone: the first line read decides
        // which for every line after it.
        if (line.size() < 34 || !IsBlank(line[32])) return std::nullopt;
        digest = ReadDigest(line.substr(0, 32));
        if (!digest) return std::nullopt;
        std::size_t at = 33;
        if (line.size() == 34 || (line[33] != ' ' && line[33] != '*')) {
            if (form == ChecksumForm::kTwoCharacters) return std::nullopt;
            form = ChecksumForm::kOneBlank;
        } else if (form != ChecksumForm::kOneBlank) {
            form = ChecksumForm::kTwoCharacters;
            at = 34;
        }
        const std::string_view named = text(line.substr(at));
        name = escaped ? Unescaped(named) : std::string(named);
    }
    if (!digest || !name) return std::nullopt;
    return ChecksumLine{*digest, *name};
}

namespace {

// Static, because stdio goes on using the buffer until the process ends.
char g_output[1 << 16];

}  // namespace

void StartOutput() {
    // setvbuf has to come before any other operation on the stream. With full buffering, output
    // waits for a flush or a full buffer, even on a terminal.
    static_cast<void>(std::setvbuf(stdout, g_output, _IOFBF, sizeof g_output));
}

void FlushOutput() {
    // The flush comes before the wipe, which would otherwise erase output still waiting to be
    // written.
    static_cast<void>(std::fflush(stdout));
    common::SecureWipe(g_output, sizeof g_output);
    // The copy into the buffer went through vector registers.
    ClearScratchRegisters();
}

void FinishOutput() {
    // ferror also catches a write that failed earlier, when the buffer filled up, even if this
    // last flush succeeds.
    const bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    // Saved at once, since the calls in FlushOutput may change it.
    const int error = errno;
#if defined(_WIN32)
    const DWORD system_error = GetLastError();
#endif
    FlushOutput();
    if (written) return;
    std::string reason = std::strerror(error);
#if defined(_WIN32)
    // The C runtime reports a write to a closed pipe as EINVAL; the system says what it was.
    if (system_error == ERROR_NO_DATA || system_error == ERROR_BROKEN_PIPE ||
        system_error == ERROR_PIPE_NOT_CONNECTED) {
        reason = std::strerror(EPIPE);
    }
#endif
    throw Failure("write error: " + reason);
}

void Warn(std::string_view message) {
    FlushOutput();
    // The precision bounds the print, because a string_view need not end in a zero byte.
    static_cast<void>(
        std::fprintf(stderr, "vostrel: %.*s\n", static_cast<int>(message.size()), message.data()));
}

}  // namespace vostrel::tool
