// Exports a tree of about 20,000 keys and 100,000 values to a .reg file twice
// over: through CEzReg::ExportToRegFile and through the system's own
// "reg.exe export" of the same key, started from here in the same run. Both pay
// the same registry calls through the Wine server, so ours should take no longer.
// The export builds the whole text in memory before its one write: the peak
// memory of this process is shown against the size of the file.
#include "bench/BenchSupport.h"

#include "framework/Format.h"
#include "registry/EzReg.h"

#include <psapi.h>

#include <algorithm>

namespace {

constexpr int kFixtureKeys = 20000;
constexpr int kValuesPerKey = 5;
constexpr double kGoalRatio = 1.0;
constexpr double kMiB = 1024.0 * 1024.0;

std::wstring TempFilePath(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return Format(L"%stolvaren-bench-%lu-%s", folder, GetCurrentProcessId(), name);
}

ULONGLONG FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Runs reg.exe with the arguments and waits for it; its exit code, or -1 when it
// could not be started.
DWORD RunRegExe(const std::wstring& arguments)
{
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring command = Format(L"\"%s\\reg.exe\" %s", system, arguments.c_str());
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return static_cast<DWORD>(-1);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = static_cast<DWORD>(-1);
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exitCode;
}

PROCESS_MEMORY_COUNTERS MemoryCounters()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters;
}

// TRUE when the two files hold the same bytes.
bool SameContent(const std::wstring& a, const std::wstring& b)
{
    auto read = [](const std::wstring& path) {
        std::string bytes;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return bytes;
        bytes.resize(GetFileSize(file, nullptr));
        DWORD got = 0;
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
        bytes.resize(got);
        CloseHandle(file);
        return bytes;
    };
    return read(a) == read(b);
}

}  // namespace

int wmain()
{
    CBenchApp app;
    const std::wstring fixture = BenchKeyPath() + L"\\RegExport";

    if (!BuildFixtureTree(fixture, kFixtureKeys, kValuesPerKey)) {
        return 1;
    }

    const std::wstring ourFile = TempFilePath(L"ours.reg");
    const std::wstring regFile = TempFilePath(L"reg.reg");
    const std::wstring regArguments = Format(L"export \"HKEY_CURRENT_USER\\%s\" \"%s\" /y", fixture.c_str(),
                                             regFile.c_str());
    const PROCESS_MEMORY_COUNTERS before = MemoryCounters();

    // Alternate the two so that neither profits alone from a warm server.
    double bestOurs = 1e30;
    double bestReg = 1e30;
    bool ok = true;
    for (int round = 0; round < 3 && ok; ++round) {
        Stopwatch regWatch;
        const DWORD regExit = RunRegExe(regArguments);
        const double reg = regWatch.Seconds();

        Stopwatch ourWatch;
        CEzReg key(L"CURRENT_USER\\" + fixture);
        const BOOL exported = key.ExportToRegFile(ourFile.c_str());
        const double ours = ourWatch.Seconds();

        Print(L"Round %d: reg.exe export %.3f s (exit code %lu), ours %.3f s\n", round + 1, reg, regExit, ours);
        ok = exported && regExit == 0;
        bestReg = std::min(bestReg, reg);
        bestOurs = std::min(bestOurs, ours);
    }
    const PROCESS_MEMORY_COUNTERS after = MemoryCounters();
    const ULONGLONG ourSize = FileSize(ourFile);
    const ULONGLONG regSize = FileSize(regFile);
    const bool same = SameContent(ourFile, regFile);

    DeleteFileW(ourFile.c_str());
    DeleteFileW(regFile.c_str());
    DeleteFixtureTree(HKEY_CURRENT_USER, fixture);

    if (!ok) {
        Print(L"An export failed.\n");
        return 1;
    }
    const double ratio = bestOurs / bestReg;
    Print(L"Files: ours %.2f MiB, reg.exe %.2f MiB, %s\n", ourSize / kMiB, regSize / kMiB,
          same ? L"byte for byte the same" : L"different bytes");
    Print(L"Best reg.exe export: %.3f s\nBest ours: %.3f s\nRatio ours/reg: %.3f (goal <= %.2f: %s)\n", bestReg,
          bestOurs, ratio, kGoalRatio, ratio <= kGoalRatio ? L"met" : L"missed");
    Print(L"Peak working set: %.1f MiB (%.1f MiB before the exports), peak private bytes: %.1f MiB "
          L"(%.1f MiB before)\n",
          after.PeakWorkingSetSize / kMiB, before.PeakWorkingSetSize / kMiB, after.PeakPagefileUsage / kMiB,
          before.PeakPagefileUsage / kMiB);
    if (ourSize != 0)
        Print(L"Peak growth during the exports against the file size: working set %.2f x, private bytes %.2f x\n",
              static_cast<double>(after.PeakWorkingSetSize - before.PeakWorkingSetSize) / ourSize,
              static_cast<double>(after.PeakPagefileUsage - before.PeakPagefileUsage) / ourSize);
    return 0;
}
