// Shared pieces of the benchmarks: an application object, a stopwatch, output to
// the console, and a fixture tree of keys and values to measure against.
//
// Everything a benchmark writes lives below its run's own key,
// CURRENT_USER\Software\TolvarenBench\<pid>, which CBenchApp removes at the end.
// The browsing benchmarks also start programs that keep settings of their own;
// CLastKeyGuard and CProgramSettingsGuard put those back as they were.
#pragma once

#include <windows.h>

#include "framework/App.h"
#include "framework/Handles.h"
#include "framework/Wnd.h"

#include <functional>
#include <string>
#include <vector>

// The run's own key path below CURRENT_USER: "Software\TolvarenBench\<pid>".
const std::wstring& BenchKeyPath();

// The application object of a benchmark, so that framework functions that need
// AfxGetApp work. Its settings go to BenchKeyPath()\Tolvaren; the destructor
// removes the whole run key (and "TolvarenBench" once no other run uses it).
class CBenchApp : public CWinApp {
public:
    CBenchApp();
    ~CBenchApp() override;
};

// Wall-clock time from construction or the last Restart, by QueryPerformanceCounter.
class Stopwatch {
public:
    Stopwatch();
    void Restart();
    double Seconds() const;

private:
    LARGE_INTEGER m_start;
    LARGE_INTEGER m_frequency;
};

// Writes formatted text (Format's rules: %s is wide) to standard output as UTF-8.
void Print(const wchar_t* format, ...);

// Builds a two-level tree below root\subPath (created if missing):
//   subPath\G00 .. G<n-1>             n = ceil(keyCount / 1000) group keys
//   subPath\G<i>\K0000 .. K<m-1>      keyCount keys shared evenly among the groups
// Every group and leaf key holds valuesPerKey values named "Value00", "Value01", ...
// whose types cycle through REG_SZ, REG_DWORD, REG_BINARY (16 bytes), REG_MULTI_SZ and
// REG_QWORD. The tree then has 1 + n + keyCount keys and (n + keyCount) * valuesPerKey
// values; FixtureKeyCount and FixtureValueCount give these numbers.
// Use a subPath below BenchKeyPath(). FALSE when a key or value cannot be written.
BOOL CreateFixtureTree(HKEY root, const std::wstring& subPath, int keyCount, int valuesPerKey);
// Removes root\subPath with its whole subtree. TRUE when it is gone.
BOOL DeleteFixtureTree(HKEY root, const std::wstring& subPath);

ULONGLONG FixtureKeyCount(int keyCount);
ULONGLONG FixtureValueCount(int keyCount, int valuesPerKey);
// CreateFixtureTree below CURRENT_USER with its size and build time printed; on a
// failure says so, removes what was made and gives FALSE.
BOOL BuildFixtureTree(const std::wstring& subPath, int keyCount, int valuesPerKey);

// ---------------------------------------------------------------------------
// Browsing benchmarks: our program and the system's registry editor started as
// processes and watched from here through their tree and list controls.

// Creates root\subPath (if missing) with count empty subkeys named
// Format(L"K%06d", i). FALSE when a key cannot be made.
BOOL CreateWideKey(HKEY root, const std::wstring& subPath, int count);
// Creates root\subPath (if missing) with count values named Format(L"V%05d", i),
// cycling through the types the fixture tree uses. FALSE when a value cannot be written.
BOOL CreateValueKey(HKEY root, const std::wstring& subPath, int count);

// Floor is bench/floor's program: the main window's controls and the start key's
// values, and nothing else; it takes the key on its command line as ours does.
enum class Browser { Ours, Regedit, Floor };
const wchar_t* BrowserName(Browser browser);

// A program started for measurement. It is closed (and ended when it will not
// close) when the object goes.
class CWatchedProgram {
public:
    CWatchedProgram() = default;
    ~CWatchedProgram();
    CWatchedProgram(const CWatchedProgram&) = delete;
    CWatchedProgram& operator=(const CWatchedProgram&) = delete;

    // Starts the browser at CURRENT_USER\subPath: ours with the path as its
    // argument, the registry editor through its "LastKey" value.
    BOOL Start(Browser browser, const std::wstring& subPath);
    // Waits until the process shows a main window with a tree control and finds
    // the tree and the value list (the uppermost visible list) inside it.
    BOOL FindWindows(const Stopwatch& since, double limitSeconds);
    // Asks the main window to close, waits, and ends the process if it is still there.
    void Close();

    HWND Frame() const { return m_frame; }
    HANDLE Process() const { return m_process.Get(); }
    DWORD ProcessId() const { return m_processId; }
    HWND Tree() const { return m_tree; }
    HWND List() const { return m_list; }

    // A message sent with a time limit; -1 when the program did not answer.
    LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD milliseconds = 60000) const;
    int TreeCount() const;
    int ListCount() const;
    // The item's text, read through memory lent inside the program.
    std::wstring ItemText(HTREEITEM item) const;
    HTREEITEM SelectedItem() const;
    HTREEITEM FindChildItem(HTREEITEM parent, const std::wstring& name) const;
    int CountChildItems(HTREEITEM parent) const;
    BOOL IsExpanded(HTREEITEM item) const;
    // Answers a sent message and has nothing left to paint in its tree and list.
    BOOL IsIdle() const;

private:
    CHandle m_process;
    CHandle m_thread;
    DWORD m_processId = 0;
    HWND m_frame = nullptr;
    HWND m_tree = nullptr;
    HWND m_list = nullptr;
};

// What a wait for a control's item count saw.
struct CountWait {
    BOOL reached = FALSE;      // the count reached the target and the program became idle
    double firstChange = -1;   // seconds until the count first differed from the start count
    double seconds = -1;       // seconds until reached (or until the wait gave up)
    int count = 0;             // the last count read
    BOOL stalled = FALSE;      // the program stopped answering: count is from before
};
// Polls the control's count (TVM_GETCOUNT or LVM_GETITEMCOUNT) until it is at least
// target, unchanged since the previous look, and the program is idle; times are
// measured from since. Gives up after limitSeconds. When given, ready must hold
// too (a check of the control's state, so that a count that was right before the
// program acted is not taken for the result).
CountWait WaitForCount(const CWatchedProgram& program, HWND control, UINT countMessage, int startCount, int target,
                       const Stopwatch& since, double limitSeconds, const std::function<BOOL()>& ready = {});

// The registry editor's "LastKey" as it was, put back when the object goes.
class CLastKeyGuard {
public:
    CLastKeyGuard();
    ~CLastKeyGuard();
    CLastKeyGuard(const CLastKeyGuard&) = delete;
    CLastKeyGuard& operator=(const CLastKeyGuard&) = delete;

private:
    BOOL m_bHadValue = FALSE;
    std::wstring m_text;
};

// The ratio ours / regedit against the goal, or why there is none. A regedit that
// was stopped after regeditStoppedAfter seconds (> 0) without finishing gives an
// upper bound of the ratio.
std::wstring RatioText(double ours, double regedit, double regeditStoppedAfter = 0);

// Starts the browser at CURRENT_USER\subPath and waits until its main window has
// the key selected in the tree (checked by the path's last name), at least
// listTarget rows in its value list, and is idle. The seconds this took, or -1
// when it did not get there within limitSeconds (the reason is printed).
double OpenBrowserAt(CWatchedProgram& program, Browser browser, const std::wstring& subPath, int listTarget,
                     double limitSeconds);

// The least and the median time of each browser over the rounds it finished; -1
// for one that never finished. The machine's speed drifts from run to run (its
// round trips to the registry server alone vary tenfold), so the median of a few
// runs is the figure to compare; the least shows what each can do at best.
struct BestTimes {
    double ours = -1;
    double regedit = -1;
    double oursMedian = -1;
    double regeditMedian = -1;
};
// The middle of the times (the mean of the two middle ones for an even count);
// -1 for none.
double Median(std::vector<double> times);
// Measures each browser rounds times; which one goes first changes from round to
// round, so that a change of load on the machine weighs on both alike.
BestTimes RunAlternating(int rounds, const std::function<double(Browser)>& measure);
// Each browser's times over the rounds, in the order given: in every round each
// one runs once, and the order turns by one place from round to round.
std::vector<std::vector<double>> RunRotating(int rounds, const std::vector<Browser>& browsers,
                                             const std::function<double(Browser)>& measure);
// "Best: Tolvaren a s, regedit b s, ratio ..." and the same line for the medians.
void PrintBest(const BestTimes& best);

// Our program's settings (CURRENT_USER\Software\Karsel\Tolvaren) as they were,
// put back when the object goes: the runs measured here leave their history and
// window layout behind, which other runs of the program in this prefix would find.
class CProgramSettingsGuard {
public:
    CProgramSettingsGuard();
    ~CProgramSettingsGuard();
    CProgramSettingsGuard(const CProgramSettingsGuard&) = delete;
    CProgramSettingsGuard& operator=(const CProgramSettingsGuard&) = delete;

private:
    BOOL m_bExisted = FALSE;
    std::wstring m_savedPath;
};

// A visible top-level window that stands in for the main window of a pane under
// measure: it keeps the last status text sent to it and hands the pane's
// notifications back to the pane.
class CBenchMainWnd : public CWnd {
public:
    BOOL Create(const wchar_t* title);
    std::wstring m_lastText;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
