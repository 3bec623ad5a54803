// OLE Automation strings for platforms that lack them, with the Windows layout: a 32-bit byte
// length just before the returned pointer, then the 16-bit units, then one zero unit. A string
// is cleared, length and terminator included, before its memory goes back: a change string is
// as good as the password.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/constant_time.h"
#include "common/wipe.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

std::uint32_t* PrefixOf(BSTR text) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

}  // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr) return nullptr;
    // The scan for the terminating zero unit learns the string's length, which is public (a
    // result string's is always 16): the one look at its units, which may be a digest text.
    std::size_t units = 0;
    while (vostrel::common::Declassify(text[units] != 0)) ++units;
    const std::size_t bytes = units * sizeof(OLECHAR);
    if (bytes > UINT32_MAX - kPrefix - sizeof(OLECHAR)) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (block == nullptr) return nullptr;
    const auto length = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &length, kPrefix);
    std::memcpy(block + kPrefix, text, bytes + sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(block + kPrefix);
}

void SysFreeString(BSTR text) {
    if (text == nullptr) return;
    std::uint32_t* block = PrefixOf(text);
    vostrel::common::SecureWipe(block, kPrefix + *block + sizeof(OLECHAR));
    std::free(block);
}

uint32_t SysStringByteLen(BSTR text) {
    return text == nullptr ? 0 : *PrefixOf(text);
}

uint32_t SysStringLen(BSTR text) {
    return SysStringByteLen(text) / static_cast<uint32_t>(sizeof(OLECHAR));
}

}  // extern "C"
