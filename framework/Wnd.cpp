#include "framework/Wnd.h"

#include <commctrl.h>

#include "framework/Format.h"
#include "framework/Ids.h"
#include "framework/OleDropTarget.h"
#include "framework/ReplaceableHandler.h"

#include <exception>

#include <mutex>
#include <set>
#include <unordered_map>

namespace {

// Which object owns which window. Kept in the process, not as a window property:
// under Wine every property lookup is a round trip to the server, and this lookup
// runs for every message of every window.
class CWindowMap {
public:
    void Add(HWND hwnd, CWnd* wnd)
    {
        AcquireSRWLockExclusive(&m_lock);
        m_map[hwnd] = wnd;
        ReleaseSRWLockExclusive(&m_lock);
    }
    void Remove(HWND hwnd)
    {
        AcquireSRWLockExclusive(&m_lock);
        m_map.erase(hwnd);
        ReleaseSRWLockExclusive(&m_lock);
    }
    std::vector<HWND> Handles()
    {
        AcquireSRWLockShared(&m_lock);
        std::vector<HWND> handles;
        handles.reserve(m_map.size());
        for (const auto& entry : m_map)
            handles.push_back(entry.first);
        ReleaseSRWLockShared(&m_lock);
        return handles;
    }
    CWnd* Find(HWND hwnd)
    {
        AcquireSRWLockShared(&m_lock);
        auto it = m_map.find(hwnd);
        CWnd* wnd = it != m_map.end() ? it->second : nullptr;
        ReleaseSRWLockShared(&m_lock);
        return wnd;
    }

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
    std::unordered_map<HWND, CWnd*> m_map;
};

CWindowMap& WindowMap()
{
    // Never destroyed: windows of static objects may still go after static destruction.
    static CWindowMap* map = new CWindowMap;
    return *map;
}

// The object being created on this thread, attached at the first message of its window.
thread_local CWnd* t_creating = nullptr;

// The control whose item changes go unheard on this thread (CItemChangeMute).
thread_local HWND t_mutedControl = nullptr;

// The messages being handled on this thread, innermost first. Kept here rather than
// in the window object, so that a window deleted while it handles a message is not
// written to afterwards.
struct DispatchFrame {
    const CWnd* wnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DispatchFrame* outer;
};
thread_local DispatchFrame* t_dispatching = nullptr;

// Keeps one message on the thread's dispatch list for its handling, whichever way
// the handling ends.
class CDispatchScope {
public:
    CDispatchScope(const CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam)
        : m_frame{wnd, message, wParam, lParam, t_dispatching}
    {
        t_dispatching = &m_frame;
    }
    ~CDispatchScope() { t_dispatching = m_frame.outer; }
    CDispatchScope(const CDispatchScope&) = delete;
    CDispatchScope& operator=(const CDispatchScope&) = delete;

private:
    DispatchFrame m_frame;
};

CReplaceableHandler<WindowExceptionHandler> g_windowExceptionHandler;

std::wstring DescribeCurrentException()
{
    try {
        throw;
    } catch (const std::exception& e) {
        std::wstring what;
        for (const char* p = e.what(); p != nullptr && *p != '\0'; ++p)
            what += static_cast<wchar_t>(static_cast<unsigned char>(*p));
        return what;
    } catch (...) {
        return L"an exception of unknown type";
    }
}

HINSTANCE ModuleInstance()
{
    return GetModuleHandleW(nullptr);
}

}  // namespace

CWnd::~CWnd()
{
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        if (m_pfnSuper != nullptr)
            UnsubclassWindow();
        else {
            HWND hwnd = m_hWnd;
            WindowMap().Remove(hwnd);
            m_hWnd = nullptr;
            ::DestroyWindow(hwnd);
        }
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    if (hwnd == nullptr)
        return nullptr;
    return WindowMap().Find(hwnd);
}

std::vector<HWND> CWnd::GetPermanentHandles()
{
    return WindowMap().Handles();
}

HCURSOR CWnd::ArrowCursor()
{
    // A shared system cursor: the handle stays valid for the whole process.
    static const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    return arrow;
}

const wchar_t* CWnd::RegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    // One class per combination; the names live as long as the process.
    static std::mutex lock;
    static std::set<std::wstring> names;
    std::wstring name = Format(L"TolvarenWnd:%x:%p:%p:%p", classStyle, cursor, background, icon);
    std::lock_guard<std::mutex> guard(lock);
    auto it = names.find(name);
    if (it != names.end())
        return it->c_str();
    WNDCLASSEXW wc = {sizeof(wc)};
    wc.style = classStyle;
    wc.lpfnWndProc = &CWnd::WndProcThunk;
    wc.hInstance = ModuleInstance();
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name.c_str();
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    return names.insert(name).first->c_str();
}

BOOL CWnd::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menuOrId, LPVOID param)
{
    CWnd* previous = t_creating;
    t_creating = this;
    HWND hwnd = CreateWindowExW(exStyle, className, windowName, style, x, y, width, height, parent,
                                menuOrId, ModuleInstance(), param);
    t_creating = previous;
    if (hwnd == nullptr)
        return FALSE;
    if (m_hWnd == nullptr) {
        // A class of another window procedure (a common control): subclass it now.
        return SubclassWindow(hwnd);
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (hwnd == nullptr || m_hWnd != nullptr || FromHandlePermanent(hwnd) != nullptr)
        return FALSE;
    m_hWnd = hwnd;
    WindowMap().Add(hwnd, this);
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::WndProcThunk)));
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, HWND parent)
{
    return SubclassWindow(::GetDlgItem(parent, id));
}

HWND CWnd::UnsubclassWindow()
{
    HWND hwnd = m_hWnd;
    if (hwnd == nullptr)
        return nullptr;
    if (m_pfnSuper != nullptr)
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    WindowMap().Remove(hwnd);
    m_pfnSuper = nullptr;
    m_hWnd = nullptr;
    return hwnd;
}

std::wstring GetWindowTextOf(HWND hwnd)
{
    int length = ::GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    length = ::GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return text;
}

std::wstring CWnd::GetWindowText() const
{
    return GetWindowTextOf(m_hWnd);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    for (const DispatchFrame* frame = t_dispatching; frame != nullptr; frame = frame->outer) {
        if (frame->wnd == this)
            return DefWindowProcW(frame->message, frame->wParam, frame->lParam);
    }
    return 0;
}

LRESULT CWnd::DefWindowProcW(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper != nullptr)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

void CWnd::PostNcDestroy()
{
}

LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The framework's own business, whatever the window's procedure handles.
    if (message == WM_REGISTERDROPTARGET) {
        COleDropTarget::RegisterWaiting(m_hWnd);
        return 0;
    }
    CDispatchScope scope(this, message, wParam, lParam);
    return WindowProc(message, wParam, lParam);
}

WindowExceptionHandler SetWindowExceptionHandler(WindowExceptionHandler handler)
{
    return g_windowExceptionHandler.Set(std::move(handler));
}

void ReportWindowException(UINT message) noexcept
{
    try {
        const std::wstring what = DescribeCurrentException();
        if (WindowExceptionHandler handler = g_windowExceptionHandler.Get()) {
            handler(message, what);
            return;
        }
        ::OutputDebugStringW(Format(L"Tolvaren: message 0x%04x: %s\n", message, what.c_str()).c_str());
    } catch (...) {
        // Reporting must not throw out of the window procedure either.
    }
}

LRESULT CWnd::SendToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd != nullptr && ::GetWindowThreadProcessId(hwnd, nullptr) == ::GetCurrentThreadId() &&
        reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == &CWnd::WndProcThunk)
        return WndProcThunk(hwnd, message, wParam, lParam);
    return ::SendMessageW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK CWnd::WndProcThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    try {
        return HandleMessage(hwnd, message, wParam, lParam);
    } catch (...) {
        ReportWindowException(message);
    }
    // The handler may have destroyed the object: find it afresh for its default.
    if (CWnd* wnd = FromHandlePermanent(hwnd))
        return wnd->DefWindowProcW(message, wParam, lParam);
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CWnd::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Answered before the window is looked up: a bulk change sends two per row.
    if (message == WM_NOTIFY && CItemChangeMute::IsMuted(reinterpret_cast<const NMHDR*>(lParam)))
        return 0;
    CWnd* wnd = FromHandlePermanent(hwnd);
    if (wnd == nullptr && t_creating != nullptr && t_creating->m_hWnd == nullptr) {
        wnd = t_creating;
        wnd->m_hWnd = hwnd;
        WindowMap().Add(hwnd, wnd);
    }
    if (wnd == nullptr)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);

    if (message == WM_NCDESTROY) {
        // The window is gone whatever its handler does: the object is let go of in any case.
        LRESULT result = 0;
        try {
            result = wnd->Dispatch(message, wParam, lParam);
        } catch (...) {
            ReportWindowException(message);
        }
        WNDPROC super = wnd->m_pfnSuper;
        if (super != nullptr)
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
        WindowMap().Remove(hwnd);
        wnd->m_hWnd = nullptr;
        wnd->m_pfnSuper = nullptr;
        wnd->PostNcDestroy();
        return result;
    }
    return wnd->Dispatch(message, wParam, lParam);
}

CItemChangeMute::CItemChangeMute(HWND control) : m_hPrevious(t_mutedControl)
{
    t_mutedControl = control;
}

CItemChangeMute::~CItemChangeMute()
{
    t_mutedControl = m_hPrevious;
}

BOOL CItemChangeMute::IsMuted(const NMHDR* header)
{
    return header != nullptr && t_mutedControl != nullptr && header->hwndFrom == t_mutedControl &&
           (header->code == LVN_ITEMCHANGING || header->code == LVN_ITEMCHANGED);
}
