// Registry items whose names hold a null character, beside items named by the
// part before the null: the fixture of every test of such names. Only the native
// calls make such names; the registry keeps and lists them with their length.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "framework/Handles.h"
#include "registry/CountedNames.h"
#include "tests/TestSupport.h"

namespace testsupport {

inline std::wstring WithNull(std::wstring_view before, std::wstring_view after)
{
    std::wstring name(before);
    name += L'\0';
    name += after;
    return name;
}

// Below scratch\relative ("" = the scratch key itself): DWORD values "a" = 1 and "a<null>b" = 2; subkey "x" with
// value "inX" = 3 and subkeys "c1", "c2"; subkey "x<null>y" with value "inXY" = 4
// and subkey "deep". FALSE when any of it could not be made.
inline BOOL BuildNullNames(const ScratchKey& scratch, const std::wstring& relative)
{
    const std::wstring x = relative.empty() ? L"x" : relative + L"\\x";
    if (!scratch.SetDword(relative, L"a", 1) || !scratch.SetDword(x, L"inX", 3) ||
        !scratch.CreateSubKey(x + L"\\c1") || !scratch.CreateSubKey(x + L"\\c2"))
        return FALSE;
    CRegKey key;
    if (RegOpenKeyExW(scratch.Key(), relative.c_str(), 0, KEY_ALL_ACCESS, key.Put()) != ERROR_SUCCESS)
        return FALSE;
    const DWORD two = 2;
    const DWORD four = 4;
    CRegKey child;
    CRegKey deep;
    BOOL created = FALSE;
    return SetValueByCountedName(key.Get(), WithNull(L"a", L"b"), REG_DWORD, reinterpret_cast<const BYTE*>(&two),
                                 sizeof(two)) == ERROR_SUCCESS &&
           CreateKeyByCountedName(key.Get(), WithNull(L"x", L"y"), KEY_ALL_ACCESS, child, created) ==
               ERROR_SUCCESS &&
           SetValueByCountedName(child.Get(), L"inXY", REG_DWORD, reinterpret_cast<const BYTE*>(&four),
                                 sizeof(four)) == ERROR_SUCCESS &&
           CreateKeyByCountedName(child.Get(), L"deep", KEY_ALL_ACCESS, deep, created) == ERROR_SUCCESS;
}

}  // namespace testsupport
