// CVestuView: copy, cut and paste of rows as item lists (and of an open in-place
// editor's text), and dragging rows out.
#include "valuelist/VestuView.h"

#include <commctrl.h>

#include "document/RegItemList.h"
#include "document/VestuDoc.h"
#include "framework/CmdUI.h"
#include "tree/DragImage.h"
#include "valuelist/CellEdit.h"

namespace {

// How far up and left of the cursor the image of several rows starts: it then
// shows a little above and before the pointer, as the image of one row does.
constexpr int kImageOffset = 18;

BOOL ClipboardHasText()
{
    return ::IsClipboardFormatAvailable(CF_TEXT) || ::IsClipboardFormatAvailable(CF_OEMTEXT) ||
           ::IsClipboardFormatAvailable(CF_UNICODETEXT);
}

}  // namespace

// Copy and cut need a selection, and a focus that is not on a command row; with an
// editor open they act on its text.
void CVestuView::OnUpdateEditCopy(CCmdUI* cmdUI)
{
    if (IsCellEditOpen()) {
        cmdUI->Enable(TRUE);
        return;
    }
    cmdUI->Enable(GetItemKind(GetFocusedItem()) != ROW_COMMAND && ListView_GetSelectedCount(m_hWnd) > 0);
}

void CVestuView::OnUpdateEditPaste(CCmdUI* cmdUI)
{
    if (IsCellEditOpen()) {
        cmdUI->Enable(ClipboardHasText());
        return;
    }
    cmdUI->Enable(CRegItemList::IsOnClipboard() && CanDropOnItem(GetFocusedItem()));
}

void CVestuView::OnEditCopy()
{
    if (CCellEdit* edit = GetCellEdit()) {
        edit->SendMessage(WM_COPY);
        return;
    }
    CopySelection(FALSE);
}

void CVestuView::OnEditCut()
{
    if (CCellEdit* edit = GetCellEdit()) {
        edit->SendMessage(WM_CUT);
        return;
    }
    CopySelection(TRUE);
}

void CVestuView::OnEditPaste()
{
    if (CCellEdit* edit = GetCellEdit()) {
        edit->SendMessage(WM_PASTE);
        return;
    }
    // The clipboard may hold a list from any program: GetFromClipboard checks every
    // item before anything is pasted.
    CRegItemList list;
    if (!list.GetFromClipboard(0))
        return;
    DropItemList(list, list.IsMove());
}

void CVestuView::CopySelection(BOOL cut)
{
    // Without a row to take, the clipboard and the marks of an earlier cut stay:
    // they still describe each other.
    if (ListView_GetSelectedCount(m_hWnd) == 0)
        return;
    ClearCutMarks(TRUE);
    CRegItemList list;
    if (!GetSelectedItems(list, cut))
        return;
    // Rows shown cut that never reached the clipboard would claim a move that
    // cannot happen.
    if (!list.CopyToClipboard() && cut)
        ClearCutMarks(FALSE);
}

BOOL CVestuView::DropItemList(CRegItemList& list, BOOL move)
{
    return GetDocument()->DropItems(list, GetDocument()->GetPath(), move);
}

void CVestuView::OnBeginDrag(NMHDR*, LRESULT* result)
{
    *result = 0;
    CRegItemList list;
    if (!GetSelectedItems(list, FALSE))
        return;
    POINT origin = {};
    CImageListHandle image = list.GetCount() == 1 ? MakeRowDragImage(GetFocusedItem(), origin)
                                                  : MakeItemsDragImage(list.GetDescription(), origin);
    ::UpdateWindow(m_hWnd);
    CDragImage::BeginDrag(&image, origin);
    // A move dropped elsewhere deleted its values: the rows go at once.
    if (list.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE) != DROPEFFECT_NONE)
        Refresh();
    CDragImage::EndDrag();
}

CImageListHandle CVestuView::MakeRowDragImage(int row, POINT& origin)
{
    if (row < 0)
        return CImageListHandle();
    return CImageListHandle(reinterpret_cast<HIMAGELIST>(
        ::SendMessageW(m_hWnd, LVM_CREATEDRAGIMAGE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&origin))));
}

CImageListHandle CVestuView::MakeItemsDragImage(const std::wstring& description, POINT& origin)
{
    CImageListHandle image;
    // The control draws only rows it holds: the image comes from a row that lives
    // while redrawing is off, so the user never sees it. It is not a model row and
    // its item data has a serial of its own, so its deletion takes no model row
    // with it; as a command row it would never become an item either.
    ::SendMessageW(m_hWnd, WM_SETREDRAW, FALSE, 0);
    std::wstring text = description;
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = 0;
    item.pszText = text.data();
    item.iImage = 0;
    item.lParam = MakeRowData(ROW_COMMAND);
    const int row = static_cast<int>(::SendMessageW(m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row >= 0) {
        POINT unused = {};
        image = MakeRowDragImage(row, unused);
        ListView_DeleteItem(m_hWnd, row);
    }
    ::SendMessageW(m_hWnd, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    ::GetCursorPos(&origin);
    ::ScreenToClient(m_hWnd, &origin);
    origin.x -= kImageOffset;
    origin.y -= kImageOffset;
    return image;
}
