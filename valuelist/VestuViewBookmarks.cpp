// The value list's new bookmark: one new-bookmark dialog per selected row (a value,
// or a key row of the search pane), or the current key when no row is selected.
#include "valuelist/VestuView.h"

#include <commctrl.h>

#include "document/RegItemList.h"
#include "document/VestuDoc.h"

void CVestuView::OnNewBookmark()
{
    CRegItemList list;
    for (int row = ListView_GetNextItem(m_hWnd, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(m_hWnd, row, LVNI_SELECTED)) {
        const int kind = GetItemKind(row);
        if (kind != ROW_KEY && kind != ROW_VALUE)
            continue;  // command rows stand for no registry item
        std::wstring keyPath;
        GetItemKeyPath(row, keyPath);
        list.AddItem(keyPath, GetCellText(m_hWnd, row, 0), static_cast<DWORD>(kind));
    }
    if (list.GetCount() > 0)
        list.CreateBookmarks();
    else if (CVestuDoc* document = GetDocument())
        document->NewBookmark();
}
