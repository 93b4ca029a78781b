/*
 * Tests how registry value types map to display names and icons and back, which link icon a
 * value's text gets, and how an indirect string reference is resolved. Each test walks a table of
 * input and expected result, and SCOPED_TRACE names the row that failed.
 */
#include "valuelist/ListRows.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/Format.h"

TEST(ListRows, TypeTextNamesTheKnownTypesAndReadsBackEveryType)
{
    struct Case {
        DWORD type;
        const wchar_t* text;
    };
    const Case cases[] = {
        {REG_NONE, L"REG_NONE"},
        {REG_SZ, L"REG_SZ"},
        {REG_EXPAND_SZ, L"REG_EXPAND_SZ"},
        {REG_BINARY, L"REG_BINARY"},
        {REG_DWORD, L"REG_DWORD"},
        {REG_DWORD_BIG_ENDIAN, L"REG_DWORD_BIG_ENDIAN"},
        {REG_LINK, L"REG_LINK"},
        {REG_MULTI_SZ, L"REG_MULTI_SZ"},
        {REG_RESOURCE_LIST, L"REG_RESOURCE_LIST"},
        {REG_FULL_RESOURCE_DESCRIPTOR, L"REG_FULL_RESOURCE_DESCRIPTOR"},
        {REG_RESOURCE_REQUIREMENTS_LIST, L"REG_RESOURCE_REQUIREMENTS_LIST"},
        {REG_QWORD, L"REG_QWORD"},
        {12, L"0xc"},
        {0x12345, L"0x12345"},
        {0xFFFFFFFF, L"0xffffffff"},
    };
    // Each row is checked both ways, so a type with no name must come back as lowercase hex with a
    // 0x prefix and still parse back to its number, as 12 does through "0xc".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, GetTypeText(c.type));
        EXPECT_EQ(c.type, ParseTypeText(c.text));
    }
}

TEST(ListRows, TypeTextThatNamesNoTypeReadsAsZero)
{
    // Parsing needs an exact match: a lowercase name, a trailing space or a plain word all give 0.
    // That is also REG_NONE's value, so 0 alone cannot tell a bad text from "REG_NONE".
    for (const wchar_t* text : {L"", L"reg_sz", L"REG_SZ ", L"String"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(0u, ParseTypeText(text));
    }
}

TEST(ListRows, EditableTypesHaveIconsOfTheirOwn)
{
    struct Case {
        DWORD type;
        int image;
    };
    // REG_NONE has an image of its own, while the big-endian, resource-list and unnamed types all
    // share IMAGE_OTHER_TYPE.
    const Case cases[] = {
        {REG_SZ, IMAGE_SZ},
        {REG_DWORD, IMAGE_DWORD},
        {REG_QWORD, IMAGE_QWORD},
        {REG_BINARY, IMAGE_BINARY},
        {REG_MULTI_SZ, IMAGE_MULTI_SZ},
        {REG_EXPAND_SZ, IMAGE_EXPAND_SZ},
        {REG_NONE, IMAGE_NONE_TYPE},
        {REG_DWORD_BIG_ENDIAN, IMAGE_OTHER_TYPE},
        {REG_RESOURCE_LIST, IMAGE_OTHER_TYPE},
        {12, IMAGE_OTHER_TYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.image, GetTypeImage(c.type));
    }
}

TEST(ListRows, LinkImageMarksRegistryPathsBeforeGuids)
{
    struct Case {
        const wchar_t* text;
        int image;
    };
    // -1 means the text gets no link image. The second path case shows that leading spaces, a
    // leading quote and the HKLM short form are still taken as a registry path.
    const Case cases[] = {
        {L"", -1},
        {L"plain text", -1},
        {L"HKEY_LOCAL_MACHINE\\Software", IMAGE_KEY},
        {L"  \"HKLM\\Software\"", IMAGE_KEY},
        {L"{12345678-1234-1234-1234-123456789ABC}", IMAGE_GUID_LINK},
        {L"server at {12345678-abcd-1234-1234-123456789abc} here", IMAGE_GUID_LINK},
        // Both: the registry path wins.
        {L"HKCR\\CLSID\\{12345678-1234-1234-1234-123456789ABC}", IMAGE_KEY},
        // A last group of 13 digits, a missing brace: no GUID.
        {L"{12345678-1234-1234-1234-123456789ABCD}", -1},
        {L"{12345678-1234-1234-1234-123456789ABC", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.image, GetLinkImage(c.text));
    }
}

TEST(ListRows, IndirectStringResolvesOnlyAModuleReference)
{
    // The path of the running test program, so that the reference built below points at this
    // program's own string resources.
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    const std::wstring reference = Format(L"@%s,-%u", module, 57344u);  // the program's title
    wchar_t buffer[260] = {};
    ASSERT_TRUE(LoadIndirectString(reference.c_str(), buffer, 260));
    EXPECT_STREQ(L"Tolvaren", buffer);

    // Three failures: text without a leading "@" is no reference, "@" alone names no module, and
    // an ID with no string behind it loads nothing.
    EXPECT_FALSE(LoadIndirectString(L"Tolvaren", buffer, 260));
    EXPECT_FALSE(LoadIndirectString(L"@", buffer, 260));
    EXPECT_FALSE(LoadIndirectString(Format(L"@%s,-%u", module, 65000u).c_str(), buffer, 260));
}
