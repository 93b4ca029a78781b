// The value list's rows dragged with the real mouse: the image that follows the
// cursor (the row itself for one row, a single line naming the number of items for
// several, made without the list ever showing that line), and the list scrolling
// while a drag rests at its top or bottom edge.
#include "tests/app/DragFixture.h"

#include <atomic>
#include <vector>

#include "framework/Format.h"
#include "framework/OleDataObject.h"
#include "framework/OleDropTarget.h"
#include "tree/DragImage.h"
#include "valuelist/ListRows.h"

namespace treecommandstest {
namespace {

std::vector<std::wstring> RowNames(HWND list)
{
    std::vector<std::wstring> names;
    for (int row = 0, count = ListView_GetItemCount(list); row < count; ++row)
        names.push_back(GetCellText(list, row, 0));
    return names;
}

std::vector<std::wstring> RowsIn(HWND list, UINT state)
{
    std::vector<std::wstring> names;
    for (int row = ListView_GetNextItem(list, -1, state); row >= 0; row = ListView_GetNextItem(list, row, state))
        names.push_back(GetCellText(list, row, 0));
    return names;
}

// What the list sends itself while the drag image is made, seen through a hook on
// the thread's sent messages: the row each drag image is made of (with what the
// list held and whether it redrew at that moment), and whether it painted while it
// held a row more than the test's rows.
class ListSpy {
public:
    explicit ListSpy(HWND list) : m_list(list), m_rows(ListView_GetItemCount(list))
    {
        s_spy = this;
        m_hook = SetWindowsHookExW(WH_CALLWNDPROC, &Hook, nullptr, GetCurrentThreadId());
    }
    ~ListSpy()
    {
        UnhookWindowsHookEx(m_hook);
        s_spy = nullptr;
    }
    ListSpy(const ListSpy&) = delete;
    ListSpy& operator=(const ListSpy&) = delete;

    struct ImagedRow {
        std::wstring text;
        int image = -1;
        int rows = 0;          // the list's rows at that moment
        bool redraw = false;   // the list was redrawing
    };
    std::vector<ImagedRow> m_imaged;
    bool m_paintedExtraRow = false;
    bool m_redraw = true;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && s_spy != nullptr && message->hwnd == s_spy->m_list)
            s_spy->Note(*message);
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    void Note(const CWPSTRUCT& message)
    {
        switch (message.message) {
        case WM_SETREDRAW:
            m_redraw = message.wParam != FALSE;
            break;
        case LVM_CREATEDRAGIMAGE: {
            const int row = static_cast<int>(message.wParam);
            LVITEMW item = {};
            item.mask = LVIF_IMAGE;
            item.iItem = row;
            ListView_GetItem(m_list, &item);
            m_imaged.push_back({GetCellText(m_list, row, 0), item.iImage, ListView_GetItemCount(m_list), m_redraw});
            break;
        }
        case WM_PAINT:
        case WM_NCPAINT:
        case WM_ERASEBKGND:
            if (ListView_GetItemCount(m_list) != m_rows)
                m_paintedExtraRow = true;
            break;
        default:
            break;
        }
    }

    static inline ListSpy* s_spy = nullptr;
    HWND m_list;
    int m_rows;
    HHOOK m_hook = nullptr;
};

// A drop target of the test's own beside the main window: the first time a drag is
// over it, it notes the drag's image and what the list shows then; it takes nothing.
class ImageWatcher : public CDropTargetClient {
public:
    explicit ImageWatcher(HWND list) : m_list(list) {}
    DWORD OnDragOver(COleDataObject*, DWORD, POINT) override
    {
        if (m_seen)
            return DROPEFFECT_NONE;
        m_imageList = CDragImage::s_hImageList;
        if (m_imageList != nullptr) {
            m_images = ImageList_GetImageCount(m_imageList);
            int cx = 0, cy = 0;
            ImageList_GetIconSize(m_imageList, &cx, &cy);
            m_size = {cx, cy};
        }
        m_dragging = ImageList_GetDragImage(nullptr, &m_hotSpot) != nullptr;
        m_pressed = CDragImage::s_ptHotSpot;
        m_names = RowNames(m_list);
        m_top = ListView_GetTopIndex(m_list);
        m_seen = true;
        return DROPEFFECT_NONE;
    }

    HWND m_list;
    std::atomic<bool> m_seen{false};
    HIMAGELIST m_imageList = nullptr;
    int m_images = 0;
    SIZE m_size = {};
    bool m_dragging = false;
    POINT m_hotSpot = {};  // the cursor's place in the image
    POINT m_pressed = {};
    std::vector<std::wstring> m_names;
    int m_top = -1;
};

class ValueListDragTest : public DragTest {
protected:
    // Src, the current key, with the values V and the numbered ones.
    void OpenWithValues(int count)
    {
        // The scratch key may have been deleted by an earlier case: made afresh by path.
        CEzReg src(PathOf(L"Src"));
        ASSERT_TRUE(src.Create());
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(src.SetValueFromText(Format(L"v%02d", i).c_str(), L"x", REG_SZ));
        OpenWithSourceAndTarget(L"Src");
        ASSERT_TRUE(testsupport::PumpUntil([&] { return ListView_GetItemCount(List()) == count + 1; }, 5000));
    }
    HWND List() const { return m_list->m_hWnd; }
    int Row(const wchar_t* name) const { return m_list->FindItemByText(name, 0); }
    // The middle of the row's name, in the list's client coordinates.
    POINT RowPoint(int row) const
    {
        RECT rect = {};
        ListView_GetItemRect(List(), row, &rect, LVIR_LABEL);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    POINT ToScreen(POINT point) const
    {
        ClientToScreen(List(), &point);
        return point;
    }
};

TEST_F(ValueListDragTest, TheImageIsTheRowOrOneLineNamingTheItemsAndTheListNeverShowsThatLine)
{
    struct Case {
        const wchar_t* what;
        int values;                        // numbered values besides V
        std::vector<const wchar_t*> rows;  // selected; the last one is pressed
        const wchar_t* imaged;             // the text of the row the image is made of
        int image;                         // that row's icon
    };
    const Case cases[] = {
        {L"one row", 2, {L"v01"}, L"v01", GetTypeImage(REG_SZ)},
        {L"two rows", 2, {L"v00", L"v01"}, L"2 Item(s)", 0},
        {L"three rows of a list scrolled down", 60, {L"v57", L"v58", L"v59"}, L"3 Item(s)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWithValues(c.values);
        const int pressed = Row(c.rows.back());
        ASSERT_GE(pressed, 0);
        ListView_SetItemState(List(), -1, 0, LVIS_SELECTED);
        for (const wchar_t* name : c.rows)
            ListView_SetItemState(List(), Row(name), LVIS_SELECTED, LVIS_SELECTED);
        ListView_SetItemState(List(), pressed, LVIS_FOCUSED, LVIS_FOCUSED);
        ListView_EnsureVisible(List(), pressed, FALSE);
        UpdateWindow(List());
        const std::vector<std::wstring> names = RowNames(List());
        const std::vector<std::wstring> selected = RowsIn(List(), LVNI_SELECTED);
        const int top = ListView_GetTopIndex(List());
        RECT rowRect = {};
        ListView_GetItemRect(List(), pressed, &rowRect, LVIR_BOUNDS);
        // Where the control puts the top-left corner of the row's own drag image.
        POINT position = {};
        ImageList_Destroy(reinterpret_cast<HIMAGELIST>(
            SendMessageW(List(), LVM_CREATEDRAGIMAGE, pressed, reinterpret_cast<LPARAM>(&position))));

        const POINT press = RowPoint(pressed);
        const POINT to = BesideTheWindow();
        HWND spot = SpotWindow(to);
        ASSERT_NE(nullptr, spot);
        ImageWatcher watcher(List());
        COleDropTarget target;
        ASSERT_TRUE(target.Register(spot, &watcher));
        bool reached = false;
        {
            ListSpy spy(List());
            testsupport::MouseDragPlan plan;
            plan.from = ToScreen(press);
            plan.to = to;
            plan.overTarget = [&watcher] { return watcher.m_seen.load(); };
            reached = testsupport::RunMouseDrag(plan, 15000);
            target.Revoke();
            DestroyWindow(spot);

            ASSERT_EQ(1u, spy.m_imaged.size());
            const ListSpy::ImagedRow& imaged = spy.m_imaged[0];
            EXPECT_EQ(c.imaged, imaged.text);
            EXPECT_EQ(c.image, imaged.image);
            if (c.rows.size() == 1) {
                EXPECT_EQ(static_cast<int>(names.size()), imaged.rows);
            } else {
                // The line lives in the list only while it does not redraw.
                EXPECT_EQ(static_cast<int>(names.size()) + 1, imaged.rows);
                EXPECT_FALSE(imaged.redraw);
            }
            EXPECT_FALSE(spy.m_paintedExtraRow);
            EXPECT_TRUE(spy.m_redraw) << "the list is left without redrawing";
        }
        ASSERT_TRUE(reached);

        // During the drag: one image of the height of a row, the cursor where it was
        // pressed on it, and the list as it was.
        EXPECT_NE(nullptr, watcher.m_imageList);
        EXPECT_EQ(1, watcher.m_images);
        EXPECT_EQ(rowRect.bottom - rowRect.top, watcher.m_size.cy);
        EXPECT_GT(watcher.m_size.cx, 0);
        EXPECT_LE(watcher.m_size.cx, rowRect.right - rowRect.left);
        EXPECT_TRUE(watcher.m_dragging);
        // The press is recorded where the button went down on the row. Where exactly
        // is the X server's: under load it may put the button down a few pixels from
        // where the test asked, so the image is checked against the recorded press.
        const POINT down = watcher.m_pressed;
        EXPECT_TRUE(PtInRect(&rowRect, down)) << down.x << "," << down.y;
        if (c.rows.size() == 1) {
            // The row's own image keeps the row's offset to the press.
            EXPECT_EQ(down.x - position.x, watcher.m_hotSpot.x);
            EXPECT_EQ(down.y - position.y, watcher.m_hotSpot.y);
        } else {
            // The line starts 18 pixels up and left of where the cursor was when the
            // drag began: somewhere on its way from the press to the target.
            const POINT began = {down.x - watcher.m_hotSpot.x + 18, down.y - watcher.m_hotSpot.y + 18};
            const POINT end = [&] {
                POINT p = to;
                ScreenToClient(List(), &p);
                return p;
            }();
            EXPECT_GE(began.x, std::min(down.x, end.x) - 2);
            EXPECT_LE(began.x, std::max(down.x, end.x) + 2);
            EXPECT_GE(began.y, std::min(down.y, end.y) - 2);
            EXPECT_LE(began.y, std::max(down.y, end.y) + 2);
        }
        EXPECT_EQ(names, watcher.m_names);
        EXPECT_EQ(top, watcher.m_top);

        // After it: no image left, the list, its selection and the registry as they were.
        EXPECT_EQ(nullptr, CDragImage::s_hImageList);
        EXPECT_EQ(nullptr, ImageList_GetDragImage(nullptr, nullptr));
        EXPECT_EQ(names, RowNames(List()));
        EXPECT_EQ(selected, RowsIn(List(), LVNI_SELECTED));
        EXPECT_EQ(std::vector<std::wstring>{c.rows.back()}, RowsIn(List(), LVNI_FOCUSED));
        EXPECT_TRUE(RowsIn(List(), LVNI_CUT).empty());
        EXPECT_EQ(top, ListView_GetTopIndex(List()));
        EXPECT_EQ(c.values + 1, ValueCount(L"Src"));
        EXPECT_EQ(1, ValueCount(L"Dst"));
        Discard();
        CEzReg(m_key.Path()).DeleteKeyTree();
    }
}

TEST_F(ValueListDragTest, ALongListScrollsWhileADragRestsAtItsTopOrBottomEdge)
{
    struct Case {
        const wchar_t* what;
        bool fromBottom;  // the list starts scrolled to its end
        WORD border;      // the drop target's scroll code where the drag rests
    };
    const Case cases[] = {
        {L"bottom edge", false, 0x01FF},
        {L"top edge", true, 0x00FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWithValues(60);
        ListView_EnsureVisible(List(), c.fromBottom ? ListView_GetItemCount(List()) - 1 : 0, FALSE);
        UpdateWindow(List());
        const int top = ListView_GetTopIndex(List());
        ASSERT_EQ(c.fromBottom, top > 0);
        RECT client = {};
        GetClientRect(List(), &client);
        const POINT rest = {(client.left + client.right) / 2, c.fromBottom ? client.top + 3 : client.bottom - 3};
        ASSERT_EQ(c.border, m_list->m_dropTarget.GetScrollCode(rest));

        // A key from the tree rests there until the list has scrolled two rows; its
        // drop is then declined.
        testsupport::CapturedBoxes no(IDNO);
        testsupport::MouseDragPlan plan;
        plan.from = ScreenPointOf(Item(L"Dst"));
        plan.to = ToScreen(rest);
        plan.overTarget = [&] {
            const int now = ListView_GetTopIndex(List());
            return c.fromBottom ? now <= top - 2 : now >= top + 2;
        };
        EXPECT_TRUE(testsupport::RunMouseDrag(plan, 15000));
        const int after = ListView_GetTopIndex(List());
        EXPECT_TRUE(c.fromBottom ? after <= top - 2 : after >= top + 2) << top << " -> " << after;
        EXPECT_TRUE(KeyExists(PathOf(L"Dst")));
        EXPECT_FALSE(KeyExists(PathOf(L"Src\\Dst")));
        EXPECT_EQ(nullptr, CDragImage::s_hImageList);
        Discard();
        CEzReg(m_key.Path()).DeleteKeyTree();
    }
}

}  // namespace
}  // namespace treecommandstest
