// The value list as a drop target: item lists dragged over the pane are pasted into
// the current key, or in the search pane into the key row under the cursor, which
// is highlighted while the cursor rests on it. The list scrolls at its edges.
#include "valuelist/VestuView.h"

#include <commctrl.h>

#include "document/RegItemList.h"
#include "document/VestuDoc.h"
#include "tree/DragImage.h"

namespace {

// The scroll codes the framework's drop target asks about: vertical line up and
// down, nothing horizontal.
constexpr UINT kScrollLineUp = MAKEWORD(0xFF, SB_LINEUP);
constexpr UINT kScrollLineDown = MAKEWORD(0xFF, SB_LINEDOWN);

}  // namespace

int CVestuView::GetDropHilightItem() const
{
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_DROPHILITED));
}

void CVestuView::SetDropHilight(int row, BOOL on)
{
    if (row >= 0)
        ListView_SetItemState(m_hWnd, row, on ? LVIS_DROPHILITED : 0, LVIS_DROPHILITED);
}

BOOL CVestuView::UpdateDropHighlight(POINT point)
{
    const int highlighted = GetDropHilightItem();
    LVHITTESTINFO hit = {};
    hit.pt = point;
    const int row = static_cast<int>(::SendMessageW(m_hWnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    const BOOL allowed = CanDropOnItem(row);
    if (row == highlighted)
        return allowed;
    const int wanted = allowed && IsKeyItem(row) ? row : -1;
    if (wanted == highlighted)
        return allowed;
    // The image is hidden while the list repaints under it, or it would leave traces.
    CDragImage::DragLeave();
    SetDropHilight(highlighted, FALSE);
    SetDropHilight(wanted, TRUE);
    ::UpdateWindow(m_hWnd);
    CDragImage::DragEnter(m_hWnd, point);
    return allowed;
}

DWORD CVestuView::OnDragEnter(COleDataObject* data, DWORD keyState, POINT point)
{
    CDragImage::DragEnter(m_hWnd, point);
    return OnDragOver(data, keyState, point);
}

DWORD CVestuView::OnDragOver(COleDataObject* data, DWORD keyState, POINT point)
{
    CDragImage::DragMove(m_hWnd, point);
    if (!CRegItemList::HasItemListFormat(data) || !UpdateDropHighlight(point))
        return DROPEFFECT_NONE;
    return (keyState & MK_CONTROL) != 0 ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

void CVestuView::OnDragLeave()
{
    CDragImage::DragLeave();
    SetDropHilight(GetDropHilightItem(), FALSE);
}

BOOL CVestuView::OnDrop(COleDataObject* data, DWORD dropEffect, POINT)
{
    CDragImage::DragLeave();
    const int target = GetDropHilightItem();
    SetDropHilight(target, FALSE);
    if (dropEffect == DROPEFFECT_NONE || !CRegItemList::HasItemListFormat(data))
        return FALSE;
    // A list from another program is read with the same checks as the clipboard's.
    CRegItemList list(data);
    const BOOL move = dropEffect == DROPEFFECT_MOVE;
    if (target >= 0 && IsKeyItem(target)) {
        std::wstring path;
        GetItemPath(target, path);
        CVestuDoc* document = GetDocument();
        return document != nullptr && document->DropItems(list, path.c_str(), move);
    }
    return DropItemList(list, move);
}

BOOL CVestuView::OnScroll(UINT scrollCode, UINT, BOOL doScroll)
{
    const int top = ListView_GetTopIndex(m_hWnd);
    const int count = ListView_GetItemCount(m_hWnd);
    const int perPage = ListView_GetCountPerPage(m_hWnd);
    int lines = 0;
    if (scrollCode == kScrollLineUp && top > 0)
        lines = -1;
    else if (scrollCode == kScrollLineDown && top + perPage < count)
        lines = 1;
    if (lines == 0)
        return FALSE;
    if (doScroll) {
        // A report view scrolls vertically by whole rows of this height.
        RECT row = {};
        ListView_GetItemRect(m_hWnd, top, &row, LVIR_BOUNDS);
        ListView_Scroll(m_hWnd, 0, lines * (row.bottom - row.top));
    }
    return TRUE;
}
