// The clipboard between processes: a list cut here is pasted by a second process
// of this program, which puts the moved items back on the clipboard; and the
// script text beside the list is what the system's reg.exe imports.
#include "document/RegItemList.h"
#include "registry/RegExport.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::Bytes;

namespace {

// The second process: reads the clipboard's list and pastes it into the key named.
const testsupport::RegisterChildRole g_pasteRole(L"paste-item-list", [](const std::wstring& target) {
    // The child never waits on a real box: any box the paste raises is answered No and recorded.
    testsupport::CapturedBoxes boxes(IDNO);
    CRegItemList list;
    // Exit codes 2 and 3 tell the parent which step failed; 0 means the paste succeeded.
    if (!list.GetFromClipboard(0))
        return 2;
    return list.Paste(target.c_str()) ? 0 : 3;
});

struct ValueBytes {
    DWORD type = 0;
    Bytes data;
    // The defaulted comparison matches type and bytes together, so one check covers a whole value.
    bool operator==(const ValueBytes&) const = default;
};

ValueBytes ReadValue(HKEY key, const wchar_t* sub, const wchar_t* name)
{
    ValueBytes value;
    // Values larger than 1024 bytes fail the read and come back empty.
    value.data.resize(1024);
    DWORD size = 1024;
    // RRF_NOEXPAND keeps REG_EXPAND_SZ data unexpanded, so it compares equal to what was stored.
    if (RegGetValueW(key, sub, name, RRF_RT_ANY | RRF_NOEXPAND, &value.type, value.data.data(), &size) !=
        ERROR_SUCCESS)
        return {};
    // The call sets size to the bytes actually returned.
    value.data.resize(size);
    return value;
}

bool KeyExists(HKEY key, const wchar_t* sub)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(key, sub, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

}  // namespace

TEST(ClipboardProcess, AListCutHereIsPastedByAnotherProcessWhichPutsTheNewPlacesBack)
{
    testsupport::ScratchKey scratch(L"ClipProcess");
    scratch.SetString(L"Src\\K", L"v", L"inner");
    scratch.SetString(L"Src\\K\\Sub", L"w", L"deep");
    scratch.SetDword(L"Src", L"n", 7);
    scratch.CreateSubKey(L"Dst");
    const std::wstring src = scratch.Path() + L"\\Src";
    const std::wstring dst = scratch.Path() + L"\\Dst";
    CRegItemList cut;
    cut.AddKey(src.c_str(), L"K");
    cut.AddItem(src, L"n", 1);
    // Marks the list as a cut, so the paste removes the sources after copying them.
    cut.SetMove(TRUE);
    ASSERT_TRUE(cut.CopyToClipboard());

    HANDLE child = testsupport::StartChildRole(L"paste-item-list", dst);
    ASSERT_NE(child, nullptr);
    // This process still owns the clipboard's data: it answers while the other reads.
    const bool ended = testsupport::PumpUntil([&] { return WaitForSingleObject(child, 0) == WAIT_OBJECT_0; }, 60000);
    DWORD code = 0xDEAD;
    // A child that hangs is killed so its handle can still be closed before the assertion fails.
    if (!ended)
        TerminateProcess(child, 99);
    GetExitCodeProcess(child, &code);
    CloseHandle(child);
    ASSERT_TRUE(ended);
    EXPECT_EQ(code, 0u);

    // The subkey Sub came along with K, so the key was copied with its whole tree.
    EXPECT_EQ(ReadValue(scratch.Key(), L"Dst\\K\\Sub", L"w").data, testsupport::Sz(L"deep"));
    EXPECT_EQ(ReadValue(scratch.Key(), L"Dst", L"n").data, testsupport::Le(7, 4));
    // After a move neither source item remains.
    EXPECT_FALSE(KeyExists(scratch.Key(), L"Src\\K"));
    EXPECT_EQ(ReadValue(scratch.Key(), L"Src", L"n").type, 0u);

    // The other process has ended; its list of the new places outlived it.
    CRegItemList after;
    ASSERT_TRUE(after.GetFromClipboard(0));
    // After the move the clipboard holds a copy list of the new places: a key as its full path, a
    // value as key path TAB value name.
    EXPECT_FALSE(after.IsMove());
    ASSERT_EQ(after.GetCount(), 2);
    EXPECT_EQ(after.GetItemPath(0), dst + L"\\K");
    EXPECT_EQ(after.GetItemPath(1), dst + L"\tn");
}

TEST(ClipboardProcess, TheTextBesideTheListIsAScriptThatRegImportReadsBack)
{
    testsupport::ScratchKey scratch(L"ClipImport");
    // The values cover each data type plus the default value, a name with quotes and a backslash,
    // and data with both, so the script's escaping is exercised.
    const BYTE binary[] = {0, 1, 0xFE, 0xFF};
    // A multi-string ends in two nulls; sizeof counts the final one added by the literal.
    const wchar_t multi[] = L"one\0two \"2\"\0";
    const wchar_t expand[] = L"%TEMP%\\x";
    const ULONGLONG qword = 0x1122334455667788ULL;
    scratch.CreateSubKey(L"K\\Keep");
    scratch.SetString(L"V", L"", L"default");
    scratch.SetString(L"V", L"quote \"and\" back\\slash", L"c:\\dir \"x\"");
    scratch.SetDword(L"V", L"dw", 0xDEADBEEF);
    scratch.SetValue(L"V", L"bin", REG_BINARY, binary, sizeof(binary));
    scratch.SetValue(L"V", L"multi", REG_MULTI_SZ, multi, sizeof(multi));
    scratch.SetValue(L"V", L"exp", REG_EXPAND_SZ, expand, sizeof(expand));
    scratch.SetValue(L"V", L"qw", REG_QWORD, &qword, sizeof(qword));
    const wchar_t* const names[] = {L"", L"quote \"and\" back\\slash", L"dw", L"bin", L"multi", L"exp", L"qw"};

    CRegItemList list;
    list.AddKey(scratch.Path().c_str(), L"K");
    std::vector<ValueBytes> before;
    for (const wchar_t* name : names) {
        list.AddItem(scratch.Path() + L"\\V", name, 1);
        before.push_back(ReadValue(scratch.Key(), L"V", name));
        // Every value must have been written, or comparing it after the import would prove
        // nothing.
        ASSERT_NE(before.back().type, 0u) << name;
    }
    ASSERT_TRUE(list.CopyToClipboard());
    const std::wstring text = testsupport::ClipboardText();
    EXPECT_EQ(text, list.GetText());

    // Both source keys are removed, so only the import can bring them back.
    RegDeleteTreeW(scratch.Key(), L"K");
    RegDeleteKeyW(scratch.Key(), L"K");
    RegDeleteTreeW(scratch.Key(), L"V");
    RegDeleteKeyW(scratch.Key(), L"V");
    ASSERT_FALSE(KeyExists(scratch.Key(), L"V"));

    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring file = std::wstring(folder) + L"tolvaren-clip-import.reg";
    // The file is UTF-16 with a byte-order mark, the script header line, the clipboard text and a
    // closing blank line.
    const std::wstring script = L"\xFEFF" + std::wstring(kRegScriptHeader) + L"\r\n" + text + L"\r\n\r\n";
    HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // Two bytes per wide character.
    WriteFile(out, script.data(), static_cast<DWORD>(2 * script.size()), &written, nullptr);
    CloseHandle(out);
    EXPECT_EQ(testsupport::RunRegExe(L"import \"" + file + L"\""), 0u);
    DeleteFileW(file.c_str());

    EXPECT_TRUE(KeyExists(scratch.Key(), L"K"));
    // A key item exports only its header line, so the import recreates K but not its subkey.
    EXPECT_FALSE(KeyExists(scratch.Key(), L"K\\Keep")) << "a key item carries its header alone";
    // Each value must come back with the same type and the same bytes as before the delete.
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(ReadValue(scratch.Key(), L"V", names[i]), before[i]) << names[i];
}
