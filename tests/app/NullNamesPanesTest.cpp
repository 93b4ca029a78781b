// Names that hold a null character, in the panes: shown whole with a mark in
// place of the null, and every command that would reach them through a Win32 call
// (which reads a name to its first null, another item) refused with a message.
#include "tests/app/PaneIdle.h"
#include "tests/app/TreeCommandsFixture.h"
#include "tests/app/ValueListFixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/StrUtil.h"
#include "registry/CountedNames.h"
#include "registry/EzReg.h"
#include "res/countednames.h"
#include "tests/registry/NullNamesFixture.h"

using testsupport::BuildNullNames;
using testsupport::WithNull;
using testsupport::CapturedBoxes;
using testsupport::kCtrl;
using testsupport::PressKey;
using testsupport::PumpLikeLoop;

namespace {

const std::wstring kShownValue = std::wstring(L"a") + kShownNull + L"b";
const std::wstring kShownKey = std::wstring(L"x") + kShownNull + L"y";

// The key's own values (name and data) and subkey names, each whole.
std::vector<std::wstring> Snapshot(HKEY key)
{
    std::vector<std::wstring> lines;
    wchar_t name[256];
    BYTE data[64];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        DWORD size = sizeof(data);
        if (RegEnumValueW(key, index, name, &length, nullptr, nullptr, data, &size) != ERROR_SUCCESS)
            break;
        lines.push_back(L"V " + std::wstring(name, length) + L'=' + std::to_wstring(data[0]));
    }
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        lines.push_back(L"K " + std::wstring(name, length));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

class NullNamesListTest : public valuelisttest::ValueListTest {};
class NullNamesTreeTest : public treecommandstest::TreeCommandsTest {};

}  // namespace

TEST_F(NullNamesListTest, RowsShowTheWholeNameAndRefuseEveryCommandOnIt)
{
    ASSERT_TRUE(BuildNullNames(m_key, L""));
    const std::vector<std::wstring> before = Snapshot(m_key.Key());
    ASSERT_EQ(4u, before.size());
    OpenShown();
    std::vector<std::wstring> names = Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::wstring>{L"a", kShownValue}), names);

    struct Case {
        const wchar_t* what;
        UINT key;
        unsigned modifiers;
    };
    const Case cases[] = {
        {L"delete", VK_DELETE, testsupport::kNoModifier},
        {L"rename in place", VK_F2, testsupport::kNoModifier},
        {L"edit in the value editor", VK_RETURN, testsupport::kNoModifier},
        {L"copy", 'C', kCtrl},
        {L"cut", 'X', kCtrl},
    };
    const std::wstring refusal = LoadStr(IDS_NULL_NAME_REFUSED) + m_key.Path() + L'\t' + kShownValue;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.what)));
        testsupport::PutClipboardText(L"kept");
        Select({kShownValue.c_str()});
        {
            CapturedBoxes boxes(IDYES);
            PressKey(List(), c.key, c.modifiers);
            PumpLikeLoop();
            EXPECT_EQ(std::vector<std::wstring>{refusal}, boxes.Texts());
        }
        EXPECT_EQ(nullptr, m_list->GetCellEdit());
        EXPECT_EQ(-1, ListView_GetNextItem(List(), -1, LVNI_CUT));
        EXPECT_EQ(L"kept", testsupport::ClipboardText());
        EXPECT_EQ(before, Snapshot(m_key.Key()));
    }
    // With an ordinary row selected beside it, a command on them all is refused
    // whole: no row is marked, taken or deleted, the ordinary one neither.
    for (const Case& c : {cases[0], cases[3], cases[4]}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.what) + L" with another row"));
        testsupport::PutClipboardText(L"kept");
        Select({L"a", kShownValue.c_str()});
        {
            CapturedBoxes boxes(IDYES);
            PressKey(List(), c.key, c.modifiers);
            PumpLikeLoop();
            EXPECT_EQ(std::vector<std::wstring>{refusal}, boxes.Texts());
        }
        EXPECT_EQ(-1, ListView_GetNextItem(List(), -1, LVNI_CUT));
        EXPECT_EQ(L"kept", testsupport::ClipboardText());
        EXPECT_EQ(before, Snapshot(m_key.Key()));
    }
}

TEST_F(NullNamesTreeTest, ItemsShowTheWholeNameAndRefuseChangesWhileTheParentStaysWhole)
{
    ASSERT_TRUE(BuildNullNames(m_key, L""));
    const std::vector<std::wstring> before = Snapshot(m_key.Key());
    ASSERT_EQ(4u, before.size());
    ASSERT_NE(nullptr, Open());
    HTREEITEM parent = m_tree->GetSelectedItem();
    m_tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    PumpLikeLoop();
    std::vector<std::wstring> children = ChildTexts(parent);
    std::sort(children.begin(), children.end());
    ASSERT_EQ((std::vector<std::wstring>{L"x", kShownKey}), children);
    HTREEITEM item = m_tree->GetChild(parent);
    while (item != nullptr && m_tree->GetItemText(item) != kShownKey)
        item = m_tree->GetNextSibling(item);
    ASSERT_NE(nullptr, item);

    struct Case {
        const wchar_t* what;
        UINT key;
        unsigned modifiers;
    };
    const Case cases[] = {
        {L"delete", VK_DELETE, testsupport::kNoModifier},
        {L"rename in place", VK_F2, testsupport::kNoModifier},
        {L"cut", 'X', kCtrl},
    };
    const std::wstring refusal = LoadStr(IDS_NULL_NAME_REFUSED) + m_key.Path() + L'\\' + kShownKey;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.what)));
        m_tree->SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        PumpLikeLoop();
        {
            CapturedBoxes boxes(IDYES);
            Key(c.key, c.modifiers);
            PumpLikeLoop();
            EXPECT_EQ(std::vector<std::wstring>{refusal}, boxes.Texts());
        }
        EXPECT_EQ(nullptr, LabelEdit());
        EXPECT_EQ(before, Snapshot(m_key.Key()));
    }
}

// Beside the key whose name holds a null stands a key really named with the mark
// ("x" U+2400 "y"), with other subkeys and values: both show the same text, and
// every road from the first must stay away from the second.
TEST_F(NullNamesTreeTest, AKeyWithANullIsReadByItsWholeNameAndNeverLeadsToTheKeyItLooksLike)
{
    ASSERT_TRUE(BuildNullNames(m_key, L""));
    ASSERT_TRUE(m_key.CreateSubKey(kShownKey + L"\\twinChild"));
    ASSERT_TRUE(m_key.SetDword(kShownKey, L"inTwin", 9));
    const std::wstring twinPath = m_key.Path() + L'\\' + kShownKey;
    ASSERT_NE(nullptr, Open());
    HTREEITEM parent = m_tree->GetSelectedItem();
    m_tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    PumpLikeLoop();
    HTREEITEM nullKey = nullptr;
    HTREEITEM twin = nullptr;
    for (HTREEITEM child = m_tree->GetChild(parent); child != nullptr; child = m_tree->GetNextSibling(child)) {
        if (m_tree->GetItemName(child) == testsupport::WithNull(L"x", L"y"))
            nullKey = child;
        else if (m_tree->GetItemName(child) == kShownKey)
            twin = child;
    }
    ASSERT_NE(nullptr, nullKey);
    ASSERT_NE(nullptr, twin);
    EXPECT_EQ(kShownKey, m_tree->GetItemText(nullKey));

    // Its branch is its own.
    m_tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(nullKey));
    PumpLikeLoop();
    EXPECT_EQ(std::vector<std::wstring>{L"deep"}, ChildTexts(nullKey));
    EXPECT_NE(0, m_tree->GetChildrenFlag(nullKey));

    // Selected, it keeps the document at the key above it (no pane can be led to it
    // by a path); the key that only looks like it is a key like any other.
    struct Case {
        const char* what;
        HTREEITEM item;
        std::wstring documentPath;
        UINT refusal;
    };
    const Case cases[] = {
        {"the key with a null", nullKey, m_key.Path(), IDS_NULL_NAME_REFUSED},
        {"the key named with the mark", twin, twinPath, IDS_NULL_SIGN_REFUSED},
    };
    const std::vector<std::wstring> before = Snapshot(m_key.Key());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_tree->SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(c.item));
        PumpLikeLoop();
        EXPECT_EQ(c.item, m_tree->GetSelectedItem());
        EXPECT_EQ(c.documentPath, Document()->GetPath());
        // A new value would go to the document's key, not to the selected one.
        for (const UINT key : {UINT{VK_DELETE}, UINT{'U'}}) {
            CapturedBoxes boxes(IDYES);
            Key(key, key == 'U' ? kCtrl : testsupport::kNoModifier);
            PumpLikeLoop();
            EXPECT_EQ(std::vector<std::wstring>{LoadStr(c.refusal) + m_key.Path() + L'\\' + kShownKey}, boxes.Texts());
        }
        EXPECT_EQ(before, Snapshot(m_key.Key()));
    }
    // A path typed from the key with a null selected, into the key that looks like it,
    // is walked from the top, never on from the selected item's text.
    m_tree->SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(nullKey));
    PumpLikeLoop();
    Document()->NavigateTo(nullptr, (twinPath + L"\\twinChild").c_str(), TRUE);
    PumpLikeLoop();
    HTREEITEM selected = m_tree->GetSelectedItem();
    EXPECT_EQ(L"twinChild", m_tree->GetItemText(selected));
    EXPECT_EQ(twin, m_tree->GetParentItem(selected));
    EXPECT_EQ(std::vector<std::wstring>{L"deep"}, ChildTexts(nullKey));
}

namespace {

// Renames parent's subkey from to to as another program does (both names may hold a
// null): the new key with a copy of what the old one holds first, then the old one goes.
void RenameOutside(HKEY parent, const std::wstring& from, const std::wstring& to)
{
    CRegKey old;
    ASSERT_EQ(ERROR_SUCCESS, OpenKeyByCountedName(parent, from, KEY_ALL_ACCESS, old));
    CRegKey made;
    BOOL created = FALSE;
    ASSERT_EQ(ERROR_SUCCESS, CreateKeyByCountedName(parent, to, KEY_ALL_ACCESS, made, created));
    ASSERT_EQ(ERROR_SUCCESS, RegCopyTreeW(old.Get(), nullptr, made.Get()));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(old.Get(), nullptr));  // its subkeys and values
    ASSERT_EQ(ERROR_SUCCESS, DeleteOpenKey(old.Get()));
}

}  // namespace

// The selected key (or the key above the selected one) is renamed by another program
// so that a null comes into its name or leaves it. The document cannot follow such a
// rename as one (no path leads to a name with a null): it moves, as for a selection,
// to the key it stands at for the selection now, and the title, the value list and the
// history tell the truth about it. The history's older entries stay as they were.
TEST_F(NullNamesTreeTest, AnOutsideRenameThatAddsOrRemovesANullMovesTheDocumentTruthfully)
{
    const std::wstring kz = WithNull(L"k", L"z");
    struct Case {
        const char* what;
        std::wstring from, to;
        bool selectSub;           // the selected key is from\Sub, not from itself
        std::wstring before;      // the document's key before the rename (relative)
        std::wstring after;       // and after it
        std::vector<std::wstring> history;  // relative; entry 0 the newest
        std::wstring twoBack;     // where Back twice leads
    };
    const Case cases[] = {
        {"a null comes in", L"k", kz, false, L"Parent\\k", L"Parent",
         {L"Parent", L"Parent\\k", L"Parent\\Keep", L""}, L"Parent\\Keep"},
        {"a null comes in above the selection", L"k", kz, true, L"Parent\\k\\Sub", L"Parent",
         {L"Parent", L"Parent\\k\\Sub", L"Parent\\Keep", L""}, L"Parent\\Keep"},
        {"the null leaves", kz, L"kz", false, L"Parent", L"Parent\\kz",
         {L"Parent\\kz", L"Parent", L"Parent\\Keep", L""}, L"Parent\\Keep"},
        {"another name with a null", kz, WithNull(L"k", L"w"), false, L"Parent", L"Parent",
         {L"Parent", L"Parent\\Keep", L""}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_key.SetDword(L"Parent", L"inParent", 1));
        ASSERT_TRUE(m_key.CreateSubKey(L"Parent\\Keep"));
        {
            CRegKey parent;
            ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(m_key.Key(), L"Parent", 0, KEY_ALL_ACCESS, parent.Put()));
            CRegKey key, sub;
            BOOL created = FALSE;
            ASSERT_EQ(ERROR_SUCCESS, CreateKeyByCountedName(parent.Get(), c.from, KEY_ALL_ACCESS, key, created));
            const DWORD two = 2;
            ASSERT_EQ(ERROR_SUCCESS, SetValueByCountedName(key.Get(), L"inK", REG_DWORD,
                                                           reinterpret_cast<const BYTE*>(&two), sizeof(two)));
            ASSERT_EQ(ERROR_SUCCESS, CreateKeyByCountedName(key.Get(), L"Sub", KEY_ALL_ACCESS, sub, created));
        }
        ASSERT_NE(nullptr, Open());
        HTREEITEM parentItem = Select(L"Parent");
        ASSERT_NE(nullptr, parentItem);
        m_tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parentItem));
        PumpLikeLoop();
        m_tree->SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Item(L"Parent\\Keep")));
        PumpLikeLoop();
        ASSERT_EQ(PathOf(L"Parent\\Keep"), Document()->GetPath());
        HTREEITEM renamed = m_tree->GetChild(parentItem);
        while (renamed != nullptr && m_tree->GetItemName(renamed) != c.from)
            renamed = m_tree->GetNextSibling(renamed);
        ASSERT_NE(nullptr, renamed);
        HTREEITEM selected = renamed;
        if (c.selectSub) {
            m_tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(renamed));
            PumpLikeLoop();
            selected = m_tree->GetChild(renamed);
            ASSERT_NE(nullptr, selected);
        }
        m_tree->SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected));
        PumpLikeLoop();
        ASSERT_EQ(PathOf(c.before), Document()->GetPath());
        ASSERT_TRUE(testsupport::WaitForPanesIdle(m_frame));

        {
            CRegKey parent;
            ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(m_key.Key(), L"Parent", 0, KEY_ALL_ACCESS, parent.Put()));
            RenameOutside(parent.Get(), c.from, c.to);
        }
        ASSERT_TRUE(testsupport::PumpUntil([&] { return m_tree->GetItemName(renamed) == c.to; }, 10000));
        ASSERT_TRUE(testsupport::WaitForPanesIdle(m_frame));
        PumpLikeLoop();

        EXPECT_EQ(selected, m_tree->GetSelectedItem());
        EXPECT_EQ(PathOf(c.after), Document()->GetPath());
        const std::wstring title = m_frame->GetWindowText();
        const std::wstring shown = L" " + PathOf(c.after) + L" ";
        EXPECT_EQ(shown, title.substr(title.size() - std::min(title.size(), shown.size()))) << title;
        // The value list shows the values of the document's key.
        CVestuView* list = m_frame->GetListView();
        const bool atParent = c.after == L"Parent";
        EXPECT_EQ(atParent, list->FindItemByText(L"inParent", 0) >= 0);
        EXPECT_EQ(!atParent, list->FindItemByText(L"inK", 0) >= 0);
        std::vector<std::wstring> history;
        for (const std::wstring& relative : c.history)
            history.push_back(PathOf(relative));
        const CRecentStrings& kept = Document()->GetHistory();
        EXPECT_EQ(history, std::vector<std::wstring>(kept.begin(), kept.end()));
        EXPECT_EQ(0, Document()->GetHistoryIndex());

        Document()->GoBack();
        Document()->GoBack();
        PumpLikeLoop();
        EXPECT_EQ(PathOf(c.twoBack), Document()->GetPath());

        Discard();
        ClearSettings();  // the next case's history starts afresh
        CEzReg(PathOf(L"Parent")).DeleteKeyTree();
    }
}
