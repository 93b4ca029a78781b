// Registry path parsing: free text typed, pasted, dropped, clicked or given on the
// command line becomes an internal key path (see registry/RegKeyPath.h), plus the
// small text functions that go with it. None of these keep state; any thread may
// call them, though ParseRegistryPath asks the registry whether keys exist.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// The prefixes that registry paths may begin with. The parser skips the first
// PATH_PREFIX_SKIP_COUNT of them (URL schemes, shell roots, "HKEY_");
// LooksLikeRegistryPath recognises all PATH_PREFIX_COUNT. A trailing backslash is
// part of an entry. All comparisons ignore case.
constexpr int PATH_PREFIX_SKIP_COUNT = 9;
constexpr int PATH_PREFIX_COUNT = 22;
extern const wchar_t* const g_pathPrefixes[PATH_PREFIX_COUNT];

// Turns text into an internal key path in out. Accepts root names with or without
// "HKEY_", their abbreviations ("HKLM", "MACHINE", "USR:"...), the skipped prefixes
// in any order, forward slashes, doubled backslashes, blanks in the root name, and
// a first component that is a key directly below CURRENT_USER or LOCAL_MACHINE.
// A forward slash after the first separator becomes a separator only where the
// text before it names an existing key and the name through it does not (so
// "Content Type\text/plain" keeps its slash). Control characters vanish anywhere.
// TRUE exactly when out is non-empty; on FALSE out is empty. A text longer than any
// key's path can be (MAX_KEY_PATH_TEXT_LENGTH) names no key and gives FALSE. The
// time is linear in the length of the text. Only reads the registry.
BOOL ParseRegistryPath(std::wstring& out, const wchar_t* text);

// Whether a key name written into a path text comes out of ParseRegistryPath as
// itself: it holds no control character (the parser drops them; a null also ends
// the text). A name that fails names another key, or none, in such a text.
bool IsPathTextName(std::wstring_view name);

// One pass over the skipped prefixes in table order: each one found at the current
// position is stepped over, and so is every backslash and slash after it (found or
// not). Returns the position reached, text itself when nothing was skipped.
const wchar_t* SkipPathPrefixes(const wchar_t* text);

// The length of prefix when text begins with it (case ignored), else 0; 0 too when
// either is null or prefix is empty.
size_t StartsWithNoCase(const wchar_t* text, const wchar_t* prefix);

// TRUE when text, after its leading non-letters, begins with any of the prefixes.
// They are prefixes, not words: "Users of..." and "Machinery" qualify.
BOOL LooksLikeRegistryPath(const wchar_t* text);

// Splits an item path (key path, TAB, value name) at its last TAB: TRUE with both
// parts; without a TAB, path is the whole text, value is emptied and the result FALSE.
BOOL SplitPathAndValue(const wchar_t* text, std::wstring& path, std::wstring& value);
