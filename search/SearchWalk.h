// CRegSearch: the search worker's walk of the registry, depth first from the start
// key (or LOCAL_MACHINE, then USERS), with one chained reader per level on the
// worker's stack. For each key: its values in the registry's order (a value gives
// at most one row: name, then string data, multi-string text, binary hex text, as
// the flags allow), then each subkey's subtree followed by the subkey's own name
// row. Every 1000th key visited shows its path, yields and runs the running test;
// a stop asked is seen at every key and between any two values.
//
// The walk runs on the worker; it reaches the pane only through the pane's worker
// services (AddMatch, ShowProgress, the reports), which hand rows and texts to the
// window thread.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "registry/VisitedKeys.h"
#include "search/RegFindView.h"
#include "search/SearchMatcher.h"

class CRegReader;

// The key-visit interval of the progress text and the stop check.
constexpr LONG kSearchProgressInterval = 1000;

// The tests of one key's values, shared by the single and the parallel walk.
class CValueTester {
public:
    CValueTester(const CSearchSettings& settings, CSearchMatcher& matcher)
        : m_settings(settings), m_matcher(matcher)
    {
    }
    // Any value test enabled at all.
    BOOL TestsValues() const
    {
        return m_settings.bValueNames || m_settings.bStrings || m_settings.bMultiStrings || m_settings.bBinary;
    }
    // The reader's current value (after NextValue) matches one enabled test.
    BOOL MatchesValue(CRegReader& reader);
    // The subkey name matches (with the key-name flag on).
    BOOL MatchesKeyName(std::wstring_view name);  // the whole name, nulls included

private:
    const CSearchSettings& m_settings;
    CSearchMatcher& m_matcher;
};

class CRegSearch {
public:
    CRegSearch(CRegFindView& pane, const CSearchSettings& settings);

    // The whole walk. FALSE when it was stopped (already reported then).
    BOOL Run();
    // One key and its subtree; FALSE when the search was stopped.
    BOOL SearchKey(CRegReader& reader);

private:
    BOOL SearchPath(const std::wstring& path);
    // depth: the key's below the start key. Keys nest at most MAX_KEY_DEPTH deep:
    // the walk lists no subkeys of a key at that depth. A key with subkeys that the
    // walk reaches again through a registry link is passed over with its subtree
    // (CVisitedKeys), so links that loop inside the tree cost no more than the
    // keys there are; trees without links are searched whole.
    BOOL SearchKeyAt(CRegReader& reader, size_t depth);

    CRegFindView& m_pane;
    const CSearchSettings& m_settings;
    CSearchMatcher m_matcher;
    CValueTester m_tester;
    CVisitedKeys m_visited;
};

// The running test on the pair {exit event, idle event}: TRUE when a worker runs.
BOOL IsWorkerRunning(const HANDLE (&events)[2]);
// Counts a searched key, logs it, and at a progress point shows it in the pane and
// runs the running test; a stop asked is seen at every key. FALSE when the search
// was stopped (reported then).
BOOL VisitSearchedKey(CRegFindView& pane, const std::wstring& path);
// The same for the reader's key: its full path is built only for the log and at a
// progress point.
BOOL VisitSearchedKey(CRegFindView& pane, const CRegReader& reader);
// The stop test between two values of a key: the stop request at every value, and
// every kValueEventCheckInterval-th value the running test (the exit event). FALSE
// when the search was stopped (reported then).
constexpr DWORD kValueEventCheckInterval = 4096;
BOOL ContinueAfterValue(CRegFindView& pane, DWORD valuesRead);
