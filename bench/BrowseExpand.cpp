// Expands a key of 100,000 subkeys and a key of 5,000 subkeys in the key tree of
// Tolvaren and of the system's registry editor, both started as programs in the
// same run and watched from here through their tree controls. Each program is
// started at the wide key's parent; the expansions are asked of its tree control,
// and the time runs until the tree holds every subkey and the window is idle
// (it answers at once and has nothing left to paint).
#include "bench/BenchSupport.h"

#include <vector>

namespace {

struct ExpandCase {
    const wchar_t* name;
    int subkeys;
    int rounds;
    double limitSeconds;  // a side that takes longer is stopped and shown as unfinished
};

// Each case's wide key is "Wide" below a parent of the case's name.
const ExpandCase kCases[] = {
    {L"Expand5k", 5000, 3, 180},
    {L"Expand100k", 100000, 1, 600},
};

constexpr double kStartLimit = 60;

struct Expansion {
    double total = -1;    // from the parent's expansion to the wide key's subkeys shown
    double wide = -1;     // the wide key's own expansion
    double stopped = 0;   // > 0: stopped unfinished after this many seconds
};

// Expands the item and waits until it is expanded, holds expected children (some
// of which may have been inserted before) and the program is idle. The seconds,
// or -1 with the reason printed.
double ExpandAndWait(const CWatchedProgram& program, Browser browser, HTREEITEM item, int expected,
                     const Stopwatch& watch, double limitSeconds, double* stoppedAfter)
{
    const int before = program.TreeCount();
    const int shownBefore = program.CountChildItems(item);
    // Posted, so that a program that fills the branch in one go does not hold this
    // thread: the wait sees the count grow and the window come back.
    PostMessageW(program.Tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    const CountWait wait = WaitForCount(program, program.Tree(), TVM_GETCOUNT, before,
                                        before + expected - shownBefore, watch, limitSeconds,
                                        [&] { return program.IsExpanded(item); });
    if (!wait.reached) {
        if (wait.stalled)
            Print(L"  %s: not answering after %.1f s: stopped\n", BrowserName(browser), wait.seconds);
        else
            Print(L"  %s: %d of %d subkeys inserted after %.1f s: stopped\n", BrowserName(browser),
                  wait.count - before + shownBefore, expected, wait.seconds);
        *stoppedAfter = wait.seconds;
        return -1;
    }
    return wait.seconds;
}

// The program is started at the parent of the wide key and closed again; the
// parent is expanded, then the wide key. A program may read a key's subkeys when
// its parent is expanded or when it is expanded itself: the total holds both.
Expansion MeasureExpansion(Browser browser, const std::wstring& parentPath, const ExpandCase& expandCase)
{
    Expansion result;
    CWatchedProgram program;
    const double started = OpenBrowserAt(program, browser, parentPath, 0, kStartLimit);
    if (started < 0)
        return result;
    const HTREEITEM parent = program.SelectedItem();
    Stopwatch total;
    if (ExpandAndWait(program, browser, parent, 1, total, expandCase.limitSeconds, &result.stopped) < 0)
        return result;
    const HTREEITEM wideItem = program.FindChildItem(parent, L"Wide");
    if (wideItem == nullptr) {
        Print(L"  %s: the expanded parent shows no key \"Wide\"\n", BrowserName(browser));
        return result;
    }
    const int insertedBefore = program.CountChildItems(wideItem);
    Stopwatch wide;
    result.wide =
        ExpandAndWait(program, browser, wideItem, expandCase.subkeys, wide, expandCase.limitSeconds, &result.stopped);
    if (result.wide < 0)
        return result;
    result.total = total.Seconds();
    const int shown = program.CountChildItems(wideItem);
    if (shown != expandCase.subkeys) {
        Print(L"  %s: the key shows %d subkeys, not %d\n", BrowserName(browser), shown, expandCase.subkeys);
        return {};
    }
    Print(L"  %s: %.3f s in all, %.3f s for the wide key itself (%d of its subkeys were inserted before it was "
          L"expanded; start-up at the parent took %.3f s)\n",
          BrowserName(browser), result.total, result.wide, insertedBefore, started);
    return result;
}

void RunCase(const ExpandCase& expandCase, const std::wstring& browse)
{
    const std::wstring parentPath = browse + L"\\" + expandCase.name;
    Print(L"Expanding a key of %d subkeys\n", expandCase.subkeys);
    Expansion best[2];
    for (int round = 0; round < expandCase.rounds; ++round) {
        // The program that goes first changes from round to round.
        for (int turn = 0; turn < 2; ++turn) {
            const int side = (round + turn) % 2;
            const Expansion got =
                MeasureExpansion(side == 0 ? Browser::Ours : Browser::Regedit, parentPath, expandCase);
            if (got.total >= 0 && (best[side].total < 0 || got.total < best[side].total))
                best[side] = got;
            else if (best[side].total < 0 && got.stopped > 0)
                best[side].stopped = got.stopped;
        }
    }
    Print(L"Best in all: Tolvaren %.3f s, regedit %.3f s, %s\n", best[0].total, best[1].total,
          RatioText(best[0].total, best[1].total, best[1].stopped).c_str());
    Print(L"The wide key itself in those rounds: Tolvaren %.3f s, regedit %.3f s\n", best[0].wide, best[1].wide);
}

}  // namespace

// An argument names the one case to run ("Expand5k" or "Expand100k").
int wmain(int argc, wchar_t** argv)
{
    CBenchApp app;
    CLastKeyGuard lastKey;
    CProgramSettingsGuard settings;
    const std::wstring browse = BenchKeyPath() + L"\\Browse";
    Stopwatch build;
    std::vector<const ExpandCase*> chosen;
    for (const ExpandCase& expandCase : kCases) {
        if (argc >= 2 && _wcsicmp(argv[1], expandCase.name) != 0)
            continue;
        if (!CreateWideKey(HKEY_CURRENT_USER, browse + L"\\" + expandCase.name + L"\\Wide", expandCase.subkeys)) {
            Print(L"Could not build the fixture below CURRENT_USER\\%s\n", browse.c_str());
            return 1;
        }
        chosen.push_back(&expandCase);
    }
    Print(L"Fixture built in %.1f s\n", build.Seconds());
    for (const ExpandCase* expandCase : chosen)
        RunCase(*expandCase, browse);
    return 0;
}
