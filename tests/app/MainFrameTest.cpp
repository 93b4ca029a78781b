/*
 * These tests drive the program's main frame whole through the CMainWindowTest fixture. Each test
 * opens the frame hidden over a scratch registry key, acts on it through commands, messages or its
 * members directly, and usually closes it as a user would before reading the settings back from
 * the registry. The fixture clears every section in kSections before and after each test, so each
 * stored value a test checks comes from that test alone. The cases cover the pane and splitter
 * layout, saving and clamping of the window and pane sizes, the search pane toggle, bar
 * visibility, status prompts, registry change hints, the title and the address bar's geometry.
 */
#include "app/AddressBar.h"
#include "app/MainFrame.h"
#include "core/AppExit.h"
#include "core/Messages.h"
#include "document/Hints.h"
#include "document/VestuDoc.h"
#include "framework/App.h"
#include "framework/DocTemplate.h"
#include "framework/Format.h"
#include "framework/Thread.h"
#include "registry/ChngMntr.h"
#include "res/resource.h"
#include "search/RegFindView.h"
#include "tests/TestSupport.h"
#include "tests/app/MainWindowTest.h"
#include "tree/LeftView.h"
#include "valuelist/VestuView.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The sections the frame and the document write; each test starts without them.
const wchar_t* const kSections[] = {L"MainWindow", L"Toolbar",    L"GoBar",      L"Bars-Summary", L"Bars-Bar0",
                                    L"Bars-Bar1",  L"Bars-Bar2",  L"Bars-Bar3",  L"Bars-Bar4",    L"RecentPath"};


// Records the hints it gets; added to the document without a window of its own.
class CHintLog : public CView {
public:
    // Stores each hint with its argument in arrival order; the argument is only kept, never read,
    // so tests compare it by identity.
    void OnUpdate(CView*, LPARAM hint, void* argument) override { m_hints.push_back({hint, argument}); }
    std::vector<std::pair<LPARAM, void*>> m_hints;
};

using testsupport::DrainMessages;

// Outer size, frame borders included, in screen pixels; a failed GetWindowRect leaves the zeroed
// rectangle, so the size reads 0 x 0.
SIZE SizeOf(HWND hwnd)
{
    RECT rect = {};
    GetWindowRect(hwnd, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// Client rectangles start at 0,0, so right and bottom are the width and height, which is how the
// tests read them.
RECT ClientOf(HWND hwnd)
{
    RECT rect = {};
    GetClientRect(hwnd, &rect);
    return rect;
}

// Passes kSections to the base fixture, which wipes those sections around every test and on each
// ClearSettings call.
class MainFrameTest : public testsupport::CMainWindowTest {
protected:
    MainFrameTest() : CMainWindowTest({std::begin(kSections), std::end(kSections)}) {}

    // Creates the document, the frame and its panes, hidden, as the program does.
    CMainFrame* Open() { return OpenWindow(m_key.Path()); }

    // Closes the frame as the user does; the layout is saved on the way.
    void Close(CMainFrame* frame) { CloseMainWindow(frame); }

    void WriteMainWindow(const wchar_t* entry, int value) { m_app->WriteProfileInt(L"MainWindow", entry, value); }
    int ReadInt(const wchar_t* section, const wchar_t* entry)
    {
        // kNotStored comes back when the entry is absent, so a test can tell an unwritten value
        // from one written as 0.
        return static_cast<int>(m_app->GetProfileInt(section, entry, CMainFrame::kNotStored));
    }
    // The number of values in a settings section; -1 when the section does not exist.
    int ValueCount(const wchar_t* section)
    {
        // The sections are subkeys of the application's settings key under HKEY_CURRENT_USER.
        std::wstring path = m_app->GetSettingsKeyPath() + L"\\" + section;
        HKEY key = nullptr;
        // A section that was never created reads as -1, distinct from a section that exists with
        // no values (0).
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return -1;
        DWORD count = 0;
        // Only the value count, the eighth parameter, is asked for; every other output is skipped
        // with null.
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                         nullptr, nullptr);
        RegCloseKey(key);
        return static_cast<int>(count);
    }

    // The window rectangle that gives a client area of the size, on the primary screen.
    RECT WindowRectForClient(int width, int height)
    {
        // The origin 40,30 keeps the window on the primary screen, where the stored rectangle is
        // honoured.
        RECT rect = {40, 30, 40 + width, 30 + height};
        // TRUE accounts for a menu bar, so a client of 1000 x 600 maps to the outer rectangle the
        // frame will be given.
        AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, TRUE, 0);
        return rect;
    }
    void StoreRect(const RECT& rect)
    {
        // The flag must be on, else the frame ignores the stored rectangle (see the
        // layout-saving-off test).
        WriteMainWindow(L"SaveWindowLayoutOnExit", 1);
        WriteMainWindow(L"x", rect.left);
        WriteMainWindow(L"y", rect.top);
        WriteMainWindow(L"cx", rect.right - rect.left);
        WriteMainWindow(L"cy", rect.bottom - rect.top);
    }

    // A missing bar or combo gives a marker text instead of crashing, so the comparison fails with
    // a readable value.
    std::wstring ComboText(CMainFrame* frame)
    {
        CAddressContainer* bar = frame->GetAddressBar();
        return bar != nullptr && bar->GetCombo() != nullptr ? bar->GetCombo()->GetText() : L"<no combo>";
    }

    // The start key the document opens; tests compare against its Path() and create subkeys under
    // it.
    testsupport::ScratchKey m_key{L"MainFrame"};
};

}  // namespace

// The document lists its views in creation order, so the indices here fix the order search, tree,
// list.
TEST_F(MainFrameTest, CreatesSearchTreeAndListInThatOrderInNestedSplitters)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    const std::vector<CView*>& views = m_template->GetDocument()->GetViews();
    ASSERT_EQ(3u, views.size());
    EXPECT_NE(nullptr, dynamic_cast<CRegFindView*>(views[0]));
    EXPECT_NE(nullptr, dynamic_cast<CLeftView*>(views[1]));
    // The second cast keeps the list from passing as a search view.
    EXPECT_TRUE(dynamic_cast<CVestuView*>(views[2]) != nullptr && dynamic_cast<CRegFindView*>(views[2]) == nullptr);
    EXPECT_EQ(views[0], frame->GetSearchView());
    EXPECT_EQ(views[1], frame->GetLeftView());
    EXPECT_EQ(views[2], frame->GetListView());

    // The outer splitter is the client window; the inner one is its first pane.
    HWND outer = frame->m_wndOuterSplitter;
    HWND inner = frame->m_wndInnerSplitter;
    EXPECT_EQ(frame->m_hWnd, GetParent(outer));
    EXPECT_EQ(AFX_IDW_PANE_FIRST, GetDlgCtrlID(outer));
    EXPECT_EQ(outer, GetParent(inner));
    EXPECT_EQ(AFX_IDW_PANE_FIRST, GetDlgCtrlID(inner));
    EXPECT_EQ(outer, GetParent(*views[0]));
    // The search view sits directly in the outer splitter's second row, below the inner splitter
    // that fills the first.
    EXPECT_EQ(AFX_IDW_PANE_FIRST + 16, GetDlgCtrlID(*views[0]));
    EXPECT_EQ(inner, GetParent(*views[1]));
    EXPECT_EQ(AFX_IDW_PANE_FIRST, GetDlgCtrlID(*views[1]));
    // The list is the inner splitter's second column, beside the tree.
    EXPECT_EQ(AFX_IDW_PANE_FIRST + 1, GetDlgCtrlID(*views[2]));
    // The framework makes the tree the active view, and the bars have their numbers.
    EXPECT_EQ(views[1], frame->GetActiveView());
    EXPECT_EQ(AFX_IDW_STATUS_BAR, GetDlgCtrlID(frame->GetStatusBar()));
    EXPECT_EQ(AFX_IDW_REBAR, GetDlgCtrlID(frame->GetReBar()));
    EXPECT_EQ(AFX_IDW_TOOLBAR, GetDlgCtrlID(*frame->GetToolBar()));
    // The rebar band and the combo are found by these fixed child ids elsewhere, for instance
    // through IdToIndex in the bar visibility test.
    EXPECT_EQ(165, GetDlgCtrlID(*frame->GetAddressBar()));
    EXPECT_EQ(32885, GetDlgCtrlID(*frame->GetAddressBar()->GetCombo()));
}

// With nothing stored, saving defaults to on and the tree gets 2/5 of the client width and 2/3 of
// its height: a 1000 x 600 client gives a 400 x 400 tree.
TEST_F(MainFrameTest, FirstStartGivesTheTreeTwoFifthsOfTheWidthAndTheUpperRowTwoThirds)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(1, frame->m_bSaveLayout);
    const RECT client = ClientOf(*frame);
    const SIZE tree = SizeOf(*frame->GetLeftView());
    EXPECT_EQ(client.right * 2 / 5, tree.cx);
    EXPECT_EQ(client.bottom * 2 / 3, tree.cy);
    EXPECT_TRUE(frame->IsToolbarVisible());
    EXPECT_TRUE(frame->IsAddressBarVisible());
    // One band for the toolbar and one for the address bar.
    EXPECT_EQ(2, frame->GetReBar().GetBandCount());
    // The tree's initial update took the document to its start key, which the
    // address bar shows.
    EXPECT_EQ(m_key.Path(), ComboText(frame));
}

// A proportion is stored as (whole << 16) | part and scaled to the new client: 300 of 1200 on a
// 1000-wide client gives 250, 300 of 900 on a 600-high one gives 200.
TEST_F(MainFrameTest, StoredProportionsApplyToTheNewClientSize)
{
    struct Case {
        int storedWidth;   // "LeftPaneWidth"
        int storedHeight;  // "LeftPaneHeight"
        int treeWidth;     // for a client area of 1000 x 600
        int treeHeight;
    };
    // The last case puts the tree 5 pixels from the left edge and 10 from the bottom, too near the
    // edges, so the defaults (400, 400) apply.
    const Case cases[] = {
        {(1200 << 16) | 300, (900 << 16) | 300, 250, 200},
        // A whole of 0 cannot be applied: the defaults stand in.
        {300, 450, 400, 400},
        {0, 0, 400, 400},
        // No usable window gives a pane of no pixels or of the whole length, or a
        // part larger than its whole: the defaults stand in.
        {static_cast<int>(0xFFFF0000), static_cast<int>(0xFFFF0000), 400, 400},
        {static_cast<int>(0xFFFFFFFF), static_cast<int>(0xFFFFFFFF), 400, 400},
        {0x0001FFFF, 0x0001FFFF, 400, 400},
        {(1000 << 16) | 5, (600 << 16) | 590, 400, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Format(L"width 0x%x height 0x%x", c.storedWidth, c.storedHeight).c_str());
        // Each case starts from empty sections; Open discards the previous case's frame without
        // the close that would save it.
        ClearSettings();
        const RECT rect = WindowRectForClient(1000, 600);
        StoreRect(rect);
        WriteMainWindow(L"LeftPaneWidth", c.storedWidth);
        WriteMainWindow(L"LeftPaneHeight", c.storedHeight);
        CMainFrame* frame = Open();
        ASSERT_NE(nullptr, frame);
        RECT window = {};
        GetWindowRect(*frame, &window);
        // The window lands on the stored rectangle, and the client asserts that follow guarantee
        // the expected tree sizes were scaled against 1000 x 600.
        EXPECT_EQ(rect.left, window.left);
        EXPECT_EQ(rect.top, window.top);
        ASSERT_EQ(1000, ClientOf(*frame).right);
        ASSERT_EQ(600, ClientOf(*frame).bottom);
        EXPECT_EQ(c.treeWidth, SizeOf(*frame->GetLeftView()).cx);
        EXPECT_EQ(c.treeHeight, SizeOf(*frame->GetLeftView()).cy);
    }
}

// The tree's size after a close is saved as a proportion of the client, so reopening at the same
// window size gives the same pixels back.
TEST_F(MainFrameTest, CloseSavesRectangleAndProportionsThatTheNextStartApplies)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    SetWindowPos(*frame, nullptr, 60, 50, 900, 700, SWP_NOZORDER | SWP_NOACTIVATE);
    // As if the user dragged both splitter bars.
    frame->m_wndInnerSplitter.SetColumnInfo(0, 321, 0);
    frame->m_wndInnerSplitter.RecalcLayout();
    frame->m_wndOuterSplitter.SetRowInfo(0, 234, 0);
    frame->m_wndOuterSplitter.RecalcLayout();
    const RECT client = ClientOf(*frame);
    const SIZE tree = SizeOf(*frame->GetLeftView());
    ASSERT_EQ(321, tree.cx);
    ASSERT_EQ(234, tree.cy);
    Close(frame);

    EXPECT_EQ(1, ReadInt(L"MainWindow", L"SaveWindowLayoutOnExit"));
    EXPECT_EQ(60, ReadInt(L"MainWindow", L"x"));
    EXPECT_EQ(50, ReadInt(L"MainWindow", L"y"));
    EXPECT_EQ(900, ReadInt(L"MainWindow", L"cx"));
    EXPECT_EQ(700, ReadInt(L"MainWindow", L"cy"));
    // Saved as client width in the high word, tree width in the low word.
    EXPECT_EQ((client.right << 16) | 321, ReadInt(L"MainWindow", L"LeftPaneWidth"));
    EXPECT_EQ((client.bottom << 16) | 234, ReadInt(L"MainWindow", L"LeftPaneHeight"));
    EXPECT_EQ(1, ReadInt(L"Toolbar", L"Visible"));
    EXPECT_EQ(1, ReadInt(L"GoBar", L"Visible"));
    // The bar state writes at least one value into its summary section.
    EXPECT_GT(ValueCount(L"Bars-Summary"), 0);

    frame = Open();
    ASSERT_NE(nullptr, frame);
    RECT window = {};
    GetWindowRect(*frame, &window);
    EXPECT_EQ(60, window.left);
    EXPECT_EQ(50, window.top);
    EXPECT_EQ(900, window.right - window.left);
    EXPECT_EQ(700, window.bottom - window.top);
    EXPECT_EQ(321, SizeOf(*frame->GetLeftView()).cx);
    EXPECT_EQ(234, SizeOf(*frame->GetLeftView()).cy);
}

// With saving off, the frame neither reads the stored pane width nor writes layout values on
// close.
TEST_F(MainFrameTest, LayoutSavingOffReadsAndWritesNothingElse)
{
    WriteMainWindow(L"SaveWindowLayoutOnExit", 0);
    WriteMainWindow(L"LeftPaneWidth", (1000 << 16) | 100);
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(0, frame->m_bSaveLayout);
    // The stored proportion was not read.
    EXPECT_EQ(ClientOf(*frame).right * 2 / 5, SizeOf(*frame->GetLeftView()).cx);
    // Deleting the entry leaves the flag as the only value, so a count of 1 after closing shows
    // nothing else was written.
    m_app->WriteProfileString(L"MainWindow", L"LeftPaneWidth", nullptr);
    Close(frame);

    EXPECT_EQ(0, ReadInt(L"MainWindow", L"SaveWindowLayoutOnExit"));
    EXPECT_EQ(1, ValueCount(L"MainWindow"));
    EXPECT_EQ(-1, ValueCount(L"Toolbar"));
    EXPECT_EQ(-1, ValueCount(L"GoBar"));
    EXPECT_EQ(-1, ValueCount(L"Bars-Summary"));
}

// A maximised or minimised window has no normal rectangle to save, so the stored values stay as
// they were and only the flag is rewritten.
TEST_F(MainFrameTest, ClosingMaximisedOrMinimisedWritesOnlyTheSavingFlag)
{
    for (int show : {SW_MAXIMIZE, SW_MINIMIZE}) {
        SCOPED_TRACE(show);
        ClearSettings();
        StoreRect({100, 80, 800, 600});
        WriteMainWindow(L"LeftPaneWidth", (700 << 16) | 200);
        CMainFrame* frame = Open();
        ASSERT_NE(nullptr, frame);
        ShowWindow(*frame, show);
        ASSERT_TRUE(show == SW_MAXIMIZE ? IsZoomed(*frame) : IsIconic(*frame));
        Close(frame);

        EXPECT_EQ(1, ReadInt(L"MainWindow", L"SaveWindowLayoutOnExit"));
        EXPECT_EQ(100, ReadInt(L"MainWindow", L"x"));
        EXPECT_EQ(700, ReadInt(L"MainWindow", L"cx"));
        EXPECT_EQ((700 << 16) | 200, ReadInt(L"MainWindow", L"LeftPaneWidth"));
        // Six values: the flag, x, y, cx, cy and LeftPaneWidth, all written before opening.
        EXPECT_EQ(6, ValueCount(L"MainWindow"));
        EXPECT_EQ(-1, ValueCount(L"Toolbar"));
        EXPECT_EQ(-1, ValueCount(L"Bars-Summary"));
    }
}

// Sizes that are zero, negative, too narrow, too short or far too large are all replaced, and
// nothing below the minimum or above kMaxWindowExtent is saved.
TEST_F(MainFrameTest, ASizeNoUsableWindowHasIsNeitherUsedNorSavedBack)
{
    struct Case {
        int cx;
        int cy;
    };
    const Case cases[] = {{0, 0}, {-1, -1}, {-800, 600}, {800, -600}, {50, 600}, {800, 20}, {0x7FFFFFFF, 600},
                          {800, static_cast<int>(0x80000000)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Format(L"%d x %d", c.cx, c.cy).c_str());
        ClearSettings();
        StoreRect({100, 80, 100 + c.cx, 80 + c.cy});
        CMainFrame* frame = Open();
        ASSERT_NE(nullptr, frame);
        const SIZE size = SizeOf(*frame);
        EXPECT_GE(size.cx, CMainFrame::kMinWindowWidth);
        EXPECT_GE(size.cy, CMainFrame::kMinWindowHeight);
        EXPECT_GE(SizeOf(*frame->GetLeftView()).cx, CMainFrame::kMinPaneSize);
        EXPECT_GE(SizeOf(*frame->GetLeftView()).cy, CMainFrame::kMinPaneSize);
        // Nor can the program make it so small itself.
        SetWindowPos(*frame, nullptr, 0, 0, 100, 27, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Close(frame);
        EXPECT_GE(ReadInt(L"MainWindow", L"cx"), CMainFrame::kMinWindowWidth);
        EXPECT_GE(ReadInt(L"MainWindow", L"cy"), CMainFrame::kMinWindowHeight);
        EXPECT_LE(ReadInt(L"MainWindow", L"cx"), CMainFrame::kMaxWindowExtent);
    }
}

// A tree dragged to nothing or past the client edge is saved with a part kept kMinPaneSize inside
// each end of its whole, and reopens within those bounds.
TEST_F(MainFrameTest, APaneDraggedToNothingIsSavedAtTheSmallestUsableSize)
{
    struct Case {
        int treeWidth;   // as dragged
        int treeHeight;
    };
    const Case cases[] = {{0, 0}, {1, 2}, {5000, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Format(L"%d x %d", c.treeWidth, c.treeHeight).c_str());
        ClearSettings();
        StoreRect(WindowRectForClient(1000, 600));
        CMainFrame* frame = Open();
        ASSERT_NE(nullptr, frame);
        frame->m_wndInnerSplitter.SetColumnInfo(0, c.treeWidth, 0);
        frame->m_wndInnerSplitter.RecalcLayout();
        frame->m_wndOuterSplitter.SetRowInfo(0, c.treeHeight, 0);
        frame->m_wndOuterSplitter.RecalcLayout();
        Close(frame);
        const int width = ReadInt(L"MainWindow", L"LeftPaneWidth");
        const int height = ReadInt(L"MainWindow", L"LeftPaneHeight");
        for (int proportion : {width, height}) {
            // LOWORD is the tree's pixels, HIWORD the client length it was measured against.
            EXPECT_GE(LOWORD(proportion), CMainFrame::kMinPaneSize);
            EXPECT_LE(LOWORD(proportion), HIWORD(proportion) - CMainFrame::kMinPaneSize);
        }
        frame = Open();
        ASSERT_NE(nullptr, frame);
        const SIZE tree = SizeOf(*frame->GetLeftView());
        EXPECT_GE(tree.cx, CMainFrame::kMinPaneSize);
        EXPECT_GE(tree.cy, CMainFrame::kMinPaneSize);
        EXPECT_LE(tree.cx, 1000 - CMainFrame::kMinPaneSize);
        Close(frame);
    }
}

// A rectangle that touches no monitor is not applied; MonitorFromRect with MONITOR_DEFAULTTONULL
// is non-null only when the window overlaps a display.
TEST_F(MainFrameTest, RectangleOnNoMonitorIsLeftToTheSystem)
{
    StoreRect({-30000, -30000, -29200, -29400});
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    RECT window = {};
    GetWindowRect(*frame, &window);
    EXPECT_NE(nullptr, MonitorFromRect(&window, MONITOR_DEFAULTTONULL));
    EXPECT_NE(-30000, window.left);
}

// Hiding the search pane hides the outer splitter and moves the inner splitter directly under the
// frame; showing it reparents the inner splitter back and grows the window by one pixel each time,
// so round n ends n pixels taller.
TEST_F(MainFrameTest, EachShowingOfTheSearchPaneMakesTheWindowOnePixelTaller)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    const int height = SizeOf(*frame).cy;
    CView* search = frame->GetSearchView();
    ASSERT_NE(nullptr, search);
    for (int round = 1; round <= 3; ++round) {
        frame->SendMessage(WM_COMMAND, ID_VIEW_SEARCH_PANE);
        EXPECT_FALSE(frame->IsSearchPaneShown());
        EXPECT_EQ(nullptr, frame->GetSearchView());
        EXPECT_EQ(0, GetWindowLongW(frame->m_wndOuterSplitter, GWL_STYLE) & WS_VISIBLE);
        // The inner splitter fills the room between the bars on its own.
        RECT inner = {};
        GetWindowRect(frame->m_wndInnerSplitter, &inner);
        // All three rectangles are mapped into the frame's client coordinates so their edges
        // compare directly.
        MapWindowPoints(nullptr, *frame, reinterpret_cast<POINT*>(&inner), 2);
        RECT rebar = {};
        GetWindowRect(frame->GetReBar(), &rebar);
        MapWindowPoints(nullptr, *frame, reinterpret_cast<POINT*>(&rebar), 2);
        RECT status = {};
        GetWindowRect(frame->GetStatusBar(), &status);
        MapWindowPoints(nullptr, *frame, reinterpret_cast<POINT*>(&status), 2);
        EXPECT_EQ(frame->m_hWnd, GetParent(frame->m_wndInnerSplitter));
        EXPECT_EQ(rebar.bottom, inner.top);
        EXPECT_EQ(status.top, inner.bottom);

        frame->SendMessage(WM_COMMAND, ID_VIEW_SEARCH_PANE);
        EXPECT_TRUE(frame->IsSearchPaneShown());
        EXPECT_EQ(search, frame->GetSearchView());
        EXPECT_EQ(frame->m_wndOuterSplitter.m_hWnd, GetParent(frame->m_wndInnerSplitter));
        EXPECT_GT(SizeOf(*search).cy, 0);
        EXPECT_EQ(height + round, SizeOf(*frame).cy);
    }
}

// The frame is shown and in front so the focus is real; hiding the focused search pane hands the
// focus on before the pane goes, to the address bar when it is shown, else to the tree.
TEST_F(MainFrameTest, HidingTheFocusedSearchPaneMovesTheFocusOnFirst)
{
    for (BOOL addressBar : {TRUE, FALSE}) {
        SCOPED_TRACE(addressBar);
        CMainFrame* frame = Open();
        ASSERT_NE(nullptr, frame);
        frame->ShowAddressBar(addressBar);
        ShowWindow(*frame, SW_SHOW);
        SetForegroundWindow(*frame);
        CView* search = frame->GetSearchView();
        frame->SetActiveView(search);
        SetFocus(*search);
        ASSERT_EQ(search->m_hWnd, GetFocus());

        frame->ToggleSearchPane();
        // The search pane goes first to the address bar, else to the tree.
        EXPECT_EQ(static_cast<CView*>(frame->GetLeftView()), frame->GetActiveView());
        EXPECT_EQ(addressBar, frame->IsAddressBarFocused());
        if (!addressBar) {
            EXPECT_EQ(frame->GetLeftView()->m_hWnd, GetFocus());
        }
    }
}

// While the search pane is hidden the tree takes its room, but the height saved is the one the
// tree had with the pane shown, so the next start opens with the pane visible and not squeezed to
// nothing.
TEST_F(MainFrameTest, ClosingWithTheSearchPaneHiddenKeepsRoomForItAtTheNextStart)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    const RECT client = ClientOf(*frame);
    const int shownTreeHeight = SizeOf(*frame->GetLeftView()).cy;
    frame->ToggleSearchPane();
    ASSERT_GT(SizeOf(*frame->GetLeftView()).cy, shownTreeHeight);
    Close(frame);
    EXPECT_EQ((client.bottom << 16) | shownTreeHeight, ReadInt(L"MainWindow", L"LeftPaneHeight"));

    frame = Open();
    ASSERT_NE(nullptr, frame);
    ASSERT_TRUE(frame->IsSearchPaneShown());
    EXPECT_GT(SizeOf(*frame->GetSearchView()).cy, 0);
}

// Each case hides one bar, checking that its Visible value is saved and that on reopening the bar
// and its rebar band (RBBS_HIDDEN) are both hidden.
TEST_F(MainFrameTest, BarVisibilitySurvivesClosing)
{
    struct Case {
        BOOL toolbar;
        BOOL addressBar;
    };
    for (const Case& c : {Case{FALSE, TRUE}, Case{TRUE, FALSE}}) {
        SCOPED_TRACE(Format(L"toolbar %d address bar %d", c.toolbar, c.addressBar).c_str());
        ClearSettings();
        CMainFrame* frame = Open();
        ASSERT_NE(nullptr, frame);
        frame->ShowToolbar(c.toolbar);
        frame->ShowAddressBar(c.addressBar);
        Close(frame);
        EXPECT_EQ(c.toolbar, ReadInt(L"Toolbar", L"Visible"));
        EXPECT_EQ(c.addressBar, ReadInt(L"GoBar", L"Visible"));

        frame = Open();
        ASSERT_NE(nullptr, frame);
        EXPECT_EQ(c.toolbar, frame->IsToolbarVisible());
        EXPECT_EQ(c.addressBar, frame->IsAddressBarVisible());
        // The band goes with its bar.
        CReBar& rebar = frame->GetReBar();
        REBARBANDINFOW band = {sizeof(band)};
        band.fMask = RBBIM_STYLE;
        ASSERT_TRUE(rebar.GetBandInfo(rebar.IdToIndex(AFX_IDW_TOOLBAR), band));
        EXPECT_EQ(!c.toolbar, (band.fStyle & RBBS_HIDDEN) != 0);
        ASSERT_TRUE(rebar.GetBandInfo(rebar.IdToIndex(165), band));
        EXPECT_EQ(!c.addressBar, (band.fStyle & RBBS_HIDDEN) != 0);
    }
}

// The worker's SendMessageW blocks until the frame's thread handles the message, so the wait must
// dispatch sent messages or both threads would wait on each other until the 5000 ms timeout.
TEST_F(MainFrameTest, StatusTextSentFromAWorkerShowsInTheStatusBar)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    struct Job {
        HWND frame;
    } job{frame->m_hWnd};
    CWinThread* worker = AfxBeginThread(
        [](LPVOID param) -> UINT {
            SendMessageW(static_cast<Job*>(param)->frame, WM_SETMESSAGESTRING, 0,
                         reinterpret_cast<LPARAM>(L"Searching CURRENT_USER\\Software"));
            return 0;
        },
        &job, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, worker);
    worker->m_bAutoDelete = FALSE;
    worker->ResumeThread();
    HANDLE thread = worker->Handle();
    EXPECT_EQ(WAIT_OBJECT_0, WaitPumpingSentMessages(1, &thread, 5000));
    delete worker;
    EXPECT_EQ(L"Searching CURRENT_USER\\Software", frame->GetStatusBar().GetPaneText(0));
}

// Every recent-path item shares one prompt, whatever its index; a bookmark's prompt names its
// target, with a tab splitting the key from the value name, shown as ", value Start".
TEST_F(MainFrameTest, RecentFileAndBookmarkItemsHaveTheirOwnPrompts)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    for (const wchar_t* target : {L"CURRENT_USER\\Software", L"LOCAL_MACHINE\\SYSTEM\tStart", L""})
        frame->m_bookmarkPaths.Add(target);
    struct Case {
        UINT id;
        const wchar_t* prompt;
    };
    const Case cases[] = {
        {ID_FILE_MRU_FIRST, L"Go to Saved Address"},
        {ID_FILE_MRU_FIRST + 3, L"Go to Saved Address"},
        {ID_BOOKMARK_FIRST, L"Go to CURRENT_USER\\Software"},
        {ID_BOOKMARK_FIRST + 1, L"Go to LOCAL_MACHINE\\SYSTEM, value Start"},
        {ID_BOOKMARK_FIRST + 2, L""},  // no target: no prompt
        {ID_BOOKMARK_FIRST + 3, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        frame->SendMessage(WM_SETMESSAGESTRING, c.id);
        EXPECT_EQ(c.prompt, frame->GetStatusBar().GetPaneText(0));
    }
}

// A registry change message is handed to the document as hint HINT_KEY_CHANGED with the monitor as
// its argument and returns 0; once the exit event is set the frame passes nothing on.
TEST_F(MainFrameTest, RegistryChangeReachesEveryPaneAsHintOneUnlessClosing)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    CHintLog log;
    CDocument* document = m_template->GetDocument();
    // The log is a stack object, so it is removed from the document before the test ends.
    document->AddView(&log);
    // A real monitor (not started), since the panes read its root when told of a
    // change; a root they do not show, so that they start no refresh of their own.
    CChngMntr monitor(frame->m_hWnd, L"NO_SUCH_ROOT");
    EXPECT_EQ(0, frame->SendMessage(g_uRegKeyChangeMsg, HINT_KEY_CHANGED, reinterpret_cast<LPARAM>(&monitor)));
    ASSERT_EQ(1u, log.m_hints.size());
    EXPECT_EQ(HINT_KEY_CHANGED, log.m_hints[0].first);
    EXPECT_EQ(&monitor, log.m_hints[0].second);

    // The fixture's Discard resets this event, so later tests start without it.
    g_evAppExit.SetEvent();
    frame->SendMessage(g_uRegKeyChangeMsg, HINT_KEY_CHANGED, reinterpret_cast<LPARAM>(&monitor));
    EXPECT_EQ(1u, log.m_hints.size());
    document->RemoveView(&log);
}

// Counts the window texts set on one window of this thread while it lives.
class CTitleCounter {
public:
    // The hook procedure has no context of its own, so the window and count are static and only
    // one counter can be live at a time.
    explicit CTitleCounter(HWND window)
    {
        s_window = window;
        s_count = 0;
        // A WH_CALLWNDPROC hook on this thread sees each message sent to its windows before the
        // window procedure runs.
        m_hook = SetWindowsHookExW(WH_CALLWNDPROC, &Hook, nullptr, GetCurrentThreadId());
    }
    ~CTitleCounter() { UnhookWindowsHookEx(m_hook); }
    int Count() const { return s_count; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && message->hwnd == s_window && message->message == WM_SETTEXT)
            ++s_count;
        // Passes the message on so the hook does not change what the windows receive.
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline HWND s_window = nullptr;
    static inline int s_count = 0;
    HHOOK m_hook = nullptr;
};

// Typing an existing key in another letter case leaves the document on the registry's spelling,
// with only one path hint reaching the later views and the title set once.
TEST_F(MainFrameTest, AMoveTypedInAnotherLetterCaseReachesTheLaterPanesAndTheTitleOnce)
{
    ASSERT_TRUE(m_key.CreateSubKey(L"Case Probe"));
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    CVestuDoc* document = m_template->Document();
    // The tree shows the key in its own spelling once it has been there.
    document->NavigateTo(nullptr, (m_key.Path() + L"\\Case Probe").c_str(), TRUE);
    document->NavigateTo(nullptr, m_key.Path().c_str(), TRUE);
    CHintLog log;  // after the value list: it sees what the list sees
    document->AddView(&log);
    std::wstring typed = m_key.Path() + L"\\CASE PROBE";
    CTitleCounter titles(frame->m_hWnd);

    // Case Probe is created under the scratch key, so the upper-case path names an existing key.
    document->NavigateTo(nullptr, typed.c_str(), TRUE);

    // The tree settles on the registry's own spelling and moves the document again.
    EXPECT_EQ(m_key.Path() + L"\\Case Probe", document->GetPath());
    int pathHints = 0;
    for (const auto& hint : log.m_hints)
        pathHints += hint.first == HINT_PATH_CHANGED ? 1 : 0;
    EXPECT_EQ(1, pathHints);
    EXPECT_EQ(1, titles.Count());
    document->RemoveView(&log);
}

// The command rewrites the title from the document, replacing the stale text with the one that
// holds the start path.
TEST_F(MainFrameTest, RefreshTitleCommandHasTheDocumentRewriteTheTitle)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    const std::wstring title = frame->GetWindowText();
    ASSERT_NE(std::wstring::npos, title.find(m_key.Path()));
    frame->SetWindowText(L"stale");
    frame->SendMessage(WM_COMMAND, ID_REFRESH_TITLE);
    EXPECT_EQ(title, frame->GetWindowText());
}

// SetAddressText puts the text into the combo; with the address bar object dropped, the call does
// nothing and the bar reports itself neither visible nor focused.
TEST_F(MainFrameTest, SetAddressTextShowsTheTextInTheComboBox)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    frame->SetAddressText(L"LOCAL_MACHINE\\SOFTWARE\\Classes");
    EXPECT_EQ(L"LOCAL_MACHINE\\SOFTWARE\\Classes", ComboText(frame));
    // Without an address bar there is nothing to show it in, and nothing breaks.
    frame->CreateBars();
    frame->m_pAddressBar.reset();
    frame->SetAddressText(L"USERS");
    EXPECT_FALSE(frame->IsAddressBarVisible());
    EXPECT_FALSE(frame->IsAddressBarFocused());
}

// WM_SETTINGCHANGE rebuilds the bars only when the combo's measured height differs from
// m_nComboHeight; the rebuild measures it again, keeps each bar's visibility and carries the typed
// text across.
TEST_F(MainFrameTest, SettingChangeRebuildsTheBarsOnlyWhenTheComboHeightChanged)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    frame->ShowAddressBar(FALSE);
    frame->SetAddressText(L"typed text");
    const int comboHeight = frame->m_nComboHeight;
    ASSERT_GT(comboHeight, 0);
    HWND toolBar = *frame->GetToolBar();

    frame->SendMessage(WM_SETTINGCHANGE);
    // The same toolbar window shows that no rebuild took place.
    EXPECT_EQ(toolBar, frame->GetToolBar()->m_hWnd);

    // As if the system font had changed the combo box's height since the bars were built.
    frame->m_nComboHeight = comboHeight + 7;
    frame->SendMessage(WM_SETTINGCHANGE);
    // The old toolbar window is destroyed by the rebuild.
    EXPECT_FALSE(IsWindow(toolBar));
    ASSERT_NE(nullptr, frame->GetToolBar());
    EXPECT_EQ(comboHeight, frame->m_nComboHeight);
    EXPECT_EQ(2, frame->GetReBar().GetBandCount());
    EXPECT_TRUE(frame->IsToolbarVisible());
    EXPECT_FALSE(frame->IsAddressBarVisible());
    EXPECT_EQ(L"typed text", ComboText(frame));
}

// The address bar is a toolbar of a parent button, a separator placeholder with id kComboId and a
// go button; the combo overlays the placeholder, starting kComboIndent into it, and widens as the
// window does.
TEST_F(MainFrameTest, TheAddressComboFillsTheRoomBetweenTheButtonsAndGrowsWithTheWindow)
{
    CMainFrame* frame = Open();
    ASSERT_NE(nullptr, frame);
    CAddressContainer* bar = frame->GetAddressBar();
    ASSERT_NE(nullptr, bar);
    ASSERT_EQ(3, bar->GetCount());
    EXPECT_EQ(static_cast<UINT>(ID_GOTO_PARENT), bar->GetItemID(0));
    EXPECT_EQ(static_cast<UINT>(ID_ADDRESS_GO), bar->GetItemID(2));
    // The band is taller than the combo box, which sits inside it.
    const int comboHeight = bar->GetComboHeight();
    EXPECT_GT(SizeOf(*bar).cy, comboHeight);

    // Starts at 0 so the first width only has to be positive.
    int previousComboWidth = 0;
    for (int width : {700, 1000}) {
        SCOPED_TRACE(width);
        SetWindowPos(*frame, nullptr, 0, 0, width, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Called directly so the combo follows the new size before it is measured.
        bar->RepositionCombo();
        UINT id = 0;
        BYTE style = 0;
        int separatorWidth = 0;
        ASSERT_TRUE(bar->GetButtonInfo(1, id, style, separatorWidth));
        EXPECT_EQ(CAddressContainer::kComboId, id);
        EXPECT_NE(0, style & BTNS_SEP);
        RECT up = {}, place = {}, go = {};
        bar->GetItemRect(0, &up);
        bar->GetItemRect(1, &place);
        bar->GetItemRect(2, &go);
        // The placeholder takes all the room the buttons leave but one pixel.
        EXPECT_EQ(SizeOf(*bar).cx - 1, (up.right - up.left) + (place.right - place.left) + (go.right - go.left));
        RECT combo = {};
        GetWindowRect(*bar->GetCombo(), &combo);
        MapWindowPoints(nullptr, *bar, reinterpret_cast<POINT*>(&combo), 2);
        EXPECT_EQ(place.left + CAddressContainer::kComboIndent, combo.left);
        EXPECT_EQ(place.right, combo.right);
        EXPECT_EQ(comboHeight, combo.bottom - combo.top);
        EXPECT_GT(combo.right - combo.left, previousComboWidth);
        previousComboWidth = combo.right - combo.left;
    }
}
