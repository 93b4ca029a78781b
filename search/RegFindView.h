// Layer search/: the search results pane. It uses valuelist/ and below.
//
// CRegFindView: the search results pane below the tree and the value list. It
// shows rows as the value list does, with a Location column after the name, and
// keeps its column layout under "SearchPane".
//
// The pane also owns the background search (RegFindViewSearch.cpp): the settings
// of the last confirmed find dialog, the idle event, and the one worker thread
// that a search or the invalid-CLSID scan runs on. Workers never touch the list or
// the status bar: they queue rows and status texts under a lock and post the
// window one wake-up (SWM_HAND_OVER), so a walk never waits for a window that is
// busy painting; the window inserts the rows with redraw off and shows the texts
// in the order they were queued.
#pragma once

#include "valuelist/VestuView.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/Thread.h"

class CRegItemList;
struct CClsidScanRoots;

// The most rows a search or a scan lists; further matches are only counted.
constexpr int MAX_SEARCH_MATCHES = 65500;

// Keys visited and matches found by the current search or scan; written only by
// the one worker that runs, reset at its start.
extern LONG g_nSearchedKeys;
extern LONG g_nMatchCount;

// One result row with all its columns, as a worker hands it to the window.
struct CSearchMatch {
    std::wstring strName;
    std::wstring strLocation;
    std::wstring strData;
    int nKind = 0;  // ROW_KEY or ROW_VALUE
    DWORD dwType = REG_NONE;
};
using CSearchMatchBatch = std::vector<CSearchMatch>;

// One thing a worker queued for the window: rows, or a status text (a string id's
// text when nTextId is not 0).
struct CSearchHandOver {
    CSearchMatchBatch rows;
    bool bText = false;
    std::wstring strText;
    UINT nTextId = 0;
};

// The worker's own copy of the search settings, made when a search starts.
struct CSearchSettings {
    std::wstring strLocation;  // "" = LOCAL_MACHINE, then USERS
    std::wstring strPattern;   // upper-cased when case is ignored
    BOOL bIgnoreCase = FALSE;
    BOOL bKeyNames = FALSE;
    BOOL bValueNames = FALSE;
    BOOL bStrings = FALSE;
    BOOL bMultiStrings = FALSE;
    BOOL bBinary = FALSE;
    int nWalkers = 1;  // threads walking side by side (ParallelSearch.h); 1 = the worker alone
};

class CRegFindView : public CVestuView {
public:
    CRegFindView();
    ~CRegFindView() override;

    // Hint 1 (keys changed under a root) re-checks the first rows (RefreshMatches);
    // every other hint leaves the rows as they are.
    void OnUpdate(CView* sender, LPARAM hint, void* argument) override;

    // ---- The pane's rows (RegFindView.cpp) ----

    // The rows a change notification looks at again: the first ones only.
    static constexpr int kRefreshedRows = 101;

    // Runs the find dialog, starting with the text (none: the document's search
    // text) and the location (none: the document's current key); on OK takes its
    // choices as the settings and starts a search unless a worker runs.
    void DoFind(const wchar_t* text = nullptr, const wchar_t* location = nullptr);
    // Re-checks the first kRefreshedRows rows, bottom up, whose key lies under root:
    // a key or value that is gone loses its row, a key row takes the registry's
    // spelling of its name, a value row its current data text and type icon.
    void RefreshMatches(const wchar_t* root);
    // Opens the focused row: a command row posts its command to the main window; a
    // result row moves the document to its key, then puts the focus in the tree (a
    // key row) or has the value list select the value (a value row). -1 without a
    // focused row. A double-click reaches it through the value list's handling.
    int OpenFocusedItem() override;
    // The Location column: the key a result row belongs to ("" for a command row).
    void GetItemKeyPath(int row, std::wstring& path) override;
    // Only a key row takes dropped items (into the row's own key).
    BOOL CanDropOnItem(int row) override;
    // A paste into the pane, or a drop beside a key row, changes nothing: FALSE.
    BOOL DropItemList(CRegItemList& items, BOOL move) override;

    // ---- Search services (RegFindViewSearch.cpp); window thread unless marked ----

    // Takes a confirmed find dialog's choices as the pane's settings: the location
    // trimmed of leading blanks and trailing backslashes, the text as the pattern,
    // upper-cased when case is ignored. Changes nothing of a running worker.
    void SetSearchSettings(const std::wstring& text, const std::wstring& location, BOOL caseSensitive,
                           BOOL keyNames, BOOL valueNames, BOOL strings, BOOL multiStrings, BOOL binary);
    // Starts a search with the pane's settings unless a worker runs; TRUE when started.
    BOOL StartSearchIfIdle();
    // Clears the pane and starts the search worker with a copy of the settings.
    void StartSearch();
    // Asks a running worker to stop (signals the idle event and raises the stop
    // request); nothing when idle.
    void StopSearch();
    // Any thread: a stop was asked of the running worker. A plain memory read, so
    // that the walks look at it at every key and every value: the worker then
    // stops within one registry call, and a window waiting for its end waits no
    // longer than that.
    BOOL IsStopAsked() const { return m_bStopAsked.load(std::memory_order_relaxed) ? TRUE : FALSE; }
    // The running test: neither the exit event nor the idle event is signalled.
    BOOL IsSearchRunning() const;
    const std::wstring& GetSearchLocation() const { return m_strLocation; }
    CSearchSettings GetSearchSettings() const;

    // Starts proc(param) as the pane's worker (search or scan): waits for the end of
    // a previous worker thread, resets the idle event, starts the thread. FALSE
    // (idle again) when no thread could start. The caller clears the rows first.
    BOOL StartWorker(AFX_THREADPROC proc, LPVOID param);
    // Asks the worker to stop and waits for its thread to end, serving the messages
    // it sends meanwhile. TRUE when no worker thread is left.
    BOOL StopAndWaitForWorker(DWORD timeout = INFINITE);

    // Worker side (search and scan). AddMatch counts a match and collects its row
    // while the count allows; FlushMatches queues the collected rows for the window;
    // ShowProgress queues the text for the status bar, after the rows collected so
    // far while the pane has fewer than a screenful, else at most every two seconds.
    // The reports flush, then queue and log their text (nothing while the
    // application exits).
    // None of them waits for the window. EndWorkerRun waits until the window has
    // taken everything queued, signals idle, then wakes the main window: the
    // worker's last act on the pane.
    void AddMatch(const wchar_t* name, const wchar_t* location, const wchar_t* data, int kind, DWORD type);
    void FlushMatches();
    void ShowProgress(const wchar_t* text);
    void ReportSearchDone(DWORD startTick);
    void ReportSearchAborted();
    void EndWorkerRun();

    // ---- Invalid-CLSID scan (ClsidScan.cpp) ----

    // Clears the pane and starts the scan on the pane's worker unless one runs.
    // The roots (tests) replace the system's class keys.
    void StartInvalidClsidScan();
    void StartInvalidClsidScan(const CClsidScanRoots& roots);
    // Worker: the whole scan, ending with the done or the abort report.
    void ScanInvalidClsids(const CClsidScanRoots& roots);
    // Worker: the ProgID and type library rows of a broken class.
    void AddClsidReferences(const wchar_t* clsid, const std::wstring& classesRoot);

    // Search settings of the last confirmed find dialog.
    std::wstring m_strLocation;
    std::wstring m_strPattern;
    BOOL m_bIgnoreCase = FALSE;
    CEvent m_evIdle{TRUE, TRUE};  // manual reset, signalled = no worker runs
    HANDLE m_hSearchEvents[2] = {};  // g_evAppExit, m_evIdle
    mutable BOOL m_bSearchMayRun = FALSE;  // a worker started and was not yet seen ended
    BOOL m_bSearchKeyNames = FALSE;
    BOOL m_bSearchValueNames = FALSE;
    BOOL m_bSearchStrings = FALSE;
    BOOL m_bSearchMultiStrings = FALSE;
    BOOL m_bSearchBinary = FALSE;
    // Threads that walk the registry side by side for a search; 1 = the worker alone.
    int m_nSearchWalkers = 4;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // WM_CREATE: the three command rows of a fresh pane (feedback, invalid-CLSID
    // scan, find), each showing its command's text and icon.
    int OnCreatePane();
    // WM_LBUTTONDBLCLK: a command row posts its command; any other row is opened.

    // SWM_HAND_OVER: takes what the workers queued, in order: rows go into the list,
    // texts to the status bar (rows are dropped once the pane is closing).
    void ApplyHandOvers();
    // Inserts the rows with redraw off; the number inserted.
    LRESULT OnAddMatches(const CSearchMatchBatch* batch);
    // WM_DESTROY: stops the worker and waits for its end before the window goes.
    void OnDestroySearch();

private:
    std::unique_ptr<CWinThread> m_pWorker;  // kept (not auto-deleted) to wait on its handle
    BOOL m_bClosing = FALSE;                // rows arriving from now on are dropped
    // Worker-owned while a worker runs: the rows not yet handed to the window.
    CSearchMatchBatch m_pendingMatches;
    // Worker: the rows handed to the window so far in this run, and when the last
    // of them went (GetTickCount64).
    size_t m_nRowsHandedOver = 0;
    ULONGLONG m_ullLastRowHandOver = 0;
    // Worker: queues rows (joined to queued rows just before them) or a text, and
    // posts the window a wake-up unless one is on its way.
    void HandOver(CSearchMatchBatch&& rows);
    void HandOverText(const wchar_t* text, UINT id);
    void QueueHandOver(CSearchHandOver&& item);
    // What the workers queued and the window has not taken yet.
    std::mutex m_handOverLock;
    std::deque<CSearchHandOver> m_handOvers;
    bool m_bWakePosted = false;  // a SWM_HAND_OVER is posted and not yet handled
    // Raised with the idle event by StopSearch, lowered when a worker starts.
    std::atomic<bool> m_bStopAsked{false};
};
