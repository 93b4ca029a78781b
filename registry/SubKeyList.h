// A key's subkey names with their last-write times, read in one pass. A key's
// last-write time moves when its values change and when subkeys are created or
// deleted below it, so comparing two such lists tells which children of a branch
// changed without opening any of them.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct CSubKeyEntry {
    std::wstring strName;
    FILETIME ftLastWrite = {};
};

// Every subkey of the key at the internal key path, in enumeration order, by the
// registry's own names: a name may hold a null character (CountedNames.h), and the
// path may hold such names too (CEzReg opens them by their counted names).
// ERROR_SUCCESS; the code of the open or of the enumeration that failed (the list
// then holds what was read before); ERROR_CANCELLED when shouldStop said so.
LONG ReadSubKeyList(const std::wstring& path, std::vector<CSubKeyEntry>& entries,
                    const std::function<bool()>& shouldStop = {});

bool SameLastWrite(const FILETIME& a, const FILETIME& b);
