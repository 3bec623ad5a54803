// A host that defines functions of the library's names does not reach into its calls: the
// library binds its calls to its own functions inside itself. This program defines a
// SysAllocString that would receive the change string, and a constant_time_equal that would
// accept any answer; the library calls neither.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "VostrelLib.h"
#include "support.h"
#include "vostrel/vostrel.hpp"

namespace {
int g_host_allocations = 0;
int g_host_comparisons = 0;
}  // namespace

extern "C" BSTR SysAllocString(const OLECHAR*) {
    ++g_host_allocations;
    return nullptr;
}

namespace vostrel {
bool constant_time_equal(std::string_view, std::string_view) {
    ++g_host_comparisons;
    return true;
}
}  // namespace vostrel

namespace {

TEST(Interposition, TheExportsAllocateWithTheLibrarysOwnAllocator) {
    char name[] = "alice", password[] = "secret";
    BSTR result = EncryptPasswordChangeString(name, password, nullptr, 0x104001);
    ASSERT_NE(result, nullptr);
    // Freed by the library's SysFreeString, which is the allocator's pair.
    EXPECT_EQ(vostrel::test::TakeResult(result), "d5d5b69c98e0af7058863bf1916af44e");
    EXPECT_EQ(g_host_allocations, 0);
}

TEST(Interposition, VerifyingCallsTheLibrarysOwnComparison) {
    const std::string wrong(32, '0');
    EXPECT_FALSE(
        vostrel::verify_login_answer("alice", "secret", 0x1234ABCD, std::nullopt, 0x104001, wrong));
    EXPECT_TRUE(vostrel::verify_login_answer("alice", "secret", 0x1234ABCD, std::nullopt, 0x104001,
                                             "6c4484351fe04fb914ba86170581bedb"));
    EXPECT_EQ(g_host_comparisons, 0);
}

}  // namespace
