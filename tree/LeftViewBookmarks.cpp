// The key tree's new bookmark: the selected key through the new-bookmark dialog.
#include "tree/LeftView.h"

#include "document/RegItemList.h"

void CLeftView::OnNewBookmark()
{
    // The computer level names no key to go back to.
    const std::wstring path = GetItemPath(GetSelectedItem());
    if (path.empty())
        return;
    CRegItemList list;
    list.AddKey(path.c_str());
    list.CreateBookmarks();
}
