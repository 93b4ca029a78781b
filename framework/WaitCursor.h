// Shows the wait cursor for the guard's lifetime.
#pragma once

#include <windows.h>

class CWaitCursor {
public:
    CWaitCursor() : m_previous(::SetCursor(WaitShape())) {}
    // The thread's last error is kept: a function often sets it just before its guard ends.
    ~CWaitCursor()
    {
        const DWORD error = ::GetLastError();
        ::SetCursor(m_previous);
        ::SetLastError(error);
    }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() { ::SetCursor(WaitShape()); }

private:
    // A shared system cursor, loaded once: each load costs the system round trips.
    static HCURSOR WaitShape()
    {
        static const HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
        return wait;
    }

    HCURSOR m_previous;
};
