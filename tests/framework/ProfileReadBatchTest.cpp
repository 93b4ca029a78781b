// The settings read batch that the panes read their column layout through (and the
// start-up its settings): reads inside it see every write made meanwhile, and
// nothing of it is left once the last batch ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "framework/App.h"
#include "framework/Handles.h"

namespace {

constexpr const wchar_t* kSection = L"ReadBatchTest";

std::wstring SectionPath()
{
    return AfxGetApp()->GetSettingsKeyPath() + L"\\" + kSection;
}

// Writes a number straight into the registry, as another program would.
bool WriteOutside(const wchar_t* entry, DWORD value)
{
    CRegKey key;
    return RegCreateKeyExW(HKEY_CURRENT_USER, SectionPath().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                           key.Put(), nullptr) == ERROR_SUCCESS &&
           RegSetValueExW(key.Get(), entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
               ERROR_SUCCESS;
}

class ProfileReadBatchTest : public testing::Test {
protected:
    void SetUp() override { AfxGetApp()->WriteProfileString(kSection, nullptr, nullptr); }
    void TearDown() override { AfxGetApp()->WriteProfileString(kSection, nullptr, nullptr); }
    UINT Read(const wchar_t* entry) { return AfxGetApp()->GetProfileInt(kSection, entry, 99); }
};

}  // namespace

TEST_F(ProfileReadBatchTest, ReadsInABatchSeeTheWritesMadeMeanwhile)
{
    CWinApp* app = AfxGetApp();
    CProfileReadBatch outer;
    {
        CProfileReadBatch inner;
        EXPECT_EQ(99u, Read(L"a"));  // the section is missing
        ASSERT_TRUE(app->WriteProfileInt(kSection, L"a", 1));
        EXPECT_EQ(1u, Read(L"a"));
        EXPECT_EQ(L"", app->GetProfileString(kSection, L"s"));
        ASSERT_TRUE(app->WriteProfileString(kSection, L"s", L"text"));
    }
    EXPECT_EQ(L"text", app->GetProfileString(kSection, L"s"));
    // Values are read afresh each time, whoever wrote them.
    ASSERT_TRUE(WriteOutside(L"a", 2));
    EXPECT_EQ(2u, Read(L"a"));
    // The whole section deleted, then written again.
    ASSERT_TRUE(app->WriteProfileString(kSection, nullptr, nullptr));
    EXPECT_EQ(99u, Read(L"a"));
    ASSERT_TRUE(app->WriteProfileInt(kSection, L"a", 3));
    EXPECT_EQ(3u, Read(L"a"));
    ASSERT_TRUE(app->WriteProfileString(kSection, L"a", nullptr));
    EXPECT_EQ(99u, Read(L"a"));
}

TEST_F(ProfileReadBatchTest, NothingIsKeptOpenOnceTheLastBatchEnds)
{
    {
        CProfileReadBatch batch;
        ASSERT_TRUE(WriteOutside(L"a", 1));
        EXPECT_EQ(1u, Read(L"a"));
    }
    // Deleted and made again by another program: a key kept open would still be the
    // deleted one.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CURRENT_USER, SectionPath().c_str()));
    ASSERT_TRUE(WriteOutside(L"a", 5));
    EXPECT_EQ(5u, Read(L"a"));
    CProfileReadBatch later;
    EXPECT_EQ(5u, Read(L"a"));
}
