// The background search through the search results pane: rows, their order and
// columns, the status texts, the case and type choices, the row limit, cancel,
// closing during a search and hostile input.
#include "tests/search/SearchPaneFixture.h"

#include "framework/Format.h"
#include "framework/Handles.h"
#include "framework/Thread.h"
#include "search/ParallelSearch.h"
#include "tests/TestSupport.h"
#include "valuelist/CellEdit.h"
#include "valuelist/ListRows.h"

#include <atomic>
#include <cstring>
#include <regex>
#include <thread>

using namespace testsupport;

namespace {

bool IsFoundText(const std::wstring& text, int matches, int keys)
{
    return std::regex_match(text, std::wregex(Format(L"Found %d matches in \\d+ ms\\. Searched %d keys\\.",
                                                     matches, keys)));
}

// The list as it stands on the screen: its client area, or the whole window with
// its border and scroll bars.
std::vector<DWORD> ShownPixels(HWND list, bool withFrame = false)
{
    RECT area = {};
    if (withFrame) {
        ::GetWindowRect(list, &area);
        ::OffsetRect(&area, -area.left, -area.top);
    } else {
        ::GetClientRect(list, &area);
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = area.right;
    info.bmiHeader.biHeight = -area.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<DWORD> pixels(static_cast<size_t>(area.right) * area.bottom);
    HDC dc = withFrame ? ::GetWindowDC(list) : ::GetDC(list);
    CMemoryDC memory(::CreateCompatibleDC(dc));
    void* bits = nullptr;
    CGdiBitmap bitmap(::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const HGDIOBJ old = ::SelectObject(memory.Get(), bitmap.Get());
    ::BitBlt(memory.Get(), 0, 0, area.right, area.bottom, dc, 0, 0, SRCCOPY);
    ::GdiFlush();
    memcpy(pixels.data(), bits, pixels.size() * sizeof(DWORD));
    ::SelectObject(memory.Get(), old);
    ::ReleaseDC(list, dc);
    return pixels;
}

// Whether the list on the screen (with its frame, or its client area alone) is what
// a whole repaint of it shows.
bool ShowsWhatAWholeRepaintShows(HWND list, bool withFrame)
{
    const std::vector<DWORD> shown = ShownPixels(list, withFrame);
    ::RedrawWindow(list, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | (withFrame ? RDW_FRAME : 0));
    return shown == ShownPixels(list, withFrame);
}

bool AnyFoundText(const std::vector<std::wstring>& texts)
{
    for (const std::wstring& text : texts)
        if (text.rfind(L"Found ", 0) == 0)
            return true;
    return false;
}

// A tree with known matches of each kind, below the scratch key:
//   (values) Run="alpha"  RUNONCE="x"  Odd = "ab" and one odd byte 'c', no terminator
//   Foo (values) Bin=0A 1B  Data="has needle inside"  ExpNeedle="%needle%" (expandable)
//             Multi=one|needle two  Num=1234 (DWORD)
// Each key's values are made in name order, which is also the order Wine lists them in.
//   Foo\Foo (values) "needle name"="z"
//   Needle Key
class SearchTreeTest : public SearchPaneTest {
protected:
    void SetUp() override
    {
        SearchPaneTest::SetUp();
        const ScratchKey& k = m_key;
        ASSERT_TRUE(k.SetString(L"", L"Run", L"alpha"));
        ASSERT_TRUE(k.SetString(L"", L"RUNONCE", L"x"));
        const BYTE odd[] = {'a', 0, 'b', 0, 'c'};
        ASSERT_TRUE(k.SetValue(L"", L"Odd", REG_SZ, odd, sizeof(odd)));
        ASSERT_TRUE(k.CreateSubKey(L"Foo\\Foo"));
        ASSERT_TRUE(k.CreateSubKey(L"Needle Key"));
        const BYTE bin[] = {0x0A, 0x1B};
        ASSERT_TRUE(k.SetValue(L"Foo", L"Bin", REG_BINARY, bin, sizeof(bin)));
        ASSERT_TRUE(k.SetString(L"Foo", L"Data", L"has needle inside"));
        const Bytes expand = Sz(L"%needle%");
        ASSERT_TRUE(
            k.SetValue(L"Foo", L"ExpNeedle", REG_EXPAND_SZ, expand.data(), static_cast<DWORD>(expand.size())));
        const Bytes multi = Utf16(std::wstring(L"one\0needle two\0\0", 17));
        ASSERT_TRUE(k.SetValue(L"Foo", L"Multi", REG_MULTI_SZ, multi.data(), static_cast<DWORD>(multi.size())));
        ASSERT_TRUE(k.SetDword(L"Foo", L"Num", 1234));
        ASSERT_TRUE(k.SetString(L"Foo\\Foo", L"needle name", L"z"));
    }

    std::vector<std::wstring> RowNames() const
    {
        std::vector<std::wstring> names;
        for (const SearchRow& row : Rows())
            names.push_back(row.name);
        return names;
    }

    ScratchKey m_key{L"SearchTree"};
    const std::wstring P = m_key.Path();
};

TEST_F(SearchTreeTest, ListsEachKindOfMatchInWalkOrderWithLocationsAndTexts)
{
    for (int walkers : {1, 4}) {
    m_pane->m_nSearchWalkers = walkers;
    Search(L"NEEDLE", P);
    const std::vector<SearchRow> expected = {
        {L"Data", P + L"\\Foo", L"REG_SZ", L"has needle inside"},
        {L"ExpNeedle", P + L"\\Foo", L"REG_EXPAND_SZ", L"%needle%"},
        {L"Multi", P + L"\\Foo", L"REG_MULTI_SZ", L"one needle two"},
        {L"needle name", P + L"\\Foo\\Foo", L"REG_SZ", L"z"},
        {L"Needle Key", P, L"", L""},
    };
    EXPECT_EQ(Rows(), expected);
    // The start key's path at the first key, the done text last.
    ASSERT_EQ(m_main.m_texts.size(), 2u);
    EXPECT_EQ(m_main.m_texts[0], P);
    EXPECT_TRUE(IsFoundText(LastText(), 5, 4)) << LastText();
    }
}

TEST_F(SearchTreeTest, KeyRowComesAfterItsSubtreeAndTheStartKeyIsNeverTested)
{
    struct Case {
        std::wstring start;
        std::vector<SearchRow> rows;
    } cases[] = {
        {P, {{L"Foo", P + L"\\Foo", L"", L""}, {L"Foo", P, L"", L""}}},
        {P + L"\\Foo", {{L"Foo", P + L"\\Foo", L"", L""}}},
    };
    for (const Case& c : cases) {
        Search(L"foo", c.start, FALSE, {TRUE, FALSE, FALSE, FALSE, FALSE});
        EXPECT_EQ(Rows(), c.rows) << testing::PrintToString(c.start);
    }
}

TEST_F(SearchTreeTest, CaseAndTypeChoices)
{
    struct Case {
        const wchar_t* text;
        BOOL caseSensitive;
        SearchFlags flags;
        std::vector<std::wstring> names;
    } cases[] = {
        // Names as the registry holds them, found with case ignored only.
        {L"run", FALSE, {FALSE, TRUE, FALSE, FALSE, FALSE}, {L"Run", L"RUNONCE"}},
        {L"run", TRUE, {FALSE, TRUE, FALSE, FALSE, FALSE}, {}},
        {L"Run", TRUE, {FALSE, TRUE, FALSE, FALSE, FALSE}, {L"Run"}},
        // Binary data by its hex text: lower-case digits, one blank between bytes.
        {L"0a 1b", FALSE, {FALSE, FALSE, FALSE, FALSE, TRUE}, {L"Bin"}},
        {L"0a 1b", TRUE, {FALSE, FALSE, FALSE, FALSE, TRUE}, {L"Bin"}},
        {L"0A 1B", FALSE, {FALSE, FALSE, FALSE, FALSE, TRUE}, {L"Bin"}},
        {L"0A 1B", TRUE, {FALSE, FALSE, FALSE, FALSE, TRUE}, {}},
        // A number's data is never tested; expandable data is tested as stored.
        {L"1234", FALSE, {FALSE, FALSE, TRUE, TRUE, TRUE}, {}},
        {L"%needle%", TRUE, {FALSE, FALSE, TRUE, FALSE, FALSE}, {L"ExpNeedle"}},
        // The multi-string box alone finds multi-strings, the string box alone strings.
        {L"needle", FALSE, {FALSE, FALSE, FALSE, TRUE, FALSE}, {L"Multi"}},
        {L"needle", FALSE, {FALSE, FALSE, TRUE, FALSE, FALSE}, {L"Data", L"ExpNeedle"}},
        // String data without terminator and with an odd last byte: only its units.
        {L"ab", TRUE, {FALSE, FALSE, TRUE, FALSE, FALSE}, {L"Odd"}},
        {L"abc", TRUE, {FALSE, FALSE, TRUE, FALSE, FALSE}, {}},
        // A value whose name and data both match gives one row.
        {L"needle", FALSE, {FALSE, TRUE, TRUE, FALSE, FALSE}, {L"Data", L"ExpNeedle", L"needle name"}},
    };
    for (const Case& c : cases) {
        Search(c.text, P, c.caseSensitive, c.flags);
        EXPECT_EQ(RowNames(), c.names) << testing::PrintToString(std::wstring(c.text)) << " case " << c.caseSensitive;
        EXPECT_TRUE(IsFoundText(LastText(), static_cast<int>(c.names.size()), 4)) << LastText();
    }
}

TEST_F(SearchTreeTest, PatternLengthsNoTestsAndMissingStartKey)
{
    struct Case {
        std::wstring text;
        std::wstring start;
        SearchFlags flags;
        int matches;
        int keys;
    } cases[] = {
        // An empty text matches every tested name and datum: 3 + 5 + 1 values, 3 keys.
        {L"", P, {}, 12, 4},
        {L"z", P, {}, 1, 4},
        {std::wstring(10000, L'n'), P, {}, 0, 4},
        {L"", P, {FALSE, FALSE, FALSE, FALSE, FALSE}, 0, 4},
        {L"needle", P + L"\\NoSuchKey", {}, 0, 1},
        {L"needle", L"NO_ROOT\\Foo", {}, 0, 1},
    };
    for (const Case& c : cases) {
        Search(c.text, c.start, TRUE, c.flags);
        EXPECT_EQ(RowCount(), c.matches) << c.text.size() << " chars from " << testing::PrintToString(c.start);
        EXPECT_TRUE(IsFoundText(LastText(), c.matches, c.keys)) << LastText();
    }
}

TEST_F(SearchTreeTest, SettingsTrimTheLocationAndUpperCaseTheIgnoredCasePattern)
{
    m_pane->SetSearchSettings(L"run", L"  CURRENT_USER\\Software\\\\", FALSE, TRUE, TRUE, TRUE, FALSE, FALSE);
    EXPECT_EQ(m_pane->m_strLocation, L"CURRENT_USER\\Software");
    EXPECT_EQ(m_pane->m_strPattern, L"RUN");
    EXPECT_TRUE(m_pane->m_bIgnoreCase);
    m_pane->SetSearchSettings(L"run", L"", TRUE, TRUE, TRUE, TRUE, FALSE, FALSE);
    EXPECT_EQ(m_pane->m_strLocation, L"");
    EXPECT_EQ(m_pane->m_strPattern, L"run");
    EXPECT_FALSE(m_pane->m_bIgnoreCase);
}

TEST_F(SearchTreeTest, SearchWithoutMatchesLeavesAnEmptyPane)
{
    Search(L"nothing like this", P);
    EXPECT_EQ(RowCount(), 0);
    EXPECT_FALSE(m_pane->IsSearchRunning());
}

// ---- Many keys: cancel, restart and closing during a search -------------------------

class SearchManyKeysTest : public SearchPaneTest {
protected:
    static constexpr int kKeys = 3000;
    void SetUp() override
    {
        SearchPaneTest::SetUp();
        for (int i = 0; i < kKeys; ++i)
            ASSERT_TRUE(m_key.CreateSubKey(Format(L"G%d\\K%04d", i / 500, i)));
    }
    // One walker's search of the key names (and value names) for the text, to its
    // end, painted.
    void SearchNamesAndPaint(const wchar_t* text, BOOL valueNames = FALSE)
    {
        m_pane->m_nSearchWalkers = 1;
        Search(text, m_key.Path(), FALSE, {TRUE, valueNames, FALSE, FALSE, FALSE});
        ASSERT_TRUE(m_pane->StopAndWaitForWorker(60000));
        ::RedrawWindow(m_main.m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    ScratchKey m_key{L"SearchMany"};
};

// The walk shared among threads gives the single walk's rows and texts, in its order.
TEST_F(SearchManyKeysTest, WalkersGiveTheSingleWalksRowsAndTexts)
{
    for (int i = 0; i < kKeys; i += 97) {
        ASSERT_TRUE(m_key.SetString(Format(L"G%d\\K%04d", i / 500, i), L"v", Format(L"k%d", i)));
        ASSERT_TRUE(m_key.CreateSubKey(Format(L"G%d\\K%04d\\Deep\\K%d", i / 500, i, i)));
    }
    std::vector<SearchRow> rows[2];
    std::vector<std::wstring> texts[2];
    const int walkers[2] = {1, 4};
    for (int m = 0; m < 2; ++m) {
        m_pane->m_nSearchWalkers = walkers[m];
        Search(L"K1", m_key.Path(), FALSE, {TRUE, TRUE, TRUE, FALSE, FALSE});
        ASSERT_TRUE(m_pane->StopAndWaitForWorker(60000));
        rows[m] = Rows();
        texts[m] = m_main.m_texts;
        ASSERT_FALSE(texts[m].empty());
        texts[m].back() = std::regex_replace(texts[m].back(), std::wregex(L"in \\d+ ms"), L"in - ms");
    }
    EXPECT_GT(rows[0].size(), 1000u);
    EXPECT_EQ(rows[0], rows[1]);
    EXPECT_EQ(texts[0], texts[1]);
    // The progress texts: one every 1000 keys.
    EXPECT_EQ(texts[0].size(), 1u + (1 + 6 + kKeys + 2 * 31 + 999) / 1000);
}

// The rows of the subtree at the front of the walk go to the pane as they are found,
// also when no walker is free to take it: the search worker walks it itself. With
// every walker held back, all the rows still come, in the single walk's order.
TEST_F(SearchManyKeysTest, RowsComeAsFoundWhenNoWalkerTakesTheirSubtree)
{
    for (int i = 0; i < kKeys; i += 97)
        ASSERT_TRUE(m_key.SetString(Format(L"G%d\\K%04d", i / 500, i), L"v", Format(L"k%d", i)));
    m_pane->m_nSearchWalkers = 1;
    Search(L"K1", m_key.Path(), FALSE, {TRUE, TRUE, TRUE, FALSE, FALSE});
    const std::vector<SearchRow> single = Rows();
    ASSERT_GT(single.size(), 100u);

    CEvent gate(FALSE, TRUE);
    CParallelSearch::s_hWalkerGate = gate.Get();
    m_pane->m_nSearchWalkers = 4;
    Start(L"K1", m_key.Path(), FALSE, {TRUE, TRUE, TRUE, FALSE, FALSE});
    const bool allCame = PumpUntil([&] { return RowCount() == static_cast<int>(single.size()); }, 60000);
    gate.SetEvent();
    CParallelSearch::s_hWalkerGate = nullptr;
    EXPECT_TRUE(allCame) << RowCount() << " rows of " << single.size() << " while the walkers were held";
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(m_pane->StopAndWaitForWorker(60000));
    EXPECT_EQ(Rows(), single);
    EXPECT_EQ(LastText().rfind(L"Found ", 0), 0u) << LastText();
}

// A window busy elsewhere holds no walk up: the search reaches its end while the
// window thread handles no message at all, and every row and every text lands,
// in order, once it does.
TEST_F(SearchManyKeysTest, TheWalkGoesOnWhileTheWindowHandlesNoMessage)
{
    constexpr LONG kSearched = 1 + 6 + kKeys;
    for (const int walkers : {1, 4}) {
        SCOPED_TRACE(walkers);
        m_main.m_texts.clear();
        m_pane->m_nSearchWalkers = walkers;
        Start(L"K1", m_key.Path(), FALSE, {TRUE, FALSE, FALSE, FALSE, FALSE});
        const DWORD start = ::GetTickCount();
        while (::InterlockedCompareExchange(&g_nSearchedKeys, 0, 0) < kSearched && ::GetTickCount() - start < 30000)
            ::SwitchToThread();
        EXPECT_EQ(::InterlockedCompareExchange(&g_nSearchedKeys, 0, 0), kSearched);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(RowCount(), 1000);  // K1000 to K1999
        EXPECT_EQ(m_main.m_texts.size(), 1u + (kSearched + 999) / 1000);
        EXPECT_TRUE(IsFoundText(LastText(), 1000, kSearched)) << LastText();
    }
}

// Rows arrive in batches while the list is on the screen, and each batch repaints
// only what it changed: what the screen shows at the end is what a repaint of the
// whole list shows, with a few rows in view and with more rows than fit.
TEST_F(SearchManyKeysTest, TheListOnTheScreenIsWhatAWholeRepaintShows)
{
    for (const wchar_t* text : {L"K099", L"K1"}) {
        SCOPED_TRACE(text);
        ASSERT_NO_FATAL_FAILURE(SearchNamesAndPaint(text));
        ASSERT_GT(RowCount(), 1);
        EXPECT_TRUE(ShowsWhatAWholeRepaintShows(m_pane->m_hWnd, false));
    }
}

// The frame too: as rows come the scroll bar shows up and its thumb shrinks, and
// rows may come while the whole list waits to be painted (uncovered, say). Once
// painted, the whole window, border and scroll bars included, is what a whole
// repaint shows.
TEST_F(SearchManyKeysTest, TheListsScrollBarsOnTheScreenAreWhatAWholeRepaintShows)
{
    const HWND list = m_pane->m_hWnd;
    for (const wchar_t* text : {L"K099", L"K1"}) {
        SCOPED_TRACE(text);
        ASSERT_NO_FATAL_FAILURE(SearchNamesAndPaint(text));
        const int rows = RowCount();
        ASSERT_GT(rows, 1);
        EXPECT_TRUE(ShowsWhatAWholeRepaintShows(list, true));

        HDC dc = ::GetWindowDC(list);
        RECT window = {};
        ::GetWindowRect(list, &window);
        ::OffsetRect(&window, -window.left, -window.top);
        ::FillRect(dc, &window, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        ::ReleaseDC(list, dc);
        ::RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        m_pane->AddMatch(L"Late", m_key.Path().c_str(), L"", ROW_KEY, REG_NONE);
        m_pane->FlushMatches();
        ASSERT_TRUE(PumpUntil([&] { return RowCount() == rows + 1; }, 10000));
        ::RedrawWindow(m_main.m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        EXPECT_TRUE(ShowsWhatAWholeRepaintShows(list, true));
    }
}

// A cell editor opened on a row (F2, Shift+F2) while a search adds rows: rows that
// come before the editor was first painted must not take its paint away. The rows
// are handed over while the editor still waits for its first paint, the way a
// worker's batch lands right after the key; then the editor on the screen, border
// included, is what a whole repaint of it shows. The edited row is the first: its
// value is found before any key.
TEST_F(SearchManyKeysTest, ACellEditorOpenedJustBeforeRowsComeIsPainted)
{
    ASSERT_TRUE(m_key.SetString(L"G0\\K0001", L"K099 K1 value", L"some data"));
    for (const wchar_t* text : {L"K099", L"K1"}) {
        SCOPED_TRACE(text);
        ASSERT_NO_FATAL_FAILURE(SearchNamesAndPaint(text, TRUE));
        ASSERT_EQ(L"K099 K1 value", Rows().at(0).name);
        for (const int column : {0, m_pane->GetDataColumn()}) {
            SCOPED_TRACE(column);
            const int rows = RowCount();
            CCellEdit* edit = m_pane->BeginCellEdit(0, column);
            ASSERT_NE(nullptr, edit);
            const HWND editor = edit->m_hWnd;
            ASSERT_TRUE(::GetUpdateRect(editor, nullptr, FALSE));
            m_pane->AddMatch(L"Late", m_key.Path().c_str(), L"", ROW_KEY, REG_NONE);
            m_pane->FlushMatches();
            ASSERT_TRUE(PumpUntil([&] { return RowCount() == rows + 1; }, 10000));
            ::RedrawWindow(m_main.m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            // The caret blinks: out of the way, both pictures are taken alike.
            ::HideCaret(editor);
            EXPECT_TRUE(ShowsWhatAWholeRepaintShows(editor, true));
            m_pane->EndCellEdit();
        }
    }
}

TEST_F(SearchManyKeysTest, CancelShowsAbortedAndNoDoneText)
{
    Start(L"", m_key.Path(), FALSE, {TRUE, FALSE, FALSE, FALSE, FALSE});
    m_pane->StopSearch();
    EXPECT_FALSE(m_pane->IsSearchRunning());
    ASSERT_TRUE(m_pane->StopAndWaitForWorker(60000));
    EXPECT_EQ(LastText(), L"Search aborted");
    EXPECT_FALSE(AnyFoundText(m_main.m_texts));
    // Noticed at the first or the second progress point at the latest.
    EXPECT_LE(g_nSearchedKeys, 1001);
}

TEST_F(SearchManyKeysTest, SearchStartedWhileTheStoppedOneEndsGetsOnlyItsOwnRowsAndTexts)
{
    Start(L"", m_key.Path(), FALSE, {TRUE, FALSE, FALSE, FALSE, FALSE});
    PumpUntil([&] { return RowCount() > 0; }, 60000);
    m_pane->StopSearch();
    m_main.m_texts.clear();
    m_pane->SetSearchSettings(L"K0042", m_key.Path(), TRUE, TRUE, FALSE, FALSE, FALSE, FALSE);
    ASSERT_TRUE(m_pane->StartSearchIfIdle());
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(m_pane->StopAndWaitForWorker(60000));
    const std::vector<SearchRow> expected = {{L"K0042", m_key.Path() + L"\\G0", L"", L""}};
    EXPECT_EQ(Rows(), expected);
    EXPECT_TRUE(IsFoundText(LastText(), 1, 1 + 6 + kKeys)) << LastText();
}

TEST_F(SearchManyKeysTest, ClosingThePaneDuringASearchEndsTheWorkerSoon)
{
    Start(L"", m_key.Path(), FALSE, {TRUE, FALSE, FALSE, FALSE, FALSE});
    ASSERT_TRUE(PumpUntil([&] { return RowCount() > 0; }, 60000));
    const DWORD start = ::GetTickCount();
    DestroyPane();
    EXPECT_LT(::GetTickCount() - start, 2000u);
}

TEST_F(SearchManyKeysTest, AnotherProcessWritingAndDeletingUnderTheWalk)
{
    std::atomic<bool> stop{false};
    // The changing key sorts after its neighbours: a key that comes and goes before
    // them would shift their places in the list the walk reads by index.
    const std::wstring target = L"HKCU\\" + m_key.SubPath() + L"\\G3\\Zchurn";
    std::thread writer([&] {
        while (!stop) {
            RunRegExe(L"add \"" + target + L"\" /v x /d needle /f");
            RunRegExe(L"delete \"" + target + L"\" /f");
        }
    });
    Search(L"k", m_key.Path(), FALSE, {TRUE, TRUE, TRUE, FALSE, FALSE});
    stop = true;
    writer.join();
    EXPECT_EQ(RowCount(), kKeys);
    EXPECT_EQ(LastText().rfind(L"Found ", 0), 0u) << LastText();
}

TEST_F(SearchManyKeysTest, StartKeyDeletedWhileTheSearchRuns)
{
    Start(L"", m_key.Path(), FALSE, {TRUE, FALSE, FALSE, FALSE, FALSE});
    ASSERT_TRUE(PumpUntil([&] { return RowCount() > 0; }, 60000));
    ASSERT_EQ(::RegDeleteTreeW(m_key.Key(), nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(m_pane->StopAndWaitForWorker(60000));
    EXPECT_LE(RowCount(), kKeys + 6);
    EXPECT_EQ(LastText().rfind(L"Found ", 0), 0u) << LastText();
}

// A cancel reaches the worker inside a key of very many values, whether one thread
// walks or several: the walk stops there, and a search started right after it
// begins once the old worker has seen the stop, with only its own rows.
TEST_F(SearchPaneTest, ACancelInsideAKeyOfManyValuesStopsTheWalkThere)
{
    constexpr int kValues = 30000;
    ScratchKey key(L"SearchManyValues");
    CRegKey values;
    ASSERT_EQ(::RegOpenKeyExW(key.Key(), nullptr, 0, KEY_SET_VALUE, values.Put()), ERROR_SUCCESS);
    for (int i = 0; i < kValues; ++i)
        ASSERT_EQ(::RegSetValueExW(values.Get(), Format(L"v%05d", i).c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(L"x"), 2 * sizeof(wchar_t)),
                  ERROR_SUCCESS);
    // Cancel as the user would while the start key's progress text is on its way:
    // the worker waits for the window to take it, and reads the key's values next.
    static CRegFindView* s_pane = nullptr;
    s_pane = m_pane;
    HHOOK hook = ::SetWindowsHookExW(
        WH_CALLWNDPROC,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
            if (code == HC_ACTION && message->message == WM_SETMESSAGESTRING && s_pane != nullptr) {
                s_pane->StopSearch();
                s_pane = nullptr;  // the first text only
            }
            return ::CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, ::GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    for (int walkers : {1, 4}) {
        SCOPED_TRACE(testing::Message() << walkers << " walkers");
        m_pane->m_nSearchWalkers = walkers;
        m_main.m_texts.clear();
        s_pane = m_pane;
        // Every value name matches.
        Start(L"", key.Path(), FALSE, {FALSE, TRUE, FALSE, FALSE, FALSE});
        ASSERT_TRUE(PumpUntil([&] { return !m_pane->IsSearchRunning(); }, 60000));
        m_pane->SetSearchSettings(L"v00007", key.Path(), TRUE, FALSE, TRUE, FALSE, FALSE, FALSE);
        ASSERT_TRUE(m_pane->StartSearchIfIdle());
        const std::vector<std::wstring> oldTexts = m_main.m_texts;
        ASSERT_FALSE(oldTexts.empty());
        EXPECT_EQ(key.Path(), oldTexts[0]);
        EXPECT_EQ(L"Search aborted", oldTexts.back());
        EXPECT_FALSE(AnyFoundText(oldTexts));
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(m_pane->StopAndWaitForWorker(60000));
        const std::vector<SearchRow> expected = {{L"v00007", key.Path(), L"REG_SZ", L"x"}};
        EXPECT_EQ(Rows(), expected);
        EXPECT_TRUE(IsFoundText(LastText(), 1, 1)) << LastText();
    }
    ::UnhookWindowsHookEx(hook);
    s_pane = nullptr;
}

// ---- The row limit and large data ---------------------------------------------------

TEST_F(SearchPaneTest, RowLimitKeepsCountingAndSaysSo)
{
    ScratchKey key(L"SearchLimit");
    CRegKey values;
    ASSERT_EQ(::RegOpenKeyExW(key.Key(), nullptr, 0, KEY_SET_VALUE, values.Put()), ERROR_SUCCESS);
    for (int i = 0; i < MAX_SEARCH_MATCHES; ++i)
        ASSERT_EQ(::RegSetValueExW(values.Get(), Format(L"v%05d", i).c_str(), 0, REG_NONE, nullptr, 0),
                  ERROR_SUCCESS);
    const DWORD start = ::GetTickCount();
    // Exactly the limit: every row and the first done text.
    Search(L"V", key.Path(), FALSE, {FALSE, TRUE, FALSE, FALSE, FALSE});
    EXPECT_EQ(RowCount(), MAX_SEARCH_MATCHES);
    EXPECT_TRUE(IsFoundText(LastText(), MAX_SEARCH_MATCHES, 1)) << LastText();
    // One more: the rows stop, the count goes on.
    ASSERT_EQ(::RegSetValueExW(values.Get(), L"v65500", 0, REG_NONE, nullptr, 0), ERROR_SUCCESS);
    Search(L"V", key.Path(), FALSE, {FALSE, TRUE, FALSE, FALSE, FALSE});
    EXPECT_EQ(RowCount(), MAX_SEARCH_MATCHES);
    EXPECT_TRUE(std::regex_match(LastText(), std::wregex(L"Found 65501 matches\\. Displaying maximum supported "
                                                         L"number of matches \\(65500\\)\\. Searched 1 keys in "
                                                         L"\\d+ ms\\.")))
        << LastText();
    EXPECT_EQ(Rows().back().name, L"v65499");
    EXPECT_LT(::GetTickCount() - start, 60000u);
}

TEST_F(SearchPaneTest, TenMegabyteBinaryValueIsSearchedToItsEnd)
{
    ScratchKey key(L"SearchBig");
    std::vector<BYTE> data(10 * 1024 * 1024, 0x11);
    const BYTE tail[] = {0xDE, 0xAD, 0xBE, 0xEF};
    std::copy(std::begin(tail), std::end(tail), data.end() - 4);
    ASSERT_TRUE(key.SetValue(L"", L"Big", REG_BINARY, data.data(), static_cast<DWORD>(data.size())));
    Search(L"de ad be ef", key.Path(), TRUE, {FALSE, FALSE, FALSE, FALSE, TRUE});
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(GetCellText(m_pane->m_hWnd, 0, 0), L"Big");
    EXPECT_TRUE(IsFoundText(LastText(), 1, 1)) << LastText();
    Search(L"de ad be ef 00", key.Path(), TRUE, {FALSE, FALSE, FALSE, FALSE, TRUE});
    EXPECT_EQ(RowCount(), 0);
}

}  // namespace
