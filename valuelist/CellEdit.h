// CCellEdit: a one-line edit control that a list pane places over one cell (a row
// and a column) to edit its text in place. It knows nothing of the registry: it
// keeps the cell's coordinates and texts, ends itself on Enter (commit), Escape (no
// commit) or loss of the focus (commit), and on a commit sends "EndCellEditMsg"
// (g_uEndCellEditMsg, core/Messages.h) to its parent while its window is being
// destroyed. The owner reads the outcome and deletes the object afterwards; the
// object never deletes itself. UI thread only.
#pragma once

#include <windows.h>

#include <string>

#include "framework/Edit.h"

class CCellEdit : public CEdit {
public:
    CCellEdit(int item, int subItem, std::wstring initText);
    // A window still open is closed without a commit.
    ~CCellEdit() override;

    // The edit window over rect (the parent's client coordinates) with the parent's
    // font, the focus, the initial text wholly selected and the caret in view.
    BOOL Create(HWND parent, const RECT& rect);
    // Destroys the window (once), which commits unless Escape ended the edit.
    void Close();
    // Reads the final text and tells the parent (sent, so the parent's handler has
    // run when this returns).
    void EndEdit();

    int GetItem() const { return m_nItem; }
    int GetSubItem() const { return m_nSubItem; }
    const std::wstring& GetText() const { return m_strText; }
    const std::wstring& GetInitText() const { return m_strInitText; }
    // Committed with a text that differs from the initial one (letter case counts).
    BOOL IsModified() const { return m_bCommit && m_strText != m_strInitText; }
    // The edit's window is alive (the edit has not ended yet).
    BOOL IsOpen() const { return IsWindow(); }

    // The styles of the edit: child, visible, border, horizontal auto-scroll.
    static constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnKeyDown(UINT key);
    void OnKillFocus();
    void OnDestroy();

    int m_nItem;
    int m_nSubItem;
    std::wstring m_strInitText;
    std::wstring m_strText;
    BOOL m_bCommit = TRUE;
    BOOL m_bFinishing = FALSE;  // the window is going: focus loss must not destroy it again
};
