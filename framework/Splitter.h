// CSplitterWnd: a static splitter, a grid of panes with bars between them that the
// user drags with the mouse. A pane is whatever child window of the splitter bears
// the pane's id, AFX_IDW_PANE_FIRST + row * 16 + column: a view made by CreateView,
// or another splitter created with that id (nested splitters).
//
// Sizes: each row and column has an ideal size and a minimum. The layout gives every
// row but the last its ideal size, never less than its minimum and, where possible,
// not so much that the later rows lose their minimums; the last row takes the rest.
// Columns alike. Dragging a bar sets the ideal size of the row or column before it.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/Ids.h"
#include "framework/Wnd.h"

class CView;
struct CCreateContext;

class CSplitterWnd : public CWnd {
public:
    // Creates the splitter as a child of parent with rows x cols panes (each 1 to 16).
    BOOL CreateStatic(HWND parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE,
                      UINT id = AFX_IDW_PANE_FIRST);

    // Creates the view's window as the pane at row, col. The initial size's width
    // becomes the column's ideal width, its height the row's ideal height. The
    // splitter takes the object: a view whose window cannot be created is deleted;
    // once created, the view deletes itself with its window.
    BOOL CreateView(int row, int col, CView* view, SIZE initialSize, CCreateContext* context);

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    int GetColumnCount() const { return static_cast<int>(m_cols.size()); }
    UINT IdFromRowCol(int row, int col) const;
    // The pane's window, or null when no child bears the pane's id (yet, or any more).
    HWND GetPaneWindow(int row, int col) const;
    // The framework's object of the pane's window, or null.
    CWnd* GetPane(int row, int col) const;

    // The ideal and minimum size of a row (height) or column (width); the new sizes
    // apply at the next RecalcLayout.
    void SetRowInfo(int row, int ideal, int minimum);
    void SetColumnInfo(int col, int ideal, int minimum);
    // The current size (from the last layout) and the minimum.
    void GetRowInfo(int row, int& current, int& minimum) const;
    void GetColumnInfo(int col, int& current, int& minimum) const;

    // Places the panes in the client area from the ideal sizes.
    void RecalcLayout();
    // The thickness of the bars between panes, in pixels.
    int GetBarSize() const { return kBarSize; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static constexpr int kBarSize = 5;
    static constexpr int kMaxPanes = 16;  // the pane id leaves 16 numbers per row

    struct Track {
        int ideal = 0;
        int minimum = 0;
        int current = 0;
    };
    enum class Axis { None, Rows, Columns };
    struct Hit {
        Axis axis = Axis::None;
        int index = -1;  // the bar after this row or column
    };

    static void LayoutTracks(std::vector<Track>& tracks, int length);
    static int TrackStart(const std::vector<Track>& tracks, int index);
    Hit HitTestBar(POINT point) const;
    BOOL IsValidPane(int row, int col) const;

    void OnLButtonDown(POINT point);
    void OnMouseMove(POINT point);
    void EndDrag();

    std::vector<Track> m_rows;
    std::vector<Track> m_cols;
    mutable std::vector<HWND> m_foundPanes;  // per pane, row by row: the window last found
    Hit m_drag;             // the bar being dragged; Axis::None when none
    int m_nGrabOffset = 0;  // where in the bar the mouse took hold
};
