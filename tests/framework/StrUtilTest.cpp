// Comparing names without regard to case, whole: a registry name may hold a null
// character, and two names that agree up to it are not the same name.
#include "framework/StrUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring Counted(const wchar_t* text, size_t length)
{
    return std::wstring(text, length);
}

TEST(EqualsNoCase, ComparesNamesWholeAcrossNullCharacters)
{
    struct Case {
        std::wstring a;
        std::wstring b;
        bool equal;
    };
    const Case cases[] = {
        {L"Software", L"SOFTWARE", true},
        {L"Software", L"Softwar", false},
        {L"", L"", true},
        {Counted(L"x\0y", 3), Counted(L"X\0Y", 3), true},
        {Counted(L"x\0y", 3), Counted(L"x\0z", 3), false},
        {Counted(L"x\0y", 3), L"x\x2400y", false},
        {Counted(L"x\0y", 3), Counted(L"xy\0", 3), false},
        {Counted(L"\0\0a", 3), Counted(L"\0\0A", 3), true},
        {Counted(L"a\0b\0c", 5), Counted(L"A\0B\0d", 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.size() << " " << static_cast<int>(c.equal));
        EXPECT_EQ(c.equal, EqualsNoCase(c.a, c.b));
        EXPECT_EQ(c.equal, EqualsNoCase(c.b, c.a));
    }
}

}  // namespace
