#include "tree/LeftView.h"

#include "app/AppExit.h"
#include "document/VestuDoc.h"

CLeftView::CLeftView() = default;

CLeftView::~CLeftView() = default;

CVestuDoc* CLeftView::GetDocument() const
{
    return dynamic_cast<CVestuDoc*>(CView::GetDocument());
}

BOOL CLeftView::PreCreateWindow(CREATESTRUCTW& cs)
{
    if (!CTreeView::PreCreateWindow(cs))
        return FALSE;
    cs.style |= TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS | TVS_INFOTIP;
    return TRUE;
}

void CLeftView::OnInitialUpdate()
{
    // No text: the document goes to the start location it chose when it was made.
    if (CVestuDoc* document = GetDocument())
        document->NavigateTo(nullptr, nullptr, TRUE);
}

void CLeftView::OnUpdate(CView*, LPARAM, void*)
{
    if (IsAppExiting())
        return;
    // The tree holds no keys yet: no hint has anything to change in it.
}
