/*
 * Checks the wide-string Format helper. The format letters follow the Windows runtime meaning: %s
 * takes a wide string in a wide format, I64 marks 64-bit values and l marks long values. The
 * output grows past any fixed size, and AppendFormat adds to an existing string.
 */
#include "framework/Format.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(Format, UsesTheWindowsMeaningOfFormatLetters)
{
    struct Case {
        std::wstring expected;
        std::wstring actual;
    };
    // UINT64_MAX needs all 20 digits, which shows %I64u reads the full 64 bits; a null format
    // gives the empty string.
    const Case cases[] = {
        {L"abc", Format(L"%s", L"abc")},
        {L"[HKEY_CURRENT_USER\\Software]", Format(L"[HKEY_%s]", L"CURRENT_USER\\Software")},
        {L"18446744073709551615", Format(L"%I64u", UINT64_MAX)},
        {L"0x00000000000000FF", Format(L"0x%016I64X", uint64_t(255))},
        {L"0xff", Format(L"0x%I64x", uint64_t(255))},
        {L"0x000000ff", Format(L"0x%08lx", 255ul)},
        {L"0x000000FF", Format(L"0x%08lX", 255ul)},
        {L"4294967295", Format(L"%u", 0xFFFFFFFFu)},
        {L"New Key 07", Format(L"%s %02d", L"New Key", 7)},
        {L"", Format(nullptr)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.actual);
}

TEST(Format, GrowsForLongTexts)
{
    std::wstring longText(100000, L'x');
    // The text is 100000 characters, so the result must come out at exactly 100002 with both
    // brackets in place.
    std::wstring formatted = Format(L"<%s>", longText.c_str());
    ASSERT_EQ(longText.size() + 2, formatted.size());
    EXPECT_EQ(L'<', formatted.front());
    EXPECT_EQ(L'>', formatted.back());
}

TEST(Format, AppendFormatAppends)
{
    std::wstring s = L"a";
    AppendFormat(s, L"%d-%s", 5, L"b");
    EXPECT_EQ(L"a5-b", s);
}
