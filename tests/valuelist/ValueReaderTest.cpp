// The values of a key as the value list reads them: in the registry's order, with
// the same texts as one reader going through the key, whether helper threads read
// parts of it or not.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Format.h"
#include "registry/EzReg.h"
#include "tests/TestSupport.h"
#include "tests/valuelist/ValueRows.h"
#include "tests/registry/UnreadableValues.h"
#include "valuelist/ValueReader.h"

namespace {

constexpr int kChunk = static_cast<int>(CValueReader::kChunkValues);

using valuerows::Value;

// Value number i: the types take turns, so that every chunk holds texts of each kind.
BOOL WriteValue(HKEY key, const std::wstring& name, int i)
{
    switch (i % 3) {
    case 0: {
        const std::wstring text = Format(L"text %d", i);
        return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    case 1: {
        const DWORD number = static_cast<DWORD>(i);
        return RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                              sizeof(number)) == ERROR_SUCCESS;
    }
    default: {
        const BYTE bytes[] = {static_cast<BYTE>(i), 0xab};
        return RegSetValueExW(key, name.c_str(), 0, REG_BINARY, bytes, sizeof(bytes)) == ERROR_SUCCESS;
    }
    }
}

BOOL WriteValues(HKEY key, int first, int count)
{
    for (int i = first; i < first + count; ++i) {
        if (!WriteValue(key, Format(L"v%05d", i), i))
            return FALSE;
    }
    return TRUE;
}

using valuerows::ReadOneByOne;

std::vector<Value> ReadAll(CValueReader& reader)
{
    std::vector<Value> values;
    CValueRecord record;
    while (reader.Next(record))
        values.push_back({record.strName, record.strText, record.dwType});
    // The end stays the end.
    EXPECT_FALSE(reader.Next(record));
    return values;
}

}  // namespace

TEST(ValueReader, EveryValueComesInTheRegistrysOrderWhateverTheSizeOfTheKey)
{
    const int counts[] = {0, 1, kChunk, kChunk + 1, 5 * kChunk + 3};
    for (const int count : counts) {
        testsupport::ScratchKey key(L"Values");
        ASSERT_TRUE(WriteValues(key.Key(), 0, count));
        const std::vector<Value> expected = ReadOneByOne(key.Path());
        ASSERT_EQ(static_cast<size_t>(count), expected.size());
        // Whether helpers read depends on how fast the registry answers here; the
        // values must not.
        for (const CValueReader::Helpers helpers :
             {CValueReader::Helpers::WhenSlow, CValueReader::Helpers::Always, CValueReader::Helpers::Never}) {
            SCOPED_TRACE(testing::Message() << count << " values, helpers "
                                            << (helpers == CValueReader::Helpers::Always   ? "always"
                                                : helpers == CValueReader::Helpers::Never ? "never"
                                                                                           : "when slow"));
            CValueReader reader(key.Path(), helpers);
            EXPECT_EQ(expected, ReadAll(reader));
            if (helpers == CValueReader::Helpers::Always) {
                EXPECT_EQ(count > kChunk, reader.HelperCount() > 0);
            }
            if (helpers == CValueReader::Helpers::Never) {
                EXPECT_EQ(0u, reader.HelperCount());
            }
        }
    }
}

TEST(ValueReader, AValueThatCannotBeReadEndsTheListAfterTheValuesBeforeIt)
{
    // The unreadable name comes right after the value it begins with, in the fourth
    // chunk, which a helper reads.
    testsupport::ScratchKey key(L"Values");
    testsupport::UnreadableValues unreadable;
    ASSERT_TRUE(WriteValues(key.Key(), 0, 3 * kChunk + 7));
    ASSERT_TRUE(WriteValue(key.Key(), Format(L"v%05d", 3 * kChunk + 6) + testsupport::kUnreadableMark, 1));
    ASSERT_TRUE(WriteValues(key.Key(), 3 * kChunk + 7, 2 * kChunk));
    const std::vector<Value> expected = ReadOneByOne(key.Path());
    ASSERT_EQ(static_cast<size_t>(3 * kChunk + 7), expected.size());

    for (const CValueReader::Helpers helpers : {CValueReader::Helpers::WhenSlow, CValueReader::Helpers::Always}) {
        CValueReader reader(key.Path(), helpers);
        EXPECT_EQ(expected, ReadAll(reader));
        // The end of what could be read is no end of the list.
        EXPECT_EQ(ERROR_MORE_DATA, reader.Error());
        if (helpers == CValueReader::Helpers::Always) {
            EXPECT_GT(reader.HelperCount(), 0u);
        }
    }

    // Without the failure every value comes, and the end is no error.
    testsupport::ScratchKey whole(L"Whole");
    ASSERT_TRUE(WriteValues(whole.Key(), 0, 2 * kChunk + 1));
    CValueReader reader(whole.Path(), CValueReader::Helpers::Always);
    EXPECT_EQ(static_cast<size_t>(2 * kChunk + 1), ReadAll(reader).size());
    EXPECT_EQ(ERROR_SUCCESS, reader.Error());
}

TEST(ValueReader, ValuesAddedAfterTheCountStillCome)
{
    // Counted at two full chunks; the values written after that follow them.
    testsupport::ScratchKey key(L"Values");
    ASSERT_TRUE(WriteValues(key.Key(), 0, 2 * kChunk));
    CValueReader reader(key.Path(), CValueReader::Helpers::Always);
    ASSERT_TRUE(WriteValues(key.Key(), 2 * kChunk, 5));

    const std::vector<Value> values = ReadAll(reader);
    EXPECT_EQ(ReadOneByOne(key.Path()), values);
    EXPECT_EQ(static_cast<size_t>(2 * kChunk + 5), values.size());
}

TEST(ValueReader, AKeyThatCannotBeOpenedAndTheComputerLevelHaveNoValues)
{
    testsupport::ScratchKey key(L"Values");
    for (const std::wstring& path : {key.Path() + L"\\Missing", std::wstring(), std::wstring(L"NOT_A_ROOT")}) {
        SCOPED_TRACE(path);
        CValueReader reader(path);
        EXPECT_EQ(0u, reader.HelperCount());
        EXPECT_TRUE(ReadAll(reader).empty());
    }
}
