// The WebAssembly module: the C API of vostrel/vostrel.h for JavaScript, over the module's own
// memory.
//
// The module imports nothing and has no allocator. It exports the C API's functions themselves
// (the linker's flags made from VOSTREL_WASM_FUNCTIONS), the scratch area the caller writes
// inputs and results into (vostrel_wasm_scratch), and the table of its contract
// (vostrel_wasm_table): each function with the kinds of its result and arguments, each record's
// size and each field's offset and kind, and each constant, all by name and all as the
// compiler reads them from the header, so the JavaScript agrees on nothing by position.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "exports.h"
#include "vostrel/vostrel.h"

#define VOSTREL_WASM_GLUE(name) \
    extern "C" __attribute__((export_name(#name), visibility("default")))

// The linker's symbol for the first byte past the stack and the data.
extern "C" unsigned char
    __heap_base;  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)

namespace {

constexpr std::size_t kPageBytes = 65536;

// The kind of a value as it crosses into WebAssembly, one letter each: v nothing, i a signed and
// u an unsigned 32-bit integer, z a size (32 bits in wasm32), l a signed and q an unsigned
// 64-bit integer (a BigInt in JavaScript), p an address, r a record passed by value, which the
// C ABI of wasm32 passes as the address of a copy (and returns through an address the caller
// gives first), a an array of bytes within a record.
template <typename T>
constexpr char KindOf() {
    if constexpr (std::is_void_v<T>) {
        return 'v';
    } else if constexpr (std::is_pointer_v<T>) {
        return 'p';
    } else if constexpr (std::is_array_v<T>) {
        static_assert(sizeof(std::remove_extent_t<T>) == 1, "an array of bytes");
        return 'a';
    } else if constexpr (std::is_class_v<T>) {
        return 'r';
    } else if constexpr (std::is_same_v<T, std::size_t>) {
        return 'z';
    } else {
        static_assert(std::is_integral_v<T> && (sizeof(T) == 4 || sizeof(T) == 8));
        if constexpr (sizeof(T) == 4) return std::is_signed_v<T> ? 'i' : 'u';
        return std::is_signed_v<T> ? 'l' : 'q';
    }
}

// A function's kinds as a C text: its result's, then its arguments' in parentheses, "i(pzpp)".
template <typename F>
struct Signature;
template <typename R, typename... A>
struct Signature<R (*)(A...)> {
    static constexpr char kText[] = {KindOf<R>(), '(', KindOf<A>()..., ')', '\0'};
    // The count of the WebAssembly function's parameters: a record result adds its address.
    static constexpr std::int32_t kParameters =
        static_cast<std::int32_t>(sizeof...(A)) + (std::is_class_v<R> ? 1 : 0);
};

template <typename T>
constexpr char kFieldKind[] = {KindOf<T>(), '\0'};

// What an entry of the table is.
enum Group : std::int32_t {
    kEnd,       // the end of the table
    kFunction,  // kinds: the signature; value: the count of parameters
    kRecord,    // value: the size
    kField,     // name: "record.field"; kinds: the field's; value: its offset
    kConstant,  // value: the constant
};

struct Entry {
    const char* name;
    const char* kinds;
    std::int32_t value;
    std::int32_t group;
};

// A value of the table, which its 32 bits must hold.
template <long long V>
constexpr std::int32_t Value() {
    static_assert(V >= INT32_MIN && V <= INT32_MAX, "a value beyond the table's 32 bits");
    return static_cast<std::int32_t>(V);
}

// clang-format off
#define VOSTREL_WASM_FUNCTION(name)                                                                \
    {#name, Signature<decltype(&(name))>::kText, Signature<decltype(&(name))>::kParameters,       \
     kFunction},
#define VOSTREL_WASM_RECORD(name) {#name, "", Value<sizeof(name)>(), kRecord},
#define VOSTREL_WASM_FIELD(record, field)                                                          \
    {#record "." #field, kFieldKind<decltype(record::field)>, Value<offsetof(record, field)>(),    \
     kField},
#define VOSTREL_WASM_CONSTANT(name) {#name, "", Value<name>(), kConstant},
constexpr Entry kTable[] = {
    VOSTREL_WASM_FUNCTIONS(VOSTREL_WASM_FUNCTION)
    VOSTREL_WASM_RECORDS(VOSTREL_WASM_RECORD)
    VOSTREL_WASM_FIELDS(VOSTREL_WASM_FIELD)
    VOSTREL_WASM_CONSTANTS(VOSTREL_WASM_CONSTANT)
    {nullptr, nullptr, 0, kEnd}};
// clang-format on
#undef VOSTREL_WASM_FUNCTION
#undef VOSTREL_WASM_RECORD
#undef VOSTREL_WASM_FIELD
#undef VOSTREL_WASM_CONSTANT

}  // namespace

// NOLINTBEGIN(readability-identifier-naming): the module's exports are C names

// The scratch area for a call's inputs and results: at least size bytes, the memory grown when
// needed; null when the memory cannot grow that far. The caller clears what it wrote.
VOSTREL_WASM_GLUE(vostrel_wasm_scratch) unsigned char* vostrel_wasm_scratch(std::size_t size) {
    const std::size_t base = reinterpret_cast<std::size_t>(&__heap_base);
    const std::size_t have = __builtin_wasm_memory_size(0) * kPageBytes;
    if (size > SIZE_MAX - base) return nullptr;
    if (base + size > have) {
        const std::size_t pages = (base + size - have + kPageBytes - 1) / kPageBytes;
        if (__builtin_wasm_memory_grow(0, pages) == SIZE_MAX) return nullptr;
    }
    return &__heap_base;
}

// The contract: entries of a name's address, a kinds text's address, a 32-bit value and a
// 32-bit group (Group), ended by a group of kEnd.
VOSTREL_WASM_GLUE(vostrel_wasm_table) const void* vostrel_wasm_table() {
    return kTable;
}

// NOLINTEND(readability-identifier-naming)
