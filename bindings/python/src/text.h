// The texts of a call. A str is written as UTF-8 into a buffer the extension owns and, for a code
// page, written in it by the library (vostrel_encode) into a second one, each wiped when the call
// is done: nothing is cached on the caller's str, and no codec's object is made or written. A str
// of ASCII characters in UTF-8 is read in place, as is any object with the buffer protocol:
// never copied and never written.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "extension.h"

namespace vostrel::python {

// vostrel.h numbers the encodings from UTF-8, 0.
constexpr std::size_t kUtf8 = 0;

// encoding=: "utf-8" (the default) or a code page, by the names the library knows; the
// library's LookupError for any other name.
std::size_t EncodingArg(PyObject* name);

enum class StrIs { kAllowed, kRefused };
// What a str's first lone surrogate (which has no UTF-8 bytes) does: the library refuses the
// text, or the text ends there (for a reader that reads only a text's first bytes).
enum class Unwritable { kRefused, kEnds };

class TextArg {
  public:
    TextArg(PyObject* object, const char* what, std::size_t encoding, StrIs str = StrIs::kAllowed,
            Unwritable unwritable = Unwritable::kRefused);
    ~TextArg();
    TextArg(const TextArg&) = delete;
    TextArg& operator=(const TextArg&) = delete;

    std::string_view view() const { return view_; }
    // With Unwritable::kEnds: whether a lone surrogate ended the text.
    bool ended() const { return ended_ != 0; }
    // The library's refusal of the text up to and with the surrogate that ended it.
    [[noreturn]] void refuse_end() const;

  private:
    void encode(PyObject* text, std::size_t encoding, Unwritable unwritable);

    Py_buffer buffer_{};
    bool held_ = false;
    std::unique_ptr<char[]> utf8_;  // the str as UTF-8, a lone surrogate as its three bytes
    std::size_t utf8_size_ = 0;
    std::unique_ptr<char[]> encoded_;  // the library's bytes of it in a code page
    std::size_t encoded_size_ = 0;
    std::string_view view_;
    const char* what_;       // the argument's name, which the library's refusals give
    std::size_t ended_ = 0;  // the end of the surrogate that ended the text, in utf8_
};

// A str of ASCII characters as its own bytes, read in place; nullopt for any other str.
std::optional<std::string_view> AsciiOf(PyObject* text);

}  // namespace vostrel::python
