// Counts the label-edit starts that a tree control asks its parent about: every
// one, admitted or refused, including the control's own after a click.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace testsupport {

class LabelEditSpy {
public:
    explicit LabelEditSpy(HWND tree) : m_parent(GetParent(tree))
    {
        SetWindowSubclass(m_parent, &LabelEditSpy::Procedure, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    ~LabelEditSpy() { RemoveWindowSubclass(m_parent, &LabelEditSpy::Procedure, 1); }
    LabelEditSpy(const LabelEditSpy&) = delete;
    LabelEditSpy& operator=(const LabelEditSpy&) = delete;

    int Asked() const { return m_asked; }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR data)
    {
        const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TVN_BEGINLABELEDITW)
            ++reinterpret_cast<LabelEditSpy*>(data)->m_asked;
        return result;
    }

    HWND m_parent;
    int m_asked = 0;
};

}  // namespace testsupport
