/*
 * Tests CEzReg and CRegReader: how a path text becomes a root handle and a subkey, the computer
 * level that lists the five roots, opening on demand through EnsureOpen with exactly the rights
 * asked for, and opening very long subkey text step by step. Further tests cover data buffer
 * growth, value and subkey enumeration, counts, existence checks, class and write time, objects
 * made from a handle, Create, and readers chained to a parent. The checks read public fields such
 * as m_hKey, m_hParent, m_pszSubKey, m_samOpened, m_lError and m_pData directly, so they fix
 * internal state as well as return values. Each test builds its keys under its own ScratchKey.
 */
#include "registry/EzReg.h"

#include "framework/MsgBox.h"
#include "registry/RegKeyPath.h"
#include "tests/TestSupport.h"
#include "tests/registry/UnreadableValues.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::ScratchKey;

std::wstring Repeat(wchar_t c, size_t count)
{
    return std::wstring(count, c);
}

// The three 199-character components of a long subkey text.
const std::wstring kLongA = Repeat(L'a', 199);
const std::wstring kLongB = Repeat(L'b', 199);
const std::wstring kLongC = Repeat(L'c', 199);

std::wstring DataText(const CRegReader& reader)
{
    // Reads m_pData as wide characters and drops one character for the stored terminator. For
    // example, "hello" stored as 12 bytes gives 12 / 2 - 1 = 5 characters.
    return std::wstring(reinterpret_cast<const wchar_t*>(reader.m_pData), reader.m_dwDataSize / sizeof(wchar_t) - 1);
}

LONG QueryInfo(HKEY key)
{
    // Only the status matters: ERROR_INVALID_HANDLE shows that a handle has been closed.
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr);
}

}  // namespace

TEST(EzReg, ComputerLevelListsTheFiveRoots)
{
    // An empty path and a null path must both give the computer level.
    for (const wchar_t* path : {L"", static_cast<const wchar_t*>(nullptr)}) {
        CEzReg computer(path);
        EXPECT_TRUE(computer.IsTopLevel());
        EXPECT_TRUE(computer.IsAccessible());
        std::vector<std::wstring> names;
        // The enumeration pattern: FirstSubKey, then NextSubKey until it returns FALSE, reading
        // each name from m_szSubKeyName.
        for (BOOL more = computer.FirstSubKey(); more; more = computer.NextSubKey())
            names.push_back(computer.m_szSubKeyName);
        EXPECT_EQ((std::vector<std::wstring>{L"CLASSES_ROOT", L"CURRENT_CONFIG", L"CURRENT_USER", L"LOCAL_MACHINE",
                                             L"USERS"}),
                  names);
        // After the last root, m_lError is 0, which marks a normal end rather than a failure.
        EXPECT_EQ(0, computer.m_lError);
        EXPECT_EQ(5u, computer.GetSubKeyCount());
        EXPECT_TRUE(computer.HasSubKeys());
        EXPECT_FALSE(computer.HasValues());
        // Root names match regardless of case, and an ordinary key name is not a child of the
        // computer level.
        EXPECT_TRUE(computer.SubKeyExists(L"local_machine"));
        EXPECT_FALSE(computer.SubKeyExists(L"Software"));
        EXPECT_EQ(L"My Computer", computer.GetKeyName());
        EXPECT_FALSE(computer.FirstValue());
        EXPECT_FALSE(computer.QueryValue(L""));
        EXPECT_EQ(L"", computer.GetFullPath());
    }
}

TEST(EzReg, BareRootUsesThePredefinedHandleAsWritten)
{
    // A bare root takes the predefined handle itself, with no parent. EnsureOpen keeps that handle
    // without opening anything, so m_samOpened stays 0, and Close does not replace it.
    CEzReg root(L"current_user");
    EXPECT_EQ(HKEY_CURRENT_USER, root.m_hKey);
    EXPECT_EQ(nullptr, root.m_hParent);
    EXPECT_FALSE(root.IsTopLevel());
    EXPECT_TRUE(root.EnsureOpen(KEY_ALL_ACCESS));
    EXPECT_EQ(HKEY_CURRENT_USER, root.m_hKey);
    EXPECT_EQ(0u, root.m_samOpened);
    EXPECT_TRUE(root.SubKeyExists(L"SOFTWARE"));
    EXPECT_TRUE(root.HasSubKeys());
    EXPECT_EQ(L"current_user", root.GetKeyName());
    root.Close();
    EXPECT_EQ(HKEY_CURRENT_USER, root.m_hKey);
}

TEST(EzReg, OnlyTheFirstSeparatorMayBeAForwardSlash)
{
    ScratchKey scratch(L"Slash");
    ASSERT_TRUE(scratch.SetString(L"a/b", L"v", L"slashed"));
    // The slash straight after the root acts as a separator. The later slash stays part of the key
    // name "a/b".
    CEzReg key(L"CURRENT_USER/" + scratch.SubPath() + L"\\a/b");
    EXPECT_EQ(HKEY_CURRENT_USER, key.m_hParent);
    EXPECT_EQ(scratch.SubPath() + L"\\a/b", key.m_pszSubKey);
    ASSERT_TRUE(key.QueryValue(L"v"));
    EXPECT_EQ(L"slashed", DataText(key));
    EXPECT_EQ(L"a/b", key.GetKeyName());
}

TEST(EzReg, UnknownRootFailsSilently)
{
    testsupport::CapturedBoxes boxes;
    // An unknown root leaves no parent handle, so every request fails, and no message box is shown
    // for it.
    CEzReg key(L"NO_SUCH_ROOT\\Software");
    EXPECT_EQ(nullptr, key.m_hParent);
    const REGSAM masks[] = {KEY_QUERY_VALUE, KEY_ENUMERATE_SUB_KEYS, READ_CONTROL, KEY_ALL_ACCESS};
    for (REGSAM access : masks)
        EXPECT_FALSE(key.EnsureOpen(access)) << access;
    EXPECT_FALSE(key.FirstSubKey());
    EXPECT_FALSE(key.FirstValue());
    EXPECT_FALSE(key.QueryValue(L""));
    EXPECT_FALSE(key.Create());
    EXPECT_FALSE(CEzReg::KeyExists(L"NO_SUCH_ROOT\\Software"));
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST(EzReg, SingleNameThatIsNoRootIsNoKey)
{
    // Not the computer level: it must neither exist nor list the five roots.
    CEzReg key(L"NO_SUCH_ROOT");
    EXPECT_FALSE(key.IsTopLevel());
    EXPECT_FALSE(key.IsAccessible());
    EXPECT_FALSE(key.FirstSubKey());
    EXPECT_EQ(0u, key.GetSubKeyCount());
    EXPECT_FALSE(CEzReg::KeyExists(L"NO_SUCH_ROOT"));
    EXPECT_TRUE(CEzReg::KeyExists(L"users"));
    EXPECT_TRUE(CEzReg::KeyExists(L""));
}

TEST(EzReg, ReopensWithExactlyTheRightsAsked)
{
    ScratchKey scratch(L"Rights");
    ASSERT_TRUE(scratch.SetDword(L"K", L"v", 1));
    CEzReg key(scratch.Path() + L"\\K");
    DWORD data = 0;
    DWORD size = sizeof(data);
    // Reads v straight through the handle, to test the rights the handle really has rather than
    // what the object reports.
    auto query = [&] {
        size = sizeof(data);
        return RegQueryValueExW(key.m_hKey, L"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size);
    };

    ASSERT_TRUE(key.EnsureOpen(KEY_QUERY_VALUE));
    EXPECT_EQ(static_cast<REGSAM>(KEY_QUERY_VALUE), key.m_samOpened);
    // A request that is not covered by the open rights reopens with only the new mask. The earlier
    // query right is dropped, so the read is denied.
    ASSERT_TRUE(key.EnsureOpen(KEY_SET_VALUE));
    EXPECT_EQ(static_cast<REGSAM>(KEY_SET_VALUE), key.m_samOpened);
    EXPECT_EQ(ERROR_ACCESS_DENIED, query()) << "reopened with the union of rights";
    ASSERT_TRUE(key.EnsureOpen(KEY_QUERY_VALUE));
    EXPECT_EQ(static_cast<REGSAM>(KEY_QUERY_VALUE), key.m_samOpened);
    EXPECT_EQ(ERROR_SUCCESS, query());

    // With the key gone, only a request that reuses the open handle can succeed.
    const HKEY opened = key.m_hKey;
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(scratch.Key(), L"K"));
    EXPECT_TRUE(key.EnsureOpen(KEY_QUERY_VALUE));
    EXPECT_EQ(opened, key.m_hKey);
    EXPECT_FALSE(key.EnsureOpen(KEY_QUERY_VALUE | KEY_SET_VALUE));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.m_lError);
    EXPECT_EQ(nullptr, key.m_hKey);
    EXPECT_EQ(0u, key.m_samOpened);
    EXPECT_FALSE(key.EnsureOpen(KEY_QUERY_VALUE));
}

TEST(EzReg, ASubsetOfTheOpenRightsKeepsTheHandle)
{
    ScratchKey scratch(L"Subset");
    CEzReg key(scratch.Path());
    // A narrower request keeps both the handle and the wider mask it was opened with.
    ASSERT_TRUE(key.EnsureOpen(KEY_QUERY_VALUE | KEY_SET_VALUE));
    const HKEY opened = key.m_hKey;
    ASSERT_TRUE(key.EnsureOpen(KEY_SET_VALUE));
    EXPECT_EQ(opened, key.m_hKey);
    EXPECT_EQ(static_cast<REGSAM>(KEY_QUERY_VALUE | KEY_SET_VALUE), key.m_samOpened);
    // Close clears the handle and the recorded rights together.
    key.Close();
    EXPECT_EQ(nullptr, key.m_hKey);
    EXPECT_EQ(0u, key.m_samOpened);
}

TEST(EzReg, LongSubKeyTextIsOpenedInPieces)
{
    ScratchKey scratch(L"Long");
    const std::wstring relative = kLongA + L"\\" + kLongB + L"\\" + kLongC;
    ASSERT_TRUE(scratch.SetString(relative, L"v", L"deep"));
    // Only the first step, the scratch subpath plus kLongA, has to fit within MAX_PATH.
    ASSERT_LE(scratch.SubPath().size() + 1 + kLongA.size(), size_t(MAX_PATH)) << "first piece must fit";
    HKEY parent = nullptr;
    HKEY leaf = nullptr;
    {
        CEzReg key(scratch.Path() + L"\\" + relative);
        ASSERT_TRUE(key.QueryValue(L"v"));
        EXPECT_EQ(L"deep", DataText(key));
        // The key holding the last piece is kept open, the last piece is a suffix of the path.
        EXPECT_EQ(kLongC, key.m_pszSubKey);
        EXPECT_EQ(key.m_strPath.c_str() + key.m_strPath.size() - kLongC.size(), key.m_pszSubKey);
        parent = key.m_hParent;
        ASSERT_FALSE(IsPredefinedRootKey(parent));
        HKEY again = nullptr;
        // Confirms that the kept parent is the key that really holds the last piece.
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(parent, kLongC.c_str(), 0, KEY_QUERY_VALUE, &again));
        RegCloseKey(again);

        // Reopening with wider rights reuses the same intermediate parent instead of walking the
        // pieces again.
        ASSERT_TRUE(key.EnsureOpen(KEY_QUERY_VALUE | KEY_SET_VALUE));
        EXPECT_EQ(parent, key.m_hParent);
        EXPECT_EQ(kLongC, key.m_pszSubKey);
        const DWORD one = 1;
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key.m_hKey, L"w", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                                                sizeof(one)));
        EXPECT_EQ(kLongC, key.GetKeyName());
        leaf = key.m_hKey;
    }
    // Destroying the object closed both the intermediate parent it opened and the key itself.
    EXPECT_EQ(ERROR_INVALID_HANDLE, QueryInfo(parent));
    EXPECT_EQ(ERROR_INVALID_HANDLE, QueryInfo(leaf));
}

TEST(EzReg, AComponentLongerThanAnOpenCannotBeOpened)
{
    ScratchKey scratch(L"TooLong");
    ASSERT_TRUE(scratch.CreateSubKey(kLongA));
    // A 300-character component cannot be opened, whether it is first or after a valid piece. In
    // both cases no intermediate handle is left behind.
    for (const std::wstring& relative : {Repeat(L'x', 300), kLongA + L"\\" + Repeat(L'x', 300)}) {
        CEzReg key(scratch.Path() + L"\\" + relative);
        EXPECT_FALSE(key.EnsureOpen(KEY_QUERY_VALUE));
        EXPECT_EQ(nullptr, key.m_hKey);
        EXPECT_EQ(HKEY_CURRENT_USER, key.m_hParent);
        EXPECT_EQ(0u, key.m_samOpened);
    }
}

TEST(EzReg, FailedStepwiseOpenLeavesTheObjectClosed)
{
    const std::wstring missing = Repeat(L'y', 199);
    // One case fails on the middle piece and one on the last piece.
    const std::wstring cases[] = {
        kLongA + L"\\" + missing + L"\\" + kLongC,  // fails at the second step
        kLongA + L"\\" + kLongB + L"\\" + missing,  // fails at the last step
    };
    for (const std::wstring& relative : cases) {
        ScratchKey scratch(L"Failed");
        ASSERT_TRUE(scratch.CreateSubKey(kLongA + L"\\" + kLongB));
        CEzReg key(scratch.Path() + L"\\" + relative);
        const wchar_t* const fullSubKey = key.m_pszSubKey;
        // Each failure puts the object back to its start: HKEY_CURRENT_USER as parent and the full
        // subkey pointer. A retry therefore walks from the beginning and fails the same way.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_FALSE(key.EnsureOpen(KEY_QUERY_VALUE));
            EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.m_lError);
            EXPECT_EQ(nullptr, key.m_hKey);
            EXPECT_EQ(0u, key.m_samOpened);
            EXPECT_EQ(HKEY_CURRENT_USER, key.m_hParent);
            EXPECT_EQ(fullSubKey, key.m_pszSubKey);
        }
        EXPECT_FALSE(key.QueryValue(L"v"));
        EXPECT_FALSE(key.FirstValue());

        // Once the key exists the same object opens it from the start.
        ASSERT_TRUE(scratch.SetString(relative, L"v", L"found"));
        ASSERT_TRUE(key.QueryValue(L"v"));
        EXPECT_EQ(L"found", DataText(key));
    }
}

TEST(EzReg, DataBufferGrowsOnceForALargeValue)
{
    ScratchKey scratch(L"Buffer");
    BYTE big[300];
    // Fills 300 bytes with a repeating pattern so that a copied value can be compared byte by
    // byte.
    for (size_t i = 0; i < sizeof(big); ++i)
        big[i] = static_cast<BYTE>(i * 7);
    const BYTE small[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    // Names chosen so that the large value comes first in either enumeration order.
    ASSERT_TRUE(scratch.SetValue(L"", L"1big", REG_BINARY, big, sizeof(big)));
    ASSERT_TRUE(scratch.SetValue(L"", L"2small", REG_BINARY, small, sizeof(small)));

    CEzReg key(scratch.Path());
    ASSERT_TRUE(key.FirstValue());
    EXPECT_STREQ(L"1big", key.m_szValueName);
    ASSERT_EQ(300u, key.m_dwDataSize);
    EXPECT_EQ(0, memcmp(big, key.m_pData, sizeof(big)));
    // For 300 bytes of data the test expects the grown buffer to be 304 bytes, held outside
    // m_abInline.
    EXPECT_EQ(304u, key.m_dwBufferSize);
    EXPECT_NE(key.m_abInline, key.m_pData);
    const BYTE* grown = key.m_pData;

    ASSERT_TRUE(key.NextValue());
    EXPECT_STREQ(L"2small", key.m_szValueName);
    ASSERT_EQ(10u, key.m_dwDataSize);
    EXPECT_EQ(0, memcmp(small, key.m_pData, sizeof(small)));
    // The smaller value reuses the grown buffer; the buffer does not shrink or move back inline.
    EXPECT_EQ(grown, key.m_pData);
    EXPECT_EQ(304u, key.m_dwBufferSize);
    EXPECT_FALSE(key.NextValue());
    EXPECT_EQ(0, key.m_lError);

    CEzReg other(scratch.Path());
    ASSERT_TRUE(other.QueryValue(L"2small"));
    // A fresh object reading only a small value keeps using its inline buffer.
    EXPECT_EQ(other.m_abInline, other.m_pData);
    ASSERT_TRUE(other.QueryValue(L"1big"));
    EXPECT_EQ(304u, other.m_dwBufferSize);
    EXPECT_EQ(0, memcmp(big, other.m_pData, sizeof(big)));
}

TEST(EzReg, QueryValueReadsOneValueByName)
{
    ScratchKey scratch(L"Query");
    const std::wstring longName = Repeat(L'n', 600);
    ASSERT_TRUE(scratch.SetString(L"", L"Text", L"hello"));
    ASSERT_TRUE(scratch.SetString(L"", L"", L"default"));
    // The 600-character value name checks that a long name is read and kept in full.
    ASSERT_TRUE(scratch.SetString(L"", longName.c_str(), L"long"));
    const struct {
        const wchar_t* name;
        BOOL found;
        const wchar_t* data;
        std::wstring storedName;
    } cases[] = {
        {L"Text", TRUE, L"hello", L"Text"},
        {L"TEXT", TRUE, L"hello", L"TEXT"},
        {L"", TRUE, L"default", L""},
        {nullptr, TRUE, L"default", L""},
        {longName.c_str(), TRUE, L"long", longName},
        {L"Missing", FALSE, nullptr, L""},
    };
    CEzReg key(scratch.Path());
    for (const auto& c : cases) {
        const std::wstring label = c.name != nullptr ? std::wstring(c.name).substr(0, 20) : L"(null)";
        ASSERT_EQ(c.found, key.QueryValue(c.name)) << label;
        if (!c.found)
            continue;
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), key.m_dwType) << label;
        EXPECT_EQ(c.data, DataText(key)) << label;
        // The stored name is the name as passed, in the same case. A null name is stored as the
        // default value's empty name.
        EXPECT_EQ(c.storedName, key.m_szValueName) << label;
    }
}

TEST(EzReg, EnumerationTellsACutShortListFromItsEnd)
{
    ScratchKey scratch(L"CutShort");
    testsupport::UnreadableValues unreadable;
    ASSERT_TRUE(scratch.SetDword(L"", L"a", 1));
    // With UnreadableValues in effect, this value is set up so that it cannot be read during
    // enumeration.
    ASSERT_TRUE(scratch.SetDword(L"", testsupport::kUnreadableMark, 2));
    ASSERT_TRUE(scratch.SetDword(L"", L"z", 3));

    CEzReg key(scratch.Path());
    std::vector<std::wstring> names;
    BOOL more = key.FirstValue();
    for (; more; more = key.NextValue())
        names.push_back(key.m_szValueName);
    EXPECT_EQ(std::vector<std::wstring>{L"a"}, names);
    // Enumeration stops after "a" with ERROR_MORE_DATA in m_lError, so a list cut short can be
    // told from one that really ended.
    EXPECT_EQ(ERROR_MORE_DATA, key.m_lError);
    EXPECT_EQ(static_cast<DWORD>(CRegReader::kInlineSize), key.m_dwBufferSize)
        << "a name that cannot be read must not resize the data buffer";

    // The list goes on past the unreadable name, and its real end is no failure.
    ASSERT_TRUE(key.NextValue());
    EXPECT_STREQ(L"z", key.m_szValueName);
    EXPECT_FALSE(key.NextValue());
    EXPECT_EQ(0, key.m_lError);

    ASSERT_TRUE(scratch.CreateSubKey(L"Sub"));
    ASSERT_TRUE(key.FirstSubKey());
    // Subkey enumeration also ends with m_lError 0.
    EXPECT_FALSE(key.NextSubKey());
    EXPECT_EQ(0, key.m_lError);
}

TEST(EzReg, CountsSubKeysAndValues)
{
    ScratchKey scratch(L"Counts");
    for (const wchar_t* name : {L"Full\\One", L"Full\\Two", L"Full\\Three"})
        ASSERT_TRUE(scratch.CreateSubKey(name));
    ASSERT_TRUE(scratch.SetDword(L"Full", L"x", 1));
    ASSERT_TRUE(scratch.SetDword(L"Full", L"y", 2));
    ASSERT_TRUE(scratch.CreateSubKey(L"Empty"));
    const struct {
        const wchar_t* relative;
        DWORD subKeys;
        BOOL hasValues;
    } cases[] = {
        {L"Full", 3, TRUE},
        {L"Empty", 0, FALSE},
        {L"Missing", 0, FALSE},
    };
    // A missing key counts 0 subkeys and reports no values instead of failing.
    for (const auto& c : cases) {
        CEzReg key(scratch.Path() + L"\\" + c.relative);
        EXPECT_EQ(c.subKeys, key.GetSubKeyCount()) << c.relative;
        EXPECT_EQ(c.subKeys > 0 ? TRUE : FALSE, key.HasSubKeys()) << c.relative;
        EXPECT_EQ(c.hasValues, key.HasValues()) << c.relative;
    }
}

TEST(EzReg, SubKeyExistsIgnoresCaseAndKeepsTheEnumeration)
{
    ScratchKey scratch(L"Exists");
    ASSERT_TRUE(scratch.CreateSubKey(L"Alpha"));
    ASSERT_TRUE(scratch.CreateSubKey(L"beta"));
    CEzReg key(scratch.Path());
    ASSERT_TRUE(key.FirstSubKey());
    const std::wstring first = key.m_szSubKeyName;
    const struct {
        const wchar_t* name;
        BOOL expected;
    } cases[] = {{L"ALPHA", TRUE}, {L"Beta", TRUE}, {L"Alph", FALSE}, {L"Gamma", FALSE}, {L"", FALSE}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, key.SubKeyExists(c.name)) << c.name;
    // SubKeyExists does not move the running enumeration: the current name stays the same and
    // NextSubKey continues from it.
    EXPECT_EQ(first, key.m_szSubKeyName);
    ASSERT_TRUE(key.NextSubKey());
    EXPECT_NE(first, key.m_szSubKeyName);
    EXPECT_FALSE(CEzReg(scratch.Path() + L"\\Missing").SubKeyExists(L"Alpha"));
}

TEST(EzReg, ReadsClassAndLastWriteTime)
{
    ScratchKey scratch(L"Info");
    FILETIME before;
    GetSystemTimeAsFileTime(&before);
    HKEY made = nullptr;
    wchar_t keyClass[] = L"MyClass";
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(scratch.Key(), L"Classy", 0, keyClass, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr));
    RegCloseKey(made);
    ASSERT_TRUE(scratch.CreateSubKey(L"Plain"));
    FILETIME after;
    GetSystemTimeAsFileTime(&after);

    CEzReg classy(scratch.Path() + L"\\Classy");
    EXPECT_EQ(L"MyClass", classy.GetKeyClass());
    EXPECT_EQ(L"", CEzReg(scratch.Path() + L"\\Plain").GetKeyClass());
    EXPECT_EQ(L"", CEzReg(scratch.Path() + L"\\Missing").GetKeyClass());

    // Joins the two FILETIME halves into one count of 100-nanosecond ticks. The slack of
    // 20,000,000 ticks is two seconds on each side.
    auto ticks = [](const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    const ULONGLONG slack = 20000000;  // two seconds
    FILETIME written = {};
    ASSERT_EQ(&written, classy.GetLastWriteTime(&written));
    EXPECT_GE(ticks(written) + slack, ticks(before));
    EXPECT_LE(ticks(written), ticks(after) + slack);

    FILETIME untouched = {0x12345678, 0x9ABCDEF0};
    CEzReg missing(scratch.Path() + L"\\Missing");
    // For a missing key, GetLastWriteTime returns the pointer it was given and leaves the contents
    // as they were.
    ASSERT_EQ(&untouched, missing.GetLastWriteTime(&untouched));
    EXPECT_EQ(0x12345678u, untouched.dwLowDateTime);
    EXPECT_EQ(0x9ABCDEF0u, untouched.dwHighDateTime);
}

TEST(EzReg, KeyNameIsTheLastComponentAsWritten)
{
    const struct {
        const wchar_t* path;
        const wchar_t* name;
    } cases[] = {
        {L"", L"My Computer"},
        {L"current_user", L"current_user"},
        {L"CURRENT_USER\\Software\\Classes", L"Classes"},
        {L"LOCAL_MACHINE/Software\\a/b", L"a/b"},
        {L"NO_SUCH_ROOT", L"NO_SUCH_ROOT"},
    };
    // The key name is the last component in its original case, with a slash inside it kept. A bare
    // root or unknown single name is returned as written.
    for (const auto& c : cases)
        EXPECT_EQ(c.name, CEzReg(c.path).GetKeyName()) << c.path;
}

TEST(EzReg, ObjectFromAHandleLeavesThatHandleOpen)
{
    ScratchKey scratch(L"Handle");
    ASSERT_TRUE(scratch.SetString(L"Child", L"v", L"child"));
    ASSERT_TRUE(scratch.SetString(L"", L"v", L"self"));
    {
        CEzReg child(scratch.Key(), L"Child");
        // An object made from a handle has no path text, so GetFullPath is empty.
        EXPECT_EQ(nullptr, child.m_pszPath);
        EXPECT_EQ(scratch.Key(), child.m_hParent);
        ASSERT_TRUE(child.QueryValue(L"v"));
        EXPECT_EQ(L"child", DataText(child));
        EXPECT_EQ(L"", child.GetFullPath());
    }
    for (const wchar_t* empty : {L"", static_cast<const wchar_t*>(nullptr)}) {
        // With an empty or null subkey, the handle itself becomes m_hKey. The object never reopens
        // it (m_samOpened stays 0), and Create fails for it.
        CEzReg self(scratch.Key(), empty);
        EXPECT_EQ(scratch.Key(), self.m_hKey);
        EXPECT_EQ(nullptr, self.m_hParent);
        // A key given by handle is a key, not the computer level.
        EXPECT_FALSE(self.IsTopLevel());
        EXPECT_EQ(1u, self.GetSubKeyCount());
        EXPECT_TRUE(self.HasValues());
        ASSERT_TRUE(self.QueryValue(L"v"));
        EXPECT_EQ(L"self", DataText(self));
        EXPECT_EQ(0u, self.m_samOpened);
        EXPECT_FALSE(self.Create());
    }
    // The given handle is still valid after the objects that used it are destroyed.
    EXPECT_EQ(ERROR_SUCCESS, QueryInfo(scratch.Key()));
}

TEST(EzReg, CreateAcceptsAnExistingKeyAndKeepsItsClass)
{
    ScratchKey scratch(L"Create");
    const std::wstring path = scratch.Path() + L"\\New\\Deeper";
    EXPECT_FALSE(CEzReg::KeyExists(path.c_str()));
    // Create makes the missing intermediate key New, and a second Create on a key that exists also
    // succeeds.
    EXPECT_TRUE(CEzReg(path).Create());
    EXPECT_TRUE(CEzReg::KeyExists(path.c_str()));
    EXPECT_TRUE(CEzReg(path).Create());

    HKEY made = nullptr;
    wchar_t keyClass[] = L"Kept";
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(scratch.Key(), L"Classy", 0, keyClass, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr));
    RegCloseKey(made);
    // Create on an existing key keeps the class the key was made with.
    EXPECT_TRUE(CEzReg(scratch.Path() + L"\\Classy").Create());
    EXPECT_EQ(L"Kept", CEzReg(scratch.Path() + L"\\Classy").GetKeyClass());

    // Neither the computer level nor a bare root can be created.
    EXPECT_FALSE(CEzReg(L"").Create());
    EXPECT_FALSE(CEzReg(L"CURRENT_USER").Create());
}

TEST(RegReader, ChainedReaderOpensAndClosesItsOwnKey)
{
    ScratchKey scratch(L"Chained");
    ASSERT_TRUE(scratch.SetString(L"Child", L"v", L"inner"));
    CEzReg top(scratch.Path());
    ASSERT_TRUE(top.EnsureOpen(KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE));
    ASSERT_TRUE(top.FirstSubKey());
    HKEY childKey = nullptr;
    {
        // The reader is wired by hand. Its subkey name points into top's m_szSubKeyName, so it
        // names top's current enumerated child, and GetFullPath builds on top's path.
        CRegReader child;
        child.m_pParent = &top;
        child.m_hParent = top.m_hKey;
        child.m_pszSubKey = top.m_szSubKeyName;
        child.ResetDataBuffer();
        ASSERT_TRUE(child.OpenForRead());
        EXPECT_EQ(scratch.Path() + L"\\Child", child.GetFullPath());
        // A first NextValue with no FirstValue before it returns the first value.
        ASSERT_TRUE(child.NextValue());
        EXPECT_STREQ(L"v", child.m_szValueName);
        EXPECT_EQ(L"inner", DataText(child));
        // FALSE with m_lError 0 means the child simply has no subkeys.
        EXPECT_FALSE(child.EnumSubKey());
        EXPECT_EQ(0, child.m_lError);
        childKey = child.m_hKey;
    }
    // The reader closed its own key when it was destroyed.
    EXPECT_EQ(ERROR_INVALID_HANDLE, QueryInfo(childKey));

    CRegReader missing;
    missing.m_hParent = top.m_hKey;
    missing.m_pszSubKey = L"Missing";
    // With no such subkey, OpenForRead fails with ERROR_FILE_NOT_FOUND and keeps no handle.
    EXPECT_FALSE(missing.OpenForRead());
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, missing.m_lError);
    EXPECT_EQ(nullptr, missing.m_hKey);
    // A reader without a key reports the failure instead of an empty list.
    EXPECT_FALSE(missing.EnumSubKey());
    EXPECT_NE(0, missing.m_lError);
}
