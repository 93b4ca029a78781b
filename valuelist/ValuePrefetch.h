// CValuePrefetch: the values of a key read on a thread of their own, ahead of the
// value list's need. The program starts one with its start text as soon as that is
// known, so that the start key's values are read while the windows are built; the
// value list takes them in place of its own read when it first lists that same key.
// They are refused (and the list reads afresh) when the key's values changed after
// the read began, so the list shows what a read at that moment would give.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/Handles.h"
#include "framework/Thread.h"
#include "registry/EzReg.h"
#include "valuelist/ValueReader.h"

class CValuePrefetch {
public:
    // The one the program starts with, which the value list asks first.
    static CValuePrefetch& ForStart();

    CValuePrefetch() = default;
    // Waits for the thread.
    ~CValuePrefetch();
    CValuePrefetch(const CValuePrefetch&) = delete;
    CValuePrefetch& operator=(const CValuePrefetch&) = delete;

    // Parses the text as the document does (ParseRegistryPath) and reads that key's
    // values on a thread. Only the first call starts a read. The number formats the
    // value texts use must be loaded before it.
    void Start(const wchar_t* text);
    // TRUE with the values (and the code of an enumeration that stopped early) when
    // the read was of exactly this internal key path (case ignored), opened the key,
    // and saw no change to its values since it began. Any call ends the prefetch: it
    // waits for the thread, and later calls give FALSE.
    BOOL Take(const std::wstring& path, std::vector<CValueRecord>& values, LONG& error);
    // Returns once the thread has read all it will read.
    void Wait();

private:
    static DWORD WINAPI ThreadProc(LPVOID param);
    void Read();

    std::wstring m_strText;
    std::wstring m_strPath;
    std::vector<CValueRecord> m_values;
    LONG m_lError = ERROR_SUCCESS;
    BOOL m_bRead = FALSE;
    // The key, opened to be watched; the registry signals the event when a value
    // of it changes after the read began.
    std::unique_ptr<CEzReg> m_pWatched;
    CEvent m_changed{FALSE, TRUE};
    CHandle m_hThread;
    BOOL m_bStarted = FALSE;
    BOOL m_bTaken = FALSE;
};
