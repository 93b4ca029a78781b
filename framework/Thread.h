// Events, worker threads and waits that keep a window thread responsive.
#pragma once

#include <windows.h>

#include "framework/Handles.h"

class CEvent {
public:
    // manualReset: stays signalled until reset; otherwise one waiter releases it.
    explicit CEvent(BOOL initiallySignalled = FALSE, BOOL manualReset = FALSE,
                    const wchar_t* name = nullptr);
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    BOOL SetEvent() { return ::SetEvent(m_h.Get()); }
    BOOL ResetEvent() { return ::ResetEvent(m_h.Get()); }
    BOOL IsSet() const { return ::WaitForSingleObject(m_h.Get(), 0) == WAIT_OBJECT_0; }
    // TRUE when the event was signalled within the time.
    BOOL Lock(DWORD timeout = INFINITE) { return ::WaitForSingleObject(m_h.Get(), timeout) == WAIT_OBJECT_0; }
    HANDLE Get() const { return m_h.Get(); }
    operator HANDLE() const { return m_h.Get(); }

private:
    CHandle m_h;
};

typedef UINT(__cdecl* AFX_THREADPROC)(LPVOID);

// A worker thread. With m_bAutoDelete (the default) the object deletes itself when
// the thread ends; to keep it for a wait, start the thread suspended, clear the flag,
// then ResumeThread, and delete the object after the wait.
class CWinThread {
public:
    CWinThread(AFX_THREADPROC proc, LPVOID param);
    virtual ~CWinThread() = default;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    DWORD ResumeThread() { return ::ResumeThread(m_hThread.Get()); }
    BOOL SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread.Get(), priority); }
    HANDLE Handle() const { return m_hThread.Get(); }

    BOOL m_bAutoDelete = TRUE;
    DWORD m_nThreadID = 0;

private:
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD, LPSECURITY_ATTRIBUTES);
    static DWORD WINAPI ThreadStart(LPVOID self);

    AFX_THREADPROC m_pfnProc;
    LPVOID m_pParam;
    CHandle m_hThread;
};

// Starts a worker thread at the given priority; null when the thread could not start.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0,
                           LPSECURITY_ATTRIBUTES security = nullptr);

// Waits for any of the handles (or all, with waitAll) while handling the messages
// that other threads send to this thread's windows, so that a worker blocked in
// SendMessage to this thread cannot deadlock the wait. Returns as WaitForMultipleObjects.
DWORD WaitPumpingSentMessages(DWORD count, const HANDLE* handles, DWORD timeout, BOOL waitAll = FALSE);
