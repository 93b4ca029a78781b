#include "valuelist/ValuePrefetch.h"

#include "framework/StrUtil.h"
#include "registry/KeyWatch.h"
#include "registry/RegPath.h"

CValuePrefetch& CValuePrefetch::ForStart()
{
    static CValuePrefetch prefetch;
    return prefetch;
}

CValuePrefetch::~CValuePrefetch()
{
    Wait();
}

void CValuePrefetch::Start(const wchar_t* text)
{
    if (m_bStarted || text == nullptr)
        return;
    m_bStarted = TRUE;
    m_strText = text;
    m_hThread.Reset(::CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr));
}

DWORD WINAPI CValuePrefetch::ThreadProc(LPVOID param)
{
    static_cast<CValuePrefetch*>(param)->Read();
    return 0;
}

void CValuePrefetch::Read()
{
    if (!ParseRegistryPath(m_strPath, m_strText.c_str()))
        return;
    // The watch is set before the first value is read: a change made at any time
    // after that shows in the event.
    auto watched = std::make_unique<CEzReg>(m_strPath.c_str());
    if (!watched->EnsureOpen(KEY_NOTIFY) || watched->m_hKey == nullptr)
        return;
    if (WatchKeyChanges(watched->m_hKey, FALSE, REG_NOTIFY_CHANGE_LAST_SET, m_changed.Get()) != ERROR_SUCCESS)
        return;
    m_pWatched = std::move(watched);
    // One thread reads: the main thread builds the windows meanwhile, and further
    // readers would only wait on the registry server beside it.
    CValueReader reader(m_strPath, CValueReader::Helpers::Never);
    CValueRecord value;
    while (reader.Next(value))
        m_values.push_back(std::move(value));
    m_lError = reader.Error();
    // A key that could not be opened for its values is left to the list's own read.
    m_bRead = reader.WasOpened();
}

void CValuePrefetch::Wait()
{
    if (m_hThread) {
        ::WaitForSingleObject(m_hThread.Get(), INFINITE);
        m_hThread.Reset();
    }
}

BOOL CValuePrefetch::Take(const std::wstring& path, std::vector<CValueRecord>& values, LONG& error)
{
    if (!m_bStarted || m_bTaken)
        return FALSE;
    Wait();
    m_bTaken = TRUE;
    const BOOL usable = m_bRead && !m_changed.IsSet() && EqualsNoCase(m_strPath, path);
    m_pWatched.reset();
    if (usable) {
        values = std::move(m_values);
        error = m_lError;
    }
    std::vector<CValueRecord>().swap(m_values);
    return usable;
}
