#include "registry/RegReader.h"

#include "registry/RegKeyPath.h"

#include <cwchar>
#include <new>

CRegReader::~CRegReader()
{
    // A chained reader opened m_hKey itself (OpenForRead); a CEzReg has closed
    // its own key already, so only a reader's key is left here.
    if (m_hParent != nullptr && m_hKey != nullptr) {
        RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
    FreeDataBuffer();
}

namespace {

// The end of a list is not a failure; anything else is kept for the caller.
LONG EnumerationError(LONG result)
{
    return result == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : result;
}

}  // namespace

BOOL CRegReader::NextSubKey()
{
    if (m_hKey != nullptr)
        return EnumSubKey();
    // The computer level: its subkeys are the five roots.
    if (m_nSubKeyIndex >= static_cast<DWORD>(ROOT_KEY_COUNT)) {
        m_lError = ERROR_SUCCESS;
        return FALSE;
    }
    wcscpy_s(m_szSubKeyName, kSubKeyNameCapacity, GetRootKeyName(static_cast<int>(m_nSubKeyIndex)));
    ++m_nSubKeyIndex;
    return TRUE;
}

BOOL CRegReader::EnumSubKey()
{
    DWORD capacity = kSubKeyNameCapacity;
    LONG result = RegEnumKeyExW(m_hKey, m_nSubKeyIndex, m_szSubKeyName, &capacity, nullptr, nullptr, nullptr,
                                nullptr);
    ++m_nSubKeyIndex;
    if (result == ERROR_SUCCESS)
        return TRUE;
    m_lError = EnumerationError(result);
    return FALSE;
}

BOOL CRegReader::NextValue()
{
    m_strValueText.clear();
    m_dwDataSize = m_dwBufferSize;
    DWORD nameCapacity = kValueNameCapacity;
    LONG result = RegEnumValueW(m_hKey, m_nValueIndex, m_szValueName, &nameCapacity, nullptr, &m_dwType, m_pData,
                                &m_dwDataSize);
    if (result == ERROR_MORE_DATA) {
        if (GrowDataBuffer()) {
            nameCapacity = kValueNameCapacity;
            m_dwDataSize = m_dwBufferSize;
            result = RegEnumValueW(m_hKey, m_nValueIndex, m_szValueName, &nameCapacity, nullptr, &m_dwType,
                                   m_pData, &m_dwDataSize);
        } else {
            result = ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    ++m_nValueIndex;
    if (result == ERROR_SUCCESS)
        return TRUE;
    // A name too long for the buffer also ends here (ERROR_MORE_DATA twice): the
    // code tells callers that copy or move a key that the list was cut short.
    m_lError = EnumerationError(result);
    return FALSE;
}

std::wstring CRegReader::GetFullPath() const
{
    if (m_pParent != nullptr) {
        std::wstring path = m_pParent->GetFullPath();
        path += L'\\';
        if (m_pszSubKey != nullptr)
            path += m_pszSubKey;
        return path;
    }
    return m_pszPath != nullptr ? std::wstring(m_pszPath) : std::wstring();
}

BOOL CRegReader::OpenForRead()
{
    m_nSubKeyIndex = 0;
    m_nValueIndex = 0;
    if (m_hKey != nullptr)
        return TRUE;
    m_lError = RegOpenKeyExW(m_hParent, m_pszSubKey, 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &m_hKey);
    if (m_lError != ERROR_SUCCESS) {
        m_hKey = nullptr;
        return FALSE;
    }
    return TRUE;
}

BOOL CRegReader::GrowDataBuffer()
{
    // m_dwDataSize holds the size the failed call asked for.
    const DWORD needed = m_dwDataSize;
    if (needed > MAXDWORD - 4)
        return FALSE;
    const DWORD size = needed + 4;
    // A value name too long for its buffer is reported as ERROR_MORE_DATA too, with
    // the data's own (possibly small) size: the buffer must never shrink.
    if (size <= m_dwBufferSize)
        return TRUE;
    BYTE* block = new (std::nothrow) BYTE[size];
    if (block == nullptr)
        return FALSE;
    FreeDataBuffer();
    m_pData = block;
    m_dwBufferSize = size;
    return TRUE;
}

void CRegReader::FreeDataBuffer()
{
    if (m_pData != m_abInline)
        delete[] m_pData;
    m_pData = m_abInline;
    m_dwBufferSize = kInlineSize;
}

void CRegReader::ResetDataBuffer()
{
    m_pData = m_abInline;
    m_dwBufferSize = kInlineSize;
    m_lError = 0;
}
