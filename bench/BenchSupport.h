// Shared pieces of the benchmarks: an application object, a stopwatch, output to
// the console, and a fixture tree of keys and values to measure against.
//
// Everything a benchmark writes lives below its run's own key,
// CURRENT_USER\Software\TolvarenBench\<pid>, which CBenchApp removes at the end.
#pragma once

#include <windows.h>

#include "framework/App.h"

#include <string>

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
