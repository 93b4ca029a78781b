// The document's new bookmark: the current key through the new-bookmark dialog.
#include "document/VestuDoc.h"

#include "document/RegItemList.h"

void CVestuDoc::NewBookmark()
{
    if (m_strPath.empty())
        return;
    CRegItemList list;
    list.AddKey(m_strPath.c_str());
    list.CreateBookmarks();
}
