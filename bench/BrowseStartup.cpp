// Starts Tolvaren at a key of 1,000 values, with the key as its argument, and the
// system's registry editor at the same key, through the "LastKey" value it reads
// at start; both in the same run. The time runs from the start of the process
// until its main window has the key selected in the tree, every value in the
// list, and is idle (it answers at once and has nothing left to paint).
// The floor program (bench/floor) runs in the same rotation: the same controls with
// nothing but the values to read, so that ours / floor shows what the program adds
// to what its controls cost.
#include "bench/BenchSupport.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kValues = 1000;
constexpr int kRounds = 11;
constexpr double kLimit = 120;

// The machine's load average, read through Wine's view of the host's files; empty
// where there is none.
std::wstring LoadAverage()
{
    FILE* file = _wfopen(L"Z:\\proc\\loadavg", L"r");
    if (file == nullptr)
        return {};
    char text[64] = "";
    const bool read = fgets(text, sizeof(text), file) != nullptr;
    fclose(file);
    if (!read)
        return {};
    std::string line(text);
    size_t end = 0;
    for (int field = 0; field < 3 && end != std::string::npos; ++field)
        end = line.find(' ', end + 1);
    return std::wstring(line.begin(), end == std::string::npos ? line.end() : line.begin() + end);
}

void PrintRatio(const wchar_t* what, double numerator, double denominator, double goal)
{
    if (numerator < 0 || denominator <= 0) {
        Print(L"  %s: no ratio (a side did not finish)\n", what);
        return;
    }
    const double ratio = numerator / denominator;
    Print(L"  %s: %.3f (goal <= %.2f: %s)\n", what, ratio, goal, ratio <= goal ? L"met" : L"missed");
}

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
    Print(L"Load average before: %s\n", LoadAverage().c_str());
    const std::vector<Browser> browsers = {Browser::Ours, Browser::Regedit, Browser::Floor};
    const std::vector<std::vector<double>> times = RunRotating(kRounds, browsers, [&](Browser browser) {
        CWatchedProgram program;
        const double seconds = OpenBrowserAt(program, browser, keyPath, kValues, kLimit);
        if (seconds >= 0)
            Print(L"  %s: %.3f s to %d rows\n", BrowserName(browser), seconds, program.ListCount());
        return seconds;
    });
    Print(L"Load average after: %s\n", LoadAverage().c_str());
    double best[3] = {-1, -1, -1};
    double median[3] = {-1, -1, -1};
    for (size_t which = 0; which < browsers.size(); ++which) {
        if (!times[which].empty())
            best[which] = *std::min_element(times[which].begin(), times[which].end());
        median[which] = Median(times[which]);
        Print(L"%s: best %.3f s, median %.3f s over %d rounds\n", BrowserName(browsers[which]), best[which],
              median[which], static_cast<int>(times[which].size()));
    }
    Print(L"Median ratios:\n");
    PrintRatio(L"Tolvaren / regedit", median[0], median[1], 1.00);
    PrintRatio(L"Tolvaren / floor", median[0], median[2], 1.05);
    PrintRatio(L"floor / regedit", median[2], median[1], 1.00);
    Print(L"Best ratios:\n");
    PrintRatio(L"Tolvaren / regedit", best[0], best[1], 1.00);
    PrintRatio(L"Tolvaren / floor", best[0], best[2], 1.05);
    PrintRatio(L"floor / regedit", best[2], best[1], 1.00);
    return 0;
}
