// The key tree's new bookmark: the current key through the new-bookmark dialog.
#include "tree/LeftView.h"

#include "document/RegItemList.h"
#include "document/VestuDoc.h"

void CLeftView::OnNewBookmark()
{
    // The document's key is the one the tree shows selected; the computer level
    // names no key to go back to.
    CVestuDoc* document = GetDocument();
    if (document == nullptr || *document->GetPath() == L'\0')
        return;
    CRegItemList list;
    list.AddKey(document->GetPath());
    list.CreateBookmarks();
}
