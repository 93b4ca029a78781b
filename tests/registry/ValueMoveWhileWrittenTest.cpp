// Value moves and renames while another program works on the source value: the
// source goes only while it still holds what was copied, a source that could not
// go is said to be in both places, and a value gone before the rename is said to
// be gone.
#include "registry/EzReg.h"

#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "registry/RegistrySeams.h"
#include "res/resource.h"
#include "tests/TestSupport.h"
#include "tests/registry/RegistryDump.h"
#include "tests/registry/ValueWriterSeam.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::CapturedBoxes;
using testsupport::Dump;
using testsupport::OwnKey;
using testsupport::ScratchKey;
using testsupport::Sz;
using testsupport::WriterAtValueCopy;

// Mix holds the value (data "mine") beside another one; PDst is where a paste goes.
struct Road {
    const char* what;
    bool rename;
};
const Road kRoads[] = {{"paste of a cut value", false}, {"rename", true}};

void BuildSource(const ScratchKey& scratch, const wchar_t* name)
{
    ASSERT_TRUE(scratch.SetString(L"Mix", name, L"mine"));
    ASSERT_TRUE(scratch.SetString(L"Mix", L"other", L"stays"));
    ASSERT_TRUE(scratch.CreateSubKey(L"PDst"));
}

// The name the value gets at its new place, and its key below the scratch key.
std::wstring NewName(const Road& road, const wchar_t* name)
{
    return road.rename ? std::wstring(name) + L"2" : std::wstring(name);
}
const wchar_t* NewKey(const Road& road)
{
    return road.rename ? L"Mix" : L"PDst";
}

// Moves Mix\name into PDst (a paste after a cut), or renames it within Mix; key is
// the object the operation ran on, for its failure.
BOOL MoveOrRename(const ScratchKey& scratch, const Road& road, const wchar_t* name, std::unique_ptr<CEzReg>& key)
{
    if (road.rename) {
        key = std::make_unique<CEzReg>(scratch.Path() + L"\\Mix");
        return key->RenameValue(name, NewName(road, name).c_str());
    }
    key = std::make_unique<CEzReg>(scratch.Path() + L"\\PDst");
    return key->PasteValue((scratch.Path() + L"\\Mix").c_str(), name, TRUE);
}

// One value as the dump shows it, or "" when the key has no such value.
std::wstring DumpedValue(const ScratchKey& scratch, const std::wstring& key, const std::wstring& name)
{
    const std::wstring prefix = L"V \\\t" + name + L'\t';
    for (const std::wstring& line : testsupport::DumpKey(scratch.Key(), key)) {
        if (line.rfind(prefix, 0) == 0)
            return line;
    }
    return std::wstring();
}

// The dump's line of a value of the key itself.
std::wstring DumpedLine(const std::wstring& name, DWORD type, const Bytes& data)
{
    std::wstring line = L"V \\\t" + name + Format(L"\t%lu\t", type);
    for (BYTE b : data)
        line += Format(L"%02X", b);
    return line;
}

}  // namespace

// The other program writes the source value the moment its copy exists. Whatever
// it wrote stays where it wrote it, the copy holds what was moved, and the user is
// told which value was kept; a value written again with the very bytes and type
// that were copied, or deleted, loses nothing when the move goes on.
TEST(ValueMoveWhileWritten, AMoveOrRenameKeepsTheSourceValueAnotherProgramChangedOnceTheCopyExisted)
{
    struct Write {
        const char* what;
        const wchar_t* name;  // of the moved value
        std::function<void(const OwnKey&, const wchar_t*)> write;
        bool kept;            // the source value stays, with what was written
        DWORD keptType = REG_SZ;
        Bytes keptData = {};
    };
    const Write writes[] = {
        {"other data", L"mv", [](const OwnKey& k, const wchar_t* n) { k.Set(n, REG_SZ, L"theirs", 14); }, true,
         REG_SZ, Sz(L"theirs")},
        {"the default value, other data", L"",
         [](const OwnKey& k, const wchar_t* n) { k.Set(n, REG_SZ, L"theirs", 14); }, true, REG_SZ, Sz(L"theirs")},
        {"the same bytes under another type", L"mv",
         [](const OwnKey& k, const wchar_t* n) { k.Set(n, REG_EXPAND_SZ, L"mine", 10); }, true, REG_EXPAND_SZ,
         Sz(L"mine")},
        {"longer data that begins the same", L"mv",
         [](const OwnKey& k, const wchar_t* n) { k.Set(n, REG_SZ, L"mine\0more", 20); }, true, REG_SZ,
         testsupport::Utf16(std::wstring(L"mine\0more\0", 10))},
        {"no data at all", L"mv", [](const OwnKey& k, const wchar_t* n) { k.Set(n, REG_SZ, nullptr, 0); }, true,
         REG_SZ, Bytes{}},
        {"the same type and bytes again", L"mv",
         [](const OwnKey& k, const wchar_t* n) { k.Set(n, REG_SZ, L"mine", 10); }, false},
        {"the value deleted", L"mv", [](const OwnKey& k, const wchar_t* n) { k.Delete(n); }, false},
    };
    for (const Write& w : writes) {
        for (const Road& road : kRoads) {
            SCOPED_TRACE(testing::Message() << w.what << ", " << road.what);
            ScratchKey scratch(L"ValueMoveWritten");
            BuildSource(scratch, w.name);
            CapturedBoxes boxes;
            BOOL result = FALSE;
            std::unique_ptr<CEzReg> key;
            {
                WriterAtValueCopy writer([&] {
                    OwnKey own(scratch.SubPath() + L"\\Mix");
                    w.write(own, w.name);
                });
                result = MoveOrRename(scratch, road, w.name, key);
                EXPECT_TRUE(WriterAtValueCopy::Ran());
            }
            EXPECT_TRUE(result);
            EXPECT_EQ(DumpedLine(NewName(road, w.name), REG_SZ, Sz(L"mine")),
                      DumpedValue(scratch, NewKey(road), NewName(road, w.name)));
            EXPECT_EQ(DumpedLine(L"other", REG_SZ, Sz(L"stays")), DumpedValue(scratch, L"Mix", L"other"));
            if (w.kept) {
                EXPECT_EQ(DumpedLine(w.name, w.keptType, w.keptData), DumpedValue(scratch, L"Mix", w.name));
                const std::wstring expected = Format(LoadStr(IDS_MOVED_VALUE_CHANGED).c_str(),
                                                     CEzReg::DescribeValue(w.name).c_str(),
                                                     (scratch.Path() + L"\\Mix").c_str());
                EXPECT_EQ(std::vector<std::wstring>{expected}, boxes.Texts());
            } else {
                EXPECT_EQ(L"", DumpedValue(scratch, L"Mix", w.name));
                EXPECT_TRUE(boxes.Texts().empty());
            }
        }
    }
}

// Another program deletes the source's whole key once the copy exists: the move
// has nothing left to remove and ends as done, without a word.
TEST(ValueMoveWhileWritten, AMoveWhoseSourceKeyAnotherProgramDeletedEndsQuietly)
{
    ScratchKey scratch(L"ValueMoveKeyGone");
    BuildSource(scratch, L"mv");
    CapturedBoxes boxes;
    std::unique_ptr<CEzReg> key;
    BOOL result = FALSE;
    {
        WriterAtValueCopy writer([&] {
            ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CURRENT_USER, (scratch.SubPath() + L"\\Mix").c_str()));
        });
        result = MoveOrRename(scratch, kRoads[0], L"mv", key);
        EXPECT_TRUE(WriterAtValueCopy::Ran());
    }
    EXPECT_TRUE(result);
    EXPECT_EQ(L"", key->m_strFailure);
    EXPECT_FALSE(scratch.HasSubKey(L"Mix"));
    EXPECT_EQ(DumpedLine(L"mv", REG_SZ, Sz(L"mine")), DumpedValue(scratch, L"PDst", L"mv"));
    EXPECT_TRUE(boxes.Texts().empty());
}

// The registry refuses to delete the source once the copy is written: the move or
// rename does not say it worked, and says that the value is now in both places.
TEST(ValueMoveWhileWritten, AMoveOrRenameWhoseDeleteFailsSaysTheValueIsInBothPlaces)
{
    const auto original = seams::g_pfnRegDeleteValue;
    seams::g_pfnRegDeleteValue = [](HKEY, LPCWSTR) -> LONG { return ERROR_ACCESS_DENIED; };
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.what);
        ScratchKey scratch(L"ValueMoveDeleteFails");
        BuildSource(scratch, L"mv");
        CapturedBoxes boxes;
        std::unique_ptr<CEzReg> key;
        EXPECT_FALSE(MoveOrRename(scratch, road, L"mv", key));
        EXPECT_EQ(ERROR_ACCESS_DENIED, key->m_lError);
        EXPECT_EQ(Format(LoadStr(IDS_OLD_VALUE_NOT_REMOVED).c_str(), CEzReg::DescribeValue(L"mv").c_str(),
                         (scratch.Path() + L"\\Mix").c_str(), SystemErrorText(ERROR_ACCESS_DENIED).c_str()),
                  key->m_strFailure);
        EXPECT_EQ(DumpedLine(L"mv", REG_SZ, Sz(L"mine")), DumpedValue(scratch, L"Mix", L"mv"));
        EXPECT_EQ(DumpedLine(NewName(road, L"mv"), REG_SZ, Sz(L"mine")),
                  DumpedValue(scratch, NewKey(road), NewName(road, L"mv")));
        EXPECT_TRUE(boxes.Texts().empty());  // the caller shows the failure
    }
    seams::g_pfnRegDeleteValue = original;
}

// A rename of a value that another program deleted since the user chose it writes
// nothing and says that the value is gone.
TEST(ValueMoveWhileWritten, ARenameOfAValueThatIsGoneSaysSo)
{
    for (const wchar_t* to : {L"gone2", L"GONE"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(to)));
        ScratchKey scratch(L"ValueRenameGone");
        ASSERT_TRUE(scratch.SetString(L"", L"other", L"stays"));
        const Dump before = testsupport::DumpKey(scratch.Key(), L"");
        CapturedBoxes boxes;
        CEzReg key(scratch.Path());
        EXPECT_FALSE(key.RenameValue(L"gone", to));
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.m_lError);
        EXPECT_EQ(Format(LoadStr(IDS_RENAMED_VALUE_GONE).c_str(), CEzReg::DescribeValue(L"gone").c_str(),
                         scratch.Path().c_str()),
                  key.m_strFailure);
        EXPECT_EQ(before, testsupport::DumpKey(scratch.Key(), L""));
        EXPECT_TRUE(boxes.Texts().empty());
    }
}
