// Goes to a key by its typed path in Tolvaren's address bar, once where every level
// of the path has 100 siblings and once where it has 10,000, in the same run. The
// program is started as a process and watched from here. The time runs from the
// Enter key (a WM_KEYDOWN posted to the address field, so that it goes through the
// program's own message loop and key pre-translation as a key press does) until
// the tree has the key selected, the value list holds its values and the window
// is idle (it answers at once and has nothing left to paint).
//
// The key lies three levels below its case's base key (itself below the bench's
// own key in CURRENT_USER): base\K<mid>\K<mid>\K<mid>, each K<mid> among its
// siblings K000000 ... Between measurements the program goes to another branch
// and the base's tree item is collapsed with its children removed, so that every
// measurement finds the path's keys anew.
#include "bench/BenchSupport.h"

#include "framework/Format.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace {

struct NavigateCase {
    const wchar_t* name;
    int siblings;
};

const NavigateCase kCases[] = {
    {L"Siblings100", 100},
    {L"Siblings10k", 10000},
};

constexpr int kRepetitions = 7;
constexpr int kTargetValues = 20;
constexpr double kStartLimit = 60;
constexpr double kMoveLimit = 120;
constexpr double kGoalRatio = 1.5;

std::wstring MiddleName(int siblings)
{
    return Format(L"K%06d", siblings / 2);
}

// base\K<mid> three times; every level holds all its siblings.
BOOL BuildCase(const std::wstring& base, int siblings)
{
    std::wstring level = base;
    for (int depth = 0; depth < 3; ++depth) {
        if (!CreateWideKey(HKEY_CURRENT_USER, level, siblings))
            return FALSE;
        level += L"\\" + MiddleName(siblings);
    }
    return CreateValueKey(HKEY_CURRENT_USER, level, kTargetValues);
}

std::wstring TargetOf(const std::wstring& base, int siblings)
{
    const std::wstring middle = MiddleName(siblings);
    return base + L"\\" + middle + L"\\" + middle + L"\\" + middle;
}

HWND FindAddressEdit(HWND frame)
{
    HWND combo = nullptr;
    EnumChildWindows(
        frame,
        [](HWND hwnd, LPARAM param) -> BOOL {
            wchar_t name[64] = L"";
            GetClassNameW(hwnd, name, 64);
            if (_wcsicmp(name, WC_COMBOBOXEXW) != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(param) = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&combo));
    DWORD_PTR edit = 0;
    if (combo == nullptr ||
        !SendMessageTimeoutW(combo, CBEM_GETEDITCONTROL, 0, 0, SMTO_NORMAL, 10000, &edit))
        return nullptr;
    return reinterpret_cast<HWND>(edit);
}

class CAddressDriver {
public:
    CAddressDriver(CWatchedProgram& program, HWND edit) : m_program(program), m_edit(edit) {}

    // Puts the text in the address field and presses Enter there. The stopwatch
    // starts just before the key is posted.
    BOOL Go(const std::wstring& typed, Stopwatch& watch) const
    {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(m_edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()), SMTO_NORMAL, 10000,
                                 &result))
            return FALSE;
        const UINT scan = MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC);
        const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
        watch.Restart();
        return PostMessageW(m_edit, WM_KEYDOWN, VK_RETURN, down) &&
               PostMessageW(m_edit, WM_KEYUP, VK_RETURN, down | (1L << 30) | (1L << 31));
    }

    // The names of the selected item and of its ancestors up to count of them,
    // nearest first.
    std::vector<std::wstring> SelectedNames(size_t count) const
    {
        std::vector<std::wstring> names;
        HTREEITEM item = m_program.SelectedItem();
        while (item != nullptr && names.size() < count) {
            names.push_back(m_program.ItemText(item));
            const LRESULT parent = m_program.Send(m_program.Tree(), TVM_GETNEXTITEM, TVGN_PARENT,
                                                  reinterpret_cast<LPARAM>(item));
            item = parent == -1 ? nullptr : reinterpret_cast<HTREEITEM>(parent);
        }
        return names;
    }

    // Waits until the selected tree item and its ancestors bear the expected names
    // (the item's own first), the list holds listTarget rows and the window is idle;
    // the seconds since the stopwatch started, or -1.
    double WaitUntilShown(const std::vector<std::wstring>& expected, int listTarget, const Stopwatch& watch) const
    {
        const CountWait wait = WaitForCount(m_program, m_program.List(), LVM_GETITEMCOUNT, -1, listTarget, watch,
                                            kMoveLimit, [&] { return SelectedNames(expected.size()) == expected; });
        return wait.reached ? wait.seconds : -1;
    }

    // Collapses the item and removes its children, as a fresh tree would have it.
    BOOL ResetItem(HTREEITEM item) const
    {
        return m_program.Send(m_program.Tree(), TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET,
                              reinterpret_cast<LPARAM>(item)) != -1;
    }

    int CountChildren(HTREEITEM item) const { return m_program.CountChildItems(item); }
    int CountItems() const { return m_program.TreeCount(); }

    // The item of a path below the tree's root items: the first name a root.
    HTREEITEM FindPath(const std::vector<std::wstring>& names) const
    {
        HTREEITEM item = nullptr;
        for (const std::wstring& name : names) {
            item = m_program.FindChildItem(item, name);
            if (item == nullptr)
                return nullptr;
        }
        return item;
    }

private:
    CWatchedProgram& m_program;
    HWND m_edit;
};

std::vector<std::wstring> SplitPath(const std::wstring& path)
{
    std::vector<std::wstring> names;
    size_t from = 0;
    while (from <= path.size()) {
        const size_t end = std::min(path.find(L'\\', from), path.size());
        names.push_back(path.substr(from, end - from));
        from = end + 1;
    }
    return names;
}

// One measurement of a case: away to the other branch, the base reset, then the
// typed path and Enter. The seconds, or -1 with the reason printed.
double MeasureOnce(const CAddressDriver& driver, const std::wstring& base, const std::wstring& away, int siblings)
{
    Stopwatch watch;
    if (!driver.Go(L"HKCU\\" + away, watch) ||
        driver.WaitUntilShown({SplitPath(away).back()}, 1, watch) < 0) {
        Print(L"  could not go to the other branch first\n");
        return -1;
    }
    std::vector<std::wstring> baseNames = SplitPath(base);
    baseNames.insert(baseNames.begin(), L"CURRENT_USER");
    // The base is in the tree once a measurement has gone through it.
    const HTREEITEM baseItem = driver.FindPath(baseNames);
    if (baseItem != nullptr && (!driver.ResetItem(baseItem) || driver.CountChildren(baseItem) != 0)) {
        Print(L"  the base key's tree item could not be reset\n");
        return -1;
    }
    const std::wstring middle = MiddleName(siblings);
    const std::vector<std::wstring> expected = {middle, middle, middle, baseNames.back()};
    if (!driver.Go(L"HKCU\\" + TargetOf(base, siblings), watch))
        return -1;
    const double seconds = driver.WaitUntilShown(expected, kTargetValues, watch);
    if (seconds < 0)
        Print(L"  the key was not shown with its %d values within %.0f s\n", kTargetValues, kMoveLimit);
    return seconds;
}

}  // namespace

int wmain()
{
    CBenchApp app;
    CProgramSettingsGuard settings;
    const std::wstring root = BenchKeyPath() + L"\\Navigate";
    const std::wstring away = root + L"\\Away";
    Stopwatch build;
    for (const NavigateCase& c : kCases) {
        if (!BuildCase(root + L"\\" + c.name, c.siblings) || !CreateValueKey(HKEY_CURRENT_USER, away, 1)) {
            Print(L"Could not build the fixture below CURRENT_USER\\%s\n", root.c_str());
            return 1;
        }
    }
    Print(L"Fixture built in %.1f s\n", build.Seconds());

    CWatchedProgram program;
    if (OpenBrowserAt(program, Browser::Ours, away, 1, kStartLimit) < 0)
        return 1;
    const HWND edit = FindAddressEdit(program.Frame());
    if (edit == nullptr) {
        Print(L"No address field found in the program's window\n");
        return 1;
    }
    const CAddressDriver driver(program, edit);
    Print(L"Enter in the address bar to a key three levels below its base, %d repetitions each\n", kRepetitions);
    std::vector<double> times[2];
    // The cases take turns, so that a change of load on the machine weighs on both alike.
    for (int repetition = 0; repetition < kRepetitions; ++repetition) {
        for (int turn = 0; turn < 2; ++turn) {
            const int index = (repetition + turn) % 2;
            const NavigateCase& c = kCases[index];
            const double seconds = MeasureOnce(driver, root + L"\\" + c.name, away, c.siblings);
            if (seconds < 0)
                return 1;
            Print(L"  %d siblings per level: %.3f s (the tree holds %d items)\n", c.siblings, seconds,
                  driver.CountItems());
            times[index].push_back(seconds);
        }
    }
    const double small = Median(times[0]);
    const double large = Median(times[1]);
    const double ratio = large / small;
    Print(L"Median: %d siblings %.3f s, %d siblings %.3f s, ratio %.2f (goal <= %.1f: %s)\n", kCases[0].siblings,
          small, kCases[1].siblings, large, ratio, kGoalRatio, ratio <= kGoalRatio ? L"met" : L"missed");
    return 0;
}
