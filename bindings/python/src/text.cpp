#include "text.h"

#include <memory>

namespace vostrel::python {

std::size_t EncodingArg(PyObject* name) {
    if (name == nullptr) return kUtf8;
    if (!PyUnicode_Check(name)) TypeError("encoding: expected a str, not " + TypeName(name));
    const std::string text = Utf8Of(name);
    std::size_t index = 0;
    vostrel_error error;
    Check(vostrel_encoding_find(text.data(), text.size(), &index, &error), error);
    return index;
}

// A str made by the legacy C API gets its canonical form before it is read (Python 3.12 has
// no other kind).
void Ready(PyObject* text) {
#if PY_VERSION_HEX < 0x030C0000
    if (PyUnicode_READY(text) != 0) throw Raised{};
#else
    (void)text;
#endif
}

std::optional<std::string_view> AsciiOf(PyObject* text) {
    Ready(text);
    // An ASCII str stores one byte a character, identical to its UTF-8 form, so the view needs no
    // conversion; it borrows the str's memory.
    if (!PyUnicode_IS_ASCII(text)) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(PyUnicode_1BYTE_DATA(text)),
                            static_cast<std::size_t>(PyUnicode_GET_LENGTH(text)));
}

std::string Utf8Of(PyObject* text) {
    if (const std::optional<std::string_view> ascii = AsciiOf(text)) return std::string(*ascii);
    PyObject* bytes = PyUnicode_AsEncodedString(text, "utf-8", "surrogatepass");
    if (bytes == nullptr) throw Raised{};
    std::string out(PyBytes_AS_STRING(bytes), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)));
    Py_DECREF(bytes);
    return out;
}

TextArg::TextArg(PyObject* object, const char* what, std::size_t encoding, StrIs str,
                 Unwritable unwritable)
    : what_(what) {
    if (PyUnicode_Check(object)) {
        if (str == StrIs::kRefused) {
            TypeError(std::string(what) +
                      ": strings must be encoded first (give bytes, bytearray, memoryview or "
                      "another bytes-like object)");
        }
        encode(object, encoding, unwritable);
        return;
    }
    if (!PyObject_CheckBuffer(object)) {
        TypeError(std::string(what) + ": expected " +
                  (str == StrIs::kAllowed ? "str or a bytes-like object" : "a bytes-like object") +
                  ", not " + TypeName(object));
    }
    if (PyObject_GetBuffer(object, &buffer_, PyBUF_SIMPLE) != 0) {
        // A buffer that is not contiguous is refused in the package's words; any other failure
        // (a released memoryview, say) is the object's own, as hashlib reports it.
        if (!PyErr_ExceptionMatches(PyExc_BufferError)) throw Raised{};
        PyErr_Clear();
        TypeError(std::string(what) + ": the buffer is not one contiguous run of bytes");
    }
    held_ = true;
    view_ = {static_cast<const char*>(buffer_.buf), static_cast<std::size_t>(buffer_.len)};
}

TextArg::~TextArg() {
    if (held_) PyBuffer_Release(&buffer_);
    if (utf8_) vostrel_wipe(utf8_.get(), utf8_size_);
    if (encoded_) vostrel_wipe(encoded_.get(), encoded_size_);
}

namespace {

// The UTF-8 bytes of c into out (a lone surrogate as its three bytes, which are no UTF-8).
std::size_t Utf8Bytes(Py_UCS4 c, char* out) {
    const auto byte = [](Py_UCS4 v) { return static_cast<char>(v); };
    if (c < 0x80) {
        out[0] = byte(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = byte(0xC0 | c >> 6);
        out[1] = byte(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = byte(0xE0 | c >> 12);
        out[1] = byte(0x80 | (c >> 6 & 0x3F));
        out[2] = byte(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = byte(0xF0 | c >> 18);
    out[1] = byte(0x80 | (c >> 12 & 0x3F));
    out[2] = byte(0x80 | (c >> 6 & 0x3F));
    out[3] = byte(0x80 | (c & 0x3F));
    return 4;
}

bool IsSurrogate(Py_UCS4 c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

}  // namespace

void TextArg::encode(PyObject* text, std::size_t encoding, Unwritable unwritable) {
    const std::optional<std::string_view> ascii = AsciiOf(text);
    if (ascii && encoding == kUtf8) {
        view_ = *ascii;
        return;
    }
    std::string_view utf8;
    if (ascii) {
        utf8 = *ascii;
    } else {
        const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
        const int kind = PyUnicode_KIND(text);
        const void* data = PyUnicode_DATA(text);
        // UTF-8 takes at most four bytes a character.
        utf8_size_ = static_cast<std::size_t>(length) * 4;
        utf8_.reset(new char[utf8_size_]);
        std::size_t size = 0;
        std::size_t before_surrogate = 0;
        for (Py_ssize_t i = 0; i < length; ++i) {
            const Py_UCS4 c = PyUnicode_READ(kind, data, i);
            if (IsSurrogate(c) && ended_ == 0) before_surrogate = size;
            size += Utf8Bytes(c, utf8_.get() + size);
            if (IsSurrogate(c) && ended_ == 0) ended_ = size;
        }
        if (ended_ != 0 && unwritable == Unwritable::kEnds) {
            // A reader of the first bytes reads those before it; refuse_end names it.
            view_ = {utf8_.get(), before_surrogate};
            return;
        }
        ended_ = 0;
        utf8 = {utf8_.get(), size};
    }
    // The library writes the text in the encoding, or refuses it (a lone surrogate is no UTF-8;
    // a character may have no bytes in a code page). A code page takes at most two bytes for a
    // character, of which UTF-8 takes at least one.
    encoded_size_ = utf8.size() * 2 + 1;
    encoded_.reset(new char[encoded_size_]);
    std::size_t length = 0;
    vostrel_error error;
    Check(vostrel_encode(encoding, what_, utf8.data(), utf8.size(), encoded_.get(), encoded_size_,
                         &length, &error),
          error);
    view_ = {encoded_.get(), length};
}

void TextArg::refuse_end() const {
    const std::unique_ptr<char[]> out(new char[ended_]);
    std::size_t length = 0;
    vostrel_error error;
    const int status =
        vostrel_encode(kUtf8, what_, utf8_.get(), ended_, out.get(), ended_, &length, &error);
    vostrel_wipe(out.get(), ended_);
    if (status == VOSTREL_OK) {
        // Unreachable: the text's last bytes are a surrogate's.
        PyErr_SetString(PyExc_SystemError, "the library took a lone surrogate as UTF-8");
        throw Raised{};
    }
    Refused(error);
}

}  // namespace vostrel::python
