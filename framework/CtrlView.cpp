#include "framework/CtrlView.h"

CCtrlView::CCtrlView(const wchar_t* className) : m_strClass(className != nullptr ? className : L"")
{
}

BOOL CCtrlView::PreCreateWindow(CREATESTRUCTW& cs)
{
    cs.lpszClass = m_strClass.c_str();
    // Splitters draw no border around their panes: the control brings its own edge.
    cs.style &= ~WS_BORDER;
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return CView::PreCreateWindow(cs);
}

BOOL CCtrlView::OnNotify(NMHDR* header, LRESULT* result)
{
    return OnNotifyMsg(header, TRUE, result);
}

BOOL CCtrlView::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result)
{
    if (message != WM_NOTIFY || lParam == 0)
        return FALSE;
    return OnNotify(reinterpret_cast<NMHDR*>(lParam), result);
}

LRESULT CCtrlView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
        // The system's WM_MOUSEACTIVATE (handled by CView) comes only with a click of
        // the real mouse; a press sent by code must make this pane the one that gets
        // the commands as well, and before the control notifies about the press.
        CFrameWnd* frame = GetParentFrame();
        if (frame != nullptr && frame->GetActiveView() != this)
            frame->SetActiveView(this);
        break;
    }
    default:
        break;
    }
    return CView::WindowProc(message, wParam, lParam);
}

CTreeView::CTreeView() : CCtrlView(WC_TREEVIEWW)
{
}

LRESULT CTreeView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_SETFOCUS)
        return CCtrlView::WindowProc(message, wParam, lParam);
    const BOOL outer = m_bGettingFocus;
    m_bGettingFocus = TRUE;
    const LRESULT result = CCtrlView::WindowProc(message, wParam, lParam);
    m_bGettingFocus = outer;
    return result;
}

BOOL CTreeView::OnNotify(NMHDR* header, LRESULT* result)
{
    if (m_bGettingFocus && header != nullptr && header->code == TVN_SELCHANGINGW &&
        reinterpret_cast<NMTREEVIEWW*>(header)->itemOld.hItem == nullptr) {
        *result = TRUE;  // the control's own choice on focus, not the user's
        return TRUE;
    }
    return CCtrlView::OnNotify(header, result);
}

CListView::CListView() : CCtrlView(WC_LISTVIEWW)
{
}
