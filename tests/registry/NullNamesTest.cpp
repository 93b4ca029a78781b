// Names that hold a null character: the registry walks (copy, move, rename,
// delete, export, count) act on each name whole, or refuse, and never on the item
// named by the part before the null.
#include "registry/CountedNames.h"
#include "registry/EzReg.h"
#include "registry/RegExport.h"
#include "tests/TestSupport.h"
#include "tests/registry/NullNamesFixture.h"
#include "tests/registry/RegistryDump.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::BuildNullNames;
using testsupport::CapturedBoxes;
using testsupport::Dump;
using testsupport::DumpKey;
using testsupport::ScratchKey;
using testsupport::WithNull;

TEST(NullNames, TheReaderGivesEveryNameWhole)
{
    ScratchKey scratch(L"NullRead");
    ASSERT_TRUE(BuildNullNames(scratch, L"Src"));
    CEzReg key(scratch.Path() + L"\\Src");
    std::vector<std::wstring> values;
    for (BOOL more = key.FirstValue(); more; more = key.NextValue())
        values.push_back(key.ValueName());
    std::vector<std::wstring> subKeys;
    for (BOOL more = key.FirstSubKey(); more; more = key.NextSubKey())
        subKeys.push_back(key.SubKeyName());
    EXPECT_EQ((std::vector<std::wstring>{L"a", WithNull(L"a", L"b")}), values);
    EXPECT_EQ((std::vector<std::wstring>{L"x", WithNull(L"x", L"y")}), subKeys);
}

// Every road that copies a key's subtree brings each name whole with its own
// content; the moves leave no source behind.
TEST(NullNames, CopyMoveAndRenameCarryEveryNameWhole)
{
    struct Case {
        const wchar_t* what;
        std::function<BOOL(ScratchKey&)> run;
        const wchar_t* copy;  // where the copy lies
        bool sourceStays;
    };
    const Case cases[] = {
        {L"copy", [](ScratchKey& s) { return CEzReg(s.Path() + L"\\Src").CopyTreeTo(s.Key(), L"Dest"); }, L"Dest",
         true},
        {L"rename", [](ScratchKey& s) { return CEzReg(s.Path()).RenameSubKey(L"Src", L"Dest"); }, L"Dest", false},
        {L"paste as move",
         [](ScratchKey& s) { return CEzReg(s.Path() + L"\\To").PasteKey((s.Path() + L"\\Src").c_str(), TRUE); },
         L"To\\Src", false},
    };
    for (const Case& c : cases) {
        ScratchKey scratch(L"NullCopy");
        ASSERT_TRUE(BuildNullNames(scratch, L"Src"));
        ASSERT_TRUE(scratch.CreateSubKey(L"To"));
        const Dump source = DumpKey(scratch.Key(), L"Src");
        ASSERT_EQ(10u, source.size());  // the keys and values of the fixture, each once
        CapturedBoxes boxes;
        EXPECT_TRUE(c.run(scratch)) << c.what;
        EXPECT_EQ(source, DumpKey(scratch.Key(), c.copy)) << c.what;
        EXPECT_EQ(c.sourceStays, scratch.HasSubKey(L"Src")) << c.what;
        EXPECT_TRUE(boxes.Texts().empty()) << c.what;
    }
}

TEST(NullNames, DeletionTakesEachNamedKeyAndNoOther)
{
    ScratchKey scratch(L"NullDelete");
    ASSERT_TRUE(BuildNullNames(scratch, L"Gone"));
    ASSERT_TRUE(scratch.SetDword(L"Kept\\x", L"inX", 3));
    EXPECT_TRUE(CEzReg(scratch.Path() + L"\\Gone").DeleteKeyTree());
    EXPECT_FALSE(scratch.HasSubKey(L"Gone"));
    EXPECT_EQ((Dump{L"K \\", L"K \\x", L"V \\x\tinX\t4\t03000000"}), DumpKey(scratch.Key(), L"Kept"));
}

// A registry script has no way to write a name with a null: the export leaves
// out each such value, and each such key with all below it, writes the rest and
// names what it left out, rather than writing a line for another item.
TEST(NullNames, ExportLeavesOutTheNamesItCannotWrite)
{
    ScratchKey scratch(L"NullExport");
    ASSERT_TRUE(BuildNullNames(scratch, L"Src"));
    const std::wstring src = scratch.Path() + L"\\Src";
    CEzReg key(src);
    std::wstring text;
    CRegTextReport report;
    EXPECT_EQ(ERROR_SUCCESS, key.BuildRegText(text, nullptr, &report));
    EXPECT_EQ((std::vector<std::wstring>{src + L'\t' + WithNull(L"a", L"b"), src + L"\\" + WithNull(L"x", L"y")}),
              report.unwritableNames);
    // The key's own value, then x and the one empty line left for x<null>y.
    EXPECT_EQ(L"\r\n[HKEY_" + src + L"]\r\n\"a\"=dword:00000001" + L"\r\n\r\n[HKEY_" + src +
                  L"\\x]\r\n\"inX\"=dword:00000003" + L"\r\n\r\n[HKEY_" + src + L"\\x\\c1]" + L"\r\n\r\n[HKEY_" +
                  src + L"\\x\\c2]" + L"\r\n",
              text);

    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring file = std::wstring(folder) + L"tolvaren-null-export.reg";
    DeleteFileW(file.c_str());
    CapturedBoxes boxes;
    EXPECT_FALSE(key.ExportToRegFile(file.c_str()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(file.c_str()));
    DeleteFileW(file.c_str());
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_NE(std::wstring::npos, boxes.Texts()[0].find(L"\n" + src + L"\ta\x2400" L"b\n" + src + L"\\x\x2400y"))
        << testing::PrintToString(boxes.Texts()[0]);
}

TEST(NullNames, TheSubKeyCounterCountsEachKeyOnce)
{
    ScratchKey scratch(L"NullCount");
    ASSERT_TRUE(BuildNullNames(scratch, L"Src"));
    CEzReg key(scratch.Path() + L"\\Src");
    int count = 0;
    // x, c1, c2 and x<null>y; what lies below a name with a null is not reached
    // by path, and x's subtree is not counted a second time for it.
    EXPECT_EQ(4, key.CountSubKeys(count, FALSE));
}

}  // namespace
