/*
 * Tests the conversions between registry value data and the text a user sees or types: which types
 * are editable, hex byte text, numbers read with an automatic base, escaped multi-string text, the
 * display text a CRegReader builds for each type and number format, and values written from text
 * through CEzReg. Display tests load a CRegReader's inline buffer directly through LoadReader, so
 * no registry is touched, and choose the number format with NumberFormatScope, which must exist
 * before GetValueText builds the text. Registry tests write under a ScratchKey and read the raw
 * type and bytes back with ReadRaw, so each comparison is on exact bytes.
 */
#include "registry/ValueText.h"

#include "core/Options.h"
#include "registry/EzReg.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::Le;
using testsupport::Utf16;



// Selects a number format for the test's lifetime without touching the settings.
class NumberFormatScope {
public:
    // Saves the format in force so the destructor can put it back, letting each test pick a format
    // without leaving it set for later tests.
    explicit NumberFormatScope(int format) : m_saved(g_nNumberFormat)
    {
        // The global is changed first and BuildDwordFormat runs after it, so the format that is
        // built follows the new value.
        g_nNumberFormat = format;
        COptions::BuildDwordFormat();
    }
    ~NumberFormatScope()
    {
        // Restores the saved format and rebuilds again, so code running after the scope sees the
        // same format as before it.
        g_nNumberFormat = m_saved;
        COptions::BuildDwordFormat();
    }

private:
    // The value of g_nNumberFormat when the scope began.
    int m_saved;
};

// A reader holding the data in its inline buffer; the rest of the buffer is
// filled with a marker so that a read of missing bytes would show.
void LoadReader(CRegReader& reader, DWORD type, const Bytes& data)
{
    // Fill with 0xEE first: any byte read past m_dwDataSize would show up as "ee" in hex text or
    // as stray characters. The caller must keep data within sizeof(m_abInline).
    std::memset(reader.m_abInline, 0xEE, sizeof(reader.m_abInline));
    std::memcpy(reader.m_abInline, data.data(), data.size());
    // The data points at the inline buffer, and the buffer size is its full capacity, so the
    // reader sees a buffer larger than the data, as after a real read.
    reader.m_pData = reader.m_abInline;
    reader.m_dwBufferSize = CRegReader::kInlineSize;
    reader.m_dwType = type;
    reader.m_dwDataSize = static_cast<DWORD>(data.size());
    // Clearing the cached text makes the next GetValueText build it from the new bytes; the test
    // at the cache check shows that it otherwise reuses the old text.
    reader.m_strValueText.clear();
}

// Format 0 is the default; the number tests show it gives plain decimal.
std::wstring Display(DWORD type, const Bytes& data, int format = 0)
{
    NumberFormatScope scope(format);
    CRegReader reader;
    LoadReader(reader, type, data);
    return reader.GetValueText();
}

// The raw type and bytes of a value, read straight from the registry.
LONG ReadRaw(HKEY key, const wchar_t* name, DWORD* type, Bytes* data)
{
    // Two-call read: the first query passes no buffer and only learns the size; a missing value
    // returns its error here, and the refusal test relies on this to see ERROR_FILE_NOT_FOUND.
    DWORD size = 0;
    LONG result = RegQueryValueExW(key, name, nullptr, type, nullptr, &size);
    if (result != ERROR_SUCCESS)
        return result;
    data->assign(size, 0);
    result = RegQueryValueExW(key, name, nullptr, type, data->data(), &size);
    // Shrinks to the size the second call reports, in case the value changed size between the
    // calls.
    data->resize(size);
    return result;
}

}  // namespace

// ---- Conversions ----

TEST(ValueText, EditableTypes)
{
    // The unknown types 12 and 0xFFFFFFFF are included to show that any type outside the editable
    // list is refused.
    const std::pair<DWORD, BOOL> cases[] = {
        {REG_NONE, TRUE},        {REG_SZ, TRUE},
        {REG_EXPAND_SZ, TRUE},   {REG_BINARY, TRUE},
        {REG_DWORD, TRUE},       {REG_DWORD_BIG_ENDIAN, FALSE},
        {REG_LINK, FALSE},       {REG_MULTI_SZ, TRUE},
        {REG_RESOURCE_LIST, FALSE}, {REG_FULL_RESOURCE_DESCRIPTOR, FALSE},
        {REG_RESOURCE_REQUIREMENTS_LIST, FALSE}, {REG_QWORD, TRUE},
        {12, FALSE},             {0xFFFFFFFF, FALSE},
    };
    for (const auto& [type, editable] : cases)
        EXPECT_EQ(editable, IsEditableValueType(type)) << type;
}

TEST(ValueText, BytesToHexTextReplacesTheOutput)
{
    // Digits are lowercase, the separator goes only between bytes, the output string is replaced
    // rather than appended to, and a count of 0 gives an empty string.
    const BYTE bytes[] = {0x01, 0xAB, 0xFF, 0x00};
    std::wstring out = L"old";
    BytesToHexText(out, bytes, 3, L' ');
    EXPECT_EQ(L"01 ab ff", out);
    BytesToHexText(out, bytes, 4, L',');
    EXPECT_EQ(L"01,ab,ff,00", out);
    BytesToHexText(out, bytes, 1, L',');
    EXPECT_EQ(L"01", out);
    BytesToHexText(out, bytes, 0, L' ');
    EXPECT_EQ(L"", out);
}

TEST(ValueText, FormatHexByteWritesTwoDigitsOnly)
{
    // The x's on both sides show that FormatHexByte writes exactly two lowercase digits and no
    // terminator.
    wchar_t buffer[4] = {L'x', L'x', L'x', L'x'};
    FormatHexByte(buffer + 1, 0x0C);
    EXPECT_EQ(std::wstring_view(L"x0cx"), std::wstring_view(buffer, 4));
    FormatHexByte(buffer, 0xF0);
    EXPECT_EQ(std::wstring_view(L"f0cx"), std::wstring_view(buffer, 4));
}

TEST(ValueText, KeepHexDigits)
{
    // Only ASCII hex digits survive, in order and with their case: from "0x1G-fF zz9" come 0, 1,
    // f, F and 9, and the x is dropped like any other letter.
    std::wstring out = L"old";
    KeepHexDigits(L"0x1G-fF zz9\x0661", out);  // an Arabic-Indic digit is not a hexadecimal digit
    EXPECT_EQ(L"01fF9", out);
    KeepHexDigits(L"", out);
    EXPECT_EQ(L"", out);
}

TEST(ValueText, HexTextToBytesAllocates)
{
    struct Case {
        const wchar_t* text;
        Bytes expected;
    };
    // Non-hex characters are dropped and the remaining digits are paired: "1 2 3" becomes "123",
    // read as 12 then 03, because a last single digit is a byte of its own; "zz: 00-7F" becomes
    // "007F", read as 00 7f.
    const Case cases[] = {
        {L"0A 1b,2", {0x0a, 0x1b, 0x02}},
        {L"1 2 3", {0x12, 0x03}},
        {L"abc", {0xab, 0x0c}},
        {L"ff", {0xff}},
        {L"zz: 00-7F", {0x00, 0x7f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        BYTE* data = nullptr;
        DWORD count = 99;
        ASSERT_TRUE(HexTextToBytes(&data, &count, c.text));
        // With data passed in as null, HexTextToBytes allocates the bytes and the caller frees
        // them with delete[].
        std::unique_ptr<BYTE[]> owned(data);
        EXPECT_EQ(c.expected, Bytes(data, data + count));
    }
    // Text with no hex digit at all fails, leaves data null and sets count to 0, overwriting the
    // 99 that was passed in.
    for (const wchar_t* text : {L"", L"xyz", L" , "}) {
        BYTE* data = nullptr;
        DWORD count = 99;
        EXPECT_FALSE(HexTextToBytes(&data, &count, text));
        EXPECT_EQ(nullptr, data);
        EXPECT_EQ(0u, count);
    }
}

TEST(ValueText, HexTextToBytesIntoACallerBuffer)
{
    // With a caller buffer, count goes in as the capacity in bytes: five bytes are asked for with
    // room for four, so four are written, the fifth byte keeps its 0xEE and the pointer still
    // points at the buffer.
    BYTE buffer[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    BYTE* data = buffer;
    DWORD count = 4;
    EXPECT_FALSE(HexTextToBytes(&data, &count, L"01 02 03 04 05"));
    EXPECT_EQ(buffer, data);
    EXPECT_EQ(4u, count);
    EXPECT_EQ((Bytes{0x01, 0x02, 0x03, 0x04, 0xEE}), Bytes(buffer, buffer + 5));

    std::memset(buffer, 0xEE, sizeof(buffer));
    count = 4;
    // Both calls with a caller buffer return FALSE; count tells how many bytes were written, 1 for
    // "a" and 0 for text without a digit.
    EXPECT_FALSE(HexTextToBytes(&data, &count, L"a"));
    EXPECT_EQ(1u, count);
    EXPECT_EQ((Bytes{0x0a, 0xEE}), Bytes(buffer, buffer + 2));

    count = 4;
    EXPECT_FALSE(HexTextToBytes(&data, &count, L"zzz"));
    EXPECT_EQ(0u, count);
}

TEST(ValueText, NumbersAreReadWithAutomaticBase)
{
    struct Case {
        const wchar_t* text;
        DWORD dword;
        ULONGLONG qword;
    };
    // The rules match wcstoul and its 64-bit form: leading blanks and a sign are skipped, 0x means
    // hex, a leading 0 means octal, reading stops at the first non-digit, and an out-of-range
    // value saturates to all ones. A negative in-range value wraps, so -1 gives all ones, while
    // "-99999999999" saturates for DWORD but wraps for QWORD, where it fits.
    const Case cases[] = {
        {L"0x10", 16, 16},
        {L"0X1f", 31, 31},
        {L"010", 8, 8},
        {L"08", 0, 0},  // octal stops at the 8
        {L"12abc", 12, 12},
        {L"", 0, 0},
        {L"abc", 0, 0},
        {L"0x", 0, 0},
        {L"0xg", 0, 0},
        {L"  42", 42, 42},
        {L"\t+7", 7, 7},
        {L"- 1", 0, 0},
        {L"-1", 0xFFFFFFFF, ~0ull},
        {L"-0x10", 0xFFFFFFF0, 0xFFFFFFFFFFFFFFF0ull},
        {L"4294967295", 0xFFFFFFFF, 4294967295ull},
        {L"4294967296", 0xFFFFFFFF, 4294967296ull},
        {L"99999999999", 0xFFFFFFFF, 99999999999ull},
        {L"-99999999999", 0xFFFFFFFF, 0ull - 99999999999ull},
        {L"18446744073709551615", 0xFFFFFFFF, ~0ull},
        {L"18446744073709551616", 0xFFFFFFFF, ~0ull},
        {L"0x123456789abcdef0", 0xFFFFFFFF, 0x123456789abcdef0ull},
        {L"0x1123456789abcdef0", 0xFFFFFFFF, ~0ull},
        {L"\x0661", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(c.dword, TextToDword(c.text));
        EXPECT_EQ(c.qword, TextToQword(c.text));
    }
}

TEST(ValueText, HexBytesTextToNumbers)
{
    struct DwordCase {
        int format;
        const wchar_t* text;
        DWORD value;
        const wchar_t* shown;
    };
    // The text is read as hex bytes in little-endian order, then replaced by the number shown in
    // the current format. "01 02 03 04 05" keeps the four bytes 01 02 03 04, giving 0x04030201;
    // empty text gives 0 and stays empty.
    const DwordCase dwordCases[] = {
        {1, L"01 02 03 04 05", 0x04030201, L"0x04030201"},
        {0, L"ff", 255, L"255"},
        {2, L"ff", 255, L"0x000000FF"},
        // Only the first 12 characters count: the digits 1-6 here, not 1-8.
        {1, L"1 2 3 4 5 6 7 8 9", 0x563412, L"0x00563412"},
        {0, L"", 0, L""},
    };
    for (const DwordCase& c : dwordCases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        NumberFormatScope scope(c.format);
        std::wstring text = c.text;
        EXPECT_EQ(c.value, HexBytesTextToDword(text));
        EXPECT_EQ(c.shown, text);
    }

    struct QwordCase {
        int format;
        const wchar_t* text;
        ULONGLONG value;
        const wchar_t* shown;
    };
    // Nine bytes give a QWORD of the first eight. Format 1 shows a QWORD unpadded as "0xff", while
    // format 2 pads to 16 uppercase digits. The uncut digits 123456789 give the bytes 12 34 56 78
    // 09, which is 0x0978563412, or 40673621010.
    const QwordCase qwordCases[] = {
        {2, L"01 02 03 04 05 06 07 08 09", 0x0807060504030201ull, L"0x0807060504030201"},
        {1, L"ff", 255, L"0xff"},
        {0, L"ff ff ff ff ff ff ff ff", ~0ull, L"18446744073709551615"},
        {0, L"1 2 3 4 5 6 7 8 9", 0x0978563412ull, L"40673621010"},  // no cut for QWORD
        {0, L"", 0, L""},
    };
    for (const QwordCase& c : qwordCases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        NumberFormatScope scope(c.format);
        std::wstring text = c.text;
        EXPECT_EQ(c.value, HexBytesTextToQword(text));
        EXPECT_EQ(c.shown, text);
    }
}

TEST(ValueText, NumberTextsToHexBytes)
{
    struct Case {
        const wchar_t* text;
        wchar_t separator;
        const wchar_t* dword;
        const wchar_t* qword;
    };
    // The number text is read by the automatic-base rules, and its bytes are then written
    // little-endian with the separator between them: 258 is 0x102, giving 02 01 00 00. 99999999999
    // saturates to ff ff ff ff as a DWORD but fits a QWORD as 0x174876E7FF, giving ff e7 76 48 17
    // 00 00 00.
    const Case cases[] = {
        {L"258", L' ', L"02 01 00 00", L"02 01 00 00 00 00 00 00"},
        {L"0x10", L' ', L"10 00 00 00", L"10 00 00 00 00 00 00 00"},
        {L"-1", L',', L"ff,ff,ff,ff", L"ff,ff,ff,ff,ff,ff,ff,ff"},
        {L"", L' ', L"00 00 00 00", L"00 00 00 00 00 00 00 00"},
        {L"99999999999", L' ', L"ff ff ff ff", L"ff e7 76 48 17 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        std::wstring text = c.text;
        DwordTextToHexBytes(text, c.separator);
        EXPECT_EQ(c.dword, text);
        text = c.text;
        QwordTextToHexBytes(text, c.separator);
        EXPECT_EQ(c.qword, text);
    }
}

TEST(ValueText, PutUtf16UnitIsLittleEndian)
{
    BYTE buffer[6] = {};
    // Index 1 is the second unit, so bytes 2 and 3 are written, low byte first; the zero bytes
    // around them stay untouched.
    PutUtf16Unit(buffer, 1, 0x1234);
    EXPECT_EQ((Bytes{0, 0, 0x34, 0x12, 0, 0}), Bytes(buffer, buffer + 6));
}

TEST(ValueText, DataToEscapedText)
{
    struct Case {
        Bytes data;
        std::wstring expected;
    };
    // A tab becomes \t, a NUL becomes \0 and a backslash becomes \\, while any other character,
    // even U+0100, is kept as it is. In {61 00 62} the lone last byte 62 is read as a unit of its
    // own, giving "b".
    const Case cases[] = {
        {Utf16(std::wstring_view(L"a\t\x0100\0", 4)), L"a\\t\x0100\\0"},
        {Utf16(L"C:\\temp"), L"C:\\\\temp"},
        {Utf16(std::wstring_view(L"one\0two\0\0", 9)), L"one\\0two\\0\\0"},
        {Bytes{0x61, 0x00, 0x62}, L"ab"},  // an odd last byte is a unit of its own
        {Bytes{0x00}, L"\\0"},
        {Bytes{}, L""},
    };
    for (const Case& c : cases) {
        std::wstring out = L"old";
        MultiSzToEscapedText(out, c.data.data(), static_cast<DWORD>(c.data.size()));
        EXPECT_EQ(c.expected, out);
    }
}

TEST(ValueText, EscapedTextToData)
{
    struct Case {
        const wchar_t* text;
        std::wstring_view units;
    };
    const Case cases[] = {
        {L"a\\tb\\0", std::wstring_view(L"a\tb\0", 4)},
        {L"\\x41\\q", L"A\\q"},
        {L"C:\\\\temp", L"C:\\temp"},
        {L"\\\\0", L"\\0"},  // an escaped backslash, then an ordinary 0
        {L"\\X4a\\x4", L"J\\x4"},
        {L"\\xg1", L"\\xg1"},
        {L"end\\", L"end\\"},
        {L"\\xff\\x00", std::wstring_view(L"\x00ff\0", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        DWORD size = 0;
        // The allocating form returns memory the caller frees with delete[]; empty text instead
        // returns null and sets size to 0.
        std::unique_ptr<BYTE[]> data(EscapedTextToMultiSz(c.text, &size));
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(Utf16(c.units), Bytes(data.get(), data.get() + size));
    }

    DWORD size = 99;
    EXPECT_EQ(nullptr, EscapedTextToMultiSz(L"", &size));
    EXPECT_EQ(0u, size);
}

TEST(ValueText, EscapedTextIntoACallerBufferStopsWhenFull)
{
    BYTE buffer[6];
    std::memset(buffer, 0xEE, sizeof(buffer));
    // Size goes in as the capacity in bytes; writing stops when the buffer is full, the buffer is
    // returned and size becomes the bytes written, here 4 for "ab" of "abcdef".
    DWORD size = 4;
    EXPECT_EQ(buffer, EscapedTextToMultiSz(L"abcdef", &size, buffer));
    EXPECT_EQ(4u, size);
    EXPECT_EQ((Bytes{'a', 0, 'b', 0, 0xEE, 0xEE}), Bytes(buffer, buffer + 6));

    // An odd capacity never gets half a unit.
    std::memset(buffer, 0xEE, sizeof(buffer));
    size = 3;
    EscapedTextToMultiSz(L"\\tb", &size, buffer);
    EXPECT_EQ(2u, size);
    EXPECT_EQ((Bytes{9, 0, 0xEE}), Bytes(buffer, buffer + 3));

    // Unlike the allocating form, empty text with a caller buffer returns that buffer, not null,
    // with size 0.
    size = 6;
    EXPECT_EQ(buffer, EscapedTextToMultiSz(L"", &size, buffer));
    EXPECT_EQ(0u, size);
}

TEST(ValueText, EscapesRoundTrip)
{
    // The data is chosen to hold literal backslash sequences such as "\0", "\t" and "\x41", which
    // escaping must double so that unescaping brings back the same bytes.
    const std::wstring_view datas[] = {
        L"C:\\temp",
        std::wstring_view(L"\\\\server\\share\0\\0\0\0", 19),
        std::wstring_view(L"tab\there\\t\0", 11),
        L"\\x41 stays",
    };
    for (std::wstring_view units : datas) {
        Bytes data = Utf16(units);
        std::wstring text;
        MultiSzToEscapedText(text, data.data(), static_cast<DWORD>(data.size()));
        DWORD size = 0;
        std::unique_ptr<BYTE[]> back(EscapedTextToMultiSz(text, &size));
        EXPECT_EQ(data, Bytes(back.get(), back.get() + size)) << testing::PrintToString(text);
    }
}

// ---- Display text ----

TEST(ValueText, DisplayOfStrings)
{
    struct Case {
        DWORD type;
        Bytes data;
        std::wstring expected;
    };
    // An odd trailing byte is not a whole UTF-16 unit and is left out of the REG_SZ text.
    Bytes oddSize = Utf16(L"abc");
    oddSize.push_back('d');
    // REG_SZ stops at its first NUL, or takes every unit when there is none. REG_MULTI_SZ joins
    // its strings with CRLF and stops at the first empty string, so "one\0\0two" shows only "one"
    // and a leading NUL shows nothing.
    const Case cases[] = {
        {REG_SZ, Utf16(std::wstring_view(L"abc\0", 4)), L"abc"},
        {REG_SZ, Utf16(L"abc"), L"abc"},  // no terminator: all characters
        {REG_SZ, oddSize, L"abc"},
        {REG_SZ, Utf16(std::wstring_view(L"ab\0cd\0", 6)), L"ab"},
        {REG_EXPAND_SZ, Utf16(std::wstring_view(L"%TEMP%\\x\0", 9)), L"%TEMP%\\x"},
        {REG_MULTI_SZ, Utf16(std::wstring_view(L"one\0two\0\0", 9)), L"one\r\ntwo"},
        {REG_MULTI_SZ, Utf16(std::wstring_view(L"one\0two", 7)), L"one\r\ntwo"},
        {REG_MULTI_SZ, Utf16(std::wstring_view(L"one\0\0two\0\0", 10)), L"one"},
        {REG_MULTI_SZ, Utf16(std::wstring_view(L"\0one\0\0", 6)), L""},
        {REG_MULTI_SZ, Utf16(std::wstring_view(L"a\0", 2)), L"a"},
    };
    for (const Case& c : cases) {
        std::wstring text = Display(c.type, c.data);
        EXPECT_EQ(c.expected, text);
        // The size check shows that the text holds no embedded NUL after the characters that are
        // shown.
        EXPECT_EQ(c.expected.size(), text.size());
    }
}

TEST(ValueText, DisplayOfNumbersInEachFormat)
{
    struct Case {
        DWORD type;
        Bytes data;
        int format;
        const wchar_t* expected;
    };
    // Format 0 is decimal, 1 is lowercase 0x with DWORDs padded to 8 digits and QWORDs unpadded, 2
    // is uppercase 0x padded to the full width, and 7 shows the same as 2. Short data is
    // zero-extended: 01 02 gives 0x0201, which is 513.
    const Case cases[] = {
        {REG_DWORD, Le(255, 4), 0, L"255"},
        {REG_DWORD, Le(255, 4), 1, L"0x000000ff"},
        {REG_DWORD, Le(255, 4), 2, L"0x000000FF"},
        {REG_DWORD, Le(255, 4), 7, L"0x000000FF"},
        {REG_DWORD, Le(0xFFFFFFFF, 4), 0, L"4294967295"},
        {REG_QWORD, Le(255, 8), 0, L"255"},
        {REG_QWORD, Le(255, 8), 1, L"0xff"},
        {REG_QWORD, Le(255, 8), 2, L"0x00000000000000FF"},
        {REG_QWORD, Le(255, 8), 7, L"0x00000000000000FF"},
        {REG_QWORD, Le(~0ull, 8), 0, L"18446744073709551615"},
        // Short data: the missing bytes count as zero.
        {REG_DWORD, Bytes{0x01, 0x02}, 0, L"513"},
        {REG_QWORD, Bytes{0x01, 0x02, 0x03, 0x04, 0x05}, 1, L"0x504030201"},
        // Longer data: only the first 4 or 8 bytes count.
        {REG_DWORD, Bytes{0x01, 0, 0, 0, 0xFF}, 0, L"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " format " << c.format);
        EXPECT_EQ(c.expected, Display(c.type, c.data, c.format));
    }
}

TEST(ValueText, DisplayOfOtherTypesAsHexBytes)
{
    const Bytes data = {0x01, 0xAB, 0xFF};
    // Every other type, including REG_NONE and unknown numbers, is shown as lowercase hex bytes
    // separated by spaces.
    const DWORD types[] = {REG_NONE, REG_BINARY, REG_DWORD_BIG_ENDIAN, REG_LINK, REG_RESOURCE_LIST,
                           REG_FULL_RESOURCE_DESCRIPTOR, REG_RESOURCE_REQUIREMENTS_LIST, 12, 0x12345678};
    for (DWORD type : types)
        EXPECT_EQ(L"01 ab ff", Display(type, data)) << type;
}

TEST(ValueText, DisplayOfEmptyDataIsEmptyForEveryType)
{
    // Format 1 is used so that empty number data shows as "" and not as a padded zero.
    for (DWORD type : {REG_SZ, REG_BINARY, REG_DWORD, REG_QWORD, REG_MULTI_SZ, REG_NONE})
        EXPECT_EQ(L"", Display(type, Bytes{}, 1)) << type;
}

TEST(ValueText, DisplayIsCachedAndNeverReadsBeyondTheBuffer)
{
    CRegReader reader;
    LoadReader(reader, REG_BINARY, Bytes{0x01});
    // GetValueText returns a reference to its cached text: changing a byte afterwards changes
    // neither the text nor the object's address.
    const std::wstring& first = reader.GetValueText();
    EXPECT_EQ(L"01", first);
    reader.m_abInline[0] = 0x02;
    EXPECT_EQ(&first, &reader.GetValueText());
    EXPECT_EQ(L"01", reader.GetValueText());

    // A size left larger than the buffer (a read that failed to grow it) shows
    // the buffer's bytes only.
    LoadReader(reader, REG_BINARY, Bytes{});
    // The cache was cleared by LoadReader before this size is set. The text covers only
    // m_dwBufferSize bytes, each written as two digits with a separator between bytes: kInlineSize
    // bytes give kInlineSize * 3 - 1 characters.
    reader.m_dwDataSize = 100000;
    EXPECT_EQ(CRegReader::kInlineSize * 3 - 1, reader.GetValueText().size());
}

TEST(ValueText, EveryNewValueReadEmptiesTheCache)
{
    testsupport::ScratchKey scratch(L"ValueTextCache");
    ASSERT_TRUE(scratch.SetDword(L"", L"a", 1));
    ASSERT_TRUE(scratch.SetString(L"", L"b", L"two"));
    NumberFormatScope scope(0);

    CEzReg reg(scratch.Path());
    // Both QueryValue and each enumeration step must drop the cached text, or the second value
    // would show the first one's text.
    ASSERT_TRUE(reg.QueryValue(L"a"));
    EXPECT_EQ(L"1", reg.GetValueText());
    ASSERT_TRUE(reg.QueryValue(L"b"));
    EXPECT_EQ(L"two", reg.GetValueText());

    std::vector<std::wstring> texts;
    for (BOOL more = reg.FirstValue(); more; more = reg.NextValue())
        texts.push_back(std::wstring(reg.m_szValueName) + L"=" + reg.GetValueText());
    // Sorted because the test does not rely on the order of enumeration.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ((std::vector<std::wstring>{L"a=1", L"b=two"}), texts);
}

// ---- Writing from text ----

TEST(ValueText, SetValueFromTextWritesWhatTheRulesGive)
{
    struct Case {
        DWORD type;
        std::wstring text;
        Bytes expected;
    };
    // DWORD and QWORD text follows the automatic-base rules, so "x42" writes 0 and "017z" writes
    // octal 15. Binary text with no hex digit writes an empty value rather than failing, and
    // REG_NONE takes hex bytes like REG_BINARY. REG_SZ gets one terminating NUL. REG_MULTI_SZ
    // splits only on CRLF and drops empty lines inside, so a lone \n or \r stays part of its
    // string.
    const Case cases[] = {
        {REG_DWORD, L"0x10", Le(16, 4)},
        {REG_DWORD, L"010", Le(8, 4)},
        {REG_DWORD, L"12abc", Le(12, 4)},
        {REG_DWORD, L"", Le(0, 4)},
        {REG_DWORD, L"99999999999", Le(0xFFFFFFFF, 4)},
        {REG_DWORD, L"-1", Le(0xFFFFFFFF, 4)},
        {REG_DWORD, L"-2", Le(0xFFFFFFFE, 4)},
        {REG_DWORD, L"  42", Le(42, 4)},
        {REG_DWORD, L"x42", Le(0, 4)},
        {REG_QWORD, L"0x10", Le(16, 8)},
        {REG_QWORD, L"99999999999", Le(99999999999ull, 8)},
        {REG_QWORD, L"99999999999999999999", Le(~0ull, 8)},
        {REG_QWORD, L"-1", Le(~0ull, 8)},
        {REG_QWORD, L"", Le(0, 8)},
        {REG_QWORD, L"017z", Le(15, 8)},
        {REG_BINARY, L"0A 1b,2", Bytes{0x0a, 0x1b, 0x02}},
        {REG_BINARY, L"abc", Bytes{0xab, 0x0c}},
        {REG_BINARY, L"nothing?", Bytes{}},
        {REG_BINARY, L"", Bytes{}},
        {REG_NONE, L"ff 00", Bytes{0xff, 0x00}},
        {REG_SZ, L"abc", Utf16(std::wstring_view(L"abc\0", 4))},
        {REG_SZ, L"", Utf16(std::wstring_view(L"\0", 1))},
        {REG_EXPAND_SZ, L"%TEMP%\\x", Utf16(std::wstring_view(L"%TEMP%\\x\0", 9))},
        {REG_MULTI_SZ, L"one\r\ntwo", Utf16(std::wstring_view(L"one\0two\0\0", 9))},
        {REG_MULTI_SZ, L"a\r\n\r\nb", Utf16(std::wstring_view(L"a\0b\0\0", 5))},
        {REG_MULTI_SZ, L"a\r\n", Utf16(std::wstring_view(L"a\0\0\0", 4))},
        {REG_MULTI_SZ, L"", Utf16(std::wstring_view(L"\0\0", 2))},
        {REG_MULTI_SZ, L"\r\na", Utf16(std::wstring_view(L"a\0\0", 3))},
        {REG_MULTI_SZ, L"a\nb\rc", Utf16(std::wstring_view(L"a\nb\rc\0\0", 7))},
    };
    testsupport::ScratchKey scratch(L"ValueTextWrite");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << testing::PrintToString(c.text));
        // Deleting first makes each case create the value afresh, so a failed write cannot leave
        // the previous case's data to be read back.
        RegDeleteValueW(scratch.Key(), L"v");
        CEzReg reg(scratch.Path());
        ASSERT_TRUE(reg.SetValueFromText(L"v", c.text, c.type));
        // After a write, m_dwDataSize holds the number of bytes that were written.
        EXPECT_EQ(c.expected.size(), reg.m_dwDataSize);
        DWORD type = 0;
        Bytes data;
        ASSERT_EQ(ERROR_SUCCESS, ReadRaw(scratch.Key(), L"v", &type, &data));
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(c.expected, data);
    }
}

TEST(ValueText, SetValueFromTextRefusesOtherTypesAndMissingKeys)
{
    testsupport::ScratchKey scratch(L"ValueTextRefuse");
    const DWORD types[] = {REG_DWORD_BIG_ENDIAN, REG_LINK, REG_RESOURCE_LIST, REG_FULL_RESOURCE_DESCRIPTOR,
                           REG_RESOURCE_REQUIREMENTS_LIST, 12};
    for (DWORD type : types) {
        CEzReg reg(scratch.Path());
        EXPECT_FALSE(reg.SetValueFromText(L"v", L"01 02", type)) << type;
        DWORD actual = 0;
        Bytes data;
        // A refused type writes nothing: the value still does not exist afterwards.
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadRaw(scratch.Key(), L"v", &actual, &data)) << type;
    }

    CEzReg missing(scratch.Path() + L"\\Missing");
    EXPECT_FALSE(missing.SetValueFromText(L"v", L"1", REG_DWORD));
    // A write into a key that does not exist fails without creating the key.
    EXPECT_FALSE(CEzReg::KeyExists((scratch.Path() + L"\\Missing").c_str()));
}

TEST(ValueText, MegabyteTextsAreWrittenWhole)
{
    testsupport::ScratchKey scratch(L"ValueTextLarge");
    const size_t length = 1 << 20;

    std::wstring text(length, L'x');
    // The markers at both ends would show a text cut at either end.
    text[0] = L'<';
    text[length - 1] = L'>';
    CEzReg writer(scratch.Path());
    ASSERT_TRUE(writer.SetValueFromText(L"sz", text, REG_SZ));
    CEzReg reader(scratch.Path());
    ASSERT_TRUE(reader.QueryValue(L"sz"));
    // The REG_SZ data includes the terminating NUL: (length + 1) units of 2 bytes each.
    EXPECT_EQ((length + 1) * 2, reader.m_dwDataSize);
    // EXPECT_TRUE with == keeps a failure from printing both megabyte strings.
    EXPECT_TRUE(reader.GetValueText() == text);

    std::wstring hex;
    hex.reserve(length);
    // 2^20 digits pair into 2^19 bytes; since the length is a multiple of 16, the pattern ends on
    // its last digits and the data ends with 89 ab cd ef.
    while (hex.size() < length)
        hex += L"0123456789abcdef";
    ASSERT_TRUE(writer.SetValueFromText(L"bin", hex, REG_BINARY));
    DWORD type = 0;
    Bytes data;
    ASSERT_EQ(ERROR_SUCCESS, ReadRaw(scratch.Key(), L"bin", &type, &data));
    ASSERT_EQ(length / 2, data.size());
    EXPECT_EQ((Bytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}), Bytes(data.begin(), data.begin() + 8));
    EXPECT_EQ((Bytes{0x89, 0xab, 0xcd, 0xef}), Bytes(data.end() - 4, data.end()));
}

TEST(ValueText, DisplayedMultiStringWritesBackTheSameData)
{
    testsupport::ScratchKey scratch(L"ValueTextRoundTrip");
    const Bytes original = Utf16(std::wstring_view(L"one\0two\0\0", 9));
    ASSERT_TRUE(scratch.SetValue(L"", L"m", REG_MULTI_SZ, original.data(), static_cast<DWORD>(original.size())));
    CEzReg reg(scratch.Path());
    ASSERT_TRUE(reg.QueryValue(L"m"));
    // The text shown joins the strings with CRLF and drops the double NUL; writing it back as
    // REG_MULTI_SZ puts the terminators back, giving the original bytes.
    std::wstring text = reg.GetValueText();
    EXPECT_EQ(L"one\r\ntwo", text);
    ASSERT_TRUE(reg.SetValueFromText(L"m", text, REG_MULTI_SZ));
    DWORD type = 0;
    Bytes data;
    ASSERT_EQ(ERROR_SUCCESS, ReadRaw(scratch.Key(), L"m", &type, &data));
    EXPECT_EQ(original, data);
}
