/*
 * Tests the application's registry-backed settings. It checks where the settings key lives, that
 * integers are REG_DWORD values with defaults, and that strings are REG_SZ values removed by a
 * null text or a null entry. It also covers long strings and listing a whole section at once, with
 * and without a read batch. A raw reader opens the key directly, so stored types and data are
 * checked apart from the profile calls. The tests share the ProfileTest section and delete it when
 * they finish.
 */
#include "framework/App.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/Handles.h"

namespace {

// Reads a value straight from the registry below the application's settings key.
bool ReadRaw(const wchar_t* section, const wchar_t* entry, DWORD* type, std::wstring* text, DWORD* number)
{
    // This builds the same path the settings calls use: the section as a subkey of the settings
    // key under HKEY_CURRENT_USER.
    std::wstring path = AfxGetApp()->GetSettingsKeyPath() + L"\\" + section;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    BYTE data[512] = {};
    // The buffer is zeroed and the size capped 2 bytes short, so string data of up to 510 bytes
    // always ends in a null, even when it was stored without one.
    DWORD size = sizeof(data) - sizeof(wchar_t);
    LONG result = RegQueryValueExW(key, entry, nullptr, type, data, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return false;
    if (text != nullptr)
        *text = reinterpret_cast<const wchar_t*>(data);
    if (number != nullptr)
        *number = *reinterpret_cast<const DWORD*>(data);
    return true;
}

}  // namespace

TEST(Profile, SettingsLiveBelowTheCompanyAndProgramKey)
{
    std::wstring path = AfxGetApp()->GetSettingsKeyPath();
    // A match at position 0 means the path starts with the expected prefix.
    EXPECT_EQ(0u, path.rfind(L"Software\\TolvarenTests\\", 0));
    // The last 9 characters are the backslash and the program name.
    EXPECT_EQ(L"\\Tolvaren", path.substr(path.size() - 9));
}

TEST(Profile, IntegersAreDwordValuesWithDefaults)
{
    CWinApp* app = AfxGetApp();
    EXPECT_EQ(12345u, app->GetProfileInt(L"ProfileTest", L"Missing", 12345));
    ASSERT_TRUE(app->WriteProfileInt(L"ProfileTest", L"Number", -2));
    // -2 is stored as the DWORD 0xFFFFFFFE, and GetProfileInt returns the same bits as a UINT.
    EXPECT_EQ(static_cast<UINT>(-2), app->GetProfileInt(L"ProfileTest", L"Number", 0));
    DWORD type = 0;
    DWORD number = 0;
    ASSERT_TRUE(ReadRaw(L"ProfileTest", L"Number", &type, nullptr, &number));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(0xFFFFFFFEu, number);
    // A string stored under an integer's name reads as the default.
    ASSERT_TRUE(app->WriteProfileString(L"ProfileTest", L"NotANumber", L"7"));
    // A REG_SZ value is not parsed as a number, so the default 3 comes back instead of 7.
    EXPECT_EQ(3u, app->GetProfileInt(L"ProfileTest", L"NotANumber", 3));
    app->WriteProfileString(L"ProfileTest", nullptr, nullptr);
}

TEST(Profile, StringsAreWrittenReadAndDeleted)
{
    CWinApp* app = AfxGetApp();
    EXPECT_EQ(L"fallback", app->GetProfileString(L"ProfileTest", L"Text", L"fallback"));
    EXPECT_EQ(L"", app->GetProfileString(L"ProfileTest", L"Text"));
    // The accented letter, the backslash and the quotes are stored with no escaping.
    ASSERT_TRUE(app->WriteProfileString(L"ProfileTest", L"Text", L"Clé \\ \"x\""));
    EXPECT_EQ(L"Clé \\ \"x\"", app->GetProfileString(L"ProfileTest", L"Text"));
    DWORD type = 0;
    ASSERT_TRUE(ReadRaw(L"ProfileTest", L"Text", &type, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);

    // A null text deletes the entry, twice without complaint.
    EXPECT_TRUE(app->WriteProfileString(L"ProfileTest", L"Text", nullptr));
    EXPECT_FALSE(ReadRaw(L"ProfileTest", L"Text", &type, nullptr, nullptr));
    // Deleting an entry that is already gone still reports success.
    EXPECT_TRUE(app->WriteProfileString(L"ProfileTest", L"Text", nullptr));

    // A null entry deletes the section.
    ASSERT_TRUE(app->WriteProfileString(L"ProfileTest", L"Other", L"x"));
    EXPECT_TRUE(app->WriteProfileString(L"ProfileTest", nullptr, nullptr));
    EXPECT_EQ(L"gone", app->GetProfileString(L"ProfileTest", L"Other", L"gone"));
}

TEST(Profile, LongStringsSurvive)
{
    CWinApp* app = AfxGetApp();
    std::wstring text(5000, L'z');
    // 5000 characters is 10000 bytes of data plus the terminator, and they must come back whole.
    ASSERT_TRUE(app->WriteProfileString(L"ProfileTest", L"Long", text.c_str()));
    EXPECT_EQ(text, app->GetProfileString(L"ProfileTest", L"Long"));
    app->WriteProfileString(L"ProfileTest", nullptr, nullptr);
}

TEST(Profile, ASectionsStringsAreListedInOnePass)
{
    CWinApp* app = AfxGetApp();
    app->WriteProfileString(L"ProfileTest", nullptr, nullptr);
    // A missing section gives an empty list, not a failure.
    EXPECT_TRUE(app->GetProfileStrings(L"ProfileTest").empty()) << "a missing section";

    ASSERT_TRUE(app->WriteProfileString(L"ProfileTest", L"0", L"first"));
    // Index is a DWORD, and the expected list leaves it out, so values that are not strings are
    // skipped.
    ASSERT_TRUE(app->WriteProfileInt(L"ProfileTest", L"Index", 3));
    ASSERT_TRUE(app->WriteProfileString(L"ProfileTest", L"Long", std::wstring(5000, L'z').c_str()));
    // Written by someone else: an expandable string, and one with text after a null.
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, (app->GetSettingsKeyPath() + L"\\ProfileTest").c_str(),
                                           0, KEY_SET_VALUE, key.Put()));
    const wchar_t expandable[] = L"%TEMP%";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.Get(), L"Expand", 0, REG_EXPAND_SZ,
                                            reinterpret_cast<const BYTE*>(expandable), sizeof(expandable)));
    // The stored size covers both parts, but the listing keeps only the text up to the first null:
    // "kept".
    const wchar_t twoParts[] = L"kept\0dropped";
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.Get(), L"Nul", 0, REG_SZ, reinterpret_cast<const BYTE*>(twoParts),
                                            sizeof(twoParts)));

    for (const bool batched : {false, true}) {
        // The unbatched pass holds a null pointer; the batch lives for that one pass only.
        std::unique_ptr<CProfileReadBatch> batch(batched ? new CProfileReadBatch : nullptr);
        auto entries = app->GetProfileStrings(L"ProfileTest");
        // The entries are sorted so the check does not depend on the order the registry lists
        // values in.
        std::sort(entries.begin(), entries.end());
        const std::vector<std::pair<std::wstring, std::wstring>> expected = {
            {L"0", L"first"}, {L"Expand", L"%TEMP%"}, {L"Long", std::wstring(5000, L'z')}, {L"Nul", L"kept"}};
        EXPECT_EQ(expected, entries) << (batched ? "in a read batch" : "alone");
        // The same texts as one entry at a time.
        for (const auto& [name, text] : expected)
            EXPECT_EQ(text, app->GetProfileString(L"ProfileTest", name.c_str())) << name;
    }
    app->WriteProfileString(L"ProfileTest", nullptr, nullptr);
}
