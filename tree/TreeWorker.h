// Tree workers: threads that re-read branches of the key tree in the background.
//
// A worker never touches the view object or its control. It reads the registry on
// its own thread and reaches the tree only by messages sent to the view's window
// (below), whose handlers run on the window thread, check that every item named
// still exists, and carry out the change. Items travel as CTreeItemRef: a handle
// plus the serial number the view gave the item when it inserted it, so that a
// handle freed and reused for another item is never taken for the old one.
// Payloads belong to the worker and live on its stack for the length of the send.
//
// Every worker watches two events: g_evAppExit and its view's own stop event. The
// view keeps the handles of the workers it started (CTreeWorkers) and, before its
// window goes, stops them and waits for their end while still serving their
// messages.
//
// A change notification refreshes a root's branch on one worker, which walks every
// expanded branch below it on its own thread. At most one refresh per root runs,
// and at most one waits behind it: the changes that come meanwhile fold into the
// waiting one. Each filled branch keeps the subkey list (names and last-write
// times) it was last brought in line with, so that a refresh costs one enumeration
// per expanded branch and sends the window nothing when nothing changed: a child
// whose last-write time moved is the only one opened again, and only a branch whose
// names changed is re-synced (by the window's one rule, CLeftView::SyncChildren).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "framework/Handles.h"
#include "framework/Thread.h"
#include "registry/SubKeyList.h"

#include <map>
#include <mutex>

// One tree item as a worker knows it. The null handle is the top level.
struct CTreeItemRef {
    HTREEITEM hItem = nullptr;
    UINT nSerial = 0;
};

// The messages from tree workers to the view's window (TWM_*) are declared in
// core/Messages.h with the program's other window messages; their payloads are here.

struct CTreeChildInfo {
    CTreeItemRef ref;
    std::wstring strName;  // the key's name, which may hold a null (CountedNames.h)
};

struct CTreeItemQuery {
    CTreeItemRef item;               // in
    std::wstring strPath;            // out: the item's key path (counted names)
    UINT nState = 0;                 // out: TVIS_EXPANDED, TVIS_EXPANDEDONCE, TVIS_EXPANDPARTIAL
    int nChildrenFlag = 0;           // out: the control's children flag
    // out: every child in tree order for a partial item (it shows few); for a filled
    // one only the children that were ever expanded (a wide branch is never walked).
    std::vector<CTreeChildInfo> children;
};

struct CTreeChildFlags {
    std::vector<std::pair<CTreeItemRef, BOOL>> flags;  // item, has subkeys
};

struct CTreePartialCheck {
    CTreeItemRef item;
    std::vector<CTreeItemRef> missing;  // shown children whose keys are gone
    BOOL bComplete = FALSE;             // the shown children that exist are all of the key's subkeys
};

struct CTreeSyncRequest {
    CTreeItemRef item;
    std::wstring strPath;              // the item's key path
    std::vector<std::wstring> names;   // the key's subkey names, enumeration order
};

// The children whose keys were written since the branch's last list (names that
// came or went go through CTreeSyncRequest).
struct CTreeBranchChange {
    CTreeItemRef item;
    std::wstring strPath;                              // the item's key path
    std::vector<std::pair<std::wstring, BOOL>> flags;  // name, has subkeys
};

// What the workers of one view share with it: the stop event, the refresh slot of
// each root and the last subkey list of each filled branch. Guarded by its mutex;
// shared so that it outlives a view whose wait for its workers timed out.
class CTreeShared {
public:
    using List = std::shared_ptr<const std::vector<CSubKeyEntry>>;

    CTreeShared() : m_stop(FALSE, TRUE) {}
    CEvent m_stop;

    // The branch's last list; null when none is known.
    List GetList(const CTreeItemRef& item);
    void SetList(const CTreeItemRef& item, List list);
    void DropList(HTREEITEM item);

    // TRUE when a refresh of the root must start now; FALSE when one runs, which
    // then runs once more (the request folds into that one pass).
    BOOL RequestRefresh(const CTreeItemRef& root);
    // After a pass: TRUE when another was asked for meanwhile (and is now taken).
    BOOL TakeNextRefresh(const CTreeItemRef& root, BOOL stopping);
    void EndRefresh(const CTreeItemRef& root);

    void CountPass(HTREEITEM root);
    // Passes of refreshes of the root run so far.
    int PassCount(HTREEITEM root);

private:
    struct Slot {
        UINT nSerial = 0;
        BOOL bPending = FALSE;
    };
    std::mutex m_mutex;
    std::map<HTREEITEM, std::pair<UINT, List>> m_lists;  // item -> serial, list
    std::map<HTREEITEM, Slot> m_refreshing;              // root -> its running refresh
    std::map<HTREEITEM, int> m_passes;                   // root -> passes run
};

// ---- Jobs -------------------------------------------------------------------------

// TREEJOB_CHILD_FLAGS: the children flags of the children the view handed over with
// the job. TREEJOB_REFRESH: the refresh of a root, run again while changes fold into it.
enum TreeJobMode { TREEJOB_CHILD_FLAGS = 2, TREEJOB_REFRESH = 3 };

// What a worker needs to reach its view: the window, and what the view's workers
// share.
class CTreeWorkerLink {
public:
    CTreeWorkerLink(HWND hwnd, std::shared_ptr<CTreeShared> shared) : m_hWnd(hwnd), m_shared(std::move(shared)) {}

    // The application is closing or the view stops its workers.
    BOOL ShouldStop() const;

    BOOL Query(CTreeItemQuery& query) const { return Send(TWM_QUERY_ITEM, &query); }
    BOOL SetChildFlags(CTreeChildFlags& flags) const { return Send(TWM_SET_CHILD_FLAGS, &flags); }
    BOOL ApplyPartial(CTreePartialCheck& check) const { return Send(TWM_APPLY_PARTIAL, &check); }
    BOOL SyncChildren(CTreeSyncRequest& request) const { return Send(TWM_SYNC_CHILDREN, &request); }
    BOOL ApplyBranch(CTreeBranchChange& change) const { return Send(TWM_APPLY_BRANCH, &change); }
    CTreeShared& Shared() const { return *m_shared; }

private:
    BOOL Send(UINT message, void* payload) const;

    HWND m_hWnd;
    std::shared_ptr<CTreeShared> m_shared;
};

// The record a worker runs on; it owns its copies and is freed by the worker.
struct TreeJob {
    TreeJob(CTreeWorkerLink link, CTreeItemRef item, std::wstring path, int mode)
        : m_link(std::move(link)), m_item(item), m_strPath(std::move(path)), m_nMode(mode)
    {
    }
    CTreeWorkerLink m_link;
    CTreeItemRef m_item;     // a job about the top level does nothing
    std::wstring m_strPath;  // the item's key path
    int m_nMode;             // a TreeJobMode
    std::vector<CTreeChildInfo> m_children;  // TREEJOB_CHILD_FLAGS: the children to test
};

// The thread procedure; its parameter is a TreeJob, which it frees. Returns 4017.
UINT __cdecl TreeWorkerProc(LPVOID param);

// Refreshes one item from the registry, and every expanded branch below it on this
// same thread (never expanded: its children flag; partial: the shown children's
// existence; filled: one enumeration compared with the branch's last list).
void RefreshItem(CTreeWorkerLink& link, const CTreeItemRef& item, const std::wstring& path);
// Tests each child of the key at path for subkeys and sets the flags of those that
// have some, a batch per message (after the fill of a key too large to test each
// child at once). The children come from the fill itself: asking the window for
// them would cost a round trip per child on its thread.
void UpdateChildFlags(CTreeWorkerLink& link, const std::wstring& path, const std::vector<CTreeChildInfo>& children);

// The workers of one view. Used on the view's window thread only.
class CTreeWorkers {
public:
    CTreeWorkers();
    ~CTreeWorkers();
    CTreeWorkers(const CTreeWorkers&) = delete;
    CTreeWorkers& operator=(const CTreeWorkers&) = delete;

    // Starts a worker that sets the children flags of the listed children of item.
    BOOL StartChildFlags(HWND view, CTreeItemRef item, const std::wstring& path,
                         std::vector<CTreeChildInfo> children);
    // Refreshes the root's branch: starts a worker, or folds into the one that runs.
    BOOL RequestRefresh(HWND view, CTreeItemRef root, const std::wstring& path);
    CTreeShared& Shared() { return *m_shared; }
    // Signals the stop event and waits up to timeout for every worker, serving the
    // messages they send meanwhile. TRUE when none is left.
    BOOL StopAndWait(DWORD timeout);
    BOOL IsStopping() const { return m_shared->m_stop.IsSet(); }
    // Workers started and not yet ended.
    size_t RunningCount();

private:
    void PruneEnded();
    BOOL Launch(std::unique_ptr<TreeJob> job);

    std::shared_ptr<CTreeShared> m_shared;
    std::vector<CHandle> m_threads;
};
