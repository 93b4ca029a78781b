// Names that hold a null character, in the panes: shown whole with a mark in
// place of the null, and every command that would reach them through a Win32 call
// (which reads a name to its first null, another item) refused with a message.
#include "tests/app/TreeCommandsFixture.h"
#include "tests/app/ValueListFixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/StrUtil.h"
#include "registry/CountedNames.h"
#include "res/countednames.h"
#include "tests/registry/NullNamesFixture.h"

using testsupport::BuildNullNames;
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
