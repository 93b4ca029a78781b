#include "registry/RegExport.h"

#include "framework/File.h"
#include "framework/Format.h"
#include "framework/Handles.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "registry/EzReg.h"
#include "res/resource.h"
#include "tests/TestSupport.h"
#include "tests/registry/NullNamesFixture.h"
#include "tests/registry/RegistryDump.h"
#include "tests/registry/RegistryLink.h"
#include "tests/registry/UnreadableValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace {

using testsupport::ScratchKey;
using testsupport::Bytes;
using testsupport::Le;
using testsupport::Sz;
using testsupport::Utf16;

const std::wstring kFileStart = L"\xFEFF" L"Windows Registry Editor Version 5.00\r\n";

Bytes Sequence(size_t count)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<BYTE>(i * 7 + 1);
    return bytes;
}

// Hexadecimal data laid out with the given number of bytes on each line.
std::wstring WrappedHex(const Bytes& data, std::initializer_list<size_t> perLine)
{
    std::wstring text;
    size_t at = 0;
    for (size_t count : perLine) {
        if (at != 0)
            text += L",\\\r\n  ";
        for (size_t i = 0; i < count; ++i, ++at)
            text += Format(i == 0 ? L"%02x" : L",%02x", data[at]);
    }
    return text;
}

// Wine's RegSetValueExW also stores a terminator that follows string data in the
// caller's buffer, so the data is set from a copy with a non-zero pad behind it.
BOOL SetRawValue(const ScratchKey& key, const std::wstring& name, DWORD type, const Bytes& data)
{
    Bytes padded = data;
    padded.insert(padded.end(), {0xEE, 0xEE});
    return key.SetValue(L"", name.c_str(), type, padded.data(), static_cast<DWORD>(data.size()));
}

// A file in the temporary folder, removed at the end of the test.
class TempFile {
public:
    explicit TempFile(const wchar_t* name)
    {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        m_path = Format(L"%stolvaren-%lu-%s", folder, GetCurrentProcessId(), name);
        DeleteFileW(m_path.c_str());
    }
    ~TempFile() { DeleteFileW(m_path.c_str()); }
    const std::wstring& Path() const { return m_path; }
    bool Exists() const { return GetFileAttributesW(m_path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    Bytes ReadBytes() const
    {
        Bytes bytes;
        HANDLE file = CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return bytes;
        bytes.resize(GetFileSize(file, nullptr));
        DWORD read = 0;
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        bytes.resize(read);
        CloseHandle(file);
        return bytes;
    }

    // The file's units; an odd last byte shows as U+FFFF so a comparison fails.
    std::wstring ReadUtf16() const
    {
        Bytes bytes = ReadBytes();
        std::wstring text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text += static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        if (bytes.size() % 2 != 0)
            text += L'\xFFFF';
        return text;
    }

    void Write(const Bytes& bytes) const
    {
        HANDLE file = CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }

private:
    std::wstring m_path;
};

// Every export test answers the message boxes itself, so a failure can never
// leave a real box waiting.
class RegExportTest : public testing::Test {
protected:
    static std::wstring KeyLine(const ScratchKey& key, const std::wstring& relative = L"")
    {
        return L"[HKEY_" + key.Path() + (relative.empty() ? L"" : L"\\" + relative) + L"]";
    }
    // The whole file for a key tree text.
    static std::wstring FileText(const std::wstring& tree) { return kFileStart + tree + L"\r\n\r\n"; }

    std::wstring Export(const ScratchKey& key, const TempFile& file)
    {
        CEzReg reg(key.Path());
        EXPECT_TRUE(reg.ExportToRegFile(file.Path().c_str()));
        return file.ReadUtf16();
    }

    const std::vector<MessageBoxRequest>& Boxes() const { return m_boxes.Requests(); }

private:
    testsupport::CapturedBoxes m_boxes;
};

TEST(EscapeRegString, EscapesOnlyBackslashAndQuote)
{
    const struct {
        const wchar_t* text;
        const wchar_t* escaped;
    } cases[] = {
        {L"", L""},
        {L"plain text", L"plain text"},
        {L"C:\\dir\\", L"C:\\\\dir\\\\"},
        {L"say \"hi\"", L"say \\\"hi\\\""},
        {L"\\\"", L"\\\\\\\""},
        {L"tab\tcr\rlf\n", L"tab\tcr\rlf\n"},
        {L"\u00e9\u65e5\u672c", L"\u00e9\u65e5\u672c"},
    };
    for (const auto& c : cases) {
        std::wstring out = L"previous";
        EscapeRegString(c.text, out);
        EXPECT_EQ(out, c.escaped) << "text: " << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(AppendHexData, WrapsBeforeColumn80)
{
    const std::wstring prefix76(76, L'p');
    const std::wstring prefix77(77, L'p');
    const struct {
        const wchar_t* label;
        std::wstring line;
        Bytes data;
        wchar_t separator;
        int width;
        std::wstring expected;
    } cases[] = {
        {L"no data", L"\"b\"=hex:", {}, L',', 80, L"\"b\"=hex:"},
        {L"blank separator, no wrapping", L"", {0x01, 0xab, 0xff}, L' ', 0, L"01 ab ff"},
        {L"last byte that fits", prefix76, {0x01}, L',', 80, prefix76 + L"01"},
        {L"column 77 breaks before the first byte", prefix77, {0x01}, L',', 80, prefix77 + L"\\\r\n  01"},
        {L"no wrapping for width 0", L"x=", Sequence(250), L',', 0,
         L"x=" + WrappedHex(Sequence(250), {250})},
        {L"ten-character name part: 21 bytes, then 25 a line", L"\"abcdefgh\"=hex:", Sequence(100), L',', 80,
         L"\"abcdefgh\"=hex:" + WrappedHex(Sequence(100), {21, 25, 25, 25, 4})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.label)));
        CRegReader reader;
        ASSERT_LE(c.data.size(), sizeof(reader.m_abInline));
        std::copy(c.data.begin(), c.data.end(), reader.m_abInline);
        reader.m_dwDataSize = static_cast<DWORD>(c.data.size());
        std::wstring line = c.line;
        reader.AppendHexData(line, c.separator, c.width);
        EXPECT_EQ(line, c.expected);
    }
}

TEST_F(RegExportTest, EmptyKeyReplacesAnExistingFile)
{
    ScratchKey key(L"ExportEmpty");
    TempFile file(L"empty.reg");
    file.Write(Bytes(1000, 'x'));
    EXPECT_EQ(Export(key, file), kFileStart + L"\r\n" + KeyLine(key) + L"\r\n\r\n");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(RegExportTest, ValueAndSubkeyAreSeparatedByAnEmptyLine)
{
    ScratchKey key(L"ExportTree");
    ASSERT_TRUE(key.SetString(L"", L"name", L"text"));
    ASSERT_TRUE(key.CreateSubKey(L"Sub"));
    EXPECT_EQ(Export(key, TempFile(L"tree.reg")),
              FileText(L"\r\n" + KeyLine(key) + L"\r\n\"name\"=\"text\"" + L"\r\n\r\n" + KeyLine(key, L"Sub")));
}

TEST_F(RegExportTest, ValueLinesByType)
{
    const std::wstring longName(70, L'n');  // its name part ends at column 72, the data at 77
    const struct {
        const wchar_t* label;
        std::wstring name;
        DWORD type;
        Bytes data;
        std::wstring line;
    } cases[] = {
        {L"dword 255", L"d", REG_DWORD, Le(255, 4), L"\"d\"=dword:000000ff"},
        {L"qword", L"q", REG_QWORD, Le(0x0102030405060708ull, 8), L"\"q\"=hex(b):08,07,06,05,04,03,02,01"},
        {L"expandable string", L"e", REG_EXPAND_SZ, Sz(L"%A%"), L"\"e\"=hex(2):25,00,41,00,25,00,00,00"},
        {L"multi-string", L"m", REG_MULTI_SZ, Utf16({L"a\0b\0\0", 5}), L"\"m\"=hex(7):61,00,00,00,62,00,00,00,00,00"},
        {L"none", L"n", REG_NONE, {0x01, 0x02}, L"\"n\"=hex(0):01,02"},
        {L"unknown type", L"u", 0x1234, {0xab}, L"\"u\"=hex(1234):ab"},
        {L"binary of size 0", L"b", REG_BINARY, {}, L"\"b\"=hex:"},
        {L"string of size 0", L"s", REG_SZ, {}, L"\"s\"=\"\""},
        {L"empty terminated string", L"s", REG_SZ, Sz(L""), L"\"s\"=\"\""},
        {L"default value", L"", REG_SZ, Sz(L"a\\b\"c"), L"@=\"a\\\\b\\\"c\""},
        {L"escaped name", L"x\\\"y", REG_SZ, Sz(L"v"), L"\"x\\\\\\\"y\"=\"v\""},
        {L"binary at column 77", longName, REG_BINARY, {0x01}, L"\"" + longName + L"\"=hex:\\\r\n  01"},
        // Data that the quoted form would not give back keeps its bytes in hex(1).
        {L"CR LF", L"t", REG_SZ, Sz(L"a\r\nb"), L"\"t\"=hex(1):61,00,0d,00,0a,00,62,00,00,00"},
        {L"lone LF", L"t", REG_SZ, Sz(L"a\nb"), L"\"t\"=hex(1):61,00,0a,00,62,00,00,00"},
        {L"no terminator", L"t", REG_SZ, Utf16(L"ab"), L"\"t\"=hex(1):61,00,62,00"},
        {L"odd size", L"t", REG_SZ, {0x61, 0x00, 0x62}, L"\"t\"=hex(1):61,00,62"},
        {L"data after the terminator", L"t", REG_SZ, Utf16({L"a\0b\0", 4}), L"\"t\"=hex(1):61,00,00,00,62,00,00,00"},
        // dword: always imports as 4 bytes.
        {L"dword of 2 bytes", L"d", REG_DWORD, {0x01, 0x02}, L"\"d\"=hex(4):01,02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.label)));
        ScratchKey key(L"ExportValue");
        ASSERT_TRUE(SetRawValue(key, c.name, c.type, c.data));
        EXPECT_EQ(Export(key, TempFile(L"value.reg")), FileText(L"\r\n" + KeyLine(key) + L"\r\n" + c.line));
    }
}

TEST_F(RegExportTest, LongValueNamesAreExportedWhereverTheyStand)
{
    for (const size_t length : testsupport::kLongValueNameLengths) {
        for (const testsupport::NamePlace place : testsupport::kNamePlaces) {
            SCOPED_TRACE(testing::Message() << length << " characters in place " << static_cast<int>(place));
            ScratchKey key(L"ExportLongName");
            std::wstring lines;
            DWORD number = 0;
            for (const std::wstring& name : testsupport::NamesWithLongOne(length, place)) {
                ASSERT_TRUE(key.SetDword(L"", name.c_str(), ++number));
                lines += Format(L"\r\n\"%s\"=dword:%08x", name.c_str(), number);
            }
            EXPECT_EQ(Export(key, TempFile(L"longname.reg")), FileText(L"\r\n" + KeyLine(key) + lines));
            EXPECT_TRUE(Boxes().empty());
        }
    }
}

// A key whose values cannot be listed is left out like a key that cannot be
// opened: the rest of the tree is written, and the export names it.
TEST_F(RegExportTest, KeyWhoseValuesCannotBeListedIsLeftOutAndNamed)
{
    ScratchKey key(L"ExportUnreadable");
    ASSERT_TRUE(key.SetDword(L"", L"a", 1));
    ASSERT_TRUE(key.SetDword(L"Sub", L"a", 1));
    ASSERT_TRUE(key.SetDword(L"Sub", testsupport::kUnreadableMark, 2));
    ASSERT_TRUE(key.SetDword(L"Sub", L"z", 3));
    ASSERT_TRUE(key.SetDword(L"Sub\\Inner", L"i", 4));
    ASSERT_TRUE(key.SetDword(L"Tail", L"t", 5));
    TempFile file(L"unreadable.reg");
    file.Write(Bytes(10, 'x'));

    testsupport::UnreadableValues unreadable;
    CEzReg reg(key.Path());
    EXPECT_FALSE(reg.ExportToRegFile(file.Path().c_str()));
    EXPECT_EQ(file.ReadUtf16(), FileText(L"\r\n" + KeyLine(key) + L"\r\n\"a\"=dword:00000001" + L"\r\n" + L"\r\n" +
                                         L"\r\n" + KeyLine(key, L"Tail") + L"\r\n\"t\"=dword:00000005"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, Format(LoadStr(IDS_EXPORT_KEYS_UNREAD).c_str(), (key.Path() + L"\\Sub").c_str()));
    EXPECT_EQ(Boxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));

    std::wstring text;
    CRegTextReport report;
    EXPECT_EQ(ERROR_SUCCESS, reg.BuildRegText(text, nullptr, &report));
    EXPECT_EQ(report.unreadKeys, std::vector<std::wstring>{key.Path() + L"\\Sub"});
}

// Wine keeps LOCAL_MACHINE\...\Perflib\009 as a key that opens but cannot be
// listed ("The handle is invalid."); no key a test may write behaves so. It is
// left out, its parent written, and the export names it.
TEST_F(RegExportTest, KeyWhoseSubkeysCannotBeListedIsLeftOutAndNamed)
{
    const std::wstring perflib = L"LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Perflib";
    {
        CRegKey unlisted;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, (perflib.substr(14) + L"\\009").c_str(), 0,
                                               KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, unlisted.Put()));
        wchar_t name[256];
        DWORD length = _countof(name);
        ASSERT_EQ(ERROR_INVALID_HANDLE,
                  RegEnumKeyExW(unlisted.Get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr));
    }
    TempFile file(L"perflib.reg");
    EXPECT_FALSE(CEzReg(perflib).ExportToRegFile(file.Path().c_str()));
    EXPECT_EQ(file.ReadUtf16(), FileText(L"\r\n[HKEY_" + perflib + L"]\r\n"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, Format(LoadStr(IDS_EXPORT_KEYS_UNREAD).c_str(), (perflib + L"\\009").c_str()));
}

TEST_F(RegExportTest, BinaryOf40BytesWrapsAt79Characters)
{
    ScratchKey key(L"ExportWrap");
    const Bytes data = Sequence(40);
    ASSERT_TRUE(key.SetValue(L"", L"abcdefgh", REG_BINARY, data.data(), 40));
    const std::wstring line = L"\"abcdefgh\"=hex:" + WrappedHex(data, {21, 19});
    EXPECT_EQ(line.find(L"\r\n"), 79u);  // the first line ends with a comma and a backslash
    EXPECT_EQ(Export(key, TempFile(L"wrap.reg")), FileText(L"\r\n" + KeyLine(key) + L"\r\n" + line));
}

TEST_F(RegExportTest, InaccessibleSubkeyLeavesOneEmptyLine)
{
    ScratchKey key(L"ExportDenied");
    ASSERT_TRUE(key.CreateSubKey(L"A"));
    ASSERT_TRUE(key.SetDword(L"B\\Inner", L"d", 1));
    HKEY denied = nullptr;
    ASSERT_EQ(RegOpenKeyExW(key.Key(), L"A", 0, KEY_ALL_ACCESS, &denied), ERROR_SUCCESS);

    // An empty access list refuses every open; the handle kept here puts it back.
    SECURITY_DESCRIPTOR sd;
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    ACL emptyAcl;
    InitializeAcl(&emptyAcl, sizeof(emptyAcl), ACL_REVISION);
    SetSecurityDescriptorDacl(&sd, TRUE, &emptyAcl, FALSE);
    ASSERT_EQ(RegSetKeySecurity(denied, DACL_SECURITY_INFORMATION, &sd), ERROR_SUCCESS);
    HKEY probe = nullptr;
    const LONG probeResult = RegOpenKeyExW(key.Key(), L"A", 0, KEY_QUERY_VALUE, &probe);
    if (probeResult == ERROR_SUCCESS)
        RegCloseKey(probe);

    // The file holds every key that could be read; the export says which one it could not.
    TempFile file(L"denied.reg");
    CEzReg reg(key.Path());
    const BOOL exported = reg.ExportToRegFile(file.Path().c_str());
    const std::wstring text = file.ReadUtf16();

    SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE);
    RegSetKeySecurity(denied, DACL_SECURITY_INFORMATION, &sd);
    RegCloseKey(denied);

    ASSERT_EQ(probeResult, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(exported);
    EXPECT_EQ(text, FileText(L"\r\n" + KeyLine(key) + L"\r\n" + L"\r\n" + L"\r\n" + KeyLine(key, L"B") +
                             L"\r\n\r\n" + KeyLine(key, L"B\\Inner") + L"\r\n\"d\"=dword:00000001"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, Format(LoadStr(IDS_EXPORT_KEYS_UNREAD).c_str(), (key.Path() + L"\\A").c_str()));
    EXPECT_EQ(Boxes()[0].type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
}

TEST_F(RegExportTest, MissingKeyHasEmptyTreeText)
{
    ScratchKey key(L"ExportMissing");
    CEzReg missing(key.Path() + L"\\NoSuchKey");
    std::wstring text = L"previous";
    missing.BuildRegText(text);
    EXPECT_EQ(text, L"");
}

TEST_F(RegExportTest, UnwritablePathIsReportedAndLeavesNoFile)
{
    ScratchKey key(L"ExportNoFolder");
    TempFile folder(L"no-such-folder");
    const std::wstring path = folder.Path() + L"\\out.reg";
    CEzReg reg(key.Path());
    EXPECT_FALSE(reg.ExportToRegFile(path.c_str()));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find(path), std::wstring::npos) << testing::PrintToString(Boxes()[0].text);
    EXPECT_NE(Boxes()[0].text.find(SystemErrorText(ERROR_PATH_NOT_FOUND)), std::wstring::npos)
        << testing::PrintToString(Boxes()[0].text);
    EXPECT_EQ(Boxes()[0].type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The files beside the target whose names extend its name: where the export
// writes before it replaces the target.
std::vector<std::wstring> FilesBeside(const TempFile& file)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((file.Path() + L"?*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

TEST_F(RegExportTest, FailedWriteLeavesTheFileAsItWasBefore)
{
    ScratchKey key(L"ExportDiskFull");
    ASSERT_TRUE(key.SetString(L"", L"name", L"text"));
    const struct Case {
        const char* what;
        std::optional<Bytes> before;  // the file already there, if any
    } cases[] = {{"no file before", std::nullopt}, {"an earlier export", Bytes{0xFF, 0xFE, 'o', 0, 'l', 0, 'd', 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file(L"diskfull.reg");
        if (c.before)
            file.Write(*c.before);
        const size_t boxes = Boxes().size();
        // The header reaches the disk; the key text finds it full.
        int writes = 0;
        FileWriteHandler previous =
            SetFileWriteHandler([&writes](HANDLE h, const void* data, DWORD count, DWORD* written) {
                if (++writes == 1)
                    return WriteFile(h, data, count, written, nullptr);
                *written = 0;
                SetLastError(ERROR_DISK_FULL);
                return FALSE;
            });
        CEzReg reg(key.Path());
        const BOOL result = reg.ExportToRegFile(file.Path().c_str());
        SetFileWriteHandler(previous);

        EXPECT_FALSE(result);
        EXPECT_EQ(writes, 2);
        EXPECT_EQ(file.Exists(), c.before.has_value());
        if (c.before) {
            EXPECT_EQ(file.ReadBytes(), *c.before);
        }
        EXPECT_EQ(FilesBeside(file), std::vector<std::wstring>{});
        ASSERT_EQ(Boxes().size(), boxes + 1);
        EXPECT_NE(Boxes().back().text.find(file.Path()), std::wstring::npos)
            << testing::PrintToString(Boxes().back().text);
        EXPECT_NE(Boxes().back().text.find(SystemErrorText(ERROR_DISK_FULL)), std::wstring::npos);
    }
}

TEST_F(RegExportTest, ASuccessfulExportReplacesAnEarlierFileWhole)
{
    ScratchKey key(L"ExportReplace");
    ASSERT_TRUE(key.SetDword(L"", L"d", 1));
    TempFile file(L"replace.reg");
    file.Write(Bytes(5000, 'x'));  // longer than the new text
    EXPECT_EQ(Export(key, file), FileText(L"\r\n" + KeyLine(key) + L"\r\n\"d\"=dword:00000001"));
    EXPECT_EQ(FilesBeside(file), std::vector<std::wstring>{});
}

namespace {

// While the export reads the values of B, another thread deletes A, which the
// export has written already (the way another program would).
std::wstring g_deletedSibling;
bool g_siblingDeleted = false;

LONG WINAPI EnumValueDeletingSibling(HKEY key, DWORD index, LPWSTR name, LPDWORD nameCapacity, LPDWORD reserved,
                                     LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    const LONG result = ::RegEnumValueW(key, index, name, nameCapacity, reserved, type, data, dataSize);
    if (result == ERROR_SUCCESS && !g_siblingDeleted && wcscmp(name, L"inB") == 0) {
        g_siblingDeleted = true;
        std::thread other([] { RegDeleteTreeW(HKEY_CURRENT_USER, g_deletedSibling.c_str()); });
        other.join();
    }
    return result;
}

}  // namespace

TEST_F(RegExportTest, ASiblingDeletedDuringTheExportCostsNoOtherKey)
{
    ScratchKey key(L"ExportSiblingGone");
    for (const wchar_t* name : {L"A", L"B", L"C"})
        ASSERT_TRUE(key.SetDword(name, (std::wstring(L"in") + name).c_str(), 1));
    g_deletedSibling = key.SubPath() + L"\\A";
    g_siblingDeleted = false;
    SetEnumValueFunction(&EnumValueDeletingSibling);
    std::wstring text;
    CRegTextReport report;
    const LONG result = CEzReg(key.Path()).BuildRegText(text, nullptr, &report);
    SetEnumValueFunction(nullptr);

    ASSERT_TRUE(g_siblingDeleted);
    EXPECT_FALSE(key.HasSubKey(L"A"));
    EXPECT_EQ(ERROR_SUCCESS, result);
    std::wstring expected = L"\r\n" + KeyLine(key);
    for (const wchar_t* name : {L"A", L"B", L"C"})
        expected += L"\r\n\r\n" + KeyLine(key, name) + L"\r\n\"in" + name + L"\"=dword:00000001";
    EXPECT_EQ(expected, text);
    EXPECT_TRUE(report.unreadKeys.empty());
}

// A value as the registry holds it.
struct StoredValue {
    DWORD type = 0;
    Bytes data;
    bool operator==(const StoredValue& other) const { return type == other.type && data == other.data; }
};

void PrintTo(const StoredValue& value, std::ostream* os)
{
    *os << "type " << value.type << ", " << value.data.size() << " bytes:";
    for (size_t i = 0; i < value.data.size() && i < 32; ++i)
        *os << ' ' << std::hex << static_cast<int>(value.data[i]) << std::dec;
}

std::map<std::wstring, StoredValue> ReadValues(const std::wstring& subPath)
{
    std::map<std::wstring, StoredValue> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subPath.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        DWORD nameLength = _countof(name);
        DWORD type = 0;
        DWORD size = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        StoredValue value;
        value.type = type;
        value.data.resize(size);
        nameLength = _countof(name);
        RegEnumValueW(key, i, name, &nameLength, nullptr, &type, value.data.data(), &size);
        values[std::wstring(name, nameLength)] = value;
    }
    RegCloseKey(key);
    return values;
}

using testsupport::RunRegExe;

TEST_F(RegExportTest, ImportsBackThroughRegExe)
{
    const struct {
        std::wstring name;
        DWORD type;
        Bytes data;
        std::optional<Bytes> imported;  // what comes back when it is not the data itself
    } cases[] = {
        {L"", REG_SZ, Sz(L"default")},
        {L"none", REG_NONE, {0x00, 0x01, 0x02}},
        {L"plain", REG_SZ, Sz(L"text")},
        {L"na\\me \"q\" \u00e9\u65e5", REG_SZ, Sz(L"C:\\dir \"q\" \u00e9\u00fc\u65e5\u672c\u2713")},
        {L"expand", REG_EXPAND_SZ, Sz(L"%SystemRoot%\\x")},
        {L"binary", REG_BINARY, Sequence(16)},
        {L"large binary", REG_BINARY, Sequence(5000)},
        {L"dword", REG_DWORD, Le(0xdeadbeef, 4)},
        {L"big endian", REG_DWORD_BIG_ENDIAN, {0x01, 0x02, 0x03, 0x04}},
        {L"multi", REG_MULTI_SZ, Utf16({L"one\0two\0\0", 9})},
        {L"qword", REG_QWORD, Le(0x0102030405060708ull, 8)},
        {L"unknown type", 0x1234, {0xab, 0xcd}},
        {L"empty string", REG_SZ, Sz(L"")},
        {L"empty binary", REG_BINARY, {}},
        {L"cr lf", REG_SZ, Sz(L"line1\r\nline2")},
        {L"after terminator", REG_SZ, Utf16({L"a\0b\0", 4})},
        {L"short dword", REG_DWORD, {0x01, 0x02}},
        // The quoted "" that string data of size 0 is written as imports as a terminator.
        {L"size 0 string", REG_SZ, {}, Sz(L"")},
        // The file holds these bytes exactly (see ValueLinesByType), but Wine's reg.exe
        // stores string types with a terminator of its own, and loses an odd last byte.
        {L"no terminator", REG_SZ, Utf16(L"ab"), Sz(L"ab")},
        {L"expand no terminator", REG_EXPAND_SZ, Utf16(L"ab"), Sz(L"ab")},
        {L"multi no terminator", REG_MULTI_SZ, Utf16(L"ab"), Sz(L"ab")},
        {L"odd size", REG_SZ, {0x61, 0x00, 0x62}, Bytes{0x61, 0x00, 0x00, 0x00, 0x00}},
    };
    ScratchKey source(L"RoundTripSource");
    ScratchKey target(L"RoundTripTarget");
    for (const auto& c : cases)
        ASSERT_TRUE(SetRawValue(source, c.name, c.type, c.data));
    ASSERT_TRUE(source.SetString(L"Sub\\Deeper", L"inner", L"x"));

    TempFile exported(L"source.reg");
    TempFile rewritten(L"target.reg");
    std::wstring text = Export(source, exported);
    ASSERT_EQ(ReplaceAll(text, L"[HKEY_" + source.Path(), L"[HKEY_" + target.Path()), 3u);
    rewritten.Write(Utf16(text));
    ASSERT_EQ(RunRegExe(L"import \"" + rewritten.Path() + L"\""), 0u);

    auto imported = ReadValues(target.SubPath());
    EXPECT_EQ(imported.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        StoredValue expected{c.type, c.imported.value_or(c.data)};
        EXPECT_EQ(imported[c.name], expected);
    }
    EXPECT_EQ(ReadValues(target.SubPath() + L"\\Sub\\Deeper"), ReadValues(source.SubPath() + L"\\Sub\\Deeper"));
}

// The lines of a box that follow its first one: the items it lists.
std::vector<std::wstring> ListedItems(const std::wstring& text)
{
    std::vector<std::wstring> items;
    for (size_t at = text.find(L'\n'); at != std::wstring::npos;) {
        const size_t end = text.find(L'\n', at + 1);
        items.push_back(text.substr(at + 1, end == std::wstring::npos ? std::wstring::npos : end - at - 1));
        at = end;
    }
    std::sort(items.begin(), items.end());
    return items;
}

// Keys and values named with a line break (CR LF, a lone CR, a lone LF, a bracket
// before the break) or a null, beside others: the file leaves out each of them
// with all below it, and, imported in place of the tree, gives back exactly the
// others and puts nothing anywhere else. Written raw, these names would end their
// lines early: the values after them would be lost, and the bracketed name would
// put values of its own, and a planted one, into the key "A first".
TEST_F(RegExportTest, NamesTheScriptCannotHoldAreLeftOutAndTheRestImportsExactly)
{
    ScratchKey scratch(L"ExportUnwritable");
    ASSERT_TRUE(scratch.SetDword(L"Source", L"a before", 1));
    ASSERT_TRUE(scratch.SetString(L"Source", L"z after", L"kept"));
    ASSERT_TRUE(scratch.SetDword(L"Source\\A first", L"w", 2));
    ASSERT_TRUE(scratch.SetDword(L"Source\\D]name", L"d", 3));  // a bracket without a line break is written
    ASSERT_TRUE(scratch.SetString(L"Source\\Z last\\Inner", L"z", L"end"));
    ASSERT_TRUE(testsupport::BuildNullNames(scratch, L"Source\\Nulls"));
    // The registry lists names in order: each of these comes before one that is written.
    const std::wstring planted = L"A first]\r\n\"planted\"=dword:00000007\r\n;";
    for (const wchar_t* name : {L"b value\r\nname", L"c lone\rcr", L"d lone\nlf"})
        ASSERT_TRUE(scratch.SetDword(L"Source", name, 9));
    ASSERT_TRUE(scratch.SetDword(L"Source\\" + planted, L"own", 4));
    ASSERT_TRUE(scratch.SetDword(L"Source\\B\rcr\\Inner", L"deep", 5));
    ASSERT_TRUE(scratch.SetDword(L"Source\\C\nlf", L"c", 6));

    // Every item whose path holds a null or a line break is to be missing.
    testsupport::Dump expected = testsupport::DumpKey(scratch.Key(), L"");
    const size_t whole = expected.size();
    std::erase_if(expected, [](const std::wstring& line) {
        return line.find_first_of(std::wstring_view(L"\0\r\n", 3)) != std::wstring::npos;
    });
    ASSERT_EQ(whole - 14, expected.size());

    TempFile file(L"unwritable.reg");
    EXPECT_FALSE(CEzReg(scratch.Path() + L"\\Source").ExportToRegFile(file.Path().c_str()));
    EXPECT_EQ(Boxes().size(), 1u);
    const std::wstring source = scratch.Path() + L"\\Source";
    std::vector<std::wstring> named = {
        source + L"\tb value\x240D\x240Aname",
        source + L"\tc lone\x240D" L"cr",
        source + L"\td lone\x240Alf",
        source + L"\\A first]\x240D\x240A\"planted\"=dword:00000007\x240D\x240A;",
        source + L"\\B\x240D" L"cr",
        source + L"\\C\x240Alf",
        source + L"\\Nulls\ta\x2400" L"b",
        source + L"\\Nulls\\x\x2400y",
    };
    std::sort(named.begin(), named.end());
    if (!Boxes().empty()) {
        EXPECT_EQ(ListedItems(Boxes()[0].text), named);
        const std::wstring intro = LoadStr(IDS_EXPORT_NAMES_UNWRITABLE);
        EXPECT_EQ(0u, Boxes()[0].text.rfind(intro.substr(0, intro.find(L"%s")), 0));
    }

    ASSERT_TRUE(CEzReg(source).DeleteKeyTree());  // its null names too
    ASSERT_EQ(RunRegExe(L"import \"" + file.Path() + L"\""), 0u);
    EXPECT_EQ(testsupport::DumpKey(scratch.Key(), L""), expected);
}

// Hundreds of keys left out, and as many names a script cannot hold: each box
// names the first twenty and says how many more, so that it stays within the
// screen with its title and its OK button. Twenty are named all.
TEST_F(RegExportTest, ABoxNamesTheFirstItemsAndCountsTheRest)
{
    for (const unsigned count : {20u, 21u, 400u}) {
        SCOPED_TRACE(count);
        ScratchKey key(L"ExportManyLeftOut");
        for (unsigned i = 0; i < count; ++i) {
            ASSERT_TRUE(key.SetDword(Format(L"Unread%03u", i), testsupport::kUnreadableMark, 1));
            ASSERT_TRUE(key.SetDword(L"", Format(L"line%03u\nbreak", i).c_str(), 2));
        }
        TempFile file(L"many.reg");
        testsupport::UnreadableValues unreadable;
        CEzReg reg(key.Path());
        const size_t before = Boxes().size();
        EXPECT_FALSE(reg.ExportToRegFile(file.Path().c_str()));
        ASSERT_EQ(Boxes().size(), before + 2);

        std::wstring text;
        CRegTextReport report;
        reg.BuildRegText(text, nullptr, &report);
        ASSERT_EQ(report.unreadKeys.size(), count);
        const unsigned listed = std::min(count, 20u);
        std::wstring named;
        for (unsigned i = 0; i < listed; ++i)
            named += (i == 0 ? L"" : L"\n") + report.unreadKeys[i];
        const std::wstring more =
            count > listed ? L"\n" + Format(LoadStr(IDS_EXPORT_MORE_ITEMS).c_str(), count - listed) : L"";
        EXPECT_EQ(Boxes()[before].text, Format(LoadStr(IDS_EXPORT_KEYS_UNREAD).c_str(), (named + more).c_str()));
        const std::wstring& names = Boxes()[before + 1].text;
        EXPECT_EQ(ListedItems(names).size(), listed + (more.empty() ? 0 : 1));
        EXPECT_TRUE(names.ends_with(more)) << names.substr(names.rfind(L'\n'));
    }
}

// The exported key's own path is in every line of the file: when it holds a line
// break, nothing is written and the box names the path.
TEST_F(RegExportTest, AnExportedPathThatBreaksItsLineIsRefusedBeforeAnythingIsWritten)
{
    const struct {
        const wchar_t* label;
        std::wstring relative;
        const wchar_t* shown;
        UINT reason;
    } cases[] = {
        {L"the key's own name", L"own\r\nname", L"own\x240D\x240Aname", IDS_EXPORT_LINE_BREAK_IN_PATH},
        {L"a parent's name", L"lone\nlf\\Child", L"lone\x240Alf\\Child", IDS_EXPORT_LINE_BREAK_IN_PATH},
        {L"a lone CR", L"lone\rcr", L"lone\x240D" L"cr", IDS_EXPORT_LINE_BREAK_IN_PATH},
        // Written to its null, the path would name the key "a" instead.
        {L"a null", std::wstring(L"a\0b", 3), L"a\x2400" L"b", IDS_NULL_NAME_REFUSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.label)));
        ScratchKey key(L"ExportPathBreaks");
        ASSERT_TRUE(key.SetDword(c.relative.substr(0, c.relative.find(L'\0')), L"v", 1));
        CEzReg reg(key.Path() + L"\\" + c.relative);
        std::wstring text = L"previous";
        std::wstring failed;
        EXPECT_EQ(ERROR_INVALID_NAME, reg.BuildRegText(text, &failed));
        EXPECT_EQ(L"", text);

        TempFile file(L"pathbreaks.reg");
        const size_t boxes = Boxes().size();
        EXPECT_FALSE(reg.ExportToRegFile(file.Path().c_str()));
        EXPECT_FALSE(file.Exists());
        ASSERT_EQ(Boxes().size(), boxes + 1);
        EXPECT_EQ(0u, Boxes().back().text.rfind(LoadStr(c.reason) + key.Path() + L"\\" + c.shown +
                                                    L"\n" + SystemErrorText(ERROR_INVALID_NAME),
                                                0))
            << testing::PrintToString(Boxes().back().text);
    }
}

// The key lines of the text, with the value lines after each, for the keys at or
// below path: a registry script of that part alone.
std::wstring PartBelow(const std::wstring& text, const std::wstring& path)
{
    std::wstring part;
    bool inside = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(L"\r\n", at);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring line = text.substr(at, end - at);
        if (line.rfind(L"[HKEY_", 0) == 0) {
            const std::wstring key = line.substr(6, line.size() - 7);
            inside = key == path || key.rfind(path + L"\\", 0) == 0;
            if (inside)
                part += L"\r\n";
        }
        if (inside && !line.empty())
            part += L"\r\n" + line;
        at = end + 2;
    }
    return part;
}

TEST_F(RegExportTest, ComputerLevelHoldsEveryRootInTurnAndImportsBack)
{
    ScratchKey source(L"ComputerSource");
    ScratchKey target(L"ComputerTarget");
    ASSERT_TRUE(source.SetString(L"", L"top", L"in the whole registry"));
    ASSERT_TRUE(source.SetDword(L"Sub", L"d", 7));

    TempFile file(L"computer.reg");
    const BOOL complete = CEzReg(L"").ExportToRegFile(file.Path().c_str());
    const std::wstring written = file.ReadUtf16();
    ASSERT_EQ(0u, written.find(kFileStart));
    const std::wstring text = written.substr(kFileStart.size());
    // Wine keeps LOCAL_MACHINE\...\Perflib\009 as a key that cannot be listed
    // (Windows lists it): the file is written without it, and the export says so.
    const std::wstring unlisted = L"LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Perflib\\009";
    const std::wstring unreadText = LoadStr(IDS_EXPORT_KEYS_UNREAD);
    const std::wstring unreadIntro = unreadText.substr(0, unreadText.find(L'\n'));
    const auto unread = std::find_if(Boxes().begin(), Boxes().end(), [&](const MessageBoxRequest& box) {
        return box.text.rfind(unreadIntro, 0) == 0;
    });
    if (!complete) {
        ASSERT_NE(Boxes().end(), unread);
        const std::vector<std::wstring> items = ListedItems(unread->text);
        EXPECT_NE(items.end(), std::find(items.begin(), items.end(), unlisted));
    }
    EXPECT_EQ(std::wstring::npos, text.find(L"[HKEY_" + unlisted + L"]"));
    // Each root's tree in the roots' order, after an empty line; none under a made-up name.
    EXPECT_EQ(0u, text.find(L"\r\n[HKEY_CLASSES_ROOT]\r\n"));
    size_t previous = 0;
    for (const wchar_t* root : {L"CURRENT_CONFIG", L"CURRENT_USER", L"LOCAL_MACHINE", L"USERS"}) {
        const size_t at = text.find(L"\r\n\r\n[HKEY_" + std::wstring(root) + L"]\r\n");
        ASSERT_NE(std::wstring::npos, at) << testing::PrintToString(std::wstring(root));
        EXPECT_LT(previous, at) << testing::PrintToString(std::wstring(root));
        previous = at;
    }
    EXPECT_EQ(std::wstring::npos, text.find(L"[HKEY_]"));
    EXPECT_EQ(std::wstring::npos, text.find(L"[HKEY_\\"));
    // The scratch key is in the file under both roots that show it.
    EXPECT_NE(std::wstring::npos, text.find(L"[HKEY_USERS\\" + testsupport::CurrentUserSid() + L"\\" +
                                            source.SubPath() + L"]\r\n"));

    // Its part of the file imports back, as another key, with what it holds.
    std::wstring part = PartBelow(text, source.Path());
    ASSERT_EQ(ReplaceAll(part, L"[HKEY_" + source.Path(), L"[HKEY_" + target.Path()), 2u);
    TempFile partFile(L"computer-part.reg");
    partFile.Write(Utf16(kFileStart + part + L"\r\n\r\n"));
    ASSERT_EQ(RunRegExe(L"import \"" + partFile.Path() + L"\""), 0u);
    EXPECT_EQ(ReadValues(target.SubPath()), ReadValues(source.SubPath()));
    EXPECT_EQ(ReadValues(target.SubPath() + L"\\Sub"), ReadValues(source.SubPath() + L"\\Sub"));
    EXPECT_EQ(1u, ReadValues(target.SubPath()).size());
}

}  // namespace
