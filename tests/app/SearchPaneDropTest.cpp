// The search results pane as a drop target, with the real mouse: a value dragged
// from the value list over the pane highlights the key row under the pointer and a
// drop there pastes into that key (copied with Ctrl, moved without, the moved row
// leaving the value list at once); over a value row or an empty place the
// highlight goes, the drag shows no effect, and a release there changes nothing.
#include "tests/app/DragFixture.h"

#include "search/RegFindView.h"
#include "tree/DragImage.h"
#include "valuelist/ListRows.h"

namespace treecommandstest {
namespace {

class SearchPaneDropTest : public DragTest {
protected:
    // Src the current key (its value V in the value list); the pane lists the key
    // row "needle key" and the value row "needle value", both of Target.
    void OpenWithResults()
    {
        CEzReg(PathOf(L"Target\\needle key")).Create();
        CEzReg target(PathOf(L"Target"));
        ASSERT_TRUE(target.SetValueFromText(L"needle value", L"x", REG_SZ));
        OpenWithSourceAndTarget(L"Src");
        m_pane = m_frame->GetSearchView();
        ASSERT_NE(nullptr, m_pane);
        ASSERT_TRUE(IsWindowVisible(m_pane->m_hWnd));
        m_pane->SetSearchSettings(L"needle", PathOf(L"Target"), FALSE, TRUE, TRUE, TRUE, FALSE, FALSE);
        ASSERT_TRUE(m_pane->StartSearchIfIdle());
        ASSERT_TRUE(testsupport::PumpUntil([this] { return !m_pane->IsSearchRunning(); }, 60000));
        DrainMessages();
        ASSERT_EQ(2, ListView_GetItemCount(m_pane->m_hWnd));
        m_keyRow = m_pane->FindItemByText(L"needle key", 0);
        m_valueRow = m_pane->FindItemByText(L"needle value", 0);
        ASSERT_TRUE(m_pane->IsKeyItem(m_keyRow));
        ASSERT_EQ(ROW_VALUE, m_pane->GetItemKind(m_valueRow));
        UpdateWindow(*m_frame);
    }

    CRegFindView* m_pane = nullptr;
    int m_keyRow = -1;
    int m_valueRow = -1;
};

TEST_F(SearchPaneDropTest, AValueDroppedOnAKeyRowGoesIntoThatKey)
{
    for (const CopyOrMove& c : kCopyOrMove) {
        SCOPED_TRACE(c.what);
        OpenWithResults();
        testsupport::CapturedBoxes yes(IDYES);
        testsupport::MouseDragPlan plan;
        plan.from = ScreenPointOfRow(m_list, m_list->FindItemByText(L"V", 0));
        plan.to = ScreenPointOfRow(m_pane, m_keyRow);
        plan.modifier = c.modifier;
        plan.overTarget = [this] { return m_pane->GetDropHilightItem() == m_keyRow; };
        ASSERT_TRUE(testsupport::RunMouseDrag(plan, 15000)) << "the key row was never highlighted";

        ASSERT_EQ(1u, yes.Requests().size());
        EXPECT_EQ(0u, yes.Texts()[0].find(c.move ? L"Move " : L"Copy ")) << yes.Texts()[0];
        EXPECT_NE(std::wstring::npos, yes.Texts()[0].find(PathOf(L"Target\\needle key"))) << yes.Texts()[0];
        CEzReg pasted(PathOf(L"Target\\needle key"));
        EXPECT_TRUE(pasted.QueryValue(L"V"));
        CEzReg source(PathOf(L"Src"));
        EXPECT_EQ(c.move, !source.QueryValue(L"V"));
        // A moved value's row leaves the list it was dragged from at once.
        EXPECT_EQ(c.move ? -1 : 0, m_list->FindItemByText(L"V", 0));
        EXPECT_EQ(1, ValueCount(L"Target"));
        EXPECT_EQ(-1, m_pane->GetDropHilightItem());
        EXPECT_EQ(nullptr, CDragImage::s_hImageList);
        Discard();
        CEzReg(m_key.Path()).DeleteKeyTree();
    }
}

TEST_F(SearchPaneDropTest, OverAValueRowOrAnEmptyPlaceTheHighlightGoesAndNothingIsDropped)
{
    struct Case {
        const wchar_t* what;
        bool valueRow;  // else the empty place below the rows
    };
    const Case cases[] = {
        {L"value row", true},
        {L"empty place", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWithResults();
        testsupport::CapturedBoxes boxes(IDYES);
        testsupport::MouseDragPlan plan;
        plan.from = ScreenPointOfRow(m_list, m_list->FindItemByText(L"V", 0));
        // First over the key row, which shows the pane takes the drag, then on.
        plan.via = ScreenPointOfRow(m_pane, m_keyRow);
        plan.to = ScreenPointOfRow(m_pane, c.valueRow ? m_valueRow : -1);
        // The drag loop shows the effect by the cursor: the one over the key row
        // (a move) must give way to another (none) where the pane refuses.
        HCURSOR moveCursor = nullptr;
        plan.overVia = [&] {
            moveCursor = GetCursor();
            return m_pane->GetDropHilightItem() == m_keyRow;
        };
        plan.overTarget = [&] {
            POINT cursor = {};
            GetCursorPos(&cursor);
            return WindowFromPoint(cursor) == m_pane->m_hWnd && m_pane->GetDropHilightItem() == -1 &&
                   GetCursor() != moveCursor;
        };
        ASSERT_TRUE(testsupport::RunMouseDrag(plan, 15000)) << "the pane did not refuse the place";

        EXPECT_TRUE(boxes.Requests().empty()) << boxes.Texts()[0];
        CEzReg source(PathOf(L"Src"));
        EXPECT_TRUE(source.QueryValue(L"V"));
        EXPECT_EQ(0, ValueCount(L"Target\\needle key"));
        EXPECT_EQ(1, ValueCount(L"Target"));
        EXPECT_EQ(0, m_list->FindItemByText(L"V", 0));
        EXPECT_EQ(-1, m_pane->GetDropHilightItem());
        EXPECT_EQ(nullptr, CDragImage::s_hImageList);
        Discard();
        CEzReg(m_key.Path()).DeleteKeyTree();
    }
}

}  // namespace
}  // namespace treecommandstest
