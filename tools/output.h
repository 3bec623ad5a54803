// The tool's output: one writer of records (text or JSON), md5sum's lines (written and read
// back), and the end of the output, which leaves no copy of it in the process.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vostrel::tool {

// The length of the longest prefix of text that is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
std::size_t Utf8Prefix(std::string_view text);
inline bool IsUtf8(std::string_view text) {
    return Utf8Prefix(text) == text.size();
}

// One record of output, written to standard output as it is built, with no copy of its values
// (a password string among them) on the heap. With --json it is one JSON object on a line, its
// fields in the order given; strings are valid JSON on any bytes (quotes, backslashes and
// control characters escaped, each byte that is not part of well-formed UTF-8 written as
// U+FFFD). Else it is text: lines of their own, or columns of a label and its text. Each call
// writes in one of the two forms only, so a command states both.
class Record {
  public:
    explicit Record(bool json) : json_(json) {}
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // JSON fields.
    Record& string(std::string_view name, std::string_view value);
    template <std::integral T>
    Record& integer(std::string_view name, T value) {
        return raw(name, std::to_string(value));
    }
    Record& boolean(std::string_view name, bool value) {
        return raw(name, value ? "true" : "false");
    }
    Record& strings(std::string_view name, const std::vector<std::string>& values);
    // A field that is an object: the fields up to end_object() are its own.
    Record& object(std::string_view name);
    Record& end_object();

    // Text.
    Record& line(std::string_view text, char end = '\n');
    Record& column(std::string_view label, std::string_view text);

    // The end of the record: the JSON object's brace and its line.
    void end();

  private:
    Record& raw(std::string_view name, std::string_view json);
    Record& name(std::string_view name);
    bool json_;
    bool first_ = true;  // no field yet in the innermost object
};

// The bytes of text as lower-case hexadecimal, two digits a byte.
std::string HexBytes(std::string_view text);

// How md5sum writes a digest: "DIGEST  NAME", "DIGEST *NAME" (-b) or "MD5 (NAME) = DIGEST"
// (--tag); with -z the line ends with a zero byte, not a newline, and no name is escaped.
struct Md5sumStyle {
    bool tag = false;
    bool binary = false;
    bool zero = false;
};

// md5sum's line, without its end: a name with a backslash, a newline or a carriage return is
// escaped (\\, \n, \r) and the line starts with '\', exactly as coreutils' md5sum writes it.
std::string Md5sumLine(std::string_view digest, std::string_view name,
                       const Md5sumStyle& style = {});

// A name as md5sum --check shows it: escaped as above, with a leading '\', when it holds a
// newline; as it is otherwise.
std::string CheckedName(std::string_view name);

// One line of a checksum list, read as md5sum --check reads it: "DIGEST  NAME", "DIGEST *NAME",
// "DIGEST NAME" or md5sum --tag's "MD5 (NAME) = DIGEST", after any spaces and tabs, with a
// leading '\' when the name is escaped; the digest in either case, and a tab for the blank
// after it as well as a space. form is the run's, from one line to the next: the first line
// with one blank (or with a name of one character) after the digest makes every later one read
// so, " a" and "*a" names of their own, and the first with two characters makes one blank an
// improperly formatted line.
struct ChecksumLine {
    std::string digest;  // 32 lower-case hexadecimal characters
    std::string name;
};
enum class ChecksumForm { kUnknown, kTwoCharacters, kOneBlank };
std::optional<ChecksumLine> ReadChecksumLine(std::string_view line, ChecksumForm& form);

// Standard output into a buffer of the tool's own, which FlushOutput wipes: no copy of what was
// written (a password string) stays in the process. Called before anything is written.
void StartOutput();

// Writes what standard output holds and wipes its buffer: at the end, and before a message on
// standard error, so the two appear in the order they were written.
void FlushOutput();

// FlushOutput, then Failure naming the real reason when the output could not be written (a full
// disk; on Windows also a closed pipe, which kills the tool by SIGPIPE elsewhere).
void FinishOutput();

// A message on standard error, after what standard output holds: "vostrel: " and one line.
void Warn(std::string_view message);

}  // namespace vostrel::tool
