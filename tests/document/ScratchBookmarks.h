// The bookmarks key and the system registry editor's key pointed at scratch keys
// for a test's length, so that no user's bookmarks or favourites are ever touched.
#pragma once

#include <windows.h>

#include <string>

#include "document/BookmarkKeys.h"
#include "tests/TestSupport.h"

namespace testsupport {

class ScratchBookmarks {
public:
    // Bookmarks go to <scratch>\Bookmarks (not created), the registry editor's
    // settings to <scratch>\Regedit (its favourites: Regedit\Favorites).
    explicit ScratchBookmarks(const std::wstring& name)
        : m_scratch(name),
          m_bookmarksPath(m_scratch.Path() + L"\\Bookmarks"),
          m_regeditPath(m_scratch.Path() + L"\\Regedit"),
          m_previousBookmarks(g_pszBookmarksKey),
          m_previousRegedit(g_pszRegeditKey)
    {
        g_pszBookmarksKey = m_bookmarksPath.c_str();
        g_pszRegeditKey = m_regeditPath.c_str();
    }
    ~ScratchBookmarks()
    {
        g_pszBookmarksKey = m_previousBookmarks;
        g_pszRegeditKey = m_previousRegedit;
    }
    ScratchBookmarks(const ScratchBookmarks&) = delete;
    ScratchBookmarks& operator=(const ScratchBookmarks&) = delete;

    const ScratchKey& Scratch() const { return m_scratch; }
    const std::wstring& BookmarksPath() const { return m_bookmarksPath; }
    const std::wstring& RegeditPath() const { return m_regeditPath; }
    // A bookmark (a string value) in a folder below the bookmarks key ("" the key itself).
    BOOL AddBookmark(const std::wstring& folder, const wchar_t* name, const std::wstring& target) const
    {
        return m_scratch.SetString(Below(L"Bookmarks", folder), name, target);
    }
    BOOL AddFolder(const std::wstring& folder) const { return m_scratch.CreateSubKey(Below(L"Bookmarks", folder)); }
    // A string value of the registry editor's favourites.
    BOOL AddFavorite(const wchar_t* name, const std::wstring& target) const
    {
        return m_scratch.SetString(L"Regedit\\Favorites", name, target);
    }
    // The data of a string value below the scratch key; "<none>" when it cannot be read.
    std::wstring ReadString(const std::wstring& relative, const wchar_t* name) const
    {
        wchar_t buffer[2048] = L"";
        DWORD size = sizeof(buffer);
        if (RegGetValueW(m_scratch.Key(), relative.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
            ERROR_SUCCESS)
            return L"<none>";
        return buffer;
    }

private:
    static std::wstring Below(const wchar_t* base, const std::wstring& folder)
    {
        return folder.empty() ? std::wstring(base) : std::wstring(base) + L"\\" + folder;
    }

    ScratchKey m_scratch;
    std::wstring m_bookmarksPath;
    std::wstring m_regeditPath;
    const wchar_t* m_previousBookmarks;
    const wchar_t* m_previousRegedit;
};

}  // namespace testsupport
