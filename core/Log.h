// Layer core/: process-wide state and services that every layer above may read
// (options, the exit event, window messages, the log, question and status helpers).
// It uses only the framework.
//
// The elevation check, the diagnostic log and the message for a registry write
// that failed: small process-wide services that several parts of the program use.
#pragma once

#include <windows.h>

#include <cstdio>

// The program's version text, as the log's start line and the about box show it.
extern const wchar_t g_szVersionText[];

// Process-wide log state.
extern BYTE g_bLogging;                  // logging is on (the log switch was given)
extern const wchar_t* g_pszLogFileName;  // the log file name (not owned), or null
extern BYTE g_bLogStartPending;          // the next WriteLog starts the file afresh first
extern FILE* g_fpLog;                    // the log file, open only while one line is written
extern WORD g_bElevationKnown;           // IsRunningElevated has its answer
extern WORD g_bElevated;                 // that answer

// Whether the process token is elevated. Asked once; a failed query is not
// remembered, so the next call asks again.
BOOL IsRunningElevated();
// Tests only: fixes the answer of IsRunningElevated (which is always TRUE under
// Wine) so that the advice for a standard user can be reached. Nothing is logged.
void OverrideElevationForTesting(BOOL elevated);

// Appends one formatted line (Windows format letters: %s takes a wide string) to the
// log file and closes the file again. The first call starts the file; a null format
// only does that.
void WriteLog(const wchar_t* format, ...);
// Starts the log file afresh with the start line and the version text. Shows a
// message and turns logging off when no file name was given or the file cannot be written.
void StartLog();

// Tells the user that registry changes were not saved, with advice that depends on
// elevation. Always FALSE, so that a caller can return it as its own failure.
BOOL ReportRegistryWriteFailure();

BOOL OpenLogFile();
void CloseLogFile();
void DeleteLogFile();
const wchar_t* GetLogFileName();
