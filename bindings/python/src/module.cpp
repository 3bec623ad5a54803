// The module vostrel._vostrel: its state, its initialisation in phases (as CPython's hash
// modules are made) and the constants it takes from the library.
#include "extension.h"

namespace vostrel::python {
namespace {

// Reports the types to the garbage collector, as a type refers to its module and the module's
// state to the type, which is a cycle. default_version is an int, refers to nothing, and needs no
// visit.
int Traverse(PyObject* module, visitproc visit, void* arg) {
    ModuleState& state = StateOf(module);
    Py_VISIT(state.key_type);
    Py_VISIT(state.digester_type);
    return 0;
}

int Clear(PyObject* module) {
    ModuleState& state = StateOf(module);
    // Py_CLEAR sets the field to null as it drops the reference, so a second run, from Free after
    // the collector's Clear, does nothing.
    Py_CLEAR(state.key_type);
    Py_CLEAR(state.digester_type);
    Py_CLEAR(state.default_version);
    return 0;
}

void Free(void* module) {
    Clear(static_cast<PyObject*>(module));
}

// Makes a type from its PyType_Spec, bound to the module, and names it there.
PyTypeObject* AddType(PyObject* module, PyType_Spec* type_spec, const char* name) {
    PyObject* type = PyType_FromModuleAndSpec(module, type_spec, nullptr);
    if (type == nullptr) return nullptr;
    // PyModule_AddObjectRef takes a reference of its own. The one from PyType_FromModuleAndSpec
    // goes to the caller, who keeps it in the module's state.
    if (PyModule_AddObjectRef(module, name, type) != 0) {
        Py_DECREF(type);
        return nullptr;
    }
    return reinterpret_cast<PyTypeObject*>(type);
}

int Exec(PyObject* module) {
    ModuleState& state = StateOf(module);
    if (!ImportTime()) return -1;
    state.key_type = AddType(module, &g_key_spec, "Key");
    if (state.key_type == nullptr) return -1;
    state.digester_type = AddType(module, &g_digester_spec, "Digester");
    if (state.digester_type == nullptr) return -1;
    state.default_version = PyLong_FromLong(VOSTREL_DEFAULT_VERSION);
    if (state.default_version == nullptr) return -1;
    if (PyModule_AddFunctions(module, g_password_functions) != 0 ||
        PyModule_AddFunctions(module, g_time_functions) != 0 ||
        PyModule_AddObjectRef(module, "DEFAULT_VERSION", state.default_version) != 0 ||
        PyModule_AddIntConstant(module, "JOINED_FORM_ABOVE", VOSTREL_JOINED_FORM_ABOVE) != 0 ||
        PyModule_AddIntConstant(module, "GOTO_FLAG", VOSTREL_GOTO_FLAG) != 0) {
        return -1;
    }
    return 0;
}

PyModuleDef_Slot g_slots[] = {{Py_mod_exec, reinterpret_cast<void*>(Exec)}, {0, nullptr}};

PyModuleDef g_definition = {
    PyModuleDef_HEAD_INIT,
    "vostrel._vostrel",
    "The C API of VostrelLib; use the vostrel package, which re-exports it.",
    sizeof(ModuleState),
    nullptr,
    g_slots,
    Traverse,
    Clear,
    Free,
};

PyModuleDef* Definition() {
    return &g_definition;
}

}  // namespace

ModuleState& StateOf(PyObject* module) {
    return *static_cast<ModuleState*>(PyModule_GetState(module));
}

// Works for a type made by AddType, which binds it to its module; constructors have only their
// type to start from.
ModuleState& StateOfType(PyTypeObject* type) {
    return *static_cast<ModuleState*>(PyType_GetModuleState(type));
}

}  // namespace vostrel::python

// The name CPython looks for.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
PyMODINIT_FUNC PyInit__vostrel() {
    // Returns the definition, not a module: the import machinery then creates the module with its
    // state and runs Exec on it.
    return PyModuleDef_Init(vostrel::python::Definition());
}
