// vostrel._vostrel: the C API of VostrelLib (vostrel/vostrel.h) for Python, with the library
// compiled in, written in one object model, CPython's own C API, as CPython's hash modules are:
// vectorcall functions with one argument reader, the types made from specs and kept in the
// module's state, buffers taken with the buffer protocol and released on every path. The package
// re-exports what is public.
//
// The extension translates types and nothing more: every rule, range and refusal is the C API's,
// and a refusal is raised with the library's one sentence as it is. Errors: TypeError for a wrong
// type, ValueError for a wrong value, LookupError for an unknown encoding; no message, argument
// or chained exception holds a password or a key.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>

#include "vostrel/vostrel.h"

namespace vostrel::python {

// The core works with the GIL released above this many bytes, as hashlib does.
constexpr std::size_t kReleaseAbove = 2048;

// What the module keeps: its two types (each made with PyType_FromModuleAndSpec, so each finds
// the module again) and the library's default version as an int, for the calls that give none.
struct ModuleState {
    PyTypeObject* key_type;
    PyTypeObject* digester_type;
    PyObject* default_version;
};

ModuleState& StateOf(PyObject* module);
ModuleState& StateOfType(PyTypeObject* type);

// ---- errors -------------------------------------------------------------------------------------

// Thrown once a Python error is set, so that the C++ frames between unwind.
struct Raised {};

[[noreturn]] void Raise(PyObject* type, const std::string& message);
[[noreturn]] inline void TypeError(const std::string& message) {
    Raise(PyExc_TypeError, message);
}
[[noreturn]] inline void ValueError(const std::string& message) {
    Raise(PyExc_ValueError, message);
}

// The library's refusal, raised with its sentence as it is: LookupError for an encoding it does
// not know, ValueError for every other.
[[noreturn]] void Refused(const vostrel_error& error);
// The status of a C API call that can refuse: nothing when it is VOSTREL_OK, else its refusal.
inline void Check(int status, const vostrel_error& error) {
    if (status != VOSTREL_OK) Refused(error);
}

// A function body in C++: a raised error or a failed allocation becomes the Python error and a
// null result.
template <typename Body>
auto Guarded(const Body& body) -> decltype(body()) {
    try {
        return body();
    } catch (const Raised&) {
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_SystemError, e.what());
    }
    return nullptr;
}

// ---- arguments ----------------------------------------------------------------------------------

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
void ParseArgs(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
               PyObject** out);
// The same for a call with a tuple and a dict (a type's constructor).
void ParseArgs(const Signature& sig, PyObject* args, PyObject* kwargs, PyObject** out);

inline PyObject* Or(PyObject* given, PyObject* fallback) {
    return given != nullptr ? given : fallback;
}

std::string TypeName(PyObject* object);

// An int (not a bool) from low to high; TypeError or ValueError naming `what` otherwise.
// The core's refusal of an int outside [low, high], in its words (vostrel_check_integer's, or
// beyond 64 bits vostrel_parse_integer's of the int's text).
[[noreturn]] void OutOfRange(PyObject* value, const char* what, std::int64_t low,
                             std::uint64_t high);
std::int64_t Integer(PyObject* value, const char* what, std::int64_t low, std::int64_t high);
// A 32-bit word given signed or unsigned.
std::uint32_t Word(PyObject* value, const char* what);
// A signed 32-bit count of seconds: a value above 2^31 - 1 is refused, not wrapped.
std::int32_t Seconds(PyObject* value);

// The text of a str that holds no secret (a name, a date) as UTF-8, a lone surrogate as its
// three bytes, which no UTF-8 reader takes (the library quotes them as invalid UTF-8). Nothing
// is cached on the object.
std::string Utf8Of(PyObject* text);

// A METH_FASTCALL | METH_KEYWORDS function, as a method table holds it.
template <typename F>
PyCFunction Fast(F* f) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

// ---- the types ----------------------------------------------------------------------------------

extern PyType_Spec g_key_spec;
extern PyType_Spec g_digester_spec;

// A key argument's bytes, wiped when it goes; data() is null for no key, as the C API takes it.
class KeyBytes {
  public:
    KeyBytes() = default;
    explicit KeyBytes(const std::uint8_t (&bytes)[VOSTREL_KEY_BYTES]);
    ~KeyBytes();
    KeyBytes(const KeyBytes& other);
    KeyBytes& operator=(const KeyBytes&) = delete;

    const std::uint8_t* data() const { return present_ ? bytes_ : nullptr; }

  private:
    std::uint8_t bytes_[VOSTREL_KEY_BYTES] = {};
    bool present_ = false;
};
// key=: a Key, a key text (read strictly), or None.
KeyBytes KeyArg(const ModuleState& state, PyObject* key);

// ---- the functions ------------------------------------------------------------------------------

extern PyMethodDef g_password_functions[];
extern PyMethodDef g_time_functions[];
// Imports datetime's C API; false with the error set when it cannot.
bool ImportTime();

}  // namespace vostrel::python
