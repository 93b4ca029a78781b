// The start key's values read ahead on a thread: taken only for the key they were
// read from, only once, and never when the key's values changed after the read
// began; what is taken is what a reader going through the key gives.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Format.h"
#include "registry/EzReg.h"
#include "tests/TestSupport.h"
#include "tests/valuelist/ValueRows.h"
#include "valuelist/ValuePrefetch.h"

namespace {

constexpr int kValues = 3 * static_cast<int>(CValueReader::kChunkValues) + 5;

using valuerows::ReadOneByOne;
using valuerows::Value;

std::vector<Value> Convert(const std::vector<CValueRecord>& records)
{
    std::vector<Value> values;
    for (const CValueRecord& record : records)
        values.push_back({record.strName, record.strText, record.dwType});
    return values;
}

// Strings and numbers in turn.
BOOL WriteValues(const testsupport::ScratchKey& key, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::wstring name = Format(L"v%05d", i);
        if (!(i % 2 == 0 ? key.SetString(L"", name.c_str(), Format(L"text %d", i))
                         : key.SetDword(L"", name.c_str(), static_cast<DWORD>(i))))
            return FALSE;
    }
    return TRUE;
}

}  // namespace

TEST(ValuePrefetch, TheKeyItNamesIsTakenOnceWithTheValuesAReaderGives)
{
    testsupport::ScratchKey key(L"Prefetch");
    ASSERT_TRUE(WriteValues(key, kValues));
    const std::vector<Value> expected = ReadOneByOne(key.Path());
    ASSERT_EQ(static_cast<size_t>(kValues), expected.size());

    // The start text in any spelling the document's parser takes, the list's path
    // in its own letter case.
    const std::wstring spellings[] = {key.Path(), L"HKCU\\" + key.SubPath() + L"\\",
                                      L"HKEY_CURRENT_USER\\\\" + key.SubPath()};
    for (const std::wstring& text : spellings) {
        SCOPED_TRACE(text);
        CValuePrefetch prefetch;
        prefetch.Start(text.c_str());
        std::vector<CValueRecord> values;
        LONG error = ERROR_INVALID_FUNCTION;
        std::wstring upper = key.Path();
        CharUpperW(upper.data());
        ASSERT_TRUE(prefetch.Take(upper, values, error));
        EXPECT_EQ(expected, Convert(values));
        EXPECT_EQ(ERROR_SUCCESS, error);
        // Once taken, the list reads for itself.
        EXPECT_FALSE(prefetch.Take(key.Path(), values, error));
    }
}

TEST(ValuePrefetch, AChangeToTheValuesAfterTheReadLeavesThemUntaken)
{
    testsupport::ScratchKey key(L"Prefetch");
    ASSERT_TRUE(WriteValues(key, 10));
    // The changes: a value added, one changed, one deleted; and a subkey added, which
    // is no change to the values.
    struct Case {
        const char* what;
        bool taken;
    };
    const Case cases[] = {{"added", false}, {"changed", false}, {"deleted", false}, {"subkey", true}};
    for (const Case& change : cases) {
        SCOPED_TRACE(change.what);
        CValuePrefetch prefetch;
        prefetch.Start(key.Path().c_str());
        prefetch.Wait();
        const std::string what = change.what;
        if (what == "added") {
            ASSERT_TRUE(key.SetString(L"", L"zz", L"new"));
        } else if (what == "changed") {
            ASSERT_TRUE(key.SetString(L"", L"v00000", L"other"));
        } else if (what == "deleted") {
            ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(key.Key(), L"v00001"));
        } else {
            ASSERT_TRUE(key.CreateSubKey(Format(L"Sub%d", static_cast<int>(&change - cases))));
        }
        std::vector<CValueRecord> values;
        LONG error = ERROR_SUCCESS;
        const BOOL taken = prefetch.Take(key.Path(), values, error);
        EXPECT_EQ(change.taken, taken != FALSE);
        if (taken) {
            EXPECT_EQ(ReadOneByOne(key.Path()), Convert(values));
        }
    }
}

TEST(ValuePrefetch, AnotherKeyAMissingKeyOrNoStartAreNeverTaken)
{
    testsupport::ScratchKey key(L"Prefetch");
    ASSERT_TRUE(WriteValues(key, 3));
    ASSERT_TRUE(key.CreateSubKey(L"Child"));
    struct Case {
        std::wstring started;  // empty: never started
        std::wstring asked;
    };
    const Case cases[] = {
        {key.Path(), key.Path() + L"\\Child"},
        {key.Path() + L"\\Child", key.Path()},
        {key.Path() + L"\\Missing", key.Path() + L"\\Missing"},
        {L"not a registry path at all", key.Path()},
        {L"", key.Path()},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "started at \"" << testing::PrintToString(test.started) << "\", asked for "
                                        << testing::PrintToString(test.asked));
        CValuePrefetch prefetch;
        if (!test.started.empty())
            prefetch.Start(test.started.c_str());
        std::vector<CValueRecord> values;
        LONG error = ERROR_SUCCESS;
        EXPECT_FALSE(prefetch.Take(test.asked, values, error));
        EXPECT_TRUE(values.empty());
    }
}
