/*
 * Reads a key's subkey names with their last-write times in one enumeration pass, opening the key
 * by its internal path through CEzReg with enumeration rights only. SameLastWrite compares two
 * such times field by field, which lets two lists read at different times be compared entry by
 * entry.
 */
#include "registry/SubKeyList.h"

#include "registry/EzReg.h"

namespace {

// Key names hold at most 255 characters.
constexpr DWORD kNameCapacity = 256;
// How often a long enumeration asks whether to stop.
constexpr DWORD kStopCheckInterval = 64;

}  // namespace

LONG ReadSubKeyList(const std::wstring& path, std::vector<CSubKeyEntry>& entries,
                    const std::function<bool()>& shouldStop)
{
    entries.clear();
    CEzReg key(path);
    // A missing handle counts as a failure; the open's own code is returned, or
    // ERROR_FILE_NOT_FOUND when it recorded none.
    if (!key.EnsureOpen(KEY_ENUMERATE_SUB_KEYS) || key.m_hKey == nullptr)
        return key.m_lError != ERROR_SUCCESS ? key.m_lError : ERROR_FILE_NOT_FOUND;
    wchar_t name[kNameCapacity];
    for (DWORD index = 0;; ++index) {
        // The stop is asked at indexes 0, 64, 128 and so on, so a stop takes effect within 64
        // names.
        if (shouldStop && index % kStopCheckInterval == 0 && shouldStop())
            return ERROR_CANCELLED;
        DWORD length = kNameCapacity;
        FILETIME written = {};
        const LONG result = RegEnumKeyExW(key.m_hKey, index, name, &length, nullptr, nullptr, nullptr, &written);
        if (result == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (result != ERROR_SUCCESS)
            return result;
        // The returned length, not a terminator, bounds the name, so a name holding a null
        // character is kept whole.
        entries.push_back(CSubKeyEntry{std::wstring(name, length), written});
    }
}

bool SameLastWrite(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}
