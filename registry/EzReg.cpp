#include "registry/EzReg.h"

#include "registry/CountedNames.h"
#include "registry/RegKeyPath.h"

#include <cwchar>

CEzReg::CEzReg(const wchar_t* path) : m_strPath(path != nullptr ? path : L"")
{
    TakePath();
}

CEzReg::CEzReg(const std::wstring& path) : m_strPath(path)
{
    TakePath();
}

void CEzReg::TakePath()
{
    m_pParent = nullptr;
    ResetDataBuffer();
    m_pszPath = m_strPath.c_str();
    m_samOpened = 0;
    m_hKey = nullptr;
    const size_t separator = m_strPath.find_first_of(L"\\/");
    if (separator != std::wstring::npos) {
        // Later forward slashes belong to key names.
        m_hParent = RootKeyFromName(std::wstring_view(m_strPath).substr(0, separator));
        m_pszSubKey = m_strPath.c_str() + separator + 1;
    } else {
        m_hParent = nullptr;
        m_hKey = RootKeyFromName(m_strPath);
        m_pszSubKey = L"";
    }
}

CEzReg::CEzReg(HKEY parent, const wchar_t* subKey)
{
    m_pParent = nullptr;
    m_pszPath = nullptr;
    ResetDataBuffer();
    m_samOpened = 0;
    if (subKey == nullptr || *subKey == L'\0') {
        // The handle is the key itself.
        m_pszSubKey = L"";
        m_hKey = parent;
        m_hParent = nullptr;
    } else {
        m_pszSubKey = subKey;
        m_hParent = parent;
        m_hKey = nullptr;
    }
}

CEzReg::~CEzReg()
{
    Close();
    if (m_ownedParent)
        m_hParent = nullptr;
    // m_ownedParent closes the intermediate key itself.
}

std::wstring_view CEzReg::SubKeyText() const
{
    if (m_pszSubKey == nullptr)
        return std::wstring_view();
    if (!HoldsCountedName())
        return std::wstring_view(m_pszSubKey);
    return std::wstring_view(m_strPath).substr(static_cast<size_t>(m_pszSubKey - m_strPath.c_str()));
}

BOOL CEzReg::HoldsCountedName() const
{
    // Only a path object's subkey lies inside m_strPath.
    return m_pszPath == m_strPath.c_str() && m_strPath.find(L'\0') != std::wstring::npos &&
           m_pszSubKey >= m_strPath.c_str() && m_pszSubKey <= m_strPath.c_str() + m_strPath.size();
}

BOOL CEzReg::EnsureOpen(REGSAM access)
{
    if (SubKeyText().empty()) {
        // The computer level, a root key, or a key given by handle: nothing to open.
        // A single name that is no root has no key at all and fails.
        return m_hKey != nullptr || IsTopLevel();
    }
    if ((m_samOpened & access) == access && m_samOpened != 0)
        return TRUE;
    if (IsTopLevel())
        return TRUE;
    // Reopen with exactly the rights asked: the least access for each operation.
    if (m_samOpened != 0 || m_hKey != nullptr)
        Close();
    if (m_hParent == nullptr)
        return m_hKey != nullptr;  // a root name that matches no row: silently closed
    if (HoldsCountedName())
        return OpenByCountedNames(access);
    if (wcslen(m_pszSubKey) <= MAX_OPEN_PIECE_LENGTH)
        return OpenKey(m_hParent, m_pszSubKey, access);
    return OpenStepwise(access);
}

// The system opens subkey texts of limited length only, so a long one is opened
// piece by piece, each piece relative to the key the previous one opened. The key
// that holds the last piece stays in m_hParent, so that a reopen with other rights
// needs one call only.
BOOL CEzReg::OpenStepwise(REGSAM access)
{
    const HKEY originalParent = m_hParent;
    const wchar_t* const fullSubKey = m_pszSubKey;
    const std::wstring_view text(fullSubKey);
    HKEY current = originalParent;
    size_t start = 0;
    size_t lastStart = 0;
    BOOL ok = TRUE;
    while (ok && start < text.size()) {
        size_t pieceLength = 0;
        size_t next = 0;
        ok = NextKeyPathPiece(text, start, pieceLength, next);
        if (ok) {
            // Only the last piece is the key itself; the ones on the way follow links.
            const BOOL openLink = m_bOpenLink;
            if (next < text.size())
                m_bOpenLink = FALSE;
            ok = OpenKey(current, std::wstring(text.substr(start, pieceLength)).c_str(), access);
            m_bOpenLink = openLink;
        }
        if (!ok)
            break;
        if (m_hParent != current) {
            if (m_hParent != originalParent)
                RegCloseKey(m_hParent);  // an intermediate key of this open
            m_hParent = current;
        }
        current = m_hKey;
        lastStart = start;
        start = next;
    }
    if (!ok) {
        // Leave the object closed and as it was before, so that no later call
        // takes the rights recorded by a partial open for an open key.
        if (current != originalParent && current != m_hParent)
            RegCloseKey(current);
        if (m_hParent != originalParent)
            RegCloseKey(m_hParent);
        m_hParent = originalParent;
        m_hKey = nullptr;
        m_samOpened = 0;
        m_pszSubKey = fullSubKey;
        return FALSE;
    }
    if (m_hParent != originalParent)
        m_ownedParent.Reset(m_hParent);  // closes an intermediate key of an earlier open
    m_pszSubKey = fullSubKey + lastStart;
    return TRUE;
}

BOOL CEzReg::OpenByCountedNames(REGSAM access)
{
    const std::wstring_view subKey = SubKeyText();
    // The names before the first one that holds a null are opened as text; the
    // native open, relative to that key, takes the rest with its length.
    const size_t above = subKey.rfind(L'\\', subKey.find(L'\0'));
    const std::wstring aboveText(above == std::wstring_view::npos ? std::wstring_view() : subKey.substr(0, above));
    CRegKey parent;
    m_lError = RegOpenKeyExW(m_hParent, aboveText.c_str(), 0, READ_CONTROL | KEY_WOW64_64KEY, parent.Put());
    CRegKey key;
    if (m_lError == ERROR_SUCCESS) {
        const std::wstring_view rest = above == std::wstring_view::npos ? subKey : subKey.substr(above + 1);
        m_lError = OpenKeyByCountedName(parent.Get(), rest, access, key, m_bOpenLink);
    }
    if (m_lError != ERROR_SUCCESS)
        return FALSE;
    m_hKey = key.Release();
    m_samOpened = access & ~static_cast<REGSAM>(KEY_WOW64_RES);
    return TRUE;
}

BOOL CEzReg::OpenKey(HKEY parent, const wchar_t* subKey, REGSAM access)
{
    m_lError = RegOpenKeyExW(parent, subKey, m_bOpenLink ? REG_OPTION_OPEN_LINK : 0, access | KEY_WOW64_64KEY, &m_hKey);
    if (m_lError != ERROR_SUCCESS) {
        m_hKey = nullptr;
        ShowRegError(m_lError, m_pszPath, FALSE);
        return FALSE;
    }
    m_samOpened = access & ~static_cast<REGSAM>(KEY_WOW64_RES);
    return TRUE;
}

void CEzReg::Close()
{
    if (m_hKey != nullptr && m_hParent != nullptr) {
        RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
    m_samOpened = 0;
}

BOOL CEzReg::IsTopLevel() const
{
    // A key given by handle alone has no parent and no path either; only the
    // computer level lacks the key handle too.
    return m_hParent == nullptr && m_hKey == nullptr && m_strPath.empty() &&
           (m_pszSubKey == nullptr || *m_pszSubKey == L'\0');
}

BOOL CEzReg::IsAccessible()
{
    return EnsureOpen(READ_CONTROL);
}

BOOL CEzReg::KeyExists(const wchar_t* path)
{
    CEzReg key(path);
    return key.IsAccessible();
}

BOOL CEzReg::KeyIsGone(const std::wstring& path)
{
    CEzReg key(path);
    if (key.IsAccessible())
        return FALSE;
    // A path whose root names no root key fails without a code: nothing is there.
    return key.m_lError == ERROR_FILE_NOT_FOUND || key.m_lError == ERROR_SUCCESS;
}

BOOL CEzReg::FirstSubKey()
{
    if (!EnsureOpen(KEY_ENUMERATE_SUB_KEYS))
        return FALSE;
    m_nSubKeyIndex = 0;
    return NextSubKey();
}

BOOL CEzReg::FirstValue()
{
    if (!EnsureOpen(KEY_QUERY_VALUE))
        return FALSE;
    m_nValueIndex = 0;
    return NextValue();
}

BOOL CEzReg::QueryValue(const wchar_t* valueName)
{
    if (!EnsureOpen(KEY_QUERY_VALUE))
        return FALSE;
    m_strValueText.clear();
    m_dwDataSize = m_dwBufferSize;
    LONG result = RegQueryValueExW(m_hKey, valueName, nullptr, &m_dwType, m_pData, &m_dwDataSize);
    if (result == ERROR_MORE_DATA) {
        if (!GrowDataBuffer())
            return FALSE;
        m_dwDataSize = m_dwBufferSize;
        result = RegQueryValueExW(m_hKey, valueName, nullptr, &m_dwType, m_pData, &m_dwDataSize);
    }
    if (result != ERROR_SUCCESS)
        return FALSE;
    const wchar_t* name = valueName != nullptr ? valueName : L"";
    ReserveValueName(wcslen(name));  // a name the system took always fits
    wcsncpy_s(m_szValueName, m_dwValueNameCapacity, name, _TRUNCATE);
    m_dwValueNameLength = static_cast<DWORD>(wcslen(m_szValueName));
    return TRUE;
}

BOOL CEzReg::SubKeyExists(const wchar_t* name)
{
    if (!EnsureOpen(KEY_ENUMERATE_SUB_KEYS))
        return FALSE;
    const wchar_t* sought = name != nullptr ? name : L"";
    if (m_hKey == nullptr) {
        // The computer level, as NextSubKey lists it.
        return RootKeyFromName(sought) != nullptr;
    }
    // A buffer of its own keeps the caller's enumeration where it was.
    wchar_t subKeyName[kSubKeyNameCapacity];
    for (DWORD index = 0;; ++index) {
        DWORD capacity = kSubKeyNameCapacity;
        LONG result = RegEnumKeyExW(m_hKey, index, subKeyName, &capacity, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            return FALSE;
        if (result == ERROR_SUCCESS && _wcsicmp(subKeyName, sought) == 0)
            return TRUE;
        if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA)
            return FALSE;
    }
}

DWORD CEzReg::GetSubKeyCount()
{
    if (IsTopLevel())
        return ROOT_KEY_COUNT;
    if (!EnsureOpen(KEY_QUERY_VALUE))
        return 0;
    DWORD subKeys = 0;
    if (RegQueryInfoKeyW(m_hKey, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return 0;
    return subKeys;
}

BOOL CEzReg::HasSubKeys()
{
    return GetSubKeyCount() > 0;
}

BOOL CEzReg::HasValues()
{
    if (IsTopLevel() || !EnsureOpen(KEY_QUERY_VALUE))
        return FALSE;
    DWORD values = 0;
    if (RegQueryInfoKeyW(m_hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return FALSE;
    return values > 0;
}

std::wstring CEzReg::GetKeyClass()
{
    EnsureOpen(KEY_QUERY_VALUE);
    wchar_t keyClass[MAX_PATH];
    DWORD capacity = MAX_PATH;
    if (RegQueryInfoKeyW(m_hKey, keyClass, &capacity, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return std::wstring();
    return std::wstring(keyClass, wcsnlen(keyClass, MAX_PATH));
}

FILETIME* CEzReg::GetLastWriteTime(FILETIME* time)
{
    if (time != nullptr)
        ReadLastWriteTime(*time);
    return time;
}

BOOL CEzReg::ReadLastWriteTime(FILETIME& time)
{
    if (!EnsureOpen(KEY_QUERY_VALUE) || m_hKey == nullptr)
        return FALSE;
    FILETIME written;
    if (RegQueryInfoKeyW(m_hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, &written) != ERROR_SUCCESS)
        return FALSE;
    time = written;
    return TRUE;
}

std::wstring CEzReg::GetKeyName() const
{
    if (IsTopLevel())
        return L"My Computer";
    const size_t slash = m_strPath.rfind(L'\\');
    return slash == std::wstring::npos ? m_strPath : m_strPath.substr(slash + 1);
}

BOOL CEzReg::Create()
{
    // The Win32 call would read a counted name to its null and make another key.
    if (m_hParent == nullptr || HoldsCountedName())
        return FALSE;
    return CreateRegKey(m_hParent, m_pszSubKey, TRUE, nullptr, KEY_SET_VALUE);
}
