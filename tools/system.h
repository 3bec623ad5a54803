// What the tool needs of its platform: its arguments and file names as UTF-8, text encodings,
// a terminal without echo, and secrets read into bounded buffers that are wiped after use.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/wipe.h"

namespace vostrel::tool {

// A secret of at most Capacity bytes, NUL-terminated, in storage of its own that is wiped when
// it goes: it never grows, moves or leaves a copy on the heap.
template <std::size_t Capacity>
class Secret {
  public:
    Secret() = default;
    ~Secret() { common::SecureWipe(bytes_); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    static constexpr std::size_t capacity() { return Capacity; }
    char* data() { return bytes_; }
    const char* c_str() const { return bytes_; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {bytes_, size_}; }
    void wipe() {
        common::SecureWipe(bytes_);
        size_ = 0;
    }
    // Sets the size after data() was written; n is at most Capacity.
    void resize(std::size_t n) {
        size_ = n;
        bytes_[n] = '\0';
    }

  private:
    char bytes_[Capacity + 1]{};
    std::size_t size_ = 0;
};

enum class LineRead { kLine, kNothing, kTooLong };

// Reads one line (ended by \n, \r\n or the end of the stream; the ending is dropped) into
// buffer[0, capacity), a byte at a time: the stream is made unbuffered first, so stdio keeps
// no copy, and reading stops one byte past capacity. kNothing when the stream is at its end.
// Call it before anything else reads the stream.
LineRead ReadLine(std::FILE* stream, char* buffer, std::size_t capacity, std::size_t& size);

template <std::size_t Capacity>
LineRead ReadLine(std::FILE* stream, Secret<Capacity>& out) {
    std::size_t size = 0;
    const LineRead result = ReadLine(stream, out.data(), Capacity, size);
    out.resize(result == LineRead::kLine ? size : 0);
    return result;
}

// Whether standard input is a terminal (a console on Windows).
bool StdinIsTerminal();

// Prompts on standard error, then reads one line from the terminal with echo off (echo is off
// before the prompt appears, so nothing typed after it is shown). On a Windows console the
// line is read as UTF-16 and stored as UTF-8.
LineRead ReadSecretFromTerminal(const char* prompt, char* buffer, std::size_t capacity,
                                std::size_t& size);

template <std::size_t Capacity>
LineRead ReadSecretFromTerminal(const char* prompt, Secret<Capacity>& out) {
    std::size_t size = 0;
    const LineRead result = ReadSecretFromTerminal(prompt, out.data(), Capacity, size);
    out.resize(result == LineRead::kLine ? size : 0);
    return result;
}

// Standard input as bytes: no line-ending translation on Windows.
void SetStdinBinary();

// The command line as UTF-8: argv itself on POSIX, the UTF-16 command line on Windows.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Wipes argv[index] from its offset on: the text the system shows as this process's command
// line (/proc/<pid>/cmdline). A secret typed there is visible to other users until then.
void WipeArgument(int argc, char** argv, std::size_t index, std::size_t offset);

// Keeps this process's memory from other processes and core dumps while it holds secrets: on
// Linux it is made not dumpable (no ptrace attach, no /proc/<pid>/mem for the same user) and its
// core limit is set to 0.
void ProtectProcessMemory();

// fopen for a UTF-8 file name.
std::FILE* OpenFile(const std::string& utf8_name, const char* mode);

// A code page to write names and passwords in, as a client under it sends them.
struct Encoding {
    std::string name;            // as the user gave it, e.g. "cp1252"
    unsigned code_page = 65001;  // the Windows code page; 65001 is UTF-8
    std::string iconv_name;      // e.g. "CP1252"
    bool utf8() const { return code_page == 65001; }
};

// "utf-8" (or "utf8"), "cpN" or "windows-N", "iso-8859-N", "latin1"; case is ignored.
// nullopt for any other name, or for a code page this system cannot convert to.
std::optional<Encoding> FindEncoding(std::string_view given);

// Writes UTF-8 text in the encoding, into out[0, capacity). Returns the size written, or, on
// failure, nullopt with bad_character set to the 1-based number of the first character the
// code page has no byte for (0 when the result would not fit). text is valid UTF-8.
std::optional<std::size_t> Encode(std::string_view text, const Encoding& encoding, char* out,
                                  std::size_t capacity, std::size_t& bad_character);

}  // namespace vostrel::tool
