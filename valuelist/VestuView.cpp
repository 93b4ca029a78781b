#include "valuelist/VestuView.h"

#include "app/AppExit.h"
#include "document/VestuDoc.h"

CVestuView::CVestuView() = default;

CVestuView::~CVestuView() = default;

CVestuDoc* CVestuView::GetDocument() const
{
    return dynamic_cast<CVestuDoc*>(CView::GetDocument());
}

BOOL CVestuView::PreCreateWindow(CREATESTRUCTW& cs)
{
    if (!CListView::PreCreateWindow(cs))
        return FALSE;
    cs.style |= LVS_REPORT;
    return TRUE;
}

BOOL CVestuView::HasItems() const
{
    return m_hWnd != nullptr && ListView_GetItemCount(m_hWnd) > 0;
}

void CVestuView::OnUpdate(CView*, LPARAM, void*)
{
    if (IsAppExiting())
        return;
    // The list holds no rows yet: no hint has anything to change in it.
}
