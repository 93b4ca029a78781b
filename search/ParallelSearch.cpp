#include "search/ParallelSearch.h"

#include "core/AppExit.h"
#include "registry/CountedNames.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"
#include "search/SearchMatcher.h"
#include "search/SearchWalk.h"
#include "valuelist/ListRows.h"

namespace {

constexpr UINT kWalkerStackSize = 16 * 1024 * 1024;
constexpr REGSAM kWalkAccess = KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;
// How often the search worker, waiting for a segment, checks whether the
// application exits.
constexpr auto kExitCheckInterval = std::chrono::milliseconds(100);

}  // namespace

// One thing a walker found, in walk order. A Check stands where a walker gave up
// after a stop: the search worker runs the stop test there. Enter and Leave bracket
// what was walked of a key with subkeys; the search worker drops what lies between
// them when an earlier road took the key over.
struct CParallelSearch::CItem {
    enum Kind : BYTE { Visit, Row, Child, Check, Enter, Leave } kind = Visit;
    std::wstring strPath;                // Visit: the key's full path
    std::unique_ptr<CSearchMatch> row;   // Row
    CSegment* pChild = nullptr;          // Child: the handed-off subtree's segment
    CKeyClaims::CClaim claim;            // Enter: the road's hold on the key
};

// Every lock, wake-up and wait between threads is a trip to the Wine server, as
// each registry call is: walkers hand their items over in bunches, and wake the
// search worker only when it waits on that very segment.
struct CParallelSearch::CSegment {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<CItem> items;
    bool bComplete = false;
    bool bWaiting = false;  // the search worker waits for this segment
};

// A walker's items for one segment, handed over a bunch at a time; in the search
// worker's own walk (direct) each item is handed over at once and read on as far
// as the walk order allows.
class CParallelSearch::CSegmentWriter {
public:
    explicit CSegmentWriter(CSegment& segment, CParallelSearch* direct = nullptr)
        : m_segment(segment), m_pDirect(direct)
    {
    }
    void Add(CItem&& item)
    {
        m_pending.push_back(std::move(item));
        if (m_pDirect != nullptr) {
            Publish(m_segment, m_pending, false);
            if (m_pDirect->Drain(false) == EmitState::Stopped)
                m_pDirect->m_stop = true;
            return;
        }
        if (m_pending.size() >= m_nBunch) {
            Publish(m_segment, m_pending, false);
            // Small bunches first, so that the first rows are not held back long.
            if (m_nBunch < kMaxBunch)
                m_nBunch *= 2;
        }
    }
    void Complete() { Publish(m_segment, m_pending, true); }
    // The search worker's own walk, at the front of the walk order.
    bool HoldsFront() const { return m_pDirect != nullptr && m_pDirect->IsFront(m_segment); }

private:
    static constexpr size_t kMaxBunch = 64;
    CSegment& m_segment;
    CParallelSearch* m_pDirect;
    std::vector<CItem> m_pending;
    size_t m_nBunch = 1;
};

// A subtree handed to the pool: its key is open already; its segment holds its visit.
struct CParallelSearch::CTask {
    CSegment* pSegment = nullptr;
    std::wstring strPath;
    size_t depth = 0;  // of the task's key below the search's start key
    CKeyClaims::Order order;  // the key's place in walk order
    CRegKey key;
};

// Each walker's own matcher (its buffers are not shared).
struct CParallelSearch::CWalkerState {
    CWalkerState(const CSearchSettings& settings)
        : matcher(settings.strPattern, settings.bIgnoreCase), tester(settings, matcher)
    {
    }
    CSearchMatcher matcher;
    CValueTester tester;
};

// A segment the search worker reads: what it has taken of it and not read yet.
struct CParallelSearch::CFrame {
    explicit CFrame(CSegment* segment) : pSegment(segment) {}
    CSegment* pSegment;
    std::deque<CItem> items;
    bool bComplete = false;
    int nSkipped = 0;  // Enter items open in a stretch being dropped
};

CParallelSearch::CParallelSearch(CRegFindView& pane, const CSearchSettings& settings, int walkers)
    : m_pane(pane), m_settings(settings), m_nWalkers(walkers < 1 ? 1 : walkers)
{
}

CParallelSearch::~CParallelSearch()
{
    StopWalkers();
}

BOOL CParallelSearch::Run()
{
    StartWalkers();
    if (m_walkers.empty()) {
        // Not one walker could start: the search worker walks alone.
        CRegSearch search(m_pane, m_settings);
        return search.Run();
    }
    m_pEmitterState = std::make_unique<CWalkerState>(m_settings);
    BOOL finished;
    if (!m_settings.strLocation.empty())
        finished = SearchPath(m_settings.strLocation, 0);
    else
        finished = SearchPath(L"LOCAL_MACHINE", 0) && SearchPath(L"USERS", 1);
    // Every row is found: they go to the window before the wait for the walkers
    // to end, which one held up in a long registry call may draw out.
    m_pane.FlushMatches();
    StopWalkers();
    return finished;
}

BOOL CParallelSearch::SearchPath(const std::wstring& path, DWORD rootIndex)
{
    CSegment* root = NewSegment();
    std::vector<CItem> first(1);
    first[0].strPath = path;
    CEzReg start(path);
    auto task = std::make_unique<CTask>();
    // The task needs a handle of its own: the start object closes its key. A key
    // that cannot be opened is visited and counted, with nothing below it.
    if (start.EnsureOpen(kWalkAccess) && start.m_hKey != nullptr &&
        ::RegOpenKeyExW(start.m_hKey, nullptr, 0, kWalkAccess, task->key.Put()) == ERROR_SUCCESS) {
        Publish(*root, first, false);
        task->pSegment = root;
        task->strPath = path;
        task->order.push_back(rootIndex);
        Enqueue(std::move(task));
    } else {
        Publish(*root, first, true);
    }
    m_frames.clear();
    m_frames.push_back(std::make_unique<CFrame>(root));
    const BOOL finished = Drain(true) == EmitState::Done;
    if (!finished)
        m_stop = true;
    return finished;
}

// ---- The search worker: the segments in walk order ----------------------------------

CParallelSearch::EmitState CParallelSearch::Drain(bool mayWait)
{
    while (!m_frames.empty()) {
        if (m_bEmitStopped)
            return EmitState::Stopped;
        const size_t top = m_frames.size() - 1;
        if (m_frames[top]->items.empty()) {
            if (m_frames[top]->bComplete) {
                m_frames.pop_back();
                continue;
            }
            // The frames may change while the search worker walks a subtree itself.
            if (!Fetch(top, mayWait))
                return m_bEmitStopped ? EmitState::Stopped : EmitState::Blocked;
            continue;
        }
        CItem item = std::move(m_frames[top]->items.front());
        m_frames[top]->items.pop_front();
        if (SkipsItem(*m_frames[top], item))
            continue;
        switch (item.kind) {
        case CItem::Visit:
            if (!VisitSearchedKey(m_pane, item.strPath))
                m_bEmitStopped = true;
            break;
        case CItem::Row:
            // Seen before the row, as the single walk sees it after the value before.
            if (m_pane.IsStopAsked()) {
                m_pane.ReportSearchAborted();
                m_bEmitStopped = true;
                break;
            }
            m_pane.AddMatch(item.row->strName.c_str(), item.row->strLocation.c_str(), item.row->strData.c_str(),
                            item.row->nKind, item.row->dwType);
            break;
        case CItem::Check:
            if (m_pane.IsStopAsked() || !IsWorkerRunning(m_pane.m_hSearchEvents)) {
                m_pane.ReportSearchAborted();
                m_bEmitStopped = true;
            }
            break;
        case CItem::Child:
            m_frames.push_back(std::make_unique<CFrame>(item.pChild));
            break;
        case CItem::Enter:
        case CItem::Leave:
            break;
        }
    }
    return m_bEmitStopped ? EmitState::Stopped : EmitState::Done;
}

bool CParallelSearch::SkipsItem(CFrame& frame, const CItem& item)
{
    if (frame.nSkipped == 0) {
        // Every road before this one has been read: a hold taken over is lost for good.
        if (item.kind != CItem::Enter || !CKeyClaims::Superseded(item.claim))
            return false;
        frame.nSkipped = 1;
        return true;
    }
    if (item.kind == CItem::Enter)
        ++frame.nSkipped;
    else if (item.kind == CItem::Leave)
        --frame.nSkipped;
    else if (item.kind == CItem::Child)
        Claim(*item.pChild);  // a dropped subtree still waiting is not walked at all
    return true;
}

bool CParallelSearch::Fetch(size_t frame, bool mayWait)
{
    CSegment& segment = *m_frames[frame]->pSegment;
    {
        std::lock_guard<std::mutex> lock(segment.lock);
        if (!segment.items.empty() || segment.bComplete || !mayWait) {
            m_frames[frame]->items.swap(segment.items);
            m_frames[frame]->bComplete = segment.bComplete;
            return !m_frames[frame]->items.empty() || m_frames[frame]->bComplete;
        }
    }
    // Nothing there yet: a subtree still in the pool is walked here rather than
    // waited for behind the others.
    if (std::unique_ptr<CTask> task = Claim(segment)) {
        RunInline(*task);
        return true;
    }
    std::unique_lock<std::mutex> lock(segment.lock);
    while (segment.items.empty() && !segment.bComplete) {
        segment.bWaiting = true;
        const bool woken = segment.changed.wait_for(
            lock, kExitCheckInterval, [&] { return !segment.items.empty() || segment.bComplete; });
        segment.bWaiting = false;
        // The walker gives up at a stop and leaves a stop test; one held up in a
        // long registry call is not waited for.
        if (!woken && (m_pane.IsStopAsked() || IsAppExiting())) {
            lock.unlock();
            m_pane.ReportSearchAborted();
            m_bEmitStopped = true;
            return false;
        }
        if (!woken) {
            // A long wait: the rows found before it go to the window meanwhile, not
            // at the next progress point.
            lock.unlock();
            m_pane.FlushMatches();
            lock.lock();
        }
    }
    m_frames[frame]->items.swap(segment.items);
    m_frames[frame]->bComplete = segment.bComplete;
    return true;
}

std::unique_ptr<CParallelSearch::CTask> CParallelSearch::Claim(CSegment& segment)
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if ((*it)->pSegment == &segment) {
            std::unique_ptr<CTask> task = std::move(*it);
            m_queue.erase(it);
            --m_nQueued;
            return task;
        }
    }
    return nullptr;
}

void CParallelSearch::RunInline(CTask& task)
{
    CSegmentWriter writer(*task.pSegment, this);
    if (!m_stop) {
        CRegReader reader;
        reader.m_hKey = task.key.Get();
        WalkKey(reader, task.strPath, task.depth, task.order, writer, *m_pEmitterState);
        reader.m_hKey = nullptr;
    }
    if (m_stop)
        writer.Add(CItem{CItem::Check});
    writer.Complete();
}

// ---- Walkers --------------------------------------------------------------------------

void CParallelSearch::StartWalkers()
{
    for (int i = 0; i < m_nWalkers; ++i) {
        CWinThread* thread = AfxBeginThread(WalkerProc, this, THREAD_PRIORITY_NORMAL, kWalkerStackSize,
                                            CREATE_SUSPENDED);
        if (thread == nullptr)
            break;
        thread->m_bAutoDelete = FALSE;
        m_walkers.emplace_back(thread);
        thread->ResumeThread();
    }
}

void CParallelSearch::StopWalkers()
{
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_bWalkersEnd = true;
    }
    m_queueChanged.notify_all();
    for (const auto& walker : m_walkers)
        ::WaitForSingleObject(walker->Handle(), INFINITE);
    m_walkers.clear();
    m_queue.clear();
}

UINT __cdecl CParallelSearch::WalkerProc(LPVOID param)
{
    static_cast<CParallelSearch*>(param)->WalkerLoop();
    return 0;
}

HANDLE CParallelSearch::s_hWalkerGate = nullptr;
void (*CParallelSearch::s_pfnBeforeClaim)(const std::wstring& path) = nullptr;

void CParallelSearch::WalkerLoop()
{
    if (s_hWalkerGate != nullptr)
        ::WaitForSingleObject(s_hWalkerGate, INFINITE);
    CWalkerState state(m_settings);
    for (;;) {
        std::unique_ptr<CTask> task;
        {
            std::unique_lock<std::mutex> lock(m_queueLock);
            ++m_nIdleWalkers;
            m_queueChanged.wait(lock, [&] { return m_bWalkersEnd || !m_queue.empty(); });
            --m_nIdleWalkers;
            if (m_queue.empty())
                return;  // the end, and nothing left
            task = std::move(m_queue.front());
            m_queue.pop_front();
            --m_nQueued;
        }
        RunTask(*task, state);
    }
}

void CParallelSearch::Enqueue(std::unique_ptr<CTask> task)
{
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_queue.push_back(std::move(task));
        ++m_nQueued;
    }
    m_queueChanged.notify_one();
}

BOOL CParallelSearch::ShouldHandOff(const CSegmentWriter& writer) const
{
    const int queued = m_nQueued.load(std::memory_order_relaxed);
    if (writer.HoldsFront())
        return m_nIdleWalkers.load(std::memory_order_relaxed) > queued;
    return queued < m_nWalkers;
}

bool CParallelSearch::IsFront(const CSegment& segment) const
{
    return !m_frames.empty() && m_frames.back()->pSegment == &segment && m_frames.back()->items.empty();
}

CParallelSearch::CSegment* CParallelSearch::NewSegment()
{
    auto segment = std::make_unique<CSegment>();
    CSegment* raw = segment.get();
    std::lock_guard<std::mutex> lock(m_segmentsLock);
    m_segments.push_back(std::move(segment));
    return raw;
}

void CParallelSearch::Publish(CSegment& segment, std::vector<CItem>& items, bool complete)
{
    bool wake;
    {
        std::lock_guard<std::mutex> lock(segment.lock);
        for (CItem& item : items)
            segment.items.push_back(std::move(item));
        if (complete)
            segment.bComplete = true;
        wake = segment.bWaiting;
    }
    items.clear();
    if (wake)
        segment.changed.notify_one();
}

void CParallelSearch::RunTask(CTask& task, CWalkerState& state)
{
    CSegmentWriter writer(*task.pSegment);
    if (!m_stop) {
        // The reader enumerates through the task's handle; the task closes it.
        CRegReader reader;
        reader.m_hKey = task.key.Get();
        WalkKey(reader, task.strPath, task.depth, task.order, writer, state);
        reader.m_hKey = nullptr;
    }
    // What was given up after a stop ends in a stop test, so that the search
    // worker never takes the shortened segment for the whole.
    if (m_stop)
        writer.Add(CItem{CItem::Check});
    writer.Complete();
}

void CParallelSearch::AddKeyMatch(const CRegReader& reader, const std::wstring& path, CSegmentWriter& writer,
                                  CWalkerState& state)
{
    if (!state.tester.MatchesKeyName(std::wstring_view(reader.m_szSubKeyName, reader.m_dwSubKeyNameLength)))
        return;
    CItem item;
    item.kind = CItem::Row;
    item.row = std::make_unique<CSearchMatch>();
    item.row->strName = ShownName(reader.SubKeyName());
    item.row->strLocation = path;
    item.row->nKind = ROW_KEY;
    item.row->dwType = REG_NONE;
    writer.Add(std::move(item));
}

bool CParallelSearch::WalkStopped(DWORD valuesRead)
{
    if (!m_stop && (m_pane.IsStopAsked() ||
                    (valuesRead % kValueEventCheckInterval == 0 && !IsWorkerRunning(m_pane.m_hSearchEvents))))
        m_stop = true;
    return m_stop;
}

void CParallelSearch::WalkKey(CRegReader& reader, const std::wstring& path, size_t depth, CKeyClaims::Order& order,
                              CSegmentWriter& writer, CWalkerState& state)
{
    if (!reader.OpenForRead())
        return;
    // As in the single walk, the first subkey is listed before the values: a key
    // reached again through a link is passed over before any of its rows is made,
    // unless this road comes first in walk order.
    if (depth >= MAX_KEY_DEPTH || !reader.EnumSubKey()) {
        WalkValues(reader, path, writer, state);
        return;
    }
    if (s_pfnBeforeClaim != nullptr)
        s_pfnBeforeClaim(path);
    CItem enter;
    enter.kind = CItem::Enter;
    if (!m_claims.Claim(reader.m_hKey, order, enter.claim))
        return;
    const CKeyClaims::CClaim claim = enter.claim;
    writer.Add(std::move(enter));
    WalkValues(reader, path, writer, state);
    WalkSubKeys(reader, path, depth, order, claim, writer, state);
    writer.Add(CItem{CItem::Leave});
}

void CParallelSearch::WalkValues(CRegReader& reader, const std::wstring& path, CSegmentWriter& writer,
                                 CWalkerState& state)
{
    if (!state.tester.TestsValues())
        return;
    DWORD valuesRead = 0;
    while (!m_stop && reader.NextValue()) {
        if (state.tester.MatchesValue(reader)) {
            CItem item;
            item.kind = CItem::Row;
            item.row = std::make_unique<CSearchMatch>();
            item.row->strName = ShownName(reader.ValueName());
            item.row->strLocation = path;
            item.row->strData = reader.GetValueText();
            item.row->nKind = ROW_VALUE;
            item.row->dwType = reader.m_dwType;
            writer.Add(std::move(item));
        }
        WalkStopped(++valuesRead);
    }
}

void CParallelSearch::WalkSubKeys(CRegReader& reader, const std::wstring& path, size_t depth,
                                  CKeyClaims::Order& order, const CKeyClaims::CClaim& claim,
                                  CSegmentWriter& writer, CWalkerState& state)
{
    CRegReader child;
    child.m_pParent = &reader;
    child.m_hParent = reader.m_hKey;
    child.m_pszSubKey = reader.m_szSubKeyName;
    std::wstring shownName;
    order.push_back(0);
    for (BOOL more = TRUE; more && !WalkStopped() && !CKeyClaims::Superseded(claim); more = reader.EnumSubKey()) {
        order.back() = reader.m_nSubKeyIndex - 1;
        if (reader.SubKeyNameHasNull()) {
            // Opened by its name read to the null, the walk would search another
            // key: such a key is opened by its whole name here, or passed over.
            if (child.OpenForReadByCountedName(reader.SubKeyName(), shownName)) {
                CItem visit;
                visit.strPath = path + L'\\' + shownName;
                writer.Add(std::move(visit));
                WalkKey(child, path + L'\\' + shownName, depth + 1, order, writer, state);
                child.CloseKey();
            }
            child.m_pszSubKey = reader.m_szSubKeyName;
            AddKeyMatch(reader, path, writer, state);
            continue;
        }
        std::wstring childPath = path;
        childPath += L'\\';
        childPath += reader.m_szSubKeyName;
        CItem visit;
        visit.strPath = childPath;
        CTask* handedOff = nullptr;
        std::unique_ptr<CTask> task;
        if (ShouldHandOff(writer)) {
            task = std::make_unique<CTask>();
            if (::RegOpenKeyExW(reader.m_hKey, reader.m_szSubKeyName, 0, kWalkAccess, task->key.Put()) ==
                ERROR_SUCCESS) {
                handedOff = task.get();
            }
        }
        if (handedOff != nullptr) {
            CSegment* childSegment = NewSegment();
            std::vector<CItem> first;
            first.push_back(std::move(visit));
            Publish(*childSegment, first, false);
            CItem place;
            place.kind = CItem::Child;
            place.pChild = childSegment;
            writer.Add(std::move(place));
            task->pSegment = childSegment;
            task->strPath = std::move(childPath);
            task->depth = depth + 1;
            task->order = order;
            Enqueue(std::move(task));
        } else {
            // Walked here; a key that cannot be opened is visited all the same.
            writer.Add(std::move(visit));
            WalkKey(child, childPath, depth + 1, order, writer, state);
            child.CloseKey();
        }
        AddKeyMatch(reader, path, writer, state);
    }
    order.pop_back();
}
