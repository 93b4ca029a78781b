// CParallelSearch: the search's walk shared among a few threads, with exactly the
// rows, texts and counts of the single walk (CRegSearch, SearchWalk.h), in the same
// order.
//
// The registry server answers several threads at once, so disjoint subtrees are
// walked side by side: a walker that meets a subkey while fewer subtrees wait than
// there are walkers hands that subtree to the pool instead of descending into it.
// Each subtree writes what it finds into a segment of its own: the keys it visits,
// its rows, and a place holder where a handed-off subtree's segment belongs. The
// search worker itself reads the segments in walk order, waiting where a segment is
// not written yet, and does there what the single walk does at that point: counts
// the key, logs it, shows the progress and checks for a stop every 1000th key, adds
// each row (AddMatch, with its row limit). So the order, the progress texts, the
// counts, the limit and the point where a cancel takes effect are the single
// walk's; only the registry calls overlap. After a stop the walkers give up at
// their next key and are waited for before anything they write goes.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "registry/VisitedKeys.h"
#include "search/RegFindView.h"

class CRegReader;
class CSearchMatcher;
class CValueTester;

class CParallelSearch {
public:
    CParallelSearch(CRegFindView& pane, const CSearchSettings& settings, int walkers);
    ~CParallelSearch();
    CParallelSearch(const CParallelSearch&) = delete;
    CParallelSearch& operator=(const CParallelSearch&) = delete;

    // The whole search (the location, or LOCAL_MACHINE then USERS). FALSE when it
    // was stopped (already reported then, unless the application exits).
    BOOL Run();

private:
    struct CSegment;
    struct CItem;
    struct CTask;
    struct CWalkerState;
    class CSegmentWriter;

    BOOL SearchPath(const std::wstring& path);
    // The search worker's part: the segment's items in order; FALSE once stopped.
    BOOL Emit(CSegment& segment);

    // Walker side.
    static UINT __cdecl WalkerProc(LPVOID param);
    void WalkerLoop();
    void RunTask(CTask& task, CWalkerState& state);
    // depth: the key's below the search's start key (see CRegSearch::SearchKey).
    void WalkKey(CRegReader& reader, const std::wstring& path, size_t depth, CSegmentWriter& writer,
                 CWalkerState& state);
    CSegment* NewSegment();
    // Appends items to a segment and wakes the search worker when it waits there.
    static void Publish(CSegment& segment, std::vector<CItem>& items, bool complete);
    BOOL ShouldHandOff() const;
    void Enqueue(std::unique_ptr<CTask> task);
    void StartWalkers();
    void StopWalkers();

    CRegFindView& m_pane;
    const CSearchSettings& m_settings;
    const int m_nWalkers;

    std::atomic<bool> m_stop{false};
    // The keys with subkeys that any walker has gone into (shared by all).
    CVisitedKeys m_visited;
    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::deque<std::unique_ptr<CTask>> m_queue;
    std::atomic<int> m_nQueued{0};
    bool m_bWalkersEnd = false;
    std::mutex m_segmentsLock;
    std::vector<std::unique_ptr<CSegment>> m_segments;  // all of this run's, freed at the end
    std::vector<std::unique_ptr<CWinThread>> m_walkers;
};
