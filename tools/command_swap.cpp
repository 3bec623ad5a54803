// swap: a 16-, 32- or 64-bit value with its bytes reversed, by the library's own exports.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "VostrelLib.h"
#include "commands.h"
#include "numbers.h"
#include "output.h"
#include "quote.h"

namespace vostrel::tool {

// Chooses one of three exported swaps by the text of BITS, compared as written, and prints the
// result in hex at the full width of that type.
const CommandSyntax kSwapSyntax = {
    "swap",
    "BITS VALUE",
    "Print a 16-, 32- or 64-bit value with its bytes reversed.",
    {},
    {{"BITS", "16, 32 or 64"}, {"VALUE", "The value, decimal or hex after 0x"}},
    2,
    false,
};

Exit RunSwap(const Parsed& parsed, bool json) {
    const std::vector<std::string>& a = parsed.arguments();
    if (a.size() != 2) throw Failure("swap needs BITS (16, 32 or 64) and a VALUE");
    const std::string& bits = a[0];
    const std::string& value = a[1];
    // The longest result, 0x and 16 digits, takes 19 bytes with its terminator.
    char text[40];
    if (bits == "16") {
        // The limits admit signed and unsigned spellings of the same word: -2 becomes 0xFFFE and
        // is printed as 0xFEFF.
        const auto v =
            static_cast<std::uint16_t>(ParseNumber(value, "16-bit value", INT16_MIN, UINT16_MAX));
        // Padding with zeros keeps the width of the value visible: 0x3400 gives 0x0034, not 0x34.
        static_cast<void>(
            std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(ShortSwap(v))));
    } else if (bits == "32") {
        const std::uint32_t v = ParseWord(value, "32-bit value");
        static_cast<void>(std::snprintf(text, sizeof text, "0x%08" PRIX32, LongSwap(v)));
    } else if (bits == "64") {
        const auto v =
            static_cast<std::uint64_t>(ParseNumber(value, "64-bit value", INT64_MIN, UINT64_MAX));
        static_cast<void>(std::snprintf(text, sizeof text, "0x%016" PRIX64, LongLongSwap(v)));
    } else {
        throw Failure("swap: bits " + QuoteArgument(bits) + " is not 16, 32 or 64");
    }
    Record(json).string("swapped", text).line(text).end();
    return Exit::kSuccess;
}

}  // namespace vostrel::tool
