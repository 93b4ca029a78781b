// The root key table, internal key paths and small registry helpers.
//
// An internal key path is a root name of the table below ("CURRENT_USER", never
// with "HKEY_") followed by subkey names, each after one backslash. The empty
// path is the computer level above the five roots ("My Computer").
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

constexpr int ROOT_KEY_COUNT = 5;

// Rows in this fixed order; the index is used throughout the program.
extern const wchar_t* const g_rootKeyNames[ROOT_KEY_COUNT];
extern const HKEY g_rootKeyHandles[ROOT_KEY_COUNT];

// The line separator of multi-string display text, registry scripts and clipboard text.
extern const std::wstring g_strCrLf;

// The registry's limits: a key name holds at most MAX_KEY_NAME_LENGTH characters
// and keys nest at most MAX_KEY_DEPTH deep. No text that names a key can be longer
// than MAX_KEY_PATH_TEXT_LENGTH: the longest root name in its "HKEY_" form, then
// that many names each behind its backslash.
constexpr size_t MAX_KEY_NAME_LENGTH = 255;
constexpr size_t MAX_KEY_DEPTH = 512;
constexpr size_t MAX_KEY_PATH_TEXT_LENGTH = sizeof("HKEY_CURRENT_CONFIG") - 1 + MAX_KEY_DEPTH * (1 + MAX_KEY_NAME_LENGTH);

// The longest subkey text opened in one registry call; longer texts are opened in
// pieces of whole names.
constexpr size_t MAX_OPEN_PIECE_LENGTH = MAX_PATH;
// Splits off the next piece of whole names of text, at most MAX_OPEN_PIECE_LENGTH
// characters, starting at start: its length, and where the piece after it starts.
// FALSE when one name alone is longer.
BOOL NextKeyPathPiece(std::wstring_view text, size_t start, size_t& pieceLength, size_t& next);

const wchar_t* GetRootKeyName(int index);
HKEY GetRootKeyHandle(int index);
// The predefined handle of the first row whose name equals the name (case ignored); null if none.
HKEY RootKeyFromName(std::wstring_view name);
BOOL IsPredefinedRootKey(HKEY key);

// TRUE when the path's first component (the whole path when it has no backslash)
// is the root name, case ignored: "local_machine\Software" lies under
// "LOCAL_MACHINE". Every decision about a root (protection, aliases, where a hive
// goes) compares roots with this, since typed paths keep the user's spelling.
BOOL PathIsUnderRoot(std::wstring_view path, const wchar_t* rootName);

// Keys that are never deleted or renamed by path: the computer level (empty path),
// each root key (no backslash), and each direct child of LOCAL_MACHINE, also
// when written with trailing backslashes.
BOOL IsProtectedKeyPath(std::wstring_view path);

// TRUE when path equals base or lies below it (case ignored). An empty base matches
// only the empty path.
BOOL IsSameOrSubPath(const wchar_t* path, const wchar_t* base);

// Opens subKey below parent, creating it when it is missing. The result is TRUE
// when the key was created, or when it existed and acceptExisting is TRUE. The
// handle goes to outKey when one is given, else it is closed. An existing key is
// opened, never re-created, so that nothing of it (its class) changes.
BOOL CreateRegKey(HKEY parent, const wchar_t* subKey, BOOL acceptExisting, HKEY* outKey, REGSAM access);

// Builds text + "\n" + the system's text for the code and shows it in a message box
// with an OK button when showBox is set; otherwise nothing is shown.
void ShowRegError(LONG code, const wchar_t* text, BOOL showBox);
