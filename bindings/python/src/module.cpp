// vostrel._vostrel: the C++ API of VostrelLib for Python, with the core compiled in. The package
// re-exports the password functions, Key and Digester from here as they are.
//
// Texts: a str is encoded (UTF-8 from the str's own cache, any other encoding into a bytes object
// of ours, wiped when the call is done); any other object with the buffer protocol is read in
// place, never copied and never written. The GIL is released while the core works on more than
// 2 KiB, as hashlib releases it.
//
// Errors are the package's own: TypeError for a wrong type, ValueError for a wrong value,
// LookupError for an unknown encoding; no message, argument or chained exception holds a
// password or a key.
#include <Python.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/hex.h"
#include "common/wipe.h"
#include "password/password.h"
#include "vostrel/vostrel.hpp"

namespace py = pybind11;

namespace {

constexpr std::size_t kReleaseAbove = 2048;
constexpr std::int32_t kDefaultVersion = 0x104001;

std::string TypeName(py::handle object) {
    return Py_TYPE(object.ptr())->tp_name;
}

// A text argument for the length of a call.
class TextArg {
  public:
    TextArg(py::handle object, const char* what, const char* encoding, bool allow_str = true) {
        if (PyUnicode_Check(object.ptr())) {
            if (!allow_str) {
                throw py::type_error(std::string(what) +
                                     ": strings must be encoded first (give bytes, bytearray, "
                                     "memoryview or another bytes-like object)");
            }
            encode(object, what, encoding);
            return;
        }
        if (!PyObject_CheckBuffer(object.ptr())) {
            throw py::type_error(
                std::string(what) + ": expected " +
                (allow_str ? "str or a bytes-like object" : "a bytes-like object") + ", not " +
                TypeName(object));
        }
        if (PyObject_GetBuffer(object.ptr(), &buffer_, PyBUF_SIMPLE) != 0) {
            PyErr_Clear();
            throw py::type_error(std::string(what) +
                                 ": the buffer is not one contiguous run of bytes");
        }
        held_ = true;
        view_ = {static_cast<const char*>(buffer_.buf), static_cast<std::size_t>(buffer_.len)};
    }
    ~TextArg() {
        if (held_) PyBuffer_Release(&buffer_);
        if (encoded_ != nullptr) {
            vostrel::common::SecureWipe(PyBytes_AS_STRING(encoded_),
                                        static_cast<std::size_t>(PyBytes_GET_SIZE(encoded_)));
            Py_DECREF(encoded_);
        }
    }
    TextArg(const TextArg&) = delete;
    TextArg& operator=(const TextArg&) = delete;

    std::string_view view() const { return view_; }

  private:
    void encode(py::handle text, const char* what, const char* encoding) {
        if (std::strcmp(encoding, "utf-8") == 0) {
            Py_ssize_t size = 0;
            const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
            if (data != nullptr) {
                view_ = {data, static_cast<std::size_t>(size)};
                return;
            }
        } else {
            encoded_ = PyUnicode_AsEncodedString(text.ptr(), encoding, "strict");
            if (encoded_ != nullptr && !PyBytes_Check(encoded_)) {
                Py_CLEAR(encoded_);
                throw py::type_error(std::string("encoding '") + encoding +
                                     "' does not make bytes of a str");
            }
            if (encoded_ != nullptr) {
                view_ = {PyBytes_AS_STRING(encoded_),
                         static_cast<std::size_t>(PyBytes_GET_SIZE(encoded_))};
                return;
            }
        }
        // The codec's error holds the text itself: only where the text fails is kept.
        if (PyErr_ExceptionMatches(PyExc_LookupError)) {
            PyErr_Clear();
            PyErr_Format(PyExc_LookupError, "encoding '%s' is not known", encoding);
            throw py::error_already_set();
        }
        Py_ssize_t start = -1;
        if (PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) {
            PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
            PyErr_Fetch(&type, &value, &trace);
            PyErr_NormalizeException(&type, &value, &trace);
            if (value == nullptr || PyUnicodeEncodeError_GetStart(value, &start) != 0) start = -1;
            Py_XDECREF(type);
            Py_XDECREF(value);
            Py_XDECREF(trace);
        }
        PyErr_Clear();
        throw py::value_error(
            std::string(what) + ": " +
            (start >= 0 ? "character " + std::to_string(start + 1) : std::string("a character")) +
            " cannot be written in " + encoding);
    }

    Py_buffer buffer_{};
    bool held_ = false;
    PyObject* encoded_ = nullptr;
    std::string_view view_;
};

std::int64_t Integer(py::handle value, const char* what, std::int64_t low, std::int64_t high) {
    if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr())) {
        throw py::type_error(std::string(what) + ": expected an int, not " + TypeName(value));
    }
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (overflow != 0 || v < low || v > high) {
        throw py::value_error(std::string(what) + " " + py::str(value).cast<std::string>() +
                              " is out of range: expected " + std::to_string(low) + " to " +
                              std::to_string(high));
    }
    return v;
}

std::int32_t Version(py::handle value) {
    return static_cast<std::int32_t>(Integer(value, "version", INT32_MIN, INT32_MAX));
}

// A challenge given signed or unsigned.
std::uint32_t Word(py::handle value, const char* what) {
    return static_cast<std::uint32_t>(Integer(value, what, INT32_MIN, UINT32_MAX));
}

std::string Encoding(py::handle value) {
    if (!PyUnicode_Check(value.ptr())) {
        throw py::type_error("encoding: expected a str, not " + TypeName(value));
    }
    std::string name = value.cast<std::string>();
    std::string normal;
    for (const char c : name) {
        normal += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (normal == "utf-8" || normal == "utf8") return "utf-8";
    return name;
}

// The Key type: a Python object holding a vostrel::Key.
struct KeyObject {
    PyObject_HEAD std::array<std::uint8_t, 6> bytes;
};

PyTypeObject* g_key_type = nullptr;

bool IsKey(py::handle object) {
    return PyObject_TypeCheck(object.ptr(), g_key_type) != 0;
}

vostrel::Key KeyOf(py::handle object) {
    return vostrel::Key(reinterpret_cast<KeyObject*>(object.ptr())->bytes);
}

// key=: a Key, a key text (read strictly), or None.
std::optional<vostrel::Key> KeyArg(py::handle key) {
    if (key.is_none()) return std::nullopt;
    if (IsKey(key)) return KeyOf(key);
    if (PyUnicode_Check(key.ptr())) {
        Py_ssize_t size = 0;
        const char* text = PyUnicode_AsUTF8AndSize(key.ptr(), &size);
        if (text == nullptr) {
            PyErr_Clear();
            throw py::value_error("key: not a key text (it holds a lone surrogate)");
        }
        // The count in the message is of characters, not of the UTF-8 bytes.
        if (PyUnicode_GET_LENGTH(key.ptr()) != static_cast<Py_ssize_t>(size)) {
            const Py_ssize_t length = PyUnicode_GET_LENGTH(key.ptr());
            if (length != 12) {
                throw py::value_error("key: " + std::to_string(length) +
                                      " characters, expected exactly 12 hexadecimal digits "
                                      "(0-9, A-F)");
            }
            for (Py_ssize_t i = 0; i < length; ++i) {
                if (PyUnicode_READ_CHAR(key.ptr(), i) > 0x7F) {
                    throw py::value_error("key: character " + std::to_string(i + 1) +
                                          " is not hexadecimal, expected exactly 12 "
                                          "hexadecimal digits (0-9, A-F)");
                }
            }
        }
        return vostrel::Key::parse({text, static_cast<std::size_t>(size)});
    }
    throw py::type_error(
        "key: expected a Key, a key text (str) or None, not " + TypeName(key) +
        (PyObject_CheckBuffer(key.ptr()) ? " (Key(raw) takes six raw bytes)" : ""));
}

// The texts of a password function. Where the name plays no part (at or below 0x104000) it is
// not read, and may be None.
struct Credentials {
    Credentials(py::handle name_object, py::handle password_object, std::int32_t version,
                const std::string& encoding)
        : name(vostrel::password::IsJoinedForm(version) ? name_object : py::handle(empty()), "name",
               encoding.c_str()),
          password(password_object, "password", encoding.c_str()) {}

    static PyObject* empty() {
        static PyObject* const kEmpty = PyBytes_FromStringAndSize("", 0);
        return kEmpty;
    }
    bool long_work() const { return name.view().size() + password.view().size() > kReleaseAbove; }

    TextArg name;
    TextArg password;
};

template <typename Work>
auto MaybeReleased(bool release, const Work& work) {
    if (release) {
        py::gil_scoped_release unlocked;
        return work();
    }
    return work();
}

// ---- arguments ------------------------------------------------------------------------------

// The parameters of a function: their names in order, how many may be given by position, and
// how many of those are required; the rest are keyword-only. Messages are Python's own forms,
// and never show a value.
struct Signature {
    const char* function;
    std::initializer_list<const char*> names;
    std::size_t positional;
    std::size_t required;
};

// Reads a vectorcall's arguments into out (one slot a parameter, null when not given).
void ParseArgs(const Signature& sig, PyObject* const* args, std::size_t nargs, PyObject* kwnames,
               PyObject** out) {
    const std::size_t count = sig.names.size();
    for (std::size_t i = 0; i < count; ++i) out[i] = nullptr;
    if (nargs > sig.positional) {
        std::string message = std::string(sig.function) + "() takes " +
                              std::to_string(sig.positional) + " positional argument" +
                              (sig.positional == 1 ? "" : "s") + " but " + std::to_string(nargs) +
                              " were given";
        if (count > sig.positional) {
            message += " (";
            for (std::size_t i = sig.positional; i < count; ++i) {
                message += sig.names.begin()[i];
                message += i + 2 < count ? ", " : i + 1 < count ? " and " : "";
            }
            message += count - sig.positional == 1 ? " is keyword-only)" : " are keyword-only)";
        }
        throw py::type_error(message);
    }
    for (std::size_t i = 0; i < nargs; ++i) out[i] = args[i];
    const Py_ssize_t keywords = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < keywords; ++k) {
        PyObject* name = PyTuple_GET_ITEM(kwnames, k);
        std::size_t i = 0;
        while (i < count && PyUnicode_CompareWithASCIIString(name, sig.names.begin()[i]) != 0) ++i;
        if (i == count) {
            throw py::type_error(std::string(sig.function) +
                                 "() got an unexpected keyword argument '" +
                                 py::str(name).cast<std::string>() + "'");
        }
        if (out[i] != nullptr) {
            throw py::type_error(std::string(sig.function) +
                                 "() got multiple values for "
                                 "argument '" +
                                 sig.names.begin()[i] + "'");
        }
        out[i] = args[nargs + static_cast<std::size_t>(k)];
    }
    for (std::size_t i = 0; i < sig.required; ++i) {
        if (out[i] == nullptr) {
            throw py::type_error(std::string(sig.function) + "() missing required argument '" +
                                 sig.names.begin()[i] + "'");
        }
    }
}

// The same for a call with a tuple and a dict (a type's constructor).
void ParseArgs(const Signature& sig, PyObject* args, PyObject* kwargs, PyObject** out) {
    std::vector<PyObject*> all(PySequence_Fast_ITEMS(args),
                               PySequence_Fast_ITEMS(args) + PyTuple_GET_SIZE(args));
    py::object names;
    if (kwargs != nullptr && PyDict_GET_SIZE(kwargs) != 0) {
        names = py::reinterpret_steal<py::object>(PyTuple_New(PyDict_GET_SIZE(kwargs)));
        PyObject *key = nullptr, *value = nullptr;
        Py_ssize_t at = 0, k = 0;
        while (PyDict_Next(kwargs, &at, &key, &value)) {
            Py_INCREF(key);
            PyTuple_SET_ITEM(names.ptr(), k++, key);
            all.push_back(value);
        }
    }
    ParseArgs(sig, all.data(), static_cast<std::size_t>(PyTuple_GET_SIZE(args)), names.ptr(), out);
}

// A Python function over C++ code: C++ exceptions become the matching Python errors.
template <typename Body>
PyObject* Guarded(const Body& body) {
    try {
        return body();
    } catch (py::error_already_set& e) {
        e.restore();
    } catch (const py::builtin_exception& e) {
        e.set_error();
    } catch (const std::invalid_argument& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
    }
    return nullptr;
}

py::handle Or(PyObject* given, py::handle fallback) {
    return given != nullptr ? py::handle(given) : fallback;
}

const py::handle& DefaultVersion() {
    static const py::handle kVersion = PyLong_FromLong(kDefaultVersion);
    return kVersion;
}
const py::handle& DefaultEncoding() {
    static const py::handle kEncoding = PyUnicode_InternFromString("utf-8");
    return kEncoding;
}

PyObject* Str(const vostrel::DigestText& text) {
    return PyUnicode_FromStringAndSize(text.chars.data(),
                                       static_cast<Py_ssize_t>(text.chars.size()));
}

// ---- the password functions ---------------------------------------------------------------------

PyObject* ChangeString(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{
            "change_string", {"name", "password", "key", "version", "encoding"}, 2, 2};
        PyObject* a[5];
        ParseArgs(kSig, args, static_cast<std::size_t>(nargs), kwnames, a);
        const std::int32_t v = Version(Or(a[3], DefaultVersion()));
        const std::optional<vostrel::Key> k = KeyArg(Or(a[2], Py_None));
        const Credentials texts(a[0], a[1], v, Encoding(Or(a[4], DefaultEncoding())));
        const vostrel::DigestText result = MaybeReleased(texts.long_work(), [&] {
            return vostrel::change_string(texts.name.view(), texts.password.view(), k, v);
        });
        return Str(result);
    });
}

PyObject* LoginAnswer(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{
            "login_answer", {"name", "password", "challenge", "key", "version", "encoding"}, 3, 3};
        PyObject* a[6];
        ParseArgs(kSig, args, static_cast<std::size_t>(nargs), kwnames, a);
        const std::uint32_t c = Word(a[2], "challenge");
        const std::int32_t v = Version(Or(a[4], DefaultVersion()));
        const std::optional<vostrel::Key> k = KeyArg(Or(a[3], Py_None));
        const Credentials texts(a[0], a[1], v, Encoding(Or(a[5], DefaultEncoding())));
        const vostrel::DigestText result = MaybeReleased(texts.long_work(), [&] {
            return vostrel::login_answer(texts.name.view(), texts.password.view(), c, k, v);
        });
        return Str(result);
    });
}

PyObject* VerifyLoginAnswer(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{
            "verify_login_answer",
            {"name", "password", "challenge", "answer", "key", "version", "encoding"},
            4,
            4};
        PyObject* a[7];
        ParseArgs(kSig, args, static_cast<std::size_t>(nargs), kwnames, a);
        const std::uint32_t c = Word(a[2], "challenge");
        const std::int32_t v = Version(Or(a[5], DefaultVersion()));
        const std::optional<vostrel::Key> k = KeyArg(Or(a[4], Py_None));
        const TextArg answer_text(a[3], "answer", "ascii");
        const std::string_view answer = answer_text.view();
        if (!vostrel::password::IsDigestText(answer.data(), answer.size())) {
            throw py::value_error(
                "answer: expected 32 lower-case hexadecimal characters, as a "
                "client sends its answer");
        }
        const Credentials texts(a[0], a[1], v, Encoding(Or(a[6], DefaultEncoding())));
        const bool right = MaybeReleased(texts.long_work(), [&] {
            return vostrel::verify_login_answer(texts.name.view(), texts.password.view(), c, k, v,
                                                answer);
        });
        return py::bool_(right).release().ptr();
    });
}

PyObject* Digest(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"digest", {"data", "key", "encoding"}, 1, 1};
        PyObject* a[3];
        ParseArgs(kSig, args, static_cast<std::size_t>(nargs), kwnames, a);
        const std::optional<vostrel::Key> k = KeyArg(Or(a[1], Py_None));
        const TextArg text(a[0], "data", Encoding(Or(a[2], DefaultEncoding())).c_str());
        const vostrel::DigestText result = MaybeReleased(text.view().size() > kReleaseAbove, [&] {
            return vostrel::digest_text(text.view(), k);
        });
        return Str(result);
    });
}

// A Digester as Python sees it: the C++ one and a lock, so that one object shared by threads
// stays right while the GIL is released.
class PyDigester {
  public:
    explicit PyDigester(const std::optional<vostrel::Key>& key)
        : digester_(key), keyed_(key.has_value()) {}
    PyDigester(const PyDigester& other) : digester_(other.snapshot()), keyed_(other.keyed_) {}
    PyDigester& operator=(const PyDigester&) = delete;

    void update(py::handle data) {
        const TextArg text(data, "data", "utf-8", false);
        if (text.view().size() > kReleaseAbove) {
            py::gil_scoped_release unlocked;
            const std::lock_guard<std::mutex> guard(lock_);
            digester_.update(text.view());
        } else {
            const std::lock_guard<std::mutex> guard(lock_);
            digester_.update(text.view());
        }
    }

    // The digest text of what was absorbed so far; the digester goes on as it was.
    vostrel::DigestText text() const {
        vostrel::Digester twin = snapshot();
        return twin.finish();
    }

    bool keyed() const { return keyed_; }

  private:
    vostrel::Digester snapshot() const {
        const std::lock_guard<std::mutex> guard(lock_);
        return digester_;
    }

    mutable std::mutex lock_;
    vostrel::Digester digester_;
    bool keyed_;
};

py::bytes DigestBytes(const vostrel::DigestText& text) {
    std::array<char, 16> raw{};
    for (std::size_t i = 0; i < raw.size(); ++i) {
        raw[i] = static_cast<char>(vostrel::common::HexDigitValue(text.chars[2 * i]) << 4 |
                                   vostrel::common::HexDigitValue(text.chars[2 * i + 1]));
    }
    py::bytes result(raw.data(), raw.size());
    vostrel::common::SecureWipe(raw);
    return result;
}

vostrel::Key KeyFromRaw(py::handle raw) {
    if (PyUnicode_Check(raw.ptr())) {
        throw py::type_error("Key: expected six raw bytes, not str (Key.parse reads a key text)");
    }
    if (!PyObject_CheckBuffer(raw.ptr())) {
        throw py::type_error("Key: expected six raw bytes (a bytes-like object), not " +
                             TypeName(raw));
    }
    const TextArg bytes(raw, "key", "utf-8", false);
    const std::string_view b = bytes.view();
    if (b.size() != 6) {
        throw py::value_error("Key: " + std::to_string(b.size()) + " bytes, expected exactly 6");
    }
    std::array<std::uint8_t, 6> key{};
    std::memcpy(key.data(), b.data(), key.size());
    vostrel::Key result(key);
    vostrel::common::SecureWipe(key);
    return result;
}

// ---- Key ----------------------------------------------------------------------------------------

PyObject* NewKey(PyTypeObject* type, const vostrel::Key& key) {
    PyObject* self = type->tp_alloc(type, 0);
    if (self == nullptr) return nullptr;
    reinterpret_cast<KeyObject*>(self)->bytes = key.bytes();
    return self;
}

PyObject* KeyNew(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return Guarded([&] {
        static const Signature kSig{"Key", {"raw"}, 1, 1};
        PyObject* a[1];
        ParseArgs(kSig, args, kwargs, a);
        return NewKey(type, KeyFromRaw(a[0]));
    });
}

void KeyDealloc(PyObject* self) {
    vostrel::common::SecureWipe(reinterpret_cast<KeyObject*>(self)->bytes);
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

PyObject* KeyParse(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"Key.parse", {"text"}, 1, 1};
        PyObject* a[1];
        ParseArgs(kSig, args, static_cast<std::size_t>(nargs), kwnames, a);
        if (!PyUnicode_Check(a[0])) {
            throw py::type_error("Key.parse: expected a key text (str), not " + TypeName(a[0]));
        }
        return NewKey(g_key_type, *KeyArg(a[0]));
    });
}

PyObject* KeyLenient(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&]() -> PyObject* {
        static const Signature kSig{"Key.lenient", {"text"}, 1, 1};
        PyObject* a[1];
        ParseArgs(kSig, args, static_cast<std::size_t>(nargs), kwnames, a);
        const TextArg text(a[0], "key", "latin-1");
        const std::optional<vostrel::Key> key = vostrel::Key::lenient(text.view());
        if (!key) Py_RETURN_NONE;
        return NewKey(g_key_type, *key);
    });
}

PyObject* KeyBytes(PyObject* self, void*) {
    const auto& b = reinterpret_cast<KeyObject*>(self)->bytes;
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(b.data()),
                                     static_cast<Py_ssize_t>(b.size()));
}

PyObject* KeyText(PyObject* self, void*) {
    return Guarded([&] { return py::str(KeyOf(self).text()).release().ptr(); });
}

PyObject* KeyRepr(PyObject*) {
    return PyUnicode_FromString("Key(<6 bytes>)");
}

PyObject* KeyCompare(PyObject* a, PyObject* b, int op) {
    if ((op != Py_EQ && op != Py_NE) || !IsKey(b)) Py_RETURN_NOTIMPLEMENTED;
    const bool equal =
        reinterpret_cast<KeyObject*>(a)->bytes == reinterpret_cast<KeyObject*>(b)->bytes;
    return PyBool_FromLong((op == Py_EQ) == equal ? 1 : 0);
}

Py_hash_t KeyHash(PyObject* self) {
    PyObject* raw = KeyBytes(self, nullptr);
    if (raw == nullptr) return -1;
    const Py_hash_t hash = PyObject_Hash(raw);
    Py_DECREF(raw);
    return hash;
}

PyObject* KeyReduce(PyObject*, PyObject*) {
    PyErr_SetString(PyExc_TypeError, "cannot pickle 'Key' object: a key is a secret");
    return nullptr;
}

PyMethodDef g_key_methods[] = {
    {"parse", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(KeyParse)),
     METH_FASTCALL | METH_KEYWORDS | METH_STATIC,
     "parse(text)\n--\n\nExactly twelve hexadecimal digits, either case, as the tool reads "
     "--key;\nValueError otherwise (saying where, never showing the text)."},
    {"lenient", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(KeyLenient)),
     METH_FASTCALL | METH_KEYWORDS | METH_STATIC,
     "lenient(text)\n--\n\nThe DLL's reading of the first twelve characters of a key text (a "
     "str as\nLatin-1, or bytes; any characters, by the formula peers share); None when there\n"
     "are fewer, or a zero among them. Key.lenient('0123456789ab').text is '0123456789CB'."},
    {"__reduce__", KeyReduce, METH_NOARGS, "__reduce__($self, /)\n--\n\nRefused."},
    {nullptr, nullptr, 0, nullptr}};

PyGetSetDef g_key_properties[] = {
    {"bytes", KeyBytes, nullptr, "The six bytes.", nullptr},
    {"text", KeyText, nullptr, "Twelve upper-case hexadecimal digits.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

// ---- Digester, a type of its own: construction and the short paths cost what hashlib's do --

struct DigesterObject {
    PyObject_HEAD PyDigester* digester;
};

PyTypeObject* g_digester_type = nullptr;

PyDigester& Of(PyObject* self) {
    return *reinterpret_cast<DigesterObject*>(self)->digester;
}

PyObject* NewDigester(PyTypeObject* type, std::unique_ptr<PyDigester> digester) {
    PyObject* self = type->tp_alloc(type, 0);
    if (self == nullptr) return nullptr;
    reinterpret_cast<DigesterObject*>(self)->digester = digester.release();
    return self;
}

PyObject* DigesterNew(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return Guarded([&] {
        static const Signature kSig{"Digester", {"data", "key"}, 1, 0};
        PyObject* a[2];
        ParseArgs(kSig, args, kwargs, a);
        auto digester = std::make_unique<PyDigester>(KeyArg(Or(a[1], Py_None)));
        if (a[0] != nullptr) digester->update(a[0]);
        return NewDigester(type, std::move(digester));
    });
}

void DigesterDealloc(PyObject* self) {
    delete reinterpret_cast<DigesterObject*>(self)->digester;
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

PyObject* DigesterUpdate(PyObject* self, PyObject* data) {
    return Guarded([&] {
        Of(self).update(data);
        Py_RETURN_NONE;
    });
}

PyObject* DigesterDigest(PyObject* self, PyObject*) {
    return Guarded([&] { return DigestBytes(Of(self).text()).release().ptr(); });
}

PyObject* DigesterHexdigest(PyObject* self, PyObject*) {
    return Guarded([&] { return Str(Of(self).text()); });
}

PyObject* DigesterCopy(PyObject* self, PyObject*) {
    return Guarded(
        [&] { return NewDigester(Py_TYPE(self), std::make_unique<PyDigester>(Of(self))); });
}

PyObject* DigesterReduce(PyObject*, PyObject*) {
    PyErr_SetString(PyExc_TypeError, "cannot pickle 'Digester' object");
    return nullptr;
}

PyObject* DigesterName(PyObject* self, void*) {
    return PyUnicode_FromString(Of(self).keyed() ? "keyed-md5" : "md5");
}
PyObject* DigesterDigestSize(PyObject*, void*) {
    return PyLong_FromLong(16);
}
PyObject* DigesterBlockSize(PyObject*, void*) {
    return PyLong_FromLong(64);
}

PyMethodDef g_digester_methods[] = {
    {"update", DigesterUpdate, METH_O,
     "update($self, data, /)\n--\n\nAbsorbs a bytes-like object, read in place (the GIL is "
     "released above 2 KiB)."},
    {"digest", DigesterDigest, METH_NOARGS,
     "digest($self, /)\n--\n\nThe 16-byte digest of what was absorbed so far; the digester "
     "goes on."},
    {"hexdigest", DigesterHexdigest, METH_NOARGS,
     "hexdigest($self, /)\n--\n\nThe digest as 32 lower-case hexadecimal characters."},
    {"copy", DigesterCopy, METH_NOARGS,
     "copy($self, /)\n--\n\nAn independent digester in the same state."},
    {"__copy__", DigesterCopy, METH_NOARGS, "__copy__($self, /)\n--\n\nAs copy()."},
    {"__deepcopy__", DigesterCopy, METH_O, "__deepcopy__($self, memo, /)\n--\n\nAs copy()."},
    {"__reduce__", DigesterReduce, METH_NOARGS, "__reduce__($self, /)\n--\n\nRefused."},
    {nullptr, nullptr, 0, nullptr}};

PyGetSetDef g_digester_properties[] = {
    {"name", DigesterName, nullptr, "'md5', or 'keyed-md5' with a key.", nullptr},
    {"digest_size", DigesterDigestSize, nullptr, "16: the digest's bytes.", nullptr},
    {"block_size", DigesterBlockSize, nullptr, "64: the bytes of a block.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

}  // namespace

PYBIND11_MODULE(_vostrel, m) {
    m.doc() = "The C++ API of VostrelLib; use the vostrel package, which re-exports it.";

    static PyType_Slot key_slots[] = {
        {Py_tp_new, reinterpret_cast<void*>(KeyNew)},
        {Py_tp_dealloc, reinterpret_cast<void*>(KeyDealloc)},
        {Py_tp_methods, g_key_methods},
        {Py_tp_getset, g_key_properties},
        {Py_tp_repr, reinterpret_cast<void*>(KeyRepr)},
        {Py_tp_richcompare, reinterpret_cast<void*>(KeyCompare)},
        {Py_tp_hash, reinterpret_cast<void*>(KeyHash)},
        {Py_tp_doc,
         const_cast<char*>(
             "Key(raw)\n--\n\n"
             "The six-byte key that replaces six bytes of MD5's initial state.\n\n"
             "Key(raw) takes exactly six bytes of a bytes-like object; Key.parse(text) reads "
             "exactly\n"
             "twelve hexadecimal digits; Key.lenient(text) reads a key text as the DLL does. Its\n"
             "repr never shows the key, and it cannot be pickled.")},
        {0, nullptr}};
    static PyType_Spec key_spec = {"vostrel.Key", sizeof(KeyObject), 0, Py_TPFLAGS_DEFAULT,
                                   key_slots};
    g_key_type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&key_spec));
    if (g_key_type == nullptr) throw py::error_already_set();
    m.attr("Key") = py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(g_key_type));

    static PyType_Slot digester_slots[] = {
        {Py_tp_new, reinterpret_cast<void*>(DigesterNew)},
        {Py_tp_dealloc, reinterpret_cast<void*>(DigesterDealloc)},
        {Py_tp_methods, g_digester_methods},
        {Py_tp_getset, g_digester_properties},
        {Py_tp_doc,
         const_cast<char*>(
             "Digester(data=b'', *, key=None)\n--\n\n"
             "The keyed digest of an input that arrives in pieces, in hashlib's shape: "
             "update(data),\n"
             "digest() (16 bytes), hexdigest(), copy(), name, digest_size, block_size. Asking for\n"
             "the digest leaves the object usable; copies are independent; one object may be\n"
             "shared by threads. Without a key it is MD5. Pickling is refused.")},
        {0, nullptr}};
    static PyType_Spec digester_spec = {"vostrel.Digester", sizeof(DigesterObject), 0,
                                        Py_TPFLAGS_DEFAULT, digester_slots};
    g_digester_type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&digester_spec));
    if (g_digester_type == nullptr) throw py::error_already_set();
    m.attr("Digester") =
        py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(g_digester_type));

    static PyMethodDef functions[] = {
        {"change_string", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(ChangeString)),
         METH_FASTCALL | METH_KEYWORDS,
         "change_string(name, password, *, key=None, version=1064961, encoding='utf-8')\n--\n\n"
         "The password-change string: 32 lower-case hexadecimal characters.\n\n"
         "name and password are str (encoded by encoding) or bytes-like objects (read in place,\n"
         "never copied or written); the name may be None at versions at or below 0x104000,\n"
         "where it plays no part. A zero byte in either is a ValueError: no client can send\n"
         "one. key is a Key or a key text (Key.parse's reading). version is a signed 32-bit\n"
         "number, 0x104001 by default: above 0x104000 the name and the password are\n"
         "upper-cased and joined, at or below it the password alone is digested."},
        {"login_answer", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(LoginAnswer)),
         METH_FASTCALL | METH_KEYWORDS,
         "login_answer(name, password, challenge, *, key=None, version=1064961, "
         "encoding='utf-8')\n--\n\n"
         "The answer to a login challenge (a 32-bit number, signed or unsigned): 32 lower-case\n"
         "hexadecimal characters. Texts, key and version (0x104001 by default) as for\n"
         "change_string."},
        {"verify_login_answer",
         reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(VerifyLoginAnswer)),
         METH_FASTCALL | METH_KEYWORDS,
         "verify_login_answer(name, password, challenge, answer, *, key=None, version=1064961, "
         "encoding='utf-8')\n--\n\n"
         "Whether answer is the client's correct answer, compared in constant time. answer must\n"
         "be 32 lower-case hexadecimal characters, as a client sends it: anything else is a\n"
         "ValueError. Texts, key and version (0x104001 by default) as for change_string."},
        {"digest", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(Digest)),
         METH_FASTCALL | METH_KEYWORDS,
         "digest(data, *, key=None, encoding='utf-8')\n--\n\n"
         "The keyed digest text of data (str, encoded, or a bytes-like object, read in place);\n"
         "without a key it is MD5's hexdigest."},
        {nullptr, nullptr, 0, nullptr}};
    if (PyModule_AddFunctions(m.ptr(), functions) != 0) throw py::error_already_set();

    // The time records' core: the package's Python layer builds datetimes on these.
    py::class_<vostrel::CivilTime>(m, "CivilTime")
        .def(py::init<>())
        .def_readwrite("year", &vostrel::CivilTime::year)
        .def_readwrite("month", &vostrel::CivilTime::month)
        .def_readwrite("day", &vostrel::CivilTime::day)
        .def_readwrite("hour", &vostrel::CivilTime::hour)
        .def_readwrite("minute", &vostrel::CivilTime::minute)
        .def_readwrite("second", &vostrel::CivilTime::second)
        .def_readwrite("weekday", &vostrel::CivilTime::weekday)
        .def_readwrite("yearday", &vostrel::CivilTime::yearday);
    m.def("civil_from_seconds", &vostrel::civil_from_seconds);
    m.def("seconds_from_civil", &vostrel::seconds_from_civil);

    py::class_<vostrel::InfoWord>(m, "InfoWord")
        .def(py::init<>())
        .def_readwrite("flags", &vostrel::InfoWord::flags)
        .def_readwrite("dst_hours", &vostrel::InfoWord::dst_hours)
        .def_readwrite("zone_hours", &vostrel::InfoWord::zone_hours)
        .def_readwrite("millis", &vostrel::InfoWord::millis)
        .def_static("unpack", &vostrel::InfoWord::unpack)
        .def("pack", &vostrel::InfoWord::pack);
    m.attr("GOTO_FLAG") = vostrel::InfoWord::kGotoFlag;
    m.attr("JOINED_FORM_ABOVE") = vostrel::kJoinedFormAbove;

    py::class_<vostrel::TimeU>(m, "TimeU")
        .def(py::init([](std::uint32_t info, std::int32_t seconds) {
            return vostrel::TimeU{info, seconds};
        }))
        .def_readonly("info", &vostrel::TimeU::info)
        .def_readonly("seconds", &vostrel::TimeU::seconds)
        .def("local_seconds", &vostrel::TimeU::local_seconds)
        .def_static("goto_time", &vostrel::TimeU::goto_time);

    m.def("bigtime_to_time_u", [](std::uint64_t value) {
        const vostrel::TimeU t = vostrel::BigTime{value}.to_time_u();
        return py::make_tuple(t.info, t.seconds);
    });
    m.def("format_iso8601_utc", &vostrel::format_iso8601_utc, py::arg("seconds"),
          py::arg("millis") = std::nullopt);
    m.def("format_iso8601_local", &vostrel::format_iso8601_local);
    m.def("parse_iso8601_time", [](const std::string& text) {
        const vostrel::Iso8601Time t = vostrel::parse_iso8601_time(text);
        return py::make_tuple(t.seconds, t.millis);
    });
}
