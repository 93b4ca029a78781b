// Shows the wait cursor for the guard's lifetime.
#pragma once

#include <windows.h>

class CWaitCursor {
public:
    CWaitCursor() : m_previous(::SetCursor(WaitShape())) {}
    ~CWaitCursor() { ::SetCursor(m_previous); }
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
