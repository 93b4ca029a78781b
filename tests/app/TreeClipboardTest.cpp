// The key tree's clipboard commands: cut with its mark, copy, paste (also of a list
// another process put there, and of one whose keys went meanwhile) and copy of all
// values.
#include "tests/app/TreeCommandsFixture.h"

#include "document/RegItemList.h"
#include "framework/OleDataSource.h"
#include "registry/EzReg.h"
#include "res/resource.h"
#include "valuelist/VestuView.h"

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
        EXPECT_NE(std::wstring::npos, boxes.Texts()[0].find(L"1 of 1 items could not be pasted")) << boxes.Texts()[0];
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

    // A key without values, and copies where the document is at no key, leave the
    // clipboard as it was.
    testsupport::PutClipboardText(L"kept");
    Select(L"Empty");
    Key('C', testsupport::kCtrl | testsupport::kShift);
    EXPECT_EQ(L"kept", testsupport::ClipboardText());
    Document()->NavigateToKeyPath(nullptr, L"", TRUE);
    PumpLikeLoop();
    Key('C', testsupport::kCtrl);
    Key('C', testsupport::kCtrl | testsupport::kShift);
    EXPECT_EQ(L"kept", testsupport::ClipboardText());
}

}  // namespace
}  // namespace treecommandstest
