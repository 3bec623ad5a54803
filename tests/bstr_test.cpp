// The native stand-in for OLE Automation strings: the Windows layout and the Windows answers
// for null strings.
#include <gtest/gtest.h>

#include <cstring>

#include "VostrelLib.h"

namespace {

TEST(Bstr, HasTheWindowsLayout) {
    const OLECHAR text[] = {'a', 0x1234, 'c', 0};
    BSTR s = SysAllocString(text);
    ASSERT_NE(s, nullptr);
    std::uint32_t prefix;
    std::memcpy(&prefix, reinterpret_cast<const unsigned char*>(s) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(SysStringByteLen(s), 6u);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(std::memcmp(s, text, sizeof text), 0);  // the terminating zero unit included
    SysFreeString(s);

    const OLECHAR empty[] = {0};
    s = SysAllocString(empty);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 0u);
    EXPECT_EQ(s[0], 0);
    SysFreeString(s);
}

TEST(Bstr, NullStringsAreEmptyAndFreeingThemDoesNothing) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
}

}  // namespace
