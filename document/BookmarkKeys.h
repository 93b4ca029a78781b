// Where the bookmarks live: the program's bookmarks key (folders are subkeys,
// bookmarks are string values: the name is the menu text, the data the target, an
// internal key path or an item path) and the system registry editor's settings
// key, whose "Favorites" subkey is read by the same rules.
#pragma once

// Internal key paths. The program never changes them; tests point them at scratch
// keys for their own length so that a user's bookmarks are never touched.
extern const wchar_t* g_pszBookmarksKey;
extern const wchar_t* g_pszRegeditKey;

// The name under g_pszRegeditKey of the system registry editor's favourites.
inline constexpr const wchar_t* kRegeditFavoritesSubKey = L"Favorites";
