// The key tree's clipboard commands: cut with its mark, copy, paste (also of a list
// another process put there, and of one whose keys went meanwhile) and copy of all
// values.
#include "tests/app/TreeCommandsFixture.h"

#include "document/RegItemList.h"
#include "framework/OleDataSource.h"
#include "registry/EzReg.h"
#include "res/resource.h"
#include "valuelist/VestuView.h"

#include <sddl.h>

#include <algorithm>

namespace treecommandstest {
namespace {

// A second process of this program cuts a key to the clipboard, as another instance would.
const testsupport::RegisterChildRole g_cutRole(L"tree-cut-key", [](const std::wstring& path) {
    CRegItemList list;
    list.SetMove(TRUE);
    list.AddKey(path.c_str());
    return list.CopyToClipboard() ? 0 : 2;
});

TEST_F(TreeCommandsTest, CutMarksTheKeyAndPasteMovesItRemovingItsItem)
{
    ASSERT_TRUE(m_key.SetString(L"A\\Src", L"v", L"data"));
    ASSERT_TRUE(m_key.CreateSubKey(L"B\\Old"));
    ASSERT_NE(nullptr, Open(PathOf(L"A\\Src")));
    HTREEITEM source = m_tree->GetSelectedItem();
    Key('X', testsupport::kCtrl);
    EXPECT_TRUE(IsCut(source));
    EXPECT_EQ(source, m_tree->GetCutItem());
    PumpLikeLoop();  // the idle pass finds the same cut on the clipboard
    EXPECT_TRUE(IsCut(source));

    HTREEITEM target = Select(L"B");
    EXPECT_TRUE(MainMenuItem(ID_EDIT_PASTE).enabled);
    Key('V', testsupport::kCtrl);
    EXPECT_FALSE(m_key.HasSubKey(L"A\\Src"));
    EXPECT_TRUE(m_key.HasSubKey(L"B\\Src"));
    CEzReg moved(PathOf(L"B\\Src"));
    ASSERT_TRUE(moved.QueryValue(L"v"));
    EXPECT_STREQ(L"data", reinterpret_cast<const wchar_t*>(moved.m_pData));
    EXPECT_EQ(nullptr, Item(L"A\\Src"));
    EXPECT_EQ(nullptr, m_tree->GetCutItem());
    EXPECT_EQ(1, m_tree->GetChildrenFlag(target));
    m_tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(target));
    EXPECT_EQ((std::vector<std::wstring>{L"Old", L"Src"}), ChildTexts(target));
    // Into an expanded key the pasted key shows at once.
    Select(L"A");
    Key('C', testsupport::kCtrl);
    Select(L"B");
    Key('V', testsupport::kCtrl);
    EXPECT_TRUE(m_key.HasSubKey(L"B\\A"));
    std::vector<std::wstring> texts = ChildTexts(target);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"Old", L"Src"}), texts);
    PumpLikeLoop();
    EXPECT_FALSE(IsCut(Item(L"B\\Src")));
}

TEST_F(TreeCommandsTest, CopyAndPasteDuplicateTheKeyUnderAFreeNameWhenTaken)
{
    ASSERT_TRUE(m_key.SetString(L"Src", L"v", L"data"));
    ASSERT_TRUE(m_key.CreateSubKey(L"B"));
    ASSERT_NE(nullptr, Open(PathOf(L"Src")));
    Key('C', testsupport::kCtrl);
    EXPECT_NE(std::wstring::npos, testsupport::ClipboardText().find(L"[HKEY_" + PathOf(L"Src") + L"]"));
    Select(L"B");
    Key('V', testsupport::kCtrl);
    EXPECT_TRUE(m_key.HasSubKey(L"B\\Src"));
    EXPECT_TRUE(m_key.HasSubKey(L"Src"));

    // Into the key that holds it: the copy gets the next free name, once asked.
    testsupport::CapturedBoxes boxes(IDYES);
    Select(L"");
    Key('V', testsupport::kCtrl);
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_NE(std::wstring::npos, boxes.Texts()[0].find(L"Src.2"));
    EXPECT_TRUE(m_key.HasSubKey(L"Src.2"));
    EXPECT_TRUE(m_key.HasSubKey(L"Src"));
    EXPECT_NE(nullptr, Item(L"Src.2"));
}

TEST_F(TreeCommandsTest, TheCutMarkFollowsTheClipboardAtTheNextIdlePass)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"A"));
    ASSERT_TRUE(m_key.CreateSubKey(L"B"));
    ASSERT_NE(nullptr, Open(PathOf(L"A")));
    HTREEITEM a = m_tree->GetSelectedItem();
    Key('X', testsupport::kCtrl);
    ASSERT_TRUE(IsCut(a));
    // A copy of something else ends the mark.
    HTREEITEM b = Select(L"B");
    Key('C', testsupport::kCtrl);
    PumpLikeLoop();
    EXPECT_FALSE(IsCut(a));
    EXPECT_FALSE(IsCut(b));
    EXPECT_EQ(nullptr, m_tree->GetCutItem());

    // A cut by another program is marked here once the clipboard holds it.
    HANDLE child = testsupport::StartChildRole(L"tree-cut-key", PathOf(L"A"));
    ASSERT_NE(nullptr, child);
    ASSERT_TRUE(testsupport::PumpUntil([child] { return WaitForSingleObject(child, 0) == WAIT_OBJECT_0; }, 30000));
    DWORD exitCode = 1;
    GetExitCodeProcess(child, &exitCode);
    CloseHandle(child);
    ASSERT_EQ(0u, exitCode);
    PumpLikeLoop();
    EXPECT_TRUE(IsCut(a));
    EXPECT_EQ(a, m_tree->GetCutItem());

    // The other instance's list pastes here like one of this program's own.
    Select(L"B");
    Key('V', testsupport::kCtrl);
    EXPECT_TRUE(m_key.HasSubKey(L"B\\A"));
    EXPECT_FALSE(m_key.HasSubKey(L"A"));
    EXPECT_EQ(nullptr, Item(L"A"));

    // A plain text on the clipboard: no list, no mark, nothing to paste.
    testsupport::PutClipboardText(L"plain");
    PumpLikeLoop();
    EXPECT_EQ(nullptr, m_tree->GetCutItem());
    EXPECT_FALSE(MainMenuItem(ID_EDIT_PASTE).enabled);
}

// The default value's item path is its key's bare path: cut in the value list, it
// must not pass for a cut key when the tree next compares its mark with the clipboard.
TEST_F(TreeCommandsTest, ACutValueNeverMarksAKeyNotEvenTheDefaultValue)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {{L"Default", L""}, {L"Named", L"named"}};
    for (const auto& [keyName, name] : cases) {
        SCOPED_TRACE(keyName);
        ASSERT_TRUE(m_key.SetString(keyName, name, L"data"));
        ASSERT_NE(nullptr, Open(PathOf(keyName)));
        HTREEITEM key = m_tree->GetSelectedItem();
        CVestuView* values = m_frame->GetListView();
        HWND list = values->GetListCtrl();
        // The key's one value is its one row.
        ASSERT_EQ(1, ListView_GetItemCount(list));
        const int row = 0;
        m_frame->SetActiveView(values, TRUE);
        SetFocus(list);
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        PressKey(list, 'X', testsupport::kCtrl);
        ASSERT_NE(0u, ListView_GetItemState(list, row, LVIS_CUT) & LVIS_CUT);

        // Back in the tree: its idle passes compare its mark with the clipboard.
        m_frame->SetActiveView(m_tree, TRUE);
        SetFocus(m_tree->m_hWnd);
        PumpLikeLoop();
        PumpLikeLoop();
        EXPECT_FALSE(IsCut(key));
        EXPECT_EQ(nullptr, m_tree->GetCutItem());
        EXPECT_NE(0u, ListView_GetItemState(list, row, LVIS_CUT) & LVIS_CUT);
        CloseMainWindow();
        m_tree = nullptr;
    }
}

TEST_F(TreeCommandsTest, APasteOfKeysThatWentMeanwhileSaysSoAndChangesNothing)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"Src"));
    ASSERT_TRUE(m_key.CreateSubKey(L"B"));
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? L"cut" : L"copied");
        ASSERT_TRUE(m_key.CreateSubKey(L"Src"));
        ASSERT_NE(nullptr, Open(PathOf(L"Src")));
        Key(cut ? 'X' : 'C', testsupport::kCtrl);
        // Another program deletes the key before the paste.
        ASSERT_EQ(0u, testsupport::RunRegExe(L"delete \"HKCU\\" + m_key.SubPath() + L"\\Src\" /f"));
        HTREEITEM target = Select(L"B");
        testsupport::CapturedBoxes boxes(IDYES);
        Key('V', testsupport::kCtrl);
        ASSERT_EQ(1u, boxes.Texts().size());
        EXPECT_EQ(PathOf(L"Src") + L" no longer exists, so it was not pasted.", boxes.Texts()[0]);
        EXPECT_FALSE(m_key.HasSubKey(L"B\\Src"));
        EXPECT_TRUE(m_key.HasSubKey(L"B"));
        EXPECT_TRUE(ChildTexts(target).empty());
        Discard();
    }
}

TEST_F(TreeCommandsTest, CopyValuesPutsEveryValueOfTheKeyAsAValueItem)
{
    ASSERT_TRUE(m_key.SetString(L"Values", L"", L"default"));
    ASSERT_TRUE(m_key.SetValue(L"Values", L"none", REG_NONE, nullptr, 0));
    ASSERT_TRUE(m_key.SetDword(L"Values", L"number", 7));
    ASSERT_TRUE(m_key.CreateSubKey(L"Empty"));
    ASSERT_NE(nullptr, Open(PathOf(L"Values")));
    Key('C', testsupport::kCtrl | testsupport::kShift);
    CRegItemList list;
    ASSERT_TRUE(list.GetFromClipboard(0));
    EXPECT_FALSE(list.IsMove());
    std::vector<std::wstring> names;
    for (int i = 0; i < list.GetCount(); ++i) {
        EXPECT_EQ(1u, list.GetKind(i));
        EXPECT_EQ(PathOf(L"Values"), list.GetKeyPath(i));
        names.push_back(list.GetName(i));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::wstring>{L"", L"none", L"number"}), names);

    // A key without values puts its empty list there: what was copied before is
    // gone, and there is nothing to paste.
    Key('C', testsupport::kCtrl);  // the key Values itself, as a list
    Select(L"Empty");
    Key('C', testsupport::kCtrl | testsupport::kShift);
    EXPECT_TRUE(CRegItemList::IsOnClipboard());
    EXPECT_EQ(L"", testsupport::ClipboardText());
    CRegItemList none;
    EXPECT_FALSE(none.GetFromClipboard(0));
    Select(L"");
    PumpLikeLoop();
    EXPECT_FALSE(MainMenuItem(ID_EDIT_PASTE).enabled);
    Key('V', testsupport::kCtrl);
    EXPECT_FALSE(m_key.HasSubKey(L"Values.2"));

    // Copies where the document is at no key leave the clipboard as it was.
    testsupport::PutClipboardText(L"kept");
    Document()->NavigateToKeyPath(nullptr, L"", TRUE);
    PumpLikeLoop();
    Key('C', testsupport::kCtrl);
    Key('C', testsupport::kCtrl | testsupport::kShift);
    EXPECT_EQ(L"kept", testsupport::ClipboardText());
}

TEST_F(TreeCommandsTest, ThePasteTestsItsTargetAsADropDoesAndShowsWhyItRefuses)
{
    ASSERT_TRUE(m_key.SetString(L"A\\Inner", L"v", L"x"));
    ASSERT_TRUE(m_key.CreateSubKey(L"B"));
    struct Case {
        const char* what;
        std::wstring keyPath;  // of the listed key
        std::wstring name;
        const wchar_t* target;
        std::wstring box;
    };
    const Case cases[] = {
        {"a root named by a list", L"", L"CURRENT_CONFIG", L"B", L"CURRENT_CONFIG can not be copied."},
        {"a key into its own subkey", PathOf(L""), L"A", L"A\\Inner",
         L"The destination key is a child of the source key"},
    };
    ASSERT_NE(nullptr, Open(PathOf(L"B")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRegItemList list;
        list.AddItem(c.keyPath, c.name, 0);
        ASSERT_TRUE(list.CopyToClipboard());
        Select(c.target);
        const std::vector<std::wstring> before = ChildTexts(m_tree->GetSelectedItem());
        testsupport::CapturedBoxes boxes(IDYES);
        Key('V', testsupport::kCtrl);
        // The reason, in a box of its own; no question and nothing copied.
        ASSERT_EQ(1u, boxes.Requests().size());
        EXPECT_EQ(c.box, boxes.Requests()[0].text);
        EXPECT_EQ(static_cast<UINT>(MB_OK), boxes.Requests()[0].type);
        EXPECT_FALSE(m_key.HasSubKey(std::wstring(c.target) + L"\\" + c.name));
        EXPECT_EQ(before, ChildTexts(m_tree->GetSelectedItem()));
    }
}

// A list on the clipboard rendered on request, counting how often it is asked for.
class CountedListSource : public COleDataSource {
public:
    explicit CountedListSource(const CRegItemList& list, int& renders) : m_list(list), m_renders(renders)
    {
        DelayRenderData(g_cfRegItemList);
    }

protected:
    BOOL OnRenderGlobalData(const FORMATETC* format, HGLOBAL* block) override
    {
        ++m_renders;
        return m_list.RenderGlobal(format, block);
    }

private:
    const CRegItemList& m_list;
    int& m_renders;
};

// Idle passes come with every key press: the paste command's state and the cut
// mark come from a read of the list when the clipboard last changed, so that a
// list of any size costs nothing at a pass that finds the clipboard unchanged.
TEST_F(TreeCommandsTest, IdlePassesReadTheClipboardsListOncePerChange)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"B"));
    ASSERT_NE(nullptr, Open(PathOf(L"B")));
    CRegItemList list;
    list.SetMove(TRUE);
    list.AddKey(PathOf(L"B").c_str());  // a key shown in the tree, cut by another program
    int renders = 0;
    ASSERT_TRUE((new CountedListSource(list, renders))->SetClipboard());
    for (int pass = 0; pass < 5; ++pass)
        PumpLikeLoop();
    EXPECT_EQ(1, renders);
    EXPECT_TRUE(IsCut(Item(L"B")));
    EXPECT_TRUE(MainMenuItem(ID_EDIT_PASTE).enabled);
    // A change is seen at the next pass.
    testsupport::PutClipboardText(L"plain");
    PumpLikeLoop();
    EXPECT_EQ(nullptr, m_tree->GetCutItem());
    EXPECT_FALSE(MainMenuItem(ID_EDIT_PASTE).enabled);
}

TEST_F(TreeCommandsTest, ARenameWhoseCopyFailsLeavesNoPartCopyAndSaysWhy)
{
    ASSERT_TRUE(m_key.SetString(L"Src\\Child", L"v", L"x"));
    ASSERT_TRUE(m_key.SetString(L"Src\\Later", L"w", L"y"));
    // A subkey nobody may open: the copy under the new name cannot be whole.
    auto setAccess = [this](const wchar_t* sddl) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
            return false;
        HKEY key = nullptr;
        bool ok = RegOpenKeyExW(m_key.Key(), L"Src\\Later", 0, WRITE_DAC, &key) == ERROR_SUCCESS;
        if (ok) {
            ok = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
            RegCloseKey(key);
        }
        LocalFree(descriptor);
        return ok;
    };
    ASSERT_TRUE(setAccess(L"D:P"));
    ASSERT_NE(nullptr, Open(PathOf(L"Src")));
    HTREEITEM item = m_tree->GetSelectedItem();
    testsupport::CapturedBoxes boxes(IDOK);
    Key(VK_F2);
    CommitLabel(L"Renamed");
    PumpLikeLoop();
    ASSERT_TRUE(setAccess(L"D:(A;OICI;KA;;;WD)"));
    ASSERT_EQ(1u, boxes.Texts().size());
    EXPECT_EQ(0u, boxes.Texts()[0].find(PathOf(L"Src\\Later") + L" could not be copied, so nothing was changed.\n"))
        << boxes.Texts()[0];
    EXPECT_FALSE(m_key.HasSubKey(L"Renamed"));
    EXPECT_TRUE(m_key.HasSubKey(L"Src\\Child"));
    EXPECT_TRUE(m_key.HasSubKey(L"Src\\Later"));
    EXPECT_EQ(L"Src", m_tree->GetItemText(item));
}

// The keyboard as the user presses it: real key events through the system's input
// queue, one at a time, each handled by the program's loop before the next.
void TypeRealKey(UINT key, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(key);
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof(input));
    for (int round = 0; round < 10; ++round) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        PumpLikeLoop();
    }
}

TEST_F(TreeCommandsTest, CtrlVTypedOnTheKeyboardShowsWhyThePasteIsRefused)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"B"));
    CRegItemList list;
    list.AddItem(L"", L"CURRENT_CONFIG", 0);
    ASSERT_TRUE(list.CopyToClipboard());
    ASSERT_NE(nullptr, Open(PathOf(L"B")));
    ShowWindow(*m_frame, SW_SHOW);
    SetForegroundWindow(*m_frame);
    SetFocus(m_tree->m_hWnd);
    PumpLikeLoop();
    testsupport::CapturedBoxes boxes(IDOK);
    TypeRealKey(VK_CONTROL, false);
    TypeRealKey('V', false);
    TypeRealKey('V', true);
    TypeRealKey(VK_CONTROL, true);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !boxes.Requests().empty(); }, 10000));
    EXPECT_EQ((std::vector<std::wstring>{L"CURRENT_CONFIG can not be copied."}), boxes.Texts());
    EXPECT_FALSE(m_key.HasSubKey(L"B\\CURRENT_CONFIG"));
}

}  // namespace
}  // namespace treecommandstest
