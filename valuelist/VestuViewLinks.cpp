// CVestuView: links in value data. A Data cell whose text names a registry key, a
// GUID or a file-system path carries a link icon; the pointer turns into a hand
// over it, a click follows it, and the context menu offers it.
//
// Showing a row only runs the detection tests, which read the text alone (plus, for
// a key relative to the current one, the registry): the file system, and so any
// share or device a datum names, is reached only when the user follows a link.
#include "valuelist/VestuView.h"

#include <commctrl.h>
#include <shlwapi.h>
#include <windowsx.h>

#include "document/ValueLinks.h"
#include "document/VestuDoc.h"
#include "framework/App.h"
#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "framework/SystemPaths.h"
#include "registry/RegPath.h"
#include "res/links.h"
#include "res/resource.h"

namespace {

// A menu item shows at most this many characters of its argument.
constexpr size_t kMenuArgumentLength = 80;

// The argument as a menu shows it: cut with an ellipsis when it is long, and each
// '&' doubled so that it shows as itself rather than marking a mnemonic. The text
// is put together, never used as a format.
std::wstring MenuItemText(UINT commandId, const std::wstring& argument)
{
    std::wstring shown = argument;
    // One line: a multi-string's line breaks and tabs would break the item.
    for (wchar_t& c : shown) {
        if (c < 0x20)
            c = L' ';
    }
    if (shown.size() > kMenuArgumentLength)
        shown = shown.substr(0, kMenuArgumentLength - 3) + L"...";
    ReplaceAll(shown, L"&", L"&&");
    return LoadStr(commandId) + L' ' + shown;
}

// Inserts a command at the top of the popup.
void InsertTopItem(HMENU popup, UINT commandId, const std::wstring& argument)
{
    const std::wstring text = MenuItemText(commandId, argument);
    ::InsertMenuW(popup, 0, MF_BYPOSITION | MF_STRING, commandId, text.c_str());
}

}  // namespace

BOOL CVestuView::IsRegistryPathText(const wchar_t* text)
{
    if (text == nullptr || *text == L'\0')
        return FALSE;
    // The full-path test reads the text alone; the relative one asks the registry.
    if (LooksLikeRegistryPath(text))
        return TRUE;
    if (m_bLocationColumn)
        return FALSE;
    CVestuDoc* document = GetDocument();
    return document != nullptr && document->ResolveRelativeKey(text, nullptr);
}

int CVestuView::GetLinkImage(const wchar_t* text)
{
    if (text == nullptr || *text == L'\0')
        return -1;
    // A paint asks for every row it shows: whether the key can have relative names at
    // all is asked once for them, and a key that cannot spares each its registry calls.
    CVestuDoc* document = GetDocument();
    if (m_bPainting && !m_bLocationColumn && document != nullptr) {
        if (!m_bRelativeLinksCached) {
            m_bRelativeLinks = document->MayResolveRelativeKeys();
            m_bRelativeLinksCached = TRUE;
        }
        if (!m_bRelativeLinks)
            return ::GetLinkImage(text, LooksLikeRegistryPath(text));
    }
    return ::GetLinkImage(text, IsRegistryPathText(text));
}

std::wstring CVestuView::GetItemDataText(int row)
{
    if (const CModelRow* model = ModelRowAt(row))
        return model->strData;
    return GetCellText(m_hWnd, row, m_nDataColumn);
}

BOOL CVestuView::GetItemGuid(int row, int column, std::wstring* guid)
{
    if (row < 0 || row >= ListView_GetItemCount(m_hWnd))
        return FALSE;
    const std::wstring text = column == m_nDataColumn ? GetItemDataText(row) : GetCellText(m_hWnd, row, column);
    return FindGuid(text.c_str(), guid);
}

BOOL CVestuView::GetItemFilePath(int row, std::wstring* path)
{
    if (row < 0 || row >= ListView_GetItemCount(m_hWnd))
        return FALSE;
    return FindFilePath(GetItemDataText(row).c_str(), path);
}

namespace {

void GoToGuidDefinition(CVestuDoc* document, std::wstring guid)
{
    // A GUID found without braces at the start of a text would otherwise lead
    // nowhere: the definition keys name GUIDs with their braces.
    if (guid[0] != L'{')
        guid = L'{' + guid + L'}';
    if (document != nullptr)
        document->GoToDefinition(guid.c_str());
}

}  // namespace

void CVestuView::GoToItemDefinition(int column)
{
    std::wstring guid;
    if (GetItemGuid(GetFocusedItem(), column, &guid))
        GoToGuidDefinition(GetDocument(), guid);
}

void CVestuView::OnGoToDefinition()
{
    GoToItemDefinition(0);
}

void CVestuView::OnGoToDataDefinition()
{
    if (m_clickedGuid) {
        const std::wstring guid = *m_clickedGuid;
        m_clickedGuid.reset();
        GoToGuidDefinition(GetDocument(), guid);
        return;
    }
    GoToItemDefinition(m_nDataColumn);
}

void CVestuView::OnExplore()
{
    if (m_clickedExploreData) {
        const std::wstring data = *m_clickedExploreData;
        m_clickedExploreData.reset();
        ExploreData(data);
        return;
    }
    const int row = GetFocusedItem();
    if (row >= 0)
        ExploreData(GetItemDataText(row));
}

void CVestuView::ExploreData(const std::wstring& data)
{
    if (IsRegistryPathText(data.c_str())) {
        if (CVestuDoc* document = GetDocument())
            document->NavigateTo(nullptr, data.c_str(), TRUE);
        return;
    }
    std::wstring path;
    if (FindFilePath(data.c_str(), &path)) {
        if (::PathIsDirectoryW(path.c_str())) {
            AfxShellExecute(m_hWnd, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        } else {
            // A new Explorer window with the file selected.
            const std::wstring explorer = WindowsFolderFile(L"explorer.exe");
            const std::wstring parameters = L"/n,/select,\"" + path + L'"';
            if (!explorer.empty())
                AfxShellExecute(m_hWnd, L"Open", explorer.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
        }
        return;
    }
    AfxMessageBox(Format(LoadStr(IDS_PATH_NOT_FOUND).c_str(), data.c_str()), MB_OK);
}

void CVestuView::InsertLinkMenuItems(HMENU popup)
{
    const int row = GetFocusedItem();
    if (popup == nullptr || row < 0)
        return;
    const std::wstring data = GetItemDataText(row);
    // Inserted at the top one after the other, so the last one inserted comes first.
    if (IsRegistryPathText(data.c_str()) || FindFilePath(data.c_str(), nullptr)) {
        ::InsertMenuW(popup, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        InsertTopItem(popup, ID_EXPLORE, data);
    }
    std::wstring nameGuid;
    const BOOL nameHasGuid = GetItemGuid(row, 0, &nameGuid);
    if (nameHasGuid)
        InsertTopItem(popup, ID_GOTO_DEFINITION, nameGuid);
    std::wstring dataGuid;
    if (GetItemGuid(row, m_nDataColumn, &dataGuid) && !(nameHasGuid && EqualsNoCase(nameGuid, dataGuid)))
        InsertTopItem(popup, ID_GOTO_DATA_DEFINITION, dataGuid);
}

BOOL CVestuView::HasSubItemImage(int row, int column)
{
    LVITEMW item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iSubItem = column;
    if (!ListView_GetItem(m_hWnd, &item))
        return FALSE;
    return item.iImage != -1 && item.iImage != I_IMAGENONE;
}

BOOL CVestuView::SubItemHitTest(LVHITTESTINFO& info, POINT point, BOOL& onIcon)
{
    info = {};
    info.pt = point;
    onIcon = FALSE;
    if (ListView_SubItemHitTest(m_hWnd, &info) < 0 || info.iItem < 0)
        return FALSE;
    if (HasSubItemImage(info.iItem, info.iSubItem)) {
        RECT icon = {};
        if (ListView_GetSubItemRect(m_hWnd, info.iItem, info.iSubItem, LVIR_ICON, &icon))
            onIcon = ::PtInRect(&icon, point);
    }
    return TRUE;
}

void CVestuView::OnLinkMouseMove(LPARAM point)
{
    LVHITTESTINFO info;
    BOOL onIcon = FALSE;
    if (!SubItemHitTest(info, POINT{GET_X_LPARAM(point), GET_Y_LPARAM(point)}, onIcon) || !onIcon)
        return;
    if (info.iSubItem != m_nDataColumn && GetItemKind(info.iItem) != ROW_COMMAND)
        return;
    // Loaded at the first link under the pointer: most sessions never need it, and
    // each load costs the start-up round trips to the server.
    if (m_hLinkCursor == nullptr)
        m_hLinkCursor = ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDC_HAND_CURSOR));
    if (m_hLinkCursor != nullptr)
        ::SetCursor(m_hLinkCursor);
}

void CVestuView::OnClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const NMITEMACTIVATE* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
    LVHITTESTINFO info;
    BOOL onIcon = FALSE;
    if (!SubItemHitTest(info, click->ptAction, onIcon) || !onIcon)
        return;
    // The posted commands follow the clicked row's data as it is now: Explore may
    // move the list to another key before the definition is looked for.
    if (info.iSubItem == m_nDataColumn) {
        const std::wstring data = GetItemDataText(info.iItem);
        if (IsRegistryPathText(data.c_str()) || FindFilePath(data.c_str(), nullptr)) {
            m_clickedExploreData = data;
            ::PostMessageW(m_hWnd, WM_COMMAND, ID_EXPLORE, 0);
        }
        std::wstring guid;
        if (FindGuid(data.c_str(), &guid)) {
            m_clickedGuid = guid;
            ::PostMessageW(m_hWnd, WM_COMMAND, ID_GOTO_DATA_DEFINITION, 0);
        }
    } else if (info.iSubItem == 0 && GetItemKind(info.iItem) == ROW_COMMAND) {
        if (HWND mainWnd = AfxGetMainHwnd())
            ::PostMessageW(mainWnd, WM_COMMAND, static_cast<WPARAM>(GetItemCommand(info.iItem)), 0);
    }
}
