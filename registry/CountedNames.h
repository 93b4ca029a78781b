// Registry names as counted strings. The registry keeps a name with a null
// character inside (only the native calls make one), and enumeration returns it
// with its length; the Win32 calls read a name to its first null and would act on
// another key or value. Such names are shown with a visible mark in place of the
// null, refused where a Win32 call would address them, and reached through the
// native calls, which take counted names, where a walk (copy, delete) must.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "framework/Handles.h"

// What stands for a null character wherever a name is shown (U+2400, the symbol
// for null). Shown names are only shown: commands act on the names themselves.
inline constexpr wchar_t kShownNull = L'\x2400';

inline bool HasNullInName(std::wstring_view name)
{
    return name.find(L'\0') != std::wstring_view::npos;
}

// The name as the panes and messages show it: ordinary names unchanged.
std::wstring ShownName(std::wstring name);

// A name or path that no Win32 call can address: it holds a null, or it is the
// shown form of such a name (a pane that keeps only the shown text, as the tree's
// items and the search pane's rows). A real name with the mark in it is refused
// too: better than acting on another item.
inline bool IsUnaddressableName(std::wstring_view name)
{
    return name.find(L'\0') != std::wstring_view::npos || name.find(kShownNull) != std::wstring_view::npos;
}

// The refusal of a command on such an item: a box with the item's shown name or path,
// which says that the name holds a null, or, for a name or path that holds the mark
// alone, that it holds the mark.
void ShowNullNameRefused(const std::wstring& item);

// The native calls by counted name; each returns a Win32 error code.
// Opens the subkey name of parent (the name may hold nulls); openLink opens a
// registry link itself rather than its target.
LONG OpenKeyByCountedName(HKEY parent, std::wstring_view name, REGSAM access, CRegKey& key, BOOL openLink = FALSE);
// Creates or opens the subkey; created tells which.
LONG CreateKeyByCountedName(HKEY parent, std::wstring_view name, REGSAM access, CRegKey& key, BOOL& created);
// Deletes the key of an open handle (opened with DELETE); it must have no subkeys.
LONG DeleteOpenKey(HKEY key);
LONG SetValueByCountedName(HKEY key, std::wstring_view name, DWORD type, const BYTE* data, DWORD size);
LONG DeleteValueByCountedName(HKEY key, std::wstring_view name);
