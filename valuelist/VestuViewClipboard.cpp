// CVestuView: copy, cut and paste of rows as item lists (and of an open in-place
// editor's text), and dragging rows out.
#include "valuelist/VestuView.h"

#include <commctrl.h>

#include "document/RegItemList.h"
#include "document/VestuDoc.h"
#include "framework/CmdUI.h"
#include "valuelist/CellEdit.h"

namespace {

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
    // A move dropped elsewhere deleted its values: the rows go at once.
    if (list.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE) != DROPEFFECT_NONE)
        Refresh();
}
