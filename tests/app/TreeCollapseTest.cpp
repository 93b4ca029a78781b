// Collapsing a branch that holds the selected key, with the real mouse and keyboard:
// the selection moves up to the collapsed key, and the document (title, value list,
// the commands' key) must move with it, whether or not the control tells of the move.
#include "tests/app/TreeCommandsFixture.h"

#include "tests/app/PaneIdle.h"
#include "tests/app/RealInput.h"

namespace treecommandstest {
namespace {

using testsupport::RealInput;

class TreeCollapseTest : public TreeCommandsTest {
protected:
    void OpenShown()
    {
        ASSERT_NE(nullptr, Open());
        SetWindowPos(*m_frame, nullptr, 0, 0, 1000, 800, SWP_NOZORDER);
        ShowWindow(*m_frame, SW_SHOW);
        SetForegroundWindow(*m_frame);
        SetFocus(m_tree->m_hWnd);
        ASSERT_TRUE(testsupport::WaitForPanesIdle(m_frame));
    }
    RECT LabelRect(HTREEITEM item) const
    {
        RECT rect = {};
        memcpy(&rect, &item, sizeof(item));
        m_tree->SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
        return rect;
    }
    POINT LabelPoint(HTREEITEM item) const
    {
        const RECT rect = LabelRect(item);
        return testsupport::ScreenPoint(m_tree->m_hWnd,
                                        POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    }
    POINT ButtonPoint(HTREEITEM item) const
    {
        const RECT rect = LabelRect(item);
        const int y = (rect.top + rect.bottom) / 2;
        for (int x = rect.left - 1; x >= 0; --x) {
            TVHITTESTINFO hit = {{x, y}};
            m_tree->SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            if (hit.hItem == item && (hit.flags & TVHT_ONITEMBUTTON) != 0)
                return testsupport::ScreenPoint(m_tree->m_hWnd, POINT{x, y});
        }
        ADD_FAILURE() << "no expand button";
        return {};
    }
    // Expands the item by its button as the user does, unless it is expanded.
    void Expand(const std::wstring& relative)
    {
        if (m_tree->IsExpanded(Item(relative)))
            return;
        RealInput input;
        input.Click(ButtonPoint(Item(relative)));
        ASSERT_TRUE(input.Play()) << testing::PrintToString(input.Failure());
        ASSERT_TRUE(testsupport::WaitForPanesIdle(m_frame));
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
    OpenShown();
    Expand(L"");
    for (const wchar_t* collapsed : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(collapsed)));
        Expand(L"Outer");
        Expand(L"Outer\\Mid");
        RealInput input;
        input.Click(LabelPoint(Item(L"Outer\\Mid\\Leaf")));
        ASSERT_TRUE(input.Play());
        ASSERT_TRUE(testsupport::WaitForPanesIdle(m_frame));
        ASSERT_EQ(std::wstring(Document()->GetPath()), PathOf(L"Outer\\Mid\\Leaf"));

        input.Click(ButtonPoint(Item(collapsed)));
        ASSERT_TRUE(input.Play());
        ASSERT_TRUE(testsupport::WaitForPanesIdle(m_frame));
        EXPECT_FALSE(m_tree->IsExpanded(Item(collapsed)));
        EXPECT_EQ(m_tree->GetSelectedItem(), Item(collapsed));
        EXPECT_EQ(std::wstring(Document()->GetPath()), PathOf(collapsed));
    }
}

}  // namespace
}  // namespace treecommandstest
