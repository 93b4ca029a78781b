// Selects a key of 10,000 values in the key tree of Tolvaren and of the system's
// registry editor, both started as programs in the same run and watched from here
// through their tree and list controls. Each program is started at the key's
// parent, which is then expanded; the time runs from the selection of the key's
// tree item until the value list holds every value and the window is idle (it
// answers at once and has nothing left to paint).
#include "bench/BenchSupport.h"

namespace {

constexpr int kValues = 10000;
constexpr int kRounds = 5;
constexpr double kStartLimit = 60;
constexpr double kSelectLimit = 300;

// The seconds from the selection to the filled, idle list, or -1.
double MeasureSelection(Browser browser, const std::wstring& parentPath)
{
    CWatchedProgram program;
    if (OpenBrowserAt(program, browser, parentPath, 0, kStartLimit) < 0)
        return -1;
    const HTREEITEM parent = program.SelectedItem();
    Stopwatch expansion;
    PostMessageW(program.Tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    HTREEITEM item = nullptr;
    while (item == nullptr && expansion.Seconds() < kStartLimit) {
        if (program.IsExpanded(parent))
            item = program.FindChildItem(parent, L"Values10k");
        if (item == nullptr)
            Sleep(1);
    }
    if (item == nullptr || !program.IsIdle()) {
        Print(L"  %s: the parent did not show the key \"Values10k\"\n", BrowserName(browser));
        return -1;
    }
    const int before = program.ListCount();
    Stopwatch watch;
    PostMessageW(program.Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    const CountWait wait = WaitForCount(program, program.List(), LVM_GETITEMCOUNT, before, kValues, watch,
                                        kSelectLimit, [&] { return program.SelectedItem() == item; });
    if (!wait.reached) {
        Print(L"  %s: %d rows after %.1f s: stopped\n", BrowserName(browser), wait.count, wait.seconds);
        return -1;
    }
    // A virtual list reads its rows only as they are painted: worth knowing beside its time.
    const bool virtualList = (GetWindowLongW(program.List(), GWL_STYLE) & LVS_OWNERDATA) != 0;
    Print(L"  %s: %.3f s to %d rows%s\n", BrowserName(browser), wait.seconds, wait.count,
          virtualList ? L" (a virtual list)" : L"");
    return wait.seconds;
}

}  // namespace

int wmain()
{
    CBenchApp app;
    CLastKeyGuard lastKey;
    CProgramSettingsGuard settings;
    const std::wstring parentPath = BenchKeyPath() + L"\\Browse\\Select";
    Stopwatch build;
    if (!CreateValueKey(HKEY_CURRENT_USER, parentPath + L"\\Values10k", kValues) ||
        !CreateValueKey(HKEY_CURRENT_USER, parentPath + L"\\Other", 1)) {
        Print(L"Could not build the fixture below CURRENT_USER\\%s\n", parentPath.c_str());
        return 1;
    }
    Print(L"Fixture built in %.1f s\nSelecting a key of %d values\n", build.Seconds(), kValues);
    PrintBest(RunAlternating(kRounds, [&](Browser browser) { return MeasureSelection(browser, parentPath); }));
    return 0;
}
