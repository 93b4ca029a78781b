// COptions: the program-wide options kept in the application's settings: the
// number format of DWORD and QWORD data with its format texts, whether the last
// key is reopened at start-up, and the value-data autocomplete switches.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

// The number format: 0 decimal, 1 lower-case hexadecimal, any other value
// upper-case hexadecimal (2 is what the options dialog writes). 0 until the
// settings are loaded. Atomic because search workers read it while the user
// may change it.
extern std::atomic<int> g_nNumberFormat;

// The current DWORD format text. It points at one of three texts that are
// built once and never change afterwards, so a reader on any thread always sees
// a whole text; it points at an empty text until the settings are loaded.
extern std::atomic<const std::wstring*> g_strDwordFormat;

class COptions {
public:
    virtual ~COptions();

    // Reads "Numbers"/"Format" (default 0) and builds the DWORD format text.
    static void LoadNumberFormat();
    // Sets the format, builds the DWORD format text and writes "Numbers"/"Format".
    static BOOL SetNumberFormat(short format);
    // Points g_strDwordFormat at the DWORD text of the current number format.
    static void BuildDwordFormat();

    // "%u", "0x%08lx" or "0x%08lX"; safe to call from any thread.
    static const std::wstring& GetDwordFormat();
    // "%I64u", "0x%I64x" or "0x%016I64X"; safe to call from any thread.
    static const wchar_t* GetQwordFormat();

    // "Options"/"RestoreLastKey", default 1; written as 0 or 1.
    static int GetRestoreLastKey();
    static BOOL SetRestoreLastKey(BOOL restore);
    // "Options"/"UseAutoAppendForValueData" and "UseAutoSuggestForValueData", default 1.
    static int GetUseAutoAppendForValueData();
    static int GetUseAutoSuggestForValueData();

    // Values of the section "Options".
    static int GetInt(const wchar_t* name, int defaultValue);
    // Writes 1 for any non-zero flag, else 0.
    static BOOL WriteInt(const wchar_t* name, BOOL flag);
    // The stored text ("" when missing) into text; TRUE when it is not empty.
    static BOOL GetString(const wchar_t* name, std::wstring& text);
    static BOOL WriteString(const wchar_t* name, const wchar_t* text);
};

// The one instance, kept for the program's callers; it carries nothing.
extern COptions g_options;
