// The Key type: the six bytes of a key, wiped when the object goes.
#include <cstring>

#include "extension.h"
#include "text.h"

namespace vostrel::python {

KeyBytes::KeyBytes(const std::uint8_t (&bytes)[VOSTREL_KEY_BYTES]) : present_(true) {
    std::memcpy(bytes_, bytes, sizeof bytes_);
}

KeyBytes::KeyBytes(const KeyBytes& other) : present_(other.present_) {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
}

KeyBytes::~KeyBytes() {
    vostrel_wipe(bytes_, sizeof bytes_);
}

namespace {

struct KeyObject {
    PyObject_HEAD std::uint8_t bytes[VOSTREL_KEY_BYTES];
};

const std::uint8_t (&BytesOf(PyObject* self))[VOSTREL_KEY_BYTES] {
    return reinterpret_cast<KeyObject*>(self)->bytes;
}

PyObject* NewKey(PyTypeObject* type, const KeyBytes& key) {
    PyObject* self = type->tp_alloc(type, 0);
    if (self == nullptr) throw Raised{};
    std::memcpy(reinterpret_cast<KeyObject*>(self)->bytes, key.data(), VOSTREL_KEY_BYTES);
    return self;
}

// A key text read strictly, in UTF-8 (the library counts its characters, not its bytes).
KeyBytes ParseKeyText(PyObject* text) {
    const TextArg utf8(text, "key", kUtf8);
    std::uint8_t key[VOSTREL_KEY_BYTES] = {};
    vostrel_error error;
    const int status = vostrel_key_parse(utf8.view().data(), utf8.view().size(), key, &error);
    const KeyBytes result(key);
    vostrel_wipe(key, sizeof key);
    Check(status, error);
    return result;
}

KeyBytes KeyFromRaw(PyObject* raw) {
    if (PyUnicode_Check(raw)) {
        TypeError("Key: expected six raw bytes, not str (Key.parse reads a key text)");
    }
    if (!PyObject_CheckBuffer(raw)) {
        TypeError("Key: expected six raw bytes (a bytes-like object), not " + TypeName(raw));
    }
    const TextArg bytes(raw, "key", kUtf8, StrIs::kRefused);
    const std::string_view b = bytes.view();
    if (b.size() != VOSTREL_KEY_BYTES) {
        ValueError("Key: " + std::to_string(b.size()) + " bytes, expected exactly " +
                   std::to_string(VOSTREL_KEY_BYTES));
    }
    std::uint8_t key[VOSTREL_KEY_BYTES] = {};
    std::memcpy(key, b.data(), sizeof key);
    const KeyBytes result(key);
    vostrel_wipe(key, sizeof key);
    return result;
}

PyObject* KeyNew(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return Guarded([&] {
        static const Signature kSig{"Key", {"raw"}, 1, 1};
        PyObject* a[1];
        ParseArgs(kSig, args, kwargs, a);
        // KeyFromRaw runs before the object is allocated, so a refused argument leaves no
        // half-made Key behind.
        return NewKey(type, KeyFromRaw(a[0]));
    });
}

void KeyDealloc(PyObject* self) {
    vostrel_wipe(reinterpret_cast<KeyObject*>(self)->bytes, VOSTREL_KEY_BYTES);
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

PyObject* KeyParse(PyObject* cls, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"Key.parse", {"text"}, 1, 1};
        PyObject* a[1];
        ParseArgs(kSig, args, nargs, kwnames, a);
        // Bytes are refused here, while Key.lenient takes them as well as a str.
        if (!PyUnicode_Check(a[0])) {
            TypeError("Key.parse: expected a key text (str), not " + TypeName(a[0]));
        }
        // METH_CLASS makes cls the type on which the method was called, so NewKey can allocate
        // from it directly.
        return NewKey(reinterpret_cast<PyTypeObject*>(cls), ParseKeyText(a[0]));
    });
}

PyObject* KeyLenient(PyObject* cls, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"Key.lenient", {"text"}, 1, 1};
        PyObject* a[1];
        ParseArgs(kSig, args, nargs, kwnames, a);
        // A key text as the exports read it: its bytes, a str written in UTF-8 as every other
        // text is (and as the tool reads its argument). The DLL reads only the first bytes: a
        // lone surrogate, which UTF-8 cannot write, is refused only when it stands among them.
        const TextArg text(a[0], "key", kUtf8, StrIs::kAllowed, Unwritable::kEnds);
        std::uint8_t key[VOSTREL_KEY_BYTES] = {};
        vostrel_error error;
        const int status =
            vostrel_key_parse_lenient(text.view().data(), text.view().size(), key, &error);
        const KeyBytes result(key);
        vostrel_wipe(key, sizeof key);
        // Too short a text that a lone surrogate ended is refused for the surrogate, which has
        // no bytes to read; a zero before it ends the key text first, and is the reason.
        if (status != VOSTREL_OK && text.ended() &&
            text.view().find('\0') == std::string_view::npos) {
            text.refuse_end();
        }
        Check(status, error);
        return NewKey(reinterpret_cast<PyTypeObject*>(cls), result);
    });
}

PyObject* KeyRaw(PyObject* self, void*) {
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(BytesOf(self)),
                                     VOSTREL_KEY_BYTES);
}

PyObject* KeyText(PyObject* self, void*) {
    char text[VOSTREL_KEY_TEXT_CHARS];
    vostrel_key_text(BytesOf(self), text);
    PyObject* result = PyUnicode_FromStringAndSize(text, sizeof text);
    vostrel_wipe(text, sizeof text);
    return result;
}

PyObject* KeyRepr(PyObject*) {
    // The same text for every Key, so that a key does not reach a log or a traceback through its
    // repr.
    return PyUnicode_FromString("Key(<6 bytes>)");
}

PyObject* KeyCompare(PyObject* a, PyObject* b, int op) {
    if ((op != Py_EQ && op != Py_NE) || Py_TYPE(b) != Py_TYPE(a)) Py_RETURN_NOTIMPLEMENTED;
    const bool equal = vostrel_equal(BytesOf(a), BytesOf(b), VOSTREL_KEY_BYTES) == 1;
    return PyBool_FromLong((op == Py_EQ) == equal ? 1 : 0);
}

// The hash of the six bytes, through a bytes object of our own that is wiped before it goes.
Py_hash_t KeyHash(PyObject* self) {
    PyObject* raw = KeyRaw(self, nullptr);
    if (raw == nullptr) return -1;
    const Py_hash_t hash = PyObject_Hash(raw);
    vostrel_wipe(PyBytes_AS_STRING(raw), static_cast<std::size_t>(PyBytes_GET_SIZE(raw)));
    Py_DECREF(raw);
    return hash;
}

PyObject* KeyReduce(PyObject*, PyObject*) {
    PyErr_SetString(PyExc_TypeError, "cannot pickle 'Key' object: a key is a secret");
    return nullptr;
}

// A Key never changes, so a copy is the Key itself, as with int and str.
PyObject* KeyCopy(PyObject* self, PyObject*) {
    // The caller receives a reference of its own, so self needs one more. The second parameter is
    // null for __copy__ and the memo for __deepcopy__, and is not used by either.
    Py_INCREF(self);
    return self;
}

// The methods with METH_CLASS receive the type in place of an instance and serve as further
// constructors.
PyMethodDef g_key_methods[] = {
    {"parse", Fast(KeyParse), METH_FASTCALL | METH_KEYWORDS | METH_CLASS,
     "parse(text)\n--\n\nExactly twelve hexadecimal digits, either case, as the tool reads "
     "--key;\nValueError otherwise (saying where, never showing the text)."},
    {"lenient", Fast(KeyLenient), METH_FASTCALL | METH_KEYWORDS | METH_CLASS,
     "lenient(text)\n--\n\nThe DLL's reading of the first twelve bytes of a key text (bytes, or "
     "a str\nin UTF-8, as the tool reads its argument; any bytes, by the formula peers share;\n"
     "those after the twelfth are not read). ValueError when there are fewer, or a zero or a\n"
     "lone surrogate among them: the DLL reads twelve, and no key is given as None, never as\n"
     "a short text. Key.lenient('0123456789ab').text is '0123456789CB'."},
    {"__copy__", KeyCopy, METH_NOARGS,
     "__copy__($self, /)\n--\n\nThe Key itself: it never changes."},
    {"__deepcopy__", KeyCopy, METH_O, "__deepcopy__($self, memo, /)\n--\n\nAs __copy__."},
    {"__reduce__", KeyReduce, METH_NOARGS, "__reduce__($self, /)\n--\n\nRefused."},
    {nullptr, nullptr, 0, nullptr}};

PyGetSetDef g_key_properties[] = {
    {"bytes", KeyRaw, nullptr, "The six bytes.", nullptr},
    {"text", KeyText, nullptr, "Twelve upper-case hexadecimal digits.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

PyType_Slot g_key_slots[] = {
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
         "Key(raw) takes exactly six bytes of a bytes-like object; Key.parse(text) reads exactly\n"
         "twelve hexadecimal digits; Key.lenient(text) reads a key text as the DLL does. Its\n"
         "repr never shows the key, and it cannot be pickled.")},
    {0, nullptr}};

}  // namespace

// With no Py_TPFLAGS_BASETYPE there are no subclasses of Key, which is why KeyArg and KeyCompare
// can test for the exact type.
PyType_Spec g_key_spec = {"vostrel.Key", sizeof(KeyObject), 0, Py_TPFLAGS_DEFAULT, g_key_slots};

KeyBytes KeyArg(const ModuleState& state, PyObject* key) {
    if (key == nullptr || key == Py_None) return {};
    if (Py_TYPE(key) == state.key_type) return KeyBytes(BytesOf(key));
    if (PyUnicode_Check(key)) return ParseKeyText(key);
    TypeError("key: expected a Key, a key text (str) or None, not " + TypeName(key) +
              (PyObject_CheckBuffer(key) ? " (Key(raw) takes six raw bytes)" : ""));
}

}  // namespace vostrel::python
