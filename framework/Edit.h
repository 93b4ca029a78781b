// CEdit: a window object over the system's edit control ("EDIT"), created through
// the framework's dispatch so that a derived class handles its messages in
// WindowProc and passes the rest on with Default().
#pragma once

#include <windows.h>

#include "framework/Wnd.h"

class CEdit : public CWnd {
public:
    // Creates the edit control as a child of parent at rect (parent's client
    // coordinates) with the styles and control id given.
    BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id)
    {
        return CreateEx(0, L"EDIT", L"", style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                        parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
    }
};
