#include "tree/TreeWorker.h"

#include "core/AppExit.h"
#include "registry/EzReg.h"

#include <algorithm>

namespace {

constexpr UINT kTreeWorkerExitCode = 4017;

// Children tested between two flag messages: few enough that the first screenful
// gets its buttons at once, many enough that the window thread sees few messages.
constexpr size_t kChildFlagBatch = 256;

// The path of a child: no separator is added to an empty path or one that ends in one.
std::wstring ChildPrefix(const std::wstring& path)
{
    if (path.empty() || path.back() == L'\\')
        return path;
    return path + L'\\';
}

// Every subkey name of the key, in enumeration order; FALSE when told to stop first.
BOOL ReadSubKeyNames(const CTreeWorkerLink& link, const std::wstring& path, std::vector<std::wstring>& names)
{
    CEzReg key(path);
    for (BOOL more = key.FirstSubKey(); more; more = key.NextSubKey()) {
        if (link.ShouldStop())
            return FALSE;
        names.emplace_back(key.m_szSubKeyName);
    }
    return TRUE;
}

// A partially expanded item: the shown children are tested for existence only (no
// enumeration); keys added meanwhile show when the item is expanded again.
void RefreshPartialItem(CTreeWorkerLink& link, const CTreeItemQuery& snapshot, const std::wstring& path,
                        CEzReg& key)
{
    const std::wstring prefix = ChildPrefix(path);
    CTreePartialCheck check;
    check.item = snapshot.item;
    std::vector<std::pair<CTreeItemRef, std::wstring>> existing;
    for (const CTreeChildInfo& child : snapshot.children) {
        if (link.ShouldStop())
            return;
        std::wstring childPath = prefix + child.strText;
        if (CEzReg::KeyExists(childPath.c_str()))
            existing.emplace_back(child.ref, std::move(childPath));
        else
            check.missing.push_back(child.ref);
    }
    check.bComplete = existing.size() == key.GetSubKeyCount();
    if (!link.ApplyPartial(check))
        return;
    for (const auto& [ref, childPath] : existing) {
        if (link.ShouldStop())
            return;
        RefreshItem(link, ref, childPath);
    }
}

}  // namespace

// ---- The link to the view ------------------------------------------------------------

BOOL CTreeWorkerLink::ShouldStop() const
{
    return IsAppExiting() || m_stop == nullptr || m_stop->IsSet();
}

BOOL CTreeWorkerLink::Send(UINT message, void* payload) const
{
    if (ShouldStop())
        return FALSE;
    return ::SendMessageW(m_hWnd, message, 0, reinterpret_cast<LPARAM>(payload)) != 0;
}

// ---- Callbacks ---------------------------------------------------------------------

void RefreshItem(CTreeWorkerLink& link, const CTreeItemRef& item, const std::wstring& path)
{
    CTreeItemQuery snapshot;
    snapshot.item = item;
    if (!link.Query(snapshot))
        return;  // the item is gone, or the view stops
    const std::wstring keyPath = path.empty() ? snapshot.strPath : path;
    CEzReg key(keyPath);
    if ((snapshot.nState & TVIS_EXPANDEDONCE) != 0) {
        if ((snapshot.nState & TVIS_EXPANDPARTIAL) != 0) {
            RefreshPartialItem(link, snapshot, keyPath, key);
        } else {
            CTreeSyncRequest request;
            request.item = item;
            request.strPath = keyPath;
            if (!ReadSubKeyNames(link, keyPath, request.names) || !link.SyncChildren(request))
                return;
        }
    }
    if (link.ShouldStop())
        return;
    CTreeChildFlags flags;
    flags.flags.emplace_back(item, key.HasSubKeys());
    link.SetChildFlags(flags);
}

void UpdateChildFlags(CTreeWorkerLink& link, const std::wstring& path, const std::vector<CTreeChildInfo>& children)
{
    // Each child is opened relative to the parent, opened once.
    CEzReg parent(path);
    if (!parent.EnsureOpen(KEY_ENUMERATE_SUB_KEYS) || parent.m_hKey == nullptr)
        return;
    CTreeChildFlags flags;
    for (size_t i = 0; i < children.size(); ++i) {
        if (link.ShouldStop())
            return;
        CEzReg child(parent.m_hKey, children[i].strText.c_str());
        if (!children[i].strText.empty() && child.HasSubKeys())
            flags.flags.emplace_back(children[i].ref, TRUE);
        if (!flags.flags.empty() && ((i + 1) % kChildFlagBatch == 0 || i + 1 == children.size())) {
            link.SetChildFlags(flags);
            flags.flags.clear();
        }
    }
}

// ---- The thread --------------------------------------------------------------------

UINT __cdecl TreeWorkerProc(LPVOID param)
{
    std::unique_ptr<TreeJob> job(static_cast<TreeJob*>(param));
    CTreeWorkerLink& link = job->m_link;
    if (job->m_item.hItem == nullptr || link.ShouldStop())
        return kTreeWorkerExitCode;

    if (job->m_nMode == TREEJOB_ITEM) {
        job->m_pfnCallback(link, job->m_item, job->m_strPath);
        return kTreeWorkerExitCode;
    }
    if (job->m_nMode == TREEJOB_CHILD_FLAGS) {
        UpdateChildFlags(link, job->m_strPath, job->m_children);
        return kTreeWorkerExitCode;
    }
    CTreeItemQuery snapshot;
    snapshot.item = job->m_item;
    if (!link.Query(snapshot))
        return kTreeWorkerExitCode;
    const std::wstring prefix = ChildPrefix(job->m_strPath.empty() ? snapshot.strPath : job->m_strPath);
    for (const CTreeChildInfo& child : snapshot.children) {
        job->m_pfnCallback(link, child.ref, prefix + child.strText);
        if (link.ShouldStop())
            break;
    }
    return kTreeWorkerExitCode;
}

// ---- The workers of one view ---------------------------------------------------------

CTreeWorkers::CTreeWorkers() : m_stop(std::make_shared<CEvent>(FALSE, TRUE)) {}

CTreeWorkers::~CTreeWorkers() = default;

void CTreeWorkers::PruneEnded()
{
    std::erase_if(m_threads, [](const CHandle& h) { return ::WaitForSingleObject(h.Get(), 0) == WAIT_OBJECT_0; });
}

size_t CTreeWorkers::RunningCount()
{
    PruneEnded();
    return m_threads.size();
}

BOOL CTreeWorkers::Start(HWND view, TreeJobCallback callback, CTreeItemRef item, const std::wstring& path, int mode)
{
    return Launch(std::make_unique<TreeJob>(CTreeWorkerLink(view, m_stop), callback, item, path, mode));
}

BOOL CTreeWorkers::StartChildFlags(HWND view, CTreeItemRef item, const std::wstring& path,
                                   std::vector<CTreeChildInfo> children)
{
    auto job = std::make_unique<TreeJob>(CTreeWorkerLink(view, m_stop), nullptr, item, path, TREEJOB_CHILD_FLAGS);
    job->m_children = std::move(children);
    return Launch(std::move(job));
}

BOOL CTreeWorkers::Launch(std::unique_ptr<TreeJob> job)
{
    if (IsStopping() || IsAppExiting())
        return FALSE;
    PruneEnded();
    CWinThread* thread = AfxBeginThread(TreeWorkerProc, job.get(), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (thread == nullptr)
        return FALSE;
    job.release();  // the thread's own from here on
    // A handle of our own to wait on: the thread object deletes itself at the end.
    CHandle handle;
    ::DuplicateHandle(::GetCurrentProcess(), thread->Handle(), ::GetCurrentProcess(), handle.Put(), SYNCHRONIZE,
                      FALSE, 0);
    thread->ResumeThread();
    if (handle)
        m_threads.push_back(std::move(handle));
    return TRUE;
}

BOOL CTreeWorkers::StopAndWait(DWORD timeout)
{
    m_stop->SetEvent();
    const DWORD start = ::GetTickCount();
    for (;;) {
        PruneEnded();
        if (m_threads.empty())
            return TRUE;
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= timeout)
            return FALSE;
        // At most MAXIMUM_WAIT_OBJECTS at a time; the loop takes the rest.
        std::vector<HANDLE> handles;
        for (size_t i = 0; i < m_threads.size() && handles.size() < MAXIMUM_WAIT_OBJECTS - 1; ++i)
            handles.push_back(m_threads[i].Get());
        WaitPumpingSentMessages(static_cast<DWORD>(handles.size()), handles.data(), timeout - elapsed, TRUE);
    }
}
