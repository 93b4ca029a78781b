#include "framework/StatusBar.h"

#include <commctrl.h>

BOOL CStatusBar::Create(HWND parent, DWORD style, DWORD barStyle, UINT id)
{
    PrepareCreate(parent, barStyle);
    if ((::GetWindowLongW(parent, GWL_STYLE) & WS_THICKFRAME) != 0)
        style |= SBARS_SIZEGRIP;
    if (!CreateEx(0, STATUSCLASSNAMEW, nullptr, style, 0, 0, 0, 0, parent,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
        return FALSE;
    // While it is created the control sizes itself for its font; from then on the
    // frame's layout places it, and that height is the one it asks for.
    RECT rect = {};
    ::GetWindowRect(m_hWnd, &rect);
    m_nHeight = rect.bottom - rect.top;
    UpdatePane();
    return TRUE;
}

void CStatusBar::UpdatePane()
{
    // The control works out the pane's bounds from the width it has when told the
    // parts; -1 makes the one pane reach the right edge.
    int rightEdge = -1;
    SendMessage(SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&rightEdge));
}

BOOL CStatusBar::SetPaneText(int index, const wchar_t* text)
{
    if (index != 0)
        return FALSE;
    return static_cast<BOOL>(SendMessage(SB_SETTEXTW, index, reinterpret_cast<LPARAM>(text != nullptr ? text : L"")));
}

std::wstring CStatusBar::GetPaneText(int index) const
{
    if (index != 0)
        return std::wstring();
    int length = LOWORD(SendMessage(SB_GETTEXTLENGTHW, index));
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessage(SB_GETTEXTW, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

int CStatusBar::CalcHeight(int)
{
    return m_nHeight;
}

LRESULT CStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        // The control would move itself to its parent's bottom edge, below any other
        // bar there; the frame's layout has placed it already.
        UpdatePane();
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return 0;
    case WM_SETTEXT:
        return SetPaneText(0, reinterpret_cast<const wchar_t*>(lParam));
    default:
        return CControlBar::WindowProc(message, wParam, lParam);
    }
}
