// The secrets of the tool, the password and the key: where each comes from, read into storage
// of its own that is wiped when it goes, and never named in a message.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "args.h"
#include "common/wipe.h"
#include "terminal.h"
#include "vostrel/vostrel.hpp"

namespace vostrel::tool {

inline constexpr std::size_t kMaxPasswordBytes = 4096;
inline constexpr std::size_t kMaxKeyLine = 64;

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

using PasswordText = Secret<kMaxPasswordBytes>;

// --key's value, taken by the parser where it reads it: the one copy is kept here until the key
// is read, and every copy of the command line shows a placeholder instead.
void TakeKeyText(std::string_view text);

// A key in use, wiped when it goes.
struct KeyInUse {
    std::optional<vostrel::Key> key;
    KeyInUse() = default;
    KeyInUse(const KeyInUse&) = delete;
    KeyInUse& operator=(const KeyInUse&) = delete;
    ~KeyInUse() {
        if (key) common::SecureWipe(&*key, sizeof *key);
    }
};

// The key options of a command, and the password options.
const std::vector<OptionSyntax>& KeyOptions();
const std::vector<OptionSyntax>& PasswordOptions();

// Whether the command's key option reads standard input (--key-file -, or a terminal there).
bool KeyReadsStdin(const Parsed& parsed);
// Reads the key the options name, if any: --key, --key-file or --key-env, strictly (twelve
// hexadecimal digits, either case) or, with --lenient-key, as the DLL reads a key text.
void ReadKey(const Parsed& parsed, KeyInUse& out);

// Whether the password comes from standard input (as it does unless --password-file names a
// file).
bool PasswordReadsStdin(const Parsed& parsed);
// Checks what can be checked before anything is read.
void CheckPasswordOptions(const Parsed& parsed);
// Reads the password: at a prompt on a terminal (any source that is a terminal), or the first
// line of standard input or of a file. The same rules for every source: a line ends at a newline
// (a carriage return before it is dropped), a leading UTF-8 byte-order mark is dropped, an empty
// line or an empty source is the empty password, and a line beyond kMaxPasswordBytes and a zero
// byte are refused.
void ReadPassword(const Parsed& parsed, PasswordText& out);

}  // namespace vostrel::tool
