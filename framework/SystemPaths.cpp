/*
 * Builds the full path of a file in the Windows or the system folder by asking the folder function
 * for the folder, adding a backslash when missing, then appending the name. Libraries load from
 * that full path.
 */
#include "framework/SystemPaths.h"

namespace {

using FolderFunction = UINT(WINAPI*)(LPWSTR, UINT);

std::wstring FolderFile(FolderFunction folderOf, const wchar_t* name)
{
    wchar_t folder[MAX_PATH] = L"";
    const UINT length = folderOf(folder, MAX_PATH);
    // Zero means failure, and MAX_PATH or more means the folder did not fit the buffer; either
    // gives "".
    if (length == 0 || length >= MAX_PATH)
        return std::wstring();
    std::wstring path(folder, length);
    if (path.back() != L'\\')
        path += L'\\';
    return path + (name != nullptr ? name : L"");
}

}  // namespace

std::wstring WindowsFolderFile(const wchar_t* name)
{
    return FolderFile(::GetWindowsDirectoryW, name);
}

std::wstring SystemFolderFile(const wchar_t* name)
{
    return FolderFile(::GetSystemDirectoryW, name);
}

HMODULE LoadSystemLibrary(const wchar_t* name)
{
    const std::wstring path = SystemFolderFile(name);
    return path.empty() ? nullptr : ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
