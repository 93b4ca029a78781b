// What a move's copy saw of each source key, so that the deletion of the source that
// follows can tell a key left as it was copied from one another program changed
// meanwhile. Keyed by the key's path below the top of the copy ("" the top itself),
// spelled as the enumeration gave it.
#pragma once

#include <windows.h>

#include <map>
#include <string>

struct CKeyStamp {
    FILETIME lastWrite = {};
    DWORD subKeys = 0;
    DWORD values = 0;
};

struct CCopyStamps {
    std::map<std::wstring, CKeyStamp> keys;
};

// Reads the open key's stamp in one call; a system error code.
inline LONG ReadKeyStamp(HKEY key, CKeyStamp& stamp)
{
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &stamp.subKeys, nullptr, nullptr, &stamp.values, nullptr,
                            nullptr, nullptr, &stamp.lastWrite);
}
