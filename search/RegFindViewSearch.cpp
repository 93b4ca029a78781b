// CRegFindView's background search: the settings, the worker thread and its
// hand-over of rows and texts to the window thread.
#include "search/RegFindView.h"

#include "core/AppExit.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "framework/App.h"
#include "framework/Format.h"
#include "framework/Handles.h"
#include "framework/Ids.h"
#include "res/resource.h"
#include "search/ParallelSearch.h"
#include "search/SearchWalk.h"
#include "valuelist/ListRows.h"

#include <cwctype>
#include <iterator>
#include <optional>
#include <vector>

LONG g_nSearchedKeys = 0;
LONG g_nMatchCount = 0;

namespace {

// Rows go to the window in batches of at most this many (besides the progress
// points and the end); the first row of a run goes at once, so that it shows soon.
constexpr size_t kMatchBatchRows = 500;

// Every hand-over of rows costs the window a scroll-range update and a repaint of
// the list's frame, although rows beyond the first screen change only the scroll
// bar: under Wine some 15 ms of the window thread's time, most of it drawing the
// scroll bars, and the walk slows by about as much while that runs. The first rows
// go at every progress point, until about a screenful is listed; later ones at a
// progress point only once this long has passed since the last rows went (the end
// of the run takes the rest).
constexpr size_t kPromptRows = 64;
constexpr ULONGLONG kRowHandOverInterval = 2000;  // ms

// One chained reader per level lives on the worker's stack: room for the deepest
// keys the registry allows.
constexpr UINT kWorkerStackSize = 16 * 1024 * 1024;

struct CSearchJob {
    CRegFindView* pPane;
    CSearchSettings settings;
};

HWND MainWindow()
{
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

UINT __cdecl SearchThreadProc(LPVOID param)
{
    std::unique_ptr<CSearchJob> job(static_cast<CSearchJob*>(param));
    CRegFindView& pane = *job->pPane;
    g_nSearchedKeys = 0;
    g_nMatchCount = 0;
    const DWORD startTick = ::GetTickCount();
    StartLog();
    WriteLog(L"Searching...");
    BOOL finished;
    if (job->settings.nWalkers > 1) {
        CParallelSearch search(pane, job->settings, job->settings.nWalkers);
        finished = search.Run();
    } else {
        CRegSearch search(pane, job->settings);
        finished = search.Run();
    }
    // The report comes first, then idle: a new search may start only once this one
    // has written its last text and log line.
    if (finished)
        pane.ReportSearchDone(startTick);
    pane.EndWorkerRun();
    return 0;
}

// Rows inserted with redraw off, then shown. Turning redraw back on marks the whole
// list for painting, though only the rows from the first inserted one down have
// changed; with batches arriving all through a search while the user looks at the
// top rows, repainting the whole list each time kept the window thread busy. When
// nothing else moved (same size, same top row, same header), the mark is narrowed
// to that strip, and whatever was marked before the insertion stays marked; else
// the whole list repaints, as before.
//
// The list sets its scroll ranges as its redraw comes back on, and Wine's list
// draws both scroll bars twice there, at once: about 25 ms of the window thread per
// batch, which the walk loses too. The list is therefore hidden for that call, the
// way the default WM_SETREDRAW handling hides a window (its visible bit alone, with
// no message and nothing redrawn); its frame is then marked for one repaint when
// the bars changed or anything was already waiting to be painted. Hiding validates
// the list's child windows as well: those that were waiting to be painted (the
// header, a cell editor just opened) are marked again, or they would stay unpainted
// until something else redraws them.
class CRowsInsertedRedraw {
public:
    explicit CRowsInsertedRedraw(HWND list) : m_list(list), m_earlier(::CreateRectRgn(0, 0, 0, 0))
    {
        const LONG style = ::GetWindowLongW(list, GWL_STYLE);
        m_report = (style & LVS_TYPEMASK) == LVS_REPORT;
        m_visible = (style & WS_VISIBLE) != 0;
        ::GetClientRect(list, &m_client);
        m_top = ListView_GetTopIndex(list);
        m_header = ListView_GetHeader(list);
        if (m_header != nullptr)
            ::GetWindowRect(m_header, &m_headerRect);
        if (m_visible)
            ::EnumChildWindows(list, NoteMarkedChild, reinterpret_cast<LPARAM>(this));
        m_earlierKind = m_earlier ? ::GetUpdateRgn(list, m_earlier.Get(), FALSE) : ERROR;
        if (m_visible)
            m_bars = ReadBars();
        ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    }

    void Inserted(int row)
    {
        if (row >= 0 && (m_first < 0 || row < m_first))
            m_first = row;
    }

    void Show()
    {
        if (!m_visible) {
            ::SendMessageW(m_list, WM_SETREDRAW, TRUE, 0);
            return;
        }
        // Hiding validates the list and its children: what was marked before is
        // marked again below.
        ::DefWindowProcW(m_list, WM_SETREDRAW, FALSE, 0);
        ::SendMessageW(m_list, WM_SETREDRAW, TRUE, 0);
        ::DefWindowProcW(m_list, WM_SETREDRAW, TRUE, 0);
        if (!CanNarrow()) {
            ::RedrawWindow(m_list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            return;
        }
        ::InvalidateRgn(m_list, m_earlier.Get(), TRUE);
        RECT row = {};
        row.left = LVIR_BOUNDS;
        if (m_first >= 0 && ::SendMessageW(m_list, LVM_GETITEMRECT, m_first, reinterpret_cast<LPARAM>(&row)) &&
            row.top < m_client.bottom) {
            const RECT strip = {m_client.left, row.top > m_client.top ? row.top : m_client.top, m_client.right,
                                m_client.bottom};
            ::InvalidateRect(m_list, &strip, TRUE);
        }
        for (HWND child : m_markedChildren)
            ::RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        const std::optional<CScrollBars> bars = ReadBars();
        if (!m_bars || !bars || !SameBars(*bars, *m_bars) || m_earlierKind != NULLREGION)
            InvalidateFrame();
    }

private:
    static BOOL CALLBACK NoteMarkedChild(HWND child, LPARAM self)
    {
        if (::GetUpdateRect(child, nullptr, FALSE))
            reinterpret_cast<CRowsInsertedRedraw*>(self)->m_markedChildren.push_back(child);
        return TRUE;
    }

    struct CScrollBars {
        SCROLLBARINFO vertical;
        SCROLLBARINFO horizontal;
    };

    std::optional<CScrollBars> ReadBars() const
    {
        CScrollBars bars = {};
        bars.vertical.cbSize = sizeof(SCROLLBARINFO);
        bars.horizontal.cbSize = sizeof(SCROLLBARINFO);
        if (!::GetScrollBarInfo(m_list, OBJID_VSCROLL, &bars.vertical) ||
            !::GetScrollBarInfo(m_list, OBJID_HSCROLL, &bars.horizontal))
            return std::nullopt;
        return bars;
    }

    static bool SameBar(const SCROLLBARINFO& a, const SCROLLBARINFO& b)
    {
        return ::EqualRect(&a.rcScrollBar, &b.rcScrollBar) && a.dxyLineButton == b.dxyLineButton &&
               a.xyThumbTop == b.xyThumbTop && a.xyThumbBottom == b.xyThumbBottom &&
               memcmp(a.rgstate, b.rgstate, sizeof(a.rgstate)) == 0;
    }

    static bool SameBars(const CScrollBars& a, const CScrollBars& b)
    {
        return SameBar(a.vertical, b.vertical) && SameBar(a.horizontal, b.horizontal);
    }

    // The frame alone (scroll bars and border), not the client area.
    void InvalidateFrame() const
    {
        RECT window = {};
        ::GetWindowRect(m_list, &window);
        ::MapWindowPoints(HWND_DESKTOP, m_list, reinterpret_cast<POINT*>(&window), 2);
        CGdiRegion frame(::CreateRectRgnIndirect(&window));
        CGdiRegion client(::CreateRectRgnIndirect(&m_client));
        const bool alone =
            frame && client && ::CombineRgn(frame.Get(), frame.Get(), client.Get(), RGN_DIFF) != ERROR;
        ::RedrawWindow(m_list, nullptr, alone ? frame.Get() : nullptr, RDW_INVALIDATE | RDW_FRAME);
    }

    bool CanNarrow() const
    {
        if (!m_report || m_earlierKind == ERROR || (m_first >= 0 && m_first < m_top))
            return false;
        RECT client = {};
        ::GetClientRect(m_list, &client);
        if (!::EqualRect(&client, &m_client) || ListView_GetTopIndex(m_list) != m_top)
            return false;
        if (m_header != nullptr) {
            RECT header = {};
            ::GetWindowRect(m_header, &header);
            if (!::EqualRect(&header, &m_headerRect))
                return false;
        }
        return true;
    }

    HWND m_list;
    HWND m_header = nullptr;
    CGdiRegion m_earlier;
    int m_earlierKind = ERROR;  // GetUpdateRgn's answer: ERROR when unknown
    bool m_report = false;
    bool m_visible = false;
    std::vector<HWND> m_markedChildren;  // waiting to be painted before the insertion
    std::optional<CScrollBars> m_bars;  // none when they could not be read
    RECT m_client = {};
    RECT m_headerRect = {};
    int m_top = 0;
    int m_first = -1;
};

}  // namespace

// ---- Settings and starting (window thread) ----------------------------------------

void CRegFindView::SetSearchSettings(const std::wstring& text, const std::wstring& location, BOOL caseSensitive,
                                     BOOL keyNames, BOOL valueNames, BOOL strings, BOOL multiStrings, BOOL binary)
{
    m_bSearchKeyNames = keyNames;
    m_bSearchValueNames = valueNames;
    m_bSearchStrings = strings;
    m_bSearchMultiStrings = multiStrings;
    m_bSearchBinary = binary;
    size_t begin = 0;
    while (begin < location.size() && std::iswspace(static_cast<wint_t>(location[begin])))
        ++begin;
    size_t end = location.size();
    while (end > begin && location[end - 1] == L'\\')
        --end;
    m_strLocation = location.substr(begin, end - begin);
    m_strPattern = text;
    m_bIgnoreCase = !caseSensitive;
    if (m_bIgnoreCase)
        SearchUpperCase(m_strPattern);
}

CSearchSettings CRegFindView::GetSearchSettings() const
{
    CSearchSettings settings;
    settings.strLocation = GetSearchLocation();
    settings.strPattern = m_strPattern;
    settings.bIgnoreCase = m_bIgnoreCase;
    settings.bKeyNames = m_bSearchKeyNames;
    settings.bValueNames = m_bSearchValueNames;
    settings.bStrings = m_bSearchStrings;
    settings.bMultiStrings = m_bSearchMultiStrings;
    settings.bBinary = m_bSearchBinary;
    settings.nWalkers = m_nSearchWalkers;
    return settings;
}

BOOL CRegFindView::StartSearchIfIdle()
{
    if (IsSearchRunning())
        return FALSE;
    StartSearch();
    return TRUE;
}

void CRegFindView::StartSearch()
{
    // A worker that was just stopped may still hand over its last rows: they must
    // land before the list is cleared, not among the new search's rows.
    if (!StopAndWaitForWorker())
        return;
    ::SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
    auto job = std::make_unique<CSearchJob>();
    job->pPane = this;
    job->settings = GetSearchSettings();
    if (StartWorker(SearchThreadProc, job.get()))
        job.release();  // the worker's own from here on
}

void CRegFindView::StopSearch()
{
    m_bStopAsked.store(true, std::memory_order_relaxed);
    m_evIdle.SetEvent();
}

BOOL CRegFindView::IsSearchRunning() const
{
    // Asked by every idle pass: once seen ended, a search is not asked about again
    // until the next one starts (only StartWorker makes the events clear again).
    if (!m_bSearchMayRun)
        return FALSE;
    if (IsWorkerRunning(m_hSearchEvents))
        return TRUE;
    m_bSearchMayRun = FALSE;
    return FALSE;
}

BOOL CRegFindView::StartWorker(AFX_THREADPROC proc, LPVOID param)
{
    // The previous worker has signalled idle but may not have ended yet: its thread
    // handle, not the idle event, says when it has.
    if (!StopAndWaitForWorker())
        return FALSE;
    m_pendingMatches.clear();
    m_nRowsHandedOver = 0;
    m_ullLastRowHandOver = 0;
    m_bStopAsked.store(false, std::memory_order_relaxed);
    m_evIdle.ResetEvent();
    m_bSearchMayRun = TRUE;
    CWinThread* thread = AfxBeginThread(proc, param, THREAD_PRIORITY_NORMAL, kWorkerStackSize, CREATE_SUSPENDED);
    if (thread == nullptr) {
        m_evIdle.SetEvent();
        return FALSE;
    }
    thread->m_bAutoDelete = FALSE;
    m_pWorker.reset(thread);
    thread->ResumeThread();
    return TRUE;
}

BOOL CRegFindView::StopAndWaitForWorker(DWORD timeout)
{
    if (!m_pWorker)
        return TRUE;
    StopSearch();
    const HANDLE thread = m_pWorker->Handle();
    // The worker's last act waits for this thread to take what it queued: the wait
    // serves that sent message.
    if (WaitPumpingSentMessages(1, &thread, timeout) != WAIT_OBJECT_0)
        return FALSE;
    m_pWorker.reset();
    // A worker that stopped early may have queued rows or a text after its last
    // wake-up was handled: they land now, before anything that follows the stop.
    ApplyHandOvers();
    return TRUE;
}

// ---- Rows and texts on the window thread -----------------------------------------

void CRegFindView::ApplyHandOvers()
{
    std::deque<CSearchHandOver> items;
    {
        std::lock_guard<std::mutex> lock(m_handOverLock);
        items.swap(m_handOvers);
        m_bWakePosted = false;
    }
    for (const CSearchHandOver& item : items) {
        if (!item.bText) {
            OnAddMatches(&item.rows);
            continue;
        }
        if (IsAppExiting())
            continue;
        if (item.nTextId != 0)
            ::SendMessageW(MainWindow(), WM_SETMESSAGESTRING, item.nTextId, 0);
        else
            ::SendMessageW(MainWindow(), WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(item.strText.c_str()));
    }
}

LRESULT CRegFindView::OnAddMatches(const CSearchMatchBatch* batch)
{
    if (m_bClosing || batch == nullptr || batch->empty())
        return 0;
    LRESULT inserted = 0;
    // Under Wine a visible list repaints after every row: fill with redraw off, then
    // only mark for painting what changed.
    CRowsInsertedRedraw redraw(m_hWnd);
    for (const CSearchMatch& match : *batch) {
        const int row = InsertRow(match.strName.c_str(), match.strData.c_str(), match.dwType, match.nKind);
        if (row < 0)
            continue;
        SetCellText(m_hWnd, row, 1, match.strLocation.c_str());
        redraw.Inserted(row);
        ++inserted;
    }
    redraw.Show();
    return inserted;
}

void CRegFindView::OnDestroySearch()
{
    m_bClosing = TRUE;
    StopAndWaitForWorker();
}

// ---- Worker side ------------------------------------------------------------------

void CRegFindView::AddMatch(const wchar_t* name, const wchar_t* location, const wchar_t* data, int kind,
                            DWORD type)
{
    const LONG count = g_nMatchCount + 1;
    g_nMatchCount = count;
    if (count > MAX_SEARCH_MATCHES)
        return;
    CSearchMatch& match = m_pendingMatches.emplace_back();
    match.strName = name != nullptr ? name : L"";
    match.strLocation = location != nullptr ? location : L"";
    match.strData = data != nullptr ? data : L"";
    match.nKind = kind;
    match.dwType = type;
    if (m_nRowsHandedOver == 0 || m_pendingMatches.size() >= kMatchBatchRows)
        FlushMatches();
}

void CRegFindView::FlushMatches()
{
    if (m_pendingMatches.empty())
        return;
    m_nRowsHandedOver += m_pendingMatches.size();
    m_ullLastRowHandOver = ::GetTickCount64();
    HandOver(std::move(m_pendingMatches));
    m_pendingMatches.clear();
}

void CRegFindView::HandOver(CSearchMatchBatch&& rows)
{
    CSearchHandOver item;
    item.rows = std::move(rows);
    QueueHandOver(std::move(item));
}

void CRegFindView::HandOverText(const wchar_t* text, UINT id)
{
    CSearchHandOver item;
    item.bText = true;
    item.strText = text != nullptr ? text : L"";
    item.nTextId = id;
    QueueHandOver(std::move(item));
}

void CRegFindView::QueueHandOver(CSearchHandOver&& item)
{
    bool post;
    {
        std::lock_guard<std::mutex> lock(m_handOverLock);
        if (!item.bText && !m_handOvers.empty() && !m_handOvers.back().bText) {
            // Rows queued right after rows join them: one insertion with redraw off,
            // one repaint, however far the window has fallen behind; the wake-up
            // posted for the queued rows takes these too. Texts are never joined:
            // each progress text reaches the status bar.
            CSearchMatchBatch& queued = m_handOvers.back().rows;
            queued.insert(queued.end(), std::make_move_iterator(item.rows.begin()),
                          std::make_move_iterator(item.rows.end()));
            return;
        }
        m_handOvers.push_back(std::move(item));
        post = !m_bWakePosted;
        m_bWakePosted = true;
    }
    if (post && !::PostMessageW(m_hWnd, SWM_HAND_OVER, 0, 0)) {
        // No window to wake (it is going): the queue waits for the next wake-up or
        // for the end of the run.
        std::lock_guard<std::mutex> lock(m_handOverLock);
        m_bWakePosted = false;
    }
}

void CRegFindView::ShowProgress(const wchar_t* text)
{
    if (m_nRowsHandedOver < kPromptRows || ::GetTickCount64() - m_ullLastRowHandOver >= kRowHandOverInterval)
        FlushMatches();
    if (IsAppExiting())
        return;
    HandOverText(text, 0);
}

void CRegFindView::ReportSearchDone(DWORD startTick)
{
    FlushMatches();
    if (IsAppExiting())
        return;
    const int elapsed = static_cast<int>(::GetTickCount() - startTick);
    const std::wstring text =
        g_nMatchCount <= MAX_SEARCH_MATCHES
            ? Format(L"Found %d matches in %d ms. Searched %d keys.", g_nMatchCount, elapsed, g_nSearchedKeys)
            : Format(L"Found %d matches. Displaying maximum supported number of matches (%d). Searched %d keys in "
                     L"%d ms.",
                     g_nMatchCount, MAX_SEARCH_MATCHES, g_nSearchedKeys, elapsed);
    HandOverText(text.c_str(), 0);
    WriteLog(L"%s", text.c_str());
}

void CRegFindView::ReportSearchAborted()
{
    FlushMatches();
    if (IsAppExiting())
        return;
    HandOverText(nullptr, IDS_SEARCH_ABORTED);
    WriteLog(L"Search aborted.");
}

void CRegFindView::EndWorkerRun()
{
    // An idle pane shows every row and the last text of its run: the window takes
    // what is queued before idle is signalled (a window that is gone takes nothing,
    // and the call returns at once).
    FlushMatches();
    ::SendMessageW(m_hWnd, SWM_HAND_OVER, 0, 0);
    StopSearch();
    // Wakes the main window's idle processing, so that the commands' states follow.
    if (HWND main = MainWindow())
        ::PostMessageW(main, WM_NULL, 0, 0);
}
