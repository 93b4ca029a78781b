#include "registry/ChngMntr.h"

#include "core/AppExit.h"
#include "core/Messages.h"
#include "framework/Handles.h"
#include "registry/RegKeyPath.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr UINT kMonitorExitCode = 3599;
// Changes closer together than this are reported once, after the last of them.
constexpr DWORD kSettleTime = 300;
// Subkeys added or deleted, values added, changed or deleted, security changed.
constexpr DWORD kNotifyFilter = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_SECURITY;

// Handles of the monitor threads started and not yet waited for. The monitors
// themselves stay their threads' own; only the handles are kept, for shutdown.
class CMonitorThreadList {
public:
    void Add(CHandle thread)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Monitors that already ended (arming failed) need no wait.
        std::erase_if(m_threads, [](const CHandle& h) { return ::WaitForSingleObject(h.Get(), 0) == WAIT_OBJECT_0; });
        m_threads.push_back(std::move(thread));
    }
    std::vector<CHandle> TakeAll()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return std::exchange(m_threads, {});
    }
    void PutBack(std::vector<CHandle>& threads)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (CHandle& thread : threads)
            m_threads.push_back(std::move(thread));
        threads.clear();
    }

private:
    std::mutex m_lock;
    std::vector<CHandle> m_threads;
};

CMonitorThreadList& MonitorThreads()
{
    static CMonitorThreadList list;
    return list;
}

// The monitors whose threads run, for AreMonitorsQuiet. A thread leaves the list
// before it deletes its monitor.
struct CLiveMonitors {
    std::mutex lock;
    std::vector<CChngMntr*> monitors;
};

CLiveMonitors& LiveMonitors()
{
    static CLiveMonitors live;
    return live;
}

void AddLiveMonitor(CChngMntr* monitor)
{
    std::lock_guard<std::mutex> guard(LiveMonitors().lock);
    LiveMonitors().monitors.push_back(monitor);
}

void RemoveLiveMonitor(CChngMntr* monitor)
{
    std::lock_guard<std::mutex> guard(LiveMonitors().lock);
    std::erase(LiveMonitors().monitors, monitor);
}

// Takes the change that woke the monitor: busy first, then the event reset, so
// that an observer who sees the event clear sees the monitor busy.
void TakeChange(CChngMntr* monitor)
{
    monitor->m_bBusy = true;
    monitor->m_event.ResetEvent();
}

enum class WaitResult { Exit, Change, Quiet, Failed };

// handles: {g_evAppExit, the monitor's event}, in this order, so that the exit
// event wins when both are signalled.
WaitResult WaitForExitOrChange(const HANDLE* handles, DWORD timeout)
{
    switch (::WaitForMultipleObjects(2, handles, FALSE, timeout)) {
    case WAIT_OBJECT_0:
        return WaitResult::Exit;
    case WAIT_OBJECT_0 + 1:
        return WaitResult::Change;
    case WAIT_TIMEOUT:
        return WaitResult::Quiet;
    default:
        return WaitResult::Failed;
    }
}

// Re-arms and waits until kSettleTime passes without a further change. TRUE when
// the changes should be reported; FALSE when the monitor is to end.
BOOL Settle(CChngMntr* monitor, const HANDLE* handles)
{
    for (;;) {
        if (!monitor->Arm())
            return TRUE;  // report what was seen; the arming after the report decides the end
        switch (WaitForExitOrChange(handles, kSettleTime)) {
        case WaitResult::Quiet:
            return TRUE;
        case WaitResult::Change:
            TakeChange(monitor);
            break;
        case WaitResult::Exit:
        case WaitResult::Failed:  // only with an invalid handle: ending beats spinning
            return FALSE;
        }
    }
}

void Notify(CChngMntr* monitor)
{
    // Sent, not posted: the monitor stays valid while the window handles it.
    if (::IsWindow(monitor->m_hNotifyWnd))
        ::SendMessageW(monitor->m_hNotifyWnd, g_uRegKeyChangeMsg, REGKEYCHANGE_WPARAM, reinterpret_cast<LPARAM>(monitor));
}

}  // namespace

CChngMntr::CChngMntr(HWND notifyWnd, const wchar_t* root)
    : m_hKey(RootKeyFromName(root != nullptr ? root : L"")),
      m_strRoot(root != nullptr ? root : L""),
      m_hNotifyWnd(notifyWnd)
{
}

CChngMntr::~CChngMntr() = default;

BOOL CChngMntr::Arm()
{
    if (m_hKey == nullptr)
        return FALSE;
    return ::RegNotifyChangeKeyValue(m_hKey, TRUE, kNotifyFilter, m_event.Get(), TRUE) == ERROR_SUCCESS;
}

UINT __cdecl ChangeMonitorThreadProc(LPVOID param)
{
    CChngMntr* monitor = static_cast<CChngMntr*>(param);
    const HANDLE handles[2] = {g_evAppExit.Get(), monitor->m_event.Get()};
    BOOL armed = monitor->m_bArmed || monitor->Arm();
    // A failed wait, like the exit event, ends the monitor instead of spinning.
    while (armed && WaitForExitOrChange(handles, INFINITE) == WaitResult::Change) {
        TakeChange(monitor);
        if (!Settle(monitor, handles))
            break;
        Notify(monitor);
        armed = monitor->Arm();
        monitor->m_bBusy = false;
    }
    RemoveLiveMonitor(monitor);
    delete monitor;
    return kMonitorExitCode;
}

BOOL StartMonitorThread(CChngMntr* monitor)
{
    // Armed here, before the caller goes on: a change made right after the start
    // (the window opening at a key that another program then writes) must not fall
    // in the moment before a freshly started thread gets to arm it. The caller's
    // thread outlives the first notification (the windows' thread, or a test's).
    monitor->m_bArmed = monitor->Arm();
    AddLiveMonitor(monitor);
    // Suspended only until its handle is copied: a running thread could end and
    // free its thread object before that.
    CWinThread* thread =
        AfxBeginThread(ChangeMonitorThreadProc, monitor, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (thread == nullptr) {
        RemoveLiveMonitor(monitor);
        delete monitor;
        return FALSE;
    }
    HANDLE copy = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), thread->Handle(), ::GetCurrentProcess(), &copy, SYNCHRONIZE,
                          FALSE, 0))
        MonitorThreads().Add(CHandle(copy));
    thread->ResumeThread();
    return TRUE;
}

BOOL WaitForMonitorThreads(DWORD timeout)
{
    if (!IsAppExiting())
        return FALSE;
    // Waited for outside the lock: a message handled meanwhile may start a monitor.
    std::vector<CHandle> threads = MonitorThreads().TakeAll();
    std::vector<CHandle> running;
    const DWORD start = ::GetTickCount();
    for (CHandle& thread : threads) {
        const DWORD elapsed = ::GetTickCount() - start;
        const DWORD remaining = timeout == INFINITE ? INFINITE : (elapsed >= timeout ? 0 : timeout - elapsed);
        const HANDLE h = thread.Get();
        if (WaitPumpingSentMessages(1, &h, remaining) != WAIT_OBJECT_0)
            running.push_back(std::move(thread));
    }
    const BOOL allEnded = running.empty();
    MonitorThreads().PutBack(running);
    return allEnded;  // the handles of ended threads close with `threads`
}

BOOL AreMonitorsQuiet()
{
    std::lock_guard<std::mutex> guard(LiveMonitors().lock);
    for (CChngMntr* monitor : LiveMonitors().monitors) {
        // The event before the flag: the thread sets the flag before it resets the event.
        if (monitor->m_event.IsSet() || monitor->m_bBusy)
            return FALSE;
    }
    return TRUE;
}
