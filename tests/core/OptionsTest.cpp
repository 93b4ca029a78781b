/*
 * Tests COptions, which stores the number format in the "Numbers" profile section and the switches
 * and free-form values in "Options", and keeps the format in the process-wide atomic
 * g_nNumberFormat along with the dword and qword format texts built from it. Every test starts
 * with both sections removed, so each read falls back to its default. Afterwards the saved format
 * is restored and the format texts are rebuilt to match it. The tests cover first-start defaults,
 * storing and loading the format, how the setters store their values, and reading the format texts
 * while another thread changes them.
 */
#include "core/Options.h"

#include "framework/App.h"
#include "framework/Format.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Keeps the process-wide number format as it was before the test and starts
// every test from settings without the options' sections.
class OptionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Saved before any test touches it, because the variable is shared by the whole process
        // and outlives the test.
        m_savedFormat = g_nNumberFormat;
        // Without this, values stored by an earlier test or an earlier run would replace the
        // defaults that the tests expect.
        RemoveSections();
    }
    void TearDown() override
    {
        RemoveSections();
        g_nNumberFormat = m_savedFormat;
        // Restoring the variable alone would leave the format texts built for the last test's
        // format; rebuilding makes GetDwordFormat agree with the restored value again.
        COptions::BuildDwordFormat();
    }
    static void RemoveSections()
    {
        // A null entry name removes the whole section with all its entries.
        AfxGetApp()->WriteProfileString(L"Numbers", nullptr, nullptr);
        AfxGetApp()->WriteProfileString(L"Options", nullptr, nullptr);
    }

private:
    int m_savedFormat = 0;
};

// 255 prints as "ff" in lowercase hex and "FF" in uppercase, so the cases can tell the hex forms
// apart; the two constants differ in type to match the dword and qword texts.
const DWORD kNumber = 255;
const ULONGLONG kBigNumber = 255;

}  // namespace

TEST_F(OptionsTest, FirstStartDefaults)
{
    // Set to a value other than the default, so the check below proves that LoadNumberFormat
    // overwrote it.
    g_nNumberFormat = 2;
    COptions::LoadNumberFormat();
    EXPECT_EQ(0, g_nNumberFormat.load());
    EXPECT_EQ(L"%u", COptions::GetDwordFormat());
    EXPECT_STREQ(L"%I64u", COptions::GetQwordFormat());
    EXPECT_EQ(1, COptions::GetRestoreLastKey());
    EXPECT_EQ(1, COptions::GetUseAutoAppendForValueData());
    EXPECT_EQ(1, COptions::GetUseAutoSuggestForValueData());
}

TEST_F(OptionsTest, SetNumberFormatStoresItAndSelectsTheFormatTexts)
{
    struct Case {
        short format;
        const wchar_t* dwordFormat;
        const wchar_t* qwordFormat;
        const wchar_t* dwordText;
        const wchar_t* qwordText;
    };
    // Formats 0, 1 and 2 give decimal, lowercase hex and zero-padded uppercase hex; 7 and -1 show
    // that any value other than 0 or 1 selects the uppercase texts, while the value itself is
    // still stored unchanged.
    const Case cases[] = {
        {0, L"%u", L"%I64u", L"255", L"255"},
        {1, L"0x%08lx", L"0x%I64x", L"0x000000ff", L"0xff"},
        {2, L"0x%08lX", L"0x%016I64X", L"0x000000FF", L"0x00000000000000FF"},
        {7, L"0x%08lX", L"0x%016I64X", L"0x000000FF", L"0x00000000000000FF"},
        {-1, L"0x%08lX", L"0x%016I64X", L"0x000000FF", L"0x00000000000000FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_TRUE(COptions::SetNumberFormat(c.format));
        EXPECT_EQ(c.format, g_nNumberFormat.load());
        // The default 99 shows that the entry was written; -1 comes back as the UINT with all bits
        // set, which is why the expected value is cast too.
        EXPECT_EQ(static_cast<UINT>(c.format), AfxGetApp()->GetProfileInt(L"Numbers", L"Format", 99));
        EXPECT_EQ(c.dwordFormat, COptions::GetDwordFormat());
        EXPECT_STREQ(c.qwordFormat, COptions::GetQwordFormat());
        // For example, format 1 turns 255 into "0x000000ff" through "0x%08lx", but into "0xff"
        // through the unpadded "0x%I64x".
        EXPECT_EQ(c.dwordText, Format(COptions::GetDwordFormat().c_str(), kNumber));
        EXPECT_EQ(c.qwordText, Format(COptions::GetQwordFormat(), kBigNumber));
    }
}

TEST_F(OptionsTest, LoadNumberFormatReadsTheStoredFormat)
{
    // 5 is out of range yet is read back as stored; 0 comes after 2 so that a switch back to
    // decimal is checked as well.
    const int stored[] = {1, 2, 0, 5};
    for (int format : stored) {
        SCOPED_TRACE(format);
        ASSERT_TRUE(AfxGetApp()->WriteProfileInt(L"Numbers", L"Format", format));
        // 3 differs from every stored value, so a load that did nothing would fail the check.
        g_nNumberFormat = 3;
        COptions::LoadNumberFormat();
        EXPECT_EQ(format, g_nNumberFormat.load());
        EXPECT_EQ(format == 0 ? L"%u" : format == 1 ? L"0x%08lx" : L"0x%08lX", COptions::GetDwordFormat());
    }
}

TEST_F(OptionsTest, RestoreLastKeyIsWrittenAsZeroOrOne)
{
    // The setter stores 0 for FALSE and 1 for any nonzero value, as the 5 below shows; the default
    // 9 proves that an entry exists.
    ASSERT_TRUE(COptions::SetRestoreLastKey(FALSE));
    EXPECT_EQ(0u, AfxGetApp()->GetProfileInt(L"Options", L"RestoreLastKey", 9));
    EXPECT_EQ(0, COptions::GetRestoreLastKey());

    ASSERT_TRUE(COptions::SetRestoreLastKey(5));
    EXPECT_EQ(1u, AfxGetApp()->GetProfileInt(L"Options", L"RestoreLastKey", 9));
    EXPECT_EQ(1, COptions::GetRestoreLastKey());
}

TEST_F(OptionsTest, AutocompleteSwitchesReadTheirOwnValues)
{
    // Each switch has its own entry: turning off auto-append leaves auto-suggest at its default of
    // 1.
    ASSERT_TRUE(COptions::WriteInt(L"UseAutoAppendForValueData", FALSE));
    EXPECT_EQ(0, COptions::GetUseAutoAppendForValueData());
    EXPECT_EQ(1, COptions::GetUseAutoSuggestForValueData());
    ASSERT_TRUE(COptions::WriteInt(L"UseAutoSuggestForValueData", FALSE));
    EXPECT_EQ(0, COptions::GetUseAutoSuggestForValueData());
}

TEST_F(OptionsTest, GenericIntegersOfTheOptionsSection)
{
    // A missing entry returns the caller's default. WriteInt stores 7 as 1, but GetInt returns
    // whatever integer is stored, as the 3 written directly shows.
    EXPECT_EQ(42, COptions::GetInt(L"Missing", 42));
    ASSERT_TRUE(COptions::WriteInt(L"Flag", 7));
    EXPECT_EQ(1, COptions::GetInt(L"Flag", 42));
    ASSERT_TRUE(COptions::WriteInt(L"Flag", FALSE));
    EXPECT_EQ(0, COptions::GetInt(L"Flag", 42));
    // Any stored integer is returned as it is.
    ASSERT_TRUE(AfxGetApp()->WriteProfileInt(L"Options", L"Flag", 3));
    EXPECT_EQ(3, COptions::GetInt(L"Flag", 42));
}

TEST_F(OptionsTest, GenericStringsOfTheOptionsSection)
{
    // The out-parameter starts non-empty to prove that GetString clears it when nothing is found.
    std::wstring text = L"left over";
    EXPECT_FALSE(COptions::GetString(L"Name", text));
    EXPECT_EQ(L"", text);

    ASSERT_TRUE(COptions::WriteString(L"Name", L"CURRENT_USER\\Software"));
    EXPECT_TRUE(COptions::GetString(L"Name", text));
    EXPECT_EQ(L"CURRENT_USER\\Software", text);
    EXPECT_EQ(L"CURRENT_USER\\Software", AfxGetApp()->GetProfileString(L"Options", L"Name"));

    // A stored empty string is reported like a missing one: false with an empty result.
    ASSERT_TRUE(COptions::WriteString(L"Name", L""));
    EXPECT_FALSE(COptions::GetString(L"Name", text));
    EXPECT_EQ(L"", text);
}

// A search worker formats numbers while the user switches the format: every
// text it produces must be a whole text of one of the formats.
TEST_F(OptionsTest, FormatTextsAreSafeToReadWhileTheFormatChanges)
{
    // Starts from decimal, so the worker's first texts are known.
    COptions::SetNumberFormat(0);
    std::atomic<bool> stop{false};
    std::atomic<int> formatted{0};
    std::atomic<int> bad{0};
    // The worker only reads the format texts while the main thread keeps rebuilding them.
    std::thread worker([&] {
        while (!stop) {
            std::wstring dword = Format(COptions::GetDwordFormat().c_str(), kNumber);
            std::wstring qword = Format(COptions::GetQwordFormat(), kBigNumber);
            // Only the exact texts of the three formats are accepted; a torn or mixed format
            // string would give some other text.
            if (dword != L"255" && dword != L"0x000000ff" && dword != L"0x000000FF")
                ++bad;
            if (qword != L"255" && qword != L"0xff" && qword != L"0x00000000000000FF")
                ++bad;
            ++formatted;
        }
    });
    // Runs at least 3000 changes, and more until the worker has formatted 1000 times, so a
    // slow-starting thread still overlaps many changes.
    for (int i = 0; i < 3000 || formatted < 1000; ++i) {
        // Most changes set the variable and rebuild directly; every hundredth goes through
        // SetNumberFormat, which also writes the profile.
        g_nNumberFormat = i % 3;
        COptions::BuildDwordFormat();
        if (i % 100 == 0)
            COptions::SetNumberFormat(static_cast<short>(i % 3));
    }
    stop = true;
    worker.join();
    EXPECT_EQ(0, bad);
    // Proves that the reads really ran during the changes rather than after them.
    EXPECT_GE(formatted, 1000);
}
