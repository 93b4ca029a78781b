// Full paths of the system's own programs and libraries. They are always named by
// their full path in the Windows or the system folder, never found through the
// search path, where a file of the same name beside the program or in the current
// folder would win.
#pragma once

#include <windows.h>

#include <string>

// The file's full path in the Windows folder; "" when that folder is unknown.
std::wstring WindowsFolderFile(const wchar_t* name);
// The file's full path in the system folder; "" when that folder is unknown.
std::wstring SystemFolderFile(const wchar_t* name);
// The library loaded from the system folder by its full path; null when the folder
// is unknown or the library cannot be loaded.
HMODULE LoadSystemLibrary(const wchar_t* name);
