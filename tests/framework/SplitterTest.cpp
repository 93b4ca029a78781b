#include "framework/Document.h"
#include "framework/Splitter.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 400;

// The top-level window that holds the splitters; records the notifications reaching it.
class CHostWnd : public CWnd {
public:
    std::vector<UINT> m_messages;

    BOOL Create()
    {
        const wchar_t* className = RegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
        return CreateEx(0, className, L"SplitterTest", WS_POPUP, 0, 0, kWidth, kHeight, nullptr,
                        nullptr);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY || message == WM_COMMAND) {
            m_messages.push_back(message);
            return 7;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A pane that counts the objects deleted.
class CCountedView : public CView {
public:
    static int s_deleted;
    ~CCountedView() override { ++s_deleted; }
};
int CCountedView::s_deleted = 0;

POINT Point(int x, int y)
{
    return {x, y};
}

LPARAM At(POINT point)
{
    return MAKELPARAM(static_cast<short>(point.x), static_cast<short>(point.y));
}

// The main window's arrangement: an outer splitter of two rows with the lower pane a
// view and the upper pane an inner splitter of two columns holding two views.
class NestedSplitters : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_host.Create());
        ASSERT_TRUE(m_outer.CreateStatic(m_host, 2, 1));
        ASSERT_TRUE(m_outer.CreateView(1, 0, new CView, {100, 100}, nullptr));
        ASSERT_TRUE(m_inner.CreateStatic(m_outer, 1, 2, WS_CHILD | WS_VISIBLE, m_outer.IdFromRowCol(0, 0)));
        m_outer.SetRowInfo(0, 250, 10);
        ASSERT_TRUE(m_inner.CreateView(0, 0, new CView, {240, 100}, nullptr));
        ASSERT_TRUE(m_inner.CreateView(0, 1, new CView, {10, 10}, nullptr));
        ::MoveWindow(m_outer, 0, 0, kWidth, kHeight, FALSE);
    }

    HWND Lower() const { return m_outer.GetPaneWindow(1, 0); }
    HWND Left() const { return m_inner.GetPaneWindow(0, 0); }
    HWND Right() const { return m_inner.GetPaneWindow(0, 1); }

    // A window's rectangle in the host's client coordinates.
    RECT RectOf(HWND hwnd) const
    {
        RECT rect = {};
        ::GetWindowRect(hwnd, &rect);
        ::MapWindowPoints(nullptr, m_host, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    void Drag(CSplitterWnd& splitter, POINT from, POINT to)
    {
        splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(from));
        splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(to));
        splitter.SendMessage(WM_LBUTTONUP, 0, At(to));
    }

    int UpperHeight() const
    {
        int current = 0;
        int minimum = 0;
        m_outer.GetRowInfo(0, current, minimum);
        return current;
    }

    CHostWnd m_host;
    CSplitterWnd m_outer;
    CSplitterWnd m_inner;
};

void ExpectRect(const RECT& expected, const RECT& actual, const char* what)
{
    EXPECT_EQ(expected.left, actual.left) << what;
    EXPECT_EQ(expected.top, actual.top) << what;
    EXPECT_EQ(expected.right, actual.right) << what;
    EXPECT_EQ(expected.bottom, actual.bottom) << what;
}

}  // namespace

TEST_F(NestedSplitters, PanesBearTheirIdsAndTakeTheIdealSizes)
{
    EXPECT_EQ(m_inner.m_hWnd, m_outer.GetPaneWindow(0, 0));
    EXPECT_EQ(&m_inner, m_outer.GetPane(0, 0));
    EXPECT_EQ(AFX_IDW_PANE_FIRST, ::GetDlgCtrlID(m_inner));
    EXPECT_EQ(AFX_IDW_PANE_FIRST + 16, ::GetDlgCtrlID(Lower()));
    EXPECT_EQ(AFX_IDW_PANE_FIRST, ::GetDlgCtrlID(Left()));
    EXPECT_EQ(AFX_IDW_PANE_FIRST + 1, ::GetDlgCtrlID(Right()));

    const int bar = m_outer.GetBarSize();
    ExpectRect({0, 0, kWidth, 250}, RectOf(m_inner), "inner splitter");
    ExpectRect({0, 250 + bar, kWidth, kHeight}, RectOf(Lower()), "lower pane");
    ExpectRect({0, 0, 240, 250}, RectOf(Left()), "left pane");
    ExpectRect({240 + bar, 0, kWidth, 250}, RectOf(Right()), "right pane");

    int current = 0;
    int minimum = 0;
    m_outer.GetRowInfo(0, current, minimum);
    EXPECT_EQ(250, current);
    EXPECT_EQ(10, minimum);
    m_inner.GetColumnInfo(1, current, minimum);
    EXPECT_EQ(kWidth - 240 - bar, current);
}

TEST_F(NestedSplitters, IdealSizesYieldToMinimums)
{
    const int bar = m_outer.GetBarSize();
    const int room = kHeight - bar;
    struct Case {
        int ideal;
        int minimum;
        int lowerMinimum;
        int expected;
    };
    const Case cases[] = {
        {100, 0, 0, 100},             // as asked
        {5, 10, 0, 10},               // never below the row's own minimum
        {390, 0, 30, room - 30},      // leaves the lower row its minimum
        {390, 380, 30, 380},          // the row's own minimum wins over the lower one's
        {1000, 0, 0, room},           // at most the room there is
    };
    for (const Case& c : cases) {
        m_outer.SetRowInfo(0, c.ideal, c.minimum);
        m_outer.SetRowInfo(1, 0, c.lowerMinimum);
        m_outer.RecalcLayout();
        EXPECT_EQ(c.expected, UpperHeight()) << "ideal " << c.ideal;
        EXPECT_EQ(c.expected, RectOf(m_inner).bottom) << "ideal " << c.ideal;
        EXPECT_EQ(kHeight - c.expected - bar, RectOf(Lower()).bottom - RectOf(Lower()).top) << "ideal " << c.ideal;
    }

    // Columns follow the same rule, and the inner splitter lays out again when resized.
    m_inner.SetColumnInfo(0, 500, 0);
    m_inner.SetColumnInfo(1, 0, 200);
    m_outer.SetRowInfo(0, 250, 10);
    m_outer.SetRowInfo(1, 0, 0);
    m_outer.RecalcLayout();
    ExpectRect({0, 0, kWidth - 200 - bar, 250}, RectOf(Left()), "left pane");
    ExpectRect({kWidth - 200, 0, kWidth, 250}, RectOf(Right()), "right pane");
}

TEST_F(NestedSplitters, DraggingABarResizesThePanesWithinTheMinimums)
{
    const int bar = m_outer.GetBarSize();
    // The row bar lies at 250..255; take it 2 pixels into the bar and move it up by 100.
    m_outer.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(Point(300, 252)));
    EXPECT_EQ(m_outer.m_hWnd, ::GetCapture());
    m_outer.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(Point(300, 152)));
    EXPECT_EQ(150, UpperHeight()) << "the panes follow the mouse";
    m_outer.SendMessage(WM_LBUTTONUP, 0, At(Point(300, 152)));
    EXPECT_EQ(nullptr, ::GetCapture());
    ExpectRect({0, 0, kWidth, 150}, RectOf(m_inner), "inner splitter");
    ExpectRect({0, 150 + bar, kWidth, kHeight}, RectOf(Lower()), "lower pane");

    // The column bar of the inner splitter (at 240..245), taken 1 pixel in.
    Drag(m_inner, Point(241, 50), Point(101, 60));
    ExpectRect({0, 0, 100, 150}, RectOf(Left()), "left pane");
    ExpectRect({100 + bar, 0, kWidth, 150}, RectOf(Right()), "right pane");

    // The dragged size stays when the window is resized: the last row takes the change.
    ::MoveWindow(m_outer, 0, 0, kWidth, 300, FALSE);
    EXPECT_EQ(150, UpperHeight());
    ExpectRect({0, 150 + bar, kWidth, 300}, RectOf(Lower()), "lower pane after resizing");

    // Neither row may be dragged below its minimum.
    ::MoveWindow(m_outer, 0, 0, kWidth, kHeight, FALSE);
    m_outer.SetRowInfo(1, 0, 30);
    struct Case {
        int toY;
        int expected;
    };
    const Case cases[] = {{-50, 10}, {1000, kHeight - bar - 30}, {200, 200}};
    for (const Case& c : cases) {
        const int barTop = UpperHeight();
        Drag(m_outer, Point(10, barTop), Point(10, c.toY));
        EXPECT_EQ(c.expected, UpperHeight()) << "dragged to " << c.toY;
    }
}

TEST_F(NestedSplitters, APressOffTheBarsStartsNoDrag)
{
    // A press that misses the bars (here inside the lower pane's area) moves nothing.
    m_outer.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(Point(300, 300)));
    EXPECT_EQ(nullptr, ::GetCapture());
    m_outer.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(Point(300, 100)));
    EXPECT_EQ(250, UpperHeight());
}

TEST_F(NestedSplitters, APaneAwayFromItsSplitterIsSkippedAndPlacedOnReturn)
{
    ASSERT_EQ(m_inner.m_hWnd, m_outer.GetPaneWindow(0, 0));
    // The frame hides the lower row by moving the inner splitter out of the outer one.
    ::SetParent(m_inner, m_host);
    ::MoveWindow(m_inner, 0, 0, kWidth, kHeight, FALSE);
    m_outer.SetRowInfo(0, 200, 10);
    m_outer.RecalcLayout();
    EXPECT_EQ(nullptr, m_outer.GetPaneWindow(0, 0));
    ExpectRect({0, 0, kWidth, kHeight}, RectOf(m_inner), "inner splitter away");

    ::SetParent(m_inner, m_outer);
    m_outer.RecalcLayout();
    ExpectRect({0, 0, kWidth, 200}, RectOf(m_inner), "inner splitter back");
    ExpectRect({0, 0, 240, 200}, RectOf(Left()), "left pane back");
}

TEST_F(NestedSplitters, APaneDestroyedAndMadeAgainIsFoundUnderItsId)
{
    const HWND first = Right();
    ASSERT_NE(nullptr, first);
    ::DestroyWindow(first);
    EXPECT_EQ(nullptr, Right());
    EXPECT_EQ(nullptr, m_inner.GetPane(0, 1));

    ASSERT_TRUE(m_inner.CreateView(0, 1, new CView, {10, 10}, nullptr));
    const HWND second = Right();
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(m_inner.IdFromRowCol(0, 1), static_cast<UINT>(::GetDlgCtrlID(second)));
    EXPECT_EQ(CWnd::FromHandlePermanent(second), m_inner.GetPane(0, 1));
    // A window of another id in its place is not taken for the pane.
    ::SetWindowLongPtrW(second, GWLP_ID, m_inner.IdFromRowCol(0, 1) + 100);
    EXPECT_EQ(nullptr, Right());
    ::SetWindowLongPtrW(second, GWLP_ID, m_inner.IdFromRowCol(0, 1));
    EXPECT_EQ(second, Right());
}

TEST_F(NestedSplitters, PaneNotificationsReachTheFrameThroughBothSplitters)
{
    NMHDR header = {Right(), static_cast<UINT_PTR>(::GetDlgCtrlID(Right())), NM_CLICK};
    // What a control in the pane does: notify its parent, the inner splitter.
    EXPECT_EQ(7, ::SendMessageW(::GetParent(Right()), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)));
    EXPECT_EQ(7, ::SendMessageW(::GetParent(Lower()), WM_COMMAND, MAKEWPARAM(AFX_IDW_PANE_FIRST + 16, EN_CHANGE),
                                reinterpret_cast<LPARAM>(Lower())));
    EXPECT_EQ((std::vector<UINT>{WM_NOTIFY, WM_COMMAND}), m_host.m_messages);
}

TEST(Splitter, RefusesBadGridsAndTakenPanesAndDeletesTheRefusedView)
{
    CHostWnd host;
    ASSERT_TRUE(host.Create());
    CSplitterWnd tooMany;
    EXPECT_FALSE(tooMany.CreateStatic(host, 17, 1));
    CSplitterWnd none;
    EXPECT_FALSE(none.CreateStatic(host, 1, 0));

    CSplitterWnd splitter;
    ASSERT_TRUE(splitter.CreateStatic(host, 1, 2));
    CCountedView::s_deleted = 0;
    ASSERT_TRUE(splitter.CreateView(0, 1, new CCountedView, {10, 10}, nullptr));
    EXPECT_FALSE(splitter.CreateView(0, 1, new CCountedView, {10, 10}, nullptr)) << "the pane is taken";
    EXPECT_FALSE(splitter.CreateView(1, 0, new CCountedView, {10, 10}, nullptr)) << "there is no row 1";
    EXPECT_EQ(2, CCountedView::s_deleted);
    // The pane that was made lives until its window goes.
    splitter.DestroyWindow();
    EXPECT_EQ(3, CCountedView::s_deleted);
}
