// The tree's definition item and its copy, driven with the real mouse and keyboard
// at a user's pace: a right click on a key named with a defined GUID offers "Go to
// definition", which leads there; Ctrl+C copies a protected child of LOCAL_MACHINE.
#include "tests/app/TreeInputFixture.h"

#include "document/RegItemList.h"
#include "framework/StrUtil.h"
#include "res/resource.h"

namespace treecommandstest {
namespace {

using testsupport::RealInput;

class TreeDefinitionInputTest : public TreeInputTest {};

TEST_F(TreeDefinitionInputTest, ARightClickOffersTheDefinitionAndCtrlCCopiesAProtectedKey)
{
    const std::wstring guid = L"{5E7D2C41-63B2-4F0A-9C11-0A0B0C0D0E28}";
    testsupport::EnsuredKey definition(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Interface\\" + guid);
    const std::wstring definitionPath = L"CLASSES_ROOT\\Interface\\" + guid;
    ASSERT_TRUE(m_key.CreateSubKey(guid));
    ASSERT_TRUE(m_key.CreateSubKey(L"Other"));
    ASSERT_TRUE(OpenShown(m_key.Path()));
    m_tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(m_tree->GetSelectedItem()));
    PumpLikeLoop();
    HTREEITEM named = Item(guid);
    ASSERT_NE(nullptr, named);

    // The right click selects the key and opens its menu once; the item is chosen.
    CapturedMenus menus;
    menus.Choose(ID_GOTO_DEFINITION);
    RealInput click;
    click.Click(LabelPoint(named), true).WaitFor([&] { return !menus.Menus().empty(); }, L"the context menu");
    ASSERT_TRUE(Play(click));
    PumpLikeLoop();  // the chosen command, posted to the frame
    ASSERT_EQ(1u, menus.Menus().size());
    bool offered = false;
    for (const MenuItem& item : menus.Menus()[0]) {
        if (item.id == static_cast<UINT>(ID_GOTO_DEFINITION)) {
            offered = item.enabled && item.text == LoadStr(ID_GOTO_DEFINITION) + L" " + guid;
        }
    }
    EXPECT_TRUE(offered);
    EXPECT_TRUE(EqualsNoCase(definitionPath, Document()->GetPath())) << Document()->GetPath();
    EXPECT_TRUE(EqualsNoCase(definitionPath, m_tree->GetItemPath(m_tree->GetSelectedItem())));

    // Ctrl+C on a direct child of LOCAL_MACHINE puts it on the clipboard.
    Document()->NavigateTo(nullptr, L"LOCAL_MACHINE\\SOFTWARE", TRUE);
    PumpLikeLoop();
    SetFocus(m_tree->m_hWnd);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    RealInput copy;
    copy.Key('C', testsupport::kCtrl);
    ASSERT_TRUE(Play(copy));
    CRegItemList copied;
    ASSERT_TRUE(copied.GetFromClipboard(0));
    ASSERT_EQ(1, copied.GetCount());
    EXPECT_TRUE(EqualsNoCase(L"LOCAL_MACHINE\\SOFTWARE", copied.GetItemPath(0))) << copied.GetItemPath(0);
}

}  // namespace
}  // namespace treecommandstest
