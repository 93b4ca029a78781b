// CControlBar: the base of the bars along a frame's edges (toolbar, rebar, status
// bar). A bar is a child window of the frame; the frame's layout sends each visible
// child WM_SIZEPARENT, and a bar answers by taking a strip of the height it needs
// (CalcHeight) from the top or the bottom of the free rectangle. At idle the frame
// sends WM_IDLEUPDATECMDUI (wParam: disable items without a handler), and the bar
// refreshes its items through the owner frame's update handlers (OnUpdateCmdUI).
#pragma once

#include <windows.h>

#include <vector>

#include "framework/Wnd.h"

class CCmdTarget;

// Bar styles: kept apart from the window style (GetBarStyle/SetBarStyle).
constexpr DWORD CBRS_ALIGN_TOP = 0x1000;     // placed at the top of the free rectangle
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x2000;  // placed at the bottom
constexpr DWORD CBRS_TOOLTIPS = 0x0010;      // buttons show the tip part of their command string
constexpr DWORD CBRS_FLYBY = 0x0020;         // the status bar shows the prompt of the button under the pointer
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM;

// The id that stands for a separator in a toolbar's button list.
constexpr UINT ID_SEPARATOR = 0;

class CControlBar : public CWnd {
public:
    // A bar's window lives no longer than its object.
    ~CControlBar() override;

    // The height the bar needs when it spans the given width.
    virtual int CalcHeight(int width) = 0;

    // The bar's window exists and has the visible style (its parents may be hidden).
    BOOL IsVisible() const;
    // Shows or hides the bar. A bar in a rebar band shows or hides its band; a bar of
    // a frame has the frame lay itself out again.
    void Show(BOOL show);

    DWORD GetBarStyle() const { return m_dwBarStyle; }
    void SetBarStyle(DWORD style) { m_dwBarStyle = style; }
    UINT GetDlgCtrlID() const { return static_cast<UINT>(::GetDlgCtrlID(m_hWnd)); }
    // The window the bar was created for: it gets the bar's commands and status texts
    // even when the bar has since become a child of a rebar.
    HWND GetOwner() const { return m_hWndOwner; }
    // The command target whose update handlers set the bar's items: the owner, or
    // the nearest of its ancestors that routes commands.
    CCmdTarget* GetCommandTarget() const;

    // Refreshes the bar's items from the target's update handlers; the base has none.
    virtual void OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler);

    // Enter in a control of the bar (the address box's edit field) becomes the owner's
    // command IDOK, unless the control takes Enter itself (a multi-line edit, a combo
    // box whose list is open).
    BOOL PreTranslateMessage(MSG* msg) override;

    // The framework's bars of the window: its children that are bars and the bars these
    // hold (a rebar's bands), parents before children in window order; and the first
    // of them with the given id, or null.
    static std::vector<CControlBar*> FindBars(HWND frame);
    static CControlBar* FromId(HWND frame, UINT id);

protected:
    // Remembers the owner and bar style; call from a derived Create before the window exists.
    void PrepareCreate(HWND owner, DWORD barStyle);
    // Asks the frame that holds the bar (its parent, or its rebar's parent) to lay out again.
    void RequestLayout() const;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DWORD m_dwBarStyle = 0;
    HWND m_hWndOwner = nullptr;

private:
    void OnSizeParent(void* params);
};

// The index of the band of a rebar that holds the window, or -1.
int FindRebarBand(HWND rebar, HWND child);
