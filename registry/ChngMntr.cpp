#include "registry/ChngMntr.h"

#include "core/AppExit.h"
#include "core/Messages.h"
#include "framework/Handles.h"
#include "registry/RegKeyPath.h"

#include <algorithm>
#include <memory>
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

namespace {

// A monitor as its thread sees it: settling from its last change until the deadline
// passes without another one.
struct CWatched {
    CChngMntr* monitor;
    bool settling = false;
    // Armed when its last change was taken, and so through the report that follows.
    bool armed = true;
    DWORD deadline = 0;
};

void EndMonitor(CChngMntr* monitor)
{
    RemoveLiveMonitor(monitor);
    delete monitor;
}

// Reports every monitor whose changes have settled; a monitor that could not be armed
// when it took its last change ends.
//
// It is not armed again after the report: it has been armed since it took its last
// change, before the window began to read, so whatever changes while the window reads
// or after signals the event and is reported in turn. Arming it again here would
// reset the event (Wine's server does so at every arming, Windows when the call
// starts) and lose a change made while the window read.
void ReportSettled(std::vector<CWatched>& watched)
{
    for (auto it = watched.begin(); it != watched.end();) {
        if (!it->settling || static_cast<LONG>(::GetTickCount() - it->deadline) < 0) {
            ++it;
            continue;
        }
        Notify(it->monitor);
        it->settling = false;
        it->monitor->m_bBusy = false;
        if (it->armed) {
            ++it;
            continue;
        }
        EndMonitor(it->monitor);
        it = watched.erase(it);
    }
}

// Time until the nearest deadline of a settling monitor; INFINITE when none settles.
DWORD TimeToNextReport(const std::vector<CWatched>& watched)
{
    DWORD timeout = INFINITE;
    const DWORD now = ::GetTickCount();
    for (const CWatched& w : watched) {
        if (!w.settling)
            continue;
        const LONG left = static_cast<LONG>(w.deadline - now);
        timeout = std::min<DWORD>(timeout, left > 0 ? static_cast<DWORD>(left) : 0);
    }
    return timeout;
}

// One thread watches its monitors until g_evAppExit is set or none can be armed.
// After a change the monitor is armed again at once and reported once kSettleTime
// has passed without a further change; that arming holds through the report.
void WatchMonitors(const std::vector<CChngMntr*>& monitors)
{
    std::vector<CWatched> watched;
    for (CChngMntr* monitor : monitors) {
        if (monitor->m_bArmed || monitor->Arm())
            watched.push_back({monitor});
        else
            EndMonitor(monitor);
    }
    std::vector<HANDLE> handles;
    while (!watched.empty()) {
        // The exit event first, so that it wins when others are signalled too.
        handles.assign(1, g_evAppExit.Get());
        for (const CWatched& w : watched)
            handles.push_back(w.monitor->m_event.Get());
        const DWORD result = ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                                      TimeToNextReport(watched));
        if (result > WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + handles.size()) {
            CWatched& changed = watched[result - WAIT_OBJECT_0 - 1];
            TakeChange(changed.monitor);
            // A monitor that cannot be armed reports what it saw at once.
            changed.armed = changed.monitor->Arm() != FALSE;
            changed.deadline = ::GetTickCount() + (changed.armed ? kSettleTime : 0);
            changed.settling = true;
        } else if (result != WAIT_TIMEOUT) {
            break;  // the exit event, or a failed wait: ending beats spinning
        }
        ReportSettled(watched);
    }
    for (const CWatched& w : watched)
        EndMonitor(w.monitor);
}

UINT __cdecl MonitorGroupThreadProc(LPVOID param)
{
    std::unique_ptr<std::vector<CChngMntr*>> monitors(static_cast<std::vector<CChngMntr*>*>(param));
    WatchMonitors(*monitors);
    return kMonitorExitCode;
}

}  // namespace

UINT __cdecl ChangeMonitorThreadProc(LPVOID param)
{
    WatchMonitors({static_cast<CChngMntr*>(param)});
    return kMonitorExitCode;
}

namespace {

// Arms the monitors and starts the thread that watches them; when it cannot be
// started the monitors are deleted and the result is FALSE.
BOOL StartWatching(const std::vector<CChngMntr*>& monitors, AFX_THREADPROC proc, LPVOID param)
{
    // Armed here, before the caller goes on: a change made right after the start
    // (the window opening at a key that another program then writes) must not fall
    // in the moment before a freshly started thread gets to arm it. The caller's
    // thread outlives the first notification (the windows' thread, or a test's).
    for (CChngMntr* monitor : monitors) {
        monitor->m_bArmed = monitor->Arm();
        AddLiveMonitor(monitor);
    }
    // Suspended only until its handle is copied: a running thread could end and
    // free its thread object before that.
    CWinThread* thread = AfxBeginThread(proc, param, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (thread == nullptr) {
        for (CChngMntr* monitor : monitors)
            EndMonitor(monitor);
        return FALSE;
    }
    HANDLE copy = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), thread->Handle(), ::GetCurrentProcess(), &copy, SYNCHRONIZE,
                          FALSE, 0))
        MonitorThreads().Add(CHandle(copy));
    thread->ResumeThread();
    return TRUE;
}

BOOL StartMonitorGroup(const std::vector<CChngMntr*>& monitors)
{
    auto param = std::make_unique<std::vector<CChngMntr*>>(monitors);
    if (!StartWatching(monitors, MonitorGroupThreadProc, param.get()))
        return FALSE;
    param.release();  // the thread's own from here on
    return TRUE;
}

}  // namespace

BOOL StartMonitorThread(CChngMntr* monitor)
{
    return StartWatching({monitor}, ChangeMonitorThreadProc, monitor);
}

BOOL StartMonitorThreads(const std::vector<CChngMntr*>& monitors)
{
    // A thread waits for the exit event and one event per monitor.
    constexpr size_t kPerThread = MAXIMUM_WAIT_OBJECTS - 1;
    BOOL started = TRUE;
    for (size_t first = 0; first < monitors.size(); first += kPerThread) {
        const auto from = monitors.begin() + static_cast<std::ptrdiff_t>(first);
        const auto to = monitors.begin() + static_cast<std::ptrdiff_t>(std::min(monitors.size(), first + kPerThread));
        if (!StartMonitorGroup(std::vector<CChngMntr*>(from, to)))
            started = FALSE;
    }
    return started;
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
