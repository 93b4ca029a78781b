// A key cut in the tree while another program renames or deletes the key above it:
// the tree follows what the registry holds then, and the document the selection.
#include "tests/app/TreeInputFixture.h"

namespace treecommandstest {
namespace {

using testsupport::RealInput;

class TreeCutOutsideTest : public TreeInputTest {
protected:
    // Double-clicks the key's label, which expands it as the user does.
    void Expand(const std::wstring& relative)
    {
        RealInput input;
        input.DoubleClick(LabelPoint(Item(relative)));
        ASSERT_TRUE(Play(input));
        ASSERT_TRUE(m_tree->IsExpanded(Item(relative)));
    }
    // Old\Cut (with a subkey) beside Old\Other, both shown, and Old\Cut selected and cut
    // with the keyboard.
    void CutOldCut()
    {
        ASSERT_TRUE(m_key.CreateSubKey(L"Old\\Cut\\Inner"));
        ASSERT_TRUE(m_key.CreateSubKey(L"Old\\Other"));
        ASSERT_TRUE(OpenShown());
        Expand(L"");
        Expand(L"Old");
        RealInput input;
        input.Click(LabelPoint(Item(L"Old\\Cut"))).Pause(200).Key('X', testsupport::kCtrl);
        ASSERT_TRUE(Play(input));
        ASSERT_TRUE(IsCut(Item(L"Old\\Cut")));
    }
    std::wstring RegPath(const std::wstring& relative) const
    {
        return L"\"HKCU\\" + m_key.SubPath() + L"\\" + relative + L"\"";
    }
};

TEST_F(TreeCutOutsideTest, AnotherProgramRenamesTheParentOfTheCutSelectedKey)
{
    CutOldCut();
    // A rename is a copy and a delete, as reg.exe and other editors make it.
    ASSERT_EQ(0u, testsupport::RunRegExe(L"copy " + RegPath(L"Old") + L" " + RegPath(L"New") + L" /s /f"));
    ASSERT_EQ(0u, testsupport::RunRegExe(L"delete " + RegPath(L"Old") + L" /f"));
    ASSERT_TRUE(testsupport::WaitForPanesIdle(m_frame));

    HTREEITEM renamed = Item(L"New");
    ASSERT_NE(nullptr, renamed);
    EXPECT_EQ(nullptr, Item(L"Old"));
    EXPECT_TRUE(m_tree->IsExpanded(renamed));
    EXPECT_EQ(ChildTexts(renamed), (std::vector<std::wstring>{L"Cut", L"Other"}));
    EXPECT_EQ(m_tree->GetItemPath(m_tree->GetSelectedItem()), std::wstring(Document()->GetPath()));
    EXPECT_EQ(std::wstring(Document()->GetPath()), PathOf(L"New\\Cut"));
}

TEST_F(TreeCutOutsideTest, AnotherProgramDeletesTheParentOfTheCutSelectedKey)
{
    CutOldCut();
    ASSERT_EQ(0u, testsupport::RunRegExe(L"delete " + RegPath(L"Old") + L" /f"));
    ASSERT_TRUE(testsupport::WaitForPanesIdle(m_frame));

    EXPECT_EQ(nullptr, Item(L"Old"));
    EXPECT_TRUE(ChildTexts(Item(L"")).empty());
    EXPECT_EQ(nullptr, m_tree->GetCutItem());
    EXPECT_EQ(m_tree->GetItemPath(m_tree->GetSelectedItem()), std::wstring(Document()->GetPath()));
    EXPECT_EQ(std::wstring(Document()->GetPath()), PathOf(L""));
}

}  // namespace
}  // namespace treecommandstest
