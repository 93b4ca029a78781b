// CChngMntr: watches the whole tree of one root key and tells a window, by sending
// it g_uRegKeyChangeMsg, once changes there have settled for 300 ms.
//
// A monitor lives on the heap and belongs to its thread from StartMonitorThread on:
// the thread deletes it when it ends, which happens when g_evAppExit is set or the
// notification cannot be armed (a root name that matches no root ends at once).
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "framework/Thread.h"

class CChngMntr {
public:
    // notifyWnd: the window that receives the messages; root: a root key name.
    CChngMntr(HWND notifyWnd, const wchar_t* root);
    virtual ~CChngMntr();
    CChngMntr(const CChngMntr&) = delete;
    CChngMntr& operator=(const CChngMntr&) = delete;

    // Asks the registry to signal m_event at the next change anywhere below the
    // root (names, values, security). FALSE when there is no root or it refuses.
    BOOL Arm();

    HKEY m_hKey;             // the root's predefined handle; null when the name matches no root
    std::wstring m_strRoot;  // the root name as given; the views read it when notified
    HWND m_hNotifyWnd;
    // Signalled by the registry on a change. Manual reset, reset by the monitor's
    // thread as it takes the change: whether a change waits can then be seen from
    // outside without taking it (AreMonitorsQuiet).
    CEvent m_event{FALSE, TRUE};
    BOOL m_bArmed = FALSE;   // armed by StartMonitorThread before its thread runs
    // TRUE from the moment the thread takes a change until it has told the window.
    std::atomic<bool> m_bBusy{false};
};

// TRUE when no started monitor has a change waiting, settling or being reported:
// every change made so far has reached the window that the monitors tell. (A test
// waits for this, with its windows' messages handled, before it looks at a pane.)
BOOL AreMonitorsQuiet();

// Starts the monitor's thread and hands the monitor over to it; when no thread can
// be started the monitor is deleted and the result is FALSE. The thread's handle is
// kept for WaitForMonitorThreads.
BOOL StartMonitorThread(CChngMntr* monitor);
// The same for several monitors, watched by one thread (up to 63 a thread): each is
// armed before the call returns and reports its own changes, settled on its own.
BOOL StartMonitorThreads(const std::vector<CChngMntr*>& monitors);

// The monitor thread; its parameter is the monitor. Returns 3599.
UINT __cdecl ChangeMonitorThreadProc(LPVOID param);

// Once g_evAppExit is set, waits up to timeout for every monitor thread to end,
// handling messages sent to this thread's windows meanwhile (a monitor may be
// blocked sending to them). TRUE when none is left; threads still running after the
// time-out stay listed and the result is FALSE. Without g_evAppExit set the monitors
// never end: FALSE at once.
BOOL WaitForMonitorThreads(DWORD timeout);
