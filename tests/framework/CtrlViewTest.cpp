#include "framework/App.h"
#include "framework/CmdUI.h"
#include "framework/ControlBar.h"
#include "framework/CtrlView.h"
#include "framework/Splitter.h"
#include "framework/StatusBar.h"
#include "framework/ToolBar.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const UINT ID_PANE_COMMAND = 40201;  // handled by each view for itself
const UINT kLooseId = 0x100;         // a view that is a direct child of the frame

// A tree pane that records what reaches it.
class CTestTree : public CTreeView {
public:
    std::vector<UINT> m_codes;            // reflected notifications, in order
    HTREEITEM m_selected = nullptr;       // the new item of the last TVN_SELCHANGED
    LRESULT m_expandAnswer = 0;           // what TVN_ITEMEXPANDING answers
    bool m_sawCreate = false;             // WM_CREATE came through the view
    bool m_activeWhenClicked = false;     // the view was active when NM_CLICK came
    int m_commands = 0;                   // ID_PANE_COMMAND handled

    // Inserts a top-level item (with one child when withChild).
    HTREEITEM Insert(const wchar_t* text, bool withChild = false)
    {
        TVINSERTSTRUCTW insert = {};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = const_cast<wchar_t*>(text);
        auto item = reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        if (withChild) {
            insert.hParent = item;
            SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
        }
        return item;
    }

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override
    {
        if (!CTreeView::PreCreateWindow(cs))
            return FALSE;
        cs.style |= TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CREATE)
            m_sawCreate = true;
        return CTreeView::WindowProc(message, wParam, lParam);
    }
    const CCommandMap& GetCommandMap() const override
    {
        static const CCommandMap map = CCommandMap(&CTreeView::GetCommandMap())
                                           .OnNotifyReflect(TVN_SELCHANGEDW, &CTestTree::OnSelChanged)
                                           .OnNotifyReflect(TVN_ITEMEXPANDINGW, &CTestTree::OnItemExpanding)
                                           .OnNotifyReflect(NM_CLICK, &CTestTree::OnClick)
                                           .On(ID_PANE_COMMAND, &CTestTree::OnPaneCommand);
        return map;
    }

private:
    void OnSelChanged(NMHDR* header, LRESULT*)
    {
        m_codes.push_back(header->code);
        m_selected = reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem;
    }
    void OnItemExpanding(NMHDR* header, LRESULT* result)
    {
        m_codes.push_back(header->code);
        *result = m_expandAnswer;
    }
    void OnClick(NMHDR* header, LRESULT*)
    {
        m_codes.push_back(header->code);
        m_activeWhenClicked = GetParentFrame()->GetActiveView() == this;
    }
    void OnPaneCommand() { ++m_commands; }
};

// A report-style list pane that records what reaches it.
class CTestList : public CListView {
public:
    std::vector<UINT> m_codes;
    int m_changedRow = -1;  // the row of the last LVN_ITEMCHANGED
    int m_commands = 0;

    void InsertRow(int row, const wchar_t* text)
    {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = const_cast<wchar_t*>(text);
        SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    void SelectRow(int row)
    {
        LVITEMW item = {};
        item.stateMask = LVIS_SELECTED;
        item.state = LVIS_SELECTED;
        SendMessage(LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    }

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override
    {
        if (!CListView::PreCreateWindow(cs))
            return FALSE;
        cs.style |= LVS_REPORT | LVS_SHOWSELALWAYS;
        return TRUE;
    }
    const CCommandMap& GetCommandMap() const override
    {
        static const CCommandMap map = CCommandMap(&CListView::GetCommandMap())
                                           .OnNotifyReflect(LVN_ITEMCHANGED, &CTestList::OnItemChanged)
                                           .On(ID_PANE_COMMAND, &CTestList::OnPaneCommand);
        return map;
    }

private:
    void OnItemChanged(NMHDR* header, LRESULT*)
    {
        m_codes.push_back(header->code);
        m_changedRow = reinterpret_cast<NMLISTVIEW*>(header)->iItem;
    }
    void OnPaneCommand() { ++m_commands; }
};

// The main window's arrangement: an outer splitter of two rows, the lower pane a list,
// the upper pane an inner splitter with a tree and a list; and one more tree that is a
// direct child of the frame.
class CViewsFrame : public CFrameWnd {
public:
    CSplitterWnd m_outer;
    CSplitterWnd m_inner;
    CTestTree* m_tree = nullptr;
    CTestList* m_list = nullptr;
    CTestList* m_lower = nullptr;
    CTestTree* m_loose = nullptr;
    std::vector<UINT> m_codes;  // notifications that reached the frame's own handlers

protected:
    BOOL OnCreateClient(CREATESTRUCTW*, CCreateContext* context) override
    {
        if (!m_outer.CreateStatic(m_hWnd, 2, 1) || !m_outer.CreateView(1, 0, new CTestList, {100, 100}, context) ||
            !m_inner.CreateStatic(m_outer, 1, 2, WS_CHILD | WS_VISIBLE, m_outer.IdFromRowCol(0, 0)) ||
            !m_inner.CreateView(0, 0, new CTestTree, {200, 200}, context) ||
            !m_inner.CreateView(0, 1, new CTestList, {10, 10}, context))
            return FALSE;
        m_lower = dynamic_cast<CTestList*>(m_outer.GetPane(1, 0));
        m_tree = dynamic_cast<CTestTree*>(m_inner.GetPane(0, 0));
        m_list = dynamic_cast<CTestList*>(m_inner.GetPane(0, 1));
        auto* loose = new CTestTree;
        if (!loose->Create(WS_CHILD, {0, 0, 100, 100}, m_hWnd, kLooseId, context)) {
            delete loose;
            return FALSE;
        }
        m_loose = loose;
        return TRUE;
    }
    const CCommandMap& GetCommandMap() const override
    {
        static const CCommandMap map =
            CCommandMap(&CFrameWnd::GetCommandMap())
                .OnNotify(AFX_IDW_PANE_FIRST + 16, LVN_INSERTITEM, &CViewsFrame::OnLowerNotify)
                .OnNotify(AFX_IDW_PANE_FIRST + 16, LVN_ITEMCHANGED, &CViewsFrame::OnLowerNotify);
        return map;
    }

private:
    void OnLowerNotify(NMHDR* header, LRESULT*) { m_codes.push_back(header->code); }
};

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT)
            DispatchMessageW(&msg);
    }
}

class CtrlViews : public testing::Test {
protected:
    void SetUp() override
    {
        CCreateContext context;
        context.m_pCurrentDoc = &m_doc;
        ASSERT_TRUE(m_frame.LoadFrame(7002, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, nullptr, &context));
        ASSERT_NE(nullptr, m_frame.m_tree);
        ASSERT_NE(nullptr, m_frame.m_list);
        ASSERT_NE(nullptr, m_frame.m_lower);
        ::SetWindowPos(m_frame, nullptr, 0, 0, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
        m_frame.InitialUpdateFrame(&m_doc, FALSE);
        PumpMessages();
    }
    void TearDown() override
    {
        m_frame.DestroyWindow();
        PumpMessages();
    }

    // A press of the left button at the point, as the user's click delivers it; the
    // release is queued first so that a control that waits for it (a tree tracking a
    // drag) finds it.
    static void Click(HWND hwnd, int x, int y)
    {
        ::PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PumpMessages();
    }

    CDocument m_doc;  // declared first: outlives the frame's views
    CViewsFrame m_frame;
};

}  // namespace

TEST_F(CtrlViews, TheViewIsTheControlWithItsClassAndTheDerivedStyles)
{
    struct Case {
        CView* view;
        HWND control;
        const wchar_t* className;
        DWORD style;
    };
    const Case cases[] = {
        {m_frame.m_tree, m_frame.m_tree->GetTreeCtrl(), WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT},
        {m_frame.m_list, m_frame.m_list->GetListCtrl(), WC_LISTVIEWW, LVS_REPORT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.view->m_hWnd, c.control);
        wchar_t className[64] = L"";
        ::GetClassNameW(c.control, className, 64);
        EXPECT_STREQ(c.className, className);
        EXPECT_EQ(c.style, static_cast<DWORD>(::GetWindowLongW(c.control, GWL_STYLE)) & c.style) << className;
        EXPECT_NE(0, ::GetWindowLongW(c.control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) << className;
        EXPECT_EQ(&m_doc, c.view->GetDocument());
    }
    // The view handled the control's WM_CREATE, and the control works as usual.
    EXPECT_TRUE(m_frame.m_tree->m_sawCreate);
    m_frame.m_tree->Insert(L"CURRENT_USER");
    EXPECT_EQ(1, m_frame.m_tree->SendMessage(TVM_GETCOUNT));
    // The views joined the document in creation order; the first pane became active.
    EXPECT_EQ((std::vector<CView*>{m_frame.m_lower, m_frame.m_tree, m_frame.m_list, m_frame.m_loose}),
              m_doc.GetViews());
    EXPECT_EQ(m_frame.m_tree, m_frame.GetActiveView());
}

TEST_F(CtrlViews, NotificationsComeBackToTheViewThatSentThem)
{
    // Trees in a splitter and directly in the frame.
    for (CTestTree* tree : {m_frame.m_tree, m_frame.m_loose}) {
        tree->Insert(L"CLASSES_ROOT");
        HTREEITEM second = tree->Insert(L"CURRENT_USER");
        ASSERT_TRUE(tree->SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(second)));
        EXPECT_EQ(std::vector<UINT>{TVN_SELCHANGEDW}, tree->m_codes);
        EXPECT_EQ(second, tree->m_selected);
    }
    // Lists in the inner and in the outer splitter: each hears only its own rows.
    m_frame.m_list->InsertRow(0, L"one");
    m_frame.m_list->InsertRow(1, L"two");
    m_frame.m_lower->InsertRow(0, L"three");
    m_frame.m_list->SelectRow(1);
    EXPECT_EQ(std::vector<UINT>{LVN_ITEMCHANGED}, m_frame.m_list->m_codes);
    EXPECT_EQ(1, m_frame.m_list->m_changedRow);
    EXPECT_TRUE(m_frame.m_lower->m_codes.empty());
    m_frame.m_lower->SelectRow(0);
    EXPECT_EQ(std::vector<UINT>{LVN_ITEMCHANGED}, m_frame.m_lower->m_codes);
    EXPECT_EQ(0, m_frame.m_lower->m_changedRow);

    // A notification the view has no handler for goes on to the frame's own handlers;
    // one the view handled does not.
    EXPECT_EQ(std::vector<UINT>{LVN_INSERTITEM}, m_frame.m_codes);
}

TEST_F(CtrlViews, AMutedListsItemChangesReachNoHandlerWhileEverythingElseStillDoes)
{
    CTestList* muted = m_frame.m_lower;
    CTestList* other = m_frame.m_list;
    muted->InsertRow(0, L"one");
    muted->InsertRow(1, L"two");
    other->InsertRow(0, L"three");
    other->InsertRow(1, L"four");
    m_frame.m_codes.clear();
    const auto selected = [](CTestList* list, int row) {
        return (list->SendMessage(LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    };
    {
        CItemChangeMute mute(muted->m_hWnd);
        muted->InsertRow(2, L"five");
        muted->SelectRow(1);
        {
            CItemChangeMute inner(other->m_hWnd);
            other->SelectRow(0);
        }
        // The outer guard holds again once the inner one is gone, for its list only.
        muted->SelectRow(2);
        other->SelectRow(1);
    }
    // The changes were made (the muted LVN_ITEMCHANGING allowed them), unheard.
    EXPECT_TRUE(selected(muted, 1));
    EXPECT_TRUE(selected(muted, 2));
    EXPECT_TRUE(selected(other, 0));
    EXPECT_TRUE(muted->m_codes.empty());
    EXPECT_EQ(std::vector<UINT>{LVN_ITEMCHANGED}, other->m_codes);
    EXPECT_EQ(1, other->m_changedRow);
    // The muted list's other notifications went their way.
    EXPECT_EQ(std::vector<UINT>{LVN_INSERTITEM}, m_frame.m_codes);
    // Without the guard the list is heard again.
    muted->SelectRow(0);
    EXPECT_EQ(std::vector<UINT>{LVN_ITEMCHANGED}, muted->m_codes);
    EXPECT_EQ(0, muted->m_changedRow);
}

TEST_F(CtrlViews, TheViewsAnswerGoesBackToTheControl)
{
    CTestTree* tree = m_frame.m_tree;
    HTREEITEM item = tree->Insert(L"LOCAL_MACHINE", true);
    auto expanded = [&] {
        return (tree->SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    };

    tree->m_expandAnswer = TRUE;  // refuse
    tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    EXPECT_FALSE(expanded());
    tree->m_expandAnswer = FALSE;
    tree->SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    EXPECT_TRUE(expanded());
    EXPECT_EQ((std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDINGW}), tree->m_codes);
}

TEST_F(CtrlViews, APressInAPaneMakesItTheActiveViewBeforeTheControlNotifies)
{
    ASSERT_EQ(m_frame.m_tree, m_frame.GetActiveView());
    Click(m_frame.m_list->GetListCtrl(), 50, 100);
    EXPECT_EQ(m_frame.m_list, m_frame.GetActiveView());
    Click(m_frame.m_lower->GetListCtrl(), 50, 50);
    EXPECT_EQ(m_frame.m_lower, m_frame.GetActiveView());

    // Below the last item of the tree: the tree reports the click at once.
    Click(m_frame.m_tree->GetTreeCtrl(), 50, 100);
    EXPECT_EQ(m_frame.m_tree, m_frame.GetActiveView());
    EXPECT_EQ(std::vector<UINT>{NM_CLICK}, m_frame.m_tree->m_codes);
    EXPECT_TRUE(m_frame.m_tree->m_activeWhenClicked);
}

TEST_F(CtrlViews, TheFramePassesTheFocusToTheActiveViewsControl)
{
    for (CView* view : std::vector<CView*>{m_frame.m_list, m_frame.m_tree}) {
        m_frame.SetActiveView(view, FALSE);
        ::SetFocus(m_frame);
        EXPECT_EQ(view->m_hWnd, ::GetFocus());
    }
}

TEST_F(CtrlViews, ACommandPostedToAViewIsHandledByThatView)
{
    // The tree is the active view; the list still handles what is posted to it.
    m_frame.m_list->PostMessage(WM_COMMAND, ID_PANE_COMMAND);
    m_frame.m_lower->PostMessage(WM_COMMAND, ID_PANE_COMMAND);
    PumpMessages();
    EXPECT_EQ(1, m_frame.m_list->m_commands);
    EXPECT_EQ(1, m_frame.m_lower->m_commands);
    EXPECT_EQ(0, m_frame.m_tree->m_commands);
}

namespace {

// The views' frame with a toolbar and a status bar.
class FrameBars : public CtrlViews {
protected:
    void SetUp() override
    {
        CtrlViews::SetUp();
        ASSERT_TRUE(m_status.Create(m_frame));
        ASSERT_TRUE(m_toolBar.Create(m_frame));
        m_frame.RecalcLayout();
    }

    RECT PaneRect() const
    {
        RECT rect = {};
        ::GetWindowRect(m_frame.m_outer, &rect);
        ::MapWindowPoints(nullptr, m_frame, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    RECT Client() const
    {
        RECT rect = {};
        ::GetClientRect(m_frame, &rect);
        return rect;
    }
    // The client pane lies exactly between the bars that are shown.
    void ExpectPaneBetweenBars() const
    {
        RECT bar = {};
        ::GetWindowRect(m_toolBar, &bar);
        const int top = m_toolBar.IsVisible() ? static_cast<int>(bar.bottom - bar.top) : 0;
        ::GetWindowRect(m_status, &bar);
        const int bottom = Client().bottom - (m_status.IsVisible() ? static_cast<int>(bar.bottom - bar.top) : 0);
        EXPECT_EQ(top, PaneRect().top);
        EXPECT_EQ(bottom, PaneRect().bottom);
    }

    struct ItemState {
        bool enabled;
        bool checked;
    };
    // The state the frame's update handlers give the menu items of the two commands.
    std::vector<ItemState> MenuStates()
    {
        HMENU popup = ::CreatePopupMenu();
        ::AppendMenuW(popup, MF_STRING, ID_VIEW_TOOLBAR, L"Toolbar");
        ::AppendMenuW(popup, MF_STRING, ID_VIEW_STATUS_BAR, L"Status bar");
        m_frame.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
        std::vector<ItemState> states;
        for (UINT id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
            UINT state = ::GetMenuState(popup, id, MF_BYCOMMAND);
            states.push_back({(state & MF_GRAYED) == 0, (state & MF_CHECKED) != 0});
        }
        ::DestroyMenu(popup);
        return states;
    }

    CStatusBar m_status;
    CToolBar m_toolBar;
};

}  // namespace

TEST_F(FrameBars, TheViewCommandsToggleTheBarOfTheirIdAndCheckTheirItems)
{
    ExpectPaneBetweenBars();
    auto expectStates = [&](bool toolbarChecked, bool statusChecked, bool toolbarEnabled) {
        std::vector<ItemState> states = MenuStates();
        ASSERT_EQ(2u, states.size());
        EXPECT_EQ(toolbarEnabled, states[0].enabled);
        EXPECT_EQ(toolbarChecked, states[0].checked);
        EXPECT_TRUE(states[1].enabled);
        EXPECT_EQ(statusChecked, states[1].checked);
    };
    expectStates(true, true, true);

    m_frame.SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(m_status.IsVisible());
    EXPECT_TRUE(m_toolBar.IsVisible());
    ExpectPaneBetweenBars();
    expectStates(true, false, true);

    m_frame.SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR);
    m_frame.SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(m_toolBar.IsVisible());
    EXPECT_TRUE(m_status.IsVisible());
    ExpectPaneBetweenBars();
    expectStates(false, true, true);

    // Without a toolbar there is nothing to toggle.
    m_toolBar.DestroyWindow();
    expectStates(false, true, false);
    m_frame.SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR);
    EXPECT_EQ(nullptr, m_frame.GetControlBar(ID_VIEW_TOOLBAR));
}

TEST_F(FrameBars, BarStateRoundTripsThroughTheFrame)
{
    CWinApp* app = AfxGetApp();
    m_frame.SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
    ASSERT_TRUE(m_frame.SaveBarState(L"ViewsBars"));

    m_frame.SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
    m_frame.SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR);
    ASSERT_TRUE(m_status.IsVisible());
    ASSERT_FALSE(m_toolBar.IsVisible());
    EXPECT_FALSE(m_frame.LoadBarState(L"ViewsBarsNeverSaved"));
    EXPECT_FALSE(m_toolBar.IsVisible());

    ASSERT_TRUE(m_frame.LoadBarState(L"ViewsBars"));
    EXPECT_FALSE(m_status.IsVisible());
    EXPECT_TRUE(m_toolBar.IsVisible());
    ExpectPaneBetweenBars();

    for (const wchar_t* section : {L"ViewsBars-Summary", L"ViewsBars-Bar0", L"ViewsBars-Bar1"})
        app->WriteProfileString(section, nullptr, nullptr);
}
