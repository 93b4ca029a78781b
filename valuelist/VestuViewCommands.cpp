// CVestuView: the pane's commands with their update rules, its keys and mouse, the
// context menu, the selection commands and the deletion of rows.
#include "valuelist/VestuView.h"

#include <commctrl.h>
#include <windowsx.h>

#include <memory>
#include <vector>

#include "core/Messages.h"
#include "core/Utility.h"
#include "document/RegItemList.h"
#include "document/VestuDoc.h"
#include "framework/App.h"
#include "framework/CmdUI.h"
#include "framework/Format.h"
#include "framework/Handles.h"
#include "framework/Ids.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "framework/WaitCursor.h"
#include "registry/CountedNames.h"
#include "registry/EzReg.h"
#include "res/resource.h"
#include "valuelist/CellEdit.h"

CCommandMap CVestuView::WithListCommands(CCommandMap map)
{
    return map.On(ID_EDIT_COPY, &CVestuView::OnEditCopy)
        .OnUpdate(ID_EDIT_COPY, &CVestuView::OnUpdateEditCopy)
        .On(ID_EDIT_CUT, &CVestuView::OnEditCut)
        .OnUpdate(ID_EDIT_CUT, &CVestuView::OnUpdateEditCopy)
        .On(ID_EDIT_PASTE, &CVestuView::OnEditPaste)
        .OnUpdate(ID_EDIT_PASTE, &CVestuView::OnUpdateEditPaste)
        .On(ID_EDIT_SELECT_ALL, &CVestuView::SelectAllRows)
        .OnUpdate(ID_EDIT_SELECT_ALL, &CVestuView::OnUpdateHasItems)
        .On(ID_INVERT_SELECTION, &CVestuView::InvertSelection)
        .OnUpdate(ID_INVERT_SELECTION, &CVestuView::OnUpdateHasItems)
        .On(ID_NEW_KEY, &CVestuView::OnNothing)
        .OnUpdate(ID_NEW_KEY, &CVestuView::OnUpdateDisabled)
        .On(ID_NEW_VALUE, &CVestuView::OnNewValue)
        .On(ID_DELETE, &CVestuView::DeleteSelectedItems)
        .OnUpdate(ID_DELETE, &CVestuView::OnUpdateDelete)
        .On(ID_RENAME, &CVestuView::OnRename)
        .OnUpdate(ID_RENAME, &CVestuView::OnUpdateRename)
        .On(ID_EDIT_DATA, &CVestuView::OnEditData)
        .OnUpdate(ID_EDIT_DATA, &CVestuView::OnUpdateValueRow)
        .On(ID_PROPERTIES, &CVestuView::OnPropertiesCommand)
        .OnUpdate(ID_PROPERTIES, &CVestuView::OnUpdateValueRow)
        .On(ID_END_EDIT, &CVestuView::OnEndEdit)
        .On(ID_WEB_SEARCH, &CVestuView::OnWebSearchRow)
        .On(ID_WEB_SEARCH_DATA, &CVestuView::OnWebSearchData)
        .OnUpdate(ID_WEB_SEARCH_DATA, &CVestuView::OnUpdateFocusedStringData)
        .On(ID_SEARCH_FOR_NAME, &CVestuView::OnSearchForName)
        .OnUpdate(ID_SEARCH_FOR_NAME, &CVestuView::OnUpdateFocusedName)
        .On(ID_SEARCH_FOR_DATA, &CVestuView::OnSearchForData)
        .OnUpdate(ID_SEARCH_FOR_DATA, &CVestuView::OnUpdateFocusedStringData)
        .On(ID_TAKE_OWNERSHIP, &CVestuView::OnTakeOwnership)
        .OnUpdate(ID_TAKE_OWNERSHIP, &CVestuView::OnUpdateFocusedRow);
}

BOOL CVestuView::OnListMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == g_uEndCellEditMsg && g_uEndCellEditMsg != 0) {
        CommitCellEdit();
        result = 0;
        return TRUE;
    }
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_DELETE && (lParam & (1 << 30)) == 0) {
            OnKeyDown(static_cast<UINT>(wParam), lParam);
            result = 0;
            return TRUE;
        }
        return FALSE;
    case WM_CONTEXTMENU:
        OnContextMenu(lParam);
        result = 0;
        return TRUE;
    case WM_LBUTTONDBLCLK:
        result = CListView::WindowProc(message, wParam, lParam);
        OpenFocusedItem();
        return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The editor would stay where the cell was: the edit is committed first.
        EndCellEdit();
        return FALSE;
    default:
        return FALSE;
    }
}

void CVestuView::OnKeyDown(UINT key, LPARAM)
{
    // Shift+Del is the cut key: without the command it does nothing here either.
    if (key == VK_DELETE && (::GetKeyState(VK_SHIFT) & 0x8000) == 0)
        DeleteSelectedItems();
}

// ---- Update rules -------------------------------------------------------------------

void CVestuView::OnUpdateHasItems(CCmdUI* cmdUI)
{
    cmdUI->Enable(HasItems());
}

void CVestuView::OnUpdateDisabled(CCmdUI* cmdUI)
{
    cmdUI->Enable(FALSE);
}

void CVestuView::OnNothing()
{
}

void CVestuView::OnUpdateDelete(CCmdUI* cmdUI)
{
    cmdUI->Enable(GetItemKind(GetFocusedItem()) != ROW_COMMAND && ListView_GetSelectedCount(m_hWnd) > 0);
}

void CVestuView::OnUpdateRename(CCmdUI* cmdUI)
{
    cmdUI->Enable(ListView_GetSelectedCount(m_hWnd) == 1 && GetItemKind(GetFocusedItem()) != ROW_COMMAND);
}

void CVestuView::OnUpdateValueRow(CCmdUI* cmdUI)
{
    cmdUI->Enable(GetItemKind(GetFocusedItem()) == ROW_VALUE);
}

// ---- Commands -----------------------------------------------------------------------

void CVestuView::OnNewValue()
{
    CVestuDoc* document = GetDocument();
    if (document == nullptr)
        return;
    EndCellEdit();
    std::wstring keyPath;
    GetItemPath(GetFocusedItem(), keyPath);
    document->NewValue(keyPath.c_str());
}

void CVestuView::OnRename()
{
    const int row = ListView_GetNextItem(m_hWnd, -1, LVNI_SELECTED);
    if (row >= 0)
        BeginCellEdit(row, 0);
}

void CVestuView::OnEditData()
{
    const int row = GetFocusedItem();
    if (row >= 0 && GetItemKind(row) != ROW_KEY)
        BeginCellEdit(row, m_nDataColumn);
}

void CVestuView::OnPropertiesCommand()
{
    OnProperties();
}

void CVestuView::OnEndEdit()
{
    if (!EndCellEdit())
        OpenFocusedItem();
}

// ---- Selection ----------------------------------------------------------------------

void CVestuView::SelectAllRows()
{
    // One message for every row: the same states as row by row, from the last to
    // the first. Repainted once, at the end.
    CListRedrawOff redrawOff(m_hWnd);
    ListView_SetItemState(m_hWnd, -1, LVIS_SELECTED, LVIS_SELECTED);
}

void CVestuView::InvertSelection()
{
    CListRedrawOff redrawOff(m_hWnd);
    const int focused = GetFocusedItem();
    if (focused >= 0)
        ListView_SetItemState(m_hWnd, focused, 0, LVIS_FOCUSED);
    const int count = ListView_GetItemCount(m_hWnd);
    std::vector<int> selected;
    for (int row = ListView_GetNextItem(m_hWnd, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(m_hWnd, row, LVNI_SELECTED))
        selected.push_back(row);
    // Each row's state toggled: the side with fewer rows is set one by one, the
    // other side with one message for all.
    if (selected.size() * 2 <= static_cast<size_t>(count)) {
        ListView_SetItemState(m_hWnd, -1, LVIS_SELECTED, LVIS_SELECTED);
        for (int row : selected)
            ListView_SetItemState(m_hWnd, row, 0, LVIS_SELECTED);
    } else {
        ListView_SetItemState(m_hWnd, -1, 0, LVIS_SELECTED);
        size_t next = 0;
        for (int row = 0; row < count; ++row) {
            if (next < selected.size() && selected[next] == row) {
                ++next;
                continue;
            }
            ListView_SetItemState(m_hWnd, row, LVIS_SELECTED, LVIS_SELECTED);
        }
    }
    const int first = ListView_GetNextItem(m_hWnd, -1, LVNI_SELECTED);
    if (first >= 0)
        ListView_SetItemState(m_hWnd, first, LVIS_FOCUSED, LVIS_FOCUSED);
}

BOOL CVestuView::RefuseUnaddressableRow(int row)
{
    const int kind = GetItemKind(row);
    if (kind == ROW_COMMAND)
        return FALSE;
    const CModelRow* model = ModelRowAt(row);
    return RefuseUnaddressableName(row, kind, model != nullptr ? model->strName : GetCellText(m_hWnd, row, 0));
}

BOOL CVestuView::RefuseUnaddressableName(int row, int kind, const std::wstring& name)
{
    if (!IsUnaddressableName(name))
        return FALSE;
    std::wstring keyPath;
    GetItemKeyPath(row, keyPath);
    ShowNullNameRefused(keyPath + (kind == ROW_KEY ? L'\\' : L'\t') + name);
    return TRUE;
}

BOOL CVestuView::GetSelectedItems(CRegItemList& list, BOOL cut)
{
    // One pass reads each selected row once: its item data gives its kind and its
    // model row. A name that the registry calls cannot address would be deleted,
    // copied or moved as another item: the command stops there, before any row is
    // marked (the marks go on in a pass of their own).
    list.SetMove(cut);
    // Each message to the list is a call through the system: with most rows
    // selected, every row is read once with its state; with a few, the list finds them.
    const int count = ListView_GetItemCount(m_hWnd);
    const UINT selected = ListView_GetSelectedCount(m_hWnd);
    const bool everyRow = selected * 2 >= static_cast<UINT>(count);
    list.Reserve(list.GetCount() + static_cast<int>(selected));
    const auto next = [&](int row) {
        if (!everyRow)
            return ListView_GetNextItem(m_hWnd, row, LVNI_SELECTED);
        return row + 1 < count ? row + 1 : -1;
    };
    std::vector<int> listed;
    if (cut)
        listed.reserve(selected);
    std::wstring keyPath;
    std::wstring cellName;
    for (int row = next(-1); row >= 0; row = next(row)) {
        LVITEMW item = {};
        item.mask = LVIF_PARAM | LVIF_STATE;
        item.stateMask = LVIS_SELECTED;
        item.iItem = row;
        if (!ListView_GetItem(m_hWnd, &item) || (item.state & LVIS_SELECTED) == 0)
            continue;
        const int kind = RowDataKind(item.lParam);
        if (kind >= ROW_COMMAND)
            continue;
        const CModelRow* model = m_rows.Size() != 0 ? m_rows.Find(item.lParam) : nullptr;
        // The model's name is read in place; only a row without one needs its text.
        const std::wstring* name = model != nullptr ? &model->strName : nullptr;
        if (name == nullptr) {
            cellName = GetCellText(m_hWnd, row, 0);
            name = &cellName;
        }
        if (RefuseUnaddressableName(row, kind, *name))
            return FALSE;
        GetItemKeyPath(row, keyPath);
        list.AddItem(keyPath, *name, static_cast<DWORD>(kind));
        if (cut)
            listed.push_back(row);
    }
    if (!listed.empty()) {
        // Marking thousands of rows cut one by one would repaint each: they are
        // shown once, at the end. When every row goes, one message marks them all.
        // Nothing here follows the rows' state changes: the list's report of each
        // row goes unheard.
        CListRedrawOff redrawOff(m_hWnd);
        CItemChangeMute mute(m_hWnd);
        if (listed.size() == static_cast<size_t>(count)) {
            ListView_SetItemState(m_hWnd, -1, LVIS_CUT, LVIS_CUT);
        } else {
            for (int row : listed)
                ListView_SetItemState(m_hWnd, row, LVIS_CUT, LVIS_CUT);
        }
        m_bCutMarksShown = TRUE;
    }
    return list.GetCount() > 0;
}

// ---- Deletion -----------------------------------------------------------------------

BOOL CVestuView::ConfirmDelete(const std::wstring& text)
{
    return AskYesNo(Format(LoadStr(IDS_DELETE_QUESTION).c_str(), text.c_str()));
}

BOOL CVestuView::ReportDeleteFailure(const wchar_t* what, const std::wstring& item, BOOL more)
{
    std::wstring text = std::wstring(what) + L" failed. \n\n" + item;
    if (more)
        text += L"\n\nPress OK to continue or Cancel .";
    const int answer =
        AfxMessageBox(m_hWnd, text.c_str(), L"Delete Failed", MB_ICONWARNING | (more ? MB_OKCANCEL : MB_OK));
    return answer == IDCANCEL;
}

void CVestuView::DeleteSelectedItems()
{
    if (GetItemKind(GetFocusedItem()) == ROW_COMMAND || ListView_GetSelectedCount(m_hWnd) == 0)
        return;
    CRegItemList list;
    if (!GetSelectedItems(list, TRUE))
        return;
    if (!ConfirmDelete(list.GetDescription())) {
        ClearCutMarks(TRUE);
        return;
    }
    CWaitCursor wait;
    // Values of one key share one open key: a deletion costs one registry call.
    std::unique_ptr<CEzReg> key;
    for (int i = list.GetCount() - 1; i >= 0; --i) {
        const BOOL more = i > 0;
        BOOL cancel = FALSE;
        if (list.IsKey(i)) {
            const std::wstring path = list.GetItemPath(i);
            if (!CEzReg::CanModifyKeyPath(path.c_str())) {
                AfxMessageBox(LoadStr(IDS_KEY_PROTECTED) + path, MB_OK | MB_ICONEXCLAMATION);
                continue;
            }
            CEzReg subtree(path);
            if (!subtree.DeleteKeyTree() && subtree.IsAccessible())
                cancel = ReportDeleteFailure(L"Delete Key", path, more);
        } else {
            const std::wstring& keyPath = list.GetKeyPath(i);
            const std::wstring& name = list.GetName(i);
            // Values of one key carry its path spelled alike: the exact test settles
            // nearly every item before the one that ignores case.
            if (key == nullptr || (key->m_strPath != keyPath && !EqualsNoCase(key->m_strPath, keyPath)))
                key = std::make_unique<CEzReg>(keyPath);
            if (!key->DeleteValue(name.c_str()) && key->IsAccessible() && key->QueryValue(name.c_str()))
                cancel = ReportDeleteFailure(L"Delete Value", name + L" at " + keyPath, more);
        }
        if (cancel)
            break;
    }
}

// ---- Context menu -------------------------------------------------------------------

void CVestuView::OnContextMenu(LPARAM point)
{
    const int row = GetFocusedItem();
    if (row < 0 || GetItemKind(row) == ROW_COMMAND)
        return;
    CMenuHandle menu(::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_LIST_MENU)));
    HMENU popup = menu ? ::GetSubMenu(menu.Get(), 0) : nullptr;
    if (popup == nullptr)
        return;
    InsertLinkMenuItems(popup);

    POINT at = {GET_X_LPARAM(point), GET_Y_LPARAM(point)};
    if (at.x == -1 && at.y == -1) {
        // Asked for from the keyboard: below the focused row.
        ListView_EnsureVisible(m_hWnd, row, TRUE);
        RECT bounds = {};
        ListView_GetItemRect(m_hWnd, row, &bounds, LVIR_BOUNDS);
        at = {bounds.left > 0 ? bounds.left : 0, bounds.bottom};
        ::ClientToScreen(m_hWnd, &at);
    }
    // The frame owns the menu: its command travels through the frame's routing back
    // to the active pane, with the frame's update handlers setting the states.
    HWND owner = ::GetAncestor(m_hWnd, GA_ROOT);
    ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr);
}

// ---- Searches and ownership of the focused row ----------------------------------------

// A key row is searched for by its path; any other row by its key and its name.
void CVestuView::OnWebSearchRow()
{
    CVestuDoc* document = GetDocument();
    const int row = GetFocusedItem();
    if (document == nullptr || row < 0)
        return;
    std::wstring keyPath;
    if (IsKeyItem(row)) {
        GetItemPath(row, keyPath);
        document->WebSearchItem(keyPath.c_str(), L"");
        return;
    }
    GetItemKeyPath(row, keyPath);
    document->WebSearchItem(keyPath.c_str(), GetCellText(m_hWnd, row, 0).c_str());
}

void CVestuView::OnWebSearchData()
{
    if (CVestuDoc* document = GetDocument()) {
        std::wstring data;
        GetFocusedStringData(data);
        document->WebSearch(data.c_str());
    }
}

void CVestuView::OnSearchForName()
{
    if (CVestuDoc* document = GetDocument()) {
        std::wstring name;
        GetFocusedName(name);
        document->SearchFor(name.c_str());
    }
}

void CVestuView::OnSearchForData()
{
    if (CVestuDoc* document = GetDocument()) {
        std::wstring data;
        GetFocusedStringData(data);
        document->SearchFor(data.c_str());
    }
}

void CVestuView::OnUpdateFocusedName(CCmdUI* cmdUI)
{
    std::wstring name;
    cmdUI->Enable(GetFocusedName(name));
}

void CVestuView::OnUpdateFocusedStringData(CCmdUI* cmdUI)
{
    cmdUI->Enable(HasFocusedStringData());
}

// The focused row's key (the current key for a value row); the empty text without a
// focused row, which the document takes as its current key.
void CVestuView::OnTakeOwnership()
{
    CVestuDoc* document = GetDocument();
    if (document == nullptr)
        return;
    std::wstring path;
    const int row = GetFocusedItem();
    if (row >= 0)
        GetItemPath(row, path);
    document->TakeOwnership(path.c_str());
}

void CVestuView::OnUpdateFocusedRow(CCmdUI* cmdUI)
{
    cmdUI->Enable(GetFocusedItem() >= 0);
}
