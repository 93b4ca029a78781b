#include "valuelist/CellEdit.h"

#include "core/Messages.h"

CCellEdit::CCellEdit(int item, int subItem, std::wstring initText)
    : m_nItem(item), m_nSubItem(subItem), m_strInitText(std::move(initText))
{
}

CCellEdit::~CCellEdit()
{
    // The owner ends an edit it wants committed before it deletes the object; a
    // window left at this point is discarded, and its messages must not reach a
    // half-destroyed object.
    if (IsWindow()) {
        m_bCommit = FALSE;
        Close();
    }
}

BOOL CCellEdit::Create(HWND parent, const RECT& rect)
{
    if (!CEdit::Create(kStyle, rect, parent, 0))
        return FALSE;
    const LRESULT font = ::SendMessageW(parent, WM_GETFONT, 0, 0);
    SendMessage(WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    ::SetFocus(m_hWnd);
    SetWindowText(m_strInitText.c_str());
    SendMessage(EM_SETSEL, 0, -1);
    SendMessage(EM_SCROLLCARET);
    return TRUE;
}

void CCellEdit::EndEdit()
{
    m_strText = GetWindowText();
    ::SendMessageW(GetParent(), g_uEndCellEditMsg, 0, 0);
}

LRESULT CCellEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN: {
        const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
        OnKeyDown(static_cast<UINT>(wParam));
        return result;
    }
    case WM_CHAR:
        // The edit beeps at the Enter and Escape characters that follow the keys
        // which ended it.
        if (wParam == VK_RETURN || wParam == VK_ESCAPE)
            return 0;
        break;
    case WM_KILLFOCUS: {
        const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
        OnKillFocus();
        return result;
    }
    case WM_DESTROY:
        OnDestroy();
        break;
    default:
        break;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

void CCellEdit::OnKeyDown(UINT key)
{
    if (key != VK_RETURN && key != VK_ESCAPE)
        return;
    m_bCommit = key == VK_RETURN;
    Close();
}

void CCellEdit::OnKillFocus()
{
    Close();
}

void CCellEdit::OnDestroy()
{
    m_bFinishing = TRUE;
    if (m_bCommit)
        EndEdit();
}

void CCellEdit::Close()
{
    if (m_bFinishing || !IsWindow())
        return;
    m_bFinishing = TRUE;
    DestroyWindow();
}
