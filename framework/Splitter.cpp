/*
 * Lays out child panes in a fixed grid of rows and columns separated by bars of kBarSize pixels.
 * CreateStatic sizes the row and column track vectors and a per-cell cache of pane handles, and
 * CreateView creates a view with an ID derived from its cell. RecalcLayout runs on WM_SIZE and
 * after each bar drag: LayoutTracks turns each track's ideal and minimum sizes into current sizes,
 * and the panes move to match. Dragging a bar changes the ideal sizes of the two tracks beside it
 * and lays out again.
 */
#include "framework/Splitter.h"

#include <algorithm>

#include "framework/Document.h"

BOOL CSplitterWnd::CreateStatic(HWND parent, int rows, int cols, DWORD style, UINT id)
{
    // The limit keeps IDs distinct: an ID is row * kMaxPanes + col, so a column index of kMaxPanes
    // would collide with the next row.
    if (m_hWnd != nullptr || rows < 1 || cols < 1 || rows > kMaxPanes || cols > kMaxPanes)
        return FALSE;
    m_rows.assign(static_cast<size_t>(rows), Track{});
    m_cols.assign(static_cast<size_t>(cols), Track{});
    // One cached handle per cell, indexed row * columns + col; all start empty.
    m_foundPanes.assign(static_cast<size_t>(rows * cols), nullptr);
    const wchar_t* className = RegisterWndClass(CS_DBLCLKS, ArrowCursor(),
                                                reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    // The panes cover all but the bars; painting around them avoids flicker.
    return className != nullptr && CreateEx(0, className, nullptr, style | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
                                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

BOOL CSplitterWnd::CreateView(int row, int col, CView* view, SIZE initialSize, CCreateContext* context)
{
    if (view == nullptr)
        return FALSE;
    // On every failure after a non-null view, the view is deleted, so the caller must not touch it
    // after FALSE.
    if (m_hWnd == nullptr || !IsValidPane(row, col) || GetPaneWindow(row, col) != nullptr) {
        delete view;
        return FALSE;
    }
    // Each CreateView overwrites the ideals of its whole row and column, so the last view created
    // in a column sets that column's width.
    m_cols[col].ideal = initialSize.cx;
    m_rows[row].ideal = initialSize.cy;
    // The rectangle is provisional; the next RecalcLayout moves the pane into its cell.
    RECT rect = {0, 0, initialSize.cx, initialSize.cy};
    if (!view->Create(WS_CHILD | WS_VISIBLE, rect, m_hWnd, IdFromRowCol(row, col), context)) {
        delete view;
        return FALSE;
    }
    return TRUE;
}

BOOL CSplitterWnd::IsValidPane(int row, int col) const
{
    return row >= 0 && row < GetRowCount() && col >= 0 && col < GetColumnCount();
}

UINT CSplitterWnd::IdFromRowCol(int row, int col) const
{
    // Example: row 1, column 0 gets AFX_IDW_PANE_FIRST + kMaxPanes.
    return AFX_IDW_PANE_FIRST + static_cast<UINT>(row * kMaxPanes + col);
}

HWND CSplitterWnd::GetPaneWindow(int row, int col) const
{
    if (m_hWnd == nullptr || !IsValidPane(row, col))
        return nullptr;
    // The panes are asked for on every idle pass, and under Wine a search among the
    // children is a round trip to the server: the pane found last is checked first,
    // with questions the process answers itself.
    const UINT id = IdFromRowCol(row, col);
    HWND& found = m_foundPanes[static_cast<size_t>(row * GetColumnCount() + col)];
    // A cached handle is reused only while it is still a window, a child of this splitter, and
    // holds the cell's ID. A destroyed pane whose handle was reused, or a pane moved elsewhere,
    // fails these checks.
    if (found != nullptr && ::IsWindow(found) && ::GetParent(found) == m_hWnd &&
        static_cast<UINT>(::GetDlgCtrlID(found)) == id)
        return found;
    // A miss leaves null in the cache, so the next call searches again.
    found = ::GetDlgItem(m_hWnd, static_cast<int>(id));
    return found;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    return FromHandlePermanent(GetPaneWindow(row, col));
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int minimum)
{
    if (row >= 0 && row < GetRowCount()) {
        m_rows[row].ideal = std::max(0, ideal);
        m_rows[row].minimum = std::max(0, minimum);
    }
}

void CSplitterWnd::SetColumnInfo(int col, int ideal, int minimum)
{
    if (col >= 0 && col < GetColumnCount()) {
        m_cols[col].ideal = std::max(0, ideal);
        m_cols[col].minimum = std::max(0, minimum);
    }
}

void CSplitterWnd::GetRowInfo(int row, int& current, int& minimum) const
{
    // An out-of-range index reports zeros.
    current = minimum = 0;
    if (row >= 0 && row < GetRowCount()) {
        current = m_rows[row].current;
        minimum = m_rows[row].minimum;
    }
}

void CSplitterWnd::GetColumnInfo(int col, int& current, int& minimum) const
{
    current = minimum = 0;
    if (col >= 0 && col < GetColumnCount()) {
        current = m_cols[col].current;
        minimum = m_cols[col].minimum;
    }
}

// Every track but the last takes its ideal size, capped so that the later tracks can still reach
// their minimums, then raised to its own minimum, and never more than what remains. The last track
// takes the rest. Example: 200 pixels after bars, ideals 100 and 100, minimums 0, 0, 30: the first
// gets min(100, 200 - 30) = 100, the second min(100, 100 - 30) = 70, and the last 30.
void CSplitterWnd::LayoutTracks(std::vector<Track>& tracks, int length)
{
    const int count = static_cast<int>(tracks.size());
    // Each gap between tracks takes kBarSize. A client area too small for the bars leaves 0 for
    // every track.
    int remaining = std::max(0, length - (count - 1) * kBarSize);
    for (int i = 0; i + 1 < count; ++i) {
        int laterMinimums = 0;
        for (int j = i + 1; j < count; ++j)
            laterMinimums += tracks[j].minimum;
        int size = std::min(tracks[i].ideal, remaining - laterMinimums);
        size = std::clamp(std::max(size, tracks[i].minimum), 0, remaining);
        tracks[i].current = size;
        remaining -= size;
    }
    tracks[count - 1].current = remaining;
}

int CSplitterWnd::TrackStart(const std::vector<Track>& tracks, int index)
{
    // A track starts after all earlier tracks and their bars; RecalcLayout advances x and y the
    // same way.
    int start = 0;
    for (int i = 0; i < index; ++i)
        start += tracks[i].current + kBarSize;
    return start;
}

void CSplitterWnd::RecalcLayout()
{
    if (m_hWnd == nullptr)
        return;
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    LayoutTracks(m_rows, client.bottom);
    LayoutTracks(m_cols, client.right);

    // BeginDeferWindowPos and DeferWindowPos return null on failure; from then on, each remaining
    // pane is moved at once with SetWindowPos.
    HDWP hdwp = ::BeginDeferWindowPos(GetRowCount() * GetColumnCount());
    for (int row = 0, y = 0; row < GetRowCount(); y += m_rows[row].current + kBarSize, ++row) {
        for (int col = 0, x = 0; col < GetColumnCount(); x += m_cols[col].current + kBarSize, ++col) {
            // A pane that is away (its window moved to another parent) is skipped.
            HWND pane = GetPaneWindow(row, col);
            if (pane == nullptr)
                continue;
            const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
            const int width = m_cols[col].current;
            const int height = m_rows[row].current;
            if (hdwp != nullptr)
                hdwp = ::DeferWindowPos(hdwp, pane, nullptr, x, y, width, height, flags);
            else
                ::SetWindowPos(pane, nullptr, x, y, width, height, flags);
        }
    }
    if (hdwp != nullptr)
        ::EndDeferWindowPos(hdwp);
}

CSplitterWnd::Hit CSplitterWnd::HitTestBar(POINT point) const
{
    // Each bar sits right after its track, and the last track has none. Rows are tested first, so
    // where a row bar and a column bar cross, the row bar wins.
    for (int row = 0; row + 1 < GetRowCount(); ++row) {
        int top = TrackStart(m_rows, row) + m_rows[row].current;
        if (point.y >= top && point.y < top + kBarSize)
            return {Axis::Rows, row};
    }
    for (int col = 0; col + 1 < GetColumnCount(); ++col) {
        int left = TrackStart(m_cols, col) + m_cols[col].current;
        if (point.x >= left && point.x < left + kBarSize)
            return {Axis::Columns, col};
    }
    return {};
}

void CSplitterWnd::OnLButtonDown(POINT point)
{
    Hit hit = HitTestBar(point);
    if (hit.axis == Axis::None)
        return;
    const std::vector<Track>& tracks = hit.axis == Axis::Rows ? m_rows : m_cols;
    int barStart = TrackStart(tracks, hit.index) + tracks[hit.index].current;
    // The offset stops the bar from jumping to the cursor: for a bar starting at 150, a press at
    // 152 stores 2.
    m_nGrabOffset = (hit.axis == Axis::Rows ? point.y : point.x) - barStart;
    m_drag = hit;
    ::SetCapture(m_hWnd);
}

void CSplitterWnd::OnMouseMove(POINT point)
{
    if (m_drag.axis == Axis::None)
        return;
    std::vector<Track>& tracks = m_drag.axis == Axis::Rows ? m_rows : m_cols;
    Track& before = tracks[m_drag.index];
    Track& after = tracks[m_drag.index + 1];
    // The bar moves within the room of the two tracks it divides, and neither may
    // become smaller than its minimum (the first one's minimum wins a tie).
    const int room = before.current + after.current;
    const int start = TrackStart(tracks, m_drag.index);
    // Example: with the track starting at 0, the cursor at 180 and offset 2, the size is 178. With
    // room 300 and the after-track's minimum 50, the size can be at most 250.
    int size = (m_drag.axis == Axis::Rows ? point.y : point.x) - m_nGrabOffset - start;
    size = std::max(std::min(size, room - after.minimum), before.minimum);
    // An unchanged size skips the relayout.
    if (size == before.current)
        return;
    // Only the ideals change, because RecalcLayout recomputes every current size from them. The
    // last track needs no ideal, since it always takes the remainder.
    before.ideal = size;
    // A track that is not the last keeps its far edge where it was.
    if (m_drag.index + 2 < static_cast<int>(tracks.size()))
        after.ideal = std::max(0, room - size);
    RecalcLayout();
}

void CSplitterWnd::EndDrag()
{
    if (m_drag.axis == Axis::None)
        return;
    m_drag = {};
    // Capture is released only if this window still holds it.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

LRESULT CSplitterWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Coordinates are read as signed shorts: while captured, the cursor can be left of or above
    // the client area, giving negative values.
    const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_SIZE:
        RecalcLayout();
        return 0;
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) == m_hWnd && LOWORD(lParam) == HTCLIENT) {
            POINT cursor = {};
            ::GetCursorPos(&cursor);
            ::ScreenToClient(m_hWnd, &cursor);
            // During a drag, the sizing cursor stays even when the cursor leaves the bar.
            Hit hit = m_drag.axis != Axis::None ? m_drag : HitTestBar(cursor);
            if (hit.axis != Axis::None) {
                ::SetCursor(::LoadCursorW(nullptr, hit.axis == Axis::Rows ? IDC_SIZENS : IDC_SIZEWE));
                // Returning TRUE reports the cursor as set.
                return TRUE;
            }
        }
        break;
    case WM_LBUTTONDOWN:
        OnLButtonDown(point);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(point);
        return 0;
    case WM_LBUTTONUP:
        // The drop point is applied before the drag ends.
        OnMouseMove(point);
        EndDrag();
        return 0;
    case WM_CAPTURECHANGED:
        // Capture taken away mid-drag (another window, a menu): the drag ends where it is.
        if (reinterpret_cast<HWND>(lParam) != m_hWnd)
            m_drag = {};
        return 0;
    case WM_COMMAND:
    case WM_NOTIFY:
        // The panes' controls notify their parent: pass that on to the frame, so that
        // a pane inside nested splitters notifies like a child of the frame.
        return SendToWindow(::GetParent(m_hWnd), message, wParam, lParam);
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
