#include "registry/EzReg.h"

#include "registry/CountedNames.h"

#include "framework/Thread.h"
#include "registry/RegKeyPath.h"
#include "registry/SubKeyCount.h"
#include "registry/VisitedKeys.h"

#include <vector>

namespace {

// What every level of one count shares.
struct CountWalk {
    HWND window;
    UINT message;
    const std::atomic<bool>* stop;
    CVisitedKeys* visited;

    bool Stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }
};

std::wstring ChildPath(const std::wstring& path, const std::wstring& name)
{
    return path.empty() ? name : path + L'\\' + name;
}

// The key's subkey names, read through an object of its own that closes the key
// (and any intermediate key of a long path) before the caller goes deeper. FALSE
// when the key cannot be opened for listing. A list that fails part way keeps the
// names read so far. A key reached again through a registry link lists nothing:
// its keys are counted once, where the walk first went into it.
BOOL ReadSubKeyNames(const CountWalk& walk, const std::wstring& path, std::vector<std::wstring>& names)
{
    CEzReg key(path);
    if (!key.EnsureOpen(KEY_ENUMERATE_SUB_KEYS))
        return FALSE;
    key.m_nSubKeyIndex = 0;
    while (!walk.Stopped() && key.NextSubKey())
        names.emplace_back(key.SubKeyName());
    if (!names.empty() && !walk.visited->Enter(key.m_hKey))
        names.clear();
    return TRUE;
}

// Counts the subtrees of the names below path into count, with the progress test
// after each one. FALSE when the walk was ended (stop asked, or the window gone).
// depth: of the named keys below the counted one. Keys nest at most MAX_KEY_DEPTH
// deep, and the walk lists nothing below that.
BOOL CountNames(const CountWalk& walk, const std::wstring& path, const std::vector<std::wstring>& names, int& count,
                size_t depth)
{
    for (const std::wstring& name : names) {
        if (walk.Stopped())
            return FALSE;
        ++count;
        std::vector<std::wstring> below;
        // A subkey that cannot be listed counts as one key with nothing below it;
        // so does one whose name holds a null, which no path can reach (read to
        // its first null, the path would list another key).
        const std::wstring childPath = ChildPath(path, name);
        if (depth < MAX_KEY_DEPTH && !HasNullInName(name) && ReadSubKeyNames(walk, childPath, below) &&
            !CountNames(walk, childPath, below, count, depth + 1))
            return FALSE;
        if (count % CSubKeyCount::kProgressInterval == 0 && walk.window != nullptr) {
            if (walk.Stopped() || !::IsWindow(walk.window))
                return FALSE;
            ::SendMessageW(walk.window, walk.message, static_cast<WPARAM>(count),
                           reinterpret_cast<LPARAM>(name.c_str()));
        }
    }
    return !walk.Stopped();
}

// The thread's own data: the counting object and its share of the stop flag.
struct CountJob {
    std::unique_ptr<CEzReg> key;
    std::shared_ptr<std::atomic<bool>> stop;
};

UINT __cdecl CountSubKeysThreadProc(LPVOID param)
{
    std::unique_ptr<CountJob> job(static_cast<CountJob*>(param));
    int count = 0;
    job->key->CountSubKeys(count, TRUE);
    return 0;
}

}  // namespace

int CEzReg::CountSubKeys(int& count, BOOL final)
{
    if (m_pszPath == nullptr)
        return 0;  // built from a handle: no path to walk by
    CVisitedKeys visited;
    const CountWalk walk{m_hNotifyWnd, m_nNotifyMsg, m_pCountStop, &visited};
    std::vector<std::wstring> names;
    // Listed through an object of its own, so that this one holds no key during the walk.
    if (!ReadSubKeyNames(walk, m_strPath, names))
        return 0;
    const BOOL completed = CountNames(walk, m_strPath, names, count, 1);
    if (completed && final && walk.window != nullptr && ::IsWindow(walk.window))
        ::SendMessageW(walk.window, walk.message, static_cast<WPARAM>(count), 0);
    return count;
}

std::unique_ptr<CSubKeyCount> CEzReg::StartSubKeyCount(HWND window, UINT message, const wchar_t* path)
{
    return CSubKeyCount::Start(window, message, path);
}

// ---- CSubKeyCount ---------------------------------------------------------------

CSubKeyCount::CSubKeyCount(std::shared_ptr<std::atomic<bool>> stop, std::unique_ptr<CWinThread> thread)
    : m_stop(std::move(stop)), m_thread(std::move(thread))
{
}

std::unique_ptr<CSubKeyCount> CSubKeyCount::Start(HWND window, UINT message, const wchar_t* path)
{
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto job = std::make_unique<CountJob>();
    job->key = std::make_unique<CEzReg>(path);
    job->key->m_hNotifyWnd = window;
    job->key->m_nNotifyMsg = message;
    job->key->m_pCountStop = stop.get();
    job->stop = stop;
    // Started suspended so that the thread object stays ours to wait on.
    CWinThread* thread = AfxBeginThread(&CountSubKeysThreadProc, job.get(), THREAD_PRIORITY_NORMAL, 0,
                                        CREATE_SUSPENDED);
    if (thread == nullptr)
        return nullptr;
    thread->m_bAutoDelete = FALSE;
    job.release();  // the thread owns it now
    std::unique_ptr<CWinThread> owned(thread);
    owned->ResumeThread();
    return std::unique_ptr<CSubKeyCount>(new CSubKeyCount(std::move(stop), std::move(owned)));
}

CSubKeyCount::~CSubKeyCount()
{
    // The walk ends at its next key; the thread must be gone before its window is.
    Stop(INFINITE);
}

void CSubKeyCount::RequestStop()
{
    m_stop->store(true, std::memory_order_relaxed);
}

BOOL CSubKeyCount::Wait(DWORD timeout)
{
    HANDLE thread = m_thread->Handle();
    return WaitPumpingSentMessages(1, &thread, timeout) == WAIT_OBJECT_0;
}

BOOL CSubKeyCount::Stop(DWORD timeout)
{
    RequestStop();
    return Wait(timeout);
}
