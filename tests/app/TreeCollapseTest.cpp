// Collapsing a branch that holds the selected key, with the real mouse and keyboard:
// the selection moves up to the collapsed key, and the document (title, value list,
// the commands' key) must move with it, whether or not the control tells of the move.
#include "tests/app/TreeInputFixture.h"

namespace treecommandstest {
namespace {

using testsupport::RealInput;

class TreeCollapseTest : public TreeInputTest {
protected:
    // Expands the item by its button as the user does, unless it is expanded.
    void Expand(const std::wstring& relative)
    {
        if (m_tree->IsExpanded(Item(relative)))
            return;
        RealInput input;
        input.Click(ButtonPoint(Item(relative)));
        ASSERT_TRUE(Play(input));
        ASSERT_TRUE(m_tree->IsExpanded(Item(relative)));
    }
};

TEST_F(TreeCollapseTest, CollapsingAnAncestorOfTheSelectedKeyTakesTheDocumentToIt)
{
    // The key whose button is clicked, relative to the scratch key: the parent of the
    // selected key, and its grandparent.
    const wchar_t* const cases[] = {L"Outer\\Mid", L"Outer"};
    ASSERT_TRUE(m_key.CreateSubKey(L"Outer\\Mid\\Leaf"));
    ASSERT_TRUE(m_key.CreateSubKey(L"Outer\\Other"));
    ASSERT_TRUE(OpenShown());
    Expand(L"");
    for (const wchar_t* collapsed : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(collapsed)));
        Expand(L"Outer");
        Expand(L"Outer\\Mid");
        RealInput input;
        input.Click(LabelPoint(Item(L"Outer\\Mid\\Leaf")));
        ASSERT_TRUE(Play(input));
        ASSERT_EQ(std::wstring(Document()->GetPath()), PathOf(L"Outer\\Mid\\Leaf"));

        input.Click(ButtonPoint(Item(collapsed)));
        ASSERT_TRUE(Play(input));
        EXPECT_FALSE(m_tree->IsExpanded(Item(collapsed)));
        EXPECT_EQ(m_tree->GetSelectedItem(), Item(collapsed));
        EXPECT_EQ(std::wstring(Document()->GetPath()), PathOf(collapsed));
    }
}

// Another program deletes the selected key with its parent. Where the tree showed
// the parent only on the way to the key, the key above is left with nothing shown and
// folds; where it shows the whole branch, the control selects what remains. Either
// way the document (title, address, value list) goes where the selection went.
TEST_F(TreeCollapseTest, AKeyDeletedOutsideTakesTheDocumentWhereTheSelectionGoes)
{
    for (const bool wholeBranch : {false, true}) {
        SCOPED_TRACE(wholeBranch ? "the whole branch shown" : "only the way to the key shown");
        ASSERT_TRUE(m_key.CreateSubKey(L"Outer\\Mid\\Leaf"));
        ASSERT_TRUE(m_key.CreateSubKey(L"Outer\\Other"));
        ASSERT_TRUE(OpenShown(PathOf(L"Outer\\Mid\\Leaf")));
        if (wholeBranch) {
            RealInput input;
            input.Click(ButtonPoint(Item(L"Outer")));  // folds the way to the key
            input.Click(ButtonPoint(Item(L"Outer")));  // and shows the whole branch
            ASSERT_TRUE(Play(input));
            ASSERT_EQ((std::vector<std::wstring>{L"Mid", L"Other"}), ChildTexts(Item(L"Outer")));
            Select(L"Outer\\Mid\\Leaf");
        } else {
            ASSERT_EQ(std::vector<std::wstring>{L"Mid"}, ChildTexts(Item(L"Outer")));
        }
        ASSERT_EQ(std::wstring(Document()->GetPath()), PathOf(L"Outer\\Mid\\Leaf"));

        ASSERT_EQ(0u, testsupport::RunRegExe(L"delete \"HKCU\\" + m_key.SubPath() + L"\\Outer\\Mid\" /f"));
        ASSERT_TRUE(testsupport::PumpUntil([&] { return Item(L"Outer\\Mid") == nullptr; }, 15000));
        ASSERT_TRUE(testsupport::WaitForPanesIdle(m_frame));
        const HTREEITEM selected = m_tree->GetSelectedItem();
        ASSERT_NE(nullptr, selected);
        if (!wholeBranch)
            EXPECT_EQ(Item(L"Outer"), selected);
        EXPECT_EQ(m_tree->GetItemPath(selected), std::wstring(Document()->GetPath()));
        CloseMainWindow();
        ASSERT_EQ(0u, testsupport::RunRegExe(L"delete \"HKCU\\" + m_key.SubPath() + L"\\Outer\" /f"));
    }
}

}  // namespace
}  // namespace treecommandstest
