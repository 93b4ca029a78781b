#include "tree/TreeWorker.h"

#include "core/AppExit.h"
#include "registry/CountedNames.h"
#include "registry/EzReg.h"

#include <algorithm>
#include <unordered_map>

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

// The name by which registry names meet: they ignore case.
std::wstring Fold(const std::wstring& name)
{
    std::wstring folded = name;
    if (!folded.empty())
        ::CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    return folded;
}

// Whether the subkey of an open key has subkeys of its own; a name that holds a null
// is opened by its counted name, never by the text before the null.
BOOL ChildHasSubKeys(HKEY parent, const std::wstring& name)
{
    if (name.empty())
        return FALSE;
    if (!HasNullInName(name)) {
        CEzReg child(parent, name.c_str());
        return child.HasSubKeys();
    }
    CRegKey key;
    if (OpenKeyByCountedName(parent, name, KEY_QUERY_VALUE, key) != ERROR_SUCCESS)
        return FALSE;
    CEzReg child(key.Get(), L"");
    return child.HasSubKeys();
}

// Whether any name came, went or changed its spelling between the branch's last
// list and the one just read (namesChanged), and the children whose last-write time
// moved, opened (below the parent, opened once) to learn whether they have subkeys
// now (change.flags). FALSE when nothing changed.
BOOL DiffBranch(const std::vector<CSubKeyEntry>& before, const std::vector<CSubKeyEntry>& now,
                const std::wstring& path, const CTreeWorkerLink& link, BOOL& namesChanged, CTreeBranchChange& change)
{
    namesChanged = before.size() != now.size();
    // The registry lists a key's subkeys in the same order each time: the common
    // part of the two lists is compared in place, only the rest through names.
    std::vector<const std::wstring*> touched;
    size_t same = 0;
    while (same < before.size() && same < now.size() && before[same].strName == now[same].strName) {
        if (!SameLastWrite(before[same].ftLastWrite, now[same].ftLastWrite))
            touched.push_back(&now[same].strName);
        ++same;
    }
    std::unordered_map<std::wstring, const CSubKeyEntry*> old;
    old.reserve(before.size() - same);
    for (size_t i = same; i < before.size(); ++i)
        old.emplace(Fold(before[i].strName), &before[i]);
    for (size_t i = same; i < now.size(); ++i) {
        const CSubKeyEntry& entry = now[i];
        auto found = old.find(Fold(entry.strName));
        if (found == old.end() || found->second->strName != entry.strName) {
            namesChanged = TRUE;
            if (found == old.end())
                continue;
        }
        if (!SameLastWrite(found->second->ftLastWrite, entry.ftLastWrite))
            touched.push_back(&entry.strName);
        old.erase(found);
    }
    if (!old.empty())
        namesChanged = TRUE;
    if (!touched.empty()) {
        CEzReg parent(path);
        if (parent.EnsureOpen(KEY_ENUMERATE_SUB_KEYS) && parent.m_hKey != nullptr) {
            for (const std::wstring* name : touched) {
                if (link.ShouldStop())
                    return FALSE;
                change.flags.emplace_back(*name, ChildHasSubKeys(parent.m_hKey, *name));
            }
        }
    }
    return namesChanged || !change.flags.empty();
}

// A filled item: one enumeration, compared with the list the branch was last
// brought in line with; the window hears only of what changed. Then each child
// that was ever expanded is refreshed the same way, on this thread.
void RefreshFilledItem(CTreeWorkerLink& link, const CTreeItemQuery& snapshot, const std::wstring& path)
{
    auto now = std::make_shared<std::vector<CSubKeyEntry>>();
    const LONG read = ReadSubKeyList(path, *now, [&link] { return link.ShouldStop() != FALSE; });
    if (read == ERROR_CANCELLED || link.ShouldStop())
        return;
    // A key not found is gone, not empty: its parent's refresh renames or removes its
    // item. Unreadable now: the branch stays as it is shown.
    if (read != ERROR_SUCCESS)
        return;
    CTreeShared& shared = link.Shared();
    const CTreeShared::List before = shared.GetList(snapshot.item);
    CTreeBranchChange change;
    change.item = snapshot.item;
    change.strPath = path;
    BOOL namesChanged = TRUE;
    if (before == nullptr || DiffBranch(*before, *now, path, link, namesChanged, change)) {
        if (namesChanged) {
            // The children are compared with the whole list, by the one rule the
            // window applies to every re-sync.
            CTreeSyncRequest request;
            request.item = snapshot.item;
            request.strPath = path;
            request.names.reserve(now->size());
            for (const CSubKeyEntry& entry : *now)
                request.names.push_back(entry.strName);
            if (!link.SyncChildren(request))
                return;
        }
        if (!change.flags.empty() && !link.ApplyBranch(change))
            return;
        shared.SetList(snapshot.item, now);
    }
    for (const CTreeChildInfo& child : snapshot.children) {
        if (link.ShouldStop())
            return;
        // No path: the child is read under the name the tree shows now, which the
        // re-sync above may just have given it.
        RefreshItem(link, child.ref, std::wstring());
    }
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
        // Only a key the registry does not find is gone; one that refuses to be
        // opened stays shown (and counted among the subkeys shown).
        std::wstring childPath = prefix + child.strName;
        if (CEzReg::KeyIsGone(childPath))
            check.missing.push_back(child.ref);
        else
            existing.emplace_back(child.ref, std::move(childPath));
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
    return IsAppExiting() || m_shared == nullptr || m_shared->m_stop.IsSet();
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
    if ((snapshot.nState & TVIS_EXPANDEDONCE) != 0) {
        if ((snapshot.nState & TVIS_EXPANDPARTIAL) != 0) {
            CEzReg key(keyPath);
            RefreshPartialItem(link, snapshot, keyPath, key);
        } else {
            RefreshFilledItem(link, snapshot, keyPath);
        }
    }
    if (link.ShouldStop())
        return;
    // Only a flag that is wrong now costs a message. A key not found is gone: its
    // parent's refresh takes care of its item. One that refuses to be read keeps
    // the flag it has: nothing says its subkeys went.
    CEzReg key(keyPath);
    if (!key.EnsureOpen(KEY_QUERY_VALUE))
        return;
    const BOOL hasSubKeys = key.HasSubKeys();
    if (hasSubKeys == (snapshot.nChildrenFlag != 0))
        return;
    CTreeChildFlags flags;
    flags.flags.emplace_back(item, hasSubKeys);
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
        if (ChildHasSubKeys(parent.m_hKey, children[i].strName))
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

    if (job->m_nMode == TREEJOB_CHILD_FLAGS) {
        UpdateChildFlags(link, job->m_strPath, job->m_children);
        return kTreeWorkerExitCode;
    }
    CTreeShared& shared = link.Shared();
    do {
        shared.CountPass(job->m_item.hItem);
        RefreshItem(link, job->m_item, job->m_strPath);
    } while (shared.TakeNextRefresh(job->m_item, link.ShouldStop()));
    return kTreeWorkerExitCode;
}

// ---- The workers of one view ---------------------------------------------------------

CTreeWorkers::CTreeWorkers() : m_shared(std::make_shared<CTreeShared>()) {}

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

BOOL CTreeWorkers::StartChildFlags(HWND view, CTreeItemRef item, const std::wstring& path,
                                   std::vector<CTreeChildInfo> children)
{
    auto job = std::make_unique<TreeJob>(CTreeWorkerLink(view, m_shared), item, path, TREEJOB_CHILD_FLAGS);
    job->m_children = std::move(children);
    return Launch(std::move(job));
}

BOOL CTreeWorkers::RequestRefresh(HWND view, CTreeItemRef root, const std::wstring& path)
{
    if (IsStopping() || IsAppExiting())
        return FALSE;
    if (!m_shared->RequestRefresh(root))
        return TRUE;  // folded into the refresh that runs
    if (Launch(std::make_unique<TreeJob>(CTreeWorkerLink(view, m_shared), root, path, TREEJOB_REFRESH)))
        return TRUE;
    m_shared->EndRefresh(root);
    return FALSE;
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
    m_shared->m_stop.SetEvent();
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

// ---- What the workers share ------------------------------------------------------------

CTreeShared::List CTreeShared::GetList(const CTreeItemRef& item)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_lists.find(item.hItem);
    if (found == m_lists.end() || found->second.first != item.nSerial)
        return nullptr;
    return found->second.second;
}

void CTreeShared::SetList(const CTreeItemRef& item, List list)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lists[item.hItem] = {item.nSerial, std::move(list)};
}

void CTreeShared::DropList(HTREEITEM item)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lists.erase(item);
}

BOOL CTreeShared::RequestRefresh(const CTreeItemRef& root)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_refreshing.find(root.hItem);
    if (found != m_refreshing.end() && found->second.nSerial == root.nSerial) {
        found->second.bPending = TRUE;
        return FALSE;
    }
    m_refreshing[root.hItem] = Slot{root.nSerial, FALSE};
    return TRUE;
}

BOOL CTreeShared::TakeNextRefresh(const CTreeItemRef& root, BOOL stopping)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_refreshing.find(root.hItem);
    if (found == m_refreshing.end())
        return FALSE;
    if (found->second.bPending && !stopping) {
        found->second.bPending = FALSE;
        return TRUE;
    }
    m_refreshing.erase(found);
    return FALSE;
}

void CTreeShared::EndRefresh(const CTreeItemRef& root)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refreshing.erase(root.hItem);
}

void CTreeShared::CountPass(HTREEITEM root)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_passes[root];
}

int CTreeShared::PassCount(HTREEITEM root)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_passes.find(root);
    return found != m_passes.end() ? found->second : 0;
}
