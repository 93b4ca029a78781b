// CStatusBar over the common status control, with one pane: the message pane that
// spans the whole bar. The frame shows its status texts there: setting the bar's
// window text (the frame's status hook does) sets the pane's text.
#pragma once

#include <windows.h>

#include <string>

#include "framework/ControlBar.h"
#include "framework/Ids.h"

class CStatusBar : public CControlBar {
public:
    // Creates the bar as a child of parent; a resizable parent gets a size grip.
    BOOL Create(HWND parent, DWORD style = WS_CHILD | WS_VISIBLE, DWORD barStyle = CBRS_BOTTOM,
                UINT id = AFX_IDW_STATUS_BAR);

    // index 0 is the message pane, the only one.
    BOOL SetPaneText(int index, const wchar_t* text);
    std::wstring GetPaneText(int index) const;

    int CalcHeight(int width) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void UpdatePane();

    int m_nHeight = 0;  // the height the control chose for its font
};
