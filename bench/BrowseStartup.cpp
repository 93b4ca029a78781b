// Starts Tolvaren at a key of 1,000 values, with the key as its argument, and the
// system's registry editor at the same key, through the "LastKey" value it reads
// at start; both in the same run. The time runs from the start of the process
// until its main window has the key selected in the tree, every value in the
// list, and is idle (it answers at once and has nothing left to paint).
#include "bench/BenchSupport.h"

namespace {

constexpr int kValues = 1000;
constexpr int kRounds = 5;
constexpr double kLimit = 120;

}  // namespace

int wmain()
{
    CBenchApp app;
    CLastKeyGuard lastKey;
    CProgramSettingsGuard settings;
    const std::wstring keyPath = BenchKeyPath() + L"\\Browse\\Startup\\Values1k";
    Stopwatch build;
    if (!CreateValueKey(HKEY_CURRENT_USER, keyPath, kValues)) {
        Print(L"Could not build the fixture below CURRENT_USER\\%s\n", keyPath.c_str());
        return 1;
    }
    Print(L"Fixture built in %.1f s\nStart-up at a key of %d values\n", build.Seconds(), kValues);
    PrintBest(RunAlternating(kRounds, [&](Browser browser) {
        CWatchedProgram program;
        const double seconds = OpenBrowserAt(program, browser, keyPath, kValues, kLimit);
        if (seconds >= 0)
            Print(L"  %s: %.3f s to %d rows\n", BrowserName(browser), seconds, program.ListCount());
        return seconds;
    }));
    return 0;
}
