// The key tree's window side: creation, the control's notifications, the document's
// hints and the messages of the tree workers.
#include "tree/LeftView.h"

#include "app/AppExit.h"
#include "document/Hints.h"
#include "document/VestuDoc.h"
#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "registry/ChngMntr.h"
#include "registry/RegKeyPath.h"
#include "res/resource.h"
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
    case WM_DESTROY:
        // No worker may outlive the window it reaches the tree through.
        m_workers.StopAndWait(kWorkerStopTimeout);
        break;
    case TWM_QUERY_ITEM:
    case TWM_SET_CHILD_FLAGS:
    case TWM_APPLY_PARTIAL:
    case TWM_SYNC_CHILDREN:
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
                                       .OnNotifyReflect(TVN_BEGINLABELEDITW, &CLeftView::OnBeginLabelEdit);
    return map;
}

// ---- Notifications ------------------------------------------------------------------

void CLeftView::OnItemExpanding(NMHDR* header, LRESULT* result)
{
    *result = 0;  // never refused
    const auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
    HTREEITEM item = info->itemNew.hItem;
    if (!m_bFillOnExpand || item == nullptr)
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
    const std::wstring path = GetItemPath(item);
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

void CLeftView::OnBeginLabelEdit(NMHDR*, LRESULT* result)
{
    // A name typed in place has nowhere to go until keys can be renamed: no edit box
    // opens (a click on the selected item or F2 would otherwise offer one whose
    // text is silently dropped).
    *result = TRUE;
}

void CLeftView::OnDeleteItem(NMHDR* header, LRESULT*)
{
    m_liveItems.erase(reinterpret_cast<NMTREEVIEWW*>(header)->itemOld.hItem);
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
        OnKeysChanged(argument);
        break;
    case HINT_PATH_CHANGED:
        OnPathChanged();
        break;
    case HINT_REFRESH:
        OnRefresh();
        break;
    default:
        break;
    }
}

void CLeftView::OnKeysChanged(void* argument)
{
    const auto* monitor = static_cast<const CChngMntr*>(argument);
    if (!m_bRefreshOnChange || monitor == nullptr)
        return;
    // The whole root is re-read in the background, never here.
    if (HTREEITEM root = FindChild(monitor->m_strRoot.c_str(), nullptr))
        StartWorker(RefreshItem, root, monitor->m_strRoot, TREEJOB_ITEM);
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
        const std::wstring selectedPath = GetItemPath(selected);
        if (EqualsNoCase(selectedPath, path))
            return;  // the tree keeps its own letter case
        if (IsSameOrSubPath(path.c_str(), selectedPath.c_str())) {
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

void CLeftView::StartWorker(TreeJobCallback callback, HTREEITEM item, const std::wstring& path, int mode)
{
    if (item != nullptr)  // a job about the top level would do nothing
        m_workers.Start(m_hWnd, callback, MakeRef(item), path, mode);
}

CTreeItemRef CLeftView::MakeRef(HTREEITEM item) const
{
    auto found = m_liveItems.find(item);
    return CTreeItemRef{item, found != m_liveItems.end() ? found->second : 0};
}

BOOL CLeftView::Resolve(const CTreeItemRef& ref, HTREEITEM& item) const
{
    item = ref.hItem;
    if (ref.hItem == nullptr)
        return TRUE;
    auto found = m_liveItems.find(ref.hItem);
    return found != m_liveItems.end() && found->second == ref.nSerial;
}

LRESULT CLeftView::OnWorkerMessage(UINT message, LPARAM lParam)
{
    if (lParam == 0 || m_workers.IsStopping() || IsAppExiting())
        return FALSE;
    switch (message) {
    case TWM_QUERY_ITEM:
        return OnQueryItem(*reinterpret_cast<CTreeItemQuery*>(lParam));
    case TWM_SET_CHILD_FLAGS:
        return OnSetChildFlags(*reinterpret_cast<CTreeChildFlags*>(lParam));
    case TWM_APPLY_PARTIAL:
        return OnApplyPartial(*reinterpret_cast<CTreePartialCheck*>(lParam));
    case TWM_SYNC_CHILDREN:
        return OnSyncChildren(*reinterpret_cast<CTreeSyncRequest*>(lParam));
    default:
        return FALSE;
    }
}

BOOL CLeftView::OnQueryItem(CTreeItemQuery& query)
{
    HTREEITEM item = nullptr;
    if (!Resolve(query.item, item))
        return FALSE;
    query.strPath = GetItemPath(item);
    query.nState = GetItemState(item, TVIS_EXPANDED | TVIS_EXPANDEDONCE | TVIS_EXPANDPARTIAL);
    query.children.clear();
    for (HTREEITEM child = GetChild(item); child != nullptr; child = GetNextSibling(child))
        query.children.push_back(CTreeChildInfo{MakeRef(child), GetItemText(child)});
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
    StartWorker(RefreshItem, item, request.strPath, TREEJOB_CHILDREN);
    return TRUE;
}
