// CCtrlView and its two kinds, CTreeView and CListView: views whose window is a
// common control. The view's window is created with the control's class and goes
// through the framework's dispatch from its very first message (WM_NCCREATE,
// WM_CREATE included), so GetTreeCtrl()/GetListCtrl() is the view's own window: the
// focus the view gets is the control's, and a derived class handles the control's
// messages in WindowProc like any other view, passing the rest to the base.
//
// The control sends its notifications (WM_NOTIFY) to its parent. The frame hands
// them back to the view they came from (splitters pass them up to the frame first;
// any other parent may call AfxReflectNotify itself). The view gets them in
// OnNotify, whose base runs the command map's reflected entries:
//
//   .OnNotifyReflect(TVN_SELCHANGED, &CLeftView::OnSelChanged)
//   void CLeftView::OnSelChanged(NMHDR* header, LRESULT* result);
//
// *result starts at 0 and is what the control gets back.
//
// Styles: CCtrlView::PreCreateWindow names the control's class and gives the view a
// sunken edge; a derived class calls it and then adds its control styles to cs.style
// (TVS_HASBUTTONS..., LVS_REPORT...).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "framework/Document.h"

class CCtrlView : public CView {
public:
    explicit CCtrlView(const wchar_t* className);

    // A notification that the view's control sent to its parent, handed back. The base
    // runs the view's reflected handler for the code (OnNotifyReflect in the command
    // map). TRUE when handled; *result then goes back to the control.
    virtual BOOL OnNotify(NMHDR* header, LRESULT* result);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    // A mouse button pressed in the control makes the view the frame's active view
    // before the control acts on the press (and notifies about it).
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    std::wstring m_strClass;  // the control's window class
};

// A view over the common tree control ("SysTreeView32"). The control selects its
// first item by itself when it gets the focus with none selected; the view refuses
// that change, so that an item is selected only by the user or by code (a view
// that shows no location, such as the computer level, stays without a selection).
class CTreeView : public CCtrlView {
public:
    CTreeView();
    HWND GetTreeCtrl() const { return m_hWnd; }
    BOOL OnNotify(NMHDR* header, LRESULT* result) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    BOOL m_bGettingFocus = FALSE;  // the control is handling WM_SETFOCUS
};

// A view over the common list control ("SysListView32").
class CListView : public CCtrlView {
public:
    CListView();
    HWND GetListCtrl() const { return m_hWnd; }
};
