// CWnd: the one window dispatch of the framework. Every window the program owns
// (frame, views, splitters, dialogs, subclassed controls) goes through
// CWnd::WindowProc, which a class overrides to handle its messages.
#pragma once

#include <windows.h>

#include "framework/CmdTarget.h"

#include <functional>
#include <string>
#include <vector>

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The CWnd that owns a window through this dispatch, or null.
    static CWnd* FromHandlePermanent(HWND hwnd);
    // Every window that has one, on any thread, in no particular order.
    static std::vector<HWND> GetPermanentHandles();

    // The system's arrow cursor, loaded once: every load asks the system for the
    // display's settings again, a dozen round trips to the server under Wine.
    static HCURSOR ArrowCursor();

    // Registers (once) a window class that uses the framework's window procedure.
    static const wchar_t* RegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr,
                                           HBRUSH background = nullptr, HICON icon = nullptr);

    // Creates a window of a class registered with RegisterWndClass, or of any other
    // class (a common control), which is then subclassed.
    BOOL CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style,
                  int x, int y, int width, int height, HWND parent, HMENU menuOrId,
                  LPVOID param = nullptr);
    BOOL DestroyWindow();

    // Routes an existing window's messages through this object.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, HWND parent);
    HWND UnsubclassWindow();

    // The message being handled; Default() passes it on to the original procedure.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default();
    LRESULT DefWindowProcW(UINT message, WPARAM wParam, LPARAM lParam);

    // Called for messages before they are dispatched (accelerators, dialog keys).
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Called after the window received WM_NCDESTROY; m_hWnd is already null.
    virtual void PostNcDestroy();

    // Thin conveniences.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }
    void SetWindowText(const wchar_t* text) { ::SetWindowTextW(m_hWnd, text); }
    std::wstring GetWindowText() const;
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsWindow() const { return m_hWnd != nullptr && ::IsWindow(m_hWnd); }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }

    // Sends a message to a window of this thread and returns its answer. A window whose
    // procedure is the framework's own gets it by a direct call to that procedure, the
    // call the system's sending would end in; any other window through the system.
    // (Notifications handed up through nested windows, one per row of a list being
    // filled, cost the system's sending several milliseconds a thousand rows.)
    static LRESULT SendToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // The window procedure of every window of the framework. No exception leaves it:
    // one thrown by a handler is reported (SetWindowExceptionHandler) and the
    // message gets its default answer, since unwinding through the system's code
    // is undefined.
    static LRESULT CALLBACK WndProcThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    WNDPROC m_pfnSuper = nullptr;  // the original procedure of a subclassed window

    friend class CDialog;
};

// While code changes a state of many items of a list view at once (cut marks, not a
// selection), the control tells its parent of every row: LVN_ITEMCHANGING and
// LVN_ITEMCHANGED, each routed through the splitters and the frame back to the view.
// A view that wants none of them holds this guard over the change: every window of
// the framework answers them at once (0, the change allowed), before any lookup or
// routing. Other notifications of the control go their usual way. An inner guard
// mutes its control in place of the outer one's until it ends. The control's
// thread only.
class CItemChangeMute {
public:
    explicit CItemChangeMute(HWND control);
    ~CItemChangeMute();
    CItemChangeMute(const CItemChangeMute&) = delete;
    CItemChangeMute& operator=(const CItemChangeMute&) = delete;

    // TRUE for an item change of the control muted on this thread.
    static BOOL IsMuted(const NMHDR* header);

private:
    HWND m_hPrevious;
};

// Told of an exception that a message handler let escape: the message and a
// description of the exception. The default handler writes to the debugger.
using WindowExceptionHandler = std::function<void(UINT message, const std::wstring& what)>;
// Installs a handler (empty: the default) and returns the previous one.
WindowExceptionHandler SetWindowExceptionHandler(WindowExceptionHandler handler);
// Reports the exception being handled (call from a catch block only).
void ReportWindowException(UINT message) noexcept;

// The window's text, whole ("" for a window without one).
std::wstring GetWindowTextOf(HWND hwnd);
