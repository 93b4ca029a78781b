#include "search/SearchWalk.h"

#include "core/AppExit.h"
#include "core/Log.h"
#include "registry/CountedNames.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"
#include "valuelist/ListRows.h"

BOOL IsWorkerRunning(const HANDLE (&events)[2])
{
    return ::WaitForMultipleObjects(2, events, FALSE, 0) == WAIT_TIMEOUT;
}

namespace {

// pathOf gives the key's full path; it is asked only for the log and at a progress
// point, so that the walk builds no path for the other keys.
template <class PathOf>
BOOL VisitKey(CRegFindView& pane, const PathOf& pathOf)
{
    if (pane.IsStopAsked()) {
        pane.ReportSearchAborted();
        return FALSE;
    }
    if (g_bLogging)
        WriteLog(L"%s", pathOf().c_str());
    const LONG n = g_nSearchedKeys;
    g_nSearchedKeys = n + 1;
    if (n % kSearchProgressInterval != 0)
        return TRUE;
    // The stop test before the text: once the application exits, nothing is shown.
    ::Sleep(0);
    if (!IsWorkerRunning(pane.m_hSearchEvents)) {
        pane.ReportSearchAborted();
        return FALSE;
    }
    pane.ShowProgress(pathOf().c_str());
    return TRUE;
}

}  // namespace

BOOL VisitSearchedKey(CRegFindView& pane, const std::wstring& path)
{
    return VisitKey(pane, [&] { return path; });
}

BOOL VisitSearchedKey(CRegFindView& pane, const CRegReader& reader)
{
    return VisitKey(pane, [&] { return reader.GetFullPath(); });
}

BOOL ContinueAfterValue(CRegFindView& pane, DWORD valuesRead)
{
    // A key of very many values must not hold up a cancel or the application's exit.
    if (pane.IsStopAsked() || (valuesRead % kValueEventCheckInterval == 0 && !IsWorkerRunning(pane.m_hSearchEvents))) {
        pane.ReportSearchAborted();
        return FALSE;
    }
    return TRUE;
}

// ---- CValueTester -----------------------------------------------------------------

BOOL CValueTester::MatchesValue(CRegReader& reader)
{
    if (m_settings.bValueNames && m_matcher.MatchText(reader.m_szValueName, reader.m_dwValueNameLength))
        return TRUE;
    // Never beyond the buffer, even when a failed read left a larger size.
    const DWORD size = reader.m_dwDataSize < reader.m_dwBufferSize ? reader.m_dwDataSize : reader.m_dwBufferSize;
    switch (reader.m_dwType) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return m_settings.bStrings && m_matcher.MatchStringData(reader.m_pData, size);
    case REG_MULTI_SZ:
        if (!m_settings.bMultiStrings)
            return FALSE;
        {
            const std::wstring& text = reader.GetValueText();
            return m_matcher.MatchText(text.data(), text.size());
        }
    case REG_BINARY:
        return m_settings.bBinary && m_matcher.MatchBinary(reader.m_pData, size);
    default:
        return FALSE;
    }
}

BOOL CValueTester::MatchesKeyName(std::wstring_view name)
{
    return m_settings.bKeyNames && m_matcher.MatchText(name.data(), name.size());
}

// ---- CRegSearch -------------------------------------------------------------------

CRegSearch::CRegSearch(CRegFindView& pane, const CSearchSettings& settings)
    : m_pane(pane),
      m_settings(settings),
      m_matcher(settings.strPattern, settings.bIgnoreCase),
      m_tester(settings, m_matcher)
{
}

BOOL CRegSearch::Run()
{
    if (!m_settings.strLocation.empty())
        return SearchPath(m_settings.strLocation);
    // All registry keys: the machine, then the users; the other roots are views of these.
    return SearchPath(L"LOCAL_MACHINE") && SearchPath(L"USERS");
}

BOOL CRegSearch::SearchPath(const std::wstring& path)
{
    CEzReg start(path);
    // Opened here so that a path too long for one open call is opened piece by
    // piece; a key that cannot be opened is still visited (and counted) below.
    start.EnsureOpen(KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE);
    return SearchKey(start);
}

BOOL CRegSearch::SearchKey(CRegReader& reader)
{
    return SearchKeyAt(reader, 0);
}

BOOL CRegSearch::SearchKeyAt(CRegReader& reader, size_t depth)
{
    if (!VisitSearchedKey(m_pane, reader))
        return FALSE;
    if (!reader.OpenForRead())
        return TRUE;  // passed over with its subtree, silently
    // The first subkey is listed before the values, so that a key reached again
    // through a link is passed over before any of its rows is made twice.
    BOOL more = depth < MAX_KEY_DEPTH && reader.EnumSubKey();
    if (more && !m_visited.Enter(reader.m_hKey))
        return TRUE;
    if (m_tester.TestsValues()) {
        DWORD valuesRead = 0;
        while (reader.NextValue()) {
            if (m_tester.MatchesValue(reader))
                m_pane.AddMatch(ShownName(reader.ValueName()).c_str(), reader.GetFullPath().c_str(),
                                reader.GetValueText().c_str(),
                                ROW_VALUE, reader.m_dwType);
            if (!ContinueAfterValue(m_pane, ++valuesRead))
                return FALSE;
        }
    }
    CRegReader child;
    child.m_pParent = &reader;
    child.m_hParent = reader.m_hKey;
    child.m_pszSubKey = reader.m_szSubKeyName;
    std::wstring shownName;
    for (; more; more = reader.EnumSubKey()) {
        // Opened by its name read to the null, the walk would search another key:
        // such a key is opened by its whole name, or passed over.
        const BOOL counted = reader.SubKeyNameHasNull();
        if (!counted || child.OpenForReadByCountedName(reader.SubKeyName(), shownName)) {
            if (!SearchKeyAt(child, depth + 1))
                return FALSE;
            child.CloseKey();
        }
        child.m_pszSubKey = reader.m_szSubKeyName;
        if (m_tester.MatchesKeyName(std::wstring_view(reader.m_szSubKeyName, reader.m_dwSubKeyNameLength)))
            m_pane.AddMatch(ShownName(reader.SubKeyName()).c_str(), reader.GetFullPath().c_str(), L"", ROW_KEY,
                            REG_NONE);
    }
    return TRUE;
}
