#include "registry/RegReader.h"

#include "registry/CountedNames.h"
#include "registry/RegKeyPath.h"
#include "registry/RegistrySeams.h"

#include <algorithm>
#include <atomic>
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
    FreeValueNameBuffer();
}

namespace {

std::atomic<EnumValueFunction> g_enumValue{nullptr};

LONG EnumValue(HKEY key, DWORD index, LPWSTR name, LPDWORD nameCapacity, LPDWORD type, LPBYTE data,
               LPDWORD dataSize)
{
    const EnumValueFunction replaced = g_enumValue.load(std::memory_order_relaxed);
    return (replaced != nullptr ? replaced : &RegEnumValueW)(key, index, name, nameCapacity, nullptr, type, data,
                                                             dataSize);
}

// A call reports ERROR_MORE_DATA for a name or data too large for its buffer; each
// retry grows one of them, so a few suffice even when the value grows meanwhile.
constexpr int kMaxEnumAttempts = 8;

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
    m_dwSubKeyNameLength = static_cast<DWORD>(wcslen(m_szSubKeyName));
    ++m_nSubKeyIndex;
    return TRUE;
}

BOOL CRegReader::EnumSubKey()
{
    DWORD capacity = kSubKeyNameCapacity;
    LONG result = seams::g_pfnRegEnumKeyEx(m_hKey, m_nSubKeyIndex, m_szSubKeyName, &capacity, nullptr, nullptr,
                                           nullptr, nullptr);
    ++m_nSubKeyIndex;
    if (result == ERROR_SUCCESS) {
        m_dwSubKeyNameLength = capacity;
        return TRUE;
    }
    m_dwSubKeyNameLength = 0;
    m_lError = EnumerationError(result);
    return FALSE;
}

BOOL CRegReader::NextValue()
{
    m_strValueText.clear();
    LONG result = ERROR_MORE_DATA;
    for (int attempt = 0; attempt < kMaxEnumAttempts && result == ERROR_MORE_DATA; ++attempt) {
        if (attempt > 0) {
            // The reported data size tells whether the data was what did not fit;
            // else it was the name (the system does not say how long it is).
            if (m_dwDataSize > m_dwBufferSize) {
                if (!GrowDataBuffer()) {
                    result = ERROR_NOT_ENOUGH_MEMORY;
                    break;
                }
            } else if (!GrowValueNameBuffer()) {
                break;  // still ERROR_MORE_DATA: the name cannot be read
            }
        }
        DWORD nameCapacity = m_dwValueNameCapacity;
        m_dwDataSize = m_dwBufferSize;
        result = EnumValue(m_hKey, m_nValueIndex, m_szValueName, &nameCapacity, &m_dwType, m_pData, &m_dwDataSize);
        m_dwValueNameLength = nameCapacity;
    }
    ++m_nValueIndex;
    if (result == ERROR_SUCCESS)
        return TRUE;
    // The code tells every caller that the list was cut short here.
    m_szValueName[0] = L'\0';
    m_dwValueNameLength = 0;
    m_lError = EnumerationError(result);
    return FALSE;
}

BOOL CRegReader::GrowValueNameBuffer()
{
    // Asked after the failed call, so a name written before it is counted.
    DWORD longest = 0;
    if (RegQueryInfoKeyW(m_hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return FALSE;
    if (static_cast<size_t>(longest) + 1 <= m_dwValueNameCapacity)
        return FALSE;  // no name is longer than the buffer holds: something else failed
    return ReserveValueName(longest);
}

BOOL CRegReader::ReserveValueName(size_t length)
{
    if (length < m_dwValueNameCapacity)
        return TRUE;
    if (length > kMaxValueNameLength)
        return FALSE;
    const DWORD capacity = static_cast<DWORD>(length) + 1;
    wchar_t* block = new (std::nothrow) wchar_t[capacity];
    if (block == nullptr)
        return FALSE;
    block[0] = L'\0';
    FreeValueNameBuffer();
    m_dwValueNameLength = 0;
    m_szValueName = block;
    m_dwValueNameCapacity = capacity;
    return TRUE;
}

void CRegReader::FreeValueNameBuffer()
{
    if (m_szValueName != m_awcValueName)
        delete[] m_szValueName;
    m_szValueName = m_awcValueName;
    m_dwValueNameCapacity = kValueNameCapacity;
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

BOOL CRegReader::OpenForReadByCountedName(std::wstring_view name, std::wstring& shown)
{
    m_nSubKeyIndex = 0;
    m_nValueIndex = 0;
    shown = ShownName(std::wstring(name));
    m_pszSubKey = shown.c_str();
    CRegKey key;
    m_lError = OpenKeyByCountedName(m_hParent, name, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, key);
    m_hKey = key.Release();
    return m_hKey != nullptr;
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

EnumValueFunction SetEnumValueFunction(EnumValueFunction function)
{
    return g_enumValue.exchange(function);
}
