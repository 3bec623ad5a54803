#include "numbers.h"

#include "common/integer.h"
#include "status.h"
#include "vostrel/vostrel.h"

namespace vostrel::tool {

std::optional<Number> ReadNumber(const std::string& text) {
    const common::TypedInteger n = common::ReadTypedInteger(text.data(), text.size());
    if (!n.read) return std::nullopt;
    return Number{n.negative, n.overflow, n.magnitude};
}

std::int64_t ParseNumber(const std::string& text, const std::string& what, std::int64_t min,
                         std::uint64_t max) {
    // The library's one reading of a typed integer, and its sentences.
    std::uint64_t value = 0;
    vostrel_error error;
    if (vostrel_parse_integer(what.c_str(), text.data(), text.size(), min, max, &value, &error) !=
        VOSTREL_OK)
        throw Failure(std::string(error.message, error.length));
    return static_cast<std::int64_t>(value);
}

std::uint32_t ParseWord(const std::string& text, const std::string& what) {
    return static_cast<std::uint32_t>(ParseNumber(text, what, INT32_MIN, UINT32_MAX));
}

}  // namespace vostrel::tool
