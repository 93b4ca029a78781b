// The key tree under changes made by another program while a wide branch is
// expanded. Tolvaren is started at a key whose subkey "Wide" has 30,000 subkeys;
// both are expanded. Then:
//   1. one value is written to a sibling key of "Wide" (a change the tree need not
//      show): the time until the program has done its work and is idle, beside one
//      plain enumeration of the wide key in this process (goal: ratio <= 2.0);
//   2. a trickle of such writes, then WM_CLOSE while the writes go on: the time from
//      WM_CLOSE until the process has ended (goal: <= 2 s).
// The program's work is watched from outside: it is over when its threads are back
// to their number before the write, its processor time has not grown for a while,
// and its window is idle.
#include "bench/BenchSupport.h"

#include "framework/Format.h"

#include <tlhelp32.h>

#include <atomic>
#include <thread>

namespace {

constexpr int kWideCount = 30000;
constexpr double kStartLimit = 120;
constexpr double kSettleLimit = 300;
// Processor time unchanged this long (and the rest) means the work is over.
constexpr double kQuietSeconds = 0.5;
constexpr int kTrickleWrites = 8;
constexpr DWORD kTrickleGapMs = 300;

double ProcessorSeconds(HANDLE process)
{
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(process, &created, &ended, &kernel, &user))
        return -1;
    auto seconds = [](const FILETIME& t) {
        return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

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

// Waits until the program's work is over; the seconds from since to the last sign
// of work, or -1 when it did not settle within the limit.
double WaitUntilSettled(const CWatchedProgram& program, int threadsBefore, const Stopwatch& since)
{
    double lastWork = 0;
    double lastProcessor = ProcessorSeconds(program.Process());
    while (since.Seconds() < kSettleLimit) {
        Sleep(50);
        const double processor = ProcessorSeconds(program.Process());
        const int threads = ThreadCount(program.ProcessId());
        const double now = since.Seconds();
        if (processor != lastProcessor || threads > threadsBefore || !program.IsIdle()) {
            lastProcessor = processor;
            lastWork = now;
        } else if (now - lastWork >= kQuietSeconds) {
            return lastWork;
        }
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
    const int threadsBefore = ThreadCount(program.ProcessId());
    // Whatever the expansion left running first ends.
    Stopwatch settle;
    WaitUntilSettled(program, threadsBefore, settle);

    const double plain = PlainEnumeration(widePath);
    Stopwatch afterWrite;
    WriteValue(otherPath, 1);
    const double refresh = WaitUntilSettled(program, threadsBefore, afterWrite);
    Print(L"One outside write with %d subkeys expanded: %.3f s to an idle window; one plain enumeration %.3f s\n",
          kWideCount, refresh, plain);
    if (refresh >= 0 && plain > 0)
        Print(L"Ratio %.2f (goal <= 2.0)\n", refresh / plain);
    else
        Print(L"No ratio: the program did not settle within %.0f s\n", kSettleLimit);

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
