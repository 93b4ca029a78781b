// The key tree under changes made by another program while a wide branch is
// expanded. Tolvaren is started at a key whose subkey "Wide" has 30,000 subkeys;
// both are expanded. Then:
//   1. one value is written to a sibling key of "Wide" (a change the tree need not
//      show): the time until the program has done its work and is idle, beside one
//      plain enumeration of the wide key in this process (goal: ratio <= 2.0);
//   2. a trickle of such writes, then WM_CLOSE while the writes go on: the time from
//      WM_CLOSE until the process has ended (goal: <= 2 s).
// The program's work is watched from outside: a change's work runs on worker
// threads, so it is over when the program is back to its thread count at rest and
// its window is idle.
#include "bench/BenchSupport.h"

#include "framework/Format.h"

#include <tlhelp32.h>

#include <atomic>
#include <thread>

namespace {

constexpr int kWideCount = 30000;
constexpr double kStartLimit = 120;
constexpr double kSettleLimit = 300;
// A thread count unchanged this long with an idle window means nothing runs.
constexpr double kQuietSeconds = 1.0;
constexpr int kTrickleWrites = 8;
constexpr DWORD kTrickleGapMs = 300;

int ThreadCount(DWORD processId)
{
    CHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (snapshot.Get() == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 entry = {sizeof(entry)};
    int count = 0;
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry)) {
        if (entry.th32OwnerProcessID == processId)
            ++count;
    }
    return count;
}

// One enumeration of the key's subkey names, as the program must do at least once.
double PlainEnumeration(const std::wstring& subPath)
{
    Stopwatch watch;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subPath.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return -1;
    wchar_t name[256];
    int count = 0;
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        FILETIME written;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, &written) != ERROR_SUCCESS)
            break;
        ++count;
    }
    RegCloseKey(key);
    return count == kWideCount ? watch.Seconds() : -1;
}

BOOL WriteValue(const std::wstring& subPath, DWORD data)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, subPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return FALSE;
    const LONG result =
        RegSetValueExW(key, L"Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// Waits until the program's thread count has been the same for a while and its
// window is idle; that count, or -1 when it did not settle within the limit.
int WaitUntilQuiet(const CWatchedProgram& program, const Stopwatch& since)
{
    int last = ThreadCount(program.ProcessId());
    double stableSince = since.Seconds();
    while (since.Seconds() < kSettleLimit) {
        Sleep(50);
        const int threads = ThreadCount(program.ProcessId());
        if (threads != last || !program.IsIdle()) {
            last = threads;
            stableSince = since.Seconds();
        } else if (since.Seconds() - stableSince >= kQuietSeconds) {
            return last;
        }
    }
    return -1;
}

// The work a change starts runs on workers: it is over when, after a worker came,
// the program is back to its quiet thread count with an idle window. The seconds
// from since, or -1 when that did not happen within the limit.
double WaitForWorkDone(const CWatchedProgram& program, int quietThreads, const Stopwatch& since)
{
    bool worked = false;
    while (since.Seconds() < kSettleLimit) {
        const int threads = ThreadCount(program.ProcessId());
        if (threads > quietThreads) {
            worked = true;
        } else if (worked && program.IsIdle()) {
            return since.Seconds();
        }
        // Each look at the threads is a round trip to the same server the program's
        // registry calls go to: not too often.
        Sleep(25);
    }
    return -1;
}

BOOL ExpandAndWait(const CWatchedProgram& program, HTREEITEM item, int expected)
{
    const int before = program.TreeCount();
    const int shownBefore = program.CountChildItems(item);
    PostMessageW(program.Tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    Stopwatch watch;
    const CountWait wait = WaitForCount(program, program.Tree(), TVM_GETCOUNT, before, before + expected - shownBefore,
                                        watch, kStartLimit, [&] { return program.IsExpanded(item); });
    return wait.reached;
}

// Starts the program at the parent and expands it and its wide subkey.
BOOL OpenExpanded(CWatchedProgram& program, const std::wstring& parentPath)
{
    if (OpenBrowserAt(program, Browser::Ours, parentPath, 0, kStartLimit) < 0)
        return FALSE;
    const HTREEITEM parent = program.SelectedItem();
    if (!ExpandAndWait(program, parent, 2))
        return FALSE;
    const HTREEITEM wide = program.FindChildItem(parent, L"Wide");
    return wide != nullptr && ExpandAndWait(program, wide, kWideCount);
}

}  // namespace

int wmain()
{
    CBenchApp app;
    CProgramSettingsGuard settings;
    const std::wstring parentPath = BenchKeyPath() + L"\\Refresh";
    const std::wstring widePath = parentPath + L"\\Wide";
    const std::wstring otherPath = parentPath + L"\\Other";
    Stopwatch build;
    if (!CreateWideKey(HKEY_CURRENT_USER, widePath, kWideCount) || !WriteValue(otherPath, 0)) {
        Print(L"Could not build the fixture below CURRENT_USER\\%s\n", parentPath.c_str());
        return 1;
    }
    Print(L"Fixture built in %.1f s\n", build.Seconds());

    CWatchedProgram program;
    if (!OpenExpanded(program, parentPath)) {
        Print(L"The program did not show the expanded wide key\n");
        return 1;
    }
    // Whatever the expansion left running first ends.
    Stopwatch settle;
    const int quietThreads = WaitUntilQuiet(program, settle);
    if (quietThreads < 0) {
        Print(L"The program did not come to rest after the expansion\n");
        return 1;
    }

    const double plain = PlainEnumeration(widePath);
    Stopwatch afterWrite;
    WriteValue(otherPath, 1);
    const double refresh = WaitForWorkDone(program, quietThreads, afterWrite);
    Print(L"One outside write with %d subkeys expanded: %.3f s to an idle window; one plain enumeration %.3f s\n",
          kWideCount, refresh, plain);
    if (refresh >= 0 && plain > 0)
        Print(L"Ratio %.2f (goal <= 2.0)\n", refresh / plain);
    else
        Print(L"No ratio: the program's work had not ended after %.0f s\n", kSettleLimit);

    // A trickle of writes, then the close while they go on.
    for (int i = 0; i < kTrickleWrites; ++i) {
        WriteValue(otherPath, 100 + i);
        Sleep(kTrickleGapMs);
    }
    std::atomic<bool> closing{true};
    std::thread writer([&] {
        for (DWORD n = 200; closing; ++n) {
            WriteValue(otherPath, n);
            Sleep(kTrickleGapMs);
        }
    });
    Print(L"Threads of the program before the close: %d\n", ThreadCount(program.ProcessId()));
    Stopwatch close;
    PostMessageW(program.Frame(), WM_CLOSE, 0, 0);
    const DWORD waited = WaitForSingleObject(program.Process(), 120000);
    const double closeSeconds = close.Seconds();
    closing = false;
    writer.join();
    if (waited == WAIT_OBJECT_0)
        Print(L"WM_CLOSE to process exit during a trickle of writes: %.3f s (goal <= 2 s)\n", closeSeconds);
    else
        Print(L"The program had not ended %.0f s after WM_CLOSE\n", closeSeconds);
    program.Close();
    DeleteFixtureTree(HKEY_CURRENT_USER, parentPath);
    return 0;
}
