// A registry enumeration that fails on chosen values, for the tests of every
// layer that reads values.
#pragma once

#include <windows.h>

#include <cwchar>

#include "registry/RegReader.h"

namespace testsupport {

// While the object lives, the enumeration cannot read a value whose name holds
// kUnreadableMark: its call keeps reporting ERROR_MORE_DATA, as for a name that no
// buffer holds. Wine reads back every name it stores, so this failure is made in
// the seam around the program's one RegEnumValueW call.
inline constexpr const wchar_t* kUnreadableMark = L"Unreadable";
class UnreadableValues {
public:
    UnreadableValues() { SetEnumValueFunction(&EnumValueRefusingUnreadable); }
    ~UnreadableValues() { SetEnumValueFunction(nullptr); }
    UnreadableValues(const UnreadableValues&) = delete;
    UnreadableValues& operator=(const UnreadableValues&) = delete;

private:
    static LONG WINAPI EnumValueRefusingUnreadable(HKEY key, DWORD index, LPWSTR name, LPDWORD nameCapacity,
                                                   LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize)
    {
        const LONG result = ::RegEnumValueW(key, index, name, nameCapacity, reserved, type, data, dataSize);
        if (result == ERROR_SUCCESS && wcsstr(name, kUnreadableMark) != nullptr)
            return ERROR_MORE_DATA;
        return result;
    }
};

}  // namespace testsupport
