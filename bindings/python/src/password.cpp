// The password functions: change_string, login_answer, verify_login_answer and digest.
#include "text.h"

namespace vostrel::python {
namespace {

// An omitted version takes the module's default, but an explicit None is not an omission and is
// refused by Integer as no int. The range makes the cast exact.
std::int32_t VersionArg(const ModuleState& state, PyObject* value) {
    return static_cast<std::int32_t>(
        Integer(Or(value, state.default_version), "version", INT32_MIN, INT32_MAX));
}

// The texts of a password function. Where the name plays no part (the library says where) it is
// not read, and may be None.
struct Credentials {
    Credentials(PyObject* name_object, PyObject* password_object, std::int32_t version,
                std::size_t encoding)
        : name(vostrel_is_joined_form(version) == 1 ? name_object : empty(), "name", encoding),
          password(password_object, "password", encoding) {}

    static PyObject* empty() {
        // Made on first use and kept for the life of the process, so its reference is never
        // dropped.
        static PyObject* const kEmpty = PyBytes_FromStringAndSize("", 0);
        return kEmpty;
    }
    // The two lengths count together: 1024 and 1024 bytes make 2048 and keep the GIL, one byte
    // more releases it.
    bool long_work() const { return name.view().size() + password.view().size() > kReleaseAbove; }

    TextArg name;
    TextArg password;
};

// The work on the texts, with the GIL released when it is long.
template <typename Work>
auto MaybeReleased(bool release, const Work& work) {
    // Short work keeps the GIL, as giving it up and taking it back would cost more than it gains.
    if (!release) return work();
    // From here until the thread is restored, work must not touch a Python object or set a Python
    // error; the callers pass lambdas that use only views and plain values read beforehand.
    PyThreadState* saved = PyEval_SaveThread();
    try {
        auto result = work();
        PyEval_RestoreThread(saved);
        return result;
    } catch (...) {
        // The GIL has to be back before the exception leaves, because the frames above release
        // their buffers and Guarded sets the Python error.
        PyEval_RestoreThread(saved);
        throw;
    }
}

// A digest text of the library's: a str of its own, and the library's copy wiped.
struct DigestText {
    char chars[VOSTREL_DIGEST_TEXT_CHARS] = {};
    ~DigestText() { vostrel_wipe(chars, sizeof chars); }
    PyObject* str() const { return PyUnicode_FromStringAndSize(chars, sizeof chars); }
};

// What every password function reads after its own arguments: key, version and encoding, by
// keyword from slot `keywords` on, and then the two texts.
struct PasswordArgs {
    // The slots are counted from the first keyword-only one: with keywords at 2, as in
    // change_string, key is a[2], version a[3] and encoding a[4]. A function that puts another
    // argument before them passes a larger number.
    PasswordArgs(PyObject* module, PyObject* const* a, std::size_t keywords)
        : version(VersionArg(StateOf(module), a[keywords + 1])),
          key(KeyArg(StateOf(module), a[keywords])),
          texts(a[0], a[1], version, EncodingArg(a[keywords + 2])) {}

    std::int32_t version;
    KeyBytes key;
    Credentials texts;

    std::string_view name() const { return texts.name.view(); }
    std::string_view password() const { return texts.password.view(); }
};

PyObject* ChangeString(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                       PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{
            "change_string", {"name", "password", "key", "version", "encoding"}, 2, 2};
        PyObject* a[5];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const PasswordArgs p(module, a, 2);
        DigestText result;
        vostrel_error error;
        const int status = MaybeReleased(p.texts.long_work(), [&] {
            return vostrel_change_string(p.name().data(), p.name().size(), p.password().data(),
                                         p.password().size(), p.key.data(), p.version, result.chars,
                                         &error);
        });
        Check(status, error);
        return result.str();
    });
}

PyObject* LoginAnswer(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                      PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{
            "login_answer", {"name", "password", "challenge", "key", "version", "encoding"}, 3, 3};
        PyObject* a[6];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const std::uint32_t c = Word(a[2], "challenge");
        const PasswordArgs p(module, a, 3);
        DigestText result;
        vostrel_error error;
        const int status = MaybeReleased(p.texts.long_work(), [&] {
            return vostrel_login_answer(p.name().data(), p.name().size(), p.password().data(),
                                        p.password().size(), c, p.key.data(), p.version,
                                        result.chars, &error);
        });
        Check(status, error);
        return result.str();
    });
}

// A client's answer: a str of ASCII characters or a bytes-like object, read in place. Any other
// str is no answer a client sends, so it is the empty one, which is never right.
std::string_view AnswerOf(PyObject* answer, std::optional<TextArg>& held) {
    if (PyUnicode_Check(answer)) return AsciiOf(answer).value_or(std::string_view());
    held.emplace(answer, "answer", kUtf8);
    return held->view();
}

PyObject* VerifyLoginAnswer(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{
            "verify_login_answer",
            {"name", "password", "challenge", "answer", "key", "version", "encoding"},
            4,
            4};
        PyObject* a[7];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const std::uint32_t c = Word(a[2], "challenge");
        std::optional<TextArg> held;
        const std::string_view answer = AnswerOf(a[3], held);
        const PasswordArgs p(module, a, 4);
        vostrel_error error;
        const int status = MaybeReleased(p.texts.long_work(), [&] {
            return vostrel_verify_login_answer(
                p.name().data(), p.name().size(), p.password().data(), p.password().size(), c,
                p.key.data(), p.version, answer.data(), answer.size(), &error);
        });
        // A server checks what clients send: any answer that is not the right one, a text that
        // is no answer at all included, is a wrong one.
        if (status == VOSTREL_ERROR_MISMATCH || status == VOSTREL_ERROR_ANSWER) Py_RETURN_FALSE;
        Check(status, error);
        Py_RETURN_TRUE;
    });
}

PyObject* DigestFunction(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames) {
    return Guarded([&] {
        static const Signature kSig{"digest", {"data", "key", "encoding"}, 1, 1};
        PyObject* a[3];
        ParseArgs(kSig, args, nargs, kwnames, a);
        const KeyBytes k = KeyArg(StateOf(module), a[1]);
        const TextArg text(a[0], "data", EncodingArg(a[2]));
        DigestText result;
        MaybeReleased(text.view().size() > kReleaseAbove, [&] {
            vostrel_digest_text(text.view().data(), text.view().size(), k.data(), result.chars);
            return 0;
        });
        return result.str();
    });
}

}  // namespace

// The names and their order in these signatures must match each function's kSig, which is what
// really reads the call: Python only shows this text. The entry of nulls ends the table for
// PyModule_AddFunctions.
PyMethodDef g_password_functions[] = {
    {"change_string", Fast(ChangeString), METH_FASTCALL | METH_KEYWORDS,
     "change_string(name, password, *, key=None, version=DEFAULT_VERSION, encoding='utf-8')\n"
     "--\n\n"
     "The password-change string: 32 lower-case hexadecimal characters.\n\n"
     "name and password are str (written in encoding: utf-8 or a code page, as the tool\n"
     "writes them) or bytes-like objects (read in place, never copied or written); the name\n"
     "may be None at versions at or below JOINED_FORM_ABOVE, where it plays no part. A zero\n"
     "byte in either is a ValueError: no client can send one. key is a Key or a key text\n"
     "(Key.parse's reading). version is a signed 32-bit number, DEFAULT_VERSION (0x104001)\n"
     "by default: above JOINED_FORM_ABOVE (0x104000) the name and the password are\n"
     "upper-cased and joined, at or below it the password alone is digested."},
    {"login_answer", Fast(LoginAnswer), METH_FASTCALL | METH_KEYWORDS,
     "login_answer(name, password, challenge, *, key=None, version=DEFAULT_VERSION, "
     "encoding='utf-8')\n--\n\n"
     "The answer to a login challenge (a 32-bit number, signed or unsigned): 32 lower-case\n"
     "hexadecimal characters. Texts, key and version (0x104001 by default) as for\n"
     "change_string."},
    {"verify_login_answer", Fast(VerifyLoginAnswer), METH_FASTCALL | METH_KEYWORDS,
     "verify_login_answer(name, password, challenge, answer, *, key=None, "
     "version=DEFAULT_VERSION, encoding='utf-8')\n--\n\n"
     "Whether answer (a str or a bytes-like object) is the client's correct answer, compared\n"
     "in constant time: False for any other answer, one that is not 32 lower-case\n"
     "hexadecimal characters included. Texts, key and version (0x104001 by default) as for\n"
     "change_string."},
    {"digest", Fast(DigestFunction), METH_FASTCALL | METH_KEYWORDS,
     "digest(data, *, key=None, encoding='utf-8')\n--\n\n"
     "The keyed digest text of data (str, written in encoding, or a bytes-like object, read\n"
     "in place); without a key it is MD5's hexdigest."},
    {nullptr, nullptr, 0, nullptr}};

}  // namespace vostrel::python
