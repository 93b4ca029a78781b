#include "search/ParallelSearch.h"

#include "core/AppExit.h"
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

// One thing a walker found, in walk order.
struct CParallelSearch::CItem {
    enum Kind : BYTE { Visit, Row, Child } kind = Visit;
    std::wstring strPath;                // Visit: the key's full path
    std::unique_ptr<CSearchMatch> row;   // Row
    CSegment* pChild = nullptr;          // Child: the handed-off subtree's segment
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

// A walker's items for one segment, handed over a bunch at a time.
class CParallelSearch::CSegmentWriter {
public:
    explicit CSegmentWriter(CSegment& segment) : m_segment(segment) {}
    void Add(CItem&& item)
    {
        m_pending.push_back(std::move(item));
        if (m_pending.size() >= m_nBunch) {
            Publish(m_segment, m_pending, false);
            // Small bunches first, so that the first rows are not held back long.
            if (m_nBunch < kMaxBunch)
                m_nBunch *= 2;
        }
    }
    void Complete() { Publish(m_segment, m_pending, true); }

private:
    static constexpr size_t kMaxBunch = 64;
    CSegment& m_segment;
    std::vector<CItem> m_pending;
    size_t m_nBunch = 1;
};

// A subtree handed to the pool: its key is open already; its segment holds its visit.
struct CParallelSearch::CTask {
    CSegment* pSegment = nullptr;
    std::wstring strPath;
    size_t depth = 0;  // of the task's key below the search's start key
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
    BOOL finished;
    if (!m_settings.strLocation.empty())
        finished = SearchPath(m_settings.strLocation);
    else
        finished = SearchPath(L"LOCAL_MACHINE") && SearchPath(L"USERS");
    StopWalkers();
    return finished;
}

BOOL CParallelSearch::SearchPath(const std::wstring& path)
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
        Enqueue(std::move(task));
    } else {
        Publish(*root, first, true);
    }
    const BOOL finished = Emit(*root);
    if (!finished)
        m_stop = true;
    return finished;
}

// ---- The search worker: the segments in walk order ----------------------------------

BOOL CParallelSearch::Emit(CSegment& segment)
{
    std::deque<CItem> items;
    for (;;) {
        bool complete;
        {
            std::unique_lock<std::mutex> lock(segment.lock);
            while (segment.items.empty() && !segment.bComplete) {
                // Only the exit is checked while waiting; a cancel takes effect at the
                // next progress point, as in the single walk.
                segment.bWaiting = true;
                const bool woken = segment.changed.wait_for(
                    lock, kExitCheckInterval, [&] { return !segment.items.empty() || segment.bComplete; });
                segment.bWaiting = false;
                if (!woken && IsAppExiting())
                    return FALSE;
            }
            items.swap(segment.items);
            complete = segment.bComplete;
        }
        for (CItem& item : items) {
            switch (item.kind) {
            case CItem::Visit:
                if (!VisitSearchedKey(m_pane, item.strPath))
                    return FALSE;
                break;
            case CItem::Row:
                m_pane.AddMatch(item.row->strName.c_str(), item.row->strLocation.c_str(),
                                item.row->strData.c_str(), item.row->nKind, item.row->dwType);
                break;
            case CItem::Child:
                if (!Emit(*item.pChild))
                    return FALSE;
                break;
            }
        }
        items.clear();
        if (complete)
            return TRUE;  // complete and all read
    }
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

void CParallelSearch::WalkerLoop()
{
    CWalkerState state(m_settings);
    for (;;) {
        std::unique_ptr<CTask> task;
        {
            std::unique_lock<std::mutex> lock(m_queueLock);
            m_queueChanged.wait(lock, [&] { return m_bWalkersEnd || !m_queue.empty(); });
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

BOOL CParallelSearch::ShouldHandOff() const
{
    return m_nQueued.load(std::memory_order_relaxed) < m_nWalkers;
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
        WalkKey(reader, task.strPath, task.depth, writer, state);
        reader.m_hKey = nullptr;
    }
    writer.Complete();
}

void CParallelSearch::WalkKey(CRegReader& reader, const std::wstring& path, size_t depth, CSegmentWriter& writer,
                              CWalkerState& state)
{
    if (!reader.OpenForRead())
        return;
    // As in the single walk: a key reached again through a link is passed over.
    BOOL more = depth < MAX_KEY_DEPTH && reader.EnumSubKey();
    if (more && !m_visited.Enter(reader.m_hKey))
        return;
    if (state.tester.TestsValues()) {
        while (!m_stop && reader.NextValue()) {
            if (!state.tester.MatchesValue(reader))
                continue;
            CItem item;
            item.kind = CItem::Row;
            item.row = std::make_unique<CSearchMatch>();
            item.row->strName = reader.m_szValueName;
            item.row->strLocation = path;
            item.row->strData = reader.GetValueText();
            item.row->nKind = ROW_VALUE;
            item.row->dwType = reader.m_dwType;
            writer.Add(std::move(item));
        }
    }
    CRegReader child;
    child.m_pParent = &reader;
    child.m_hParent = reader.m_hKey;
    child.m_pszSubKey = reader.m_szSubKeyName;
    for (; more && !m_stop; more = reader.EnumSubKey()) {
        std::wstring childPath = path;
        childPath += L'\\';
        childPath += reader.m_szSubKeyName;
        CItem visit;
        visit.strPath = childPath;
        CTask* handedOff = nullptr;
        std::unique_ptr<CTask> task;
        if (ShouldHandOff()) {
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
            Enqueue(std::move(task));
        } else {
            // Walked here; a key that cannot be opened is visited all the same.
            writer.Add(std::move(visit));
            WalkKey(child, childPath, depth + 1, writer, state);
            child.CloseKey();
        }
        if (state.tester.MatchesKeyName(reader.m_szSubKeyName)) {
            CItem item;
            item.kind = CItem::Row;
            item.row = std::make_unique<CSearchMatch>();
            item.row->strName = reader.m_szSubKeyName;
            item.row->strLocation = path;
            item.row->nKind = ROW_KEY;
            item.row->dwType = REG_NONE;
            writer.Add(std::move(item));
        }
    }
}
