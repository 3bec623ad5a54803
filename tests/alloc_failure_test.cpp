// When the string cannot be allocated, both exports return null, and their working copies are
// wiped all the same. The allocator is wrapped at link time (-Wl,--wrap=SysAllocString) and made
// to fail on demand.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "VostrelLib.h"
#include "stack_scan.h"
#include "support.h"

namespace {

bool g_fail_allocation = false;
int g_allocations = 0;

}  // namespace

// The linker's names for the allocator and its wrapper (--wrap=SysAllocString).
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" BSTR __real_SysAllocString(const OLECHAR* text);
extern "C" BSTR __wrap_SysAllocString(const OLECHAR* text) {
    ++g_allocations;
    return g_fail_allocation ? nullptr : __real_SysAllocString(text);
}

// The block of the BSTR being watched, and whether it was all zeros when it was freed.
const void* g_watched_block = nullptr;
bool g_watched_block_was_clear = false;
std::size_t g_watched_size = 0;

// The size of the last allocation made while watched.
bool g_watch_allocation = false;
std::size_t g_allocated = 0;

extern "C" void* __real_malloc(std::size_t size);
extern "C" void* __wrap_malloc(std::size_t size) {
    if (g_watch_allocation) g_allocated = size;
    return __real_malloc(size);
}

extern "C" void __real_free(void* block);
extern "C" void __wrap_free(void* block) {
    if (block != nullptr && block == g_watched_block) {
        const auto* bytes = static_cast<const unsigned char*>(block);
        g_watched_block_was_clear =
            std::all_of(bytes, bytes + g_watched_size, [](unsigned char b) { return b == 0; });
    }
    __real_free(block);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

using vostrel::test::AsciiUpper;

constexpr char kKeyText[] = "A73C915ED24B";

TEST(AllocationFailure, GivesNullResultsAndStillWipesTheWorkingCopies) {
    std::vector<char> name = {'e', 'v', 'e', '\0'};
    std::vector<char> password = {'p', 'a', 's', 's', 'w', 'o', 'r', 'd', '9', '\0'};
    const std::string joined = "EVEPASSWORD9";
    const std::string first = vostrel::test::DigestOf(joined, kKeyText);
    const std::string answer = vostrel::test::ReferenceAnswer(joined, 77, kKeyText);

    const std::vector<std::string> needles = {joined, first, AsciiUpper(first), answer};

    for (const bool login : {true, false}) {
        g_fail_allocation = true;
        g_allocations = 0;
        vostrel::test::ClearStackBelow();
        BSTR result = vostrel::test::CallBelowGap([&] {
            return login
                       ? EncryptPasswordString(name.data(), password.data(), 77, kKeyText, 0x104001)
                       : EncryptPasswordChangeString(name.data(), password.data(), kKeyText,
                                                     0x104001);
        });
        const std::vector<vostrel::test::Found> found = vostrel::test::FoundBelow(needles);
        g_fail_allocation = false;

        EXPECT_EQ(g_allocations, 1) << login;  // the path really ran into the allocator
        EXPECT_EQ(result, nullptr) << login;
        if (vostrel::test::kStackScansApply) {
            EXPECT_TRUE(found.empty()) << vostrel::test::Describe(found) << ' ' << login;
        }
    }
}

// SysFreeString clears the whole block (length, units, terminator) before it frees it.
TEST(FreedStrings, AreClearedBeforeTheirMemoryGoesBack) {
    std::vector<char> name = {'e', 'v', 'e', '\0'};
    std::vector<char> password = {'p', 'w', '\0'};
    BSTR result = EncryptPasswordChangeString(name.data(), password.data(), nullptr, 0x104001);
    ASSERT_NE(result, nullptr);
    g_watched_block = reinterpret_cast<const unsigned char*>(result) - 4;
    g_watched_size = 4 + 32 + 2;
    g_watched_block_was_clear = false;
    SysFreeString(result);
    g_watched_block = nullptr;
    EXPECT_TRUE(g_watched_block_was_clear);
}

// A string takes its 32-bit length, its units and a zero unit: no byte less.
TEST(FreedStrings, AnAllocationHoldsTheLengthTheUnitsAndTheTerminator) {
    const OLECHAR units[] = {'a', 'b', 'c', 0};
    g_watch_allocation = true;
    BSTR text = SysAllocString(units);
    g_watch_allocation = false;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(g_allocated, 4u + 3 * sizeof(OLECHAR) + sizeof(OLECHAR));
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(text[3], 0);
    SysFreeString(text);
}

TEST(AllocationFailure, TheNextCallSucceeds) {
    std::vector<char> name = {'e', 'v', 'e', '\0'};
    std::vector<char> password = {'p', 'w', '\0'};
    BSTR result = EncryptPasswordChangeString(name.data(), password.data(), nullptr, 0x104001);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(SysStringByteLen(result), 32u);
    SysFreeString(result);
}

}  // namespace
