// CFrameWnd's help commands: the help file at the page of the window the user is
// in (F1), of the window the user clicks (Shift+F1), or at the general page.
#include "framework/FrameWnd.h"

#include "framework/App.h"
#include "framework/Document.h"

#include <windowsx.h>

namespace {

// WM_KEYF1, which the Windows headers do not name; DefWindowProc turns it into WM_HELP.
constexpr UINT kKeyF1Message = 0x004D;

}  // namespace

std::wstring CFrameWnd::GetHelpTopic(HWND) const
{
    return std::wstring();
}

void CFrameWnd::ShowHelpFor(HWND window)
{
    CWinApp* app = AfxGetApp();
    if (app != nullptr)
        app->HtmlHelp(m_hWnd, GetHelpTopic(window));
}

void CFrameWnd::OnHelpFinder()
{
    ShowHelpFor(nullptr);
}

void CFrameWnd::OnHelp()
{
    HWND focus = ::GetFocus();
    if (focus == nullptr || (focus != m_hWnd && !::IsChild(m_hWnd, focus)))
        focus = m_pActiveView != nullptr ? m_pActiveView->m_hWnd : nullptr;
    ShowHelpFor(focus);
}

void CFrameWnd::OnHelpInfo(const HELPINFO* info)
{
    HWND window = nullptr;
    if (info != nullptr && info->iContextType == HELPINFO_WINDOW)
        window = static_cast<HWND>(info->hItemHandle);
    ShowHelpFor(window);
}

void CFrameWnd::OnContextHelp()
{
    if (m_bTrackingHelp)
        return;
    HWND clicked = TrackHelpClick();
    if (clicked != nullptr)
        ShowHelpFor(clicked);
}

HWND CFrameWnd::WindowAtPoint(POINT screen) const
{
    RECT frame = {};
    if (!::GetWindowRect(m_hWnd, &frame) || !::PtInRect(&frame, screen))
        return nullptr;
    // Down from the frame through the visible children that hold the point; the
    // frame itself when the point is on its border, caption or menu.
    HWND window = m_hWnd;
    for (;;) {
        POINT client = screen;
        ::ScreenToClient(window, &client);
        HWND child = ::ChildWindowFromPointEx(window, client, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
        if (child == nullptr || child == window)
            return window;
        window = child;
    }
}

HWND CFrameWnd::TrackHelpClick()
{
    HCURSOR helpCursor = ::LoadCursorW(nullptr, IDC_HELP);
    m_bTrackingHelp = true;
    ::SetCapture(m_hWnd);
    ::SetCursor(helpCursor);
    HWND clicked = nullptr;
    MSG msg;
    // Losing the mouse to another window (WM_CAPTURECHANGED, WM_CANCELMODE) clears
    // m_bTrackingHelp while the message is dispatched.
    while (m_bTrackingHelp) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the main loop
            break;
        }
        if (got == -1)
            break;
        switch (msg.message) {
        case WM_LBUTTONDOWN:
        case WM_NCLBUTTONDOWN: {
            POINT point = {GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            if (msg.message == WM_LBUTTONDOWN)  // the other one comes in screen coordinates
                ::ClientToScreen(msg.hwnd, &point);
            clicked = WindowAtPoint(point);
            m_bTrackingHelp = false;
            break;
        }
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            m_bTrackingHelp = false;
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // A key held since before the mode (F1 repeating while the user lets go)
            // is not a new key.
            if ((HIWORD(msg.lParam) & KF_REPEAT) != 0)
                break;
            if (msg.wParam != VK_SHIFT && msg.wParam != VK_CONTROL && msg.wParam != VK_MENU)
                m_bTrackingHelp = false;
            break;
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
        case WM_SETCURSOR:
            ::SetCursor(helpCursor);
            break;
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR:
        // The system posts this as it takes the F1 key of Shift+F1 from the queue,
        // before the key reaches the accelerator that starts this mode; dispatched,
        // it would ask for help on the focus window at once.
        case kKeyF1Message:
            break;  // the mode's own input goes nowhere else
        default:
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
            break;
        }
    }
    m_bTrackingHelp = false;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    return clicked;
}
