// The key tree's new bookmark: the command key through the new-bookmark dialog.
#include "tree/LeftView.h"

#include "document/RegItemList.h"

void CLeftView::OnNewBookmark()
{
    // The computer level names no key to go back to.
    std::wstring path;
    if (!GetCommandKey(path, TRUE) || path.empty())
        return;
    CRegItemList list;
    list.AddKey(path.c_str());
    list.CreateBookmarks();
}
