/*
 * Holds the behaviour shared by bars. Showing and hiding goes through the rebar band when the bar
 * sits in one. On WM_SIZEPARENT a bar sizes itself against the frame's free rectangle. At idle it
 * updates its items from the nearest command target, and Enter in one of its controls becomes the
 * owner's IDOK. FindBars walks the window tree, descending only through bars; FromId and the
 * saving and loading of bar state build on it. The owner and bar style set by PrepareCreate decide
 * where commands go and which edge a bar takes.
 */
#include "framework/ControlBar.h"

#include <commctrl.h>

#include <algorithm>

#include "framework/CmdTarget.h"
#include "framework/FrameWnd.h"
#include "framework/Ids.h"

int FindRebarBand(HWND rebar, HWND child)
{
    wchar_t className[64] = L"";
    // Bands are looked up only in a window of the rebar class, with the class name compared
    // without regard to case.
    if (rebar == nullptr || child == nullptr || ::GetClassNameW(rebar, className, 64) == 0 ||
        _wcsicmp(className, REBARCLASSNAMEW) != 0)
        return -1;
    // A band is matched by its child window, and a band whose info request fails is skipped.
    int count = static_cast<int>(::SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        REBARBANDINFOW info = {sizeof(info)};
        info.fMask = RBBIM_CHILD;
        if (::SendMessageW(rebar, RB_GETBANDINFOW, index, reinterpret_cast<LPARAM>(&info)) &&
            info.hwndChild == child)
            return index;
    }
    return -1;
}

CControlBar::~CControlBar()
{
    // IsWindow guards against a window that was already destroyed along with its parent.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
}

BOOL CControlBar::IsVisible() const
{
    return m_hWnd != nullptr && (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void CControlBar::Show(BOOL show)
{
    if (m_hWnd == nullptr)
        return;
    // For a bar inside a rebar, the parent is the rebar rather than the frame.
    HWND parent = ::GetParent(m_hWnd);
    int band = FindRebarBand(parent, m_hWnd);
    if (band >= 0) {
        // The rebar shows the child with its band and changes its own height, which
        // makes it ask the frame for a new layout.
        ::SendMessageW(parent, RB_SHOWBAND, band, show);
        ::ShowWindow(m_hWnd, show ? SW_SHOWNOACTIVATE : SW_HIDE);
        return;
    }
    ::ShowWindow(m_hWnd, show ? SW_SHOWNOACTIVATE : SW_HIDE);
    // Outside a rebar, nothing else notices the change, so the frame is asked to lay out again.
    RequestLayout();
}

CCmdTarget* CControlBar::GetCommandTarget() const
{
    // The owner is tried first. Windows without a permanent framework object, or that are not
    // command targets, are passed over on the way up.
    HWND start = m_hWndOwner != nullptr ? m_hWndOwner : ::GetParent(m_hWnd);
    for (HWND hwnd = start; hwnd != nullptr; hwnd = ::GetParent(hwnd)) {
        if (CCmdTarget* target = dynamic_cast<CCmdTarget*>(FromHandlePermanent(hwnd)))
            return target;
    }
    return nullptr;
}

void CControlBar::OnUpdateCmdUI(CCmdTarget*, BOOL)
{
}

namespace {

bool IsDroppedComboBox(HWND hwnd)
{
    wchar_t className[32] = L"";
    if (::GetClassNameW(hwnd, className, 32) == 0 ||
        (_wcsicmp(className, WC_COMBOBOXW) != 0 && _wcsicmp(className, WC_COMBOBOXEXW) != 0))
        return false;
    return ::SendMessageW(hwnd, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

}  // namespace

BOOL CControlBar::PreTranslateMessage(MSG* msg)
{
    // Only Enter pressed in a descendant of this bar is handled, and only for a bar that has an
    // owner.
    if (msg->message != WM_KEYDOWN || msg->wParam != VK_RETURN || m_hWndOwner == nullptr ||
        !::IsChild(m_hWnd, msg->hwnd))
        return FALSE;
    // A control that wants all keys or this message, such as a multi-line edit, keeps Enter.
    if ((::SendMessageW(msg->hwnd, WM_GETDLGCODE, VK_RETURN, 0) & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) != 0)
        return FALSE;
    // Every window between the focused control and the bar is checked: a combo box with its list
    // open needs Enter to close the list.
    for (HWND hwnd = msg->hwnd; hwnd != nullptr && hwnd != m_hWnd; hwnd = ::GetParent(hwnd)) {
        if (IsDroppedComboBox(hwnd))
            return FALSE;
    }
    ::SendMessageW(m_hWndOwner, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    // TRUE keeps the key from also reaching the control.
    return TRUE;
}

namespace {

// Each step among the windows is a round trip to the server under Wine, so only the
// bars are looked into: the panes and the controls inside them hold no bars.
void CollectBars(HWND parent, std::vector<CControlBar*>& bars)
{
    for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // Children that are not bars are never descended into. A bar's children are collected
        // right after it, which gives the parent-before-child order.
        if (CControlBar* bar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(child))) {
            bars.push_back(bar);
            CollectBars(child, bars);
        }
    }
}

}  // namespace

std::vector<CControlBar*> CControlBar::FindBars(HWND frame)
{
    std::vector<CControlBar*> bars;
    if (frame != nullptr)
        CollectBars(frame, bars);
    return bars;
}

CControlBar* CControlBar::FromId(HWND frame, UINT id)
{
    for (CControlBar* bar : FindBars(frame)) {
        if (bar->GetDlgCtrlID() == id)
            return bar;
    }
    return nullptr;
}

void CControlBar::PrepareCreate(HWND owner, DWORD barStyle)
{
    m_hWndOwner = owner;
    m_dwBarStyle = barStyle;
}

void CControlBar::RequestLayout() const
{
    if (m_hWnd == nullptr)
        return;
    // When the parent is not a frame, no layout is requested.
    if (CFrameWnd* frame = dynamic_cast<CFrameWnd*>(FromHandlePermanent(::GetParent(m_hWnd))))
        frame->RecalcLayout();
}

void CControlBar::OnSizeParent(void* param)
{
    auto* params = static_cast<SIZEPARENTPARAMS*>(param);
    RECT& free = params->rect;
    const bool top = (m_dwBarStyle & CBRS_ALIGN_TOP) != 0;
    // A bar with neither alignment style takes no strip and is not moved.
    if (!top && (m_dwBarStyle & CBRS_ALIGN_BOTTOM) == 0)
        return;
    int width = std::max(0, static_cast<int>(free.right - free.left));
    int room = std::max(0, static_cast<int>(free.bottom - free.top));
    // The height is clamped to the room that is left: with a free rectangle 30 high and CalcHeight
    // returning 40, the bar gets 30 and leaves no room for later bars.
    int height = std::clamp(CalcHeight(width), 0, room);
    // A bottom bar sits its height above the free bottom: with free.bottom at 600 and a height of
    // 22, y is 578 and free.bottom becomes 578.
    int y = top ? free.top : free.bottom - height;
    if (top)
        free.top += height;
    else
        free.bottom -= height;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // Inside a deferred batch the move joins the batch; otherwise it is applied at once.
    if (params->hdwp != nullptr)
        params->hdwp = ::DeferWindowPos(params->hdwp, m_hWnd, nullptr, free.left, y, width, height, flags);
    else
        ::SetWindowPos(m_hWnd, nullptr, free.left, y, width, height, flags);
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZEPARENT:
        OnSizeParent(reinterpret_cast<void*>(lParam));
        return 0;
    case WM_IDLEUPDATECMDUI:
        // Hidden bars skip the update; wParam carries the flag for disabling items that have no
        // handler.
        if (IsVisible())
            OnUpdateCmdUI(GetCommandTarget(), static_cast<BOOL>(wParam));
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
