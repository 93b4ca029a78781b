// The key tree's commands: rename in place, new key, delete, cut, copy and paste of
// keys, copy of all values, export, unload hive, collapse, expand and hide siblings,
// the cut mark and the context menu.
#include "tree/LeftView.h"

#include "core/Log.h"
#include "core/Utility.h"
#include "document/Hints.h"
#include "document/RegItemList.h"
#include "document/ValueLinks.h"
#include "document/VestuDoc.h"
#include "framework/App.h"
#include "framework/CmdUI.h"
#include "framework/FileDialog.h"
#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "framework/PopupMenu.h"
#include "framework/StrUtil.h"
#include "registry/CountedNames.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"
#include "res/resource.h"
#include "tree/TreeRedrawGuard.h"

std::wstring g_strUnloadHiveMenuText;

namespace {

const wchar_t kNewKeyName[] = L"New Key";
const wchar_t kExportFilter[] = L"Registry Files v.5.00 (*.reg)|*.reg|All Files (*.*)|*.*||";
// The kind of a value item in an item list (a key is 0).
constexpr DWORD kValueItem = 1;
// Names and paths longer than this are cut short in menu texts (only there).
constexpr size_t kMenuTextLimit = 80;

// A name or path as a menu shows it: ampersands doubled, so that none turns into a
// mnemonic, and a very long text cut short with "...".
std::wstring MenuTextOf(const std::wstring& text)
{
    std::wstring shown = text.size() > kMenuTextLimit ? text.substr(0, kMenuTextLimit - 3) + L"..." : text;
    ReplaceAll(shown, L"&", L"&&");
    return shown;
}

// Inserts at the top of the popup an item with the command's string-table text, a
// blank and the argument, joined as texts (never used as a format).
void InsertMenuCommand(HMENU popup, UINT id, const std::wstring& argument)
{
    const std::wstring text = LoadStr(id) + L" " + MenuTextOf(argument);
    ::InsertMenuW(popup, 0, MF_BYPOSITION | MF_STRING, id, text.c_str());
}

}  // namespace

// ---- Queries -------------------------------------------------------------------------

HTREEITEM CLeftView::GetCommandItem(std::wstring& path) const
{
    path.clear();
    HTREEITEM item = GetSelectedItem();
    const CVestuDoc* document = GetDocument();
    if (item == nullptr || document == nullptr)
        return nullptr;
    std::wstring itemPath = GetItemPath(item);
    if (!EqualsNoCase(itemPath, document->GetPath()))
        return nullptr;
    path = std::move(itemPath);
    return item;
}

BOOL CLeftView::IsUnaddressableItem(HTREEITEM item) const
{
    return item != nullptr && IsUnaddressableName(GetItemKeyPath(item));
}

BOOL CLeftView::RefuseUnaddressableItem(HTREEITEM item) const
{
    if (!IsUnaddressableItem(item))
        return FALSE;
    // By the counted names: the box tells a null from a real name with the mark.
    ShowNullNameRefused(GetItemKeyPath(item));
    return TRUE;
}

BOOL CLeftView::CanModifySelection()
{
    // A key whose name holds a null keeps its commands offered: each says why it
    // refuses the key (RefuseUnaddressableItem) instead of doing nothing silently.
    if (IsUnaddressableName(GetItemPath(GetSelectedItem())))
        return TRUE;
    std::wstring path;
    HTREEITEM item = GetCommandItem(path);
    return item != nullptr && !IsRootKey(item) && CEzReg::CanModifyKeyPath(path.c_str());
}

BOOL CLeftView::CanCopySelection()
{
    // A copy leaves its source where it is: only the roots and the roots of loaded
    // hives are refused, not the protected children of LOCAL_MACHINE.
    std::wstring path;
    HTREEITEM item = GetCommandItem(path);
    if (item == nullptr || IsRootKey(item))
        return FALSE;
    CEzReg key(path);
    return !key.IsLoadedHive();
}

BOOL CLeftView::IsEditingLabel() const
{
    HWND edit = reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL));
    return edit != nullptr && ::IsWindow(edit);
}

// ---- Cut mark ----------------------------------------------------------------------------

BOOL CLeftView::ClearCutMark(BOOL bNotify)
{
    if (bNotify) {
        if (CVestuDoc* document = GetDocument())
            document->UpdateAllViews(this, HINT_CLEAR_CUT, nullptr);
    }
    if (m_hCutItem == nullptr)
        return FALSE;
    TVITEMW tvi = {};
    tvi.mask = TVIF_STATE;
    tvi.hItem = m_hCutItem;
    tvi.stateMask = TVIS_CUT;
    SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvi));
    m_hCutItem = nullptr;
    return TRUE;
}

void CLeftView::RemoveCutItemIfGone()
{
    if (m_hCutItem == nullptr)
        return;
    const std::wstring path = GetItemPath(m_hCutItem);
    if (!CEzReg::KeyIsGone(GetItemKeyPath(m_hCutItem)))
        return;
    // Only a key missing from a parent that is still there is known to be gone. With
    // the parent missing too, a key above was renamed or deleted: the refresh that
    // follows the change tells which, and a renamed branch keeps its items.
    HTREEITEM parent = GetParentItem(m_hCutItem);
    if (parent != nullptr && CEzReg::KeyIsGone(GetItemKeyPath(parent)))
        return;
    HTREEITEM item = m_hCutItem;
    m_hCutItem = nullptr;
    RemoveItem(item, TRUE);
    LeaveRemovedKey(path);
}

void CLeftView::FollowClipboardCut(BOOL isList, BOOL isMove, BOOL isKey, const std::wstring& firstPath)
{
    if (!isList) {
        ClearCutMark(TRUE);
        return;
    }
    // A list that is no move, or that moves something else, ends the mark; the
    // spelling counts, since a key may be cut again under a new case. Values cut in
    // another pane keep their own mark there: the tree's goes without a word.
    if (m_hCutItem != nullptr && (!isMove || !isKey || firstPath != GetItemPath(m_hCutItem)))
        ClearCutMark(!(isMove && !isKey));
    // A list of values never marks a key (the default value's item path is its key's).
    if (!isMove || !isKey)
        return;
    // A key cut in another pane or program is marked here once its item is shown.
    HTREEITEM found = FindItem(firstPath.c_str(), nullptr);
    if (found != nullptr && found != m_hCutItem) {
        TVITEMW tvi = {};
        tvi.mask = TVIF_STATE;
        tvi.hItem = found;
        tvi.stateMask = TVIS_CUT;
        tvi.state = TVIS_CUT;
        SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvi));
    }
    m_hCutItem = found;
}

BOOL CLeftView::ConfirmDelete(const wchar_t* path)
{
    return AskYesNo(Format(LoadStr(IDS_DELETE_QUESTION).c_str(), path != nullptr ? path : L""));
}

// ---- Rename in place -------------------------------------------------------------------

void CLeftView::OnBeginLabelEdit(NMHDR* header, LRESULT* result)
{
    *result = TRUE;  // refused unless admitted below
    HTREEITEM item = reinterpret_cast<NMTVDISPINFOW*>(header)->item.hItem;
    if (item == nullptr || item != GetSelectedItem() || !CanModifySelection())
        return;
    // The control starts an edit of its own a moment after a click on the selected
    // item. Once the program has started an edit since that click (a new key, F2),
    // the delayed one would take the program's place, and the name typed for one key
    // would rename another: it is refused.
    if (!m_bOwnLabelEdit && m_bOwnEditSinceClick)
        return;
    // A key whose name holds a null would be renamed as another key. F2 and the
    // Rename command say so; the control's own edit after a second click on the key
    // was asked for by nobody, and is refused without a word.
    if (m_bOwnLabelEdit ? RefuseUnaddressableItem(item) : IsUnaddressableItem(item))
        return;
    // The edit renames what it started on, wherever the document is when it ends.
    m_labelEdit = CLabelEdit{MakeRef(item), GetItemPath(GetParentItem(item)), GetItemText(item)};
    *result = FALSE;
}

void CLeftView::OnEndLabelEdit(NMHDR* header, LRESULT* result)
{
    *result = 0;  // the control keeps the old text
    m_bRefreshOnChange = TRUE;
    const auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
    const CLabelEdit edit = std::move(m_labelEdit);
    m_labelEdit = CLabelEdit{};
    HTREEITEM item = nullptr;
    if (info->item.pszText == nullptr || edit.item.hItem == nullptr || !Resolve(edit.item, item) ||
        item != info->item.hItem)
        return;
    const std::wstring newName = info->item.pszText;
    if (newName.empty() || newName == edit.strOldName || edit.strParentPath.empty())
        return;
    CEzReg parent(edit.strParentPath);
    BOOL renamed = FALSE;
    {
        CFlagGuard quiet(m_bRefreshOnChange, FALSE);
        renamed = parent.RenameSubKey(edit.strOldName.c_str(), newName.c_str());
    }
    if (!renamed) {
        // A bad name was refused with its reason by the rename itself; a copy that
        // failed was removed again, and the rename says why.
        if (parent.m_lError == ERROR_ALREADY_EXISTS)
            AfxMessageBox(Format(LoadStr(IDS_KEY_NAME_TAKEN).c_str(), newName.c_str()), MB_OK | MB_ICONEXCLAMATION);
        else if (!parent.m_strFailure.empty())
            AfxMessageBox(parent.m_strFailure, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    SetItemName(item, newName);
    *result = 1;
    // Only a rename of the key the document is at moves the document: an edit that
    // ends because the document went elsewhere must leave that place alone.
    CVestuDoc* document = GetDocument();
    const std::wstring oldPath = edit.strParentPath + L"\\" + edit.strOldName;
    if (document != nullptr && EqualsNoCase(oldPath, document->GetPath()))
        document->OnKeyRenamed(this, (edit.strParentPath + L"\\" + newName).c_str());
}

void CLeftView::OnRename()
{
    if (HTREEITEM item = GetSelectedItem())
        BeginOwnLabelEdit(item);
}

void CLeftView::EndPendingLabelEdit()
{
    // An edit the control opened by itself ends as if the user had left it: a name
    // typed into it renames that key, an untouched one changes nothing.
    if (IsEditingLabel())
        SendMessage(TVM_ENDEDITLABELNOW, FALSE);
    // From here on the control's delayed edit of an earlier click is refused.
    m_bOwnEditSinceClick = TRUE;
}

void CLeftView::BeginOwnLabelEdit(HTREEITEM item)
{
    EndPendingLabelEdit();
    CFlagGuard own(m_bOwnLabelEdit, TRUE);
    SendMessage(TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item));
}

void CLeftView::OnUpdateRename(CCmdUI* cmdUI)
{
    cmdUI->Enable(CanModifySelection());
}

void CLeftView::OnEndEdit()
{
    EndLabelEditNow();
}

// ---- New key and new value -------------------------------------------------------------

void CLeftView::OnNewKey()
{
    // An edit that the control began after a click ends before the key is made, so
    // that the new key's edit is the only one.
    EndPendingLabelEdit();
    HTREEITEM item = GetSelectedItem();
    if (item == nullptr)
        return;
    const std::wstring path = GetItemPath(item);
    if (RefuseUnaddressableItem(item))
        return;
    CEzReg key(path);
    std::wstring name;
    if (!key.CreateUniqueSubKey(kNewKeyName, name)) {
        ReportRegistryWriteFailure();
        return;
    }
    HTREEITEM child = nullptr;
    if (IsExpanded(item)) {
        child = InsertKey(name.c_str(), item, TVI_SORT);
    } else {
        // The branch is filled whole first, so that the new key shows among all its siblings.
        SyncChildren(item, path.c_str());
        SendMessage(TVM_SORTCHILDREN, FALSE, reinterpret_cast<LPARAM>(item));
        if (GetItemData(item) == 1)
            SetPartial(item, FALSE);
        child = FindChild(name.c_str(), item);
    }
    if (child == nullptr)
        return;
    CFlagGuard noFill(m_bFillOnExpand, FALSE);
    SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child));
    BeginOwnLabelEdit(child);
}

void CLeftView::OnUpdateNewKey(CCmdUI* cmdUI)
{
    cmdUI->Enable(GetSelectedItem() != nullptr);
}

void CLeftView::OnNewValue()
{
    // The document stays above a key whose name holds a null or that cannot be
    // opened: the value goes to the selected key itself, or nowhere.
    std::wstring path;
    CVestuDoc* document = GetDocument();
    if (document != nullptr && GetCommandKey(path, TRUE))
        document->NewValue(path.c_str());
}

void CLeftView::OnUpdateNewValue(CCmdUI* cmdUI)
{
    cmdUI->Enable(GetSelectedItem() != nullptr);
}

// ---- Delete ------------------------------------------------------------------------------

void CLeftView::OnDelete()
{
    HTREEITEM item = GetSelectedItem();
    if (item == nullptr)
        return;
    if (IsRootKey(item)) {
        AfxMessageBox(IDS_ROOT_NOT_DELETED, MB_OK);
        return;
    }
    // Deleted by its path read to the null, the delete would take another key.
    if (RefuseUnaddressableItem(item))
        return;
    std::wstring path;
    if (GetCommandItem(path) != item)
        return;
    if (!CEzReg::CanModifyKeyPath(path.c_str())) {
        CEzReg key(path);
        if (key.IsLoadedHive())
            AfxMessageBox(Format(LoadStr(IDS_HIVE_NOT_DELETED).c_str(), path.c_str()), MB_OK | MB_ICONEXCLAMATION);
        else
            AfxMessageBox(IDS_KEY_NOT_DELETED, MB_OK);
        return;
    }
    // The question lets other messages through: the item is found again afterwards.
    const CTreeItemRef ref = MakeRef(item);
    if (!ConfirmDelete(path.c_str()))
        return;
    if (!CEzReg::DeleteKeyPath(path.c_str())) {
        AfxMessageBox(IDS_KEY_NOT_DELETED, MB_OK);
        return;
    }
    if (Resolve(ref, item) && item != nullptr)
        RemoveItem(item, TRUE);
    LeaveRemovedKey(path);
}

void CLeftView::LeaveRemovedKey(const std::wstring& path)
{
    // The control may move its selection without a word: the document goes to what
    // is selected now, or to the removed key's parent.
    CVestuDoc* document = GetDocument();
    if (document == nullptr || !IsSameOrSubPath(document->GetPath(), path.c_str()))
        return;
    HTREEITEM selected = GetSelectedItem();
    const std::wstring next = selected != nullptr ? GetDocumentPathOf(selected) : path.substr(0, path.rfind(L'\\'));
    document->NavigateToKeyPath(nullptr, next.c_str(), TRUE);
}

void CLeftView::OnUpdateDelete(CCmdUI* cmdUI)
{
    cmdUI->Enable(CanModifySelection());
}

BOOL CLeftView::OnDeleteKey(WPARAM key, LPARAM flags)
{
    // A held key repeats: only its first press deletes.
    if (key != VK_DELETE || (HIWORD(flags) & KF_REPEAT) != 0)
        return FALSE;
    if (::GetKeyState(VK_SHIFT) >= 0)
        OnDelete();
    return TRUE;
}

// ---- Clipboard -------------------------------------------------------------------------

void CLeftView::OnEditCopy()
{
    if (IsEditingLabel()) {
        ::SendMessageW(reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL)), WM_COPY, 0, 0);
        return;
    }
    if (RefuseUnaddressableItem(GetSelectedItem()))
        return;
    std::wstring path;
    // Nothing selected where the document is, or a key no copy takes: the
    // clipboard stays as it is, whichever way the command came.
    if (!CanCopySelection() || GetCommandItem(path) == nullptr)
        return;
    CRegItemList list;
    list.AddKey(path.c_str());
    list.CopyToClipboard();
}

void CLeftView::OnUpdateEditCopy(CCmdUI* cmdUI)
{
    cmdUI->Enable(IsEditingLabel() || CanCopySelection());
}

void CLeftView::OnEditCut()
{
    if (IsEditingLabel()) {
        ::SendMessageW(reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL)), WM_CUT, 0, 0);
        return;
    }
    if (RefuseUnaddressableItem(GetSelectedItem()))
        return;
    std::wstring path;
    HTREEITEM item = GetCommandItem(path);
    if (item == nullptr || IsRootKey(item))
        return;
    CRegItemList list;
    list.SetMove(TRUE);
    list.AddKey(path.c_str());
    if (!list.CopyToClipboard())
        return;
    ClearCutMark(TRUE);
    TVITEMW tvi = {};
    tvi.mask = TVIF_STATE;
    tvi.hItem = item;
    tvi.stateMask = TVIS_CUT;
    tvi.state = TVIS_CUT;
    if (SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvi)))
        m_hCutItem = item;
}

void CLeftView::OnUpdateEditCut(CCmdUI* cmdUI)
{
    // A move deletes its source: what may not be deleted may not be cut either.
    cmdUI->Enable(IsEditingLabel() || CanModifySelection());
}

void CLeftView::OnEditPaste()
{
    if (IsEditingLabel()) {
        ::SendMessageW(reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL)), WM_PASTE, 0, 0);
        return;
    }
    HTREEITEM item = GetSelectedItem();
    if (item == nullptr)
        return;
    CRegItemList list;
    CVestuDoc* document = GetDocument();
    if (document == nullptr || !list.GetFromClipboard(0))
        return;
    const std::wstring target = GetItemPath(item);
    if (RefuseUnaddressableItem(item))
        return;
    const CTreeItemRef ref = MakeRef(item);
    const BOOL move = list.IsMove();
    // The one test of the target that every paste and drop passes, and the same
    // account of what failed; the tree's paste asks no question.
    document->DropItems(list, target.c_str(), move, FALSE);
    // The paste's questions let other messages through: the item is found again.
    if (list.GetPasteFailures() + list.GetPasteSkipped() < list.GetCount() && Resolve(ref, item) &&
        item != nullptr) {
        RefreshItemNow(item, target);
        if (move)
            RemoveCutItemIfGone();
    }
}

void CLeftView::OnUpdateEditPaste(CCmdUI* cmdUI)
{
    // Idle passes come with every key press: the list is read once per change of the
    // clipboard, never once per pass.
    const DWORD sequence = ::GetClipboardSequenceNumber();
    if (!m_clipboard.bRead || sequence != m_clipboard.dwSequence) {
        CRegItemList list;
        m_clipboard.bRead = TRUE;
        m_clipboard.dwSequence = sequence;
        m_clipboard.bIsList = list.GetFromClipboard(1);
        m_clipboard.bIsMove = m_clipboard.bIsList && list.IsMove();
        m_clipboard.bIsKey = m_clipboard.bIsList && list.GetCount() > 0 && list.IsKey(0);
        m_clipboard.strFirstPath = m_clipboard.bIsList ? list.GetItemPath(0) : std::wstring();
    }
    const BOOL isList = m_clipboard.bIsList;
    FollowClipboardCut(isList, m_clipboard.bIsMove, m_clipboard.bIsKey, m_clipboard.strFirstPath);
    if (IsEditingLabel()) {
        cmdUI->Enable(::IsClipboardFormatAvailable(CF_TEXT) || ::IsClipboardFormatAvailable(CF_OEMTEXT));
        return;
    }
    cmdUI->Enable(GetSelectedItem() != nullptr && isList);
}

void CLeftView::RefreshItemNow(HTREEITEM item, const std::wstring& path)
{
    const UINT state = GetItemState(item, TVIS_EXPANDEDONCE | TVIS_EXPANDPARTIAL);
    if ((state & TVIS_EXPANDEDONCE) != 0) {
        if ((state & TVIS_EXPANDPARTIAL) != 0)
            m_workers.RequestRefresh(m_hWnd, MakeRef(item), path);  // keeps what it shows, drops what went
        else
            SyncChildren(item, path.c_str());
    }
    UpdateHasChildren(item);
}

void CLeftView::OnCopyValues()
{
    if (RefuseUnaddressableItem(GetSelectedItem()))
        return;
    std::wstring path;
    if (GetCommandItem(path) == nullptr)
        return;
    CEzReg key(path);
    CRegItemList list;
    for (BOOL more = key.FirstValue(); more; more = key.NextValue()) {
        // The list carries names as text to their first null: such a value would
        // be pasted as another one.
        if (key.ValueNameHasNull()) {
            ShowNullNameRefused(path + L'\t' + key.ValueName());
            return;
        }
        list.AddItem(path, key.m_szValueName, kValueItem);
    }
    // A key without values puts its empty list there too: a later paste then finds
    // nothing to paste, rather than something copied before.
    list.CopyToClipboard();
}

// ---- Export and hives -----------------------------------------------------------------

void CLeftView::OnExport()
{
    // The command key: the computer level too, which has no tree item to select
    // (its file holds every root).
    std::wstring path;
    if (!GetCommandKey(path, TRUE))
        return;
    CEzReg key(path);
    std::wstring fileName;
    MakeFileName(key.GetKeyName().c_str(), fileName);
    CFileDialog dialog(FALSE, L".reg", fileName.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kExportFilter,
                       AfxGetMainWnd());
    if (dialog.DoModal() != IDOK)
        return;
    key.ExportToRegFile(dialog.GetPathName().c_str());
}

void CLeftView::OnUnloadHive()
{
    std::wstring path;
    HTREEITEM item = GetCommandItem(path);
    if (item == nullptr)
        return;
    const CTreeItemRef ref = MakeRef(item);
    CEzReg key(path);
    if (!key.IsLoadedHive() || !key.UnloadHive())
        return;
    if (CEzReg::KeyExists(path.c_str()))
        return;
    if (Resolve(ref, item) && item != nullptr)
        RemoveItem(item, TRUE);
    LeaveRemovedKey(path);
}

void CLeftView::OnUpdateUnloadHive(CCmdUI* cmdUI)
{
    if (cmdUI->m_hMenu != nullptr && g_strUnloadHiveMenuText.empty()) {
        wchar_t text[128] = L"";
        if (::GetMenuStringW(cmdUI->m_hMenu, cmdUI->m_nIndex, text, 128, MF_BYPOSITION) > 0)
            g_strUnloadHiveMenuText = text;
    }
    std::wstring path;
    BOOL loaded = FALSE;
    if (GetCommandItem(path) != nullptr) {
        CEzReg key(path);
        loaded = key.IsLoadedHive();
    }
    if (!g_strUnloadHiveMenuText.empty()) {
        std::wstring text = g_strUnloadHiveMenuText;
        ReplaceAll(text, L"%s", loaded ? MenuTextOf(path) : std::wstring());
        cmdUI->SetText(text.c_str());
    }
    cmdUI->Enable(loaded);
}

// ---- Collapse, expand, hide siblings ------------------------------------------------------

void CLeftView::OnCollapse()
{
    if (HTREEITEM item = GetSelectedItem()) {
        SendMessage(TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item));
        SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    }
}

void CLeftView::OnExpand()
{
    if (HTREEITEM item = GetSelectedItem())
        SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

void CLeftView::OnHideSiblings()
{
    HideSiblings(GetSelectedItem());
}

// ---- Go to definition -------------------------------------------------------------------

BOOL CLeftView::HasDefinitionElsewhere(HTREEITEM item) const
{
    if (item == nullptr)
        return FALSE;
    const std::wstring text = GetItemText(item);
    if (!IsBracedGuid(text.c_str()))
        return FALSE;
    std::wstring subkey;
    std::wstring path;
    // The definition key itself leads nowhere new.
    return FindGuidDefinition(text.substr(0, 38).c_str(), subkey, path) && !EqualsNoCase(path, GetItemPath(item));
}

void CLeftView::OnGoToDefinition()
{
    HTREEITEM item = GetSelectedItem();
    if (item == nullptr)
        return;
    if (CVestuDoc* document = GetDocument())
        document->GoToDefinition(GetItemText(item).c_str());
}

void CLeftView::OnUpdateGoToDefinition(CCmdUI* cmdUI)
{
    cmdUI->Enable(HasDefinitionElsewhere(GetSelectedItem()));
}

// ---- Context menu ------------------------------------------------------------------------

void CLeftView::AddRunTimeItems(HMENU popup, HTREEITEM item)
{
    const std::wstring text = GetItemText(item);
    BOOL first = TRUE;
    auto add = [&](UINT id) {
        // One separator parts the items added here from the resource's.
        if (first)
            ::InsertMenuW(popup, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        first = FALSE;
        InsertMenuCommand(popup, id, text);
    };
    if (HasDefinitionElsewhere(item))
        add(ID_GOTO_DEFINITION);
    if (HasSiblings(item))
        add(ID_HIDE_SIBLINGS);
    if (IsExpanded(item))
        add(ID_COLLAPSE);
}

void CLeftView::OnContextMenu(POINT at)
{
    HTREEITEM item = GetSelectedItem();
    if (item == nullptr)
        return;
    if (at.x == -1 && at.y == -1) {
        // From the keyboard: below the selected item's text.
        SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
        RECT text = {};
        memcpy(&text, &item, sizeof(item));  // the rectangle carries the item in
        SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text));
        at = POINT{text.left, text.bottom};
        ::ClientToScreen(m_hWnd, &at);
    }
    CMenuHandle menu(::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_TREE_CONTEXT)));
    HMENU popup = menu ? ::GetSubMenu(menu.Get(), 0) : nullptr;
    if (popup == nullptr)
        return;
    AddRunTimeItems(popup, item);
    // The frame owns the menu, so that the chosen command takes the usual route.
    AfxTrackPopupMenu(popup, TPM_RIGHTBUTTON, at, ::GetAncestor(m_hWnd, GA_ROOT));
}

void CLeftView::OnRClick(NMHDR*, LRESULT* result)
{
    *result = 1;  // handled: the control sends no context-menu message of its own
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    TVHITTESTINFO hit = {};
    hit.pt = cursor;
    ::ScreenToClient(m_hWnd, &hit.pt);
    if (HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))))
        SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    OnContextMenu(cursor);
}
