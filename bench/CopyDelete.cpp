// Copies and deletes a tree of about 20,000 keys and 100,000 values with CEzReg
// (CopyTreeTo after the copy-target checks that every paste runs before it copies,
// then DeleteKeyTree) and with the system's RegCopyTreeW and RegDeleteTreeW, in the same
// run. Each round times both; which goes first changes from round to round, so that
// a change of load on the machine weighs on both alike. Every registry call is a
// trip to the Wine server, so the ratios show what calls CEzReg adds. The server
// also stops now and then to save the grown registry to disk, whichever side is
// running then; the medians over the rounds are the figures to compare.
#include "bench/BenchSupport.h"

#include "framework/Format.h"
#include "registry/EzReg.h"

#include <vector>

namespace {

constexpr int kFixtureKeys = 20000;
constexpr int kValuesPerKey = 5;
constexpr int kRounds = 5;
constexpr double kCopyGoal = 1.25;
constexpr double kDeleteGoal = 1.10;

struct TreeCounts {
    ULONGLONG keys = 0;
    ULONGLONG values = 0;
};

// Counts keys and values of a subtree (outside the timings: it checks that each
// copy is whole and each delete complete).
void Count(HKEY parent, const wchar_t* name, TreeCounts& counts)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, name, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return;
    DWORD subKeys = 0;
    DWORD values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    ++counts.keys;
    counts.values += values;
    wchar_t child[256];
    for (DWORD i = 0; i < subKeys; ++i) {
        DWORD capacity = 256;
        if (RegEnumKeyExW(key, i, child, &capacity, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            Count(key, child, counts);
    }
    RegCloseKey(key);
}

BOOL Exists(const std::wstring& subPath)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subPath.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return FALSE;
    RegCloseKey(key);
    return TRUE;
}

struct Times {
    std::vector<double> check;      // CEzReg's copy-target checks before the copy alone
    std::vector<double> copyOurs;   // CopyTreeTo alone
    std::vector<double> copySystem;
    std::vector<double> deleteOurs;
    std::vector<double> deleteSystem;
};

class CopyDeleteBench {
public:
    explicit CopyDeleteBench(const std::wstring& base) : m_base(base), m_source(base + L"\\Src") {}

    // One round: both copies, checked, then both deletes, checked. FALSE when a
    // copy is not whole or a delete left anything.
    BOOL Round(int round, Times& times)
    {
        const std::wstring ours = Format(L"Ours%d", round);
        const std::wstring system = Format(L"System%d", round);
        for (int turn = 0; turn < 2; ++turn) {
            if ((round + turn) % 2 == 0) {
                if (!CopyOurs(ours, times))
                    return FALSE;
            } else if (!CopySystem(system, times)) {
                return FALSE;
            }
        }
        if (!IsWholeCopy(ours) || !IsWholeCopy(system))
            return FALSE;
        for (int turn = 0; turn < 2; ++turn) {
            if ((round + turn) % 2 == 0) {
                Stopwatch watch;
                CEzReg key(L"CURRENT_USER\\" + m_base + L"\\" + ours);
                const BOOL deleted = key.DeleteKeyTree();
                times.deleteOurs.push_back(watch.Seconds());
                if (!deleted) {
                    Print(L"DeleteKeyTree failed with %ld\n", key.m_lError);
                    return FALSE;
                }
            } else {
                Stopwatch watch;
                const LONG result = RegDeleteTreeW(HKEY_CURRENT_USER, (m_base + L"\\" + system).c_str());
                times.deleteSystem.push_back(watch.Seconds());
                if (result != ERROR_SUCCESS) {
                    Print(L"RegDeleteTreeW failed with %ld\n", result);
                    return FALSE;
                }
            }
        }
        if (Exists(m_base + L"\\" + ours) || Exists(m_base + L"\\" + system)) {
            Print(L"A deleted tree is still there.\n");
            return FALSE;
        }
        return TRUE;
    }

private:
    BOOL CopyOurs(const std::wstring& name, Times& times)
    {
        CEzReg destination(L"CURRENT_USER\\" + m_base);
        Stopwatch watch;
        std::wstring refusal;
        // The checks by name and the few opens for other roads; the rest of the
        // recursion test rides on the paste's copy walk at no cost of its own.
        const std::wstring sourcePath = L"CURRENT_USER\\" + m_source;
        if (!destination.CheckCopyTargetPath(sourcePath.c_str(), refusal) ||
            !destination.CheckCopyTargetRoads({sourcePath}, refusal)) {
            Print(L"Copy target refused: %s\n", refusal.c_str());
            return FALSE;
        }
        times.check.push_back(watch.Seconds());
        watch.Restart();
        // The paste's own open: the destination with the rights to create.
        if (!destination.EnsureOpen(KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS))
            return FALSE;
        CEzReg source(L"CURRENT_USER\\" + m_source);
        const BOOL copied = source.CopyTreeTo(destination.m_hKey, name.c_str());
        times.copyOurs.push_back(watch.Seconds());
        if (!copied)
            Print(L"CopyTreeTo failed with %ld\n", source.m_lError);
        return copied;
    }

    BOOL CopySystem(const std::wstring& name, Times& times)
    {
        Stopwatch watch;
        HKEY source = nullptr;
        HKEY target = nullptr;
        LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, m_source.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &source);
        if (result == ERROR_SUCCESS)
            result = RegCreateKeyExW(HKEY_CURRENT_USER, (m_base + L"\\" + name).c_str(), 0, nullptr, 0,
                                     KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &target, nullptr);
        if (result == ERROR_SUCCESS)
            result = RegCopyTreeW(source, nullptr, target);
        if (target != nullptr)
            RegCloseKey(target);
        if (source != nullptr)
            RegCloseKey(source);
        times.copySystem.push_back(watch.Seconds());
        if (result != ERROR_SUCCESS)
            Print(L"RegCopyTreeW failed with %ld\n", result);
        return result == ERROR_SUCCESS;
    }

    BOOL IsWholeCopy(const std::wstring& name) const
    {
        TreeCounts counts;
        Count(HKEY_CURRENT_USER, (m_base + L"\\" + name).c_str(), counts);
        if (counts.keys == FixtureKeyCount(kFixtureKeys) &&
            counts.values == FixtureValueCount(kFixtureKeys, kValuesPerKey))
            return TRUE;
        Print(L"The copy %s has %I64u keys and %I64u values.\n", name.c_str(), counts.keys, counts.values);
        return FALSE;
    }

    std::wstring m_base;
    std::wstring m_source;
};

void PrintRatio(const wchar_t* what, const std::vector<double>& ours, const std::vector<double>& system, double goal)
{
    const double oursMedian = Median(ours);
    const double systemMedian = Median(system);
    const double ratio = oursMedian / systemMedian;
    Print(L"%s: CEzReg %.3f s, system %.3f s (medians), ratio %.3f (goal <= %.2f: %s)\n", what, oursMedian,
          systemMedian, ratio, goal, ratio <= goal ? L"met" : L"missed");
}

}  // namespace

int wmain()
{
    CBenchApp app;
    const std::wstring base = BenchKeyPath() + L"\\CopyDelete";

    Stopwatch build;
    if (!CreateFixtureTree(HKEY_CURRENT_USER, base + L"\\Src", kFixtureKeys, kValuesPerKey)) {
        Print(L"Could not build the fixture below CURRENT_USER\\%s\n", base.c_str());
        return 1;
    }
    Print(L"Fixture: %I64u keys, %I64u values, built in %.1f s\n", FixtureKeyCount(kFixtureKeys),
          FixtureValueCount(kFixtureKeys, kValuesPerKey), build.Seconds());

    CopyDeleteBench bench(base);
    Times times;
    BOOL ok = TRUE;
    for (int r = 0; r < kRounds && ok; ++r) {
        ok = bench.Round(r, times);
        if (ok)
            Print(L"Round %d: copy CEzReg %.3f s (+ target test %.3f s), RegCopyTreeW %.3f s; delete CEzReg %.3f s, "
                  L"RegDeleteTreeW %.3f s\n",
                  r + 1, times.copyOurs.back(), times.check.back(), times.copySystem.back(), times.deleteOurs.back(),
                  times.deleteSystem.back());
    }
    DeleteFixtureTree(HKEY_CURRENT_USER, base);
    if (!ok)
        return 1;

    std::vector<double> pasteOurs;
    for (size_t i = 0; i < times.copyOurs.size(); ++i)
        pasteOurs.push_back(times.copyOurs[i] + times.check[i]);
    PrintRatio(L"Copy with the target test", pasteOurs, times.copySystem, kCopyGoal);
    PrintRatio(L"Copy alone", times.copyOurs, times.copySystem, kCopyGoal);
    PrintRatio(L"Delete", times.deleteOurs, times.deleteSystem, kDeleteGoal);
    return 0;
}
