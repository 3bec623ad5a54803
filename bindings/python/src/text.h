// The texts of a call. A str is written in the call's encoding (UTF-8, or one of the library's
// code pages, the tool's own tables) into a buffer the extension owns, wiped when the call is
// done: nothing is cached on the caller's str, and no codec's object is made or written. A str
// of ASCII characters in UTF-8 is read in place, as is any object with the buffer protocol:
// never copied and never written.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "codepage/code_pages.h"
#include "extension.h"

namespace vostrel::python {

// encoding=: "utf-8" (the default) or a code page, by the names the tool takes; LookupError
// for any other name.
codepage::Encoding EncodingArg(PyObject* name);
// The default, UTF-8.
const codepage::Encoding& Utf8();

enum class StrIs { kAllowed, kRefused };
// What a str's first character that the encoding cannot write does: refuse the text, or end it
// there (for a reader that reads only a text's first characters).
enum class Unwritable { kRefused, kEnds };

class TextArg {
  public:
    TextArg(PyObject* object, const char* what, const codepage::Encoding& encoding,
            StrIs str = StrIs::kAllowed, Unwritable unwritable = Unwritable::kRefused);
    ~TextArg();
    TextArg(const TextArg&) = delete;
    TextArg& operator=(const TextArg&) = delete;

    std::string_view view() const { return view_; }
    // With Unwritable::kEnds: the place (from 1) of the character that ended the text, or 0.
    std::size_t ended_at() const { return ended_at_; }

  private:
    void encode(PyObject* text, const char* what, const codepage::Encoding& encoding,
                Unwritable unwritable);

    Py_buffer buffer_{};
    bool held_ = false;
    std::unique_ptr<char[]> owned_;
    std::size_t owned_size_ = 0;
    std::string_view view_;
    std::size_t ended_at_ = 0;
};

// A str of ASCII characters as its own bytes, read in place; nullopt for any other str.
std::optional<std::string_view> AsciiOf(PyObject* text);

}  // namespace vostrel::python
