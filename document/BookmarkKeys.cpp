/*
 * Defines the bookmark key paths as assignable pointers that tests may repoint.
 */
#include "document/BookmarkKeys.h"

const wchar_t* g_pszBookmarksKey = L"CURRENT_USER\\Software\\Karsel Consulting\\Tolvaren\\Bookmarks";
const wchar_t* g_pszRegeditKey = L"CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit";
