// The Digester type, in hashlib's shape; construction and the short paths cost what hashlib's
// do.
#include <memory>
#include <mutex>

#include "extension.h"
#include "text.h"

namespace vostrel::python {
namespace {

// A Digester as Python sees it: the library's digest state and a lock, so that one object
// shared by threads stays right while the GIL is released. The state is wiped when it goes.
class SharedDigester {
  public:
    explicit SharedDigester(const KeyBytes& key) : keyed_(key.data() != nullptr) {
        vostrel_digest_init(&state_, key.data());
    }
    SharedDigester(const SharedDigester& other) : state_(other.snapshot()), keyed_(other.keyed_) {}
    SharedDigester& operator=(const SharedDigester&) = delete;
    ~SharedDigester() { vostrel_wipe(&state_, sizeof state_); }

    void update(PyObject* data) {
        const TextArg text(data, "data", kUtf8, StrIs::kRefused);
        if (text.view().size() > kReleaseAbove) {
            Py_BEGIN_ALLOW_THREADS {
                const std::lock_guard<std::mutex> guard(lock_);
                vostrel_digest_update(&state_, text.view().data(), text.view().size());
            }
            Py_END_ALLOW_THREADS
        } else {
            const std::lock_guard<std::mutex> guard(lock_);
            vostrel_digest_update(&state_, text.view().data(), text.view().size());
        }
    }

    // The digest of what was absorbed so far, as bytes or as text; the digester goes on as it
    // was (a copy of the state is finished, which wipes it).
    void digest(std::uint8_t (&out)[VOSTREL_DIGEST_BYTES]) const {
        vostrel_digest_state twin = snapshot();
        vostrel_digest_final(&twin, out);
    }
    void text(char (&out)[VOSTREL_DIGEST_TEXT_CHARS]) const {
        vostrel_digest_state twin = snapshot();
        vostrel_digest_final_text(&twin, out);
    }

    bool keyed() const { return keyed_; }

  private:
    vostrel_digest_state snapshot() const {
        const std::lock_guard<std::mutex> guard(lock_);
        return state_;
    }

    mutable std::mutex lock_;
    vostrel_digest_state state_;
    bool keyed_;
};

// Holds a pointer because tp_alloc gives zeroed memory and runs no constructor, which the mutex
// inside SharedDigester needs. The object owns what it points to, from NewDigester until
// DigesterDealloc.
struct DigesterObject {
    PyObject_HEAD SharedDigester* digester;
};

SharedDigester& Of(PyObject* self) {
    return *reinterpret_cast<DigesterObject*>(self)->digester;
}

PyObject* NewDigester(PyTypeObject* type, std::unique_ptr<SharedDigester> digester) {
    PyObject* self = type->tp_alloc(type, 0);
    if (self == nullptr) throw Raised{};
    // Ownership passes to the object only after the allocation succeeded; if that throws, the
    // unique_ptr still frees the digester.
    reinterpret_cast<DigesterObject*>(self)->digester = digester.release();
    return self;
}

PyObject* DigesterNew(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return Guarded([&] {
        static const Signature kSig{"Digester", {"data", "key"}, 1, 0};
        PyObject* a[2];
        ParseArgs(kSig, args, kwargs, a);
        // The key is read before any data, since the digester is constructed with it. A bad key is
        // therefore reported even when data is wrong too.
        auto digester = std::make_unique<SharedDigester>(KeyArg(StateOfType(type), a[1]));
        // A null slot means data was left out; anything that was given, None included, goes to
        // update and its checks.
        if (a[0] != nullptr) digester->update(a[0]);
        return NewDigester(type, std::move(digester));
    });
}

void DigesterDealloc(PyObject* self) {
    delete reinterpret_cast<DigesterObject*>(self)->digester;
    // The type is read before the memory is freed. An instance of a type made from a spec holds a
    // reference to that type, which tp_free does not drop, so it is dropped last.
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
    return Guarded([&] {
        std::uint8_t raw[VOSTREL_DIGEST_BYTES];
        Of(self).digest(raw);
        PyObject* result =
            PyBytes_FromStringAndSize(reinterpret_cast<const char*>(raw), sizeof raw);
        vostrel_wipe(raw, sizeof raw);
        return result;
    });
}

PyObject* DigesterHexdigest(PyObject* self, PyObject*) {
    return Guarded([&] {
        char text[VOSTREL_DIGEST_TEXT_CHARS];
        Of(self).text(text);
        PyObject* result = PyUnicode_FromStringAndSize(text, sizeof text);
        vostrel_wipe(text, sizeof text);
        return result;
    });
}

PyObject* DigesterCopy(PyObject* self, PyObject*) {
    // If the allocation of the new object fails, the copied digester is freed by its unique_ptr
    // and self is untouched.
    return Guarded(
        [&] { return NewDigester(Py_TYPE(self), std::make_unique<SharedDigester>(Of(self))); });
}

PyObject* DigesterDeepCopy(PyObject* self, PyObject*) {
    // The memo is ignored: a digester holds no Python objects, so a plain copy is already a deep
    // one.
    return DigesterCopy(self, nullptr);
}

PyObject* DigesterReduce(PyObject*, PyObject*) {
    // Pickle arrives here through the default __reduce_ex__, which calls an overridden __reduce__.
    // The copy module looks for __copy__ and __deepcopy__ first, so copying still works.
    PyErr_SetString(PyExc_TypeError, "cannot pickle 'Digester' object");
    return nullptr;
}

PyObject* DigesterName(PyObject* self, void*) {
    return PyUnicode_FromString(Of(self).keyed() ? "keyed-md5" : "md5");
}
PyObject* DigesterDigestSize(PyObject*, void*) {
    return PyLong_FromLong(VOSTREL_DIGEST_BYTES);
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
    {"__deepcopy__", DigesterDeepCopy, METH_O, "__deepcopy__($self, memo, /)\n--\n\nAs copy()."},
    {"__reduce__", DigesterReduce, METH_NOARGS, "__reduce__($self, /)\n--\n\nRefused."},
    {nullptr, nullptr, 0, nullptr}};

PyGetSetDef g_digester_properties[] = {
    {"name", DigesterName, nullptr, "'md5', or 'keyed-md5' with a key.", nullptr},
    {"digest_size", DigesterDigestSize, nullptr, "16: the digest's bytes.", nullptr},
    {"block_size", DigesterBlockSize, nullptr, "64: the bytes of a block.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

PyType_Slot g_digester_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(DigesterNew)},
    {Py_tp_dealloc, reinterpret_cast<void*>(DigesterDealloc)},
    {Py_tp_methods, g_digester_methods},
    {Py_tp_getset, g_digester_properties},
    {Py_tp_doc,
     const_cast<char*>(
         "Digester(data=b'', *, key=None)\n--\n\n"
         "The keyed digest of an input that arrives in pieces, in hashlib's shape: update(data),\n"
         "digest() (16 bytes), hexdigest(), copy(), name, digest_size, block_size. Asking for\n"
         "the digest leaves the object usable; copies are independent; one object may be\n"
         "shared by threads. Without a key it is MD5. Pickling is refused.")},
    {0, nullptr}};

}  // namespace

// Without Py_TPFLAGS_BASETYPE nothing can subclass the type, so DigesterNew is handed the very
// type that is bound to the module, as StateOfType needs. It takes no part in garbage collection,
// for its instances refer to no Python object but their type.
PyType_Spec g_digester_spec = {"vostrel.Digester", sizeof(DigesterObject), 0, Py_TPFLAGS_DEFAULT,
                               g_digester_slots};

}  // namespace vostrel::python
