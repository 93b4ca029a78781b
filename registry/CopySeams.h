// Narrow seams around the registry calls through which a copy, a paste or a rename
// writes (EzRegCopy.cpp), so that tests can make one write fail part-way where Wine
// cannot be made to refuse it for real. The program never changes them; a test sets
// one for its own length and puts the original back.
#pragma once

#include <windows.h>

namespace seams {

using RegCreateKeyExFn = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY,
                                       LPDWORD);
using RegSetValueExFn = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);

// The creation of a subkey inside a key that the copy itself has just created.
extern RegCreateKeyExFn g_pfnCopyCreateKey;
// Every value written by a copy, a value paste or a value rename.
extern RegSetValueExFn g_pfnCopySetValue;
// Called (when set) each time a copy has written one key's subkeys and values, with
// the source key's handle: a test makes another writer act at that point.
extern void (*g_pfnAfterKeyCopied)(HKEY source);
// Called (when set) by a paste or a rename just before it makes the key it copies
// into, with that key's parent and name: a test makes another writer take the name
// at that point.
extern void (*g_pfnBeforeCopyTargetMade)(HKEY parent, const wchar_t* name);

}  // namespace seams
