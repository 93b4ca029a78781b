// Times the background search over the fixture tree (20,000 keys with 5 values
// each) with a few hundred planted hits in key names, value names and each tested
// type of data, beside a plain single-thread walk that makes the calls any search
// must make (open, enumerate values with their data, enumerate subkeys). Each
// round runs the walk, the search on its single worker and the search with walkers
// side by side, in an order that turns from round to round; the medians of five
// rounds are compared. Also timed: from the start of a search to its first row in
// the list on the screen, with walkers beside the single walk (goal: at most 1.5
// times the single walk's).
#include "bench/BenchSupport.h"

#include <commctrl.h>

#include "framework/Dialog.h"
#include "framework/Format.h"
#include "framework/Ids.h"
#include "framework/Wnd.h"
#include "res/resource.h"
#include "search/RegFindView.h"
#include "valuelist/ListRows.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

int kFixtureKeys = 20000;  // "/keys N" for a smaller tree
constexpr int kValuesPerKey = 5;
constexpr int kRounds = 5;
constexpr int kWalkers = 4;
constexpr double kSingleGoal = 1.10;
constexpr double kParallelGoal = 0.45;
// The first row of the search with walkers, beside the single walk's first row.
constexpr double kFirstRowGoal = 1.5;
// Hex text of the bytes FE ED FA CE: found in binary data, and planted as text too.
const wchar_t kPattern[] = L"fe ed fa ce";

// ---- The plain walk ---------------------------------------------------------------

struct WalkCounts {
    ULONGLONG keys = 0;
    ULONGLONG values = 0;
};

void WalkPlain(HKEY parent, const wchar_t* subKey, WalkCounts& counts, std::vector<BYTE>& data)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, subKey, 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS)
        return;
    ++counts.keys;
    wchar_t name[512];
    for (DWORD index = 0;; ++index) {
        DWORD nameCapacity = 512;
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(data.size());
        LONG result = RegEnumValueW(key, index, name, &nameCapacity, nullptr, &type, data.data(), &size);
        if (result == ERROR_MORE_DATA) {
            data.resize(size + 4);
            nameCapacity = 512;
            size = static_cast<DWORD>(data.size());
            result = RegEnumValueW(key, index, name, &nameCapacity, nullptr, &type, data.data(), &size);
        }
        if (result != ERROR_SUCCESS)
            break;
        ++counts.values;
    }
    wchar_t child[260];
    for (DWORD index = 0;; ++index) {
        DWORD nameCapacity = 260;
        if (RegEnumKeyExW(key, index, child, &nameCapacity, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        WalkPlain(key, child, counts, data);
    }
    RegCloseKey(key);
}

// The same walk on a few threads, each taking the fixture's groups in turn (no
// order kept): what the registry server gives several threads at once.
void WalkPlainOnThreads(const std::wstring& fixture, int threads)
{
    std::vector<std::wstring> groups;
    for (int g = 0; g < (kFixtureKeys + 999) / 1000; ++g)
        groups.push_back(Format(L"%s\\G%02d", fixture.c_str(), g));
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            std::vector<BYTE> data(260);
            WalkCounts counts;
            for (size_t i = next++; i < groups.size(); i = next++)
                WalkPlain(HKEY_CURRENT_USER, groups[i].c_str(), counts, data);
        });
    for (std::thread& thread : pool)
        thread.join();
}

// ---- Planted hits -------------------------------------------------------------------

BOOL SetValue(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type, const void* data,
              DWORD size)
{
    return RegSetKeyValueW(root, path.c_str(), name.c_str(), type, data, size) == ERROR_SUCCESS;
}

// 100 key names, 100 value names, 100 strings, 50 expandable strings, 50 multi-strings
// and 100 binary values, each in a key of its own; the count of hits.
int PlantHits(const std::wstring& fixture)
{
    int planted = 0;
    auto leaf = [&](int i) { return Format(L"%s\\G%02d\\K%04d", fixture.c_str(), (i * 37) % 20, (i * 53) % 1000); };
    for (int i = 0; i < 100; ++i) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, (leaf(i) + Format(L"\\Hit FE ED FA CE %d", i)).c_str(), 0, nullptr,
                            0, KEY_READ, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return -1;
        RegCloseKey(key);
        ++planted;
    }
    for (int i = 0; i < 100; ++i) {
        const DWORD number = i;
        planted += SetValue(HKEY_CURRENT_USER, leaf(i + 100), Format(L"name fe ed fa ce %d", i), REG_DWORD, &number,
                            sizeof(number));
    }
    for (int i = 0; i < 100; ++i) {
        const std::wstring text = Format(L"text %d with fe ed fa ce inside", i);
        planted += SetValue(HKEY_CURRENT_USER, leaf(i + 200), L"PlantSz", REG_SZ, text.c_str(),
                            static_cast<DWORD>((text.size() + 1) * 2));
    }
    for (int i = 0; i < 50; ++i) {
        const std::wstring text = Format(L"%%TEMP%%\\Fe Ed Fa Ce %d", i);
        planted += SetValue(HKEY_CURRENT_USER, leaf(i + 300), L"PlantExpand", REG_EXPAND_SZ, text.c_str(),
                            static_cast<DWORD>((text.size() + 1) * 2));
    }
    for (int i = 0; i < 50; ++i) {
        const std::wstring multi = Format(L"first %d", i) + L'\0' + L"then fe ed fa ce" + L'\0' + L'\0';
        planted += SetValue(HKEY_CURRENT_USER, leaf(i + 350), L"PlantMulti", REG_MULTI_SZ, multi.data(),
                            static_cast<DWORD>(multi.size() * 2));
    }
    for (int i = 0; i < 100; ++i) {
        const BYTE bytes[] = {static_cast<BYTE>(i), 0xFE, 0xED, 0xFA, 0xCE, 0x01};
        planted += SetValue(HKEY_CURRENT_USER, leaf(i + 400), L"PlantBinary", REG_BINARY, bytes, sizeof(bytes));
    }
    return planted;
}

// ---- The pane in a window that stands in for the main window ---------------------


struct SearchRun {
    double seconds = 0;
    double firstRowSeconds = -1;
    int rows = 0;
};

SearchRun RunSearch(CRegFindView& pane, int walkers, const std::wstring& location)
{
    SearchRun run;
    pane.m_nSearchWalkers = walkers;
    pane.SetSearchSettings(kPattern, location, FALSE, TRUE, TRUE, TRUE, TRUE, TRUE);
    Stopwatch watch;
    pane.StartSearchIfIdle();
    const HWND list = pane.m_hWnd;
    while (pane.IsSearchRunning()) {
        const HANDLE idle = pane.m_evIdle.Get();
        ::MsgWaitForMultipleObjects(1, &idle, FALSE, INFINITE, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        // The first rows are in the list once the wake-up that brings them is handled.
        if (run.firstRowSeconds < 0 && ::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0)
            run.firstRowSeconds = watch.Seconds();
    }
    pane.StopAndWaitForWorker();
    run.seconds = watch.Seconds();
    run.rows = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    return run;
}

// From Enter in the find dialog (filled in as the user would) to the first row on
// the screen, in seconds; -1 when no row came.
double EnterToFirstRow(CRegFindView& pane, int walkers, const std::wstring& location)
{
    pane.m_nSearchWalkers = walkers;
    Stopwatch watch;
    DialogShownHandler previous = SetDialogShownHandler([&](CDialog& dialog) {
        const HWND hwnd = dialog.m_hWnd;
        ::SetDlgItemTextW(hwnd, IDC_FIND_TEXT, kPattern);
        const HWND edit = reinterpret_cast<HWND>(::SendDlgItemMessageW(hwnd, IDC_FIND_LOCATION, CBEM_GETEDITCONTROL, 0, 0));
        ::SetWindowTextW(edit, location.c_str());
        for (int box : {IDC_FIND_KEY_NAMES, IDC_FIND_VALUE_NAMES, IDC_FIND_STRINGS, IDC_FIND_MULTI_STRINGS,
                        IDC_FIND_BINARY})
            ::CheckDlgButton(hwnd, box, BST_CHECKED);
        ::CheckDlgButton(hwnd, IDC_FIND_CASE_SENSITIVE, BST_UNCHECKED);
        ::SetFocus(::GetDlgItem(hwnd, IDC_FIND_TEXT));
        ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
        ::PostMessageW(::GetFocus(), WM_KEYUP, VK_RETURN, 0);
        watch.Restart();
    });
    pane.DoFind(kPattern, location.c_str());
    SetDialogShownHandler(std::move(previous));
    double first = -1;
    const HWND list = pane.m_hWnd;
    while (first < 0) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (first < 0 && ::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0) {
            ::UpdateWindow(list);
            first = watch.Seconds();
        }
        if (!pane.IsSearchRunning() && first < 0)
            break;
        ::Sleep(1);
    }
    pane.StopSearch();
    pane.StopAndWaitForWorker();
    return first;
}

}  // namespace

// Arguments: "/keys N" builds a tree of N keys; "/hidden" keeps the pane off the
// screen (the search then costs no painting).
int wmain(int argc, wchar_t** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);  // every line out at once, also when redirected
    bool hidden = false;
    for (int i = 1; i < argc; ++i) {
        if (wcscmp(argv[i], L"/hidden") == 0)
            hidden = true;
        else if (wcscmp(argv[i], L"/keys") == 0 && i + 1 < argc)
            kFixtureKeys = _wtoi(argv[++i]);
    }
    CBenchApp app;
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    const std::wstring fixture = BenchKeyPath() + L"\\Search";
    // The window first: under Wine here, a first window made after the long fixture
    // build could not be created.
    CBenchMainWnd main;
    if (!main.Create(L"search benchmark")) {
        Print(L"Could not create the window (%lu)\n", ::GetLastError());
        return 1;
    }
    app.m_pMainWnd = &main;
    CRegFindView* pane = new CRegFindView;
    RECT rect = {0, 0, 980, 660};
    if (!pane->Create(WS_CHILD | WS_VISIBLE, rect, main.m_hWnd, 1, nullptr)) {
        Print(L"Could not create the pane (%lu)\n", ::GetLastError());
        return 1;
    }
    if (hidden)
        ::ShowWindow(main.m_hWnd, SW_HIDE);
    pane->OnInitialUpdate();

    Stopwatch build;
    if (!CreateFixtureTree(HKEY_CURRENT_USER, fixture, kFixtureKeys, kValuesPerKey)) {
        Print(L"Could not build the fixture below CURRENT_USER\\%s\n", fixture.c_str());
        return 1;
    }
    const int planted = PlantHits(fixture);
    if (planted != 500 && kFixtureKeys >= 20000) {
        Print(L"Could not plant the hits (%d of 500)\n", planted);
        return 1;
    }
    Print(L"Fixture: %I64u keys (+100 planted), %I64u values, %d planted hits, built in %.1f s\n",
          FixtureKeyCount(kFixtureKeys), FixtureValueCount(kFixtureKeys, kValuesPerKey), planted, build.Seconds());


    const std::wstring location = L"CURRENT_USER\\" + fixture;
    std::vector<double> walk, walkThreads, single, parallel, firstSingle, firstParallel;
    bool hitsRight = true;
    for (int r = 0; r < kRounds; ++r) {
        for (int turn = 0; turn < 4; ++turn) {
            const int which = (r % 2 == 0) ? turn : 3 - turn;
            if (which == 3) {
                Stopwatch watch;
                WalkPlainOnThreads(fixture, kWalkers);
                walkThreads.push_back(watch.Seconds());
            } else if (which == 0) {
                WalkCounts counts;
                std::vector<BYTE> data(260);
                Stopwatch watch;
                WalkPlain(HKEY_CURRENT_USER, fixture.c_str(), counts, data);
                walk.push_back(watch.Seconds());
            } else {
                const SearchRun run = RunSearch(*pane, which == 1 ? 1 : kWalkers, location);
                (which == 1 ? single : parallel).push_back(run.seconds);
                (which == 1 ? firstSingle : firstParallel).push_back(run.firstRowSeconds);
                if (run.rows != planted) {
                    Print(L"Round %d: %d rows, not %d (%s)\n", r + 1, run.rows, planted, main.m_lastText.c_str());
                    hitsRight = false;
                }
            }
        }
        Print(L"Round %d: walk %.3f s (on %d threads %.3f s), search %.3f s, search with %d walkers %.3f s\n", r + 1,
              walk.back(), kWalkers, walkThreads.back(), single.back(), kWalkers, parallel.back());
    }
    Print(L"Last status text: %s\n", main.m_lastText.c_str());
    std::vector<double> enterSingle, enterParallel;
    for (int r = 0; r < kRounds; ++r) {
        enterSingle.push_back(EnterToFirstRow(*pane, 1, location));
        enterParallel.push_back(EnterToFirstRow(*pane, kWalkers, location));
    }
    ::DestroyWindow(pane->m_hWnd);
    main.DestroyWindow();
    app.m_pMainWnd = nullptr;
    DeleteFixtureTree(HKEY_CURRENT_USER, fixture);

    const double w = Median(walk), s = Median(single), p = Median(parallel);
    Print(L"Hits: %d (planted %d)\n", hitsRight ? planted : -1, planted);
    Print(L"Median walk %.3f s, search %.3f s, search with %d walkers %.3f s\n", w, s, kWalkers, p);
    Print(L"Search / walk: %.3f (goal <= %.2f: %s)\n", s / w, kSingleGoal, s / w <= kSingleGoal ? L"met" : L"missed");
    Print(L"Plain walk on %d threads (no order kept) / walk: %.3f\n", kWalkers, Median(walkThreads) / w);
    Print(L"Search with %d walkers / walk: %.3f (goal <= %.2f: %s)\n", kWalkers, p / w, kParallelGoal,
          p / w <= kParallelGoal ? L"met" : L"missed");
    Print(L"Start of the search to the first row in the list: %.0f ms (single), %.0f ms (%d walkers)\n",
          Median(firstSingle) * 1000, Median(firstParallel) * 1000, kWalkers);
    Print(L"Enter in the find dialog to the first row on the screen: %.0f ms (single), %.0f ms (%d walkers)\n",
          Median(enterSingle) * 1000, Median(enterParallel) * 1000, kWalkers);
    const double firstRatio = Median(firstParallel) / Median(firstSingle);
    const double enterRatio = Median(enterParallel) / Median(enterSingle);
    Print(L"First row with %d walkers / single: %.2f from the start, %.2f from Enter (goal <= %.1f: %s)\n", kWalkers,
          firstRatio, enterRatio, kFirstRowGoal,
          firstRatio <= kFirstRowGoal && enterRatio <= kFirstRowGoal ? L"met" : L"missed");
    return hitsRight ? 0 : 1;
}
