// The key tree's drag and drop: the drag of a key out of the tree, and item lists
// dragged over and dropped on its keys, with the drop highlight, the expansion of a
// key whose button the cursor rests on, and scrolling at the edges.
#include "tree/LeftView.h"

#include <cstring>

#include "document/RegItemList.h"
#include "document/VestuDoc.h"
#include "registry/EzReg.h"
#include "tree/DragImage.h"

namespace {

// How far left of the label the drag image starts: the item's icon and its gap.
constexpr int kImageIndent = 18;

// The scroll codes the framework's drop target asks about: vertical line up and
// down, nothing horizontal.
constexpr UINT kScrollLineUp = MAKEWORD(0xFF, SB_LINEUP);
constexpr UINT kScrollLineDown = MAKEWORD(0xFF, SB_LINEDOWN);

}  // namespace

HTREEITEM CLeftView::GetDropHilightItem() const
{
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, TVGN_DROPHILITE, 0));
}

HTREEITEM CLeftView::GetFirstVisibleItem() const
{
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
}

void CLeftView::OnBeginDrag(NMHDR* header, LRESULT* result)
{
    BeginDragItem(reinterpret_cast<NMTREEVIEWW*>(header));
    *result = 0;
}

void CLeftView::BeginDragItem(NMTREEVIEWW* info)
{
    HTREEITEM item = info->itemNew.hItem;
    if (item == nullptr)
        return;
    // Moved by its path read to the null, a drag would take another key.
    if (RefuseUnaddressableItem(item))
        return;
    UpdateWindow(m_hWnd);
    RECT rect = {};
    memcpy(&rect, &item, sizeof(item));  // the rectangle carries the item in
    SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
    rect.left -= kImageIndent;
    CImageListHandle image(
        reinterpret_cast<HIMAGELIST>(SendMessage(TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(item))));
    if (!image || ImageList_GetImageCount(image.Get()) == 0)
        image = CDragImage::DrawTreeItem(m_hWnd, item);
    CDragImage::BeginDrag(&image, POINT{rect.left, rect.top});

    const std::wstring path = GetItemPath(item);
    CRegItemList list;
    list.AddKey(path.c_str());
    const DWORD effect = list.DoDragDrop(DROPEFFECT_MOVE | DROPEFFECT_COPY);
    if (effect == DROPEFFECT_MOVE) {
        // Only a key that is really gone loses its item: a failed move left it whole.
        if (CEzReg::KeyIsGone(path)) {
            if (HTREEITEM moved = FindItem(path.c_str(), nullptr))
                RemoveItem(moved, TRUE);
        }
    }
    CDragImage::EndDrag();
    // The control marks the dragged item as drop-highlighted once this notification
    // has returned (Wine does); the mark goes when the drag is over.
    PostMessage(TVM_SELECTITEM, TVGN_DROPHILITE, 0);
}

DWORD CLeftView::OnDragEnter(COleDataObject*, DWORD, POINT point)
{
    CDragImage::DragEnter(m_hWnd, point);
    return DROPEFFECT_NONE;  // OnDragOver, which comes next, decides
}

DWORD CLeftView::OnDragOver(COleDataObject* data, DWORD keyState, POINT point)
{
    CDragImage::DragMove(m_hWnd, point);
    if (!CRegItemList::HasItemListFormat(data))
        return DROPEFFECT_NONE;
    HighlightDropTarget(point);
    return (keyState & MK_CONTROL) != 0 ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

void CLeftView::OnDragLeave()
{
    CDragImage::DragLeave();
    ClearDropTarget();
}

HTREEITEM CLeftView::HitTestDropItem(POINT point, UINT* flags) const
{
    TVHITTESTINFO hit = {};
    hit.pt = point;
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (flags != nullptr)
        *flags = hit.flags;
    return item;
}

HTREEITEM CLeftView::GetDropTargetItem() const
{
    HTREEITEM item = nullptr;
    return Resolve(m_dropItem, item) ? item : nullptr;
}

void CLeftView::ClearDropTarget()
{
    SendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, 0);
    m_dropItem = CTreeItemRef{};
}

BOOL CLeftView::HighlightDropTarget(POINT point)
{
    UINT flags = 0;
    HTREEITEM item = HitTestDropItem(point, &flags);
    const bool onButton = item != nullptr && (flags & TVHT_ONITEMBUTTON) != 0;
    // The item the cursor is over is kept here, not read back from the control: a
    // control may leave its selected item without the drop mark (Wine's does), and
    // the tree would then repaint under the image at every move over that item.
    if (item != GetDropTargetItem()) {
        // The image is hidden while the tree repaints under it, or it would leave traces.
        CDragImage::DragLeave();
        SendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, 0);
        if (item != nullptr)
            SendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(item));
        m_dropItem = MakeRef(item);
        UpdateWindow(m_hWnd);
        CDragImage::DragEnter(m_hWnd, point);
    }
    const DWORD now = GetTickCount();
    if (onButton) {
        if (item == m_hHoverItem) {
            // Unsigned difference: right across the wrap of the tick count.
            if (now - m_dwHoverTick <= m_dwExpandDelay)
                return TRUE;
            // Folding the branch of the selected key would move the selection up
            // without a notice, leaving the document (title, value list, commands) at
            // the hidden key; selecting the folding key instead would navigate, and
            // reload the value list, under a drag that may have started there. So a
            // drag opens branches and folds others, but never the selection's.
            if (!IsExpanded(item) || !HoldsSelectionBelow(item)) {
                CDragImage::DragLeave();
                SendMessage(TVM_EXPAND, TVE_TOGGLE, reinterpret_cast<LPARAM>(item));
                UpdateWindow(m_hWnd);
                CDragImage::DragEnter(m_hWnd, point);
            }
        } else {
            m_hHoverItem = item;
            m_dwExpandDelay = 5000;
        }
    } else {
        m_hHoverItem = nullptr;
    }
    m_dwHoverTick = now;
    return item != nullptr;
}

BOOL CLeftView::OnDrop(COleDataObject* data, DWORD dropEffect, POINT point)
{
    CDragImage::DragLeave();
    // The key under the cursor, selected or not: the control's drop mark is no guide,
    // since a control may never put it on its selected item (Wine's does not).
    HTREEITEM target = HitTestDropItem(point, nullptr);
    ClearDropTarget();
    m_hHoverItem = nullptr;
    if (target == nullptr || dropEffect == DROPEFFECT_NONE)
        return FALSE;
    // A list from another program is read with the same checks as the clipboard's.
    CRegItemList list(data);
    const std::wstring targetPath = GetItemPath(target);
    if (RefuseUnaddressableItem(target))
        return FALSE;
    CVestuDoc* document = GetDocument();
    if (document == nullptr || !document->DropItems(list, targetPath.c_str(), dropEffect == DROPEFFECT_MOVE))
        return FALSE;
    // The question box ran a message loop: the target may have gone meanwhile.
    if (HTREEITEM refreshed = FindItem(targetPath.c_str(), nullptr))
        RefreshItemNow(refreshed, targetPath);
    return TRUE;
}

BOOL CLeftView::OnScroll(UINT scrollCode, UINT, BOOL doScroll)
{
    HTREEITEM item = nullptr;
    HTREEITEM first = GetFirstVisibleItem();
    if (first == nullptr)
        return FALSE;
    if (scrollCode == kScrollLineUp) {
        item = Navigate(first, TVGN_PREVIOUSVISIBLE);
    } else if (scrollCode == kScrollLineDown) {
        RECT client;
        GetClientRect(m_hWnd, &client);
        for (HTREEITEM next = Navigate(first, TVGN_NEXTVISIBLE); next != nullptr;
             next = Navigate(next, TVGN_NEXTVISIBLE)) {
            RECT rect = {};
            memcpy(&rect, &next, sizeof(next));
            if (SendMessage(TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&rect)) && rect.bottom > client.bottom) {
                item = next;
                break;
            }
        }
    } else {
        return FALSE;
    }
    if (item == nullptr)
        return FALSE;
    if (doScroll)
        SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    return TRUE;
}
