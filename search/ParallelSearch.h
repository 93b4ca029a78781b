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

#include "search/KeyClaims.h"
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

    // Test seam: when set, each walker waits for this event before it takes its
    // first subtree, so that a test can see the search worker walk on alone.
    static HANDLE s_hWalkerGate;
    // Test seam: when set, called on the thread that walks it with the path of each
    // key with subkeys just before the walk claims the key, so that a test can
    // choose which road reaches a key first.
    static void (*s_pfnBeforeClaim)(const std::wstring& path);

private:
    struct CSegment;
    struct CItem;
    struct CTask;
    struct CWalkerState;
    struct CFrame;
    class CSegmentWriter;

    // rootIndex: the start's place in walk order (LOCAL_MACHINE, then USERS).
    BOOL SearchPath(const std::wstring& path, DWORD rootIndex);

    // The search worker's part: the items of the segments on m_frames in walk order.
    enum class EmitState { Done, Blocked, Stopped };
    // With mayWait, goes to the end, waiting for the walkers or walking an untaken
    // subtree itself; without, goes as far as the items are there (Blocked).
    EmitState Drain(bool mayWait);
    // Whether the item lies in a stretch of the frame that is dropped: what a road
    // walked of a key that an earlier road took over.
    bool SkipsItem(CFrame& frame, const CItem& item);
    // Takes what the frame's segment holds; FALSE when nothing is there yet and
    // mayWait is off, or when the search was stopped while waiting.
    bool Fetch(size_t frame, bool mayWait);
    // The segment's task when no walker has taken it yet (it leaves the pool).
    std::unique_ptr<CTask> Claim(CSegment& segment);
    // The search worker walks a claimed task, draining as it goes.
    void RunInline(CTask& task);

    // Walker side.
    static UINT __cdecl WalkerProc(LPVOID param);
    void WalkerLoop();
    void RunTask(CTask& task, CWalkerState& state);
    // A walker's stop test: the search was stopped or a stop was asked.
    bool WalkStopped(DWORD valuesRead = 1);
    // depth: the key's below the search's start key (see CRegSearch::SearchKey);
    // order: its place in walk order (CKeyClaims), extended and restored for the
    // subkeys. A key with subkeys that a road before this one in walk order holds
    // is passed over; what is walked of one is bracketed by its claim and its end,
    // so that the search worker drops it where an earlier road took the key over.
    void WalkKey(CRegReader& reader, const std::wstring& path, size_t depth, CKeyClaims::Order& order,
                 CSegmentWriter& writer, CWalkerState& state);
    void WalkValues(CRegReader& reader, const std::wstring& path, CSegmentWriter& writer, CWalkerState& state);
    // The subkeys from the one the reader has listed; stops early once claim is
    // superseded (its output is dropped then).
    void WalkSubKeys(CRegReader& reader, const std::wstring& path, size_t depth, CKeyClaims::Order& order,
                     const CKeyClaims::CClaim& claim, CSegmentWriter& writer, CWalkerState& state);
    // The row of a subkey whose name matches, when it does.
    static void AddKeyMatch(const CRegReader& reader, const std::wstring& path, CSegmentWriter& writer,
                            CWalkerState& state);
    CSegment* NewSegment();
    // Appends items to a segment and wakes the search worker when it waits there.
    static void Publish(CSegment& segment, std::vector<CItem>& items, bool complete);
    // Whether the subkey the writer's walk meets goes to the pool. The search
    // worker walking the very front of the walk (everything before it is in the
    // pane) keeps it unless a walker waits idle to take it at once: queued, it
    // would hold back the next rows.
    BOOL ShouldHandOff(const CSegmentWriter& writer) const;
    // The segment is the one the search worker reads now, all of it read.
    bool IsFront(const CSegment& segment) const;
    void Enqueue(std::unique_ptr<CTask> task);
    void StartWalkers();
    void StopWalkers();

    CRegFindView& m_pane;
    const CSearchSettings& m_settings;
    const int m_nWalkers;

    std::atomic<bool> m_stop{false};
    // The keys with subkeys that any walker has gone into, and by which road (shared by all).
    CKeyClaims m_claims;
    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::deque<std::unique_ptr<CTask>> m_queue;
    std::atomic<int> m_nQueued{0};
    std::atomic<int> m_nIdleWalkers{0};  // walkers waiting for a subtree
    bool m_bWalkersEnd = false;
    std::mutex m_segmentsLock;
    std::vector<std::unique_ptr<CSegment>> m_segments;  // all of this run's, freed at the end
    std::vector<std::unique_ptr<CWinThread>> m_walkers;

    // The search worker's own: the segments being read, innermost last, and its
    // matcher for the subtrees it walks itself.
    std::vector<std::unique_ptr<CFrame>> m_frames;
    std::unique_ptr<CWalkerState> m_pEmitterState;
    bool m_bEmitStopped = false;
};
