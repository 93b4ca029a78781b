// The main window's go-to dialog and bookmarks menu. The menu is rebuilt from the
// registry each time its popup opens: the system registry editor's favourites as
// one submenu, then the program's own folders and bookmarks.
#include "app/MainFrame.h"

#include "app/GotoDlg.h"
#include "document/BookmarkKeys.h"
#include "document/VestuDoc.h"
#include "framework/CmdUI.h"
#include "framework/Format.h"
#include "framework/Handles.h"
#include "framework/StrUtil.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"
#include "registry/VisitedKeys.h"
#include "res/resource.h"

namespace {

// The ids one build may give: ID_BOOKMARK_FIRST up to this one.
constexpr UINT kLastBookmarkId = ID_BOOKMARK_FIRST + 199;
constexpr int kMaxBookmarkItems = static_cast<int>(kLastBookmarkId - ID_BOOKMARK_FIRST + 1);

}  // namespace

void CMainFrame::OnGoToKey()
{
    CGotoDlg dialog(this);
    if (dialog.DoModal() != IDOK || dialog.m_strPath.empty())
        return;
    if (CVestuDoc* document = dynamic_cast<CVestuDoc*>(GetActiveDocument()))
        document->NavigateTo(nullptr, dialog.m_strPath.c_str(), TRUE);
}

void CMainFrame::OnOrganizeBookmarks()
{
    // An exact path: no key name below the current key may capture it.
    if (CVestuDoc* document = dynamic_cast<CVestuDoc*>(GetActiveDocument()))
        document->NavigateToKeyPath(nullptr, g_pszBookmarksKey, TRUE);
}

void CMainFrame::OnUpdateOrganizeBookmarks(CCmdUI* cmdUI)
{
    CEzReg bookmarks(g_pszBookmarksKey);
    cmdUI->Enable(bookmarks.IsAccessible());
    RebuildBookmarksMenu(cmdUI);
}

void CMainFrame::RebuildBookmarksMenu(CCmdUI* cmdUI)
{
    HMENU menu = cmdUI->m_hMenu;
    if (menu == nullptr)
        return;  // a state query, not a menu opening
    m_bookmarkPaths.RemoveAll();
    const UINT organizeIndex = cmdUI->m_nIndex;
    for (int index = ::GetMenuItemCount(menu) - 1; index > static_cast<int>(organizeIndex); --index)
        ::DeleteMenu(menu, static_cast<UINT>(index), MF_BYPOSITION);  // submenus go with their items
    UINT nextId = ID_BOOKMARK_FIRST;
    const std::wstring favorites = std::wstring(g_pszRegeditKey) + L'\\' + kRegeditFavoritesSubKey;
    int appended = AddBookmarksToMenu(menu, favorites, nextId, TRUE, IDS_REGEDIT_FAVORITES);
    appended += AddBookmarksToMenu(menu, g_pszBookmarksKey, nextId, FALSE, 0);
    if (appended != 0)
        ::InsertMenuW(menu, organizeIndex + 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}

int CMainFrame::AddBookmarksToMenu(HMENU menu, const std::wstring& path, UINT& nextId, BOOL addOrganize,
                                   UINT stringId)
{
    if (stringId != 0) {
        const std::wstring title = LoadStr(stringId);
        if (!title.empty()) {
            CMenuHandle popup(::CreatePopupMenu());
            if (!popup || AddBookmarksToMenu(popup.Get(), path, nextId, TRUE, 0) == 0)
                return 0;
            if (!::AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup.Get()), title.c_str()))
                return 0;
            popup.Release();  // the menu owns it now
            return 1;
        }
    }
    CVisitedKeys visited;
    return AddBookmarkFolder(menu, path, nextId, addOrganize, visited, 0);
}

int CMainFrame::AddBookmarkFolder(HMENU menu, const std::wstring& path, UINT& nextId, BOOL addOrganize,
                                  CVisitedKeys& visited, size_t depth)
{
    int count = 0;
    CEzReg folder(path);
    // One open serves both enumerations.
    if (!folder.EnsureOpen(KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE))
        return 0;
    // Folders are keys: a registry link among them is another road to a folder, and
    // links looping there would make the menu without end. A folder reached again
    // gets no submenu; the depth keys nest to bounds the rest.
    BOOL more = depth < MAX_KEY_DEPTH && folder.FirstSubKey();
    if (more && !visited.Enter(folder.m_hKey))
        return 0;
    for (; more; more = folder.NextSubKey()) {
        const std::wstring name = folder.m_szSubKeyName;
        CMenuHandle popup(::CreatePopupMenu());
        if (!popup || AddBookmarkFolder(popup.Get(), path + L'\\' + name, nextId, TRUE, visited, depth + 1) == 0)
            continue;
        if (::AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup.Get()),
                          Format(L"&%d %s", count, name.c_str()).c_str())) {
            popup.Release();
            ++count;
        }
    }
    for (BOOL more = folder.FirstValue(); more; more = folder.NextValue()) {
        if (folder.m_dwType != REG_SZ || folder.m_szValueName[0] == L'\0')
            continue;
        const std::wstring target = folder.GetValueText();
        if (target.empty())
            continue;
        if (AddBookmarkItem(menu, nextId, Format(L"&%d %s", count, folder.m_szValueName), target))
            ++count;
    }
    if (count != 0 && addOrganize) {
        ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        if (AddBookmarkItem(menu, nextId, LoadStr(IDS_ORGANIZE), path))
            ++count;
    }
    return count;
}

BOOL CMainFrame::AddBookmarkItem(HMENU menu, UINT& nextId, const std::wstring& text, const std::wstring& target)
{
    if (nextId > kLastBookmarkId) {
        SetMessageText(Format(L"Bookmark %s ignored: you can have up to %d bookmarks ", text.c_str(),
                              kMaxBookmarkItems)
                           .c_str());
        return FALSE;
    }
    const size_t index = nextId - ID_BOOKMARK_FIRST;
    if (m_bookmarkPaths.size() <= index)
        m_bookmarkPaths.resize(index + 1);
    m_bookmarkPaths[index] = target;
    const BOOL appended = ::AppendMenuW(menu, MF_STRING, nextId, text.c_str());
    ++nextId;
    return appended;
}
