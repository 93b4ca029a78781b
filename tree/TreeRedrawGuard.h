// Turns a tree control's redrawing off while code changes many items at once: Wine's
// tree repaints after every insertion while redrawing is on, which makes a bulk fill
// thousands of times slower. Guards nest: only the outermost one switches redrawing,
// and turning it back on repaints the control once.
#pragma once

#include <windows.h>

class CTreeRedrawGuard {
public:
    // depth: the control's nesting counter, kept by its owner.
    CTreeRedrawGuard(HWND tree, int& depth) : m_hTree(tree), m_depth(depth)
    {
        if (m_depth++ == 0)
            ::SendMessageW(m_hTree, WM_SETREDRAW, FALSE, 0);
    }
    ~CTreeRedrawGuard()
    {
        if (--m_depth == 0) {
            ::SendMessageW(m_hTree, WM_SETREDRAW, TRUE, 0);
            ::InvalidateRect(m_hTree, nullptr, TRUE);
        }
    }
    CTreeRedrawGuard(const CTreeRedrawGuard&) = delete;
    CTreeRedrawGuard& operator=(const CTreeRedrawGuard&) = delete;

private:
    HWND m_hTree;
    int& m_depth;
};

// Sets a flag for the guard's lifetime and restores its earlier value after.
class CFlagGuard {
public:
    CFlagGuard(BOOL& flag, BOOL value) : m_flag(flag), m_previous(flag) { m_flag = value; }
    ~CFlagGuard() { m_flag = m_previous; }
    CFlagGuard(const CFlagGuard&) = delete;
    CFlagGuard& operator=(const CFlagGuard&) = delete;

private:
    BOOL& m_flag;
    BOOL m_previous;
};
