// Which typed texts a value type stores as written, and which it would read only in
// part (and so are refused before they are written).
#include "registry/ValueText.h"

#include <gtest/gtest.h>

#include <string>

TEST(ValueTextCheck, TextsAreConvertibleOnlyWhenTheTypeReadsThemWhole)
{
    struct Case {
        DWORD type;
        std::wstring text;
        bool convertible;
    };
    const Case cases[] = {
        {REG_DWORD, L"0", true},
        {REG_DWORD, L" 42 ", true},
        {REG_DWORD, L"0x1F", true},
        {REG_DWORD, L"0XffFFffFF", true},
        {REG_DWORD, L"017", true},  // octal, as the conversion reads it
        {REG_DWORD, L"-1", true},
        {REG_DWORD, L"4294967295", true},
        {REG_DWORD, L"4294967296", false},
        {REG_DWORD, L"0x100000000", false},
        {REG_DWORD, L"", false},
        {REG_DWORD, L"  ", false},
        {REG_DWORD, L"abc", false},
        {REG_DWORD, L"12ab", false},
        {REG_DWORD, L"0x", false},
        {REG_DWORD, L"09", false},  // not octal
        {REG_DWORD, L"1 2", false},
        {REG_DWORD, L"-", false},
        {REG_DWORD, L"08", false},  // a leading 0 reads octal
        {REG_DWORD, L"1e3", false},
        {REG_DWORD, L"0x1G", false},
        {REG_DWORD, L"99999999999999999999", false},
        {REG_DWORD, L"-4294967296", false},
        {REG_DWORD, L"-4294967295", true},
        {REG_DWORD, L"\xFF11\xFF12", false},  // fullwidth digits: the conversion reads no digit
        {REG_QWORD, L"18446744073709551615", true},
        {REG_QWORD, L"18446744073709551616", false},
        {REG_QWORD, L"0xFFFFFFFFFFFFFFFF", true},
        {REG_QWORD, L"0x1FFFFFFFFFFFFFFFF", false},
        {REG_QWORD, L"12345678901", true},
        {REG_BINARY, L"", true},
        {REG_BINARY, L"01 ab FF", true},
        {REG_BINARY, L"0a\t0b", true},
        {REG_BINARY, L"zz", false},
        {REG_BINARY, L"01,02", false},
        {REG_BINARY, L"0x01", false},
        {REG_BINARY, L"1 2 3", false},  // the conversion pairs digits across blanks: 12 03
        {REG_BINARY, L"abc", false},
        {REG_BINARY, L"0102 a0", true},
        {REG_BINARY, L"01 2", true},  // a last single digit is a byte of its own
        {REG_BINARY, L"7 ", true},
        {REG_BINARY, L"\xFF10\xFF11", false},  // fullwidth digits, which the conversion drops
        {REG_BINARY, L"\xFF21\xFF22", false},
        {REG_NONE, L"05", true},
        {REG_NONE, L"hello", false},
        {REG_SZ, L"anything at all", true},
        {REG_EXPAND_SZ, L"%PATH%", true},
        {REG_MULTI_SZ, L"a\r\nb", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " type " + std::to_string(c.type));
        EXPECT_EQ(c.convertible, IsValueTextConvertible(c.text, c.type) != FALSE);
    }
}
