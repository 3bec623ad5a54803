// The one argument reader of the extension's functions and constructors, and the readers of
// its integer arguments.
#include <climits>
#include <vector>

#include "extension.h"

namespace vostrel::python {

// Sets the Python error first and then throws a Raised that carries nothing, so Guarded only has
// to return null for it. The GIL must be held here.
void Raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw Raised{};
}

void Refused(const vostrel_error& error) {
    PyObject* message =
        PyUnicode_FromStringAndSize(error.message, static_cast<Py_ssize_t>(error.length));
    if (message == nullptr) throw Raised{};
    PyErr_SetObject(error.kind == VOSTREL_ERROR_ENCODING ? PyExc_LookupError : PyExc_ValueError,
                    message);
    Py_DECREF(message);
    throw Raised{};
}

std::string TypeName(PyObject* object) {
    return Py_TYPE(object)->tp_name;
}

namespace {

// A keyword's name, for a message: the text of an identifier, which holds no secret.
std::string NameOf(PyObject* name) {
    return Utf8Of(name);
}

}  // namespace

// The slots of out receive borrowed references, good only as long as the caller's arguments are.
// In args the keyword values follow the nargs positional ones, in the order of kwnames.
void ParseArgs(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
               PyObject** out) {
    const std::size_t count = sig.names.size();
    const auto given = static_cast<std::size_t>(nargs);
    // Null marks a slot as not given; the checks for a repeated and for a missing argument both
    // rest on it.
    for (std::size_t i = 0; i < count; ++i) out[i] = nullptr;
    // Checked before anything is copied, so the loop that fills out by position stays within the
    // positional slots.
    if (given > sig.positional) {
        std::string message = std::string(sig.function) + "() takes " +
                              std::to_string(sig.positional) + " positional argument" +
                              (sig.positional == 1 ? "" : "s") + " but " + std::to_string(given) +
                              " were given";
        if (count > sig.positional) {
            message += " (";
            for (std::size_t i = sig.positional; i < count; ++i) {
                message += sig.names.begin()[i];
                // With five names, two of them positional, i runs from 2 to 4 and adds a comma,
                // then the word and, then nothing: "key, version and encoding".
                message += i + 2 < count ? ", " : i + 1 < count ? " and " : "";
            }
            message += count - sig.positional == 1 ? " is keyword-only)" : " are keyword-only)";
        }
        TypeError(message);
    }
    for (std::size_t i = 0; i < given; ++i) out[i] = args[i];
    const Py_ssize_t keywords = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < keywords; ++k) {
        PyObject* name = PyTuple_GET_ITEM(kwnames, k);
        std::size_t i = 0;
        while (i < count && PyUnicode_CompareWithASCIIString(name, sig.names.begin()[i]) != 0) ++i;
        if (i == count) {
            TypeError(std::string(sig.function) + "() got an unexpected keyword argument '" +
                      NameOf(name) + "'");
        }
        // The slot was already filled, by position or by an earlier keyword: change_string("a",
        // "b", name="c") ends here, as slot 0 holds "a".
        if (out[i] != nullptr) {
            TypeError(std::string(sig.function) + "() got multiple values for argument '" +
                      sig.names.begin()[i] + "'");
        }
        out[i] = args[given + static_cast<std::size_t>(k)];
    }
    for (std::size_t i = 0; i < sig.required; ++i) {
        if (out[i] == nullptr) {
            TypeError(std::string(sig.function) + "() missing required argument '" +
                      sig.names.begin()[i] + "'");
        }
    }
}

void ParseArgs(const Signature& sig, PyObject* args, PyObject* kwargs, PyObject** out) {
    const Py_ssize_t positional = PyTuple_GET_SIZE(args);
    // Lays the call out as a vectorcall does, so that one reader serves both. Digester(b"x",
    // key=None) gives the values b"x" and None, the names ("key",) and a positional count of 1.
    std::vector<PyObject*> all(&PyTuple_GET_ITEM(args, 0), &PyTuple_GET_ITEM(args, 0) + positional);
    PyObject* names = nullptr;
    if (kwargs != nullptr && PyDict_GET_SIZE(kwargs) != 0) {
        names = PyTuple_New(PyDict_GET_SIZE(kwargs));
        if (names == nullptr) throw Raised{};
        PyObject *key = nullptr, *value = nullptr;
        Py_ssize_t at = 0, k = 0;
        while (PyDict_Next(kwargs, &at, &key, &value)) {
            // PyTuple_SET_ITEM takes over a reference, while PyDict_Next only lends one.
            Py_INCREF(key);
            PyTuple_SET_ITEM(names, k++, key);
            all.push_back(value);
        }
    }
    // The names are needed only during the call, and the slots point at values which args and
    // kwargs keep alive, so the tuple is released on success and on error alike.
    try {
        ParseArgs(sig, all.data(), positional, names, out);
    } catch (...) {
        Py_XDECREF(names);
        throw;
    }
    Py_XDECREF(names);
}

void OutOfRange(PyObject* value, const char* what, std::int64_t low, std::uint64_t high) {
    vostrel_error error;
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(value, &overflow);
    if (v == -1 && PyErr_Occurred()) throw Raised{};
    if (overflow == 0) {
        const auto bits = static_cast<std::uint64_t>(v);
        (void)vostrel_check_integer(what, v < 0 ? 1 : 0, v < 0 ? 0u - bits : bits, low, high,
                                    &error);
        Refused(error);
    }
    if (overflow > 0) {
        const unsigned long long u = PyLong_AsUnsignedLongLong(value);
        if (u != static_cast<unsigned long long>(-1) || !PyErr_Occurred()) {
            (void)vostrel_check_integer(what, 0, u, low, high, &error);
            Refused(error);
        }
        PyErr_Clear();
    }
    // Beyond 64 bits: int's own decimal text, read by the core as a person types one. Python
    // refuses to write the decimal text of an int longer than sys.get_int_max_str_digits(),
    // which may be lowered to 640 digits; an int under 2^2048 has at most 617 and is never
    // checked. A longer one, of which the core shows only the first characters, is given in
    // int's own hexadecimal text, which Python writes at any size. Both are int's own methods,
    // not those a subclass may override.
    PyObject* bits =
        PyObject_CallMethod(reinterpret_cast<PyObject*>(&PyLong_Type), "bit_length", "O", value);
    if (bits == nullptr) throw Raised{};
    const long long count = PyLong_AsLongLong(bits);
    Py_DECREF(bits);
    if (count == -1 && PyErr_Occurred()) throw Raised{};
    PyObject* text = count < 2048 ? PyLong_Type.tp_repr(value) : PyNumber_ToBase(value, 16);
    if (text == nullptr) throw Raised{};
    Py_ssize_t size = 0;
    const char* digits = PyUnicode_AsUTF8AndSize(text, &size);
    if (digits == nullptr) {
        Py_DECREF(text);
        throw Raised{};
    }
    std::uint64_t unused = 0;
    (void)vostrel_parse_integer(what, digits, static_cast<std::size_t>(size), low, high, &unused,
                                &error);
    Py_DECREF(text);
    Refused(error);
}

std::int64_t Integer(PyObject* value, const char* what, std::int64_t low, std::int64_t high) {
    if (!PyLong_Check(value) || PyBool_Check(value)) {
        TypeError(std::string(what) + ": expected an int, not " + TypeName(value));
    }
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(value, &overflow);
    if (overflow == 0 && v >= low && v <= high) return v;
    OutOfRange(value, what, low, static_cast<std::uint64_t>(high));
}

std::uint32_t Word(PyObject* value, const char* what) {
    // The range joins both readings of a word, and the cast wraps modulo 2^32: -1 and 4294967295
    // both give 0xffffffff.
    return static_cast<std::uint32_t>(Integer(value, what, INT32_MIN, UINT32_MAX));
}

std::int32_t Seconds(PyObject* value) {
    return static_cast<std::int32_t>(Integer(value, "seconds", INT32_MIN, INT32_MAX));
}

}  // namespace vostrel::python
