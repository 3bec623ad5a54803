#include "text.h"

#include <cstring>

#include "common/wipe.h"

namespace vostrel::python {

const codepage::Encoding& Utf8() {
    static const codepage::Encoding kUtf8 = *codepage::FindEncoding("utf-8");
    return kUtf8;
}

codepage::Encoding EncodingArg(PyObject* name) {
    if (name == nullptr) return Utf8();
    if (!PyUnicode_Check(name)) TypeError("encoding: expected a str, not " + TypeName(name));
    const std::optional<std::string> text = Utf8Of(name);
    std::optional<codepage::Encoding> found;
    if (text) found = codepage::FindEncoding(*text);
    if (!found) {
        PyErr_Format(PyExc_LookupError, "encoding %R %s", name, codepage::kUnknownEncodingReason);
        throw Raised{};
    }
    return *found;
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
    if (!PyUnicode_IS_ASCII(text)) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(PyUnicode_1BYTE_DATA(text)),
                            static_cast<std::size_t>(PyUnicode_GET_LENGTH(text)));
}

std::optional<std::string> Utf8Of(PyObject* text) {
    if (const std::optional<std::string_view> ascii = AsciiOf(text)) return std::string(*ascii);
    PyObject* bytes = PyUnicode_AsUTF8String(text);
    if (bytes == nullptr) {
        PyErr_Clear();
        return std::nullopt;
    }
    std::string out(PyBytes_AS_STRING(bytes), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)));
    Py_DECREF(bytes);
    return out;
}

TextArg::TextArg(PyObject* object, const char* what, const codepage::Encoding& encoding, StrIs str,
                 Unwritable unwritable) {
    if (PyUnicode_Check(object)) {
        if (str == StrIs::kRefused) {
            TypeError(std::string(what) +
                      ": strings must be encoded first (give bytes, bytearray, memoryview or "
                      "another bytes-like object)");
        }
        encode(object, what, encoding, unwritable);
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
    if (owned_) common::SecureWipe(owned_.get(), owned_size_);
}

namespace {

// The UTF-8 bytes of c into out; 0 for a surrogate, which UTF-8 cannot write.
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
    if (c >= 0xD800 && c <= 0xDFFF) return 0;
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

}  // namespace

void TextArg::encode(PyObject* text, const char* what, const codepage::Encoding& encoding,
                     Unwritable unwritable) {
    if (encoding.utf8()) {
        if (const std::optional<std::string_view> ascii = AsciiOf(text)) {
            view_ = *ascii;
            return;
        }
    }
    Ready(text);
    const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
    const int kind = PyUnicode_KIND(text);
    const void* data = PyUnicode_DATA(text);
    // UTF-8 takes at most four bytes a character, a code page two.
    owned_size_ = static_cast<std::size_t>(length) * (encoding.utf8() ? 4 : 2);
    owned_.reset(new char[owned_size_ == 0 ? 1 : owned_size_]);
    std::size_t size = 0;
    for (Py_ssize_t i = 0; i < length; ++i) {
        const Py_UCS4 c = PyUnicode_READ(kind, data, i);
        char bytes[2];
        const std::size_t n = encoding.utf8()
                                  ? Utf8Bytes(c, owned_.get() + size)
                                  : codepage::EncodeCodePoint(*encoding.table, c, bytes);
        if (n == 0 && unwritable == Unwritable::kEnds) {
            ended_at_ = static_cast<std::size_t>(i) + 1;
            break;
        }
        if (n == 0) {
            common::SecureWipe(owned_.get(), owned_size_);
            ValueError(std::string(what) + ": character " + std::to_string(i + 1) +
                       " cannot be written in " + encoding.name);
        }
        if (!encoding.utf8()) std::memcpy(owned_.get() + size, bytes, n);
        common::SecureWipe(bytes);
        size += n;
    }
    view_ = {owned_.get(), size};
}

}  // namespace vostrel::python
