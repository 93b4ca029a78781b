// The key tree's window side: creation, the control's notifications, the document's
// hints, the key the commands passed on to the document act on, and the messages of
// the tree workers.
#include "tree/LeftView.h"

#include "core/AppExit.h"
#include "document/Hints.h"
#include "document/VestuDoc.h"
#include "framework/CmdUI.h"
#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "registry/ChngMntr.h"
#include "registry/CountedNames.h"
#include "registry/RegKeyPath.h"
#include "res/resource.h"
#include "tree/DragImage.h"
#include "tree/OverlayImage.h"
#include "tree/TreeRedrawGuard.h"

namespace {

// The tips of the partial marks, by overlay bits 1, 2 and both; the English text
// stands in when the string table lacks the entry.
struct InfoTip {
    UINT id;
    const wchar_t* fallback;
};
constexpr InfoTip kInfoTips[] = {
    {IDS_TIP_PARTIAL, L"%s is partially expanded"},
    {IDS_TIP_SIBLINGS, L"%s has more siblings"},
    {IDS_TIP_PARTIAL_SIBLINGS, L"%s is partially expanded and it has more siblings"},
};

// The expand action without its modifiers (TVE_EXPANDPARTIAL and the like).
constexpr UINT kExpandActionMask = TVE_COLLAPSE | TVE_EXPAND;

constexpr int kImageWidth = 16;
constexpr int kImageGrow = 1;

}  // namespace

// ---- Creation and destruction -------------------------------------------------------

int CLeftView::OnCreate(CREATESTRUCTW* cs)
{
    if (CTreeView::WindowProc(WM_CREATE, 0, reinterpret_cast<LPARAM>(cs)) == -1)
        return -1;
    m_imageList.Reset(LoadMaskedImageList(IDB_TREE_IMAGES, kImageWidth, kImageGrow));
    SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_imageList.Get()));
    COverlayImage overlays;
    overlays.Attach(m_imageList.Get());
    // Without OLE (a test of the control alone) the tree simply takes no drops.
    m_dropTarget.RegisterSoon(m_hWnd, this);
    return 0;
}

BOOL CLeftView::StopWorkers(DWORD timeout)
{
    return m_workers.StopAndWait(timeout);
}

LRESULT CLeftView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return OnCreate(reinterpret_cast<CREATESTRUCTW*>(lParam));
    case WM_LBUTTONDOWN:
        // A drag that starts from this press keeps the cursor's offset in its image.
        CDragImage::SetHotSpot(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        // Only a press on the label of the item already selected arms the control's
        // delayed edit anew; a press elsewhere (an expand button, another item) leaves
        // an earlier one refused.
        {
            TVHITTESTINFO hit = {{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}};
            SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            if (hit.hItem != nullptr && hit.hItem == GetSelectedItem() && (hit.flags & TVHT_ONITEMLABEL) != 0)
                m_bOwnEditSinceClick = FALSE;
        }
        break;
    case WM_DESTROY:
        m_dropTarget.Revoke();
        // No worker may outlive the window it reaches the tree through.
        m_workers.StopAndWait(kWorkerStopTimeout);
        break;
    case WM_CONTEXTMENU:
        // Signed coordinates: (-1, -1) comes from the keyboard.
        OnContextMenu(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_KEYDOWN:
        if (OnDeleteKey(wParam, lParam))
            return 0;
        break;
    case TWM_QUERY_ITEM:
    case TWM_SET_CHILD_FLAGS:
    case TWM_APPLY_PARTIAL:
    case TWM_SYNC_CHILDREN:
    case TWM_APPLY_BRANCH:
        return OnWorkerMessage(message, lParam);
    default:
        break;
    }
    return CTreeView::WindowProc(message, wParam, lParam);
}

const CCommandMap& CLeftView::GetCommandMap() const
{
    static const CCommandMap map = CCommandMap(&CTreeView::GetCommandMap())
                                       .OnNotifyReflect(TVN_ITEMEXPANDINGW, &CLeftView::OnItemExpanding)
                                       .OnNotifyReflect(TVN_SELCHANGEDW, &CLeftView::OnSelChanged)
                                       .OnNotifyReflect(TVN_GETINFOTIPW, &CLeftView::OnGetInfoTip)
                                       .OnNotifyReflect(TVN_DELETEITEMW, &CLeftView::OnDeleteItem)
                                       .OnNotifyReflect(TVN_BEGINLABELEDITW, &CLeftView::OnBeginLabelEdit)
                                       .On(ID_PROPERTIES, &CLeftView::OnProperties)
                                       .OnNotifyReflect(TVN_ENDLABELEDITW, &CLeftView::OnEndLabelEdit)
                                       .OnNotifyReflect(NM_RCLICK, &CLeftView::OnRClick)
                                       .OnNotifyReflect(TVN_BEGINDRAGW, &CLeftView::OnBeginDrag)
                                       .On(ID_EXPORT, &CLeftView::OnExport)
                                       .On(ID_EDIT_COPY, &CLeftView::OnEditCopy)
                                       .OnUpdate(ID_EDIT_COPY, &CLeftView::OnUpdateEditCopy)
                                       .On(ID_GOTO_DEFINITION, &CLeftView::OnGoToDefinition)
                                       .OnUpdate(ID_GOTO_DEFINITION, &CLeftView::OnUpdateGoToDefinition)
                                       .On(ID_COLLAPSE, &CLeftView::OnCollapse)
                                       .On(ID_EXPAND, &CLeftView::OnExpand)
                                       .On(ID_HIDE_SIBLINGS, &CLeftView::OnHideSiblings)
                                       .On(ID_UNLOAD_HIVE, &CLeftView::OnUnloadHive)
                                       .OnUpdate(ID_UNLOAD_HIVE, &CLeftView::OnUpdateUnloadHive)
                                       .On(ID_EDIT_CUT, &CLeftView::OnEditCut)
                                       .OnUpdate(ID_EDIT_CUT, &CLeftView::OnUpdateEditCut)
                                       .On(ID_EDIT_PASTE, &CLeftView::OnEditPaste)
                                       .OnUpdate(ID_EDIT_PASTE, &CLeftView::OnUpdateEditPaste)
                                       .On(ID_NEW_KEY, &CLeftView::OnNewKey)
                                       .OnUpdate(ID_NEW_KEY, &CLeftView::OnUpdateNewKey)
                                       .On(ID_NEW_VALUE, &CLeftView::OnNewValue)
                                       .OnUpdate(ID_NEW_VALUE, &CLeftView::OnUpdateNewValue)
                                       .On(ID_DELETE, &CLeftView::OnDelete)
                                       .OnUpdate(ID_DELETE, &CLeftView::OnUpdateDelete)
                                       .On(ID_RENAME, &CLeftView::OnRename)
                                       .OnUpdate(ID_RENAME, &CLeftView::OnUpdateRename)
                                       .On(ID_END_EDIT, &CLeftView::OnEndEdit)
                                       .On(ID_COPY_VALUES, &CLeftView::OnCopyValues)
                                       .On(ID_NEW_BOOKMARK, &CLeftView::OnNewBookmark)
                                       .On(ID_GOTO_PARENT, &CLeftView::OnGoToParent)
                                       .OnUpdate(ID_GOTO_PARENT, &CLeftView::OnUpdateGoToParent);
    return map;
}

// ---- The command key ----------------------------------------------------------------

HTREEITEM CLeftView::GetItemOffDocument() const
{
    HTREEITEM item = GetSelectedItem();
    const CVestuDoc* document = GetDocument();
    if (item == nullptr || document == nullptr)
        return nullptr;
    // The document stays above a key it cannot stand at (for a name with a null, at
    // the key above the highest such name). Elsewhere it is where the user sent it,
    // the computer level above all (which no item shows), and the commands follow it.
    const std::wstring itemPath = GetItemPath(item);
    if (EqualsNoCase(itemPath, document->GetPath()) || !IsSameOrSubPath(itemPath.c_str(), document->GetPath()))
        return nullptr;
    return item;
}

BOOL CLeftView::GetCommandKey(std::wstring& path, BOOL refuse)
{
    const CVestuDoc* document = GetDocument();
    path = document != nullptr ? document->GetPath() : L"";
    HTREEITEM item = GetSelectedItem();
    const BOOL offDocument = GetItemOffDocument() != nullptr;
    if (item == nullptr || (!offDocument && !EqualsNoCase(GetItemPath(item), path)))
        return TRUE;
    // Never the path of the document, which stands above such a key, nor the shown
    // path, which reaches another key or none.
    if (IsUnaddressableName(GetItemKeyPath(item))) {
        path = GetItemPath(item);
        if (refuse)
            RefuseUnaddressableItem(item);
        return FALSE;
    }
    // The document's own spelling of its key; the selected key where it is not there.
    if (offDocument)
        path = GetItemPath(item);
    return TRUE;
}

void CLeftView::OnGoToParent()
{
    if (HTREEITEM item = GetItemOffDocument()) {
        // The selection follows, and with it the document as far as it can.
        if (HTREEITEM parent = GetParentItem(item))
            SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(parent));
        return;
    }
    if (CVestuDoc* document = GetDocument())
        document->GoToParent();
}

void CLeftView::OnUpdateGoToParent(CCmdUI* cmdUI)
{
    if (HTREEITEM item = GetItemOffDocument()) {
        cmdUI->Enable(GetParentItem(item) != nullptr);
        return;
    }
    CVestuDoc* document = GetDocument();
    cmdUI->Enable(document != nullptr && document->HasParent());
}

// ---- Notifications ------------------------------------------------------------------

void CLeftView::OnItemExpanding(NMHDR* header, LRESULT* result)
{
    *result = 0;  // never refused
    const auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
    HTREEITEM item = info->itemNew.hItem;
    if (item == nullptr)
        return;
    // Every branch that was ever expanded is kept in line with the registry.
    if ((info->action & kExpandActionMask) == TVE_EXPAND)
        m_expandedItems.insert(item);
    if (!m_bFillOnExpand)
        return;
    if ((info->action & kExpandActionMask) == TVE_EXPAND) {
        if ((GetItemState(item, TVIS_EXPANDEDONCE) & TVIS_EXPANDEDONCE) == 0) {
            FillChildren(item);
            SetPartial(item, FALSE);
        } else if (GetItemData(item) == 1) {
            CTreeRedrawGuard redraw(m_hWnd, m_nRedrawDepth);
            SyncChildren(item, nullptr);
            SetPartial(item, FALSE);
        }
        return;
    }
    if ((info->action & kExpandActionMask) == TVE_COLLAPSE) {
        SelectBeforeFolding(item);
        // The marks go while collapsed, but the next expansion must still complete it.
        const LPARAM partial = GetItemData(item);
        SetPartial(item, FALSE);
        TVITEMW tvi = {};
        tvi.mask = TVIF_PARAM;
        tvi.hItem = item;
        tvi.lParam = partial;
        SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvi));
    }
}

void CLeftView::OnSelChanged(NMHDR* header, LRESULT* result)
{
    *result = 1;
    HTREEITEM item = reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem;
    CVestuDoc* document = GetDocument();
    if (item == nullptr || document == nullptr)
        return;
    // Never the item's shown text where it stands for a name with a null: that text
    // may be the real name of another key.
    const std::wstring path = GetDocumentPathOf(item);
    if (path != document->GetPath())
        NavigateToItemPath(path);
}

void CLeftView::NavigateToItemPath(const std::wstring& path)
{
    // An item path is an exact internal key path: as typed text it would first be
    // tried as a name below the current key (a subkey named USERS would capture the
    // USERS root) and then parsed (which drops control characters from names).
    if (CVestuDoc* document = GetDocument())
        document->NavigateToKeyPath(this, path.c_str(), TRUE);
}

void CLeftView::OnGetInfoTip(NMHDR* header, LRESULT* result)
{
    *result = 0;
    auto* info = reinterpret_cast<NMTVGETINFOTIPW*>(header);
    if (info->pszText == nullptr || info->cchTextMax <= 0)
        return;
    info->pszText[0] = L'\0';
    const UINT overlay = GetOverlay(info->hItem) & (OVERLAY_PARTIAL | OVERLAY_MORE_SIBLINGS);
    if (overlay == 0)
        return;
    const InfoTip& tip = kInfoTips[overlay - 1];
    std::wstring format = LoadStr(tip.id);
    if (format.empty())
        format = tip.fallback;
    const std::wstring text = Format(format.c_str(), GetItemText(info->hItem).c_str());
    lstrcpynW(info->pszText, text.c_str(), info->cchTextMax);
}


void CLeftView::OnDeleteItem(NMHDR* header, LRESULT*)
{
    HTREEITEM item = reinterpret_cast<NMTREEVIEWW*>(header)->itemOld.hItem;
    UnindexItem(item);
    m_liveItems.erase(item);
    m_childIndex.erase(item);
    m_expandedItems.erase(item);
    m_workers.Shared().DropList(item);
    if (item == m_hCutItem)
        m_hCutItem = nullptr;
}

// ---- The document's hints -------------------------------------------------------------

void CLeftView::OnInitialUpdate()
{
    InsertRootItems();
    EndLabelEditNow();
    // No text: the document goes to the start location it chose when it was made.
    if (CVestuDoc* document = GetDocument())
        document->NavigateTo(nullptr, nullptr, TRUE);
}

void CLeftView::OnUpdate(CView*, LPARAM hint, void* argument)
{
    if (IsAppExiting())
        return;
    switch (hint) {
    case HINT_KEY_CHANGED:
        RemoveCutItemIfGone();
        OnKeysChanged(HintArgument<HINT_KEY_CHANGED>(argument));
        break;
    case HINT_PATH_CHANGED:
        OnPathChanged();
        break;
    case HINT_REFRESH:
        RemoveCutItemIfGone();
        OnRefresh();
        break;
    case HINT_CLEAR_CUT:
        ClearCutMark(FALSE);
        break;
    default:
        break;
    }
}

void CLeftView::OnKeysChanged(const CChngMntr* monitor)
{
    if (!m_bRefreshOnChange || monitor == nullptr)
        return;
    // The whole root is re-read in the background, never here; a change that comes
    // while its refresh runs folds into one more pass of it.
    if (HTREEITEM root = FindChild(monitor->m_strRoot.c_str(), nullptr))
        m_workers.RequestRefresh(m_hWnd, MakeRef(root), monitor->m_strRoot);
}

void CLeftView::OnPathChanged()
{
    CVestuDoc* document = GetDocument();
    if (document == nullptr)
        return;
    const std::wstring path = document->GetPath();
    HTREEITEM start = nullptr;
    std::wstring rest = path;
    if (HTREEITEM selected = GetSelectedItem()) {
        // A key whose name holds a null stays selected with the document above it.
        const std::wstring selectedPath = GetDocumentPathOf(selected);
        if (EqualsNoCase(selectedPath, path))
            return;  // the tree keeps its own letter case
        // Only a selection that the document can stand at is a place to walk on from:
        // the text of a name with a null may be the start of another key's path.
        if (selectedPath == GetItemPath(selected) && IsSameOrSubPath(path.c_str(), selectedPath.c_str())) {
            start = selected;
            rest = path.substr(selectedPath.size() + 1);
        }
    }
    EndLabelEditNow();
    SelectPath(rest.c_str(), start);
}

void CLeftView::OnRefresh()
{
    // Only the top level is compared; the branches below stay as they are.
    SyncChildren(nullptr, nullptr);
    if (CVestuDoc* document = GetDocument())
        document->NavigateTo(this, nullptr, TRUE);
}

// ---- Workers ----------------------------------------------------------------------------

CTreeItemRef CLeftView::MakeRef(HTREEITEM item) const
{
    auto found = m_liveItems.find(item);
    return CTreeItemRef{item, found != m_liveItems.end() ? found->second.nSerial : 0};
}

BOOL CLeftView::Resolve(const CTreeItemRef& ref, HTREEITEM& item) const
{
    item = ref.hItem;
    if (ref.hItem == nullptr)
        return TRUE;
    auto found = m_liveItems.find(ref.hItem);
    return found != m_liveItems.end() && found->second.nSerial == ref.nSerial;
}

LRESULT CLeftView::OnWorkerMessage(UINT message, LPARAM lParam)
{
    if (lParam == 0 || m_workers.IsStopping() || IsAppExiting())
        return FALSE;
    ++m_nWorkerMessages;
    switch (message) {
    case TWM_QUERY_ITEM:
        return OnQueryItem(*reinterpret_cast<CTreeItemQuery*>(lParam));
    case TWM_SET_CHILD_FLAGS:
        return OnSetChildFlags(*reinterpret_cast<CTreeChildFlags*>(lParam));
    case TWM_APPLY_PARTIAL:
        return OnApplyPartial(*reinterpret_cast<CTreePartialCheck*>(lParam));
    case TWM_SYNC_CHILDREN:
        return OnSyncChildren(*reinterpret_cast<CTreeSyncRequest*>(lParam));
    case TWM_APPLY_BRANCH:
        return OnApplyBranch(*reinterpret_cast<CTreeBranchChange*>(lParam));
    default:
        return FALSE;
    }
}

BOOL CLeftView::OnQueryItem(CTreeItemQuery& query)
{
    HTREEITEM item = nullptr;
    if (!Resolve(query.item, item))
        return FALSE;
    query.strPath = GetItemKeyPath(item);
    query.nState = GetItemState(item, TVIS_EXPANDED | TVIS_EXPANDEDONCE | TVIS_EXPANDPARTIAL);
    query.nChildrenFlag = GetChildrenFlag(item);
    query.children.clear();
    if ((query.nState & TVIS_EXPANDEDONCE) == 0)
        return TRUE;
    if ((query.nState & TVIS_EXPANDPARTIAL) != 0) {
        for (HTREEITEM child = GetChild(item); child != nullptr; child = GetNextSibling(child))
            query.children.push_back(CTreeChildInfo{MakeRef(child), GetItemName(child)});
        return TRUE;
    }
    // A filled branch may be wide: only its expanded children are named, found
    // through the items the view knows were expanded (few), never by a walk.
    for (HTREEITEM expanded : m_expandedItems) {
        auto info = m_liveItems.find(expanded);
        if (info != m_liveItems.end() && info->second.hParent == item)
            query.children.push_back(CTreeChildInfo{MakeRef(expanded), GetItemName(expanded)});
    }
    return TRUE;
}

BOOL CLeftView::OnSetChildFlags(CTreeChildFlags& flags)
{
    BOOL any = FALSE;
    for (const auto& [ref, hasSubKeys] : flags.flags) {
        HTREEITEM item = nullptr;
        if (ref.hItem != nullptr && Resolve(ref, item)) {
            SetChildren(item, hasSubKeys ? 1 : 0);
            any = TRUE;
        }
    }
    return any;
}

BOOL CLeftView::OnApplyPartial(CTreePartialCheck& check)
{
    HTREEITEM item = nullptr;
    if (check.item.hItem == nullptr || !Resolve(check.item, item))
        return FALSE;
    CTreeRedrawGuard redraw(m_hWnd, m_nRedrawDepth);
    for (const CTreeItemRef& ref : check.missing) {
        HTREEITEM child = nullptr;
        if (ref.hItem != nullptr && Resolve(ref, child))
            RemoveItem(child, TRUE);
    }
    if (check.bComplete)
        SetPartial(item, FALSE);
    return TRUE;
}

BOOL CLeftView::OnSyncChildren(CTreeSyncRequest& request)
{
    HTREEITEM item = nullptr;
    if (request.item.hItem == nullptr || !Resolve(request.item, item))
        return FALSE;
    ApplySync(item, std::move(request.names));
    return TRUE;
}

BOOL CLeftView::OnApplyBranch(CTreeBranchChange& change)
{
    HTREEITEM item = nullptr;
    if (change.item.hItem == nullptr || !Resolve(change.item, item))
        return FALSE;
    // An expanded child's flag follows its own branch, which its own refresh brings
    // in line (its shown children go with its last subkey).
    for (const auto& [name, hasSubKeys] : change.flags) {
        HTREEITEM child = FindIndexedChild(item, name);
        if (child != nullptr && m_expandedItems.count(child) == 0)
            SetChildren(child, hasSubKeys ? 1 : 0);
    }
    return TRUE;
}
