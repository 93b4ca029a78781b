#include "framework/Thread.h"

#include <vector>

CEvent::CEvent(BOOL initiallySignalled, BOOL manualReset, const wchar_t* name)
    : m_h(::CreateEventW(nullptr, manualReset, initiallySignalled, name))
{
}

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : m_pfnProc(proc), m_pParam(param) {}

DWORD WINAPI CWinThread::ThreadStart(LPVOID selfPointer)
{
    CWinThread* self = static_cast<CWinThread*>(selfPointer);
    UINT code = self->m_pfnProc(self->m_pParam);
    if (self->m_bAutoDelete)
        delete self;
    return code;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize,
                           DWORD createFlags, LPSECURITY_ATTRIBUTES security)
{
    CWinThread* thread = new CWinThread(proc, param);
    // Start suspended so that the object is complete before the thread can delete it.
    HANDLE h = ::CreateThread(security, stackSize, &CWinThread::ThreadStart, thread,
                              createFlags | CREATE_SUSPENDED, &thread->m_nThreadID);
    if (h == nullptr) {
        delete thread;
        return nullptr;
    }
    thread->m_hThread.Reset(h);
    if (priority != THREAD_PRIORITY_NORMAL)
        ::SetThreadPriority(h, priority);
    if ((createFlags & CREATE_SUSPENDED) == 0)
        ::ResumeThread(h);
    return thread;
}

DWORD WaitPumpingSentMessages(DWORD count, const HANDLE* handles, DWORD timeout, BOOL waitAll)
{
    // Waiting for all at once (MWMO_WAITALL) would wake for a sent message only once
    // every handle is signalled, so a worker blocked in SendMessage would never end:
    // the handles are waited for one by one instead, each dropped once signalled.
    std::vector<HANDLE> pending(handles, handles + count);
    const DWORD start = ::GetTickCount();
    for (;;) {
        const DWORD elapsed = ::GetTickCount() - start;
        const DWORD remaining = timeout == INFINITE ? INFINITE : (elapsed >= timeout ? 0 : timeout - elapsed);
        const DWORD waiting = static_cast<DWORD>(pending.size());
        const DWORD result = ::MsgWaitForMultipleObjectsEx(waiting, pending.data(), remaining, QS_SENDMESSAGE, 0);
        if (result == WAIT_OBJECT_0 + waiting) {
            // A sent message is waiting: PeekMessage delivers it without removing posted ones.
            MSG msg;
            ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        if (!waitAll || result >= WAIT_OBJECT_0 + waiting)
            return result;  // the one signalled, a timeout or a failure
        pending.erase(pending.begin() + (result - WAIT_OBJECT_0));
        if (pending.empty())
            return WAIT_OBJECT_0;
    }
}
